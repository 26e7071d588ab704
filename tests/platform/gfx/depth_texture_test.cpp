// Depth textures: offered by the reduced device only (its shadow maps draw into one and sample it),
// checked on creation and use, and drawn into as a depth surface and read back by a sampler.
#include <vector>

#include "gfx_test_device.h"

using namespace gfx;
using namespace gfxtest;

namespace {

class DepthTexture : public DeviceFixture {
protected:
    void SetUp() override { }
};

TEST_F(DepthTexture, OnlyTheReducedDeviceMakesThemAndChecksTheirUse)
{
    for (const DeviceModel model : {DeviceModel::Full, DeviceModel::Reduced}) {
        const bool reduced = model == DeviceModel::Reduced;
        SCOPED_TRACE(reduced ? "reduced" : "full");
        Open(BackEnd::OpenGL, 64, 64, true, model);
        for (const uint32_t format : {Format::D24S8, Format::D24X8})
            EXPECT_EQ(System->CheckDeviceFormat(0, DeviceType::HAL, Format::X8R8G8B8, Usage::DepthStencil,
                                                ResourceType::Texture, format) >= 0,
                      reduced)
                << format;
        // 16- and 32-bit depth only as surfaces, and no depth cube maps.
        for (const uint32_t format : {Format::D16, Format::D32})
            EXPECT_LT(System->CheckDeviceFormat(0, DeviceType::HAL, Format::X8R8G8B8, Usage::DepthStencil,
                                                ResourceType::Texture, format),
                      0)
                << format;
        EXPECT_LT(System->CheckDeviceFormat(0, DeviceType::HAL, Format::X8R8G8B8, Usage::DepthStencil,
                                            ResourceType::CubeTexture, Format::D24S8),
                  0);
        Texture* depth = nullptr;
        EXPECT_EQ(Dev->CreateTexture(64, 64, 1, Usage::DepthStencil, Format::D24S8, Pool::Default, &depth) >= 0,
                  reduced);
        if (depth) {
            // One level, never locked, never a colour target; its level is a depth surface.
            Surface* level = nullptr;
            ASSERT_GE(depth->GetSurfaceLevel(0, &level), 0);
            LockedRect locked{};
            EXPECT_EQ(level->LockRect(&locked, nullptr, 0), result::InvalidCall);
            EXPECT_EQ(Dev->SetRenderTarget(0, level), result::InvalidCall);
            Surface* own = nullptr;
            ASSERT_GE(Dev->GetDepthStencilSurface(&own), 0);
            EXPECT_EQ(Dev->SetDepthStencilSurface(level), result::Ok);
            // The device lets the level go again (it holds the texture, which holds the device).
            EXPECT_EQ(Dev->SetDepthStencilSurface(own), result::Ok);
            own->Release();
            level->Release();
            depth->Release();
        }
        struct Refused {
            const char* What;
            uint32_t Levels, Usage, Pool;
        };
        const Refused refused[] = {
            {"a mip chain", 2, Usage::DepthStencil, Pool::Default},
            {"a full chain asked for", 0, Usage::DepthStencil | Usage::RenderTarget, Pool::Default},
            {"a managed depth texture", 1, Usage::DepthStencil, Pool::Managed},
        };
        for (const Refused& r : refused) {
            Texture* t = nullptr;
            EXPECT_EQ(Dev->CreateTexture(64, 64, r.Levels, r.Usage, Format::D24S8, r.Pool, &t), result::InvalidCall)
                << r.What;
            EXPECT_EQ(t, nullptr);
        }
        CubeTexture* cube = nullptr;
        EXPECT_LT(Dev->CreateCubeTexture(64, 1, Usage::DepthStencil, Format::D24S8, Pool::Default, &cube), 0);
        Close();
    }
}

// A quad at depth 0.25 over the left half, then one at 0.75 over the whole target, are drawn into a
// colour target with the depth texture behind it; the depth texture, bound to stage 0, then shows 0.25
// where the first quad hid the second and 0.75 where only the second was drawn.
TEST_F(DepthTexture, DrawingFillsItAndAStageSamplesTheDepth)
{
    Open(BackEnd::OpenGL, 64, 64, true, DeviceModel::Reduced);
    Texture* colour = nullptr;
    Texture* depth = nullptr;
    ASSERT_GE(Dev->CreateTexture(64, 64, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &colour), 0);
    ASSERT_GE(Dev->CreateTexture(64, 64, 1, Usage::DepthStencil, Format::D24S8, Pool::Default, &depth), 0);
    Surface* colourLevel = nullptr;
    Surface* depthLevel = nullptr;
    Surface* back = nullptr;
    Surface* backDepth = nullptr;
    ASSERT_GE(colour->GetSurfaceLevel(0, &colourLevel), 0);
    ASSERT_GE(depth->GetSurfaceLevel(0, &depthLevel), 0);
    ASSERT_GE(Dev->GetRenderTarget(0, &back), 0);
    ASSERT_GE(Dev->GetDepthStencilSurface(&backDepth), 0);

    ASSERT_GE(Dev->BeginScene(), 0);
    ASSERT_EQ(Dev->SetRenderTarget(0, colourLevel), result::Ok);
    ASSERT_EQ(Dev->SetDepthStencilSurface(depthLevel), result::Ok);
    ASSERT_EQ(Dev->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0), result::Ok);
    Dev->SetRenderState(RenderState::ZEnable, 1);
    Dev->SetRenderState(RenderState::ZWriteEnable, 1);
    Dev->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    DrawQuad(0, 0, 32, 64, 0xFFFFFFFF, 0.25f);
    // Hidden on the left, drawn over the cleared right half.
    DrawQuad(0, 0, 64, 64, 0xFFFFFFFF, 0.75f);
    Dev->SetRenderState(RenderState::ZEnable, 0);
    Dev->SetRenderState(RenderState::ZWriteEnable, 0);

    ASSERT_EQ(Dev->SetRenderTarget(0, back), result::Ok);
    ASSERT_EQ(Dev->SetDepthStencilSurface(backDepth), result::Ok);
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF800000, 1.0f, 0);
    Dev->SetTexture(0, depth);
    Dev->SetSamplerState(0, SamplerState::MagFilter, Filter::Point);
    Dev->SetSamplerState(0, SamplerState::MinFilter, Filter::Point);
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
    DrawQuad(0, 0, 64, 64, 0xFFFFFFFF);
    Dev->SetTexture(0, nullptr);
    ASSERT_GE(Dev->EndScene(), 0);
    const std::vector<uint32_t> px = ReadBack();
    // The depth arrives in red: 0.25 on the left, 0.75 (the second quad, nearer than the clear) right.
    EXPECT_NEAR(R(Pixel(px, 10, 30)), 64, 3) << std::hex << Pixel(px, 10, 30);
    EXPECT_NEAR(R(Pixel(px, 50, 30)), 191, 3) << std::hex << Pixel(px, 50, 30);

    colourLevel->Release();
    depthLevel->Release();
    back->Release();
    backDepth->Release();
    colour->Release();
    depth->Release();
}

}  // namespace
