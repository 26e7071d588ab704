#include "basic/math/random_vector.h"

#include "basic/math/random.h"

namespace {

float RandSigned() { return static_cast<float>(Rand()) * (1.0f / 16384.0f) - 1.0f; }

}  // namespace

void RandomUnitVector(Vec3& out)
{
    int longer = 0;
    for (;;) {
        Vec3 v;
        v.x = RandSigned();
        v.y = RandSigned();
        v.z = RandSigned();
        float len = Vec3Length(v);
        if (len < 0.001f)
            continue;  // too short to give a direction: not counted
        if (len <= 1.0f || longer >= 10) {
            out = v * (1.0f / len);
            return;
        }
        ++longer;
    }
}

void RandomPerpendicular(Vec3& out, const Vec3& v)
{
    Vec3 r;
    RandomUnitVector(r);
    Vec3 c = Vec3Cross(v, r);
    for (int i = 0; i < 10 && Vec3Length(c) < 0.001f; ++i) {
        RandomUnitVector(r);
        c = Vec3Cross(v, r);
    }
    out = Vec3Normalize(c);
}

void DriftValue(float dt, float& value, float& target, float& speed, float lo, float hi, float minSpeed, float maxSpeed,
                bool alternate, bool randomStart)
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
        value = target;
    } else if (randomStart) {
        value = lo + (hi - lo) * RandUnit();
    }
    if (alternate)
        target = target == lo ? hi : lo;
    else
        target = lo + (hi - lo) * RandUnit();
    speed = (hi - lo) * (minSpeed + (maxSpeed - minSpeed) * RandUnit());
}

void DriftVec3(float dt, Vec3& value, Vec3& target, Vec3& speed, float lo, float hi, float minSpeed, float maxSpeed,
               bool alternate, bool randomStart)
{
    DriftValue(dt, value.x, target.x, speed.x, lo, hi, minSpeed, maxSpeed, alternate, randomStart);
    DriftValue(dt, value.y, target.y, speed.y, lo, hi, minSpeed, maxSpeed, alternate, randomStart);
    DriftValue(dt, value.z, target.z, speed.z, lo, hi, minSpeed, maxSpeed, alternate, randomStart);
}
