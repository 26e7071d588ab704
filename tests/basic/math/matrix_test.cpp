#include <gtest/gtest.h>

#include "basic/math/matrix.h"
#include "basic/math/scalar.h"
#include "math_expect.h"

namespace {

const Matrix kSample = MatrixFromRows({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1});

}  // namespace

TEST(Matrix, LayoutIsSixteenFloatsRowByRow)
{
    Matrix m = MatrixTranslation(7, 8, 9);
    EXPECT_EQ(&m._11, m.Data());
    EXPECT_EQ(&m._41, m.Data() + 12);
    EXPECT_EQ(m.m[3][0], 7.0f);
    EXPECT_EQ(m._42, 8.0f);
    EXPECT_EQ(m(3, 2), 9.0f);
}

TEST(Matrix, ProductAppliesTheLeftMatrixFirst)
{
    // Scale by 2 then move by (1, 0, 0): (1, 1, 1) -> (3, 2, 2); the other order gives (4, 2, 2).
    Matrix st = MatrixScaling(2.0f) * MatrixTranslation(1, 0, 0);
    Matrix ts = MatrixTranslation(1, 0, 0) * MatrixScaling(2.0f);
    ExpectVecNear(Vec3TransformCoord({1, 1, 1}, st), {3, 2, 2});
    ExpectVecNear(Vec3TransformCoord({1, 1, 1}, ts), {4, 2, 2});
    // A product computed by hand.
    Matrix a = MatrixFromRows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1});
    Matrix b = MatrixFromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    ExpectMatrixNear(a * b, MatrixFromRows({2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0, 1}));
    Matrix c = a;
    c *= b;  // result stored over an argument
    ExpectMatrixNear(c, a * b);
}

TEST(Matrix, StandardRotationsTurnAxesTheLeftHandedWay)
{
    struct Case {
        Matrix m;
        Vec3 in, out;
    };
    const float q = kHalfPi;
    const Case cases[] = {
        {MatrixRotX(q), {0, 1, 0}, {0, 0, 1}},  // +y towards +z
        {MatrixRotY(q), {0, 0, 1}, {1, 0, 0}},  // +z towards +x
        {MatrixRotZ(q), {1, 0, 0}, {0, 1, 0}},  // +x towards +y
        {MatrixRotationX(q), {0, 1, 0}, {0, 0, -1}},  // the engine's forms turn the other way
        {MatrixRotationY(q), {0, 0, 1}, {-1, 0, 0}},
        {MatrixRotationAxis({0, 0, 3}, q), {1, 0, 0}, {0, 1, 0}},
        {MatrixRotationAxis({1, 1, 1}, kTwoPi / 3), {1, 0, 0}, {0, 1, 0}},  // cycles the axes
        {MatrixRotationYawPitchRoll(q, 0, 0), {0, 0, 1}, {1, 0, 0}},
        {MatrixRotationYawPitchRoll(0, q, 0), {0, 1, 0}, {0, 0, 1}},
        {MatrixRotationYawPitchRoll(0, 0, q), {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
        ExpectVecNear(Vec3TransformNormal(c.in, c.m), c.out);
    ExpectMatrixNear(MatrixRotX(0.3f), MatrixFromRows({1, 0, 0, 0, 0, std::cos(0.3f), std::sin(0.3f), 0, 0,
                                                       -std::sin(0.3f), std::cos(0.3f), 0, 0, 0, 0, 1}));
    ExpectMatrixNear(MatrixRotationYawPitchRoll(0.4f, -0.7f, 1.1f),
                     MatrixRotZ(1.1f) * MatrixRotX(-0.7f) * MatrixRotY(0.4f));
    ExpectMatrixNear(MatrixRotationAxis({0, 2, 0}, 0.9f), MatrixRotY(0.9f));
}

TEST(Matrix, InverseTimesMatrixIsIdentity)
{
    const Matrix cases[] = {
        kSample,
        MatrixRotationYawPitchRoll(0.3f, 1.2f, -2.0f) * MatrixTranslation(100, -50, 3),
        MatrixScaling(0.5f, 4, 2) * MatrixRotZ(0.2f),
        MatrixPerspectiveFovLH(1.0f, 1.5f, 1.0f, 1000.0f),
        MatrixLookAtLH({3, 4, 5}, {0, 0, 0}, {0, 1, 0}),
    };
    for (const Matrix& m : cases) {
        bool ok = false;
        Matrix inv = MatrixInverse(m, &ok);
        EXPECT_TRUE(ok);
        ExpectMatrixNear(m * inv, MatrixIdentity(), 1e-4f);
        ExpectMatrixNear(inv * m, MatrixIdentity(), 1e-4f);
    }
    // The inverse of a translation is the opposite translation.
    ExpectMatrixNear(MatrixInverse(MatrixTranslation(1, 2, 3)), MatrixTranslation(-1, -2, -3));
    EXPECT_NEAR(MatrixDeterminant(kSample), 2 * (12 - 0) - 0 + 1 * (1 - 0), 1e-5f);
}

TEST(Matrix, InverseOfZeroOrSingularIsIdentity)
{
    Matrix zero = MatrixFromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    bool ok = true;
    EXPECT_EQ(MatrixInverse(zero, &ok), MatrixIdentity());
    EXPECT_FALSE(ok);
    // Scaling one axis to zero flattens space: no inverse, and no infinities either.
    ok = true;
    EXPECT_EQ(MatrixInverse(MatrixScaling(1, 0, 1), &ok), MatrixIdentity());
    EXPECT_FALSE(ok);
}

TEST(Matrix, TransposeSwapsRowsAndColumns)
{
    Matrix t = MatrixTranspose(kSample);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(t.m[i][j], kSample.m[j][i]);
}

TEST(Matrix, TransformsPointsNormalsAndHomogeneousCoordinates)
{
    Matrix m = MatrixScaling(2.0f) * MatrixTranslation(1, 2, 3);
    ExpectVecNear(Vec3TransformCoord({1, 1, 1}, m), {3, 4, 5});
    ExpectVecNear(Vec3TransformNormal({1, 1, 1}, m), {2, 2, 2});
    Vec3 d;
    TransformPoint(d, {1, 1, 1}, m);  // the point minus the translation
    ExpectVecNear(d, {2, 2, 2});
    // A w of 2 halves the result.
    Matrix w2 = MatrixIdentity();
    w2._44 = 2;
    float invW = 0;
    VecDirection(d, {4, 6, 8}, w2, &invW);
    ExpectVecNear(d, {2, 3, 4});
    EXPECT_FLOAT_EQ(invW, 0.5f);
    // A w of 0 gives zeros.
    Matrix w0 = MatrixIdentity();
    w0._44 = 0;
    VecDirection(d, {4, 6, 8}, w0, &invW);
    EXPECT_EQ(d, (Vec3{0, 0, 0}));
    EXPECT_EQ(invW, 0.0f);
    Vec4 h = Vec3Transform({1, 0, 0}, MatrixPerspectiveFovLH(kHalfPi, 1, 1, 2));
    EXPECT_FLOAT_EQ(h.w, 0.0f);
}

TEST(Matrix, LookAtPutsTheEyeAtTheOriginLookingAlongZ)
{
    Vec3 eye{10, 5, -3}, target{10, 5, 7};
    Matrix v = MatrixLookAtLH(eye, target, {0, 1, 0});
    ExpectVecNear(Vec3TransformCoord(eye, v), {0, 0, 0});
    ExpectVecNear(Vec3TransformCoord(target, v), {0, 0, 10});
    ExpectVecNear(Vec3TransformCoord({11, 5, -3}, v), {1, 0, 0});  // +x stays on the right
    ExpectVecNear(Vec3TransformCoord({10, 6, -3}, v), {0, 1, 0});
    // Looking along +x: world +z is then on the left (-x in view space).
    Matrix side = MatrixLookAtLH({0, 0, 0}, {5, 0, 0}, {0, 1, 0});
    ExpectVecNear(Vec3TransformCoord({0, 0, 1}, side), {-1, 0, 0});
}

TEST(Matrix, EngineLookAtHandlesCoincidentTargetAndRoll)
{
    Matrix m;
    Vec3 eye{1, 2, 3};
    MatrixLookAt(m, eye, eye, {0, 1, 0}, 0.0f);
    ExpectMatrixNear(m, MatrixTranslation(-1, -2, -3));  // looks along +z
    MatrixLookAt(m, {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, kHalfPi);
    ExpectMatrixNear(m, MatrixRotZ(kHalfPi));
    // A direction along y takes x as its up; any other direction keeps up = y.
    MatrixLookDirection(m, {0, -3, 0});
    ExpectVecNear(Vec3TransformNormal({0, -1, 0}, m), {0, 0, 1});
    ExpectVecNear(Vec3TransformNormal({1, 0, 0}, m), {0, 1, 0});
    MatrixLookDirection(m, {0, 0, 1});
    ExpectMatrixNear(m, MatrixIdentity());
    // The orientation matrix turns an object's +z onto the direction.
    Vec3 dir = Vec3Normalize({1, 2, -2});
    MatrixOrientation(m, {3, 6, -6});
    ExpectVecNear(Vec3TransformNormal({0, 0, 1}, m), dir);
}

TEST(Matrix, ProjectionsMapNearAndFarToDepthZeroAndOne)
{
    const float zn = 2, zf = 200;
    struct Case {
        const char* name;
        Matrix p;
    };
    const Case cases[] = {
        {"fov", MatrixPerspectiveFovLH(kHalfPi, 2.0f, zn, zf)},
        {"size", MatrixPerspectiveLH(8, 4, zn, zf)},  // the same volume as width and height at near
        {"off centre", MatrixPerspectiveOffCenterLH(-4, 4, -2, 2, zn, zf)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVecNear(Vec3TransformCoord({0, 0, zn}, c.p), {0, 0, 0});
        ExpectVecNear(Vec3TransformCoord({0, 0, zf}, c.p), {0, 0, 1});
        // The top right corner of the near plane (width 8 with aspect 2 at distance 2 for 90 degrees).
        ExpectVecNear(Vec3TransformCoord({4, 2, zn}, c.p), {1, 1, 0});
        ExpectVecNear(Vec3TransformCoord({400, 200, zf}, c.p), {1, 1, 1}, 1e-4f);
    }
    Matrix o = MatrixOrthoLH(20, 10, 1, 11);
    ExpectVecNear(Vec3TransformCoord({10, -5, 1}, o), {1, -1, 0});
    ExpectVecNear(Vec3TransformCoord({-10, 5, 11}, o), {-1, 1, 1});
    Matrix oc = MatrixOrthoOffCenterLH(0, 1024, 768, 0, 0, 1);  // y down, as in screen layouts
    ExpectVecNear(Vec3TransformCoord({0, 0, 0}, oc), {-1, 1, 0});
    ExpectVecNear(Vec3TransformCoord({1024, 768, 1}, oc), {1, -1, 1});
}

TEST(Matrix, ProjectAndUnprojectAreInverse)
{
    ViewportRect vp{0, 0, 800, 600, 0, 1};
    Matrix proj = MatrixPerspectiveFovLH(1.0f, 800.0f / 600.0f, 1, 100);
    Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    Matrix world = MatrixTranslation(1, 1, 0);
    // The origin in front of the camera lands in the centre of the screen.
    Vec3 s = Vec3Project({-1, -1, 0}, vp, proj, view, world);
    EXPECT_NEAR(s.x, 400, 1e-3f);
    EXPECT_NEAR(s.y, 300, 1e-3f);
    // Up in the world is up on the screen (smaller y).
    EXPECT_LT(Vec3Project({-1, 0, 0}, vp, proj, view, world).y, 300);
    Vec3 p{2, -3, 5};
    ExpectVecNear(Vec3Unproject(Vec3Project(p, vp, proj, view, world), vp, proj, view, world), p, 1e-3f);
}

TEST(Matrix, PosAnglesRoundTrip)
{
    const Vec3 cases[] = {
        {0, 0, 0}, {0.3f, 0, 0}, {0, 1.0f, 0}, {0, 0, -0.8f}, {0.4f, -2.0f, 0.7f}, {-1.2f, 2.9f, -2.5f},
    };
    for (const Vec3& a : cases) {
        Matrix m;
        MatrixFromPosAngles(m, {5, 6, 7}, a);
        // The forward row is the direction of the angles and the position is the translation row.
        Vec3 fwd = VecFromAngles(a.x, a.y);
        ExpectVecNear({m._31, m._32, m._33}, fwd);
        ExpectVecNear({m._41, m._42, m._43}, {5, 6, 7});
        EXPECT_NEAR(MatrixDeterminant(m), 1.0f, 1e-5f);
        Vec3 back;
        MatrixToAngles(back, m);
        ExpectVecNear(back, a, 1e-4f);
    }
}

TEST(Matrix, FromBoxMapsTheUnitCubeOntoTheBox)
{
    Matrix m;
    MatrixFromBox(m, {-2, 0, 10}, {4, 1, 30});
    ExpectVecNear(Vec3TransformCoord({-1, -1, -1}, m), {-2, 0, 10});
    ExpectVecNear(Vec3TransformCoord({1, 1, 1}, m), {4, 1, 30});
    ExpectVecNear(Vec3TransformCoord({0, 0, 0}, m), {1, 0.5f, 20});
}

TEST(Quaternion, MatchesTheMatrixRotations)
{
    Quat q = QuatRotationAxis({1, 2, 3}, 0.77f);
    ExpectMatrixNear(MatrixRotationQuat(q), MatrixRotationAxis({1, 2, 3}, 0.77f));
    ExpectMatrixNear(MatrixRotationQuat(QuatRotationYawPitchRoll(0.5f, -0.4f, 1.3f)),
                     MatrixRotationYawPitchRoll(0.5f, -0.4f, 1.3f));
    Quat a = QuatRotationAxis({0, 1, 0}, 0.6f), b = QuatRotationAxis({1, 0, 1}, -1.1f);
    ExpectMatrixNear(MatrixRotationQuat(QuatMultiply(a, b)), MatrixRotationQuat(a) * MatrixRotationQuat(b));
    // Back from matrices, including rotations near a half turn where the trace is negative.
    const Quat rotations[] = {q, QuatRotationAxis({1, 0, 0}, 3.1f), QuatRotationAxis({0, 1, 0.1f}, 3.0f),
                              QuatRotationAxis({0.1f, 0, 1}, -3.05f), QuatIdentity()};
    for (const Quat& r : rotations)
        ExpectMatrixNear(MatrixRotationQuat(QuatRotationMatrix(MatrixRotationQuat(r))), MatrixRotationQuat(r));
    ExpectMatrixNear(MatrixRotationQuat(QuatConjugate(q)), MatrixTranspose(MatrixRotationQuat(q)));
}

TEST(Quaternion, SlerpFollowsTheShorterArcAtConstantSpeed)
{
    Quat a = QuatIdentity(), b = QuatRotationAxis({0, 0, 1}, 1.2f);
    ExpectMatrixNear(MatrixRotationQuat(QuatSlerp(a, b, 0)), MatrixRotationQuat(a));
    ExpectMatrixNear(MatrixRotationQuat(QuatSlerp(a, b, 1)), MatrixRotationQuat(b));
    ExpectMatrixNear(MatrixRotationQuat(QuatSlerp(a, b, 0.25f)), MatrixRotZ(0.3f));
    // -b is the same rotation: the interpolation must not take the long way round.
    Quat nb{-b.x, -b.y, -b.z, -b.w};
    ExpectMatrixNear(MatrixRotationQuat(QuatSlerp(a, nb, 0.5f)), MatrixRotZ(0.6f));
    // Nearly equal rotations still give a unit quaternion.
    Quat c = QuatRotationAxis({0, 0, 1}, 1e-4f);
    Quat s = QuatSlerp(a, c, 0.5f);
    EXPECT_NEAR(QuatDot(s, s), 1.0f, 1e-6f);
}

TEST(Plane, FromPointsAndLineIntersection)
{
    Plane p = PlaneFromPoints({0, 5, 0}, {0, 5, 1}, {1, 5, 0});  // y = 5, normal +y
    EXPECT_NEAR(PlaneDotCoord(p, {3, 8, -2}), 3, 1e-6f);
    EXPECT_NEAR(PlaneDotCoord(p, {3, 5, -2}), 0, 1e-6f);
    EXPECT_NEAR(p.b, 1, 1e-6f);
    Vec3 hit;
    ASSERT_TRUE(PlaneIntersectLine(hit, p, {1, 0, 1}, {1, 10, 3}));
    ExpectVecNear(hit, {1, 5, 2});
    EXPECT_FALSE(PlaneIntersectLine(hit, p, {0, 0, 0}, {1, 0, 0}));  // parallel
    Plane n = PlaneNormalize({0, 0, 2, -4});
    EXPECT_NEAR(PlaneDotCoord(n, {0, 0, 5}), 3, 1e-6f);
    EXPECT_NEAR(PlaneDotCoord(PlaneFromPointNormal({1, 1, 1}, {1, 0, 0}), {4, 0, 0}), 3, 1e-6f);
}
