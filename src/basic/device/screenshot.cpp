#include "basic/device/screenshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "platform/gfx/gfx_image.h"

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

void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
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
    Put32(h, 14 + 40 + imageBytes);  // file size
    Put32(h, 0);  // reserved
    Put32(h, 14 + 40);  // offset of the pixels
    Put32(h, 40);  // info header size
    Put32(h, uint32_t(width));
    Put32(h, uint32_t(height));  // positive: rows bottom first
    Put16(h, 1);  // planes
    Put16(h, 24);  // bits per pixel
    Put32(h, 0);  // no compression
    Put32(h, imageBytes);
    Put32(h, 2835);  // 72 dots per inch
    Put32(h, 2835);
    Put32(h, 0);  // colours used
    Put32(h, 0);  // important colours
    return h;
}

std::vector<uint8_t> DdsHeader(int width, int height)
{
    std::vector<uint8_t> h;
    Put32(h, 0x20534444);  // "DDS "
    Put32(h, 124);  // header size
    Put32(h, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    Put32(h, uint32_t(height));
    Put32(h, uint32_t(width));
    Put32(h, uint32_t(width) * 3);  // pitch
    Put32(h, 0);  // depth
    Put32(h, 0);  // mip levels
    for (int i = 0; i < 11; ++i)
        Put32(h, 0);
    Put32(h, 32);  // pixel format size
    Put32(h, 0x40);  // RGB
    Put32(h, 0);  // no four-character code
    Put32(h, 24);
    Put32(h, 0x00FF0000);  // red mask
    Put32(h, 0x0000FF00);
    Put32(h, 0x000000FF);
    Put32(h, 0);  // no alpha
    Put32(h, 0x1000);  // a texture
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
    const bool dds = kind == ImageFileKind::Dds;
    // Rows are written straight from the pixels (the stream buffers them): frames captured every
    // frame of a run are several megabytes each.
    const uint32_t rowBytes = dds ? pixelBytes : (pixelBytes + 3) & ~3u;
    const std::vector<uint8_t> header = dds ? DdsHeader(width, height) : BitmapHeader(width, height, rowBytes);
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    static const uint8_t padding[3] = {};
    for (int i = 0; i < height && ok; ++i) {
        // A bitmap's rows go bottom first.
        const int y = dds ? i : height - 1 - i;
        ok = std::fwrite(bgr + size_t(y) * pitch, 1, pixelBytes, f) == pixelBytes &&
             std::fwrite(padding, 1, rowBytes - pixelBytes, f) == rowBytes - pixelBytes;
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::remove(path);
    return ok;
}

namespace {

gfx::Surface* Scratch = nullptr;
uint32_t ScratchWidth = 0, ScratchHeight = 0;
// The device that made the scratch surface. The surface holds a reference on it, so releasing the
// surface is safe even after its device wrapper was destroyed and another one made.
gfx::Device* ScratchDevice = nullptr;

bool Report(const char* fileName, const char* what, gfx::Code code)
{
    LogPrint("Screenshot '%s' not saved: %s (0x%08X)", fileName, what, uint32_t(code));
    return false;
}

}  // namespace

gfx::Surface* ScreenshotScratchSurface() { return Scratch; }

void ReleaseScreenshotSurface()
{
    if (Scratch)
        Scratch->Release();
    Scratch = nullptr;
    ScratchWidth = ScratchHeight = 0;
    ScratchDevice = nullptr;
}

bool SaveSurface(DSpace* ds, const char* fileName, gfx::Surface* surface, const gfx::Rect* rect)
{
    if (!ds || !surface || !fileName)
        return false;
    gfx::SurfaceDesc desc{};
    gfx::Code hr = surface->GetDesc(&desc);
    if (result::Failed(hr))
        return Report(fileName, "surface->GetDesc(&desc)", hr);
    const gfx::Rect src = rect ? *rect : gfx::Rect{0, 0, int32_t(desc.Width), int32_t(desc.Height)};
    if (src.left < 0 || src.top < 0 || src.right <= src.left || src.bottom <= src.top ||
        uint32_t(src.right) > desc.Width || uint32_t(src.bottom) > desc.Height)
        return Report(fileName, "rectangle outside the surface", result::InvalidArg);
    const uint32_t bw = uint32_t(src.right - src.left), bh = uint32_t(src.bottom - src.top);
    if (Scratch && (bw != ScratchWidth || bh != ScratchHeight || ScratchDevice != ds->Device))
        ReleaseScreenshotSurface();
    if (!Scratch) {
        hr = ds->CreateImageSurface(bw, bh, gfx::Format::R8G8B8, &Scratch);
        if (result::Failed(hr) || !Scratch) {
            Scratch = nullptr;
            return Report(fileName, "DS->CreateImageSurface(bw, bh, R8G8B8, &S)", hr);
        }
        ScratchWidth = bw;
        ScratchHeight = bh;
        ScratchDevice = ds->Device;
    }
    const uint32_t filter = desc.Width == bw && desc.Height == bh ? gfx::ImageFilter::None : gfx::ImageFilter::Linear;
    hr = gfx::LoadSurfaceFromSurface(Scratch, nullptr, surface, &src, filter);
    if (result::Failed(hr))
        return Report(fileName, "LoadSurfaceFromSurface(S, NULL, surf, &src)", hr);

    const ImageFileKind kind = ImageFileKindFromName(fileName);
    if (kind == ImageFileKind::None)
        return false;
    gfx::LockedRect lr{};
    hr = Scratch->LockRect(&lr, nullptr, gfx::Lock::ReadOnly);
    if (result::Failed(hr) || !lr.Bits)
        return Report(fileName, "S->LockRect", hr);
    const bool written =
        WriteImageFile(fileName, kind, int(bw), int(bh), static_cast<const uint8_t*>(lr.Bits), size_t(lr.Pitch));
    Scratch->UnlockRect();
    if (!written)
        return Report(fileName, "the file cannot be written", result::Fail);
    return true;
}

bool DSpace::SaveScreenshot(const char* fileName, const gfx::Rect* rect)
{
    return SaveSurface(this, fileName, BackBuffer, rect);
}
