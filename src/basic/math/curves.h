#pragma once
// Bezier curves and the fade curve (delay, fade-in, hold, fade-out) that drives effect envelopes.
#include "basic/math/vector.h"

// The point at t of the Bezier curve with n control points, by repeated linear interpolation. No
// points give the zero vector.
void BezierPoint(Vec3& out, float t, const Vec3* points, int n);

// FadeCurve results.
constexpr int kFadeFinished = 0;  // after the fade-out
constexpr int kFadeWaiting = 1;  // before the delay; value not written
constexpr int kFadeRunning = 2;  // value written

// The envelope value at time t: waiting until delay, then rising over fadeIn, 1 during hold, falling
// over fadeOut, finished after that. A negative fadeOut holds 1 for ever after the fade-in.
int FadeCurve(float t, float delay, float fadeIn, float hold, float fadeOut, float& value);
