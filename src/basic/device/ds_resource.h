#pragma once
// Device resources: everything that holds default-pool video memory and must survive a device reset.
// Each DSResource is linked into one global list from its construction to its destruction; the reset
// of DSpace walks the list to release every resource before the device's Reset and to create and
// restore them after it. On this base stand the vertex and index buffers that DSpace creates.
#include <cstdint>

#include "basic/device/intrusive_list.h"
#include "platform/gfx/gfx_device.h"

class DSpace;

class DSResource {
public:
    // Appends the resource at the end of the global list.
    DSResource();
    // Unlinks it when it is linked and sets the list-changed flag.
    virtual ~DSResource();
    DSResource(const DSResource&) = delete;
    DSResource& operator=(const DSResource&) = delete;

    // The three steps of a reset (the base's do nothing):
    // give up default-pool video memory before the device's Reset;
    virtual void ReleaseResource() { }
    // re-create it after the Reset;
    virtual void CreateResource() { }
    // refill or re-render its contents once all resources exist again.
    virtual void RestoreResource() { }

    DSResource* Prev = nullptr;
    DSResource* Next = nullptr;
    bool Restored = false;
};

// The global resource list and its list-changed flag (set whenever a resource is destroyed).
IntrusiveList<DSResource>& ResourceList();
extern bool ResourceListChanged;

// A reference-counted buffer resource: created with one reference; Release drops one and deletes the
// resource when the count reaches 0 or below, returning the new count.
class DSharedBuffer : public DSResource {
public:
    int32_t AddRef() { return ++RefCount; }
    int32_t Release();

    DSpace* DS = nullptr;
    int32_t RefCount = 1;
};

class DSVertexBuffer : public DSharedBuffer {
public:
    ~DSVertexBuffer() override;
    // Default pool: the device buffer is released before a reset and made again (empty) after it.
    void ReleaseResource() override;
    void CreateResource() override;

    gfx::VertexBufferDesc Desc{};
    gfx::VertexBuffer* Buffer = nullptr;
};

class DSIndexBuffer : public DSharedBuffer {
public:
    ~DSIndexBuffer() override;
    void ReleaseResource() override;
    void CreateResource() override;

    gfx::IndexBufferDesc Desc{};
    gfx::IndexBuffer* Buffer = nullptr;
};
