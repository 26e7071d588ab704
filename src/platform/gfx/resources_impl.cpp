// Vertex and index buffers, textures, surfaces, queries and vertex declarations of the drawing device.
// Every lockable resource keeps a shadow copy in the model's byte layout; unlocking hands the locked
// part to the back end (gl_resources.cpp uploads it to OpenGL).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/gfx/device_impl.h"
#include "platform/gfx/gfx_image.h"

namespace gfx {

// ---- formats ------------------------------------------------------------------------------------------

bool GetGlFormat(uint32_t format, bool s3tc, GlFormat& g)
{
    // Start from defaults, because an unknown format returns false without touching g again and
    // the caller's old values must not linger.
    g = GlFormat{};
    // Sets which stored channel or constant each sampled component reads. Every case must call it
    // after its g = {...}, since that assignment replaces the whole struct, swizzle and flags
    // included.
    auto swz = [&](GLint r, GLint gg, GLint b, GLint a) {
        g.Swizzle[0] = r;
        g.Swizzle[1] = gg;
        g.Swizzle[2] = b;
        g.Swizzle[3] = a;
    };
    switch (format) {
    case Format::A8R8G8B8: g = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; break;
    case Format::X8R8G8B8:
        g = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case Format::A8B8G8R8: g = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case Format::X8B8G8R8:
        g = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case Format::R5G6B5: g = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    // With GL_BGRA the REV type puts blue in the lowest five bits and alpha in the top bit, which
    // is how a 16-bit A1R5G5B5 word is laid out.
    case Format::A1R5G5B5: g = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case Format::X1R5G5B5:
        g = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case Format::A4R4G4B4: g = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    case Format::X4R4G4B4:
        g = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case Format::A8R3G3B2:
    case Format::R3G3B2:
        // The packed 3-3-2 colour is not passed to GL as it is: ViaArgb marks that the texels go
        // up as 32-bit BGRA instead.
        g = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        g.ViaArgb = true;
        break;
    case Format::A8:
        // Alpha alone is stored in the red channel, and the swizzle makes it sample as (0, 0, 0,
        // A).
        g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swz(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case Format::L8:
        g = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swz(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case Format::A8L8:
        // The low byte, luminance, lands in red and the high byte, alpha, in green; the swizzle
        // spreads red over the three colours.
        g = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        swz(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    // Signed bump formats: the sampled value is (U, V, [L,] 1) with U and V in -1..1.
    case Format::V8U8:
        g = {GL_RG8_SNORM, GL_RG, GL_BYTE};
        swz(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case Format::L6V5U5:
        // GL is given four signed bytes per texel here, wider than the 16-bit packed source, so
        // the texels cannot be uploaded straight from the shadow copy.
        g = {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE};
        swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case Format::A16B16G16R16: g = {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT}; break;
    case Format::A16B16G16R16F: g = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}; break;
    case Format::A32B32G32R32F: g = {GL_RGBA32F, GL_RGBA, GL_FLOAT}; break;
    case Format::R32F:
        g = {GL_R32F, GL_RED, GL_FLOAT};
        // The channels the format lacks sample as 1, not as the 0 that GL gives for missing green
        // and blue.
        swz(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case Format::R16F:
        g = {GL_R16F, GL_RED, GL_HALF_FLOAT};
        swz(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case Format::DXT1:
        g = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
        g.Compressed = true;
        break;
    case Format::DXT2:
    case Format::DXT3:
        // DXT2 differs from DXT3 only in having its colours premultiplied by alpha; the blocks are
        // the same, so one GL format serves both. DXT4 and DXT5 pair up likewise.
        g = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
        g.Compressed = true;
        break;
    case Format::DXT4:
    case Format::DXT5:
        g = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
        g.Compressed = true;
        break;
    case Format::D16:
        g = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
        g.Depth = true;
        break;
    case Format::D24S8:
    case Format::D24X8:
        // D24X8 shares the format with stencil, so its unused eight bits become a stencil part
        // that nothing asked for.
        g = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
        g.Depth = true;
        break;
    case Format::D32:
        g = {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        g.Depth = true;
        break;
    default: return false;
    }
    if (g.Compressed && !s3tc) {
        // Decompressed on upload when the GL lacks S3TC.
        g = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        // Must follow the assignment above, which has also put Compressed back to its default; the
        // format now counts as an ordinary 32-bit one for GL, while the shadow keeps its blocks.
        g.ViaArgb = true;
    }
    return true;
}

// ---- buffers ------------------------------------------------------------------------------------------

namespace {

// Shared by both buffer classes. It hands out a pointer into the shadow copy and records the
// range, which UnlockBuffer later uploads. A buffer takes one lock at a time, and a failed call
// leaves *data null whenever data itself is given.
template <typename B> Code LockBuffer(B& b, uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (!data)
        return result::InvalidCall;
    *data = nullptr;
    if (b.Locked || offset > b.Desc.Size)
        return result::InvalidCall;
    // Size 0 means up to the end: in a buffer of 100 bytes, offset 40 gives 60. An offset equal to
    // the buffer's size is accepted and gives an empty lock.
    if (size == 0)
        size = b.Desc.Size - offset;
    // Compared by subtraction because offset + size could wrap around in 32 bits; offset is
    // already known not to exceed the buffer's size.
    if (size > b.Desc.Size - offset)
        return result::InvalidCall;
    b.Locked = true;
    b.LockOffset = offset;
    b.LockSize = size;
    b.LockFlags = flags;
    *data = b.Data.data() + offset;
    return result::Ok;
}

// Ends the lock and sends the recorded range to the back end. The shadow is the lasting copy, so
// the pointer the caller got must not be written through after this.
template <typename B> Code UnlockBuffer(B& b)
{
    if (!b.Locked)
        return result::InvalidCall;
    b.Locked = false;
    // Nothing was changed, or the range is empty, so there is nothing to upload.
    if ((b.LockFlags & Lock::ReadOnly) || b.LockSize == 0)
        return result::Ok;
    // The whole shadow goes along with the range, not a pointer to the range's start. The last
    // argument is true when the lock was a Discard or covered the entire buffer, so the old
    // contents need not be kept.
    b.Dev->UploadBuffer(b.Name, b.Desc.Size, b.Desc.Usage, b.Data.data(), b.LockOffset, b.LockSize,
                        (b.LockFlags & Lock::Discard) || b.LockSize == b.Desc.Size);
    return result::Ok;
}

// Common part of both constructors. A constructor cannot return a code, so the back end's result
// is left in Made for the creator to check. The device reference and the resource count taken here
// are given back in the destructors.
template <typename B> void MakeBuffer(B& b)
{
    // Zeroed before the storage is made, since the back end is handed this memory as the initial
    // contents.
    b.Data.assign(b.Desc.Size, 0);
    b.Made = b.Dev->MakeBufferStorage(b.Name, b.Desc.Size, b.Desc.Usage, b.Data.data());
    b.Dev->AddRef();
    b.Dev->ResourceCreated(b.Desc.Pool == Pool::Default);
}

}  // namespace

VertexBufferImpl::VertexBufferImpl(DeviceImpl* dev, const VertexBufferDesc& desc) : Dev(dev), Desc(desc)
{
    MakeBuffer(*this);
}
VertexBufferImpl::~VertexBufferImpl()
{
    // A buffer can be bound to several streams at once, so all are searched; one left behind would
    // point at freed memory at the next draw.
    for (auto& s : Dev->Streams)
        if (s.Buffer == this)
            s.Buffer = nullptr;
    Dev->DeleteBufferStorage(Name);
    Dev->ResourceDestroyed(Desc.Pool == Pool::Default);
    // Comes last: this may be the reference that keeps the device alive, and the lines above still
    // use it.
    Dev->Release();
}
Code VertexBufferImpl::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    return LockBuffer(*this, offset, size, data, flags);
}
Code VertexBufferImpl::Unlock() { return UnlockBuffer(*this); }

IndexBufferImpl::IndexBufferImpl(DeviceImpl* dev, const IndexBufferDesc& desc) : Dev(dev), Desc(desc)
{
    MakeBuffer(*this);
}
IndexBufferImpl::~IndexBufferImpl()
{
    if (Dev->Indices == this)
        Dev->Indices = nullptr;
    Dev->DeleteBufferStorage(Name);
    Dev->ResourceDestroyed(Desc.Pool == Pool::Default);
    Dev->Release();
}
Code IndexBufferImpl::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    return LockBuffer(*this, offset, size, data, flags);
}
Code IndexBufferImpl::Unlock()
{
    // Done before UnlockBuffer, which clears Locked. A read-only lock cannot have changed any
    // index.
    if (Locked && !(LockFlags & Lock::ReadOnly)) {
        const uint32_t size = Desc.Format == Format::Index32 ? 4 : 2;
        // Bytes to indices: with 16-bit indices, an offset of 12 and a size of 6 scan indices 6, 7
        // and 8.
        const uint32_t m = ScanMax(LockOffset / size, LockSize / size);
        // Without Discard the rest of the buffer is still in use, so the maximum can only grow. It
        // is an upper bound: overwriting the largest index 90 with 50 leaves MaxIndex at 90 until
        // a Discard lock starts it afresh.
        MaxIndex = (LockFlags & Lock::Discard) ? m : std::max(MaxIndex, m);
    }
    return UnlockBuffer(*this);
}

// Finds the largest index in a range of the shadow copy, stopping at the end of the data; an empty
// range gives 0.
uint32_t IndexBufferImpl::ScanMax(uint32_t start, uint32_t count) const
{
    uint32_t m = 0;
    if (Desc.Format == Format::Index32) {
        for (uint32_t i = start; i < start + count && (i + 1) * 4 <= Data.size(); ++i) {
            uint32_t v;
            // Copied out because the shadow is a plain byte array, so reading it through a wider
            // pointer type would not be valid.
            std::memcpy(&v, Data.data() + size_t(i) * 4, 4);
            m = std::max(m, v);
        }
    } else {
        for (uint32_t i = start; i < start + count && (i + 1) * 2 <= Data.size(); ++i) {
            uint16_t v;
            std::memcpy(&v, Data.data() + size_t(i) * 2, 2);
            m = std::max(m, uint32_t(v));
        }
    }
    return m;
}

// ---- textures -----------------------------------------------------------------------------------------

TextureStore::TextureStore(DeviceImpl* dev, bool cube, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                           uint32_t format, uint32_t pool)
    : Dev(dev), Cube(cube), Width(width), Height(height), Levels(levels), Usage(usage), Format(format), Pool(pool)
{
    // Zero levels asks for the full chain down to 1x1, counted along the longer side: 256x64 is
    // halved 8 times and gets 9 levels.
    if (Levels == 0) {
        Levels = 1;
        for (uint32_t s = std::max(width, height); s > 1; s >>= 1)
            ++Levels;
    }
}

TextureStore::~TextureStore()
{
    Dev->DeleteTextureStorage(*this);
    Dev->ResourceDestroyed(CountsAsDefault);
}

// Must succeed before the store is used: it settles the GL format, sizes the per-level arrays and
// then has the back end make the storage. The order matters, as the back end gets the store with
// its format and shadows ready.
Code TextureStore::Init()
{
    if (!GetGlFormat(Format, Dev->S3tc, Gl))
        return result::NotAvailable;
    const uint32_t faces = Cube ? 6 : 1;
    Shadows.resize(size_t(faces) * Levels);
    LockedFlags.assign(size_t(faces) * Levels, 0);
    LockedRects.resize(size_t(faces) * Levels);
    // Render targets and depth textures start without shadow memory. Lock fills in a target's
    // shadow on demand, and an empty shadow is what tells Upload to skip a level.
    if (!IsRenderTarget() && !Gl.Depth)
        for (uint32_t f = 0; f < faces; ++f)
            for (uint32_t l = 0; l < Levels; ++l)
                Shadow(f, l).assign(ImageBytes(Format, LevelWidth(l), LevelHeight(l)), 0);
    // Remembered so that the destructor reports the texture under the same heading it was counted
    // under here.
    CountsAsDefault = Pool == Pool::Default;
    Dev->ResourceCreated(CountsAsDefault);
    return Dev->MakeTextureStorage(*this);
}

void TextureStore::FillDesc(uint32_t level, SurfaceDesc* d) const
{
    *d = SurfaceDesc{Format, ResourceType::Surface, Usage, Pool, 0, 0, LevelWidth(level), LevelHeight(level)};
}

// Gives access to one level of one face through its shadow copy. Each level has its own lock, so
// different levels or faces may be held together.
Code TextureStore::Lock(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags)
{
    if (!locked || level >= Levels || face >= (Cube ? 6u : 1u) || Gl.Depth)
        return result::InvalidCall;
    // Levels of one face lie side by side: with 3 levels, face 2 level 1 is entry 7.
    const size_t i = size_t(face) * Levels + level;
    if (LockedFlags[i])
        return result::InvalidCall;
    const uint32_t w = LevelWidth(level), h = LevelHeight(level);
    Rect r = rect ? *rect : Rect{0, 0, int32_t(w), int32_t(h)};
    // The signs are checked first, because the casts would turn a negative edge into a huge
    // unsigned one. Empty rectangles are refused too.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > w ||
        uint32_t(r.bottom) > h)
        return result::InvalidCall;
    FormatInfo fi = GetFormatInfo(Format);
    // Compressed data can only be addressed by whole 4x4 blocks, so the left and top edges must be
    // multiples of 4; the right and bottom edges are left unchecked.
    if (fi.Compressed && ((r.left & 3) || (r.top & 3)))
        return result::InvalidCall;
    if (IsRenderTarget()) {
        // The read-back fills every byte, so the buffer of an earlier lock serves as it is.
        std::vector<uint8_t>& shadow = Shadow(face, level);
        // Takes over the device's spare buffer to save an allocation. The resize must come before
        // ReadBack, which does nothing for an empty shadow.
        shadow.swap(Dev->ReadBackMemory);
        shadow.resize(ImageBytes(Format, w, h));
        ReadBack(face, level);
    }
    // LockHeld keeps the entry nonzero for a writable lock as well, as zero means unlocked.
    LockedFlags[i] = uint8_t(TextureStore::LockHeld | ((flags & Lock::ReadOnly) ? TextureStore::LockReadOnly : 0));
    LockedRects[i] = r;
    const uint32_t pitch = RowBytes(Format, w);
    // A row of compressed data covers four lines of pixels, so top 8 is row 2.
    const uint32_t rowIndex = fi.Compressed ? uint32_t(r.top) / 4 : uint32_t(r.top);
    // A DXT1 block takes 8 bytes and the others 16. For left 8 that makes 16 bytes in DXT1 and 32
    // in DXT5; a 32-bit format also gives 32.
    const uint32_t colBytes =
        fi.Compressed ? uint32_t(r.left) / 4 * (fi.BitsPerPixel == 4 ? 8 : 16) : uint32_t(r.left) * fi.BitsPerPixel / 8;
    // The pitch is that of the full level even for a partial rectangle, so callers must step by it
    // and not by the rectangle's width.
    locked->Pitch = int32_t(pitch);
    locked->Bits = Shadow(face, level).data() + size_t(rowIndex) * pitch + colBytes;
    return result::Ok;
}

Code TextureStore::Unlock(uint32_t face, uint32_t level)
{
    if (level >= Levels || face >= (Cube ? 6u : 1u))
        return result::InvalidCall;
    const size_t i = size_t(face) * Levels + level;
    if (!LockedFlags[i])
        return result::InvalidCall;
    // A read-only lock changed nothing: the texture keeps its pixels without an upload.
    const bool readOnly = (LockedFlags[i] & TextureStore::LockReadOnly) != 0;
    LockedFlags[i] = 0;
    // Has to happen before the target's buffer is given away below, since the upload reads from
    // it.
    if (!readOnly)
        Upload(face, level);
    if (IsRenderTarget()) {
        // A render target keeps no copy between locks; its buffer serves the next lock of any target.
        std::vector<uint8_t>& shadow = Shadow(face, level);
        // The device keeps whichever buffer is larger, so the spare one grows to the biggest
        // target locked so far.
        if (shadow.capacity() > Dev->ReadBackMemory.capacity())
            shadow.swap(Dev->ReadBackMemory);
        // Swapping with an empty temporary frees the memory, which clear() would not do, and
        // leaves the shadow empty so that UploadAll passes over this target.
        std::vector<uint8_t>().swap(shadow);
    }
    return result::Ok;
}

void TextureStore::Upload(uint32_t face, uint32_t level)
{
    if (!Gl.Depth && !Shadow(face, level).empty())
        Dev->UploadTextureLevel(*this, face, level);
}

void TextureStore::UploadAll()
{
    for (uint32_t f = 0; f < (Cube ? 6u : 1u); ++f)
        for (uint32_t l = 0; l < Levels; ++l)
            Upload(f, l);
}

void TextureStore::ReadBack(uint32_t face, uint32_t level)
{
    if (!Shadow(face, level).empty())
        Dev->ReadTextureLevel(*this, face, level);
}

namespace {
// The end of a texture: no stage refers to it any more, its store goes and the device loses the
// texture's reference.
void DropTexture(BaseTexture* texture, TextureStore* store)
{
    // Fetched first, because the store is deleted before the device is released; the store's
    // destructor still calls the device.
    DeviceImpl* dev = store->Dev;
    for (auto& t : dev->Textures)
        if (t == texture)
            t = nullptr;
    delete store;
    dev->Release();
}
}  // namespace

TextureImpl::~TextureImpl() { DropTexture(this, Store); }
void TextureImpl::GenerateMipSubLevels() { FilterTexture(this, 0); }
Code TextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc)
{
    if (!desc || level >= Store->Levels)
        return result::InvalidCall;
    Store->FillDesc(level, desc);
    return result::Ok;
}

namespace {
// Makes a new surface on every call, so asking twice for one level gives two objects. They share
// the lock state, which lives in the store. The reference on the container keeps that store alive
// as long as the surface; ~SurfaceImpl gives back both references.
SurfaceImpl* LevelSurface(DeviceImpl* dev, BaseTexture* container, TextureStore* store, uint32_t face, uint32_t level)
{
    auto* s = new SurfaceImpl(dev, SurfaceImpl::Kind::TextureLevel, store->LevelWidth(level), store->LevelHeight(level),
                              store->Format, store->Usage);
    dev->AddRef();
    s->Container = container;
    container->AddRef();
    s->Store = store;
    s->Face = face;
    s->Level = level;
    s->Pool = store->Pool;
    return s;
}
}  // namespace

Code TextureImpl::GetSurfaceLevel(uint32_t level, Surface** surface)
{
    if (!surface || level >= Store->Levels)
        return result::InvalidCall;
    *surface = LevelSurface(Store->Dev, this, Store, 0, level);
    return result::Ok;
}

CubeTextureImpl::~CubeTextureImpl() { DropTexture(this, Store); }
void CubeTextureImpl::GenerateMipSubLevels() { FilterTexture(this, 0); }
Code CubeTextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc)
{
    if (!desc || level >= Store->Levels)
        return result::InvalidCall;
    Store->FillDesc(level, desc);
    return result::Ok;
}
Code CubeTextureImpl::GetCubeMapSurface(uint32_t face, uint32_t level, Surface** surface)
{
    if (!surface || level >= Store->Levels || face >= 6)
        return result::InvalidCall;
    *surface = LevelSurface(Store->Dev, this, Store, face, level);
    return result::Ok;
}

// ---- surfaces -----------------------------------------------------------------------------------------

SurfaceImpl::~SurfaceImpl()
{
    Dev->DeleteDepthStorage(*this);
    if (OwnsStore)
        delete Store;
    // May destroy the texture and its store, which need the device, so the surface's own device
    // reference is dropped only afterwards.
    if (Container)
        Container->Release();
    Dev->ResourceDestroyed(CountsAsDefault);
    // Internal surfaces hold no reference on the device; whoever makes one must not take it.
    if (!Internal)
        Dev->Release();
}

Code SurfaceImpl::GetDesc(SurfaceDesc* desc)
{
    if (!desc)
        return result::InvalidCall;
    *desc = SurfaceDesc{Format, ResourceType::Surface, Usage, Pool, 0, 0, Width, Height};
    return result::Ok;
}

Code SurfaceImpl::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags)
{
    // Texture levels leave everything to the store, so a lock made through one surface is seen by
    // any other surface of that level.
    if (SurfaceKind == Kind::TextureLevel)
        return Store->Lock(Face, Level, locked, rect, flags);
    // Depth surfaces cannot be locked. What remains is plain memory, for which the flags play no
    // part.
    if (SurfaceKind == Kind::Depth || !locked || Locked)
        return result::InvalidCall;
    Rect r = rect ? *rect : Rect{0, 0, int32_t(Width), int32_t(Height)};
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > Width ||
        uint32_t(r.bottom) > Height)
        return result::InvalidCall;
    FormatInfo fi = GetFormatInfo(Format);
    if (fi.Compressed && ((r.left & 3) || (r.top & 3)))
        return result::InvalidCall;
    const uint32_t pitch = RowBytes(Format, Width);
    const uint32_t row = fi.Compressed ? uint32_t(r.top) / 4 : uint32_t(r.top);
    const uint32_t col =
        fi.Compressed ? uint32_t(r.left) / 4 * (fi.BitsPerPixel == 4 ? 8 : 16) : uint32_t(r.left) * fi.BitsPerPixel / 8;
    locked->Pitch = int32_t(pitch);
    // The first pixel of the rectangle within the full surface: in a 16-bit format, left 3 and top
    // 2 give two pitches plus 6 bytes.
    locked->Bits = Memory.data() + size_t(row) * pitch + col;
    Locked = true;
    return result::Ok;
}

Code SurfaceImpl::UnlockRect()
{
    if (SurfaceKind == Kind::TextureLevel)
        return Store->Unlock(Face, Level);
    if (!Locked)
        return result::InvalidCall;
    // Nothing is uploaded: the caller wrote straight into Memory.
    Locked = false;
    return result::Ok;
}

BaseTexture* SurfaceImpl::GetContainer()
{
    if (SurfaceKind != Kind::TextureLevel || OwnsStore || !Container)
        return nullptr;
    // The caller receives a reference of its own and must release it.
    Container->AddRef();
    return Container;
}

// ---- queries ------------------------------------------------------------------------------------------

QueryImpl::QueryImpl(DeviceImpl* dev, uint32_t type) : Dev(dev), Type(type)
{
    if (Type == QueryType::Occlusion)
        Dev->MakeQueryObject(*this);
    Dev->AddRef();
    Dev->ResourceCreated(true);
}
QueryImpl::~QueryImpl()
{
    // Called for event queries too, although only occlusion queries had an object made, so a back
    // end must accept a query without one.
    Dev->DeleteQueryObject(*this);
    Dev->ResourceDestroyed(true);
    Dev->Release();
}
// Tracks the query through Begun and Ended. Occlusion queries need Begin before End, and a second
// End without a new Begin fails; event queries take End only. If both flags are given, Begin wins,
// and with neither the call does nothing.
Code QueryImpl::Issue(uint32_t flags)
{
    if (flags & Issue::Begin) {
        if (Type != QueryType::Occlusion)
            return result::InvalidCall;
        Dev->BeginQueryObject(*this);
        Begun = true;
        Ended = false;
    } else if (flags & Issue::End) {
        if (Type == QueryType::Occlusion) {
            if (!Begun || Ended)
                return result::InvalidCall;
            Dev->EndQueryObject(*this);
        }
        Ended = true;
    }
    return result::Ok;
}
// Can be polled: the back end's code is passed on while no count is ready, and data is then left
// untouched. A null or too small buffer still gets the result code, just no value.
Code QueryImpl::GetData(void* data, uint32_t size, uint32_t flags)
{
    if (Dev->IsLost())
        return result::DeviceLost;
    if (!Ended)
        return result::InvalidCall;
    // Event queries count as finished as soon as End was issued, without asking the back end.
    if (Type == QueryType::Event) {
        if (data && size >= 4) {
            uint32_t one = 1;
            std::memcpy(data, &one, 4);
        }
        return result::Ok;
    }
    uint32_t count = 0;
    if (const Code ready = Dev->QueryCount(*this, flags, count); ready != result::Ok)
        return ready;
    if (data && size >= 4)
        std::memcpy(data, &count, 4);
    return result::Ok;
}

// Meant to be called twice: with null elements for the count, then with an array of that size. The
// incoming *count is not read as a capacity, so the array must be large enough beforehand.
Code VertexDeclarationImpl::GetDeclaration(VertexElement* elements, uint32_t* count)
{
    if (!count)
        return result::InvalidCall;
    if (elements)
        std::copy(Elements.begin(), Elements.end(), elements);
    *count = uint32_t(Elements.size());
    return result::Ok;
}

// ---- vertex layouts -----------------------------------------------------------------------------------

bool LayoutFromFvf(uint32_t fvf, VertexLayout& out)
{
    // Builds the layout of one tightly packed vertex. The order of the add calls below is the
    // order of the fields in memory, so moving one shifts every offset after it.
    out = VertexLayout{};
    uint32_t off = 0;
    auto add = [&](int loc, GLint size, GLenum type, GLboolean norm, uint32_t bytes) {
        LayoutElement& e = out.Attr[loc];
        e.Present = true;
        e.Size = size;
        e.Type = type;
        e.Normalized = norm;
        e.Offset = off;
        off += bytes;
    };
    switch (fvf & FVF::PositionMask) {
    case FVF::XYZ: add(AttrPosition, 3, GL_FLOAT, GL_FALSE, 12); break;
    case FVF::XYZRHW:
        add(AttrPosition, 4, GL_FLOAT, GL_FALSE, 16);
        out.PositionKind = 1;
        break;
    case FVF::XYZW:
        add(AttrPosition, 4, GL_FLOAT, GL_FALSE, 16);
        out.PositionKind = 2;
        break;
    case FVF::XYZB1:
    case FVF::XYZB2:
    case FVF::XYZB3:
    case FVF::XYZB4:
    case FVF::XYZB5: {
        // Blend weights are skipped: the renderers use no vertex blending.
        uint32_t betas = ((fvf & FVF::PositionMask) - FVF::XYZB1) / 2 + 1;
        add(AttrPosition, 3, GL_FLOAT, GL_FALSE, 12);
        // The weights get no attribute but still take room: XYZB3 has three of them, so the next
        // field starts at 12 + 12 = 24.
        off += betas * 4;
        break;
    }
    case 0: break;
    default: return false;
    }
    if (fvf & FVF::Normal)
        add(AttrNormal, 3, GL_FLOAT, GL_FALSE, 12);
    if (fvf & FVF::PSize)
        add(AttrPSize, 1, GL_FLOAT, GL_FALSE, 4);
    // GL_BGRA in place of a component count makes GL swap red and blue, as the colour is stored in
    // memory as B, G, R, A.
    if (fvf & FVF::Diffuse)
        add(AttrColor0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    if (fvf & FVF::Specular)
        add(AttrColor1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    const uint32_t texCount = (fvf & FVF::TexCountMask) >> FVF::TexCountShift;
    if (texCount > 8)
        return false;
    for (uint32_t i = 0; i < texCount; ++i) {
        // Each set has two bits from bit 16 up, and their codes are not in order: 0 means 2
        // floats, 1 means 3, 2 means 4 and 3 means 1.
        uint32_t code = (fvf >> (16 + 2 * i)) & 3;
        GLint dims = code == 0 ? 2 : code == 1 ? 3 : code == 2 ? 4 : 1;
        out.TexDims[i] = uint8_t(dims);
        add(AttrTexCoord0 + int(i), dims, GL_FLOAT, GL_FALSE, uint32_t(dims) * 4);
    }
    // The sum of all fields: XYZ, diffuse and one 2-float set give 12 + 4 + 8 = 24 bytes.
    out.FvfStride = off;
    return true;
}

namespace {
// How each declaration type reaches a vertex attribute, by DeclType; size 0: not taken.
struct DeclTypeAttribute {
    GLint Size;
    GLenum Type;
    GLboolean Normalized;
};
// Indexed by the type's number, so the rows must stay in DeclType order; the two unsupported types
// keep their rows to hold the later ones in place.
constexpr DeclTypeAttribute DeclTypeAttributes[] = {
    {1, GL_FLOAT, GL_FALSE},  // Float1
    {2, GL_FLOAT, GL_FALSE},  // Float2
    {3, GL_FLOAT, GL_FALSE},  // Float3
    {4, GL_FLOAT, GL_FALSE},  // Float4
    {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},  // Color
    {4, GL_UNSIGNED_BYTE, GL_FALSE},  // UByte4
    {2, GL_SHORT, GL_FALSE},  // Short2
    {4, GL_SHORT, GL_FALSE},  // Short4
    {4, GL_UNSIGNED_BYTE, GL_TRUE},  // UByte4N
    {2, GL_SHORT, GL_TRUE},  // Short2N
    {4, GL_SHORT, GL_TRUE},  // Short4N
    {2, GL_UNSIGNED_SHORT, GL_TRUE},  // UShort2N
    {4, GL_UNSIGNED_SHORT, GL_TRUE},  // UShort4N
    {0, 0, GL_FALSE},  // UDec3
    {0, 0, GL_FALSE},  // Dec3N
    {2, GL_HALF_FLOAT, GL_FALSE},  // Float16_2
    {4, GL_HALF_FLOAT, GL_FALSE},  // Float16_4
};
// Catches a missing or extra row, but not two rows that have changed places.
static_assert(std::size(DeclTypeAttributes) == DeclType::Float16_4 + 1);
}  // namespace

// Translates an element list ended by Stream 0xFF. A null list gives an empty layout and succeeds.
// After a false return out may be partly filled and must not be used.
bool LayoutFromDecl(const VertexElement* el, VertexLayout& out)
{
    out = VertexLayout{};
    for (int n = 0; el && el->Stream != 0xFF; ++el, ++n) {
        // The count stops the walk when a list lacks its end marker.
        if (n > 64 || el->Stream >= MaxStreams)
            return false;
        int loc = -1;
        switch (el->Usage) {
        case DeclUsage::Position: loc = AttrPosition; break;
        case DeclUsage::PositionT:
            loc = AttrPosition;
            out.PositionKind = 1;
            break;
        case DeclUsage::Normal: loc = AttrNormal; break;
        case DeclUsage::Color: loc = el->UsageIndex == 0 ? AttrColor0 : el->UsageIndex == 1 ? AttrColor1 : -1; break;
        case DeclUsage::PSize: loc = AttrPSize; break;
        case DeclUsage::Tangent: loc = AttrTangent; break;
        case DeclUsage::Binormal: loc = AttrBinormal; break;
        case DeclUsage::BlendWeight: loc = AttrBlendWeight; break;
        case DeclUsage::TexCoord: loc = el->UsageIndex < 8 ? AttrTexCoord0 + el->UsageIndex : -1; break;
        default: break;
        }
        // Elements without an attribute are skipped before their type is looked at, so an
        // unsupported type fails the call only where it would be used.
        if (loc < 0)
            continue;
        // If two elements map to the same attribute, the later one replaces the earlier.
        LayoutElement& e = out.Attr[loc];
        e.Present = true;
        e.Stream = uint8_t(el->Stream);
        e.Offset = el->Offset;
        if (el->Type >= std::size(DeclTypeAttributes) || DeclTypeAttributes[el->Type].Size == 0)
            return false;
        const DeclTypeAttribute& t = DeclTypeAttributes[el->Type];
        e.Size = t.Size;
        e.Type = t.Type;
        e.Normalized = t.Normalized;
        // Everything from AttrTexCoord0 up is taken for a coordinate set, so no other attribute
        // may be numbered above it. GL_BGRA is a token and not a count, hence the 4.
        if (loc >= AttrTexCoord0)
            out.TexDims[loc - AttrTexCoord0] = uint8_t(e.Size == GL_BGRA ? 4 : e.Size);
    }
    return true;
}

}  // namespace gfx
