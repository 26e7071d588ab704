/*
 * Maps both ends of the ray, then solves |p + t x d|² = 1 as a quadratic in t.
 */
#include "basic/math/unit_sphere_test.h"

bool UnitSphereTest(const Matrix& m, const Vec3& origin, const Vec3& direction, float& t1, float& t2, bool always)
{
    Vec3 p, q;
    VecDirection(p, origin, m);
    float c = Vec3LengthSq(p) - 1.0f;
    if (c <= 0.0f && !always)
        return false;
    VecDirection(q, origin + direction, m);
    Vec3 d = q - p;
    float a = Vec3LengthSq(d);
    // A ray without direction has no crossings (the quadratic would divide by zero).
    if (!(a > 0.0f))
        return false;
    float b = 2.0f * Vec3Dot(d, p);
    float disc = b * b - 4.0f * a * c;
    if (!(disc >= 0.0f))
        return false;
    float root = std::sqrt(disc);
    // From (0, 0, -3) along +z with an identity matrix, b = -6, c = 8, disc = 4: t1 = 4, t2 = 2.
    t1 = (root - b) / (2.0f * a);
    t2 = (-b - root) / (2.0f * a);
    return true;
}
