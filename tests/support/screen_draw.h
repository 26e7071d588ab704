#pragma once
// Drawing and reading pixels in the device tests, for both the stand-in device itself and the DS
// wrapper around it: the pre-transformed, coloured, textured vertex of screen quads, a quad drawn from
// it, and a surface read back as packed pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_device.h"

namespace ulvax::test {

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
inline constexpr uint32_t ScreenFvf = gfx::FVF::XYZRHW | gfx::FVF::Diffuse | gfx::FVF::Tex1;

// The surface's pixels, 0xAARRGGBB with alpha forced to 255, rows top first; its width in *width.
inline std::vector<uint32_t> ReadSurfacePixels(gfx::Surface* surface, uint32_t* width = nullptr)
{
    gfx::SurfaceDesc d;
    surface->GetDesc(&d);
    std::vector<uint32_t> px(size_t(d.Width) * d.Height);
    gfx::LockedRect lr;
    EXPECT_GE(surface->LockRect(&lr, nullptr, gfx::Lock::ReadOnly), 0);
    for (uint32_t y = 0; y < d.Height; ++y)
        for (uint32_t x = 0; x < d.Width; ++x)
            px[y * d.Width + x] =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch)[x] |
                0xFF000000u;
    surface->UnlockRect();
    if (width)
        *width = d.Width;
    return px;
}

// A quad of screen pixels [x0, x1) x [y0, y1) in one colour at depth z, with texture coordinates 0..1,
// drawn with the vertex format the caller has set (ScreenFvf).
inline void DrawScreenQuad(gfx::Device* device, float x0, float y0, float x1, float y1, uint32_t color, float z = 0.0f)
{
    const ScreenVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                               {x1, y0, z, 1, color, 1, 0},
                               {x0, y1, z, 1, color, 0, 1},
                               {x1, y1, z, 1, color, 1, 1}};
    EXPECT_GE(device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex)), 0);
}

}  // namespace ulvax::test
