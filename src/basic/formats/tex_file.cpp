/*
 * Turns a texture file image into a checked directory of mip levels and builds such images from
 * level data. Reading copies no pixels: it records offsets into the caller's buffer, so that same
 * buffer must be passed to the copy step later. The format table ties everything together, since a
 * row's index selects its header entry, its level list and its size limits. Size limits come from
 * dimensions rounded up to powers of two, which also bound the mip count.
 */
#include "basic/formats/tex_file.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"
#include "basic/core/read_failure.h"

// Row order is part of the file format: row f owns the header entry at byte 15 + 5 * f. A negative
// Bits value makes the size calculation use BlockBytes instead.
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

int NextPow2(int n)
{
    int p = 4;
    // The cap keeps the shift from overflowing int; 5 gives 8, 1 gives 4, and anything above 2^30
    // gives 2^30.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

int TexMaxMipLevels(int width, int height)
{
    // The longer side sets the chain: 100 x 30 rounds to 128 x 32, giving 8 levels from 128 down
    // to 1.
    int size = std::max(NextPow2(width), NextPow2(height));
    int levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

void TexLevelLimits(int format, int width, int height, int level, int& maxRows, int& maxRowBytes)
{
    // The shorter side reaches 0 before the longer one does, so both are held at 1.
    int w = std::max(1, NextPow2(width) >> level);
    int h = std::max(1, NextPow2(height) >> level);
    const TexFormatInfo& f = TexFormats[format];
    if (f.Bits < 0) {
        // Partial blocks count as whole ones. For DXT1 at 100 x 30, level 0 allows 8 rows of 256
        // bytes, and level 6 (2 x 1) still needs one 8-byte block.
        maxRows = (h + 3) / 4;
        maxRowBytes = (w + 3) / 4 * f.BlockBytes;
    } else {
        maxRows = h;
        maxRowBytes = w * f.Bits / 8;
    }
}

bool ReadTexFile(const uint8_t* data, size_t size, TexFileInfo& out, std::string* error)
{
    out = TexFileInfo{};
    ByteReader header(data, size);
    const uint8_t* magic = header.Take(TexHeaderSize);
    if (!magic)
        return ReadFailure(error, "file shorter than the header");
    if (std::memcmp(magic, TexMagic, TexMagicSize) != 0)
        return ReadFailure(error, "wrong magic");
    header.Seek(TexMagicSize);
    out.Width = header.U16();
    out.Height = header.U16();
    if (out.Width == 0 || out.Height == 0)
        return ReadFailure(error, "zero width or height");
    const int maxLevels = TexMaxMipLevels(out.Width, out.Height);

    // Two cursors over the same bytes: `header` walks the format table while `body` jumps to each
    // format's data.
    ByteReader body(data, size);
    for (int f = 0; f < TexFormatCount; ++f) {
        const uint32_t pos = header.U32();
        const int levels = header.U8();
        if (levels == 0)
            continue;
        const char* name = TexFormats[f].Name;
        if (levels > maxLevels)
            return ReadFailure(error, "%s: more mip levels than the image size allows", name);
        if (pos < uint32_t(TexHeaderSize))
            return ReadFailure(error, "%s: data offset inside the header", name);
        body.Seek(pos);
        out.Levels[f].reserve(levels);
        for (int i = 0; i < levels; ++i) {
            TexLevel level;
            level.Rows = body.U16();
            level.RowBytes = body.U16();
            if (!body.Ok())
                return ReadFailure(error, "%s: level header past the end of the file", name);
            // Levels have no offsets of their own; each starts where the previous level's rows
            // end, so they must be walked in order.
            level.DataOffset = body.Pos();
            int maxRows = 0, maxRowBytes = 0;
            TexLevelLimits(f, out.Width, out.Height, i, maxRows, maxRowBytes);
            if (level.Rows > maxRows || level.RowBytes > maxRowBytes)
                return ReadFailure(error, "%s: level %d larger than the texture level", name, i);
            // Widened before multiplying, because 65535 x 65535 does not fit in int.
            if (!body.Skip(uint64_t(level.Rows) * level.RowBytes))
                return ReadFailure(error, "%s: level %d past the end of the file", name, i);
            out.Levels[f].push_back(level);
        }
    }

    const uint32_t extraOffset = header.U32();
    const uint32_t extraSize = header.U32();
    if (extraOffset != 0) {
        if (!body.Seek(extraOffset) || !body.Skip(extraSize))
            return ReadFailure(error, "extra data block past the end of the file");
        out.ExtraOffset = extraOffset;
        out.ExtraSize = extraSize;
    }
    return true;
}

bool CopyTexLevel(const uint8_t* file, const TexLevel& level, uint8_t* dst, size_t pitch, int dstRows)
{
    // Checks only the destination; the source range relies on `level` having come from a
    // successful read of this same image.
    if (!file || !dst || level.Rows > dstRows || level.RowBytes > pitch)
        return false;
    // Rows are packed in the file but spaced by pitch in the destination, so each is copied
    // separately and the padding after it is left untouched.
    for (int r = 0; r < level.Rows; ++r)
        std::memcpy(dst + size_t(r) * pitch, file + level.DataOffset + size_t(r) * level.RowBytes, level.RowBytes);
    return true;
}

std::vector<uint8_t> WriteTexFile(const TexFileContent& content)
{
    std::vector<uint8_t> file;
    ByteWriter w(file);
    w.Bytes(TexMagic, TexMagicSize);
    w.U16(uint16_t(content.Width));
    w.U16(uint16_t(content.Height));
    // The format table and the extra block's fields are filled in once the data is laid out.
    w.Zeros(TexHeaderSize - w.Pos());
    for (int f = 0; f < TexFormatCount; ++f) {
        const auto& levels = content.Formats[f];
        if (levels.empty())
            continue;
        // Must come before the levels are appended, while the write position is still the start of
        // this format's data.
        w.PutU32At(15 + 5 * f, uint32_t(w.Pos()));
        // Capped because a plain cast would turn 256 into 0, which marks the format as absent.
        file[15 + 5 * f + 4] = uint8_t(std::min<size_t>(levels.size(), 255));
        for (const TexLevelData& level : levels) {
            w.U16(level.Rows);
            w.U16(level.RowBytes);
            // Bytes must hold exactly Rows x RowBytes bytes, since the reader finds the next level
            // by that product.
            w.Bytes(level.Bytes.data(), level.Bytes.size());
        }
    }
    // An empty block forced by HasExtra still gets a nonzero offset with size 0, which tells it
    // apart from no block.
    if (content.HasExtra || !content.Extra.empty()) {
        w.PutU32At(95, uint32_t(w.Pos()));
        w.PutU32At(99, uint32_t(content.Extra.size()));
        w.Bytes(content.Extra.data(), content.Extra.size());
    }
    return file;
}
