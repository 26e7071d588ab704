#pragma once
// Vectors of 2, 3 and 4 floats and the vector operations used throughout the engine.
// The types are plain floats with no padding, so arrays of them can be handed to the device as they are.
#include <cmath>

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

struct Vec4 {
    float x, y, z, w;
};

static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vec4) == 16, "vectors are plain floats");

// ---- operators -----------------------------------------------------------------------------------

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
inline Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
inline Vec2& operator+=(Vec2& a, Vec2 b)
{
    a = a + b;
    return a;
}
inline Vec2& operator-=(Vec2& a, Vec2 b)
{
    a = a - b;
    return a;
}
inline Vec2& operator*=(Vec2& a, float s)
{
    a = a * s;
    return a;
}
inline bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(Vec2 a, Vec2 b) { return !(a == b); }

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, const Vec3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator/(const Vec3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3& operator+=(Vec3& a, const Vec3& b)
{
    a = a + b;
    return a;
}
inline Vec3& operator-=(Vec3& a, const Vec3& b)
{
    a = a - b;
    return a;
}
inline Vec3& operator*=(Vec3& a, float s)
{
    a = a * s;
    return a;
}
inline Vec3& operator/=(Vec3& a, float s)
{
    a = a / s;
    return a;
}
inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Vec3& a, const Vec3& b) { return !(a == b); }

inline Vec4 operator+(const Vec4& a, const Vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vec4 operator-(const Vec4& a, const Vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vec4 operator-(const Vec4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Vec4 operator*(const Vec4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vec4 operator*(float s, const Vec4& a) { return a * s; }
inline bool operator==(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool operator!=(const Vec4& a, const Vec4& b) { return !(a == b); }

// ---- two components ------------------------------------------------------------------------------

inline float Vec2Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Vec2LengthSq(Vec2 v) { return Vec2Dot(v, v); }
inline float Vec2Length(Vec2 v) { return std::sqrt(Vec2LengthSq(v)); }
// The z component of the three-dimensional cross product.
inline float Vec2Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// The vector divided by its length; the zero vector stays zero.
inline Vec2 Vec2Normalize(Vec2 v)
{
    float len = Vec2Length(v);
    return len > 0.0f ? v * (1.0f / len) : Vec2{0.0f, 0.0f};
}
inline Vec2 Vec2Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

// ---- three components ----------------------------------------------------------------------------

inline float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Vec3LengthSq(const Vec3& v) { return Vec3Dot(v, v); }
inline float Vec3Length(const Vec3& v) { return std::sqrt(Vec3LengthSq(v)); }
inline Vec3 Vec3Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector divided by its length; the zero vector stays zero (never NaN).
inline Vec3 Vec3Normalize(const Vec3& v)
{
    float len = Vec3Length(v);
    return len > 0.0f ? v * (1.0f / len) : Vec3{0.0f, 0.0f, 0.0f};
}
inline Vec3 Vec3Scale(const Vec3& v, float s) { return v * s; }
inline Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
inline Vec3 Vec3Min(const Vec3& a, const Vec3& b)
{
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline Vec3 Vec3Max(const Vec3& a, const Vec3& b)
{
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
// Component-wise product.
inline Vec3 Vec3Modulate(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Vec3Distance(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }

// True when all three components have magnitudes below 0.0001.
bool Vec3IsZero(const Vec3& v);
// True when a and b are equal, or opposite, within 0.0001 in every component.
bool Vec3Near(const Vec3& a, const Vec3& b);
// The axis of the largest magnitude as 0..5: twice its index, plus 1 when that component is negative
// (0 = +x, 1 = -x, 2 = +y, 3 = -y, 4 = +z, 5 = -z). On equal magnitudes the earlier axis wins.
int Vec3MajorAxis(const Vec3& v);

// The unit vector for a pitch (about x, positive up) and a yaw (about y, from +z towards +x), radians:
// (cos pitch sin yaw, sin pitch, cos pitch cos yaw).
Vec3 VecFromAngles(float pitch, float yaw);
// The inverse of VecFromAngles for unit vectors: pitch = asin(clamped y), yaw = atan2(x, z).
void VecToAngles(const Vec3& v, float& pitch, float& yaw);

// ---- four components -----------------------------------------------------------------------------

inline float Vec4Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Vec4Length(const Vec4& v) { return std::sqrt(Vec4Dot(v, v)); }
inline Vec4 Vec4Normalize(const Vec4& v)
{
    float len = Vec4Length(v);
    return len > 0.0f ? v * (1.0f / len) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}
// a + (b - a) x t per component.
inline Vec4 Vec4Lerp(const Vec4& a, const Vec4& b, float t) { return a + (b - a) * t; }
