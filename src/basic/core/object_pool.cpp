// Object pools, their registry and the intrusive pool link.
#include "basic/core/object_pool.h"

#include <cstring>
#include <vector>

#include "basic/core/memory.h"

namespace {
// Recycles fixed-size objects through free chains, with one pool per object size in each registry.
// A holder gets its pool from ForSize, then takes and returns objects with Alloc and Free. Each
// slot begins with a link that chains it while it is free; the caller receives the address just
// after that link. PoolLink is independent of the pools and threads objects into lists.
ObjectPoolRegistry* g_registry = nullptr;
// Registries replaced by Reset stay reachable: their pools are still in use by their holders.
std::vector<ObjectPoolRegistry*>& RetiredRegistries()
{
    // Allocated and never deleted, so the list survives static destruction at exit.
    static std::vector<ObjectPoolRegistry*>* retired = new std::vector<ObjectPoolRegistry*>();
    return *retired;
}
}  // namespace

ObjectPoolRegistry* ObjectPoolRegistry::Get()
{
    if (!g_registry)
        g_registry = MemNew<ObjectPoolRegistry>();
    return g_registry;
}

void ObjectPoolRegistry::Reset()
{
    if (g_registry)
        RetiredRegistries().push_back(g_registry);
    g_registry = MemNew<ObjectPoolRegistry>();
}

ObjectPool* ObjectPool::ForSize(ObjectPoolRegistry* registry, uint32_t objectSize)
{
    if (!registry)
        registry = ObjectPoolRegistry::Get();
    ObjectPool* pool = nullptr;
    ObjectPool* previous = nullptr;
    for (ObjectPool* p = registry->First; p; previous = p, p = p->Next) {
        if (p->ObjectSize == objectSize) {
            pool = p;
            break;
        }
    }
    if (pool) {
        // A null previous means the pool is in front already. Otherwise the following pool's Owner
        // is corrected before pool->Next is overwritten.
        if (previous) {  // move to the front
            previous->Next = pool->Next;
            if (pool->Next)
                pool->Next->Owner = previous;
            pool->Next = registry->First;
            if (registry->First)
                registry->First->Owner = pool;
            registry->First = pool;
            pool->Owner = registry;
        }
    } else {
        pool = MemNew<ObjectPool>();
        pool->ObjectSize = objectSize;
        pool->SlotSize = SlotSizeFor(objectSize);
        // With 8-byte pointers, 20-byte objects take 24 + 8 = 32 bytes a slot, so a chunk holds
        // 320.
        pool->SlotsPerChunk = ChunkBytes / pool->SlotSize;
        if (pool->SlotsPerChunk < 1)
            pool->SlotsPerChunk = 1;  // objects larger than a chunk
        pool->Next = registry->First;
        if (registry->First)
            registry->First->Owner = pool;
        pool->Owner = registry;
        registry->First = pool;
    }
    ++pool->Users;
    return pool;
}

void* ObjectPool::Alloc()
{
    if (!FreeHead) {
        size_t slotSize = static_cast<size_t>(SlotSize);
        char* chunk = static_cast<char*>(MemAlloc(slotSize * static_cast<size_t>(SlotsPerChunk)));
        Chunks = static_cast<void**>(MemRealloc(Chunks, sizeof(void*) * static_cast<size_t>(ChunkCount),
                                                sizeof(void*) * static_cast<size_t>(ChunkCount + 1)));
        Chunks[ChunkCount++] = chunk;
        // Chaining from the last slot down leaves the lowest address at the head, so a new chunk
        // is handed out in ascending order.
        for (int32_t i = SlotsPerChunk - 1; i >= 0; --i) {
            char* slot = chunk + slotSize * static_cast<size_t>(i);
            *reinterpret_cast<void**>(slot) = FreeHead;
            FreeHead = slot;
        }
    }
    char* slot = static_cast<char*>(FreeHead);
    FreeHead = *reinterpret_cast<void**>(slot);
    *reinterpret_cast<void**>(slot) = nullptr;
    ++LiveCount;
    // Free leaves the old contents in place, so a reused slot has to be cleared here.
    std::memset(slot + LinkSize, 0, ObjectSize);
    return slot + LinkSize;
}

void ObjectPool::Free(void* object)
{
    if (!object)
        return;
    // The object must come from this pool's Alloc, because its link is found by stepping back
    // LinkSize bytes.
    char* slot = static_cast<char*>(object) - LinkSize;
    *reinterpret_cast<void**>(slot) = FreeHead;
    FreeHead = slot;
    --LiveCount;
}

void PoolLink::LinkFront(PoolLink** head)
{
    // Must run before Next is overwritten, or the old neighbours would still point here.
    Unlink();
    if (!head)
        return;
    Next = *head;
    if (Next)
        Next->PrevLink = &Next;
    PrevLink = head;
    *head = this;
}

void PoolLink::Unlink()
{
    if (!Next && !PrevLink)
        return;
    // PrevLink addresses the head or the previous Next alike, so removing the first link needs no
    // special case.
    if (PrevLink)
        *PrevLink = Next;
    if (Next)
        Next->PrevLink = PrevLink;
    Next = nullptr;
    PrevLink = nullptr;
}
