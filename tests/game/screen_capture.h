#pragma once
// The presented screen of a game test, read back from the device's back buffer (which keeps it after
// a present).
#include "basic/device/dspace.h"
#include "platform/gfx/gfx_image.h"
#include "support/png_image.h"

inline ulvax::test::ArgbImage Screen(DSpace* ds)
{
    ulvax::test::ArgbImage image;
    gfx::SurfaceDesc desc{};
    ds->BackBuffer->GetDesc(&desc);
    gfx::LockedRect lr{};
    if (ds->BackBuffer->LockRect(&lr, nullptr, gfx::Lock::ReadOnly) < 0)
        return image;
    image.Width = int(desc.Width);
    image.Height = int(desc.Height);
    image.Pixels.resize(size_t(desc.Width) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y)
        gfx::RowToArgb(desc.Format, static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch,
                       image.Pixels.data() + size_t(y) * desc.Width, desc.Width);
    ds->BackBuffer->UnlockRect();
    return image;
}
