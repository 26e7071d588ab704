#include "basic/device/dyn_buffer.h"

#include <algorithm>
#include <cstring>

#include "basic/device/dspace.h"

namespace {

uint32_t UsageOf(bool dynamic, bool writeOnly)
{
    return (dynamic ? uint32_t(gfx::Usage::Dynamic) : 0u) | (writeOnly ? uint32_t(gfx::Usage::WriteOnly) : 0u);
}

}  // namespace

// ---- vertices --------------------------------------------------------------------------------------

DDynVertexBuffer::DDynVertexBuffer(DSpace* ds, int32_t growStep, uint32_t fvf, int32_t stride, bool isStatic,
                                   bool dynamic, bool discard, bool writeOnly)
    : DS(ds), FVF(fvf), Stride(stride), GrowStep(growStep), Static(isStatic)
{
    Dynamic = !Static && dynamic;
    Discard = Dynamic && discard;
    WriteOnly = Dynamic && (Discard || writeOnly);
}

DDynVertexBuffer::~DDynVertexBuffer() { Free(); }

bool DDynVertexBuffer::Reserve(int32_t n)
{
    if (n < 0 || Stride <= 0)
        return false;
    if (Capacity >= n && Buffer) {
        Used = std::max(Used, n);
        return true;
    }
    // A freed buffer comes back at its old capacity; a live one grows by at least GrowStep.
    const int32_t step = std::max(GrowStep, 0);
    const int32_t capacity = Buffer ? std::max(Capacity + step, n) : std::max(Capacity > 0 ? Capacity : step, n);
    if (capacity <= 0)
        return false;
    DSVertexBuffer* grown = DS->CreateVertexBuffer(FVF, uint32_t(Stride), uint32_t(capacity), nullptr,
                                                   UsageOf(Dynamic, WriteOnly), gfx::Pool::Default);
    if (!grown)
        return false;
    if (Buffer && Used > 0 && !Discard) {
        void* from = Locked;
        if (!from && result::Failed(DS->LockVertexBuffer(Buffer, 0, 0, &from, 0)))
            from = nullptr;
        void* to = nullptr;
        if (!from || result::Failed(DS->LockVertexBuffer(grown, 0, 0, &to, 0))) {
            if (from && !Locked)
                Buffer->Buffer->Unlock();
            grown->Release();
            return false;
        }
        std::memcpy(to, from, size_t(std::min(Used, Capacity)) * size_t(Stride));
        grown->Buffer->Unlock();
        if (!Locked)
            Buffer->Buffer->Unlock();
    }
    Free();
    Buffer = grown;
    Used = n;
    Capacity = capacity;
    return true;
}

void* DDynVertexBuffer::Lock(int32_t first, int32_t count)
{
    if (first < 0 || count < 0 || first > INT32_MAX - count || !Reserve(first + count))
        return nullptr;
    if (!Locked) {
        void* p = nullptr;
        if (result::Failed(DS->LockVertexBuffer(Buffer, 0, 0, &p, Discard ? uint32_t(gfx::Lock::Discard) : 0u)) || !p)
            return nullptr;
        Locked = static_cast<uint8_t*>(p);
    }
    return Locked + size_t(first) * size_t(Stride);
}

void DDynVertexBuffer::Unlock()
{
    if (Locked && Buffer && Buffer->Buffer)
        Buffer->Buffer->Unlock();
    Locked = nullptr;
}

void DDynVertexBuffer::Free()
{
    Unlock();
    if (Buffer)
        Buffer->Release();
    Buffer = nullptr;
}

void DDynVertexBuffer::Reset()
{
    Free();
    Used = 0;
    Capacity = 0;
}

// ---- indices ---------------------------------------------------------------------------------------

DDynIndexBuffer::DDynIndexBuffer(DSpace* ds, int32_t growStep, bool isStatic, bool dynamic, bool discard,
                                 bool writeOnly)
    : DS(ds), GrowStep(growStep), Static(isStatic)
{
    Dynamic = !Static && dynamic;
    Discard = Dynamic && discard;
    WriteOnly = Dynamic && (Discard || writeOnly);
}

DDynIndexBuffer::~DDynIndexBuffer() { Free(); }

bool DDynIndexBuffer::Reserve(int32_t n)
{
    if (n < 0)
        return false;
    if (Capacity >= n && Buffer) {
        Used = std::max(Used, n);
        return true;
    }
    // A freed buffer comes back at its old capacity; a live one grows by at least GrowStep.
    const int32_t step = std::max(GrowStep, 0);
    const int32_t capacity = Buffer ? std::max(Capacity + step, n) : std::max(Capacity > 0 ? Capacity : step, n);
    if (capacity <= 0)
        return false;
    DSIndexBuffer* grown = DS->CreateIndexBuffer(uint32_t(capacity), nullptr, UsageOf(Dynamic, WriteOnly),
                                                 gfx::Pool::Default);
    if (!grown)
        return false;
    if (Buffer && Used > 0 && !Discard) {
        void* from = Locked;
        if (!from && result::Failed(DS->LockIndexBuffer(Buffer, 0, 0, &from, 0)))
            from = nullptr;
        void* to = nullptr;
        if (!from || result::Failed(DS->LockIndexBuffer(grown, 0, 0, &to, 0))) {
            if (from && !Locked)
                Buffer->Buffer->Unlock();
            grown->Release();
            return false;
        }
        std::memcpy(to, from, size_t(std::min(Used, Capacity)) * 2);
        grown->Buffer->Unlock();
        if (!Locked)
            Buffer->Buffer->Unlock();
    }
    Free();
    Buffer = grown;
    Used = n;
    Capacity = capacity;
    return true;
}

uint16_t* DDynIndexBuffer::Lock(int32_t first, int32_t count)
{
    if (first < 0 || count < 0 || first > INT32_MAX - count || !Reserve(first + count))
        return nullptr;
    if (!Locked) {
        void* p = nullptr;
        if (result::Failed(DS->LockIndexBuffer(Buffer, 0, 0, &p, Discard ? uint32_t(gfx::Lock::Discard) : 0u)) || !p)
            return nullptr;
        Locked = static_cast<uint16_t*>(p);
    }
    return Locked + first;
}

void DDynIndexBuffer::Unlock()
{
    if (Locked && Buffer && Buffer->Buffer)
        Buffer->Buffer->Unlock();
    Locked = nullptr;
}

void DDynIndexBuffer::Free()
{
    Unlock();
    if (Buffer)
        Buffer->Release();
    Buffer = nullptr;
}

void DDynIndexBuffer::Reset()
{
    Free();
    Used = 0;
    Capacity = 0;
}
