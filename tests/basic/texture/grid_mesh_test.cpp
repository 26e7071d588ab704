// Grid meshes lay out their vertices and colours as the owner's settings say, for any number of
// columns, and draw their texture in added colour layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_vertex.h"
#include "basic/math/random.h"
#include "basic/texture/grid_mesh.h"
#include "basic/texture/texture.h"
#include "device_fixture.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace {

using GridMeshTest = DeviceTest;

}  // namespace

TEST_F(GridMeshTest, WithoutInterferenceTheGridShowsTheTextureUndistorted)
{
    std::unique_ptr<DGridMesh> grid(DGridMesh::Create(Device, 0, 4, 3));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GridVertices, 3 * 5 * 2);
    EXPECT_EQ(grid->GridTriangles, 4 * 3 * 2);
    grid->SetRect(100, 50, 200, 80);
    grid->Interference = 0.0f;
    grid->Brightness = 0.5f;
    grid->Update(0.1f);
    auto* v = static_cast<ScreenVertex*>(grid->Vertices->Lock(0, grid->GridVertices));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i <= 4; ++i)
        for (int c = 0; c < 3; ++c) {
            const ScreenVertex& l = v[2 * (i * 3 + c)];
            const ScreenVertex& r = v[2 * (i * 3 + c) + 1];
            SCOPED_TRACE("row line " + std::to_string(i) + ", column " + std::to_string(c));
            EXPECT_FLOAT_EQ(l.X, 100);
            EXPECT_FLOAT_EQ(r.X, 300);
            EXPECT_FLOAT_EQ(l.Y, 50 + 20 * i);
            EXPECT_NEAR(l.U, 0.0f, 1e-6);
            EXPECT_NEAR(r.U, 1.0f, 1e-6);
            // v runs down the rows; its wrap at the last row line is bridged by the WRAP0 state.
            EXPECT_NEAR(std::fmod(l.V + 1e-4f, 1.0f), std::fmod(i / 4.0f + 1e-4f, 1.0f), 1e-4);
            const ColorF& col = grid->ChannelColours[c];
            const uint32_t want = 0xFF000000u | uint32_t(col.r * 0.5f * 255 + 0.5f) << 16 |
                                  uint32_t(col.g * 0.5f * 255 + 0.5f) << 8 | uint32_t(col.b * 0.5f * 255 + 0.5f);
            EXPECT_EQ(l.Colour, want);
            EXPECT_EQ(r.Colour, want);
        }
    // The outline fan: the centre, then the grid's left top, its right side down and its left side up.
    const ScreenVertex* o = v + grid->GridVertices;
    EXPECT_FLOAT_EQ(o[0].X, 200);
    EXPECT_FLOAT_EQ(o[0].Y, 90);
    EXPECT_FLOAT_EQ(o[1].X, 100);
    EXPECT_FLOAT_EQ(o[2].X, 300);
    EXPECT_FLOAT_EQ(o[6].Y, 130);
    EXPECT_FLOAT_EQ(o[7].X, 100);
    EXPECT_FLOAT_EQ(o[7].Y, 130);
    EXPECT_FLOAT_EQ(o[11].Y, 50);
    grid->Vertices->Unlock();
}

TEST_F(GridMeshTest, GridProfilesAndRectanglesRewriteOnlyWhenTheyMust)
{
    std::unique_ptr<DGridMesh> grid(DGridMesh::Create(Device, 1, 4, 2));
    ASSERT_NE(grid, nullptr);
    grid->SetRect(0, 0, 100, 100);
    auto* v = static_cast<ScreenVertex*>(grid->Vertices->Lock(0, grid->GridVertices));
    ASSERT_NE(v, nullptr);
    // A disc: no width at the first and last row line, the full width in the middle.
    EXPECT_FLOAT_EQ(v[0].X, v[1].X);
    EXPECT_FLOAT_EQ(v[2 * 8].X, v[2 * 8 + 1].X);
    EXPECT_FLOAT_EQ(v[2 * 4 + 1].X - v[2 * 4].X, 100);

    v[0].X = -7;
    grid->SetRect(0, 0, 100, 100);  // unchanged: nothing is written
    EXPECT_EQ(v[0].X, -7);
    grid->SetProfile(0);  // always rewrites: a rectangle now
    EXPECT_FLOAT_EQ(v[0].X, 0);
    EXPECT_FLOAT_EQ(v[1].X, 100);
    grid->Vertices->Unlock();
}

TEST_F(GridMeshTest, GridsOfManyColumnsUseTheLastChannelColourBeyondTen)
{
    std::unique_ptr<DGridMesh> grid(DGridMesh::Create(Device, 0, 2, 14));
    ASSERT_NE(grid, nullptr);
    grid->ChannelColours[9] = {0, 1, 0, 1};
    grid->Interference = 0.0f;
    grid->Update(0.0f);
    auto* v = static_cast<ScreenVertex*>(grid->Vertices->Lock(0, grid->GridVertices));
    ASSERT_NE(v, nullptr);
    for (int c = 9; c < 14; ++c)
        EXPECT_EQ(v[2 * c].Colour, 0xFF00FF00u) << "column " << c;
    grid->Vertices->Unlock();
    EXPECT_EQ(DGridMesh::Create(Device, 0, 0, 4), nullptr);
    EXPECT_EQ(DGridMesh::Create(Device, 0, 4, -1), nullptr);
    EXPECT_EQ(DGridMesh::Create(Device, 0, 1000, 1000), nullptr);  // past 16-bit indices
    EXPECT_EQ(DGridMesh::Create(Device, 0, INT32_MAX, 1), nullptr);  // counts that overflow 32 bits
    EXPECT_EQ(DGridMesh::Create(Device, 0, 1, INT32_MAX), nullptr);
}

TEST_F(GridMeshTest, InterferenceStaysWithinItsLimitAndRetriggers)
{
    std::unique_ptr<DGridMesh> grid(DGridMesh::Create(Device, 0, 3, 3));
    ASSERT_NE(grid, nullptr);
    SeedRandom(7);
    grid->Interference = 0.8f;
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        grid->Update(0.05f);
        lowest = std::min(lowest, grid->Intensity);
        highest = std::max(highest, grid->Intensity);
        ASSERT_LE(grid->Intensity, 0.8f);
        ASSERT_GE(grid->Stretch, 1.0f);
    }
    EXPECT_GE(lowest, 0.8f * 0.25f - 0.02f);  // re-triggered before falling below a quarter
    EXPECT_GT(highest, 0.6f);
    grid->Vertices->Unlock();
}

// The grid's columns are colour layers over the same rectangle, added together: with a white texture
// and no interference the rectangle shows the sum of the column colours.
TEST_F(GridMeshTest, AGridDrawsItsColumnsAsAddedColourLayers)
{
    DTexture* white = DTexture::CreateBlank(Device, 16, 16, 4, gfx::Pool::Managed, 0, false);
    ASSERT_NE(white, nullptr);
    gfx::LockedRect lr{};
    ASSERT_GE(white->Texture->LockRect(0, &lr, nullptr, 0), 0);
    for (int y = 0; y < 16; ++y)
        std::memset(static_cast<uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch, 0xFF, 64);
    white->Texture->UnlockRect(0);

    std::unique_ptr<DGridMesh> grid(DGridMesh::Create(Device, 0, 4, 3));
    ASSERT_NE(grid, nullptr);
    grid->Texture = white;
    grid->SetRect(64, 48, 128, 96);
    grid->Interference = 0.0f;
    grid->ChannelColours[0] = {0.5f, 0, 0, 1};
    grid->ChannelColours[1] = {0.25f, 0.5f, 0, 1};
    grid->ChannelColours[2] = {0, 0, 0.75f, 1};
    grid->Update(0.0f);
    BeginFrame(0xFF000000);
    Device->SetBlendMode(0);
    grid->Flush();
    EndFrame();
    int w = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w);
    EXPECT_LE(ColourDistance(px[size_t(96) * w + 128], 0xBF80BF), 3) << std::hex << px[size_t(96) * w + 128];
    EXPECT_LE(ColourDistance(px[size_t(60) * w + 70], 0xBF80BF), 3);
    EXPECT_EQ(px[size_t(96) * w + 40] & 0xFFFFFF, 0u) << "left of the rectangle";
    EXPECT_EQ(px[size_t(30) * w + 128] & 0xFFFFFF, 0u) << "above it";
    white->Destroy();
    delete white;
}

// v runs down the grid's rows and wraps to 0 at the last row line; the WRAP0 state makes the last band
// run on through 1.0 instead of back across the texture. With a texture whose brightness grows from
// top to bottom, every band must grow downwards, the last one included.
TEST_F(GridMeshTest, TheLastBandOfAGridContinuesTheTextureAcrossTheWrap)
{
    DTexture* ramp = DTexture::CreateBlank(Device, 16, 64, 4, gfx::Pool::Managed, 0, false);
    ASSERT_NE(ramp, nullptr);
    gfx::LockedRect lr{};
    ASSERT_GE(ramp->Texture->LockRect(0, &lr, nullptr, 0), 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch)[x] =
                0xFF000000u | uint32_t(y * 4 + 2) * 0x010101u;
    ramp->Texture->UnlockRect(0);

    std::unique_ptr<DGridMesh> grid(DGridMesh::Create(Device, 0, 4, 1));
    ASSERT_NE(grid, nullptr);
    grid->Texture = ramp;
    grid->SetRect(64, 8, 128, 176);
    grid->Interference = 0.0f;
    grid->ChannelColours[0] = {1, 1, 1, 1};
    grid->Update(0.0f);
    BeginFrame(0xFF000000);
    Device->SetBlendMode(0);
    Device->SetFilter(0, gfx::Filter::Point);
    grid->Flush();
    Device->SetFilter(0, -1);
    EndFrame();
    int w = 0, h = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w, &h);
    auto grey = [&](int y) { return int(px[size_t(y) * w + 128] & 0xFF); };
    // Four bands of 44 rows from y 8: each grows downwards, and the picture runs from dark to light.
    for (int band = 0; band < 4; ++band) {
        const int top = 8 + band * 44 + 4, bottom = 8 + band * 44 + 39;
        EXPECT_LT(grey(top), grey(bottom)) << "band " << band;
    }
    EXPECT_LT(grey(12), 20);
    EXPECT_GT(grey(180), 235) << "the last band ends at the bottom of the texture";

    ulvax::test::ArgbImage image{w, h, px};
    const std::string diff = ulvax::test::CompareWithReference(
        ulvax::test::SourceDir() / "tests/basic/texture/reference/grid_wrap.png", image, 4);
    EXPECT_TRUE(diff.empty()) << diff;
    ramp->Destroy();
    delete ramp;
}
