#pragma once
// Screenshots and image surfaces: a surface of the device (usually the back buffer) saved to an
// image file whose kind follows from the name.
//
// Image files written from 24-bit pixels (rows top first, blue, green, red in memory): Windows
// bitmaps (".bmp"), device-independent bitmaps (".dib", the same file layout) and DirectDraw
// surfaces (".dds", uncompressed 24-bit RGB). The screenshot saver picks the kind from the name.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/gfx_device.h"

class DSpace;

enum class ImageFileKind { None, Bmp, Dib, Dds };

// The kind chosen by the first of ".bmp", ".dib", ".dds" (tested in that order, case-sensitive)
// found anywhere in the name; None when the name holds none of them.
ImageFileKind ImageFileKindFromName(const char* name);

// Writes the image; false when the file cannot be written completely (a partly written file is
// removed). width and height must be above 0; pitch is the bytes from one source row to the next.
bool WriteImageFile(const char* path, ImageFileKind kind, int width, int height, const uint8_t* bgr, size_t pitch);

// Copies the rectangle (none: the whole surface) of a device surface into the scratch image surface
// (24-bit, kept between calls and made again when a save needs another size) and writes it to the
// file, whose kind follows from the name (ImageFileKindFromName). A name of no known kind writes
// nothing and reports nothing. The program's screenshot is DSpace::SaveScreenshot(name, rect), which
// saves the back buffer this way.
// A surface that cannot be made, copied or written is logged and false is returned: a screenshot into
// a full or read-only folder must not end the game.
bool SaveSurface(DSpace* ds, const char* fileName, gfx::Surface* surface, const gfx::Rect* rect);

// The scratch surface (none before the first save) and its release. The surface holds a reference on
// its device: shutdown releases it before the device wrapper is destroyed, so the device is freed.
gfx::Surface* ScreenshotScratchSurface();
void ReleaseScreenshotSurface();
