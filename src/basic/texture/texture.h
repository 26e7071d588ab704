#pragma once
// DTexture: the program's texture. A device texture with its name, sizes, pixel format and byte
// count, kept in the device's least-recently-used texture list and, when it came from a ".tex" file,
// in the device's texture cache by name (DSpace::GetTexture). Files are found along DS->TexturePath
// through the pack chain, reduced by the texture-detail setting and counted against the texture
// budget. A texture can also be made blank (render targets, printed text, generated images).
// Two-dimensional drawing of a texture rectangle is part of the class.
#include <cstdint>

#include "basic/device/cache_item.h"
#include "basic/formats/tex_file.h"
#include "platform/gfx/gfx_device.h"

class DSpace;
class DDynVertexBuffer;
class InFile;

inline constexpr int TextureNameSize = 260;

// A pixel format row: the device format, bits per pixel (-1 for compressed) and flags (TexHasAlpha,
// TexBumpMap), in the order of the file's format entries.
struct TexPixForm {
    uint32_t Format;
    int32_t Bits;
    uint32_t Flags;
};
extern const TexPixForm TexPixForms[TexFormatCount];

// The device format of a pixel format code (a row, or TexDisplayFormat for the display's).
uint32_t TexDeviceFormat(DSpace* ds, int32_t pixelFormat);

class DTexture : public DCacheItem {
public:
    ~DTexture() override;

    // Allocates a texture and loads the file name + ".tex"; none (and nothing kept) on any failure.
    static DTexture* CreateFromFile(DSpace* ds, const char* name, uint32_t pool);
    // A texture with no contents: mipmapped gives a full chain. None when it cannot be made.
    static DTexture* CreateBlank(DSpace* ds, int32_t width, int32_t height, int32_t pixelFormat, uint32_t pool,
                                 uint32_t usage, bool mipmapped);

    // Moves the texture to the most recently used end of DS->Textures and adds a reference.
    void AddRef();
    // Drops a reference (never below 0) and returns the count. The texture stays in memory until the
    // caches are trimmed or freed.
    int32_t Release();
    // Frees the draw buffer, the device texture and the extra data, and leaves the cache and the list.
    void Destroy() override;
    int64_t CacheBytes() const override { return Bytes; }

    void Bind(uint32_t stage);
    // Draws texels (su, sv)-(eu, ev) of the image (negative eu / ev: the image's width / height) into
    // the screen rectangle (x0, y0)-(x1, y1), modulated by the packed colour, optionally clipped to an
    // integer rectangle and at a depth (with the Z test on).
    void Draw(float x0, float y0, float x1, float y1, uint32_t colour, const gfx::Rect* clip = nullptr, float su = 0,
              float sv = 0, float eu = -1, float ev = -1, const float* depth = nullptr);
    void DrawQuad();

    DSpace* DS = nullptr;
    char Name[TextureNameSize] = {};
    int32_t Width = 0, Height = 0;
    int32_t PixelFormat = 0;
    int32_t MipLevels = 0;
    int32_t MipReduce = 0;
    int32_t Bytes = 0;
    uint8_t* ExtraData = nullptr;
    int32_t ExtraSize = 0;
    int32_t TexWidth = 0, TexHeight = 0;
    gfx::Texture* Texture = nullptr;
    DDynVertexBuffer* DrawBuffer = nullptr;
    bool DepthTest = false;

    // Exposed for the tests: the steps of creation and loading.
    void Init(DSpace* ds);
    bool CreateDeviceTexture(uint32_t pool, uint32_t usage);
    bool Load(DSpace* ds, const char* name, uint32_t pool);
    // Loads from a file image already in memory (Load's steps 3 to 10).
    bool LoadFromMemory(const uint8_t* data, size_t size, uint32_t pool);

private:
    DTexture() = default;
};

// Reads a texture reference from a binary file: a signed 16-bit length and that many characters of a
// name; returns DS->GetTexture(name), none for an empty name. A negative length, or a reference cut
// short by the end of the file, reads nothing more and gives none; characters beyond the name
// buffer's 259 are skipped.
DTexture* ReadTextureRef(InFile* file, DSpace* ds);
