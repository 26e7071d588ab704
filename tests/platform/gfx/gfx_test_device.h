#pragma once
// A drawing device for the tests of the stand-in: made headless on the offscreen video driver (or the
// null back end), with helpers to read the back buffer and to draw pre-transformed quads.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_device.h"
#include "support/screen_draw.h"

namespace gfxtest {

using ulvax::test::ScreenFvf;
using ulvax::test::ScreenVertex;

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(gfx::BackEnd::OpenGL, 64, 64); }
    void TearDown() override { Close(); }

    void Open(gfx::BackEnd backEnd, uint32_t width, uint32_t height, bool depth = true,
              gfx::DeviceModel model = gfx::DeviceModel::Full)
    {
        gfx::ResetTestFaults();
        System = gfx::CreateSystem(backEnd, model);
        ASSERT_NE(System, nullptr);
        Params = gfx::PresentParameters{};
        Params.BackBufferWidth = width;
        Params.BackBufferHeight = height;
        Params.BackBufferFormat = gfx::Format::X8R8G8B8;
        Params.BackBufferCount = 1;
        Params.SwapEffect = gfx::SwapEffect::Discard;
        Params.Windowed = true;
        Params.EnableAutoDepthStencil = depth;
        Params.AutoDepthStencilFormat = gfx::Format::D24S8;
        ASSERT_GE(System->CreateDevice(0, gfx::DeviceType::HAL, nullptr, gfx::CreateFlags::HardwareVertexProcessing,
                                       &Params, &Dev),
                  0);
    }
    void Close()
    {
        if (Dev)
            Dev->Release();
        if (System)
            System->Release();
        Dev = nullptr;
        System = nullptr;
        gfx::ResetTestFaults();
    }

    // The back buffer's pixels, 0xAARRGGBB, rows top first.
    std::vector<uint32_t> ReadBack()
    {
        gfx::Surface* bb = nullptr;
        EXPECT_GE(Dev->GetBackBuffer(0, 0, 0, &bb), 0);
        std::vector<uint32_t> px = ulvax::test::ReadSurfacePixels(bb, &Width);
        bb->Release();
        return px;
    }
    uint32_t Pixel(const std::vector<uint32_t>& px, uint32_t x, uint32_t y) const { return px[y * Width + x]; }

    // A quad of screen pixels [x0, x1) x [y0, y1) in one colour, with texture coordinates 0..1.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.0f)
    {
        Dev->SetFVF(ScreenFvf);
        ulvax::test::DrawScreenQuad(Dev, x0, y0, x1, y1, color, z);
    }

    gfx::System* System = nullptr;
    gfx::Device* Dev = nullptr;
    gfx::PresentParameters Params{};
    uint32_t Width = 0;
};

// Channels of a packed colour.
inline int R(uint32_t c) { return int((c >> 16) & 255); }
inline int G(uint32_t c) { return int((c >> 8) & 255); }
inline int B(uint32_t c) { return int(c & 255); }
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    return std::abs(R(a) - R(b)) <= tolerance && std::abs(G(a) - G(b)) <= tolerance &&
           std::abs(B(a) - B(b)) <= tolerance;
}

}  // namespace gfxtest
