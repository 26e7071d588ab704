// The device's frames, clears, pixel-centre and winding conventions, render targets, queries, the
// lost device with Reset, and the null back end.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "gfx_test_device.h"
#include "platform/gfx/gfx_image.h"

using namespace gfx;
using namespace gfxtest;

namespace {

// Adds nothing to the shared fixture: it names the suite, and the tests use the fixture's device,
// parameters and drawing helpers as they are.
class DeviceFrame : public DeviceFixture { };

TEST_F(DeviceFrame, ClearFillsTheViewportOnlyAndPresentSucceeds)
{
    ASSERT_GE(Dev->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFF102030, 1.0f, 0), 0);
    // Covers columns 8 to 17 (8 + 10 - 1) and rows 16 to 35 (16 + 20 - 1); the pixels read below
    // are two opposite corners and neighbours one step outside them.
    Viewport vp{8, 16, 10, 20, 0.0f, 1.0f};
    ASSERT_GE(Dev->SetViewport(&vp), 0);
    ASSERT_GE(Dev->Clear(0, nullptr, ClearFlags::Target, 0xFFFF8000, 1.0f, 0), 0);
    auto px = ReadBack();
    EXPECT_EQ(Pixel(px, 0, 0), 0xFF102030u);
    EXPECT_EQ(Pixel(px, 8, 16), 0xFFFF8000u);  // top left of the viewport (rows are top first)
    EXPECT_EQ(Pixel(px, 17, 35), 0xFFFF8000u);  // bottom right
    // Column 18 is the first to the right, row 36 the first below and column 7 the last to the
    // left. All three must still show the first clear.
    EXPECT_EQ(Pixel(px, 18, 35), 0xFF102030u);
    EXPECT_EQ(Pixel(px, 17, 36), 0xFF102030u);
    EXPECT_EQ(Pixel(px, 7, 16), 0xFF102030u);
    EXPECT_GE(Dev->Present(nullptr, nullptr, nullptr, nullptr), 0);
}

// Viewports that leave the render target are refused and the previous one stays; sizes near the
// top of the unsigned range must not wrap around the edge test.
TEST_F(DeviceFrame, ViewportsOutsideTheTargetAreRefused)
{
    const uint32_t w = Params.BackBufferWidth;
    const Viewport good{4, 4, 8, 8, 0.0f, 1.0f};
    ASSERT_GE(Dev->SetViewport(&good), 0);
    // The rows are, in order: no width, no height, a start on the right edge, an end one pixel
    // past it, two sums that wrap, and a depth range whose minimum lies above its maximum. In the
    // wrapping rows 16 + 0xFFFFFFF0 is 2^32, which is 0 in 32 bits, so a plain test of start plus
    // size against the target would let them through.
    const Viewport bad[] = {
        {0, 0, 0, 8, 0.0f, 1.0f},
        {0, 0, 8, 0, 0.0f, 1.0f},
        {w, 0, 1, 1, 0.0f, 1.0f},
        {1, 0, w, 1, 0.0f, 1.0f},
        {16, 0, 0xFFFFFFF0u, 1, 0.0f, 1.0f},
        {0, 16, 1, 0xFFFFFFF0u, 0.0f, 1.0f},
        {0, 0, 8, 8, 0.5f, 0.25f},
    };
    for (const Viewport& v : bad) {
        SCOPED_TRACE(std::to_string(v.X) + "," + std::to_string(v.Y) + " " + std::to_string(v.Width) + "x" +
                     std::to_string(v.Height));
        EXPECT_LT(Dev->SetViewport(&v), 0);
        Viewport now{};
        ASSERT_GE(Dev->GetViewport(&now), 0);
        // None of the refused rows starts at column 4, so this value alone shows whether one of
        // them was stored.
        EXPECT_EQ(now.X, good.X);
        EXPECT_EQ(now.Width, good.Width);
    }
}

TEST_F(DeviceFrame, BackBufferWithoutAlphaBlendsAsOpaqueDestination)
{
    // The back buffer is X8R8G8B8: a destination-alpha blend sees 1 even after a clear with alpha 0.
    Dev->Clear(0, nullptr, ClearFlags::Target, 0x00404040, 1.0f, 0);
    Dev->SetRenderState(RenderState::Lighting, 0);
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    Dev->SetRenderState(RenderState::AlphaBlendEnable, 1);
    // The result is source times destination alpha plus nothing of the destination. With an alpha
    // of 1 the quad's colour arrives unchanged; were the cleared alpha of 0 used, the pixel would
    // be black.
    Dev->SetRenderState(RenderState::SrcBlend, Blend::DestAlpha);
    Dev->SetRenderState(RenderState::DestBlend, Blend::Zero);
    Dev->BeginScene();
    DrawQuad(0, 0, 8, 8, 0x00C08040);
    Dev->EndScene();
    // The top byte reads as FF although the clear and the quad both passed an alpha of 0.
    EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0xFFC08040u);
}

TEST_F(DeviceFrame, PreTransformedQuadCoversThePixelsWhoseCentresItHolds)
{
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
    Dev->SetRenderState(RenderState::Lighting, 0);
    // Stage 0 hands the vertex colour through unmixed, so a covered pixel holds exactly the colour
    // given to the quad and can be compared for equality.
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    ASSERT_GE(Dev->BeginScene(), 0);
    // Pixel centres lie at integer coordinates: [2, 6) covers the pixels 2..5.
    DrawQuad(2.0f, 3.0f, 6.0f, 7.0f, 0xFFFFFFFF);
    ASSERT_GE(Dev->EndScene(), 0);
    auto px = ReadBack();
    // The block reaches past the quad on all four sides, so a pixel too many fails as surely as
    // one missing. The quad should fill columns 2 to 5 and rows 3 to 6.
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(Pixel(px, x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(DeviceFrame, CullingFollowsTheScreenWinding)
{
    Dev->SetRenderState(RenderState::Lighting, 0);
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    // Clockwise on the screen (y down): left triangle; counter-clockwise: right triangle.
    const ScreenVertex cw[3] = {
        {2, 2, 0, 1, 0xFFFF0000, 0, 0}, {20, 2, 0, 1, 0xFFFF0000, 0, 0}, {2, 20, 0, 1, 0xFFFF0000, 0, 0}};
    // From (40, 2) the path goes down to (40, 20) and then up and right to (58, 2), the opposite
    // turn to the first triangle, which goes right and then down and left.
    const ScreenVertex ccw[3] = {
        {40, 2, 0, 1, 0xFF00FF00, 0, 0}, {40, 20, 0, 1, 0xFF00FF00, 0, 0}, {58, 2, 0, 1, 0xFF00FF00, 0, 0}};
    // The cull value names the winding that is thrown away, not the one that is kept: Cull::CCW
    // leaves the clockwise triangle.
    struct Case {
        uint32_t cull;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{Cull::None, true, true}, {Cull::CCW, true, false}, {Cull::CW, false, true}};
    for (const Case& c : cases) {
        // Cleared for every case, or a triangle left from the case before would count as drawn.
        Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
        Dev->SetRenderState(RenderState::CullMode, c.cull);
        Dev->SetFVF(ScreenFvf);
        Dev->BeginScene();
        Dev->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, cw, sizeof(ScreenVertex));
        Dev->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, ccw, sizeof(ScreenVertex));
        Dev->EndScene();
        auto px = ReadBack();
        // Both probes lie well inside their triangles, near the right-angled corner, so the rules
        // for edge pixels do not matter here.
        EXPECT_EQ(Pixel(px, 4, 4) == 0xFFFF0000u, c.cwDrawn) << "cull " << c.cull;
        EXPECT_EQ(Pixel(px, 42, 4) == 0xFF00FF00u, c.ccwDrawn) << "cull " << c.cull;
    }
}

TEST_F(DeviceFrame, RenderTargetTextureKeepsItsTopRowOnTop)
{
    Texture* rt = nullptr;
    ASSERT_GE(Dev->CreateTexture(16, 16, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &rt), 0);
    Surface* level = nullptr;
    ASSERT_GE(rt->GetSurfaceLevel(0, &level), 0);
    Surface* back = nullptr;
    // Kept so that the back buffer can be made the target again further down; the reference is
    // given back at the end of the test.
    ASSERT_GE(Dev->GetRenderTarget(0, &back), 0);
    ASSERT_GE(Dev->SetRenderTarget(0, level), 0);
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
    Dev->SetRenderState(RenderState::Lighting, 0);
    Dev->SetRenderState(RenderState::CullMode, Cull::None);
    Dev->SetTextureStageState(0, StageState::ColorOp, TexOp::SelectArg1);
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
    Dev->BeginScene();
    DrawQuad(0, 0, 16, 4, 0xFFFF0000);  // the top four rows red
    Dev->EndScene();
    // Read back directly: row 0 is the top row.
    LockedRect lr;
    ASSERT_GE(level->LockRect(&lr, nullptr, Lock::ReadOnly), 0);
    EXPECT_EQ(*static_cast<uint32_t*>(lr.Bits), 0xFFFF0000u);
    // Pitch counts bytes from one row to the next, so the step is taken on a byte pointer. Row 10
    // lies below the red band of rows 0 to 3 and must show the blue clear.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + 10 * lr.Pitch), 0xFF0000FFu);
    level->UnlockRect();
    // And drawn as a texture onto the back buffer it appears the same way up.
    ASSERT_GE(Dev->SetRenderTarget(0, back), 0);
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF000000, 1.0f, 0);
    Dev->SetTexture(0, rt);
    // Point filtering keeps the texel colours unmixed, which the exact comparisons below need.
    Dev->SetSamplerState(0, SamplerState::MagFilter, Filter::Point);
    Dev->SetSamplerState(0, SamplerState::MinFilter, Filter::Point);
    // Only the argument changes; the stage still selects its first argument from the setting made
    // for the first quad.
    Dev->SetTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
    Dev->BeginScene();
    DrawQuad(0, 0, 32, 32, 0xFFFFFFFF);
    Dev->EndScene();
    auto px = ReadBack();
    // The 16 rows of the texture are stretched over 32 pixels, so the four red ones take about the
    // top eight: row 2 falls in the red and row 20 in the blue. Upside down, the two would swap.
    EXPECT_EQ(Pixel(px, 5, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(px, 5, 20), 0xFF0000FFu);
    Dev->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    rt->Release();
}

TEST_F(DeviceFrame, OcclusionQueryCountsDrawnPixels)
{
    Query* q = nullptr;
    ASSERT_GE(Dev->CreateQuery(QueryType::Occlusion, &q), 0);
    Dev->SetRenderState(RenderState::Lighting, 0);
    Dev->BeginScene();
    // Begin and End enclose just the one quad, whose 10 by 5 pixels give the expected count of 50.
    q->Issue(Issue::Begin);
    DrawQuad(0, 0, 10, 5, 0xFFFFFFFF);
    q->Issue(Issue::End);
    Dev->EndScene();
    uint32_t pixels = 0;
    Code hr;
    // A result of False means not ready yet. The loop gives up after 5000 polls, about five
    // seconds or more with the sleep of 1 ms, and hr then still holds False, so the check after it
    // fails instead of the test hanging.
    int polls = 0;
    // The software rasterizer finishes in its own time: poll as the renderers do, with a bound.
    while ((hr = q->GetData(&pixels, 4, GetDataFlags::Flush)) == result::False && ++polls < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(hr, result::Ok);
    EXPECT_EQ(pixels, 50u);
    q->Release();
}

TEST_F(DeviceFrame, LostDeviceResetsOnlyAfterDefaultPoolResourcesAreReleased)
{
    // One buffer in each pool: the default-pool one must be gone before Reset succeeds, while the
    // managed one is held right through it and released only at the end.
    VertexBuffer* dynamicVb = nullptr;
    VertexBuffer* managedVb = nullptr;
    ASSERT_GE(Dev->CreateVertexBuffer(256, Usage::Dynamic | Usage::WriteOnly, 0, Pool::Default, &dynamicVb), 0);
    ASSERT_GE(Dev->CreateVertexBuffer(256, 0, 0, Pool::Managed, &managedVb), 0);
    EXPECT_EQ(Dev->TestCooperativeLevel(), result::Ok);
    // The argument is the number of TestCooperativeLevel calls that still answer DeviceLost: two
    // here, and the third answers DeviceNotReset. The Present in between does not use one up.
    Dev->ForceLost(2);
    EXPECT_EQ(Dev->Present(nullptr, nullptr, nullptr, nullptr), result::DeviceLost);
    EXPECT_EQ(Dev->TestCooperativeLevel(), result::DeviceLost);
    EXPECT_EQ(Dev->TestCooperativeLevel(), result::DeviceLost);
    EXPECT_EQ(Dev->TestCooperativeLevel(), result::DeviceNotReset);
    // A size other than the fixture's, so the back buffer's description below proves that Reset
    // took the new parameters.
    PresentParameters pp = Params;
    pp.BackBufferWidth = 80;
    pp.BackBufferHeight = 40;
    EXPECT_EQ(Dev->Reset(&pp), result::InvalidCall);  // the dynamic buffer still exists
    dynamicVb->Release();
    // The same call as the refused one; the release in between is all that has changed.
    ASSERT_EQ(Dev->Reset(&pp), result::Ok);
    EXPECT_EQ(Dev->TestCooperativeLevel(), result::Ok);
    Surface* bb = nullptr;
    ASSERT_GE(Dev->GetBackBuffer(0, 0, 0, &bb), 0);
    SurfaceDesc d;
    bb->GetDesc(&d);
    EXPECT_EQ(d.Width, 80u);
    EXPECT_EQ(d.Height, 40u);
    bb->Release();
    // Reset restores the default states.
    uint32_t v = 0;
    Dev->GetRenderState(RenderState::CullMode, &v);
    EXPECT_EQ(v, uint32_t(Cull::CCW));
    managedVb->Release();
}

TEST_F(DeviceFrame, ResetIsRefusedWhileTheBackBufferIsHeld)
{
    Surface* bb = nullptr;
    ASSERT_GE(Dev->GetBackBuffer(0, 0, 0, &bb), 0);
    // With a count of 0 there is no waiting phase to poll through, so Reset can be tried at once.
    // The first try fails on the held surface alone, as the second succeeds right after its
    // release.
    Dev->ForceLost(0);
    PresentParameters pp = Params;
    EXPECT_EQ(Dev->Reset(&pp), result::InvalidCall);
    bb->Release();
    EXPECT_EQ(Dev->Reset(&pp), result::Ok);
}

TEST(NullDevice, AcceptsEveryCallAndDrawsNothing)
{
    System* sys = CreateSystem(BackEnd::Null);
    ASSERT_NE(sys, nullptr);
    PresentParameters pp{};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 32;
    pp.BackBufferFormat = Format::X8R8G8B8;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = Format::D24S8;
    Device* dev = nullptr;
    ASSERT_EQ(sys->CreateDevice(0, DeviceType::HAL, nullptr, 0, &pp, &dev), result::Ok);
    EXPECT_TRUE(dev->IsNull());
    VertexBuffer* vb = nullptr;
    // Room for three vertices of 28 bytes: seven values of 4 bytes each, namely four for the
    // position, one colour and two texture coordinates.
    ASSERT_GE(dev->CreateVertexBuffer(3 * 28, Usage::Dynamic | Usage::WriteOnly, ScreenFvf, Pool::Default, &vb), 0);
    void* p = nullptr;
    ASSERT_GE(vb->Lock(0, 0, &p, Lock::Discard), 0);
    // Writes all 84 bytes, so Lock has to hand out real memory even on a device that draws
    // nothing.
    std::memset(p, 0, 3 * 28);
    ASSERT_GE(vb->Unlock(), 0);
    Texture* tex = nullptr;
    // Zero levels asks for the full chain: 8, 4, 2 and 1 texels a side make the four levels
    // expected below.
    ASSERT_GE(dev->CreateTexture(8, 8, 0, 0, Format::DXT1, Pool::Managed, &tex), 0);
    EXPECT_EQ(tex->GetLevelCount(), 4u);
    VertexShader* vs = nullptr;
    const ShaderCode bad{"not compiled on the null device", "this is not GLSL"};
    EXPECT_EQ(dev->CreateVertexShader(&bad, &vs), result::Ok);  // the null device compiles nothing
    EXPECT_GE(dev->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0), 0);
    EXPECT_GE(dev->BeginScene(), 0);
    dev->SetFVF(ScreenFvf);
    dev->SetStreamSource(0, vb, 0, 28);
    // Vertices 0 to 2 use up the buffer exactly. Starting at vertex 1 needs vertices 1 to 3, which
    // end at byte 112 of 84, so the null device still checks ranges.
    EXPECT_GE(dev->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), 0);
    EXPECT_EQ(dev->DrawPrimitive(PrimitiveType::TriangleList, 1, 1), result::InvalidCall);  // past the buffer's end
    EXPECT_GE(dev->EndScene(), 0);
    EXPECT_GE(dev->Present(nullptr, nullptr, nullptr, nullptr), 0);
    // Only the accepted draw is counted; the refused one leaves the number alone.
    EXPECT_EQ(dev->GetStats().DrawCalls, 1u);
    // Takes the buffer off the stream before the test releases it; the device goes after the
    // resources made from it, and the system last.
    dev->SetStreamSource(0, nullptr, 0, 0);
    vs->Release();
    tex->Release();
    vb->Release();
    dev->Release();
    sys->Release();
}

}  // namespace
