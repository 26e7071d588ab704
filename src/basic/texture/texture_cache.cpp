// The device's texture cache: textures found by name, loaded on first use and reference counted.
#include <cstring>

#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"

DTexture* DSpace::GetTexture(const char* name)
{
    if (!name)
        return nullptr;
    auto it = TextureCache.find(name);
    if (it != TextureCache.end() && it->second) {
        DTexture* t = it->second;
        t->AddRef();
        if (t->Texture)
            t->Texture->PreLoad();
        return t;
    }
    // A name that failed before is tried again: it is stored with none until a load succeeds.
    DTexture* t = DTexture::CreateFromFile(this, name, ManagedPool ? gfx::Pool::Managed : gfx::Pool::Default);
    TextureCache[name] = t;
    if (t && t->Texture)
        t->Texture->PreLoad();
    return t;
}

DTexture* ReadTextureRef(InFile* file, DSpace* ds)
{
    if (!file)
        return nullptr;
    uint8_t length[2];
    if (file->Read(length, 2) != 2)
        return nullptr;
    const int16_t n = int16_t(uint16_t(length[0] | length[1] << 8));
    if (n <= 0)
        return nullptr;
    char name[TextureNameSize] = {};
    const uint32_t kept = uint32_t(n) < TextureNameSize - 1 ? uint32_t(n) : uint32_t(TextureNameSize - 1);
    if (file->Read(name, kept) != kept)
        return nullptr;
    if (uint32_t(n) > kept)
        file->Seek(file->Tell() + (uint32_t(n) - kept));
    name[kept] = 0;
    if (!name[0] || !ds)
        return nullptr;
    return ds->GetTexture(name);
}
