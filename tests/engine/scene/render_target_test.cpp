// Render targets: rendering into a target swaps the device's surfaces, sizes and layout scale and
// restores them, targets share depth surfaces safely and survive a device reset, the blur spreads an
// image with the weights it should, and the glow post-effect adds the blurred glow to the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "basic/app/dapplication.h"
#include "basic/texture/device_fixture.h"
#include "basic/texture/texture.h"
#include "engine/scene/render_target.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

// A fixture for tests that draw into off-screen targets and check the result on the CPU. A test
// makes a target, paints plain rectangles into it, runs the operation under test and reads the
// pixels back, either from the target or from the screen. Making a target hands the test one
// reference, which it must give up with Unref. Painting brackets its clears with BeginRender and
// EndRender, so the device has its own surfaces back before the test goes on.
class RenderTargetTest : public DeviceTest {
protected:
    // Returns nullptr when Create fails, after dropping the half-made target, so callers assert on
    // the result before using it. With a shared target given, the new one takes over its depth
    // surface instead of owning one.
    EnvMapTarget* Make(int w, int h, bool ownDepth, EnvMapTarget* shared = nullptr)
    {
        auto* t = new EnvMapTarget;
        if (!t->Create(Device, w, h, TexDisplayFormat, ownDepth, shared)) {
            t->Unref();
            return nullptr;
        }
        return t;
    }
    // Fills rectangles of the target (target coordinates) with a colour over black.
    void Paint(EnvMapTarget* t, std::initializer_list<gfx::Rect> rects, uint32_t colour)
    {
        t->BeginRender(true, true);
        // Each rectangle is filled by a clear, so no geometry or filtering is involved and the
        // edges are exact. Right and bottom are exclusive: {28, 28, 36, 36} covers pixels 28 to
        // 35.
        for (const gfx::Rect& r : rects)
            Device->Device->Clear(1, &r, gfx::ClearFlags::Target, colour, 1.0f, 0);
        t->EndRender();
    }
    // The target's image (its Width x Height corner of the texture), red channel only.
    std::vector<int> Red(EnvMapTarget* t)
    {
        int w = 0, h = 0;
        // The surface can be wider than the target (a 300 wide target lies in a 512 wide texture),
        // so rows are stepped by the surface's width w. The returned list is packed, with Width
        // entries a row.
        std::vector<uint32_t> px = ReadPixels(t->Surface, &w, &h);
        std::vector<int> out;
        for (int y = 0; y < t->Height; ++y)
            for (int x = 0; x < t->Width; ++x)
                out.push_back(int((px[size_t(y) * w + x] >> 16) & 0xFF));
        return out;
    }
};

}  // namespace

TEST_F(RenderTargetTest, RenderingIntoATargetSwapsTheDeviceStateAndRestoresIt)
{
    DApplication app;  // holds the offscreen flag
    EnvMapTarget* t = Make(300, 200, true);
    ASSERT_NE(t, nullptr);
    // The texture's sides go up to powers of two, 300 to 512 and 200 to 256, while the target
    // keeps the size asked for.
    EXPECT_EQ(t->Texture->TexWidth, 512);
    EXPECT_EQ(t->Texture->TexHeight, 256);
    ASSERT_NE(t->Depth, nullptr);

    gfx::Surface* backBuffer = Device->BackBuffer;
    gfx::Surface* zBuffer = Device->ZBuffer;
    const float scaleX = Device->ScaleX, scaleY = Device->ScaleY;
    const gfx::Viewport viewport = Device->Viewport;
    t->BeginRender(true, true);
    EXPECT_TRUE(app.OffscreenPass);
    EXPECT_EQ(Device->Width, 300);
    EXPECT_EQ(Device->Height, 200);
    EXPECT_EQ(Device->BackBuffer, t->Surface);
    EXPECT_EQ(Device->ZBuffer, t->Depth);
    // On a 4:3 screen Aspect * 0.75 is 1, so the scales come to 300 / 1024 and 200 / 768, the
    // target's share of the 1024 x 768 layout.
    EXPECT_FLOAT_EQ(Device->ScaleX, Device->Aspect * 0.75f * 300 / 1024);
    EXPECT_FLOAT_EQ(Device->ScaleY, Device->Aspect * 0.75f * 200 / 768);
    EXPECT_EQ(Device->Viewport.Width, 300u);
    EXPECT_EQ(Device->Viewport.Height, 200u);
    t->EndRender();
    EXPECT_FALSE(app.OffscreenPass);
    EXPECT_EQ(Device->Width, ScreenWidth);
    EXPECT_EQ(Device->BackBuffer, backBuffer);
    EXPECT_EQ(Device->ZBuffer, zBuffer);
    // Compared exactly, because the old scales have to come back unchanged, not merely close.
    EXPECT_EQ(Device->ScaleX, scaleX);
    EXPECT_EQ(Device->ScaleY, scaleY);
    EXPECT_EQ(Device->Viewport.Width, viewport.Width);
    t->Unref();
}

TEST_F(RenderTargetTest, AQuarterSizedTargetOnAFourToThreeScreenScalesTheLayoutIntoIt)
{
    EnvMapTarget* t = Make(256, 256, false);
    ASSERT_NE(t, nullptr);
    // The numbers below hold only for this aspect, where the factor Aspect * 0.75 drops out and
    // 256 / 1024 gives 0.25.
    ASSERT_FLOAT_EQ(Device->Aspect, 4.0f / 3.0f);
    t->BeginRender(false, false);
    EXPECT_FLOAT_EQ(Device->ScaleX, 0.25f);
    // The layout's 768 rows fill the target's 256.
    EXPECT_FLOAT_EQ(Device->ScaleY, 256.0f / 768.0f);
    t->EndRender();
    t->Unref();
}

TEST_F(RenderTargetTest, DrawingAtTheTargetsOwnSizeCopiesItExactly)
{
    EnvMapTarget* t = Make(40, 30, false);
    ASSERT_NE(t, nullptr);
    // Two single pixels, at (10, 10) and (20, 5). If the copy were off by a fraction of a texel,
    // filtering would smear them over their neighbours.
    Paint(t, {{10, 10, 11, 11}, {20, 5, 21, 6}}, 0xFFFFFFFF);

    BeginFrame(0xFF000000);
    Device->SetBlendMode(0);
    t->Draw(0, 0, 40, 30, 0xFFFFFFFF);
    t->Draw(100, 0, 180, 60, 0xFFFFFFFF);  // twice the size: filtered
    EndFrame();
    int w = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w);
    int lit = 0, between = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int v = int(px[size_t(y) * w + x] & 0xFF);
            lit += v > 250;
            // A value between the two limits would mean that the copy mixed neighbouring texels.
            EXPECT_TRUE(v < 5 || v > 250) << "pixel " << x << ", " << y << " is " << v;
        }
    EXPECT_EQ(lit, 2);
    EXPECT_GT(px[size_t(10) * w + 10] & 0xFF, 250u);
    for (int y = 0; y < 60; ++y)
        for (int x = 100; x < 180; ++x) {
            const int v = int(px[size_t(y) * w + x] & 0xFF);
            between += v > 10 && v < 245;
        }
    EXPECT_GT(between, 0) << "the stretched copy is filtered linearly";
    t->Unref();
}

TEST_F(RenderTargetTest, TargetsSharingADepthSurfaceKeepItAliveAndSurviveAReset)
{
    EnvMapTarget* first = Make(64, 64, true);
    ASSERT_NE(first, nullptr);
    EnvMapTarget* second = Make(64, 64, false, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Depth, first->Depth);
    EXPECT_FALSE(second->OwnDepth);
    first->Unref();  // the creator's reference: the second still holds one
    // Reading first after its Unref is valid only because second holds the remaining reference.
    ASSERT_EQ(second->SharedDepth, first);
    EXPECT_EQ(first->RefCount, 1);
    ASSERT_NE(second->Depth, nullptr);
    {
        // Asking the surface for its description shows that it still exists, not just that the
        // pointer is set.
        gfx::SurfaceDesc desc{};
        EXPECT_GE(second->Depth->GetDesc(&desc), 0);
        EXPECT_EQ(desc.Width, 64u);
    }

    Device->Device->ForceLost(0);
    // The device must be in the state that allows a reset before Reset is called.
    ASSERT_EQ(Device->TestCooperativeLevel(), result::DeviceNotReset);
    Device->Reset(ScreenWidth, ScreenHeight);
    ASSERT_NE(second->Texture, nullptr);
    ASSERT_NE(second->Surface, nullptr);
    EXPECT_EQ(second->Depth, first->Depth) << "the shared surface is taken again after the reset";
    EXPECT_NE(second->Depth, nullptr);
    // Drawing and reading back shows that the surfaces made by the reset can be used.
    Paint(second, {{0, 0, 8, 8}}, 0xFFFF0000);
    EXPECT_EQ(Red(second)[0], 255);
    second->Unref();  // frees both
}

TEST_F(RenderTargetTest, BlurWeightsAddUpToTheStrength)
{
    struct Case {
        float Radius;
        int Taps;
    };
    // The expected count is the radius cut to a whole number, then rounded up to a multiple of 8:
    // 8.5 gives 8, 9 gives 16 and 70 gives 72. A radius of 1 or less gives no weights at all.
    const Case cases[] = {{5.0f, 8},   {12.0f, 16},   {8.0f, 8}, {8.5f, 8}, {9.0f, 16},
                          {70.0f, 72}, {100.0f, 104}, {1.0f, 0}, {0.5f, 0}, {-3.0f, 0}};
    for (const Case& c : cases) {
        const std::vector<float> weights = ComputeBlurWeights(c.Radius, 1.4f);
        const float* w = weights.data();
        const int n = int(weights.size());
        SCOPED_TRACE("radius " + std::to_string(c.Radius));
        ASSERT_EQ(n, c.Taps);
        if (n == 0)
            continue;
        float sum = std::accumulate(w, w + n, 0.0f);
        EXPECT_NEAR(2 * sum, 1.4f, 1e-5);  // each tap is used at +offset and -offset
        // Taps at or beyond the radius only pad the list: for radius 5, taps 0 to 4 carry weight
        // and 5 to 7 are zero.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(w[i] == 0.0f, float(i) >= c.Radius) << "tap " << i;
        // The factor 2 is there because tap 0 has half weight: its two offsets, +0 and -0, fall on
        // the same pixel. For radius 5 the ratio is 2 * exp(-0.375^2), about 1.74.
        EXPECT_NEAR(w[1] / w[0], 2 * std::exp(-std::pow(1.5f / (c.Radius - 1), 2.0f)), 1e-5);
    }
}

TEST_F(RenderTargetTest, BlurSpreadsASpotSymmetricallyAndMatchesTheReference)
{
    EnvMapTarget* t = Make(64, 64, false);
    ASSERT_NE(t, nullptr);
    // Pixels 28 to 35 lie centred in 64, since 63 - 28 is 35, which the symmetry check below
    // relies on.
    Paint(t, {{28, 28, 36, 36}}, 0xFFFFFFFF);
    const std::vector<int> before = Red(t);

    // The counter is a running total, so the test compares differences.
    const uint64_t draws = Device->Device->GetStats().DrawCalls;
    BeginFrame(0xFF000000);
    t->Blur(5.0f, 1.0f);
    EndFrame();
    EXPECT_EQ(Device->Device->GetStats().DrawCalls - draws, 4u) << "two draws per pass for 8 taps";
    EXPECT_EQ(t->BlurTaps, 8);
    const std::vector<int> after = Red(t);
    EXPECT_LT(after[32 * 64 + 32], 250) << "the centre got darker";
    // Five taps of weight reach 4 pixels beyond the spot's edges (x 28 and 35), the same on every
    // side.
    EXPECT_GT(after[32 * 64 + 26], 30) << "the spot spread beyond its edge";
    EXPECT_GT(after[32 * 64 + 37], 30);
    // With a reach of 4 the light ends at x 24 and 39, so 21 and 42 must stay black.
    EXPECT_EQ(after[32 * 64 + 21], 0) << "nothing reaches farther than the radius";
    EXPECT_EQ(after[32 * 64 + 42], 0);
    EXPECT_EQ(after[21 * 64 + 32], 0);
    EXPECT_EQ(after[42 * 64 + 32], 0);
    // Each pixel is compared with the one turned half round the centre, which would show a shift
    // of the whole image as well as uneven weights.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(after[size_t(y) * 64 + x], after[size_t(63 - y) * 64 + (63 - x)]) << x << ", " << y;
    const double total0 = std::accumulate(before.begin(), before.end(), 0.0);
    const double total1 = std::accumulate(after.begin(), after.end(), 0.0);
    // The sums can be compared because the spread stays clear of the target's borders and no light
    // is lost there. The tolerance leaves room for rounding to 8 bits.
    EXPECT_NEAR(total1 / total0, 1.0, 0.02) << "a strength of 1 keeps the brightness";

    ulvax::test::ArgbImage image{64, 64, {}};
    for (int v : after)
        image.Pixels.push_back(0xFF000000u | uint32_t(v) * 0x010101u);
    const std::string diff =
        ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/engine/reference/blur.png", image, 6);
    EXPECT_TRUE(diff.empty()) << diff;

    // A radius of 1 or less leaves the image alone and draws nothing.
    const uint64_t draws2 = Device->Device->GetStats().DrawCalls;
    BeginFrame(0xFF000000);
    t->Blur(1.0f, 1.0f);
    EndFrame();
    // The totals must be equal, so BeginFrame and EndFrame may not add draw calls of their own
    // either.
    EXPECT_EQ(Device->Device->GetStats().DrawCalls, draws2);
    EXPECT_EQ(Red(t), after);
    t->Unref();
}

// A radius beyond 64 pixels reaches as far as it says: every tap is drawn, none is dropped.
TEST_F(RenderTargetTest, AWideBlurReachesBeyondSixtyFourPixels)
{
    EnvMapTarget* t = Make(256, 256, false);
    ASSERT_NE(t, nullptr);
    Paint(t, {{124, 124, 132, 132}}, 0xFFFFFFFF);
    BeginFrame(0xFF000000);
    // The high strength keeps the thin light at the far end of the reach from rounding to zero in
    // an 8-bit channel.
    t->Blur(70.0f, 20.0f);
    EndFrame();
    EXPECT_EQ(t->BlurTaps, 72);
    const std::vector<int> after = Red(t);
    EXPECT_GT(after[128 * 256 + 131 + 66], 0) << "66 pixels right of the spot";
    EXPECT_GT(after[(124 - 66) * 256 + 128], 0) << "66 pixels above the spot";
    // The spot ends at x 131 and the last tap with weight is 69, so light can reach x 200; this
    // pixel is at 203.
    EXPECT_EQ(after[128 * 256 + 131 + 72], 0) << "nothing beyond the radius";
    t->Unref();
}

TEST_F(RenderTargetTest, TheGlowAddsTheBlurredGlowImageToTheScreen)
{
    // The application's glow pass on the targets this module makes for it.
    SetRenderPassTargetMaker(MakeEnvMapTarget);
    DApplication app;
    app.DS = Device;
    app.Width = ScreenWidth;
    app.Height = ScreenHeight;
    app.CreateRenderTargets(true);
    // The application holds its targets through a more general type; the cast also confirms that
    // they came from the maker set above.
    auto* glow = dynamic_cast<EnvMapTarget*>(app.GlowTarget);
    auto* blur = dynamic_cast<EnvMapTarget*>(app.GlowBlur);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(glow->Width, ScreenWidth);
    EXPECT_EQ(blur->Width, 256);
    EXPECT_NE(blur->BlurTexture, nullptr);
    EXPECT_NE(glow->Depth, nullptr);
    EXPECT_EQ(blur->Depth, nullptr);

    BeginFrame(0xFF000000);
    Paint(glow, {{120, 90, 136, 102}}, 0xFF00FF00);
    app.UpdateGlow();
    EndFrame();
    int w = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w);
    auto green = [&](int x, int y) { return int((px[size_t(y) * w + x] >> 8) & 0xFF); };
    EXPECT_GT(green(128, 96), 40) << "the glowing part";
    // Four pixels left of the painted edge at x 120, so any green here comes from the blur.
    EXPECT_GT(green(116, 96), 5) << "glow beyond its edge";
    EXPECT_EQ(green(20, 20), 0) << "far away";
    EXPECT_EQ((px[size_t(96) * w + 128] >> 16) & 0xFF, 0u) << "only the glow's colour is added";

    app.CreateRenderTargets(false);
    EXPECT_EQ(app.GlowTarget, nullptr);
    EXPECT_EQ(app.GlowBlur, nullptr);
    // The device belongs to the fixture, so the application lets go of it before going out of
    // scope.
    app.DS = nullptr;
    // The maker is set outside the application object and would otherwise stay in place for later
    // tests.
    SetRenderPassTargetMaker(nullptr);
}

TEST(FitProjection, MapsTheBoxOntoTheUnitCube)
{
    Matrix m{};
    // The box's centre is (0, 2, 20) and its half sizes are 2, 2 and 10, so z 10 becomes (10 - 20)
    // / 10 = -1. Depth runs from -1 to 1 here, not from 0 to 1.
    FitProjection(m, Vec3{-2, 0, 10}, Vec3{2, 4, 30});
    auto apply = [&](Vec3 p) {
        Vec3 out{};
        // The result has to include the matrix's translation, or the off-centre y and z ranges
        // could not map to -1 and 1.
        VecDirection(out, p, m);
        return out;
    };
    const Vec3 lo = apply({-2, 0, 10}), hi = apply({2, 4, 30}), mid = apply({0, 2, 20});
    EXPECT_NEAR(lo.x, -1, 1e-6);
    EXPECT_NEAR(lo.y, -1, 1e-6);
    EXPECT_NEAR(lo.z, -1, 1e-6);
    EXPECT_NEAR(hi.x, 1, 1e-6);
    EXPECT_NEAR(hi.z, 1, 1e-6);
    EXPECT_NEAR(mid.y, 0, 1e-6);
}
