#include "basic/device/screenshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

ImageFileKind ImageFileKindFromName(const char* name)
{
    if (!name)
        return ImageFileKind::None;
    if (std::strstr(name, ".bmp"))
        return ImageFileKind::Bmp;
    if (std::strstr(name, ".dib"))
        return ImageFileKind::Dib;
    if (std::strstr(name, ".dds"))
        return ImageFileKind::Dds;
    return ImageFileKind::None;
}

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// The bitmap file header and info header of a bottom-up 24-bit bitmap.
std::vector<uint8_t> BitmapHeader(int width, int height, uint32_t rowBytes)
{
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    std::vector<uint8_t> h;
    h.push_back('B');
    h.push_back('M');
    Put32(h, 14 + 40 + imageBytes);   // file size
    Put32(h, 0);                      // reserved
    Put32(h, 14 + 40);                // offset of the pixels
    Put32(h, 40);                     // info header size
    Put32(h, uint32_t(width));
    Put32(h, uint32_t(height));       // positive: rows bottom first
    Put16(h, 1);                      // planes
    Put16(h, 24);                     // bits per pixel
    Put32(h, 0);                      // no compression
    Put32(h, imageBytes);
    Put32(h, 2835);                   // 72 dots per inch
    Put32(h, 2835);
    Put32(h, 0);                      // colours used
    Put32(h, 0);                      // important colours
    return h;
}

std::vector<uint8_t> DdsHeader(int width, int height)
{
    std::vector<uint8_t> h;
    Put32(h, 0x20534444);             // "DDS "
    Put32(h, 124);                    // header size
    Put32(h, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);   // caps, height, width, pitch, pixel format
    Put32(h, uint32_t(height));
    Put32(h, uint32_t(width));
    Put32(h, uint32_t(width) * 3);    // pitch
    Put32(h, 0);                      // depth
    Put32(h, 0);                      // mip levels
    for (int i = 0; i < 11; ++i)
        Put32(h, 0);
    Put32(h, 32);                     // pixel format size
    Put32(h, 0x40);                   // RGB
    Put32(h, 0);                      // no four-character code
    Put32(h, 24);
    Put32(h, 0x00FF0000);             // red mask
    Put32(h, 0x0000FF00);
    Put32(h, 0x000000FF);
    Put32(h, 0);                      // no alpha
    Put32(h, 0x1000);                 // a texture
    for (int i = 0; i < 4; ++i)
        Put32(h, 0);
    return h;
}

}  // namespace

bool WriteImageFile(const char* path, ImageFileKind kind, int width, int height, const uint8_t* bgr, size_t pitch)
{
    if (!path || kind == ImageFileKind::None || width <= 0 || height <= 0 || !bgr)
        return false;
    const uint32_t pixelBytes = uint32_t(width) * 3;
    std::vector<uint8_t> file;
    if (kind == ImageFileKind::Dds) {
        file = DdsHeader(width, height);
        for (int y = 0; y < height; ++y)
            file.insert(file.end(), bgr + size_t(y) * pitch, bgr + size_t(y) * pitch + pixelBytes);
    } else {
        const uint32_t rowBytes = (pixelBytes + 3) & ~3u;
        file = BitmapHeader(width, height, rowBytes);
        for (int y = height - 1; y >= 0; --y) {
            file.insert(file.end(), bgr + size_t(y) * pitch, bgr + size_t(y) * pitch + pixelBytes);
            file.resize(file.size() + (rowBytes - pixelBytes), 0);
        }
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::remove(path);
    return ok;
}
