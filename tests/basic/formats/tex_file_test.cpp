// The ".tex" layout: what the writer lays out the reader reads back, for every pixel format, and
// every kind of damaged file is refused with a reason.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "basic/formats/tex_file.h"
#include "tex_encode.h"

namespace {

// Builds an RGBA test image whose channels all vary, so swapped channels, rows or columns show up.
// Blue and alpha may leave the byte range and wrap: at x = 9 alpha is 255 - 270 = -15, stored as
// 241.
RgbaImage Gradient(int w, int h)
{
    RgbaImage image;
    image.Width = w;
    image.Height = h;
    image.Pixels.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.At(x, y);
            // The divisor is kept at 1 or more, so an image one pixel wide or high doesn't divide
            // by zero.
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = uint8_t((x + y) * 40);
            p[3] = uint8_t(255 - x * 30);
        }
    return image;
}

// The undamaged file the refusal tests start from: format 4 with levels 8 x 4, 4 x 2, 2 x 1 and 1
// x 1, then five extra bytes. Its size and format fix the byte positions that the damage cases
// write to, so a change here means working those out again.
std::vector<uint8_t> ValidFile()
{
    TexFileContent content;
    AddFormat(content, Gradient(8, 4), 4, 0);
    content.Extra = {1, 2, 3, 4, 5};
    return WriteTexFile(content);
}

// Overwrites four bytes in place, lowest byte first, as the header stores its numbers: the value 6
// becomes 6, 0, 0, 0. The caller must keep at + 3 inside the vector; nothing checks it.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

}  // namespace

TEST(TexFile, EveryPixelFormatRoundTripsWithItsMipChainAndExtraBlock)
{
    const RgbaImage image = Gradient(13, 6);  // not a power of two, odd width
    for (int f = 0; f < TexFormatCount; ++f) {
        SCOPED_TRACE(TexFormats[f].Name);
        TexFileContent content;
        AddFormat(content, image, f, 0);
        content.Extra = {'g', 'l', 'y', 'p', 'h'};
        std::vector<uint8_t> file = WriteTexFile(content);

        TexFileInfo info;
        std::string why;
        ASSERT_TRUE(ReadTexFile(file.data(), file.size(), info, &why)) << why;
        EXPECT_EQ(info.Width, 13);
        EXPECT_EQ(info.Height, 6);
        // One format was added, so the header must report that one and no other.
        for (int g = 0; g < TexFormatCount; ++g)
            EXPECT_EQ(info.HasFormat(g), g == f);
        // 13 x 6 halves to 6 x 3, 3 x 1, 1 x 1.
        ASSERT_EQ(info.Levels[f].size(), 4u);
        for (size_t i = 0; i < info.Levels[f].size(); ++i) {
            const TexLevel& level = info.Levels[f][i];
            const TexLevelData& written = content.Formats[f][i];
            EXPECT_EQ(level.Rows, written.Rows);
            EXPECT_EQ(level.RowBytes, written.RowBytes);
            ASSERT_EQ(written.Bytes.size(), size_t(level.Rows) * level.RowBytes);
            // The reader hands out offsets into the caller's buffer, so the level's bytes are
            // compared where they lie in the file.
            EXPECT_EQ(0, std::memcmp(file.data() + level.DataOffset, written.Bytes.data(), written.Bytes.size()));
        }
        // Formats with a bit count store plain pixels: at 32 bits a row is 13 * 32 / 8 = 52 bytes.
        // The others store 4 x 4 blocks, rounded up: 13 pixels take 4 blocks, and 6 lines take 2
        // block rows.
        const int bytesPerRow0 = TexFormats[f].Bits > 0 ? 13 * TexFormats[f].Bits / 8 : 4 * TexFormats[f].BlockBytes;
        EXPECT_EQ(info.Levels[f][0].RowBytes, bytesPerRow0);
        EXPECT_EQ(info.Levels[f][0].Rows, TexFormats[f].Bits > 0 ? 6 : 2);
        ASSERT_EQ(info.ExtraSize, 5u);
        EXPECT_EQ(0, std::memcmp(file.data() + info.ExtraOffset, "glyph", 5));
    }
}

TEST(TexFile, EncodedPixelsFollowTheFormatsBitLayout)
{
    RgbaImage px;
    px.Width = 1;
    px.Height = 1;
    px.Pixels = {255, 128, 0, 64};  // orange, quarter opaque
    struct Case {
        int Format;
        std::vector<uint8_t> Bytes;
    };
    // Multi-byte pixels are stored low byte first, so the R5G6B5 value 0xFC00 reads 00 FC. In
    // format 15 each 8-bit channel v becomes v * 257, which repeats the byte: 128 gives 80 80.
    const Case cases[] = {
        {0, {0x00, 0xFC}},  // R5G6B5: 11111 100000 00000
        {1, {0x80, 0x4F}},  // A4R4G4B4: 4 F 8 0
        {2, {0xF0, 0x40}},  // A8R3G3B2: 40, 111 100 00
        {3, {0x00, 0x80, 0xFF, 0xFF}},  // X8R8G8B8: b g r x
        {4, {0x00, 0x80, 0xFF, 0x40}},  // A8R8G8B8: b g r a
        {5, {151}},  // P8: luminance
        {11, {0x7F, 0x00}},  // V8U8: u = 127, v = 0
        {13, {0x00, 0x3C, 0x04, 0x38, 0x00, 0x00, 0x04, 0x34}},  // halves 1.0, 0.502, 0, 0.251
        {15, {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x40, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TexFormats[c.Format].Name);
        EXPECT_EQ(EncodeLevel(px, c.Format).Bytes, c.Bytes);
    }
    // Format 14 holds four 32-bit floats, 16 bytes a pixel; red comes first, and 255 must give
    // exactly 1.
    TexLevelData f32 = EncodeLevel(px, 14);
    ASSERT_EQ(f32.Bytes.size(), 16u);
    float red = 0;
    std::memcpy(&red, f32.Bytes.data(), 4);
    EXPECT_EQ(red, 1.0f);
}

TEST(TexFile, HalfFloatsRoundToNearest)
{
    EXPECT_EQ(FloatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalf(-2.0f), 0xC000);
    EXPECT_EQ(FloatToHalf(0.0f), 0x0000);
    // 65504 is the largest finite half, one step below the infinity pattern 0x7C00.
    EXPECT_EQ(FloatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(FloatToHalf(1e6f), 0x7C00);  // too large: infinity
    EXPECT_EQ(FloatToHalf(5.96046448e-8f), 0x0001);  // the smallest subnormal
}

TEST(TexFile, NextPow2IsAtLeastFour)
{
    // Exact powers from 4 up stay as they are. 65535 gives 65536, which no longer fits in 16 bits,
    // so the result needs a wider type.
    const int cases[][2] = {{1, 4}, {4, 4}, {5, 8}, {640, 1024}, {480, 512}, {1024, 1024}, {65535, 65536}};
    for (auto& c : cases)
        EXPECT_EQ(NextPow2(c[0]), c[1]) << c[0];
}

TEST(TexFile, EveryShortenedFileIsRefused)
{
    std::vector<uint8_t> file = ValidFile();
    TexFileInfo info;
    // The whole file must be accepted first; otherwise the refusals below would prove nothing
    // about the cut.
    ASSERT_TRUE(ReadTexFile(file.data(), file.size(), info));
    // Starts at 0, an empty buffer whose data pointer may be null, and ends one byte short of the
    // full size, where just the last extra byte is lost.
    for (size_t n = 0; n < file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + n);  // own allocation: ASan sees overreads
        EXPECT_FALSE(ReadTexFile(cut.data(), cut.size(), info)) << "accepted a file cut to " << n << " bytes";
    }
}

TEST(TexFile, DamagedHeadersAreRefused)
{
    const std::vector<uint8_t> good = ValidFile();
    struct Case {
        const char* What;
        void (*Damage)(std::vector<uint8_t>&);
    };
    // Positions used below: width at 11, height at 13, then from 15 five bytes per format (a
    // 32-bit offset and a level count), so format 4 starts at 35. The extra block's offset is at
    // 95 and its size at 99. The first level begins at 103 with 16-bit rows and row bytes, here 4
    // and 32. The huge values catch bounds sums that wrap around in 32 bits.
    const Case cases[] = {
        {"first magic byte", [](std::vector<uint8_t>& f) { f[0] = 't'; }},
        {"final magic byte 26", [](std::vector<uint8_t>& f) { f[10] = 0; }},
        {"zero width", [](std::vector<uint8_t>& f) { f[11] = f[12] = 0; }},
        {"zero height", [](std::vector<uint8_t>& f) { f[13] = f[14] = 0; }},
        {"more mip levels than an 8 x 4 image has", [](std::vector<uint8_t>& f) { f[15 + 5 * 4 + 4] = 5; }},
        {"255 mip levels", [](std::vector<uint8_t>& f) { f[15 + 5 * 4 + 4] = 255; }},
        {"a format offset inside the header", [](std::vector<uint8_t>& f) { Put32(f, 15 + 5 * 4, 50); }},
        {"a format offset far past the end", [](std::vector<uint8_t>& f) { Put32(f, 15 + 5 * 4, 0xFFFFFFF0u); }},
        {"a second format pointing past the end",
         [](std::vector<uint8_t>& f) {
             // The offset itself is still inside the file, but only two bytes follow it, too few
             // for the four-byte level header.
             Put32(f, 15, uint32_t(f.size()) - 2);
             f[15 + 4] = 1;
         }},
        {"more rows than the level holds", [](std::vector<uint8_t>& f) { f[103] = 9; }},
        {"a row longer than the level's row", [](std::vector<uint8_t>& f) { f[105] = 33; }},
        {"65535 rows of 65535 bytes", [](std::vector<uint8_t>& f) { f[103] = f[104] = f[105] = f[106] = 0xFF; }},
        {"an extra block longer than the file", [](std::vector<uint8_t>& f) { Put32(f, 99, 6); }},
        {"an extra block of 4 GiB", [](std::vector<uint8_t>& f) { Put32(f, 99, 0xFFFFFFFFu); }},
        {"an extra block offset past the end", [](std::vector<uint8_t>& f) { Put32(f, 95, uint32_t(f.size()) + 1); }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so a refusal comes from that one change alone.
        std::vector<uint8_t> file = good;
        c.Damage(file);
        TexFileInfo info;
        std::string why;
        EXPECT_FALSE(ReadTexFile(file.data(), file.size(), info, &why)) << c.What;
        EXPECT_FALSE(why.empty()) << c.What;
    }
}

TEST(TexFile, LevelCopyRefusesADestinationSmallerThanTheLevel)
{
    std::vector<uint8_t> file = ValidFile();
    TexFileInfo info;
    ASSERT_TRUE(ReadTexFile(file.data(), file.size(), info));
    const TexLevel& top = info.Levels[4][0];  // 4 rows of 32 bytes
    std::vector<uint8_t> dst(64 * 4, 0xAA);
    // One row too few, then a pitch one byte short of the 32-byte row; both must fail before a
    // single byte is written, which the 0xAA fill shows.
    EXPECT_FALSE(CopyTexLevel(file.data(), top, dst.data(), 64, 3));
    EXPECT_FALSE(CopyTexLevel(file.data(), top, dst.data(), 31, 4));
    EXPECT_EQ(dst, std::vector<uint8_t>(64 * 4, 0xAA));
    ASSERT_TRUE(CopyTexLevel(file.data(), top, dst.data(), 64, 4));
    // Rows are packed in the file but 64 bytes apart in the destination, so the second row moves
    // from offset 32 to offset 64.
    EXPECT_EQ(0, std::memcmp(dst.data() + 64, file.data() + top.DataOffset + 32, 32));
    EXPECT_EQ(dst[64 + 32], 0xAA);  // the pitch's padding is left alone
}
