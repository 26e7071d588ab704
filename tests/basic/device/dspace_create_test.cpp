// Creation with the refresh-rate and resolution fallbacks, the mode members, heads, gamma, the
// capability bits and the default device state.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dspace_fixture.h"

namespace {

using Attempt = std::pair<uint32_t, uint32_t>;  // width, refresh rate

// The device is left closed after SetUp, so a test can put its faults and settings in place before
// it calls OpenDevice. TearDown closes whatever is still open.
class DSpaceCreate : public DSpaceTest { };

TEST_F(DSpaceCreate, RefusedFullScreenModeFallsBackThroughRatesThenTo1024x768)
{
    std::vector<Attempt> attempts;
    gfx::Faults().DesktopRefreshRate = 85;
    // Returning true refuses the attempt, so the one mode let through is 1024 wide at 60 Hz.
    // Attempts are logged before the verdict, so refused ones are in the list too.
    gfx::Faults().RefuseCreateDevice = [&](const gfx::PresentParameters& pp) {
        attempts.emplace_back(pp.BackBufferWidth, pp.FullScreenRefreshRate);
        return !(pp.BackBufferWidth == 1024 && pp.FullScreenRefreshRate == 60);
    };
    Settings.Display_Width = 1600;
    Settings.Display_Height = 1200;
    OpenDevice(1600, 1200, DM_FULL32);
    // The desktop's 85 Hz comes first, then 75, 72, 60 and 0 at the requested width. After these
    // five refusals the same walk starts again at 1024 and stops at 60, so 1024 with rate 0 is not
    // reached.
    const std::vector<Attempt> expected = {{1600, 85}, {1600, 75}, {1600, 72}, {1600, 60}, {1600, 0},
                                           {1024, 85}, {1024, 75}, {1024, 72}, {1024, 60}};
    EXPECT_EQ(attempts, expected);
    EXPECT_EQ(Device->Width, 1024);
    EXPECT_EQ(Device->Height, 768);
    EXPECT_EQ(Settings.Display_Width, 1024);
    EXPECT_EQ(Settings.Display_Height, 768);
    // The fallback resolution was saved with the display group.
    SettingsRecord reread = SettingsDefaults;
    reread.Load();
    EXPECT_EQ(reread.Display_Width, 1024);
    EXPECT_EQ(reread.Display_Height, 768);
}

TEST_F(DSpaceCreate, RefusedWindowedModeGoesStraightTo1024x768)
{
    std::vector<Attempt> attempts;
    gfx::Faults().RefuseCreateDevice = [&](const gfx::PresentParameters& pp) {
        attempts.emplace_back(pp.BackBufferWidth, pp.FullScreenRefreshRate);
        return pp.BackBufferWidth != 1024;
    };
    OpenDevice(800, 600, DM_WINDOW);
    // A window carries a refresh rate of 0, so there are no rates to step through: one refusal at
    // 800 leads to 1024 at once.
    const std::vector<Attempt> expected = {{800, 0}, {1024, 0}};
    EXPECT_EQ(attempts, expected);
    EXPECT_EQ(Device->PresentParams.BackBufferWidth, 1024u);
}

TEST_F(DSpaceCreate, RefusedAt1024EndsTheProgramWithAnAssertion)
{
    // In this style googletest starts the test binary again for the child process instead of only
    // forking, so threads running here cannot leave the child with locks that are never released.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 1024x768 is the last fallback, so its refusal leaves nothing to try. The fault and the
    // device are set up inside the statement and exist in the child alone; in this process Device
    // stays null.
    EXPECT_EXIT(
        {
            gfx::Faults().RefuseCreateDevice = [](const gfx::PresentParameters&) { return true; };
            OpenDevice(1024, 768, DM_WINDOW);
        },
        ::testing::ExitedWithCode(3), "Assertion failed.*Expression: false");
}

TEST_F(DSpaceCreate, NoDepthFormatEndsTheProgramWithAnAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gfx::Faults().RefuseFormat = [](uint32_t usage, uint32_t, uint32_t) {
                return (usage & gfx::Usage::DepthStencil) != 0;
            };
            OpenDevice();
        },
        ::testing::ExitedWithCode(3), "Expression: ZBufferFormat");
}

TEST_F(DSpaceCreate, RefusedDisplayFormatIsAFatalDirectXFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // R5G6B5 is the display format of the 16-bit full-screen mode. The expected report names
    // CheckDeviceType as the failed call.
    EXPECT_EXIT(
        {
            gfx::Faults().RefuseFormat = [](uint32_t, uint32_t, uint32_t f) { return f == gfx::Format::R5G6B5; };
            OpenDevice(640, 480, DM_FULL16);
        },
        ::testing::ExitedWithCode(3), "DirectX operation failed.*CheckDeviceType.*D3DERR_NOTAVAILABLE");
}

TEST_F(DSpaceCreate, ModeMembersAspectAndScale)
{
    OpenDevice(1280, 1024, DM_WINDOW);
    // 1280 / 1024 is 1.25, yet the aspect expected for this window is still 4:3.
    EXPECT_FLOAT_EQ(Device->Aspect, 4.0f / 3.0f);
    // The scales are relative to 1024x768: 1280 / 1024 is 1.25 across and 1024 / 768 is about 1.33
    // down.
    EXPECT_FLOAT_EQ(Device->ScaleX, 1.25f);
    EXPECT_FLOAT_EQ(Device->ScaleY, 1024.0f / 768.0f);
    EXPECT_EQ(Device->DisplayFormat, uint32_t(gfx::Format::X8R8G8B8));
    EXPECT_TRUE(Device->TrueColor);
    EXPECT_TRUE(Device->HasStencil);
    EXPECT_EQ(Device->ZBufferFormat, uint32_t(gfx::Format::D24S8));
    EXPECT_TRUE(Device->PresentParams.Windowed);
    // OpenDevice overwrites the Device pointer, so the first device has to be closed before the
    // second is opened or nothing could destroy it.
    CloseDevice();
    OpenDevice(800, 600, DM_FULL16);
    EXPECT_FLOAT_EQ(Device->ScaleX, 800.0f / 1024.0f);
    // 600 / 768 equals 800 / 1024, both 0.78125, so the same expression serves for the height.
    EXPECT_FLOAT_EQ(Device->ScaleY, 800.0f / 1024.0f);
    EXPECT_EQ(Device->DisplayFormat, uint32_t(gfx::Format::R5G6B5));
    EXPECT_FALSE(Device->TrueColor);
    EXPECT_EQ(Device->ZBufferFormat, uint32_t(gfx::Format::D16));
}

TEST_F(DSpaceCreate, TripleHeadOnlyForTheTripleAdapterOrAWindow)
{
    Settings.Display_TripleHead = 2;
    gfx::Faults().AdapterDeviceId = 0x1234;
    OpenDevice(640, 480, DM_FULL32);
    // The setting asks for 2, but in full screen on an adapter with this id the request comes out
    // as 0.
    EXPECT_EQ(Device->TripleHead, 0);
    CloseDevice();
    gfx::Faults().AdapterDeviceId = 0x527;
    OpenDevice(3072, 768, DM_FULL32);
    EXPECT_EQ(Device->TripleHead, 2);
    EXPECT_FLOAT_EQ(Device->Aspect, 4.0f / 3.0f);  // 3072 / 768, divided among three views
    // The 3072 pixels make three views of 1024. Head 2 begins at 1024 and is the middle one, while
    // head 0 stands for the whole width.
    Device->SelectHead(2);
    gfx::Viewport vp;
    Device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 1024u);
    EXPECT_EQ(vp.Width, 1024u);
    EXPECT_EQ(vp.Height, 768u);
    Device->SelectHead(0);
    Device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 3072u);
}

TEST_F(DSpaceCreate, GammaRamp)
{
    OpenDevice();
    gfx::GammaRamp before, after;
    Device->SetGamma(2.0f);
    Device->Device->GetGammaRamp(0, &before);
    EXPECT_EQ(before.red[0], 0);
    EXPECT_EQ(before.green[255], 65535);
    // An entry is (i / 255) to the power 1 / gamma, scaled to 65535 and truncated. For gamma 2 and
    // entry 64 that is the root of 0.251, about 0.501, which gives 32831.
    EXPECT_EQ(before.blue[64], uint16_t(std::pow(64 / 255.0, 0.5) * 65535.0));
    Device->SetGamma(0.0f);  // not above 0: nothing changes
    Device->Device->GetGammaRamp(0, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    // At gamma 1 the ramp is a straight line: 65535 / 255 is 257, so entry i is exactly i * 257.
    Device->SetGamma(1.0f);
    Device->Device->GetGammaRamp(0, &after);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(after.red[i], uint16_t(i * 65535 / 255)) << i;
}

TEST_F(DSpaceCreate, CapabilitiesAndFeatureFlagsMaskedBySettings)
{
    // Only two bits are cleared, so Anisotropic and StencilShadows must come out false below while
    // the other features remain allowed.
    Settings.Display_Flags = 0xFFFFFFFFu & ~CapAnisotropic & ~CapStencilShadows;
    OpenDevice();
    const uint32_t caps = DSpace::GetAdapterCaps(Device->D3D, 0);
    for (uint32_t bit : {0u, 1u, 2u, 3u, 4u, 15u, 16u, 5u, 14u, 31u})
        EXPECT_TRUE(caps & (1u << bit)) << bit;
    EXPECT_TRUE(Device->ShaderSupport);
    EXPECT_TRUE(Device->DirectX9Class);
    EXPECT_TRUE(Device->FloatShadowMaps);  // R32F targets, no depth textures
    EXPECT_TRUE(Device->Trilinear);
    EXPECT_FALSE(Device->Anisotropic);
    EXPECT_FALSE(Device->StencilShadows);
    EXPECT_TRUE(Device->ShadowMaps);
    EXPECT_TRUE(Device->BigPoints);
    // 64 MiB for textures and 16 MiB for meshes.
    EXPECT_EQ(Device->TextureBudget, 67108864);
    EXPECT_EQ(Device->MeshBudget, 16777216);
    // Every texture row but the palette one can be made.
    for (int i = 0; i < FormatRows; ++i)
        EXPECT_EQ(Device->FormatSupported[i], i != 5) << i;
    // The default state of the device after creation.
    uint32_t v = 0;
    Device->GetRenderState(gfx::RenderState::CullMode, &v);
    EXPECT_EQ(v, uint32_t(gfx::Cull::None));
    Device->GetRenderState(gfx::RenderState::ZEnable, &v);
    EXPECT_EQ(v, 0u);
    Device->Device->GetSamplerState(0, gfx::SamplerState::MinFilter, &v);
    EXPECT_EQ(v, uint32_t(gfx::Filter::Linear));
    Device->Device->GetSamplerState(1, gfx::SamplerState::MipFilter, &v);
    EXPECT_EQ(v, uint32_t(gfx::Filter::Linear));
    // Stage 2 differs from stage 1 here: its mip levels are picked, not blended.
    Device->Device->GetSamplerState(2, gfx::SamplerState::MipFilter, &v);
    EXPECT_EQ(v, uint32_t(gfx::Filter::Point));
    float c[4];
    Device->Device->GetVertexShaderConstantF(3, c, 1);
    EXPECT_FLOAT_EQ(c[1], 0.7154f);
    Device->Device->GetPixelShaderConstantF(10, c, 1);
    EXPECT_FLOAT_EQ(c[3], 2.0f);
}

TEST_F(DSpaceCreate, FramesClearAndPresent)
{
    OpenDevice();
    Device->BeginScene(true);
    EXPECT_TRUE(Device->InScene);
    Device->EndScene();
    // Read after EndScene, so that the change checked next can come from Present alone.
    const bool parity = Device->FrameParity;
    Device->Present();
    EXPECT_NE(Device->FrameParity, parity);
    EXPECT_FALSE(Device->Lost);
    auto px = ReadBack();
    // Nothing was drawn in the scene, so the first pixel still shows the clear to opaque black.
    EXPECT_EQ(px[0], 0xFF000000u);
    // The loss is forced on the underlying device; the wrapper's Lost flag is checked once Present
    // has met it.
    Device->Device->ForceLost(0);
    Device->Present();
    EXPECT_TRUE(Device->Lost);
}

TEST(DSpaceDedicated, NullBackEndCreatesAndRunsFramesWithoutDisplay)
{
    // No fixture prepares this test, so the global settings, which earlier tests may have changed,
    // are put back by hand.
    Settings = SettingsDefaults;
    // The back end must be chosen before Create, which makes the device on it.
    DSpace::SetBackEnd(gfx::BackEnd::Null);
    DSpace ds;
    DS = &ds;
    ds.Create(nullptr, 0, 1024, 768, DM_WINDOW, true);
    EXPECT_TRUE(ds.Device->IsNull());
    EXPECT_TRUE(ds.DirectX9Class);
    ds.BeginScene(true);
    ds.EndScene();
    ds.Present();
    EXPECT_FALSE(ds.Lost);
    ds.Destroy();
    // DS points at a local object and must be cleared before that object goes out of scope.
    DS = nullptr;
    // The choice belongs to the class and not to ds, so it would outlive this test and later tests
    // would get the null back end too.
    DSpace::SetBackEnd(gfx::BackEnd::OpenGL);
}

}  // namespace
