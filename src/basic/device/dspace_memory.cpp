// DSpace's resources and video memory: buffer, texture and surface creation with the out-of-memory
// retry, locks, and the cache budgets.
#include <cstring>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"

using namespace gfx;

namespace {
// Runs the creation again after each step of freeing video memory while the device reports it out of
// video memory; out of video memory when there is nothing left to free.
template <typename F> Code WithRetry(DSpace* ds, F create)
{
    // The step counter lives across the tries, so each new shortage asks FreeVideoMemory for the
    // next, harsher measure. Success and every other failure code leave the loop at once; only out
    // of video memory is worth another try.
    Code hr;
    int32_t step = 0;
    while ((hr = create()) == result::OutOfVideoMemory) {
        if (!ds->FreeVideoMemory(step))
            return result::OutOfVideoMemory;
    }
    return hr;
}

// A size that does not fit the device's 32-bit lengths is refused like any bad size.
constexpr uint64_t MaxBufferBytes = 0x40000000ull;

// The rest of a buffer's creation: a failed creation is fatal; otherwise the buffer's description is
// read, the initial contents (when given) copied in and a managed buffer preloaded.
template <class Shared>
Shared* FinishBuffer(Shared* b, Code hr, uint64_t bytes, const void* data, uint32_t pool, const char* lockCall)
{
    // The check comes first because the lines below use Buffer without testing it; the wrapper has
    // a device buffer only after a successful creation.
    DXCheck(hr, "hr", __FILE__, __LINE__);
    b->Buffer->GetDesc(&b->Desc);
    if (data) {
        void* p = nullptr;
        DXCheck(b->Buffer->Lock(0, 0, &p, 0), lockCall, __FILE__, __LINE__);
        // The caller's data must hold at least the full byte count, since the copy takes all of it
        // and never a part.
        std::memcpy(p, data, size_t(bytes));
        b->Buffer->Unlock();
    }
    if (pool == Pool::Managed)
        b->Buffer->PreLoad();
    return b;
}
}  // namespace

DSVertexBuffer* DSpace::CreateVertexBuffer(uint32_t fvf, uint32_t stride, uint32_t count, const void* data,
                                           uint32_t usage, uint32_t pool)
{
    // With usage 0 the caller's pool argument is ignored and the ManagedPool setting decides. Any
    // other usage keeps the pool the caller asked for.
    if (usage == 0)
        pool = ManagedPool ? Pool::Managed : Pool::Default;
    auto* vb = new DSVertexBuffer;
    vb->DS = this;
    // The product is taken in 64 bits so that it cannot wrap: 0x10000000 vertices of 32 bytes make
    // 0x200000000, which would be 0 in 32 bits and pass the limit below.
    const uint64_t bytes = uint64_t(count) * stride;
    // An oversized request never reaches the device or the retry; its InvalidCall goes through the
    // same fatal check in FinishBuffer as a refusal by the device.
    const Code hr = bytes > MaxBufferBytes ? result::InvalidCall : WithRetry(this, [&] {
        return Device->CreateVertexBuffer(uint32_t(bytes), usage, fvf, pool, &vb->Buffer);
    });
    return FinishBuffer(vb, hr, bytes, data, pool, "LockVertexBuffer(VB, 0, 0, &buf, 0)");
}

DSIndexBuffer* DSpace::CreateIndexBuffer(uint32_t count, const void* data, uint32_t usage, uint32_t pool)
{
    if (usage == 0)
        pool = ManagedPool ? Pool::Managed : Pool::Default;
    auto* ib = new DSIndexBuffer;
    ib->DS = this;
    // Indices are 16-bit, two bytes each, to match Format::Index16 below, so one buffer can
    // address vertices 0 to 65535 only.
    const uint64_t bytes = uint64_t(count) * 2;
    const Code hr = bytes > MaxBufferBytes ? result::InvalidCall : WithRetry(this, [&] {
        return Device->CreateIndexBuffer(uint32_t(bytes), usage, Format::Index16, pool, &ib->Buffer);
    });
    return FinishBuffer(ib, hr, bytes, data, pool, "LockIndexBuffer(IB, 0, 0, &buf, 0)");
}

Code DSpace::LockVertexBuffer(DSVertexBuffer* buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    // A missing wrapper and a wrapper without a device buffer both give InvalidCall, and the data
    // pointer is then left untouched.
    if (!buffer || !buffer->Buffer)
        return result::InvalidCall;
    return buffer->Buffer->Lock(offset, size, data, flags);
}

Code DSpace::LockIndexBuffer(DSIndexBuffer* buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (!buffer || !buffer->Buffer)
        return result::InvalidCall;
    return buffer->Buffer->Lock(offset, size, data, flags);
}

Code DSpace::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                           uint32_t pool, gfx::Texture** texture)
{
    // Unlike the buffer creations, a failure here is handed back to the caller, who must check the
    // code before using the texture.
    return WithRetry(this, [&] { return Device->CreateTexture(width, height, levels, usage, format, pool, texture); });
}

Code DSpace::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                               gfx::CubeTexture** texture)
{
    return WithRetry(this, [&] { return Device->CreateCubeTexture(edge, levels, usage, format, pool, texture); });
}

Code DSpace::CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, gfx::Surface** surface)
{
    return WithRetry(
        this, [&] { return Device->CreateOffscreenPlainSurface(width, height, format, Pool::Scratch, surface); });
}

Code DSpace::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, bool lockable,
                                gfx::Surface** surface)
{
    return WithRetry(
        this, [&] { return Device->CreateRenderTarget(width, height, format, multiSample, 0, lockable, surface); });
}

Code DSpace::CreateRenderTargetSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                       bool lockable, gfx::Surface** surface)
{
    return CreateRenderTarget(width, height, format, multiSample, lockable, surface);
}

Code DSpace::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                       bool discard, gfx::Surface** surface)
{
    return WithRetry(this, [&] {
        return Device->CreateDepthStencilSurface(width, height, format, multiSample, 0, discard, surface);
    });
}

Code DSpace::CreateDepthSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, bool discard,
                                gfx::Surface** surface)
{
    return CreateDepthStencilSurface(width, height, format, multiSample, discard, surface);
}

// One call is one measure, chosen by step, which the caller starts at 0 and passes back unchanged.
// True means that another creation try is worthwhile, false that nothing is left to give up.
bool DSpace::FreeVideoMemory(int32_t& step)
{
    // The first measure reports true even if nothing was freed, so a creation that runs short gets
    // at least one second try.
    if (step == 0) {
        FreeUnused();
        step = 1;
        return true;
    }
    if (step != 1)
        return false;
    DCacheItem* best = nullptr;
    // Finds the mesh with the largest bump maps, passing over those still loading. The strict
    // comparison keeps the first of equals, which is the least recently used one.
    for (DCacheItem* m = Meshes.First; m; m = m->Next)
        if (!m->Loading() && m->BumpMapBytes() > 0 && (!best || m->BumpMapBytes() > best->BumpMapBytes()))
            best = m;
    if (!best)
        return false;
    // Step stays 1, so each further call takes the next largest mesh. The search ends only when no
    // mesh reports bump map bytes, so DropBumpMaps has to bring that figure down to 0.
    best->DropBumpMaps();
    FreeUnused();
    return true;
}

namespace {
// Deletes unreferenced items from the front of the list until the total fits the budget.
// Referenced items are skipped but still count, so the list may stay above it. With budget 100 and
// sizes 60 (in use), 50 and 30, the total of 140 falls to 90 once the 50 goes, and the 30 stays.
void TrimList(IntrusiveList<DCacheItem>& list, int64_t budget)
{
    int64_t total = 0;
    for (DCacheItem* i = list.First; i; i = i->Next)
        total += i->CacheBytes();
    for (DCacheItem* i = list.First; i && total > budget;) {
        // The successor is read now because the item may be deleted below.
        DCacheItem* next = i->Next;
        if (i->RefCount == 0) {
            // The size is taken off before Destroy, while the item still reports what was added to
            // the total.
            total -= i->CacheBytes();
            i->Destroy();
            list.Remove(i);
            delete i;
        }
        i = next;
    }
}
}  // namespace

void DSpace::TrimCaches()
{
    TrimList(Meshes, MeshBudget);
    TrimList(Textures, TextureBudget);
}

void DSpace::FreeUnused()
{
    // With both budgets at 0, TrimCaches goes on as long as a list's total is above 0, so
    // unreferenced items go however recently they were used. The real budgets must be put back
    // afterwards, or the next ordinary trim would empty the caches too.
    const int32_t mb = MeshBudget, tb = TextureBudget;
    MeshBudget = TextureBudget = 0;
    TrimCaches();
    MeshBudget = mb;
    TextureBudget = tb;
    Device->EvictManagedResources();
}
