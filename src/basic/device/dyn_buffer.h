#pragma once
// Growable vertex and index buffers that renderers refill every frame. Each holds one shared device
// buffer (DSVertexBuffer / DSIndexBuffer, made on the first lock) and grows it by at least GrowStep
// elements when a lock reaches past its capacity, copying what was written so far unless the buffer
// discards its contents on every lock. The buffers themselves are device resources: before a device
// reset they give up a lock still held, so the device buffer can be released; afterwards the device
// buffer is empty again and the owner refills it.
#include <cstdint>

#include "basic/device/ds_resource.h"

class DSpace;

// The growing, locking and refilling that both kinds share; a kind says how big its elements are and
// how its device buffer is made and locked.
template <class DeviceBuffer> class DDynBuffer : public DSResource {
public:
    ~DDynBuffer() override;

    void Unlock();
    // Unlocks and drops the device buffer.
    void Free();
    // Free, and forget the size, so that the object can be filled anew.
    void Reset();
    // Makes the buffer hold at least n elements (see the comment at the top); false when that fails.
    bool Reserve(int32_t n);

    void ReleaseResource() override { Unlock(); }

    DSpace* DS = nullptr;
    int32_t Capacity = 0;
    int32_t Used = 0;
    DeviceBuffer* Buffer = nullptr;
    int32_t GrowStep = 0;
    bool Static = false;
    bool Dynamic = false;
    bool Discard = false;
    bool WriteOnly = false;
    uint8_t* Locked = nullptr;

protected:
    // No device buffer is made yet. A static buffer is never dynamic, whatever the other flags say.
    DDynBuffer(DSpace* ds, int32_t growStep, bool isStatic, bool dynamic, bool discard, bool writeOnly);
    // Makes room for first + count elements, locks the whole buffer when it is not locked yet (with
    // DISCARD when Discard) and returns the address of element first; none when the buffer cannot grow
    // or be locked.
    uint8_t* LockElements(int32_t first, int32_t count);

    virtual int32_t ElementBytes() const = 0;
    // A new device buffer of the given number of elements with the given usage flags.
    virtual DeviceBuffer* CreateDeviceBuffer(int32_t capacity, uint32_t usage) = 0;
    virtual gfx::Code LockDeviceBuffer(DeviceBuffer* buffer, void** data, uint32_t flags) = 0;
};

class DDynVertexBuffer : public DDynBuffer<DSVertexBuffer> {
public:
    // A static buffer lands in the managed pool when the device uses one.
    DDynVertexBuffer(DSpace* ds, int32_t growStep, uint32_t fvf, int32_t stride, bool isStatic, bool dynamic = true,
                     bool discard = true, bool writeOnly = true);

    // Vertex first of the locked buffer (see LockElements).
    void* Lock(int32_t first, int32_t count) { return LockElements(first, count); }

    uint32_t FVF = 0;
    int32_t Stride = 0;

protected:
    int32_t ElementBytes() const override { return Stride; }
    DSVertexBuffer* CreateDeviceBuffer(int32_t capacity, uint32_t usage) override;
    gfx::Code LockDeviceBuffer(DSVertexBuffer* buffer, void** data, uint32_t flags) override;
};

class DDynIndexBuffer : public DDynBuffer<DSIndexBuffer> {
public:
    DDynIndexBuffer(DSpace* ds, int32_t growStep, bool isStatic, bool dynamic = true, bool discard = true,
                    bool writeOnly = true);

    // 16-bit indices; the same rules as the vertex buffer.
    uint16_t* Lock(int32_t first, int32_t count) { return reinterpret_cast<uint16_t*>(LockElements(first, count)); }

protected:
    int32_t ElementBytes() const override { return 2; }
    DSIndexBuffer* CreateDeviceBuffer(int32_t capacity, uint32_t usage) override;
    gfx::Code LockDeviceBuffer(DSIndexBuffer* buffer, void** data, uint32_t flags) override;
};
