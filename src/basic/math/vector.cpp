// The engine's own vector conventions: near-equality, the major axis and angles.
#include "basic/math/vector.h"

#include <algorithm>

namespace {
constexpr float kNearZero = 0.0001f;
}

bool Vec3IsZero(const Vec3& v)
{
    // A NaN component fails its comparison, so such a vector is not zero.
    return std::fabs(v.x) < kNearZero && std::fabs(v.y) < kNearZero && std::fabs(v.z) < kNearZero;
}

bool Vec3Near(const Vec3& a, const Vec3& b) { return Vec3IsZero(a - b) || Vec3IsZero(a + b); }

int Vec3MajorAxis(const Vec3& v)
{
    float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    int axis = 0;
    float best = ax, value = v.x;
    if (ay > best) {
        axis = 1;
        best = ay;
        value = v.y;
    }
    if (az > best) {
        axis = 2;
        value = v.z;
    }
    // For (1, -5, 2) the axis is 1 and the value -5, giving 3.
    return axis * 2 + (value < 0.0f ? 1 : 0);
}

Vec3 VecFromAngles(float pitch, float yaw)
{
    float cp = std::cos(pitch);
    return {cp * std::sin(yaw), std::sin(pitch), cp * std::cos(yaw)};
}

void VecToAngles(const Vec3& v, float& pitch, float& yaw)
{
    // Rounding can push a unit vector's y slightly past 1, where asin would return NaN.
    pitch = std::asin(std::clamp(v.y, -1.0f, 1.0f));
    // Straight up or down, x and z are 0 and the yaw comes out as 0.
    yaw = std::atan2(v.x, v.z);
}
