// Device resources: the global list walked by the reset, and the vertex and index buffers.
#include "basic/device/ds_resource.h"

#include "basic/core/failure.h"
#include "basic/device/dspace.h"

IntrusiveList<DSResource>& ResourceList()
{
    static IntrusiveList<DSResource> list;
    return list;
}

bool ResourceListChanged = false;

DSResource::DSResource() { ResourceList().Append(this); }

DSResource::~DSResource()
{
    IntrusiveList<DSResource>& list = ResourceList();
    // Prev is none both for the head of the list and for an unlinked resource; the comparison with
    // First tells the two apart.
    if (Prev || list.First == this)
        list.Remove(this);
    ResourceListChanged = true;
}

int32_t DSharedBuffer::Release()
{
    // The count is kept in a local because the member is gone after "delete this".
    const int32_t n = --RefCount;
    if (n <= 0)
        delete this;
    return n;
}

DSVertexBuffer::~DSVertexBuffer()
{
    if (Buffer)
        Buffer->Release();
}

void DSVertexBuffer::ReleaseResource()
{
    if (Desc.Pool == gfx::Pool::Default && Buffer) {
        // Setting the pointer to none lets CreateResource make the buffer again and keeps the
        // destructor from releasing it twice. Buffers of other pools keep theirs through the
        // reset.
        Buffer->Release();
        Buffer = nullptr;
    }
}

void DSVertexBuffer::CreateResource()
{
    if (Desc.Pool == gfx::Pool::Default && !Buffer)
        DXCHECK(DS->Device->CreateVertexBuffer(Desc.Size, Desc.Usage, Desc.FVF, Desc.Pool, &Buffer));
}

DSIndexBuffer::~DSIndexBuffer()
{
    if (Buffer)
        Buffer->Release();
}

void DSIndexBuffer::ReleaseResource()
{
    if (Desc.Pool == gfx::Pool::Default && Buffer) {
        Buffer->Release();
        Buffer = nullptr;
    }
}

void DSIndexBuffer::CreateResource()
{
    // The indices are always 16-bit, so one can address vertices 0 to 65535 at most.
    if (Desc.Pool == gfx::Pool::Default && !Buffer)
        DXCHECK(DS->Device->CreateIndexBuffer(Desc.Size, Desc.Usage, gfx::Format::Index16, Desc.Pool, &Buffer));
}
