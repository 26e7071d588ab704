/*
 * Creates, loads, keeps and draws textures. CreateFromFile goes through Load, which registers the
 * texture with Init, fetches the file from the pack chain and hands it to LoadFromMemory; that
 * picks a pixel format, makes the device texture and copies the mip levels in. DS->Textures and
 * DS->TextureCache refer to textures by address, so a texture must pass through Destroy, which
 * takes it out of both, before its memory goes. Draw computes one clipped quad and DrawQuad sends
 * it.
 */
#include "basic/texture/texture.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "basic/core/app_host.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_vertex.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "platform/gfx/gfx_image.h"

// PixelFormat indexes this table and DS->FormatSupported, and the rows match TexFormats one for
// one, since file entries are looked up by the same number.
const TexPixForm TexPixForms[TexFormatCount] = {
    {gfx::Format::R5G6B5, 16, 0},
    {gfx::Format::A4R4G4B4, 16, TexHasAlpha},
    {gfx::Format::A8R3G3B2, 16, TexHasAlpha},
    {gfx::Format::X8R8G8B8, 32, 0},
    {gfx::Format::A8R8G8B8, 32, TexHasAlpha},
    {gfx::Format::P8, 8, 0},
    {gfx::Format::DXT1, -1, 0},
    {gfx::Format::DXT2, -1, TexHasAlpha},
    {gfx::Format::DXT3, -1, TexHasAlpha},
    {gfx::Format::DXT4, -1, TexHasAlpha},
    {gfx::Format::DXT5, -1, TexHasAlpha},
    {gfx::Format::V8U8, 16, TexBumpMap},
    {gfx::Format::L6V5U5, 16, TexBumpMap},
    {gfx::Format::A16B16G16R16F, 64, TexHasAlpha},
    {gfx::Format::A32B32G32R32F, 128, TexHasAlpha},
    {gfx::Format::A16B16G16R16, 64, TexHasAlpha},
};

uint32_t TexDeviceFormat(DSpace* ds, int32_t pixelFormat)
{
    if (pixelFormat == TexDisplayFormat)
        return ds ? ds->DisplayFormat : uint32_t(gfx::Format::X8R8G8B8);
    if (pixelFormat < 0 || pixelFormat >= TexFormatCount)
        return gfx::Format::Unknown;
    return TexPixForms[pixelFormat].Format;
}

DTexture::~DTexture() { Destroy(); }

// Leaves the texture at the end of the list with one reference. It is appended first because
// AddRef takes it out and appends it again.
void DTexture::Init(DSpace* ds)
{
    DS = ds;
    DS->Textures.Append(this);
    RefCount = 0;
    AddRef();
}

void DTexture::AddRef()
{
    if (DS) {
        DS->Textures.Remove(this);
        DS->Textures.Append(this);
    }
    ++RefCount;
}

int32_t DTexture::Release()
{
    if (RefCount > 0)
        --RefCount;
    return RefCount;
}

// Runs twice when a failed creation calls it and delete follows, so each pointer is cleared once
// freed.
void DTexture::Destroy()
{
    delete DrawBuffer;
    DrawBuffer = nullptr;
    if (Texture)
        Texture->Release();
    Texture = nullptr;
    delete[] ExtraData;
    ExtraData = nullptr;
    ExtraSize = 0;
    if (!DS)
        return;
    if (Name[0]) {
        // The entry of this name may belong to another texture; it is erased only when it points
        // to this one.
        auto it = DS->TextureCache.find(Name);
        if (it != DS->TextureCache.end() && it->second == this)
            DS->TextureCache.erase(it);
    }
    DS->Textures.Remove(this);
}

bool DTexture::CreateDeviceTexture(uint32_t pool, uint32_t usage)
{
    if (PixelFormat != TexDisplayFormat &&
        (PixelFormat < 0 || PixelFormat >= TexFormatCount || !DS->FormatSupported[PixelFormat]))
        return false;
    if (Width <= 0 || Height <= 0)
        return false;
    // TexWidth and TexHeight stay at full size even when MipReduce shrinks the device texture,
    // because Draw divides by them.
    TexWidth = NextPow2(Width);
    TexHeight = NextPow2(Height);
    if (DS->SquareTextures)
        TexWidth = TexHeight = std::max(TexWidth, TexHeight);
    int32_t w = TexWidth >> MipReduce, h = TexHeight >> MipReduce;
    // Takes reduction back until both sides reach 4: 8 x 8 with MipReduce 2 would be 2 x 2 and
    // becomes 4 x 4 with 1.
    while (MipReduce > 0 && (w < 4 || h < 4)) {
        --MipReduce;
        w <<= 1;
        h <<= 1;
    }
    for (;;) {
        if (uint32_t(w) <= DS->MaxTextureWidth && uint32_t(h) <= DS->MaxTextureHeight)
            break;
        // Halves until the device's limits are met, as long as a level remains. A blank texture
        // has MipLevels 0 or 1, so it fails here instead of shrinking.
        ++MipReduce;
        w >>= 1;
        h >>= 1;
        if (MipReduce >= MipLevels)
            return false;
    }
    const uint32_t levels = MipLevels > 0 ? uint32_t(MipLevels - MipReduce) : 0u;
    return result::Succeeded(DS->CreateTexture(uint32_t(w), uint32_t(h), levels, usage,
                                               TexDeviceFormat(DS, PixelFormat), pool, &Texture)) &&
           Texture;
}

DTexture* DTexture::CreateBlank(DSpace* ds, int32_t width, int32_t height, int32_t pixelFormat, uint32_t pool,
                                uint32_t usage, bool mipmapped)
{
    if (!ds)
        return nullptr;
    DTexture* t = new DTexture;
    t->Init(ds);
    t->Width = width;
    t->Height = height;
    t->PixelFormat = pixelFormat;
    t->MipLevels = mipmapped ? 0 : 1;
    if (!t->CreateDeviceTexture(pool, usage)) {
        t->Destroy();
        delete t;
        return nullptr;
    }
    return t;
}

DTexture* DTexture::CreateFromFile(DSpace* ds, const char* name, uint32_t pool)
{
    if (!ds)
        return nullptr;
    DTexture* t = new DTexture;
    if (!t->Load(ds, name, pool)) {
        t->Destroy();
        delete t;
        return nullptr;
    }
    return t;
}

bool DTexture::Load(DSpace* ds, const char* name, uint32_t pool)
{
    if (!name || !name[0])
        return false;
    Init(ds);
    std::snprintf(Name, sizeof Name, "%s", name);
    char fileName[TextureNameSize + 8];
    std::snprintf(fileName, sizeof fileName, "%s.tex", Name);
    if (!PackChain)
        return false;
    std::unique_ptr<InFile> file(PackChain->OpenFile(fileName, DS->TexturePath, {.ReadWhole = true}));
    if (!file || !file->Data)
        return false;
    if (!LoadFromMemory(reinterpret_cast<const uint8_t*>(file->Data.get()), file->Size, pool))
        return false;
    // Frees the file image before the trim and the screen redraw. Bytes is final by now, so
    // CacheBytes already reports this texture's size.
    file.reset();
    DS->TrimCaches();
    DS->ResetTiming = true;
    HostDrawScreen();
    return true;
}

bool DTexture::LoadFromMemory(const uint8_t* data, size_t size, uint32_t pool)
{
    TexFileInfo info;
    std::string why;
    if (!ReadTexFile(data, size, info, &why)) {
        LogPrint("Texture '%s' refused: %s", Name, why.c_str());
        return false;
    }
    Width = info.Width;
    Height = info.Height;
    // Levels to skip: quality 0 turns a 1024-wide image into 256, quality 1 into 512.
    MipReduce = DS->TexQuality == 0 ? 2 : DS->TexQuality == 1 ? 1 : 0;

    // The first row, in table order, that is not a bump map, is in the file and that the device
    // supports: 8-bit rows first, then 32-bit, then 16-bit, then the compressed ones.
    PixelFormat = -1;
    // With DXT1 and A8R8G8B8 both in the file and supported, the 32-bit row wins. The 64-bit and
    // 128-bit rows are not tried, so a file with only those is refused.
    for (int bits : {8, 32, 16, -1}) {
        for (int f = 0; f < TexFormatCount && PixelFormat < 0; ++f)
            if (!(TexPixForms[f].Flags & TexBumpMap) && TexPixForms[f].Bits == bits && info.HasFormat(f) &&
                DS->FormatSupported[f])
                PixelFormat = f;
        if (PixelFormat >= 0)
            break;
    }
    if (PixelFormat < 0) {
        LogPrint("Texture '%s' refused: no pixel format in it that the device supports", Name);
        return false;
    }
    const std::vector<TexLevel>& levels = info.Levels[PixelFormat];
    MipLevels = int32_t(levels.size());
    if (MipReduce >= MipLevels)
        MipReduce = MipLevels - 1;

    const bool dedicated = HostIsDedicated();
    // A dedicated server makes no device texture: Texture stays null and Bytes 0, while the image
    // size and extra data are still loaded.
    if (!dedicated) {
        // A default-pool texture made without dynamic usage cannot be locked for filling, so the
        // levels go into a system-memory one first and UpdateTexture copies them over.
        const uint32_t loadPool = pool == gfx::Pool::Default ? uint32_t(gfx::Pool::SystemMem) : pool;
        if (!CreateDeviceTexture(loadPool, 0))
            return false;
        // MipReduce is read after CreateDeviceTexture, which may have changed it. With 2, file
        // level 2 becomes device level 0.
        for (int32_t i = MipReduce; i < MipLevels; ++i) {
            const uint32_t level = uint32_t(i - MipReduce);
            gfx::LockedRect lr{};
            DXCHECK(Texture->LockRect(level, &lr, nullptr, 0));
            gfx::SurfaceDesc dsc{};
            const bool described = result::Succeeded(Texture->GetLevelDesc(level, &dsc));
            const int32_t rows = described ? int32_t(gfx::RowCount(dsc.Format, dsc.Height)) : 0;
            const bool copied = lr.Pitch > 0 && CopyTexLevel(data, levels[size_t(i)], static_cast<uint8_t*>(lr.Bits),
                                                             size_t(lr.Pitch), rows);
            Texture->UnlockRect(level);
            DXCHECK(Texture->GetLevelDesc(level, &dsc));
            if (!copied) {
                // The file's level does not fit the device's level: refuse the file rather than write
                // past the locked rows.
                LogPrint("Texture '%s' refused: level %d does not fit the texture", Name, int(i));
                return false;
            }
            Bytes += int32_t(levels[size_t(i)].Rows) * lr.Pitch;
        }
        if (pool == gfx::Pool::Default) {
            gfx::Texture* staged = Texture;
            // CreateDeviceTexture writes its result into Texture, so the filled texture is held in
            // staged meanwhile and released on both paths.
            Texture = nullptr;
            if (!CreateDeviceTexture(pool, 0)) {
                staged->Release();
                return false;
            }
            DXCHECK(DS->Device->UpdateTexture(staged, Texture));
            staged->Release();
        }
    }
    if (info.ExtraOffset) {
        ExtraSize = int32_t(info.ExtraSize);
        // The added zero byte ends the data as a string and is not counted in ExtraSize.
        ExtraData = new uint8_t[info.ExtraSize + 1];
        std::memcpy(ExtraData, data + info.ExtraOffset, info.ExtraSize);
        ExtraData[info.ExtraSize] = 0;
    }
    return true;
}

void DTexture::Bind(uint32_t stage) { DS->SetTexture(stage, Texture); }

void DTexture::Draw(float x0, float y0, float x1, float y1, uint32_t colour, const gfx::Rect* clip, float su, float sv,
                    float eu, float ev, const float* depth)
{
    // Kept for DrawQuad, which can be called alone to repeat the last quad.
    DepthTest = depth != nullptr;
    if (eu < 0)
        eu = float(Width);
    if (ev < 0)
        ev = float(Height);
    if (clip) {
        const float left = float(clip->left), top = float(clip->top), right = float(clip->right),
                    bottom = float(clip->bottom);
        // Past this test the divisions below have a nonzero divisor: a left cut needs x0 < left <=
        // x1, a right cut x0 < right <= x1, and likewise for y.
        if (x1 < left || right <= x0 || y1 < top || bottom <= y0)
            return;
        // The right cut must use the uncut values, as the left cut may have changed x0 and su.
        // Screen 0..100 showing texels 0..50, cut at 20 and 80, gives texels 10..40.
        const float ox0 = x0, ox1 = x1, osu = su, oeu = eu;
        if (left > ox0) {
            x0 = left;
            su = osu + (oeu - osu) * (left - ox0) / (ox1 - ox0);
        }
        if (ox1 >= right) {
            x1 = right;
            eu = osu + (oeu - osu) * (right - ox0) / (ox1 - ox0);
        }
        const float oy0 = y0, oy1 = y1, osv = sv, oev = ev;
        if (top > oy0) {
            y0 = top;
            sv = osv + (oev - osv) * (top - oy0) / (oy1 - oy0);
        }
        if (oy1 >= bottom) {
            y1 = bottom;
            ev = osv + (oev - osv) * (bottom - oy0) / (oy1 - oy0);
        }
    }
    if (!DrawBuffer)
        DrawBuffer = new DDynVertexBuffer(DS, 4, ScreenVertexFVF, sizeof(ScreenVertex), true);
    auto* v = static_cast<ScreenVertex*>(DrawBuffer->Lock(0, 4));
    if (!v)
        return;
    const float z = depth ? *depth : 0.0f;
    // A 640-wide image sits in a 1024-wide texture, so its right edge is at 0.625; the fraction
    // holds at any MipReduce.
    const float tw = float(TexWidth), th = float(TexHeight);
    v[0] = {x0, y1, z, 1.0f, colour, su / tw, ev / th};
    v[1] = {x0, y0, z, 1.0f, colour, su / tw, sv / th};
    v[2] = {x1, y1, z, 1.0f, colour, eu / tw, ev / th};
    v[3] = {x1, y0, z, 1.0f, colour, eu / tw, sv / th};
    DrawBuffer->Unlock();
    DrawQuad();
}

void DTexture::DrawQuad()
{
    if (!DrawBuffer)
        return;
    Bind(0);
    if (DepthTest)
        DS->SetZBuffer(true, true);
    // Texel and vertex colour are multiplied, alpha too. The blend mode is not set here, so the
    // one already in force applies.
    DS->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetFVF(ScreenVertexFVF);  // also no vertex declaration and no vertex shader
    DS->SetStream(0, DrawBuffer->Buffer, sizeof(ScreenVertex));
    DS->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 2);
    if (DepthTest)
        DS->SetZBuffer(false, false);
    DS->DisableStage(0);
}
