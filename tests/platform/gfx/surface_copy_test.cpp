// Copies between surfaces: system memory to a default-pool texture, render target to system memory,
// scaled copies between render targets, format-converting loads (into DXT1), mip filtering and
// saving a surface as a bitmap.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gfx_test_device.h"
#include "platform/gfx/gfx_image.h"
#include "support/test_paths.h"

using namespace gfx;
using namespace gfxtest;

namespace {

class SurfaceCopy : public DeviceFixture {
protected:
    // The surface's pixels as ARGB.
    std::vector<uint32_t> Pixels(Surface* s)
    {
        SurfaceDesc d;
        s->GetDesc(&d);
        std::vector<uint32_t> px(size_t(d.Width) * d.Height);
        LockedRect lr;
        EXPECT_GE(s->LockRect(&lr, nullptr, Lock::ReadOnly), 0);
        if (GetFormatInfo(d.Format).Compressed)
            DecodeDxt(d.Format, lr.Bits, lr.Pitch, d.Width, d.Height, px.data(), int32_t(d.Width * 4));
        else
            for (uint32_t y = 0; y < d.Height; ++y)
                RowToArgb(d.Format, static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch, &px[y * d.Width], d.Width);
        s->UnlockRect();
        return px;
    }
};

TEST_F(SurfaceCopy, RenderTargetToMemoryToDxtAndBack)
{
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF3060C0, 1.0f, 0);
    const Rect left{0, 0, 32, 64};
    Dev->Clear(1, &left, ClearFlags::Target, 0xFFE0A020, 1.0f, 0);
    Surface* back = nullptr;
    ASSERT_GE(Dev->GetBackBuffer(0, 0, 0, &back), 0);
    // Render target to system memory.
    Surface* mem = nullptr;
    ASSERT_GE(Dev->CreateOffscreenPlainSurface(64, 64, Format::X8R8G8B8, Pool::SystemMem, &mem), 0);
    ASSERT_EQ(Dev->GetRenderTargetData(back, mem), result::Ok);
    auto px = Pixels(mem);
    EXPECT_EQ(px[10 * 64 + 5], 0xFFE0A020u);
    EXPECT_EQ(px[10 * 64 + 50], 0xFF3060C0u);
    // Scaled down into a DXT1 surface with filtering (the saved-game picture's way).
    Surface* small = nullptr;
    ASSERT_GE(Dev->CreateOffscreenPlainSurface(16, 16, Format::DXT1, Pool::Scratch, &small), 0);
    ASSERT_EQ(LoadSurfaceFromSurface(small, nullptr, back, nullptr, ImageFilter::Linear), result::Ok);
    auto spx = Pixels(small);
    EXPECT_TRUE(Near(spx[8 * 16 + 2], 0xFFE0A020u, 8));
    EXPECT_TRUE(Near(spx[8 * 16 + 13], 0xFF3060C0u, 8));
    // A destination rectangle outside the surface is refused.
    const Rect outside{8, 8, 24, 24};
    EXPECT_EQ(LoadSurfaceFromSurface(small, &outside, back, nullptr, ImageFilter::None), result::InvalidCall);
    // Saved as a bitmap: 24 bits, bottom row first.
    const auto path = ulvax::test::ScratchDir("gfx-surface-copy") / "shot.bmp";
    ASSERT_EQ(SaveSurfaceToFile(path.string().c_str(), ImageFileFormat::BMP, back, nullptr), result::Ok);
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bmp.size(), 54u + 64u * 64u * 3u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[54], 0x20);  // bottom-left pixel, blue first
    EXPECT_EQ(bmp[55], 0xA0);
    EXPECT_EQ(bmp[56], 0xE0);
    EXPECT_EQ(SaveSurfaceToFile(path.string().c_str(), ImageFileFormat::PNG, back, nullptr), result::NotAvailable);
    small->Release();
    mem->Release();
    back->Release();
}

// A texture gets at most the levels of its full chain; asking for more is refused, not allocated.
TEST_F(SurfaceCopy, LevelCountsBeyondTheFullChainAreRefused)
{
    struct Case {
        uint32_t Width, Height, Levels;
        bool Made;
    };
    const Case cases[] = {
        {8, 2, 4, true}, {8, 2, 5, false}, {1, 1, 1, true}, {1, 1, 2, false}, {4, 4, 0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " levels " + std::to_string(c.Levels));
        Texture* t = nullptr;
        const Code hr = Dev->CreateTexture(c.Width, c.Height, c.Levels, 0, Format::A8R8G8B8, Pool::Managed, &t);
        EXPECT_EQ(result::Succeeded(hr), c.Made);
        if (t) {
            EXPECT_EQ(t->GetLevelCount(), c.Levels);
            t->Release();
        }
        CubeTexture* cube = nullptr;
        const Code cubeHr = Dev->CreateCubeTexture(c.Width, c.Levels, 0, Format::A8R8G8B8, Pool::Managed, &cube);
        EXPECT_EQ(result::Succeeded(cubeHr), c.Levels <= (c.Width == 8 ? 4u : c.Width == 4 ? 3u : 1u));
        if (cube)
            cube->Release();
    }
}

TEST_F(SurfaceCopy, UpdateTextureStretchRectAndMipFilter)
{
    // A system-memory texture with a full chain, its top level filled, the levels filtered down.
    Texture* sys = nullptr;
    ASSERT_GE(Dev->CreateTexture(8, 8, 0, 0, Format::A8R8G8B8, Pool::SystemMem, &sys), 0);
    LockedRect lr;
    ASSERT_GE(sys->LockRect(0, &lr, nullptr, 0), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch)[x] =
                (x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    sys->UnlockRect(0);
    ASSERT_EQ(FilterTexture(sys, 0), result::Ok);
    Surface* last = nullptr;
    ASSERT_GE(sys->GetSurfaceLevel(3, &last), 0);
    EXPECT_TRUE(Near(Pixels(last)[0], 0xFF808080u, 2));  // the 1 x 1 level is the average
    last->Release();
    // Into a default-pool texture, then drawn.
    Texture* dst = nullptr;
    ASSERT_GE(Dev->CreateTexture(8, 8, 0, 0, Format::A8R8G8B8, Pool::Default, &dst), 0);
    EXPECT_EQ(Dev->UpdateTexture(sys, dst), result::Ok);
    Texture* wrong = nullptr;
    ASSERT_GE(Dev->CreateTexture(8, 8, 1, 0, Format::R5G6B5, Pool::Default, &wrong), 0);
    EXPECT_EQ(Dev->UpdateTexture(sys, wrong), result::InvalidCall);  // formats differ
    // A render-target texture filled by a scaled copy of the back buffer.
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF446688, 1.0f, 0);
    Texture* rt = nullptr;
    ASSERT_GE(Dev->CreateTexture(16, 16, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &rt), 0);
    Surface *rtLevel = nullptr, *back = nullptr;
    rt->GetSurfaceLevel(0, &rtLevel);
    Dev->GetBackBuffer(0, 0, 0, &back);
    ASSERT_EQ(Dev->StretchRect(back, nullptr, rtLevel, nullptr, Filter::Linear), result::Ok);
    EXPECT_EQ(Pixels(rtLevel)[5 * 16 + 5], 0xFF446688u);
    const Rect bad{0, 0, 100, 100};
    EXPECT_EQ(Dev->StretchRect(back, &bad, rtLevel, nullptr, Filter::Linear), result::InvalidCall);
    back->Release();
    rtLevel->Release();
    rt->Release();
    wrong->Release();
    dst->Release();
    sys->Release();
}

}  // namespace

namespace {

// Rectangles of the back buffer copied into a managed texture, as the reduced device's flare test
// reads its marker pixels: single pixels to chosen columns and one larger rectangle.
TEST_F(SurfaceCopy, CopyRectsFromTheBackBufferIntoAManagedTexture)
{
    Dev->Clear(0, nullptr, ClearFlags::Target, 0xFF102030, 1.0f, 0);
    const Rect spot{40, 7, 41, 8}, block{4, 50, 10, 54};
    Dev->Clear(1, &spot, ClearFlags::Target, 0xFF5555AA, 1.0f, 0);
    Dev->Clear(1, &block, ClearFlags::Target, 0xFFC08040, 1.0f, 0);
    Surface* back = nullptr;
    ASSERT_GE(Dev->GetBackBuffer(0, 0, 0, &back), 0);
    Texture* tex = nullptr;
    ASSERT_GE(Dev->CreateTexture(16, 8, 1, 0, Format::X8R8G8B8, Pool::Managed, &tex), 0);
    Surface* level = nullptr;
    ASSERT_GE(tex->GetSurfaceLevel(0, &level), 0);

    const Rect rects[] = {{40, 7, 41, 8}, {0, 0, 1, 1}, {5, 51, 9, 53}};
    const Point points[] = {{3, 0}, {0, 0}, {10, 4}};
    ASSERT_EQ(Dev->CopyRects(back, rects, 3, level, points), result::Ok);
    auto px = Pixels(level);
    EXPECT_EQ(px[3] & 0xFFFFFF, 0x5555AAu);  // the marker pixel in its column
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x102030u);
    for (int y = 4; y < 6; ++y)
        for (int x = 10; x < 14; ++x)
            EXPECT_EQ(px[y * 16 + x] & 0xFFFFFF, 0xC08040u) << x << "," << y;
    EXPECT_EQ(px[3 * 16 + 10] & 0xFFFFFF, 0u);  // outside every copy: untouched

    // Bad copies are refused whole: a rectangle leaving either surface, an empty one, another format.
    const Rect outside[] = {{60, 60, 65, 61}};
    const Rect empty[] = {{5, 5, 5, 6}};
    const Point far[] = {{15, 7}};
    EXPECT_EQ(Dev->CopyRects(back, outside, 1, level, nullptr), result::InvalidCall);
    EXPECT_EQ(Dev->CopyRects(back, empty, 1, level, nullptr), result::InvalidCall);
    EXPECT_EQ(Dev->CopyRects(back, rects + 2, 1, level, far), result::InvalidCall);
    Texture* other = nullptr;
    ASSERT_GE(Dev->CreateTexture(16, 8, 1, 0, Format::R5G6B5, Pool::Managed, &other), 0);
    Surface* otherLevel = nullptr;
    ASSERT_GE(other->GetSurfaceLevel(0, &otherLevel), 0);
    EXPECT_EQ(Dev->CopyRects(back, rects, 1, otherLevel, points), result::InvalidCall);
    otherLevel->Release();
    other->Release();
    level->Release();
    tex->Release();
    back->Release();
}

}  // namespace
