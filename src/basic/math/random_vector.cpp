/*
 * Turns raw draws into directions and wandering values. Both direction helpers rest on one
 * rejection loop, while drifting keeps its state in the caller's value, target and speed, which
 * must persist between calls. Reordering draws changes what a seed replays.
 */
#include "basic/math/random_vector.h"

#include "basic/math/random.h"

namespace {

// Draw 0 gives -1, 16384 gives 0 and 32767 just under 1.
float RandSigned(RandomDraw draw) { return static_cast<float>(draw()) * (1.0f / 16384.0f) - 1.0f; }
float Unit(RandomDraw draw) { return static_cast<float>(draw()) * (1.0f / 32768.0f); }

}  // namespace

void RandomUnitVector(Vec3& out, RandomDraw draw)
{
    int longer = 0;
    for (;;) {
        Vec3 v;
        v.x = RandSigned(draw);
        v.y = RandSigned(draw);
        v.z = RandSigned(draw);
        float len = Vec3Length(v);
        if (len < 0.001f)
            continue;  // too short to give a direction: not counted
        // Points outside the unit ball would favour the cube's corners, so they are rejected until
        // ten have been seen.
        if (len <= 1.0f || longer >= 10) {
            out = v * (1.0f / len);
            return;
        }
        ++longer;
    }
}

void RandomPerpendicular(Vec3& out, const Vec3& v, RandomDraw draw)
{
    Vec3 r;
    RandomUnitVector(r, draw);
    Vec3 c = Vec3Cross(v, r);
    for (int i = 0; i < 10 && Vec3Length(c) < 0.001f; ++i) {
        RandomUnitVector(r, draw);
        c = Vec3Cross(v, r);
    }
    out = Vec3Normalize(c);
}

void DriftValue(float dt, float& value, float& target, float& speed, float lo, float hi, float minSpeed, float maxSpeed,
                bool alternate, bool randomStart, RandomDraw draw)
{
    if (speed != 0.0f) {
        float step = std::fabs(speed) * dt;
        if (value < target) {
            value += step;
            if (value < target)
                return;
        } else if (value > target) {
            value -= step;
            if (value > target)
                return;
        }
        // Removes overshoot: from 8 towards 10 with a step of 4, value reaches 12 and is set to
        // 10.
        value = target;
    } else if (randomStart) {
        value = lo + (hi - lo) * Unit(draw);
    }
    if (alternate)
        target = target == lo ? hi : lo;
    else
        target = lo + (hi - lo) * Unit(draw);
    // A speed of 0, as when lo equals hi, makes the next call count as a first one.
    speed = (hi - lo) * (minSpeed + (maxSpeed - minSpeed) * Unit(draw));
}

void DriftVec3(float dt, Vec3& value, Vec3& target, Vec3& speed, float lo, float hi, float minSpeed, float maxSpeed,
               bool alternate, bool randomStart, RandomDraw draw)
{
    DriftValue(dt, value.x, target.x, speed.x, lo, hi, minSpeed, maxSpeed, alternate, randomStart, draw);
    DriftValue(dt, value.y, target.y, speed.y, lo, hi, minSpeed, maxSpeed, alternate, randomStart, draw);
    DriftValue(dt, value.z, target.z, speed.z, lo, hi, minSpeed, maxSpeed, alternate, randomStart, draw);
}
