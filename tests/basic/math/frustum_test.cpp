#include <gtest/gtest.h>

#include "basic/math/frustum.h"
#include "basic/math/scalar.h"
#include "math_expect.h"

namespace {

// A camera at eye looking at target with a 90 degree square view, near 1, far 1000.
Frustum CameraFrustum(const Vec3& eye, const Vec3& target)
{
    Matrix view = MatrixLookAtLH(eye, target, {0, 1, 0});
    Matrix proj = MatrixPerspectiveFovLH(kHalfPi, 1.0f, 1.0f, 1000.0f);
    Frustum f;
    ComputeFrustum(f, eye, MatrixInverse(view * proj));
    return f;
}

Matrix Box(const Vec3& min, const Vec3& max)
{
    Matrix m;
    MatrixFromBox(m, min, max);
    return m;
}

Matrix Cube(const Vec3& centre, float half)
{
    return Box(centre - Vec3{half, half, half}, centre + Vec3{half, half, half});
}

}  // namespace

TEST(Frustum, RecordHoldsTheApexAndOutwardNormals)
{
    Frustum f = CameraFrustum({0, 0, 0}, {0, 0, 1});
    ExpectVecNear(f.Apex, {0, 0, 0});
    // Every normal points away from a point straight ahead.
    for (const Vec3& n : f.Normals)
        EXPECT_LT(Vec3Dot(Vec3{0, 0, 10}, n), 0.0f);
    EXPECT_GT(f.Normals[kFrustumNear].z * -1, 0.0f);
    EXPECT_GT(f.Normals[kFrustumTop].y, 0.0f);
    EXPECT_GT(f.Normals[kFrustumRight].x, 0.0f);
    EXPECT_LT(f.Normals[kFrustumBottom].y, 0.0f);
    EXPECT_LT(f.Normals[kFrustumLeft].x, 0.0f);
}

TEST(Frustum, CullsBoxesEntirelyOutsideOnePlane)
{
    struct Case {
        const char* name;
        Matrix box;
        bool culled;
    };
    // The view looks along +z from the origin; at distance 10 it spans -10..10 in x and y.
    const Case cases[] = {
        {"ahead", Cube({0, 0, 10}, 1), false},
        {"near the corner, inside", Cube({8, 8, 10}, 1), false},
        {"right", Cube({15, 0, 10}, 1), true},
        {"left", Cube({-15, 0, 10}, 1), true},
        {"above", Cube({0, 15, 10}, 1), true},
        {"below", Cube({0, -15, 10}, 1), true},
        {"behind", Cube({0, 0, -10}, 1), true},
        {"crossing the right plane", Cube({10, 0, 10}, 1), false},
        {"surrounding the camera", Cube({0, 0, 0}, 50), false},
        {"beyond the corner but not outside any single plane", Cube({11.5f, 11.5f, 10}, 2), false},
        {"flat box far ahead", Box({-100, -100, 500}, {100, 100, 500}), false},
    };
    Frustum f = CameraFrustum({0, 0, 0}, {0, 0, 1});
    for (const Case& c : cases)
        EXPECT_EQ(f.CullBox(c.box), c.culled) << c.name;
}

TEST(Frustum, FollowsAMovedAndTurnedCamera)
{
    // At (100, 0, 0) looking along -x: +z is on the camera's right.
    Frustum f = CameraFrustum({100, 0, 0}, {0, 0, 0});
    ExpectVecNear(f.Apex, {100, 0, 0});
    EXPECT_FALSE(f.CullBox(Cube({90, 0, 0}, 1)));
    EXPECT_TRUE(f.CullBox(Cube({110, 0, 0}, 1)));  // behind
    EXPECT_TRUE(f.CullBox(Cube({90, 0, 20}, 1)));  // right
    EXPECT_TRUE(f.CullBox(Cube({90, 0, -20}, 1)));  // left
    EXPECT_FALSE(f.CullBox(Cube({0, 50, 50}, 1)));
    // A box matrix with a rotation: a long thin box turned into view.
    Matrix thin =
        Box({-1, -1, -1}, {1, 1, 1}) * MatrixScaling(1, 1, 30) * MatrixRotY(kHalfPi) * MatrixTranslation(120, 0, 0);
    EXPECT_FALSE(f.CullBox(thin));  // reaches from x = 90 to 150, past the camera
}
