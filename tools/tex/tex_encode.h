#pragma once
// Turns an 8-bit RGBA image into the pixel rows of every ".tex" pixel format, with a box-filtered
// mip chain. Used by the texture writer tool (ulvax-tex) and by the tests that make texture files.
#include <cstdint>
#include <vector>

#include "basic/formats/tex_file.h"

// An image of Width x Height pixels, 4 bytes each in the order red, green, blue, alpha.
struct RgbaImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;

    uint8_t* At(int x, int y) { return &Pixels[(size_t(y) * Width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &Pixels[(size_t(y) * Width + x) * 4]; }
};

// The next smaller mip level: half the size (at least 1), each pixel the average of its 2 x 2
// (or 2 x 1, 1 x 2) source pixels.
RgbaImage HalveImage(const RgbaImage& image);

// The rows of one level in the given pixel format row:
// - R5G6B5, A4R4G4B4, A8R3G3B2, X8R8G8B8, A8R8G8B8: the colour packed as the format says, stored
//   little-endian (A8R8G8B8 is blue, green, red, alpha in memory);
// - P8: the pixel's luminance as the index;
// - DXT1..DXT5: 4 x 4 blocks (DXT2 and DXT4 with the colour premultiplied by alpha);
// - V8U8, L6V5U5: signed U from red and V from green (a normal map's x and y), L from blue;
// - A16B16G16R16F, A32B32G32R32F, A16B16G16R16: red, green, blue, alpha as half floats, floats or
//   16-bit integers.
TexLevelData EncodeLevel(const RgbaImage& image, int format);

// Adds `levels` mip levels of the image in the format to the content (0 = the full chain down to
// 1 x 1). The content's width and height are set from the image.
void AddFormat(TexFileContent& content, const RgbaImage& image, int format, int levels);

// The half float nearest to a float (round to nearest even, infinities and NaN kept).
uint16_t FloatToHalf(float value);
