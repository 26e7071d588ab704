#pragma once
// Screenshots and image surfaces: a surface of the device (usually the back buffer) saved to an
// image file whose kind follows from the name.
//
// Image files written from 24-bit pixels (rows top first, blue, green, red in memory): Windows
// bitmaps (".bmp"), device-independent bitmaps (".dib", the same file layout) and DirectDraw
// surfaces (".dds", uncompressed 24-bit RGB). The screenshot saver picks the kind from the name.
#include <cstddef>
#include <cstdint>

enum class ImageFileKind { None, Bmp, Dib, Dds };

// The kind chosen by the first of ".bmp", ".dib", ".dds" (tested in that order, case-sensitive)
// found anywhere in the name; None when the name holds none of them.
ImageFileKind ImageFileKindFromName(const char* name);

// Writes the image; false when the file cannot be written completely (a partly written file is
// removed). width and height must be above 0; pitch is the bytes from one source row to the next.
bool WriteImageFile(const char* path, ImageFileKind kind, int width, int height, const uint8_t* bgr, size_t pitch);
