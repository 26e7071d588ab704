/*
 * Checks the vector helpers against values worked out by hand. Beyond the arithmetic it pins down
 * the conventions that callers can come to rely on: what a zero vector normalizes to, how wide the
 * near and zero thresholds are, how axes are numbered and ties settled, and which way pitch and
 * yaw turn.
 */
#include <gtest/gtest.h>

#include "basic/math/scalar.h"
#include "basic/math/vector.h"
#include "math_expect.h"

TEST(Vector, BasicOperationsOnKnownValues)
{
    Vec3 a{1, 2, 3}, b{4, -5, 6};
    EXPECT_FLOAT_EQ(Vec3Dot(a, b), 4 - 10 + 18);
    ExpectVecNear(Vec3Cross(a, b), {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
    // Left-handed or not, x cross y is z.
    ExpectVecNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    EXPECT_FLOAT_EQ(Vec3Length({3, 4, 12}), 13.0f);
    EXPECT_FLOAT_EQ(Vec3LengthSq({3, 4, 12}), 169.0f);
    ExpectVecNear(Vec3Normalize({0, -3, 4}), {0, -0.6f, 0.8f});
    ExpectVecNear(Vec3Min(a, b), {1, -5, 3});
    ExpectVecNear(Vec3Max(a, b), {4, 2, 6});
    ExpectVecNear(Vec3Lerp(a, b, 0.25f), {1.75f, 0.25f, 3.75f});
    Vec4 l = Vec4Lerp(Vec4{0, 0, 0, 0}, Vec4{4, 8, -4, 1}, 0.5f);
    EXPECT_EQ(l, (Vec4{2, 4, -2, 0.5f}));
    EXPECT_FLOAT_EQ(Vec2Length(Vec2Normalize({5, 12})), 1.0f);
}

TEST(Vector, NormalizingZeroGivesZeroNotNaN)
{
    // Dividing by a zero length would give NaN, which equals nothing, itself included, so these
    // exact comparisons would fail.
    EXPECT_EQ(Vec3Normalize({0, 0, 0}), (Vec3{0, 0, 0}));
    EXPECT_EQ(Vec2Normalize({0, 0}), (Vec2{0, 0}));
    EXPECT_EQ(Vec4Normalize({0, 0, 0, 0}), (Vec4{0, 0, 0, 0}));
}

TEST(Vector, IsZeroAndNearUseTheThreshold)
{
    struct Case {
        Vec3 a, b;
        bool near;
    };
    // Vec3Near ignores the sign of the whole vector: b may match a or -a, each component within
    // the threshold.
    const Case cases[] = {
        {{1, 0, 0}, {-1, 0, 0}, true},  // opposite
        {{1, 2, 3}, {1.00005f, 2, 3}, true},  // equal within 0.0001
        {{1, 2, 3}, {1.0002f, 2, 3}, false}, {{1, 2, 3}, {-1, -2, -3.00009f}, true},
        {{1, 0, 0}, {0, 1, 0}, false},       {{0, 0, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vec3Near(c.a, c.b), c.near) << c.a.x << " " << c.b.x;
    EXPECT_TRUE(Vec3IsZero({0.00009f, -0.00009f, 0}));
    EXPECT_FALSE(Vec3IsZero({0, 0, 0.0001f}));
}

TEST(Vector, MajorAxis)
{
    struct Case {
        Vec3 v;
        int axis;
    };
    // The result is twice the component's index, plus one when it is negative: (0, -2, 1) is led
    // by y, index 1, so 2 + 1 = 3. On a tie the earlier component wins.
    const Case cases[] = {
        {{1, 0, 0}, 0},  {{-1, 0, 0}, 1}, {{0, 2, 1}, 2},  {{0, -2, 1}, 3},
        {{0, 0, 5}, 4},  {{1, 2, -5}, 5}, {{0, -2, 2}, 3},  // equal y and z: y stays
        {{0, -2, 3}, 4}, {{-2, 2, 2}, 1},  // all equal: x
        {{0, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vec3MajorAxis(c.v), c.axis) << c.v.x << "," << c.v.y << "," << c.v.z;
}

TEST(Vector, AnglesRoundTrip)
{
    struct Case {
        float pitch, yaw;
        Vec3 v;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 1}},
        {0, kHalfPi, {1, 0, 0}},  // yaw from +z towards +x
        {0, -kHalfPi, {-1, 0, 0}},
        {kHalfPi, 0, {0, 1, 0}},  // pitch positive up
        {-kPi / 6, kPi, {0, -0.5f, -0.8660254f}},
    };
    for (const Case& c : cases) {
        ExpectVecNear(VecFromAngles(c.pitch, c.yaw), c.v);
        float p, y;
        VecToAngles(c.v, p, y);
        EXPECT_NEAR(p, c.pitch, 1e-5f);
        // Straight up or down the horizontal part vanishes, so the yaw cannot be recovered from
        // the vector.
        if (std::fabs(std::cos(c.pitch)) > 1e-3f) {
            // Yaws of pi and -pi are the same heading, and rounding in x can pick either sign, so
            // only the sizes are compared.
            EXPECT_NEAR(std::fabs(y), std::fabs(c.yaw), 1e-5f);
        }
    }
    float p, y;
    VecToAngles({0, 1.0001f, 0}, p, y);  // clamped before asin
    EXPECT_FLOAT_EQ(p, kHalfPi);
    VecToAngles({0, -7, 0}, p, y);
    EXPECT_FLOAT_EQ(p, -kHalfPi);
}
