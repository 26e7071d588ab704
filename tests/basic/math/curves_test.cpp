#include <gtest/gtest.h>

#include <vector>

#include "basic/math/curves.h"
#include "math_expect.h"

TEST(Curves, BezierPoint)
{
    Vec3 out;
    const Vec3 line[2] = {{0, 0, 0}, {4, 2, 0}};
    BezierPoint(out, 0.25f, line, 2);
    ExpectVecNear(out, {1, 0.5f, 0});
    // Quadratic: (1-t)^2 p0 + 2t(1-t) p1 + t^2 p2.
    const Vec3 quad[3] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 4}};
    BezierPoint(out, 0.5f, quad, 3);
    ExpectVecNear(out, {1, 1, 1});
    BezierPoint(out, 0.0f, quad, 3);
    ExpectVecNear(out, quad[0]);
    BezierPoint(out, 1.0f, quad, 3);
    ExpectVecNear(out, quad[2]);
    BezierPoint(out, 0.3f, quad, 1);
    ExpectVecNear(out, quad[0]);
    out = {9, 9, 9};
    BezierPoint(out, 0.3f, quad, 0);
    ExpectVecNear(out, {0, 0, 0});
    // Evenly spaced points on a line give a curve moving evenly along it, for more than 20 points too.
    for (int n : {20, 21, 50}) {
        std::vector<Vec3> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back({float(i), 0, 0});
        BezierPoint(out, 0.5f, pts.data(), n);
        ExpectVecNear(out, {(n - 1) * 0.5f, 0, 0}, 1e-4f);
    }
}

TEST(Curves, FadeCurve)
{
    struct Case {
        float t, delay, in, hold, out;
        int result;
        float value;
    };
    const Case cases[] = {
        {0.5f, 1, 2, 3, 4, kFadeWaiting, -1},     {1.0f, 1, 2, 3, 4, kFadeRunning, 0},
        {2.0f, 1, 2, 3, 4, kFadeRunning, 0.5f},   {3.0f, 1, 2, 3, 4, kFadeRunning, 1},
        {5.9f, 1, 2, 3, 4, kFadeRunning, 1},      {7.0f, 1, 2, 3, 4, kFadeRunning, 0.75f},
        {9.9f, 1, 2, 3, 4, kFadeRunning, 0.025f}, {10.0f, 1, 2, 3, 4, kFadeFinished, -1},
        {1e6f, 1, 2, 3, -1, kFadeRunning, 1},  // negative fade-out: held for ever
        {0.0f, 0, 0, 0, 1, kFadeRunning, 1},  // no fade-in: full at once, no division by zero
        {0.0f, 0, 0, 0, 0, kFadeFinished, -1},  // nothing to show
    };
    for (const Case& c : cases) {
        float v = -1;
        EXPECT_EQ(FadeCurve(c.t, c.delay, c.in, c.hold, c.out, v), c.result) << c.t;
        EXPECT_NEAR(v, c.value, 1e-5f) << c.t;
    }
}
