// 2-D polygons: miter normals and the four rings of vertices, the index lists of fill, rim, edge
// band and fringe, ear clipping of concave outlines, regular n-gons, blend modes by translucency, and
// the polygon component read from a page.
#include <cmath>
#include <utility>
#include <vector>

#include "../core/gui_fixture.h"
#include "gui/components/dpolygon.h"

using namespace gui_test;

TEST(DPolygon, ASquareWithAnEdgeHasItsFourRingsAlongTheMiterNormals)
{
    DPolygon p(nullptr);
    ASSERT_TRUE(p.Init());
    for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {100.f, 100.f}, {0.f, 100.f}})
        p.AddPoint(x, y);
    p.EdgeWidth = 4;
    p.Transform(1, 1, 0, 0, 0, 0, 0, ColorF{0, 0, 0, 0}, ColorF{1, 1, 1, 1});
    p.Build(true);
    // At a right-angled corner the miter factor is sqrt(2): the normal of (0, 0) points outwards.
    EXPECT_NEAR(p.Points[0].Nx, -1.0f, 1e-5);
    EXPECT_NEAR(p.Points[0].Ny, -1.0f, 1e-5);
    const auto& v = p.Vertices();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_NEAR(v[0].X, 2.0f, 1e-5);  // ring 1: 2 inside the side
    EXPECT_NEAR(v[4].X, 1.0f, 1e-5);  // ring 2: one pixel further out
    EXPECT_NEAR(v[8].X, 2.0f - 5.0f, 1e-5);  // ring 3: 4 + 1 from ring 1
    EXPECT_NEAR(v[12].X, 2.0f - 6.0f, 1e-5);  // ring 4: one more
    EXPECT_EQ(p.PartCount[0], 6);  // two fill triangles
    EXPECT_EQ(p.PartCount[1], 24);
    EXPECT_EQ(p.PartCount[2], 24);
    EXPECT_EQ(p.PartCount[3], 24);
    EXPECT_EQ(v[0].Colour, 0xFFFF8000u);  // the default fill colour
    EXPECT_EQ(v[4].Colour, 0xFFFF0000u);  // ring 2: the edge colour
    EXPECT_EQ(v[12].Colour >> 24, 0u);  // the fringe fades out
}

TEST(DPolygon, BlendModesFollowTranslucencyAndForcedBlending)
{
    struct Case {
        float fillAlpha;
        int forceBlend, fillStyle;
        bool fill;
        int fillBlend, rimBlend;
    } cases[] = {
        {1.0f, 0, 0, true, 0, 1}, {0.5f, 0, 0, true, 1, 1},   {1.0f, 4, 0, true, 4, 4},
        {1.0f, 0, 1, true, 1, 1}, {1.0f, 0, 0, false, -1, 1},
    };
    for (const Case& c : cases) {
        DPolygon p(nullptr);
        p.Init();
        for (auto [x, y] : {std::pair{0.f, 0.f}, {10.f, 0.f}, {10.f, 10.f}})
            p.AddPoint(x, y);
        p.FillColor.a = c.fillAlpha;
        p.ForceBlend = c.forceBlend;
        p.FillStyle = c.fillStyle;
        p.Fill = c.fill;
        p.Transform(1, 1, 0, 0, 0, 0, 0, ColorF{0, 0, 0, 0}, ColorF{1, 1, 1, 1});
        p.Build(true);
        if (c.fill)
            EXPECT_EQ(p.PartBlend[0], c.fillBlend);
        else
            EXPECT_EQ(p.PartCount[0], 0);  // no fill triangles, the rim stays
        EXPECT_EQ(p.PartCount[1], 18);
        EXPECT_EQ(p.PartBlend[1], c.rimBlend);
    }
}

TEST(DPolygon, ConcaveOutlinesAreClippedIntoEarsAndRegularPolygonsCloseOnTheirStart)
{
    // An arrow: the notch at (50, 40) is no ear; every triangle lies inside the outline.
    DPolygon p(nullptr);
    p.Init();
    for (auto [x, y] : {std::pair{0.f, 0.f}, {50.f, 40.f}, {100.f, 0.f}, {50.f, 100.f}})
        p.AddPoint(x, y);
    p.Transform(1, 1, 0, 0, 0, 0, 0, ColorF{0, 0, 0, 0}, ColorF{1, 1, 1, 1});
    p.Build(true);
    ASSERT_EQ(p.PartCount[0], 6);
    const auto& ix = p.Indices();
    for (int t = 0; t < 2; ++t) {
        // No triangle has the notch as its middle (ear) corner: that corner is reflex.
        EXPECT_NE(ix[size_t(3 * t + 1)], 1) << t;
    }
    // Fewer than three points: nothing.
    DPolygon line(nullptr);
    line.Init();
    line.AddPoint(0, 0);
    line.AddPoint(5, 5);
    line.Build(true);
    EXPECT_TRUE(line.Indices().empty());
    // MakeRegular(6, 10, -15): seven points, the last on the first.
    DPolygon hex(nullptr);
    hex.Init();
    hex.MakeRegular(6, 10, -15);
    ASSERT_EQ(hex.Points.size(), 7u);
    EXPECT_NEAR(hex.Points[6].X, hex.Points[0].X, 1e-3);
    EXPECT_NEAR(hex.Points[6].Y, hex.Points[0].Y, 1e-3);
}

// A convex outline is a fan from its last corner (the triangles the ear clipping cut off it, in their
// order); outlines that enclose nothing a float can hold, or have a corner that is not finite, are
// drawn as nothing.
TEST(DPolygon, ConvexOutlinesAreFansAndOutlinesWithoutAreaAreDrawnAsNothing)
{
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> points;
        std::vector<uint16_t> fill;  // the fill's indices; none with drawn false
        bool drawn;
    } cases[] = {
        {"a convex pentagon", {{0, 0}, {10, 0}, {13, 8}, {5, 13}, {-3, 8}}, {4, 0, 1, 4, 1, 2, 2, 3, 4}, true},
        {"the pentagon the other way round",
         {{-3, 8}, {5, 13}, {13, 8}, {10, 0}, {0, 0}},
         {4, 0, 1, 4, 1, 2, 2, 3, 4},
         true},
        {"a huge triangle", {{0, 0}, {1e30f, 0}, {0, 1e30f}}, {0, 1, 2}, true},
        {"corners on a line", {{0, 0}, {10, 0}, {20, 0}, {5, 0}}, {}, false},
        {"a triangle far below a pixel", {{0, 0}, {1e-20f, 0}, {0, 1e-20f}}, {}, false},
        {"a corner not a number", {{0, 0}, {nan, 0}, {0, 10}}, {}, false},
        {"a corner at infinity", {{0, 0}, {inf, 0}, {0, 10}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DPolygon p(nullptr);
        p.Init();
        for (auto [x, y] : c.points)
            p.AddPoint(x, y);
        p.Transform(1, 1, 0, 0, 0, 0, 0, ColorF{0, 0, 0, 0}, ColorF{1, 1, 1, 1});
        p.Build(true);
        if (!c.drawn) {
            EXPECT_TRUE(p.Indices().empty());
            continue;
        }
        ASSERT_EQ(p.PartCount[0], int32_t(c.fill.size()));
        EXPECT_EQ(std::vector<uint16_t>(p.Indices().begin(), p.Indices().begin() + p.PartCount[0]), c.fill);
        EXPECT_EQ(p.PartCount[1], int32_t(6 * c.points.size()));
    }
}

class PolygonTest : public GuiTest { };

TEST_F(PolygonTest, PolygonsAreReadWithTheirDefaultsPointsOrNAngles)
{
    GcPage* page = ShowPage("polys", "0 0 1024 768\n"
                                     "POLY \"plain\" 100 100 40 40 Point -10 -10 Point 10 -10 Point 0 10 END\n"
                                     "POLY \"hex\" 300 100 40 40 Point 0 0 Point 5 5 NAngle 6 10 END\n");
    ASSERT_NE(page, nullptr);
    auto* plain = static_cast<GcPolygon*>(page->Find("plain"));
    EXPECT_EQ(plain->TypeCode, GcTypePolygon);
    EXPECT_EQ(plain->Polygon->FillColor.b, 1.0f);  // blue fill, white edge of width 1
    EXPECT_EQ(plain->Polygon->EdgeColor.r, 1.0f);
    EXPECT_EQ(plain->Polygon->EdgeWidth, 1.0f);
    EXPECT_FLOAT_EQ(plain->Polygon->Points[0].Tx, 90.0f);  // moved to the component's position
    // A regular hexagon of radius 10 replaces the points.
    auto* hex = static_cast<GcPolygon*>(page->Find("hex"));
    EXPECT_EQ(hex->Polygon->Points.size(), 7u);
    EXPECT_NEAR(std::hypot(hex->Polygon->Points[0].X, hex->Polygon->Points[0].Y), 10.0f * std::sqrt(2.0f), 1e-3);
    // A polygon is hit around its centred rectangle.
    EXPECT_TRUE(plain->HitTest(100, 100));
    EXPECT_FALSE(plain->HitTest(121, 100));
    // A 33rd point is an input error.
    std::string points;
    for (int i = 0; i < 33; ++i)
        points += " Point " + std::to_string(i) + " 0";
    EXPECT_NE(ErrorOf("0 0 10 10\nPOLY \"p\" 0 0 1 1" + points + " END\n").find("Not an identifier"),
              std::string::npos);
}
