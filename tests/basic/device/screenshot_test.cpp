// Screenshots: the file kind follows from the name, the BMP, DIB and DDS files hold the pixels that
// were drawn, the scratch surface is kept for equal sizes, and a file that cannot be written is
// reported without ending the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "basic/device/screenshot.h"
#include "basic/texture/device_fixture.h"
#include "support/test_paths.h"

namespace {

// A file that cannot be opened gives an empty vector, which PixelsOf then rejects by its size
// checks.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first, whatever the byte order of the machine. There is no bounds
// check, so callers test the file size beforehand.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The pixels of a 24-bit BMP or DDS file as 0xRRGGBB, rows top first.
std::vector<uint32_t> PixelsOf(const std::vector<uint8_t>& file, ImageFileKind kind, int& width, int& height)
{
    // An empty result means a rejected file. A bad header leaves width and height untouched, while
    // a file that is too short for its pixels has already set them.
    std::vector<uint32_t> out;
    size_t start = 0, pitch = 0;
    bool bottomUp = false;
    if (kind == ImageFileKind::Dds) {
        // The size test stands first so that the reads at 0 and 88 stay inside the file. The magic
        // number is the text "DDS " read lowest byte first, and offset 88 holds the bits per
        // pixel.
        if (file.size() < 128 || Get32(file, 0) != 0x20534444 || Get32(file, 88) != 24)
            return out;
        height = int(Get32(file, 12));
        width = int(Get32(file, 16));
        start = 128;
        pitch = size_t(width) * 3;
    } else {
        // The bits per pixel at offset 28 take only two bytes, so the remainder drops the upper
        // half of the four-byte read, which belongs to the next field.
        if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || Get32(file, 28) % 65536 != 24)
            return out;
        width = int(Get32(file, 18));
        height = int(Get32(file, 22));
        start = Get32(file, 10);
        // BMP rows are padded to a multiple of 4 bytes: a width of 3 gives 9 + 3 = 12, and
        // clearing the low two bits leaves 12.
        pitch = (size_t(width) * 3 + 3) & ~size_t(3);
        bottomUp = true;
    }
    if (file.size() < start + pitch * size_t(height))
        return out;
    for (int y = 0; y < height; ++y) {
        // For a bottom-up file of height 2, row 0 of the result comes from stored row 1.
        const uint8_t* row = file.data() + start + pitch * size_t(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x)
            out.push_back(uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]);
    }
    return out;
}

// Gives each test a scratch folder named after the test, and a known picture to save.
class ScreenshotTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Folder = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        // The scratch surface is kept between screenshots outside the fixture, so it is released
        // before the base teardown runs.
        ReleaseScreenshotSurface();
        DeviceTest::TearDown();
    }
    // Four coloured quadrants and a white square near the top left corner.
    void DrawCard()
    {
        BeginFrame(0xFF000000);
        const int w = ScreenWidth, h = ScreenHeight;
        const gfx::Rect quads[4] = {
            {0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
        const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
        for (int i = 0; i < 4; ++i)
            Device->Device->Clear(1, &quads[i], gfx::ClearFlags::Target, colours[i], 1.0f, 0);
        // The mark covers x 8 to 23 and y 8 to 15. Being off centre, it would show up in the wrong
        // place if a saved picture were flipped.
        const gfx::Rect mark{8, 8, 24, 16};
        Device->Device->Clear(1, &mark, gfx::ClearFlags::Target, 0xFFFFFFFF, 1.0f, 0);
        EndFrame();
    }
    std::filesystem::path Folder;
};

}  // namespace

TEST(ImageFileKind, TheFirstKnownExtensionInTheNameDecides)
{
    struct Case {
        const char* Name;
        ImageFileKind Kind;
    };
    // The order of the tests decides, not the position in the name: both "shot.dds.bmp" and
    // "a.bmp.dds" are Bmp.
    const Case cases[] = {
        {"screenshots\\ulvax shot 0101 120000.bmp", ImageFileKind::Bmp},
        {"shot.dib", ImageFileKind::Dib},
        {"shot.dds", ImageFileKind::Dds},
        {"shot.dds.bmp", ImageFileKind::Bmp},  // .bmp is tested first
        {"a.bmp.dds", ImageFileKind::Bmp},
        {"SHOT.BMP", ImageFileKind::None},  // the test is case-sensitive
        {"seq00001.jpg", ImageFileKind::None},
        {"", ImageFileKind::None},
        {nullptr, ImageFileKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageFileKindFromName(c.Name), c.Kind) << (c.Name ? c.Name : "(none)");
}

TEST(ImageFiles, BitmapRowsArePaddedAndStoredBottomUp)
{
    const std::filesystem::path folder = ulvax::test::ScratchDir("image_files");
    // 3 x 2 pixels, rows top first, blue green red in memory, with 1 byte of padding per source row.
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0};
    for (ImageFileKind kind : {ImageFileKind::Bmp, ImageFileKind::Dib, ImageFileKind::Dds}) {
        const std::filesystem::path path = folder / "small.img";
        // The last argument is the source pitch: 3 pixels of 3 bytes plus 1 byte of padding make
        // 10. The padding must not appear among the saved pixels.
        ASSERT_TRUE(WriteImageFile(path.c_str(), kind, 3, 2, bgr, 10));
        const std::vector<uint8_t> file = ReadAll(path);
        int w = 0, h = 0;
        const std::vector<uint32_t> px = PixelsOf(file, kind, w, h);
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        const std::vector<uint32_t> expected = {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110};
        EXPECT_EQ(px, expected);
        // DDS rows are packed, 2 x 9 = 18 bytes after a 128-byte header. BMP and DIB rows take 12
        // bytes each after 54 bytes of headers, 78 in all.
        EXPECT_EQ(file.size(), kind == ImageFileKind::Dds ? 128u + 18u : 54u + 2u * 12u);
    }
    EXPECT_FALSE(WriteImageFile((folder / "no such folder" / "x.bmp").c_str(), ImageFileKind::Bmp, 3, 2, bgr, 10));
    EXPECT_FALSE(WriteImageFile((folder / "zero.bmp").c_str(), ImageFileKind::Bmp, 0, 2, bgr, 10));
}

TEST_F(ScreenshotTest, TheFileHoldsThePixelsThatWereDrawn)
{
    DrawCard();
    int w = 0, h = 0;
    const std::vector<uint32_t> drawn = ReadPixels(nullptr, &w, &h);
    ASSERT_EQ(w, ScreenWidth);
    for (const char* name : {"shot.bmp", "shot.dib", "shot.dds"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = Folder / name;
        ASSERT_TRUE(Device->SaveScreenshot(path.c_str(), nullptr));
        int fw = 0, fh = 0;
        const std::vector<uint32_t> saved = PixelsOf(ReadAll(path), ImageFileKindFromName(name), fw, fh);
        ASSERT_EQ(fw, w);
        ASSERT_EQ(fh, h);
        // PixelsOf returns no pixels for a truncated file, so the sizes must agree before the loop
        // and the fixed index below are used.
        ASSERT_EQ(saved.size(), drawn.size());
        // The files store 24 bits per pixel, so the alpha byte of the drawn pixel is masked off.
        for (size_t i = 0; i < saved.size(); ++i)
            ASSERT_EQ(saved[i], drawn[i] & 0xFFFFFF) << "pixel " << i % w << ", " << i / w;
        EXPECT_EQ(saved[size_t(10) * w + 10], 0xFFFFFFu);  // the white mark, near the top
    }
}

TEST_F(ScreenshotTest, ARectangleIsSavedAloneAndTheScratchSurfaceFollowsItsSize)
{
    DrawCard();
    // 16 x 8 pixels across the vertical centre line: columns 0 to 7 are red and 8 to 15 green. The
    // rectangle ends at y = 8, where the white mark's rows begin.
    const gfx::Rect rect{ScreenWidth / 2 - 8, 0, ScreenWidth / 2 + 8, 8};
    ASSERT_TRUE(Device->SaveScreenshot((Folder / "a.bmp").c_str(), &rect));
    gfx::Surface* scratch = ScreenshotScratchSurface();
    ASSERT_NE(scratch, nullptr);
    int w = 0, h = 0;
    const std::vector<uint32_t> px = PixelsOf(ReadAll(Folder / "a.bmp"), ImageFileKind::Bmp, w, h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(px[0], 0xFF0000u);  // red quadrant on the left
    EXPECT_EQ(px[15], 0x00FF00u);  // green on the right

    ASSERT_TRUE(Device->SaveScreenshot((Folder / "b.bmp").c_str(), &rect));
    EXPECT_EQ(ScreenshotScratchSurface(), scratch) << "the same size reuses the surface";
    const gfx::Rect other{0, 0, 32, 32};
    ASSERT_TRUE(Device->SaveScreenshot((Folder / "c.bmp").c_str(), &other));
    // The new size is checked through the description rather than by comparing pointers, because a
    // new surface may get the address of a released one.
    gfx::SurfaceDesc desc{};
    ASSERT_GE(ScreenshotScratchSurface()->GetDesc(&desc), 0);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 32u);
}

TEST_F(ScreenshotTest, NamesOfOtherKindsAndUnwritableFilesWriteNothingAndDoNotEndTheProgram)
{
    DrawCard();
    EXPECT_FALSE(Device->SaveScreenshot((Folder / "seq00001.jpg").c_str(), nullptr));
    EXPECT_FALSE(Device->SaveScreenshot((Folder / "SHOT.BMP").c_str(), nullptr));
    EXPECT_FALSE(Device->SaveScreenshot((Folder / "missing folder" / "shot.bmp").c_str(), nullptr));
    // One pixel too wide for the screen. The rectangle is refused rather than clipped.
    const gfx::Rect outside{0, 0, ScreenWidth + 1, 4};
    EXPECT_FALSE(Device->SaveScreenshot((Folder / "outside.bmp").c_str(), &outside));
    // A failed save must not leave an empty or partial file behind either.
    EXPECT_TRUE(std::filesystem::is_empty(Folder));
}
