#pragma once
// Object pools: fixed-size object allocators shared by object size through a registry, so that
// per-frame objects (particles, effect items) are recycled instead of reaching the general allocator;
// and PoolLink, the intrusive link that pooled objects use. Main thread only; nothing is locked.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class ObjectPoolRegistry;

class ObjectPool {
public:
    static constexpr int ChunkBytes = 10240;  // bytes of slots per chunk
    static constexpr uint32_t LinkSize = sizeof(void*);  // each slot starts with its free-chain link
    static constexpr uint32_t Alignment = alignof(void*);

    ObjectPool* Next = nullptr;  // the following pool of the registry
    void* Owner = nullptr;  // the registry or the preceding pool
    int32_t Users = 0;  // holders sharing the pool
    uint32_t ObjectSize = 0;  // the requested object size
    int32_t SlotSize = 0;  // the size rounded up to Alignment, plus LinkSize
    int32_t SlotsPerChunk = 0;  // ChunkBytes / SlotSize
    int32_t ChunkCount = 0;
    void** Chunks = nullptr;  // never freed while the program runs
    int32_t LiveCount = 0;  // objects handed out and not yet returned
    void* FreeHead = nullptr;  // free slots, chained through their links

    // The registry's pool of exactly this object size, moved to the front of the registry; or a new
    // pool put at the front. Users grows by one either way.
    static ObjectPool* ForSize(ObjectPoolRegistry* registry, uint32_t objectSize);

    // A zero-filled object of ObjectSize bytes (a new chunk is made when no slot is free).
    void* Alloc();
    // Gives an object back (none is fine).
    void Free(void* object);

    template <class T, class... Args> T* New(Args&&... args) { return new (Alloc()) T(std::forward<Args>(args)...); }
    template <class T> void Delete(T* object)
    {
        if (object) {
            object->~T();
            Free(object);
        }
    }

    static int32_t SlotSizeFor(uint32_t objectSize)
    {
        return static_cast<int32_t>((objectSize + Alignment - 1) / Alignment * Alignment + LinkSize);
    }
};

class ObjectPoolRegistry {
public:
    ObjectPool* First = nullptr;  // most recently requested first

    // The current registry, created on first use.
    static ObjectPoolRegistry* Get();
    // Start-up replaces the registry by a new empty one: pools obtained before stay with their
    // holders, later requests build new pools.
    static void Reset();
};

// An intrusive link: Next is the following object's link, PrevLink the address of the pointer that
// points to this link (the previous link's Next or the list head).
struct PoolLink {
    PoolLink* Next = nullptr;
    PoolLink** PrevLink = nullptr;

    bool Linked() const { return PrevLink != nullptr; }
    // Links this at the front of the list whose head is *head (unlinking it first).
    void LinkFront(PoolLink** head);
    // Nothing when not in a list; otherwise unlinks and clears both fields.
    void Unlink();
};
