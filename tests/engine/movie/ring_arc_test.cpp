// The rings' arcs: their band and glow geometry, the solid ring's stepped edge, and the wait, hold,
// fade and turn of an arc.
#include "engine/movie/ring_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basic/math/random.h"

TEST(RingArcTest, BandsStayBetweenTheirRadiiAndGlowsInsideTheirBuffer)
{
    struct Case {
        float Start, End, Inner, Outer;
        int32_t Steps, Hold;
        bool Solid;
    };
    const Case cases[] = {
        {0.0f, 2.9f, 0.16f, 0.20f, 2, 4, false}, {1.0f, 2.8f, 0.42f, 0.52f, 5, 4, false},
        {0.5f, 2.0f, 0.66f, 0.80f, 7, 4, false}, {0.0f, 6.2831855f, 0.0f, 0.14f, 10, 1, true},
        {0.0f, 0.001f, 0.1f, 0.2f, 3, 4, false},  // too short for one segment
    };
    SeedRandom(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Outer);
        RingArc arc;
        arc.Solid = c.Solid;
        arc.BuildGeometry(c.Start, c.End, c.Hold, c.Inner, c.Outer, c.Steps);
        // Segments are counted along the outer radius and truncated: 2.9 x 0.20 x 31.83 gives 18,
        // so 114 vertices. The shortest arc gives 0 and keeps just the six extra vertices, which
        // the loop below leaves out.
        const int32_t segments = int32_t((c.End - c.Start) * c.Outer * 31.830988f);
        EXPECT_EQ(arc.VertexCount, 6 * segments + 6);
        EXPECT_EQ(arc.BandVertices.size(), size_t(arc.VertexCount));
        EXPECT_EQ(arc.GlowVertices.size(), size_t(arc.GlowCount));
        EXPECT_LE(arc.GlowCount, 10 * arc.VertexCount);
        EXPECT_EQ(arc.GlowCount % 6, 0);
        EXPECT_LE(arc.GlowMainCount, arc.GlowCount);
        EXPECT_EQ(c.Solid, arc.GlowMainCount == arc.GlowCount) << "only open arcs have an end piece";
        const float step = (c.Outer - c.Inner) / float(c.Steps);
        for (int32_t v = 0; v < 6 * segments; v += 6) {
            const Vec3* q = &arc.BandVertices[size_t(v)];
            const float r1 = std::hypot(q[0].x, q[0].y), r2 = std::hypot(q[1].x, q[1].y);
            EXPECT_GE(r1, c.Inner - 1e-4f);
            EXPECT_LE(r2, c.Outer + 1e-4f);
            // Least height in steps: one for a solid ring or for up to three steps, otherwise
            // three. The band from 0.42 to 0.52 in 5 steps of 0.02 must stay at least 0.06 high.
            EXPECT_GE(r2 - r1, (c.Solid ? 1.0f : (c.Steps > 3 ? 3.0f : 1.0f)) * step - 1e-4f)
                << "the band keeps its least height";
        }
    }
}

TEST(RingArcTest, SolidRingAlternatesItsUpperEdgeEveryHoldPlusOneSegments)
{
    RingArc arc;
    arc.Solid = true;
    arc.BuildGeometry(0.0f, 6.2831855f, 1, 0.0f, 0.14f, 10);
    std::vector<float> upper;
    // Takes the outer vertex of each segment's six and stops before the closing six, which belong
    // to no segment.
    for (size_t v = 0; v + 6 <= arc.BandVertices.size() - 6; v += 6)
        upper.push_back(std::hypot(arc.BandVertices[v + 1].x, arc.BandVertices[v + 1].y));
    ASSERT_GE(upper.size(), 8u);
    // A hold of 1 keeps each level for two segments: 0 and 1 at 0.14, 2 and 3 one step of 0.014
    // lower, then up again.
    for (size_t i = 0; i < upper.size(); ++i)
        EXPECT_NEAR(upper[i], (i / 2) % 2 == 0 ? 0.14f : 0.126f, 1e-4f) << "segment " << i;
}

TEST(RingArcTest, WaitsHoldsThenFadesAndTurns)
{
    RingArc arc;
    arc.Delay = 0.25f;
    arc.Hold = 0.3f;
    arc.Spin = 2.0f;
    arc.Update(0.2f);
    EXPECT_EQ(arc.Alpha, 0.0f);
    EXPECT_EQ(arc.Angle, 0.0f) << "nothing turns while it waits";
    // The wait ends within this step, yet the whole 0.1 counts: the hold drops from 0.3 to 0.2 and
    // the arc turns for all of it.
    arc.Update(0.1f);
    EXPECT_EQ(arc.Alpha, 1.0f);
    EXPECT_NEAR(arc.Hold, 0.2f, 1e-6f);
    // The 0.05 left over after the hold is not taken from alpha; fading starts with the next
    // update, at 2 a second.
    arc.Update(0.25f);  // the hold runs out
    EXPECT_EQ(arc.Alpha, 1.0f);
    arc.Update(0.25f);
    EXPECT_NEAR(arc.Alpha, 0.5f, 1e-6f);
    arc.Update(1.0f);
    EXPECT_EQ(arc.Alpha, 0.0f) << "alpha stops at 0";
    // The 0.2 spent waiting is missing from the sum, and the angle of 3.2 is not wrapped at pi.
    EXPECT_NEAR(arc.Angle, 2.0f * (0.1f + 0.25f + 0.25f + 1.0f), 1e-5f);
}
