// The blur of the reduced program: two taps a quad sampled through four texture stages, as many taps
// as the radius rounded up to a multiple of 4. Its picture matches the full program's blur.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "basic/texture/device_fixture.h"
#include "basic/texture/texture.h"
#include "engine/scene/render_target.h"
#include "reduced_fixture.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

// Keeps a ReducedPathScope alive around the whole life of the device, and gives the tests a target
// to blur and a way to read its pixels.
class ReducedBlurTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The scope has to exist before the base class creates the device, so that creation
        // already runs under it; TearDown undoes the two in reverse order.
        Path = std::make_unique<ReducedPathScope>();
        DeviceTest::SetUp();
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        Path.reset();
    }
    // On success the caller holds the target and must Unref it before TearDown destroys the
    // device; on failure it is released here and null comes back.
    EnvMapTarget* Make(int size)
    {
        auto* t = new EnvMapTarget;
        if (!t->Create(Device, size, size, TexDisplayFormat, false, nullptr)) {
            t->Unref();
            return nullptr;
        }
        return t;
    }
    // Rows are stepped by the surface width that ReadPixels reports, while the loops cover the
    // target's own size.
    std::vector<int> Red(EnvMapTarget* t)
    {
        int w = 0, h = 0;
        std::vector<uint32_t> px = ReadPixels(t->Surface, &w, &h);
        std::vector<int> out;
        for (int y = 0; y < t->Height; ++y)
            for (int x = 0; x < t->Width; ++x)
                out.push_back(int((px[size_t(y) * w + x] >> 16) & 0xFF));
        return out;
    }
    std::unique_ptr<ReducedPathScope> Path;
};

TEST_F(ReducedBlurTest, TapsComeInFoursAndTwoToAQuad)
{
    struct Case {
        float Radius;
        int Taps;
    };
    // The full path rounds to multiples of 8 (5 -> 8, 9 -> 16, 12 -> 16).
    for (const Case& c : {Case{5.0f, 8}, Case{9.0f, 12}, Case{12.0f, 12}, Case{3.5f, 4}, Case{1.0f, 0}}) {
        // With a step of 4, radius 5 gives 8 taps and 9 gives 12; radius 1 gives no weights at
        // all, so the sum is checked only when there are some.
        const std::vector<float> w = ComputeBlurWeights(c.Radius, 1.0f, 4);
        EXPECT_EQ(int(w.size()), c.Taps) << c.Radius;
        if (!w.empty()) {
            // The weights add up to one half, hence the doubling.
            EXPECT_NEAR(2 * std::accumulate(w.begin(), w.end(), 0.0f), 1.0f, 1e-5) << c.Radius;
        }
    }
}

TEST_F(ReducedBlurTest, ASpotBlursAsOnTheFullPath)
{
    ASSERT_TRUE(Device->ShaderSupport);
    EnvMapTarget* t = Make(64);
    ASSERT_NE(t, nullptr);
    t->BeginRender(true, true);
    const gfx::Rect spot{28, 28, 36, 36};
    // Fills only the 8 x 8 square centred in the 64 x 64 target.
    Device->Device->Clear(1, &spot, gfx::ClearFlags::Target, 0xFFFFFFFF, 1.0f, 0);
    t->EndRender();

    // The counter keeps running, so only the difference counts: 8 taps / 2 per quad * 2 directions
    // = 8 draws.
    const uint64_t draws = Device->Device->GetStats().DrawCalls;
    BeginFrame(0xFF000000);
    t->Blur(5.0f, 1.0f);
    EndFrame();
    EXPECT_EQ(t->BlurTaps, 8);
    EXPECT_EQ(Device->Device->GetStats().DrawCalls - draws, 8u) << "four quads of two taps in each direction";
    // The stages the blur used are unbound and filter as before.
    for (uint32_t stage = 0; stage < 4; ++stage) {
        gfx::BaseTexture* bound = nullptr;
        Device->Device->GetTexture(stage, &bound);
        EXPECT_EQ(bound, nullptr) << stage;
        if (bound)
            bound->Release();
    }
    const std::vector<int> after = Red(t);
    ulvax::test::ArgbImage image{64, 64, {}};
    // Spreads the red value over all three channels, so 0x80 becomes 0xFF808080.
    for (int v : after)
        image.Pixels.push_back(0xFF000000u | uint32_t(v) * 0x010101u);
    const std::string diff =
        ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/engine/reference/blur.png", image, 6);
    EXPECT_TRUE(diff.empty()) << diff;
    t->Unref();
}

}  // namespace
