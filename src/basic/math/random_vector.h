#pragma once
// Random directions and drifting values, drawn from one of the random sequences (basic/math/random.h):
// the simulation's unless the caller names the visual one.
#include "basic/math/random.h"
#include "basic/math/vector.h"

// A random unit vector. Components are drawn as Rand() / 16384 - 1 (x, y, z in this order); draws
// shorter than 0.001 are drawn again, the first draw no longer than 1 is taken, and after 10 longer
// draws the next usable one is taken whatever its length. The result is normalised.
void RandomUnitVector(Vec3& out, RandomDraw draw = Rand);
// A random unit vector perpendicular to v: normalise(v x RandomUnitVector()), with up to 10 further
// draws while that cross product is shorter than 0.001 (a zero v gives the zero vector).
void RandomPerpendicular(Vec3& out, const Vec3& v, RandomDraw draw = Rand);

// Moves value towards target by speed x dt, stopping at the target. A speed of 0 marks the first call:
// with randomStart the value then starts uniformly in [lo, hi]. On the first call and whenever the
// target is reached a new target is chosen (alternate: lo, or hi when the old target was lo;
// otherwise uniform in [lo, hi]) and a new speed (hi - lo) x uniform in [minSpeed, maxSpeed].
void DriftValue(float dt, float& value, float& target, float& speed, float lo, float hi, float minSpeed, float maxSpeed,
                bool alternate, bool randomStart, RandomDraw draw = Rand);
// DriftValue on each of the three components with the same scalar parameters.
void DriftVec3(float dt, Vec3& value, Vec3& target, Vec3& speed, float lo, float hi, float minSpeed, float maxSpeed,
               bool alternate, bool randomStart, RandomDraw draw = Rand);
