#pragma once
// Pixel formats and image operations of the drawing device (the helpers that stood beside the device
// in the model): format sizes, conversion of pixel rows to and from 32-bit ARGB, DXT block
// compression and decompression, surface-to-surface copies with scaling and format conversion, box
// mip filtering, and saving a surface to a BMP file.
#include <cstdint>

#include "platform/gfx/gfx_device.h"

namespace gfx {

struct FormatInfo {
    uint32_t Format;
    uint32_t BitsPerPixel;  // for compressed formats: bits per pixel of the 4 x 4 blocks (4 or 8)
    bool Compressed;  // DXT: rows are rows of 4 x 4 blocks
    bool HasAlpha;
    bool Depth;  // a depth or depth-stencil format
};
// Information about a format; Format 0 (Unknown) in the result when the format is not known.
FormatInfo GetFormatInfo(uint32_t format);
// Bytes of one row of a width-pixel image (one row of blocks for compressed formats) and of a whole
// width x height image. 0 for unknown formats.
uint32_t RowBytes(uint32_t format, uint32_t width);
uint32_t RowCount(uint32_t format, uint32_t height);  // block rows for compressed formats
uint32_t ImageBytes(uint32_t format, uint32_t width, uint32_t height);

// Converts width pixels of one row (compressed: see DecodeDxt) between a format and 32-bit ARGB
// (0xAARRGGBB, in memory B, G, R, A). False when the format cannot be converted.
bool RowToArgb(uint32_t format, const void* source, uint32_t* argb, uint32_t width);
bool RowFromArgb(uint32_t format, const uint32_t* argb, void* destination, uint32_t width);

// Decodes a DXT1..DXT5 image of width x height pixels (blocks row by row, sourcePitch bytes apart)
// into ARGB rows (destPitch bytes apart). DXT2 and DXT4 are taken as premultiplied and divided out.
bool DecodeDxt(uint32_t format, const void* blocks, int32_t sourcePitch, uint32_t width, uint32_t height,
               uint32_t* argb, int32_t destPitch);
// Encodes ARGB rows into DXT1, DXT3 or DXT5 blocks (DXT2/DXT4 as DXT3/DXT5 after premultiplying).
bool EncodeDxt(uint32_t format, const uint32_t* argb, int32_t sourcePitch, uint32_t width, uint32_t height,
               void* blocks, int32_t destPitch);

// Copies the source rectangle (none = whole) of one surface into the destination rectangle of
// another, converting formats (DXT included) and scaling with point (ImageFilter::None / Point) or
// bilinear (Linear, Triangle, Box) filtering. The destination must be lockable (a texture level, an
// off-screen plain surface) or a render target. InvalidCall for bad rectangles or formats.
Code LoadSurfaceFromSurface(Surface* destination, const Rect* destRect, Surface* source, const Rect* sourceRect,
                            uint32_t filter);
// Loads a surface from ARGB pixels in memory (rows top first).
Code LoadSurfaceFromArgb(Surface* destination, const Rect* destRect, const uint32_t* argb, int32_t pitch,
                         uint32_t width, uint32_t height, uint32_t filter);
// Rebuilds levels below sourceLevel of a texture from it with a 2 x 2 box filter.
Code FilterTexture(BaseTexture* texture, uint32_t sourceLevel);
// Saves the surface's rectangle (none = whole) as a 24-bit BMP (ImageFileFormat::BMP or DIB);
// other file formats are NotAvailable. Render targets and the back buffer are read back.
Code SaveSurfaceToFile(const char* path, uint32_t fileFormat, Surface* surface, const Rect* rect);

}  // namespace gfx
