/*
 * Reads and writes the .tex container: a header with the image size and a 5-byte entry per row of
 * TexFormats, then a chain of mip levels for each format present, then an optional extra block.
 * ReadTexFile checks the bytes and records offsets into the caller's buffer instead of copying, so
 * the buffer must stay alive until CopyTexLevel has run. WriteTexFile produces the same layout,
 * and the table's row order is the order on disk.
 */
#include "basic/texture/tex_file.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "basic/core/little_endian.h"

const TexFormatInfo TexFormats[TexFormatCount] = {
    {"R5G6B5", 16, 0, 0},
    {"A4R4G4B4", 16, TexHasAlpha, 0},
    {"A8R3G3B2", 16, TexHasAlpha, 0},
    {"X8R8G8B8", 32, 0, 0},
    {"A8R8G8B8", 32, TexHasAlpha, 0},
    {"P8", 8, 0, 0},
    {"DXT1", -1, 0, 8},
    {"DXT2", -1, TexHasAlpha, 16},
    {"DXT3", -1, TexHasAlpha, 16},
    {"DXT4", -1, TexHasAlpha, 16},
    {"DXT5", -1, TexHasAlpha, 16},
    {"V8U8", 16, TexBumpMap, 0},
    {"L6V5U5", 16, TexBumpMap, 0},
    {"A16B16G16R16F", 64, TexHasAlpha, 0},
    {"A32B32G32R32F", 128, TexHasAlpha, 0},
    {"A16B16G16R16", 64, TexHasAlpha, 0},
};

int TexFormatByName(const char* name)
{
    for (int i = 0; i < TexFormatCount; ++i)
        if (strcasecmp(name, TexFormats[i].Name) == 0)
            return i;
    return -1;
}

// The result is at least 4: 3 gives 4, 5 gives 8 and 640 gives 1024. The bound on p keeps the
// shift from overflowing.
int NextPow2(int n)
{
    int p = 4;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// 640 x 480 is rounded to 1024 x 512, and ten halvings of 1024 give 11 levels.
int TexMaxMipLevels(int width, int height)
{
    int size = std::max(NextPow2(width), NextPow2(height));
    int levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// DXT1 at 640 x 480, level 0, is 1024 x 512: 128 rows of 4 x 4 blocks with 256 * 8 = 2048 bytes
// each. Rounding up keeps one block for levels smaller than 4.
void TexLevelLimits(int format, int width, int height, int level, int& maxRows, int& maxRowBytes)
{
    int w = std::max(1, NextPow2(width) >> level);
    int h = std::max(1, NextPow2(height) >> level);
    const TexFormatInfo& f = TexFormats[format];
    if (f.Bits < 0) {
        maxRows = (h + 3) / 4;
        maxRowBytes = (w + 3) / 4 * f.BlockBytes;
    } else {
        maxRows = h;
        maxRowBytes = w * f.Bits / 8;
    }
}

namespace {

void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) { StoreLe16(&v[at], x); }
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { StoreLe32(&v[at], x); }

bool Fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

}  // namespace

// out is reset first, but a later refusal leaves in it what was read so far, so its contents count
// only when the result is true.
bool ReadTexFile(const uint8_t* data, size_t size, TexFileInfo& out, std::string* why)
{
    out = TexFileInfo{};
    if (!data || size < size_t(TexHeaderSize))
        return Fail(why, "file shorter than the header");
    if (std::memcmp(data, TexMagic, TexMagicSize) != 0)
        return Fail(why, "wrong magic");
    out.Width = LoadLe16(data + 11);
    out.Height = LoadLe16(data + 13);
    if (out.Width == 0 || out.Height == 0)
        return Fail(why, "zero width or height");
    const int maxLevels = TexMaxMipLevels(out.Width, out.Height);

    for (int f = 0; f < TexFormatCount; ++f) {
        // An entry is a 4-byte offset and a 1-byte level count, 0 for a format the file lacks. pos
        // has 64 bits so that adding to a 32-bit offset cannot wrap around and pass the size
        // checks.
        const uint8_t* entry = data + 15 + 5 * f;
        uint64_t pos = LoadLe32(entry);
        int levels = entry[4];
        if (levels == 0)
            continue;
        std::string name = TexFormats[f].Name;
        if (levels > maxLevels)
            return Fail(why, name + ": more mip levels than the image size allows");
        if (pos < uint64_t(TexHeaderSize))
            return Fail(why, name + ": data offset inside the header");
        out.Levels[f].reserve(levels);
        for (int i = 0; i < levels; ++i) {
            if (pos + 4 > size)
                return Fail(why, name + ": level header past the end of the file");
            TexLevel level;
            level.Rows = LoadLe16(data + pos);
            level.RowBytes = LoadLe16(data + pos + 2);
            level.DataOffset = size_t(pos + 4);
            int maxRows = 0, maxRowBytes = 0;
            TexLevelLimits(f, out.Width, out.Height, i, maxRows, maxRowBytes);
            if (level.Rows > maxRows || level.RowBytes > maxRowBytes)
                return Fail(why, name + ": level " + std::to_string(i) + " larger than the texture level");
            // Levels follow one another without an index, so each end is the next level's start:
            // 128 rows of 2048 bytes at 200 end at 200 + 4 + 262144 = 262348.
            uint64_t end = pos + 4 + uint64_t(level.Rows) * level.RowBytes;
            if (end > size)
                return Fail(why, name + ": level " + std::to_string(i) + " past the end of the file");
            out.Levels[f].push_back(level);
            pos = end;
        }
    }

    uint64_t extraOffset = LoadLe32(data + 95);
    uint64_t extraSize = LoadLe32(data + 99);
    if (extraOffset != 0) {
        if (extraOffset + extraSize > size)
            return Fail(why, "extra data block past the end of the file");
        out.ExtraOffset = size_t(extraOffset);
        out.ExtraSize = size_t(extraSize);
    }
    return true;
}

// Rows are packed in the file but pitch bytes apart in dst; padding and spare rows stay untouched.
// The level's offset is not checked here, so it must come from ReadTexFile on the same bytes.
bool CopyTexLevel(const uint8_t* file, const TexLevel& level, uint8_t* dst, size_t pitch, int dstRows)
{
    if (!file || !dst || level.Rows > dstRows || level.RowBytes > pitch)
        return false;
    for (int r = 0; r < level.Rows; ++r)
        std::memcpy(dst + size_t(r) * pitch, file + level.DataOffset + size_t(r) * level.RowBytes, level.RowBytes);
    return true;
}

std::vector<uint8_t> WriteTexFile(const TexFileContent& content)
{
    std::vector<uint8_t> file(TexHeaderSize, 0);
    std::memcpy(file.data(), TexMagic, TexMagicSize);
    Put16(file, 11, uint16_t(content.Width));
    Put16(file, 13, uint16_t(content.Height));
    for (int f = 0; f < TexFormatCount; ++f) {
        const auto& levels = content.Formats[f];
        if (levels.empty())
            continue;
        Put32(file, 15 + 5 * f, uint32_t(file.size()));
        file[15 + 5 * f + 4] = uint8_t(std::min<size_t>(levels.size(), 255));
        for (const TexLevelData& level : levels) {
            size_t at = file.size();
            file.resize(at + 4);
            Put16(file, at, level.Rows);
            Put16(file, at + 2, level.RowBytes);
            // Bytes must hold Rows * RowBytes bytes, as the reader finds the next level from that
            // product.
            file.insert(file.end(), level.Bytes.begin(), level.Bytes.end());
        }
    }
    // HasExtra records an empty block too: a nonzero offset with size 0. The reader takes offset 0
    // as no block.
    if (content.HasExtra || !content.Extra.empty()) {
        Put32(file, 95, uint32_t(file.size()));
        Put32(file, 99, uint32_t(content.Extra.size()));
        file.insert(file.end(), content.Extra.begin(), content.Extra.end());
    }
    return file;
}
