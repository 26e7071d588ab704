// Two-dimensional shapes: path building (offsets, mitres, caps, arcs, counts), drawing in the layout
// space at the device's scale, and a rebuilt shape that draws exactly as a fresh one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_clip.h"
#include "basic/device/shapes.h"
#include "basic/texture/device_fixture.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

using ShapeTest = DeviceTest;

constexpr float Deg = 3.14159265f / 180.0f;

}  // namespace

TEST(ShapePaths, CountsOfVerticesAndIndices)
{
    DShape one;
    one.Init(nullptr);
    one.MoveTo(10, 10);
    one.EndPath();
    EXPECT_EQ(one.VertexCount, 4);
    EXPECT_EQ(one.IndexCount, 0);

    DShape open;
    open.Init(nullptr);
    open.MoveTo(0, 0);
    open.LineTo(10, 0);
    open.EndPath();
    EXPECT_EQ(open.VertexCount, 8);
    EXPECT_EQ(open.IndexCount, 6 + 18 + 6);  // start cap, segment, end cap
    EXPECT_FLOAT_EQ(open.Points[0].CapX, -1.0f);
    EXPECT_FLOAT_EQ(open.Points[1].CapX, 1.0f);

    // After EndPath only a new MoveTo adds points.
    EXPECT_EQ(open.LineTo(20, 0), &open.Points[1]);
    EXPECT_EQ(open.Count, 2);

    DShape none;
    none.Init(nullptr);
    EXPECT_EQ(none.LineTo(1, 1), nullptr);
    EXPECT_EQ(none.ArcTo(1, 1, 0, 0, 4), nullptr);

    DShape filled;
    filled.Init(nullptr);
    filled.SetRefPoint(5, 5);
    filled.MoveTo(0, 0);
    filled.LineTo(10, 0);
    filled.LineTo(10, 10);
    EXPECT_EQ(filled.FillVertexCount, 6);
    EXPECT_TRUE(filled.Points[2].Filled);
    EXPECT_FLOAT_EQ(filled.Points[0].RefX, 5);
}

TEST(ShapePaths, OffsetsAreMitredAtCornersAndPlainOnStraightLines)
{
    DShape s;
    s.Init(nullptr);
    s.LineWidth = 2.0f;
    s.EdgeWidth = 1.0f;
    s.MoveTo(0, 0);
    s.LineTo(10, 0);
    s.LineTo(20, 0);  // straight through point 1
    s.LineTo(20, 10);  // a 90-degree corner at point 2
    s.EndPath();
    const ShapePoint& straight = s.Points[1];
    EXPECT_FLOAT_EQ(straight.HalfX, 0.0f);
    EXPECT_FLOAT_EQ(straight.HalfY, 1.0f);
    EXPECT_FLOAT_EQ(straight.OuterY, 2.0f);
    const ShapePoint& corner = s.Points[2];
    EXPECT_FLOAT_EQ(std::hypot(corner.HalfX, corner.HalfY), std::sqrt(2.0f) * 1.0f);
    EXPECT_FLOAT_EQ(std::hypot(corner.OuterX, corner.OuterY), std::sqrt(2.0f) * 2.0f);
    EXPECT_FLOAT_EQ(corner.HalfX, -1.0f);
    EXPECT_FLOAT_EQ(corner.HalfY, 1.0f);
}

TEST(ShapePaths, ArcsTurnTowardsIncreasingAngle)
{
    struct Case {
        float FromX, FromY, ToX, ToY;
        float Angles[3];
    };
    const Case cases[] = {
        {1, 0, 0, 1, {22.5f, 45.0f, 67.5f}},
        {0, 1, 1, 0, {90 + 67.5f, 90 + 135.0f, 90 + 202.5f}},  // 270 degrees the other way round
    };
    for (const Case& c : cases) {
        DShape s;
        s.Init(nullptr);
        s.MoveTo(c.FromX, c.FromY);
        const ShapePoint* end = s.ArcTo(c.ToX, c.ToY, 0, 0, 4);
        ASSERT_EQ(s.Count, 5);
        ASSERT_EQ(end, &s.Points[4]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(s.Points[size_t(k + 1)].X, std::cos(c.Angles[k] * Deg), 1e-5);
            EXPECT_NEAR(s.Points[size_t(k + 1)].Y, std::sin(c.Angles[k] * Deg), 1e-5);
        }
        EXPECT_FLOAT_EQ(s.Points[4].X, c.ToX);
        EXPECT_FLOAT_EQ(s.Points[4].Y, c.ToY);
    }
}

// A horizontal line across the layout space lands on the screen scaled by the device's factors.
TEST_F(ShapeTest, LayoutCoordinatesAreScaledToTheScreen)
{
    struct Case {
        float ScaleX, ScaleY;
    };
    const Case cases[] = {{ScreenWidth / 1024.0f, ScreenWidth / 1024.0f}, {1.25f, 1024.0f / 768.0f}};
    for (const Case& c : cases) {
        Device->ScaleX = c.ScaleX;
        Device->ScaleY = c.ScaleY;
        DShape s;
        s.Init(Device);
        s.LineWidth = 4.0f;
        s.Colour = {0, 1, 0, 1};
        s.MoveTo(40, 100);
        s.LineTo(160, 100);
        ASSERT_TRUE(s.Draw(0, 0, 1));
        BeginFrame(0xFF000000);
        s.SetViewport(nullptr);
        EndFrame();
        int w = 0;
        std::vector<uint32_t> px = ReadPixels(nullptr, &w);
        const int y = int(100 * c.ScaleY), x0 = int(std::ceil(40 * c.ScaleX)), x1 = int(160 * c.ScaleX) - 1;
        SCOPED_TRACE("scale " + std::to_string(c.ScaleX));
        EXPECT_GT((px[size_t(y) * w + (x0 + x1) / 2] >> 8) & 0xFF, 200u) << "the line's middle";
        EXPECT_GT((px[size_t(y) * w + x0 + 1] >> 8) & 0xFF, 100u) << "its start";
        EXPECT_EQ((px[size_t(y) * w + x0 - 4] >> 8) & 0xFF, 0u) << "left of it";
        EXPECT_EQ((px[size_t(y - 6) * w + (x0 + x1) / 2] >> 8) & 0xFF, 0u) << "above it";
    }
}

// Paths with an arc, a mitred corner, caps and a filled fan: compared with the reference image.
TEST_F(ShapeTest, ShapesMatchTheReferenceImage)
{
    DShape s;
    s.Init(Device);
    s.LineWidth = 6.0f;
    s.EdgeWidth = 3.0f;
    s.Colour = {1, 0.8f, 0.2f, 1};
    s.MoveTo(100, 100);
    s.LineTo(400, 100);
    s.LineTo(400, 300);
    s.ArcTo(100, 300, 250, 300, 12);
    s.EndPath();
    s.RefColour = {0.2f, 0.4f, 1, 0.6f};
    s.SetRefPoint(700, 500);
    s.Colour = {1, 1, 1, 1};
    s.MoveTo(600, 300);
    s.LineTo(900, 350);
    s.LineTo(800, 650);
    s.EndPath();
    ASSERT_TRUE(s.Draw(0, 0, 1));
    BeginFrame(0xFF101010);
    s.SetViewport(nullptr);
    EndFrame();
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
    const std::string diff = ulvax::test::CompareWithReference(
        ulvax::test::SourceDir() / "tests/basic/device/reference/shapes.png", image, 24, 40);
    EXPECT_TRUE(diff.empty()) << diff;
}

// A shape rebuilt with another structure at an equal vertex count (two paths become one) draws
// exactly as a new shape of that structure: its indices are rewritten on every build.
TEST_F(ShapeTest, ARebuiltShapeDrawsLikeAFreshOne)
{
    auto build = [](DShape& s) {
        s.MoveTo(100, 200);
        s.LineTo(300, 200);
        s.LineTo(300, 400);
        s.LineTo(500, 400);
        s.EndPath();
    };
    auto render = [&](DShape& s) {
        EXPECT_TRUE(s.Draw(0, 0, 1));
        BeginFrame(0xFF000000);
        s.SetViewport(nullptr);
        EndFrame();
        return ReadPixels();
    };
    DShape reused;
    reused.Init(Device);
    reused.LineWidth = 8;
    reused.MoveTo(600, 100);
    reused.LineTo(800, 100);
    reused.EndPath();
    reused.MoveTo(600, 600);
    reused.LineTo(800, 600);
    reused.EndPath();
    render(reused);
    reused.Clear();
    build(reused);
    const std::vector<uint32_t> second = render(reused);

    DShape fresh;
    fresh.Init(Device);
    fresh.LineWidth = 8;
    build(fresh);
    const std::vector<uint32_t> expected = render(fresh);
    EXPECT_EQ(second, expected);
}

TEST_F(ShapeTest, AViewportLimitsTheDrawingAndIsRestored)
{
    Device->ScaleX = Device->ScaleY = ScreenWidth / 1024.0f;
    DShape s;
    s.Init(Device);
    s.LineWidth = 16;
    s.MoveTo(0, 384);
    s.LineTo(1024, 384);
    ASSERT_TRUE(s.Draw(0, 0, 1));
    const gfx::Viewport before = Device->Viewport;
    BeginFrame(0xFF000000);
    const ShapeViewport vp{512, 0, 512, 768, 0, 1};
    s.SetViewport(&vp);
    EndFrame();
    gfx::Viewport after{};
    Device->GetViewport(&after);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.X, before.X);
    int w = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w);
    EXPECT_EQ(px[size_t(96) * w + 60] & 0xFFFFFF, 0u) << "outside the viewport";
    EXPECT_GT(px[size_t(96) * w + 200] & 0xFF, 200u) << "inside it";
}

// Clipping a pixel rectangle to the screen always yields a viewport the device accepts.
TEST(ScreenClip, RectanglesAreClippedToTheScreen)
{
    struct Case {
        gfx::Viewport In;
        uint32_t X, Y, Width, Height;
    };
    const Case cases[] = {
        {{10, 20, 30, 40, 0, 1}, 10, 20, 30, 40},  // inside: unchanged
        {{600, 0, 100, 50, 0, 1}, 600, 0, 40, 50},  // reaches past the right edge
        {{0, 400, 10, 200, 0, 1}, 0, 400, 10, 80},  // past the bottom
        {{640, 0, 10, 10, 0, 1}, 0, 0, 1, 1},  // starts at the right edge
        {{0, 480, 10, 10, 0, 1}, 0, 0, 1, 1},  // starts at the bottom
        {{5, 5, 0, 0, 0, 1}, 5, 5, 1, 1},  // empty becomes one pixel
        {{100, 100, 0xFFFFFFF0u, 0xFFFFFFF0u, 0, 1}, 100, 100, 540, 380},  // no wrap-around
    };
    for (const Case& c : cases) {
        gfx::Viewport v = c.In;
        gfx::Viewport& r = ClipRectToScreen(v, 640, 480);
        EXPECT_EQ(&r, &v);
        SCOPED_TRACE(std::to_string(c.In.X) + "," + std::to_string(c.In.Y));
        EXPECT_EQ(v.X, c.X);
        EXPECT_EQ(v.Y, c.Y);
        EXPECT_EQ(v.Width, c.Width);
        EXPECT_EQ(v.Height, c.Height);
        EXPECT_EQ(v.MaxZ, c.In.MaxZ);
    }
}

// A shape viewport partly left of the screen is cut at the edge; one wholly off the screen or of no
// size draws (at most) one pixel instead of ending the program on a viewport the device refuses.
TEST_F(ShapeTest, ViewportsOffTheScreenAreClipped)
{
    Device->ScaleX = Device->ScaleY = ScreenWidth / 1024.0f;
    DShape s;
    s.Init(Device);
    s.LineWidth = 16;
    s.MoveTo(0, 384);
    s.LineTo(1024, 384);
    ASSERT_TRUE(s.Draw(0, 0, 1));
    const gfx::Viewport before = Device->Viewport;
    const int row = int(384 * Device->ScaleY);

    BeginFrame(0xFF000000);
    const ShapeViewport left{-100, 0, 612, 768, 0, 1};  // covers layout x 0..512
    s.SetViewport(&left);
    EndFrame();
    int w = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w);
    EXPECT_GT(px[size_t(row) * w + 60] & 0xFF, 200u) << "inside the cut viewport";
    EXPECT_EQ(px[size_t(row) * w + 200] & 0xFFFFFF, 0u) << "right of it";

    const ShapeViewport outside[] = {{2000, 0, 100, 100, 0, 1}, {0, 5000, 100, 100, 0, 1}, {300, 300, 0, 0, 0, 1}};
    for (const ShapeViewport& vp : outside) {
        BeginFrame(0xFF000000);
        s.SetViewport(&vp);
        EndFrame();
        px = ReadPixels(nullptr, &w);
        EXPECT_EQ(px[size_t(row) * w + 128] & 0xFFFFFF, 0u) << "nothing drawn on the line's row";
        gfx::Viewport after{};
        Device->GetViewport(&after);
        EXPECT_EQ(after.Width, before.Width);
        EXPECT_EQ(after.Height, before.Height);
    }
}
