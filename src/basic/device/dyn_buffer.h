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

class DDynVertexBuffer : public DSResource {
public:
    // No device buffer is made yet. A static buffer is never dynamic, whatever the other flags say;
    // it lands in the managed pool when the device uses one.
    DDynVertexBuffer(DSpace* ds, int32_t growStep, uint32_t fvf, int32_t stride, bool isStatic, bool dynamic = true,
                     bool discard = true, bool writeOnly = true);
    ~DDynVertexBuffer() override;

    // Makes room for first + count vertices, locks the whole buffer when it is not locked yet (with
    // DISCARD when Discard) and returns the address of vertex first; none when the buffer cannot grow
    // or be locked.
    void* Lock(int32_t first, int32_t count);
    void Unlock();
    // Unlocks and drops the device buffer.
    void Free();
    // Free, and forget the size, so that the object can be filled anew.
    void Reset();
    // Makes the buffer hold at least n vertices (see the class comment); false when that fails.
    bool Reserve(int32_t n);

    void ReleaseResource() override { Unlock(); }

    DSpace* DS = nullptr;
    uint32_t FVF = 0;
    int32_t Stride = 0;
    int32_t Capacity = 0;
    int32_t Used = 0;
    DSVertexBuffer* Buffer = nullptr;
    int32_t GrowStep = 0;
    bool Static = false;
    bool Dynamic = false;
    bool Discard = false;
    bool WriteOnly = false;
    uint8_t* Locked = nullptr;
};

class DDynIndexBuffer : public DSResource {
public:
    DDynIndexBuffer(DSpace* ds, int32_t growStep, bool isStatic, bool dynamic = true, bool discard = true,
                    bool writeOnly = true);
    ~DDynIndexBuffer() override;

    // 16-bit indices; the same rules as the vertex buffer.
    uint16_t* Lock(int32_t first, int32_t count);
    void Unlock();
    void Free();
    void Reset();
    bool Reserve(int32_t n);

    void ReleaseResource() override { Unlock(); }

    DSpace* DS = nullptr;
    int32_t Capacity = 0;
    int32_t Used = 0;
    DSIndexBuffer* Buffer = nullptr;
    int32_t GrowStep = 0;
    bool Static = false;
    bool Dynamic = false;
    bool Discard = false;
    bool WriteOnly = false;
    uint16_t* Locked = nullptr;
};
