#pragma once
// The ".tex" texture file: its layout, a checked reader over a memory image and a writer.
//
// Layout (little-endian):
//   header, 103 bytes: magic "TEX1999C" 0D 0A 1A (11 bytes); uint16 width; uint16 height;
//     16 format entries (one per pixel format row) of uint32 file offset + uint8 mip level count
//     (0 = the format is not in the file); uint32 offset and uint32 size of the extra data block
//     (offset 0 = no block);
//   at a format's offset, per mip level from the largest: uint16 row count, uint16 bytes per row,
//     then the rows (a row of a compressed format is a row of 4 x 4 blocks);
//   the extra data block at its offset.
//
// The reader trusts nothing: every offset, count and size is checked against the bytes it has and
// against the level sizes that a device texture of the image's size can hold, so that a bad file is
// refused with a reason instead of being copied past the end of a texture level.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char TexMagic[11] = {'T', 'E', 'X', '1', '9', '9', '9', 'C', 13, 10, 26};
inline constexpr int TexMagicSize = 11;
inline constexpr int TexHeaderSize = 103;
inline constexpr int TexFormatCount = 16;
inline constexpr int TexDisplayFormat = 99;  // pixel format code of the display format

// Pixel format flags.
inline constexpr uint32_t TexHasAlpha = 1;
inline constexpr uint32_t TexBumpMap = 0x100;

// The file's side of a pixel format row: its name, bits per pixel (-1 for the 4 x 4 block
// compressed formats), flags, and the bytes of one 4 x 4 block for the compressed ones.
struct TexFormatInfo {
    const char* Name;
    int Bits;
    uint32_t Flags;
    int BlockBytes;
};

// The 16 rows in file order: R5G6B5, A4R4G4B4, A8R3G3B2, X8R8G8B8, A8R8G8B8, P8, DXT1..DXT5,
// V8U8, L6V5U5, A16B16G16R16F, A32B32G32R32F, A16B16G16R16.
extern const TexFormatInfo TexFormats[TexFormatCount];

// The row number of a format name ("A8R8G8B8", case-insensitive), or -1.
int TexFormatByName(const char* name);

// The smallest power of two that is at least n and at least 4.
int NextPow2(int n);

// The largest number of mip levels a device texture of the image's size can hold.
int TexMaxMipLevels(int width, int height);
// The largest row count and bytes per row that mip level `level` of a format may store: the level
// of the power-of-two device texture (rows of blocks for compressed formats).
void TexLevelLimits(int format, int width, int height, int level, int& maxRows, int& maxRowBytes);

struct TexLevel {
    uint16_t Rows = 0;
    uint16_t RowBytes = 0;
    size_t DataOffset = 0;  // offset of the first row in the file image
};

struct TexFileInfo {
    int Width = 0;
    int Height = 0;
    // Per pixel format row: the levels stored (empty when the format is absent).
    std::vector<TexLevel> Levels[TexFormatCount];
    size_t ExtraOffset = 0;  // 0 = no extra data block
    size_t ExtraSize = 0;

    bool HasFormat(int format) const { return !Levels[format].empty(); }
};

// Reads and checks a whole ".tex" file image. On failure returns false and puts the reason in
// *error when given (a short English text for the log). Checked: the size of the header, all 11 bytes of the
// magic, a width and height above 0, per format a mip count no larger than the image's chain, the
// offset and every level's row header and rows inside the file, row counts and bytes per row within
// the level's limits, and the extra data block inside the file.
bool ReadTexFile(const uint8_t* data, size_t size, TexFileInfo& out, std::string* error = nullptr);

// Copies a level's rows from the file image into a locked texture level of `dstRows` rows spaced
// `pitch` bytes apart. Refuses (false, nothing copied) a level with more rows than the destination
// or rows longer than the pitch: the device level may be smaller than the file's limits allow (a
// reduced or clamped texture).
bool CopyTexLevel(const uint8_t* file, const TexLevel& level, uint8_t* dst, size_t pitch, int dstRows);

// ---- writing ----

struct TexLevelData {
    uint16_t Rows = 0;
    uint16_t RowBytes = 0;
    std::vector<uint8_t> Bytes;  // Rows x RowBytes bytes
};

struct TexFileContent {
    int Width = 0;
    int Height = 0;
    std::vector<TexLevelData> Formats[TexFormatCount];  // levels per format row, largest first
    std::vector<uint8_t> Extra;  // the extra data block (none when empty)
    bool HasExtra = false;  // write the block even when it is empty
};

// Lays the content out as a ".tex" file image: header, then the formats in row order, then the
// extra data block.
std::vector<uint8_t> WriteTexFile(const TexFileContent& content);
