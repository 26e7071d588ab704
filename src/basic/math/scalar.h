#pragma once
// Scalar constants and helpers shared by the math functions.
#include <cmath>

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.57079632679490f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

// -1 for x < 0, 1 for x > 0, else 0 (also for NaN).
inline float Sign(float x) { return x < 0.0f ? -1.0f : (x > 0.0f ? 1.0f : 0.0f); }

// e to the power x.
inline float ExpF(float x) { return std::exp(x); }

// An angle in radians wrapped into [-pi, pi).
inline float WrapPi(float a)
{
    a = std::fmod(a + kPi, kTwoPi);
    if (a < 0.0f)
        a += kTwoPi;
    return a - kPi;
}
