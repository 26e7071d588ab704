/*
 * Implements buffers whose storage is made and enlarged on demand. LockElements asks Reserve for
 * room, maps the device buffer once and hands out addresses inside that mapping until Unlock. Both
 * work on the same Locked pointer, so a buffer can grow in the middle of a lock. The derived
 * classes supply element size, creation and locking through virtual calls.
 */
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

// ---- what both kinds share -------------------------------------------------------------------------

template <class DeviceBuffer>
DDynBuffer<DeviceBuffer>::DDynBuffer(DSpace* ds, int32_t growStep, bool isStatic, bool dynamic, bool discard,
                                     bool writeOnly)
    : DS(ds), GrowStep(growStep), Static(isStatic)
{
    // Each flag depends on the one before, so a static buffer ends with all three false, while
    // Discard forces WriteOnly even when writeOnly was false.
    Dynamic = !Static && dynamic;
    Discard = Dynamic && discard;
    WriteOnly = Dynamic && (Discard || writeOnly);
}

template <class DeviceBuffer> DDynBuffer<DeviceBuffer>::~DDynBuffer() { Free(); }

template <class DeviceBuffer> bool DDynBuffer<DeviceBuffer>::Reserve(int32_t n)
{
    const int32_t elementBytes = ElementBytes();
    if (n < 0 || elementBytes <= 0)
        return false;
    // Free keeps Capacity, so Buffer has to be tested too, or a freed buffer would not be made
    // again.
    if (Capacity >= n && Buffer) {
        Used = std::max(Used, n);
        return true;
    }
    // A freed buffer comes back at its old capacity; a live one grows by at least GrowStep.
    const int32_t step = std::max(GrowStep, 0);
    // With GrowStep 100 and a live capacity of 100, n = 150 gives 200 and n = 250 gives 250; after
    // Free, a capacity of 200 with n = 10 gives 200 again.
    const int32_t capacity = Buffer ? std::max(Capacity + step, n) : std::max(Capacity > 0 ? Capacity : step, n);
    if (capacity <= 0)
        return false;
    DeviceBuffer* grown = CreateDeviceBuffer(capacity, UsageOf(Dynamic, WriteOnly));
    if (!grown)
        return false;
    if (Buffer && Used > 0 && !Discard) {
        // A buffer already locked is read through its existing mapping; only a lock taken here is
        // undone here, on failure as well as after the copy.
        void* from = Locked;
        if (!from && result::Failed(LockDeviceBuffer(Buffer, &from, 0)))
            from = nullptr;
        void* to = nullptr;
        if (!from || result::Failed(LockDeviceBuffer(grown, &to, 0))) {
            if (from && !Locked)
                Buffer->Buffer->Unlock();
            grown->Release();
            return false;
        }
        std::memcpy(to, from, size_t(std::min(Used, Capacity)) * size_t(elementBytes));
        grown->Buffer->Unlock();
        if (!Locked)
            Buffer->Buffer->Unlock();
    }
    // Comes after the copy, which reads the old buffer. Free also ends a lock still held, so
    // growth invalidates addresses handed out earlier and LockElements has to lock the new buffer.
    Free();
    Buffer = grown;
    Used = n;
    Capacity = capacity;
    return true;
}

template <class DeviceBuffer> uint8_t* DDynBuffer<DeviceBuffer>::LockElements(int32_t first, int32_t count)
{
    // Comparing with INT32_MAX - count keeps first + count from overflowing.
    if (first < 0 || count < 0 || first > INT32_MAX - count || !Reserve(first + count))
        return nullptr;
    // While a lock lasts, further calls reuse its mapping, so elements written under it are not
    // discarded by the next call.
    if (!Locked) {
        void* p = nullptr;
        if (result::Failed(LockDeviceBuffer(Buffer, &p, Discard ? uint32_t(gfx::Lock::Discard) : 0u)) || !p)
            return nullptr;
        Locked = static_cast<uint8_t*>(p);
    }
    return Locked + size_t(first) * size_t(ElementBytes());
}

template <class DeviceBuffer> void DDynBuffer<DeviceBuffer>::Unlock()
{
    if (Locked && Buffer && Buffer->Buffer)
        Buffer->Buffer->Unlock();
    Locked = nullptr;
}

template <class DeviceBuffer> void DDynBuffer<DeviceBuffer>::Free()
{
    Unlock();
    if (Buffer)
        Buffer->Release();
    Buffer = nullptr;
}

template <class DeviceBuffer> void DDynBuffer<DeviceBuffer>::Reset()
{
    Free();
    Used = 0;
    Capacity = 0;
}

// The member bodies are visible only here, so each device buffer type needs its own instantiation.
template class DDynBuffer<DSVertexBuffer>;
template class DDynBuffer<DSIndexBuffer>;

// ---- vertices --------------------------------------------------------------------------------------

DDynVertexBuffer::DDynVertexBuffer(DSpace* ds, int32_t growStep, uint32_t fvf, int32_t stride, bool isStatic,
                                   bool dynamic, bool discard, bool writeOnly)
    : DDynBuffer(ds, growStep, isStatic, dynamic, discard, writeOnly), FVF(fvf), Stride(stride)
{ }

DSVertexBuffer* DDynVertexBuffer::CreateDeviceBuffer(int32_t capacity, uint32_t usage)
{
    return DS->CreateVertexBuffer(FVF, uint32_t(Stride), uint32_t(capacity), nullptr, usage, gfx::Pool::Default);
}

gfx::Code DDynVertexBuffer::LockDeviceBuffer(DSVertexBuffer* buffer, void** data, uint32_t flags)
{
    return DS->LockVertexBuffer(buffer, 0, 0, data, flags);
}

// ---- indices ---------------------------------------------------------------------------------------

DDynIndexBuffer::DDynIndexBuffer(DSpace* ds, int32_t growStep, bool isStatic, bool dynamic, bool discard,
                                 bool writeOnly)
    : DDynBuffer(ds, growStep, isStatic, dynamic, discard, writeOnly)
{ }

DSIndexBuffer* DDynIndexBuffer::CreateDeviceBuffer(int32_t capacity, uint32_t usage)
{
    return DS->CreateIndexBuffer(uint32_t(capacity), nullptr, usage, gfx::Pool::Default);
}

gfx::Code DDynIndexBuffer::LockDeviceBuffer(DSIndexBuffer* buffer, void** data, uint32_t flags)
{
    return DS->LockIndexBuffer(buffer, 0, 0, data, flags);
}
