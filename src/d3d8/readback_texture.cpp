/*
 * Keeps a lockable texture that grows on demand and hands out its bits. Reserve has to come before
 * Lock, because there is no surface until a size is asked for. A lock is remembered, so repeated
 * calls to Lock return the same bits until Unlock.
 */
#include "d3d8/readback_texture.h"

#include "basic/core/failure.h"
#include "basic/device/dspace.h"

bool Is32BitFormat(uint32_t format) { return format == gfx::Format::A8R8G8B8 || format == gfx::Format::X8R8G8B8; }

DReadbackTexture* DReadbackTexture::Create(DSpace* ds, int32_t stepWidth, int32_t stepHeight, uint32_t format)
{
    auto* t = new DReadbackTexture;
    t->DS = ds;
    t->Format = format ? format : ds->DisplayFormat;
    t->Is32Bit = Is32BitFormat(t->Format);
    t->StepWidth = stepWidth > 0 ? stepWidth : 1;
    t->StepHeight = stepHeight > 0 ? stepHeight : 1;
    return t;
}

bool DReadbackTexture::Reserve(int32_t width, int32_t height)
{
    if (width <= Width && height <= Height)
        return true;
    // Starts from the present size, so a side never shrinks: with a step of 128, a width of 300
    // gives 384. The new texture does not take over the old pixels, and bits from an earlier Lock
    // are no longer valid.
    int32_t w = Width, h = Height;
    while (w < width)
        w += StepWidth;
    while (h < height)
        h += StepHeight;
    Unlock();
    Release();
    Width = Height = 0;
    DXCheck(DS->CreateTexture(uint32_t(w), uint32_t(h), 1, 0, Format, gfx::Pool::Managed, &Texture),
            "DS->CreateTexture(bw, bh, 1, 0, Format, D3DPOOL_MANAGED, &Texture)", __FILE__, __LINE__);
    DXCheck(Texture->GetSurfaceLevel(0, &Surface), "Texture->GetSurfaceLevel(0, &Surface)", __FILE__, __LINE__);
    Width = w;
    Height = h;
    return true;
}

void* DReadbackTexture::Lock(int32_t* pitch)
{
    if (!LockBits && Surface) {
        gfx::LockedRect locked{};
        DXCheck(Surface->LockRect(&locked, nullptr, 0), "Surface->LockRect(&LockedRect, NULL, 0)", __FILE__, __LINE__);
        LockPitch = locked.Pitch;
        LockBits = locked.Bits;
    }
    if (pitch)
        *pitch = LockPitch;
    return LockBits;
}

void DReadbackTexture::Unlock()
{
    if (!LockBits)
        return;
    Surface->UnlockRect();
    LockBits = nullptr;
}

void DReadbackTexture::Release()
{
    // Needs the surface unlocked first, as Reserve and the destructor do.
    if (Surface)
        Surface->Release();
    if (Texture)
        Texture->Release();
    Surface = nullptr;
    Texture = nullptr;
}
