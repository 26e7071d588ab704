/*
 * Runs one table of rays through UnitSphereTest, which maps each ray by a matrix and meets it with
 * the sphere of radius 1 at the origin. On a hit t1 is the far crossing and t2 the near one, both
 * in multiples of the given direction, so doubling the direction halves them.
 */
#include <gtest/gtest.h>

#include "basic/math/unit_sphere_test.h"

TEST(UnitSphereTest, RayAgainstUnitSphereInMappedSpace)
{
    struct Case {
        const char* name;
        Matrix m;
        Vec3 origin, dir;
        bool always, hit;
        float t1, t2;
    };
    const Matrix id = MatrixIdentity();
    // Worked for the ellipsoid: x = 50 maps to (50 - 100) x 0.1 = -5 and the direction to 0.1, so
    // the crossings at -1 and 1 lie at t = 40 and 60.
    const Case cases[] = {
        {"straight through", id, {0, 0, -5}, {0, 0, 1}, false, true, 6, 4},
        {"longer direction", id, {0, 0, -5}, {0, 0, 2}, false, true, 3, 2},
        {"miss", id, {0, 2, -5}, {0, 0, 1}, false, false, 0, 0},
        {"tangent", id, {0, 1, -5}, {0, 0, 1}, false, true, 5, 5},
        {"origin inside", id, {0, 0, 0}, {0, 0, 1}, false, false, 0, 0},
        {"origin inside, always", id, {0, 0, 0}, {0, 0, 1}, true, true, 1, -1},
        {"pointing away", id, {0, 0, -5}, {0, 0, -1}, false, true, -4, -6},
        {"zero direction", id, {0, 0, -5}, {0, 0, 0}, true, false, 0, 0},
        // The matrix maps an ellipsoid of radius 10 at (100, 0, 0) onto the unit sphere.
        {"ellipsoid", MatrixTranslation(-100, 0, 0) * MatrixScaling(0.1f), {50, 0, 0}, {1, 0, 0}, false, true, 60, 40},
    };
    for (const Case& c : cases) {
        float t1 = -99, t2 = -99;
        bool hit = UnitSphereTest(c.m, c.origin, c.dir, t1, t2, c.always);
        EXPECT_EQ(hit, c.hit) << c.name;
        if (hit && c.hit) {
            EXPECT_NEAR(t1, c.t1, 1e-4f) << c.name;
            EXPECT_NEAR(t2, c.t2, 1e-4f) << c.name;
        }
    }
}
