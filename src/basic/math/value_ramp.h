#pragma once
// Value ramps: small animation drivers that move a float owned by someone else over time, and the
// colour and point ramps built on them.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/vector.h"

// ValueRamp::State
enum RampState : int32_t { RampStopped = 0, RampRising = 1, RampFalling = 2 };
// ValueRamp::Mode: what happens at an end.
enum RampMode : int32_t { RampStop = 0, RampWrap = 1, RampBounce = 2 };
// ValueRamp::Set how
enum RampSetHow : int32_t { RampFromMin = 0, RampFromMax = 1, RampBy = 2 };

// Moves *Target between Min and Max at Speed units per second. With a Speed of 0 or below the ends
// are taken the other way round (the value rises towards Max from above).
struct ValueRamp {
    int32_t State = RampStopped;
    int32_t Mode = RampStop;
    float Min = 0.0f;
    float Max = 0.0f;
    float Speed = 0.0f;
    float* Target = nullptr;  // the driven value, not owned

    // Target := target, Speed := 1.0; the rest stays as it is.
    void Init(float* target);
    // Advances the value by step seconds; at an end it stops, wraps round or bounces back (Mode).
    // Nothing happens while stopped or without a target.
    void Update(float step);
    // how RampFromMin: Min + amount; RampFromMax: Max - amount; RampBy: the value + amount. The result
    // is kept within Min..Max.
    void Set(int32_t how, float amount);
};

// A colour moved back and forth between From and To: the ramp's value T rises, bouncing between 0
// and 1, and *Output follows From + T x (To - From).
struct ColorRamp {
    ColorF From{};
    ColorF To{};
    float T = 0.0f;
    ColorF* Output = nullptr;
    ValueRamp Ramp;

    ColorRamp() = default;
    ColorRamp(const ColorRamp&) = delete;  // Ramp drives this object's T
    ColorRamp& operator=(const ColorRamp&) = delete;

    void Init(ColorF* output, const ColorF& from, const ColorF& to, float speed);
    void Update(float step);
};

// A 2-D point moved once from (x0, y0) to (x1, y1): T rises from 0 to 1 at the speed, then stops.
struct PointRamp {
    Vec2 From{};
    Vec2 To{};
    float T = 0.0f;
    ValueRamp Ramp;
    Vec2* Output = nullptr;

    PointRamp() = default;
    PointRamp(const PointRamp&) = delete;  // Ramp drives this object's T
    PointRamp& operator=(const PointRamp&) = delete;

    void Init(Vec2* output, float x0, float y0, float x1, float y1, float speed);
    void Update(float step);
};
