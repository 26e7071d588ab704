#pragma once
// The common base of the device's cached textures (DTexture) and meshes (DMesh): linked into the
// device's least-recently-used lists, reference counted by their users, counted in bytes against the
// budgets. DSpace trims and frees the caches through these operations without knowing the classes.
#include <cstdint>

class DCacheItem {
public:
    virtual ~DCacheItem() = default;

    // Bytes counted against the cache's budget (texture bytes; a mesh's geometry bytes).
    virtual int64_t CacheBytes() const = 0;
    // Releases the item's device objects and unlinks it from the device's list and name cache. The
    // device deletes the item afterwards.
    virtual void Destroy() = 0;
    // Meshes only: bytes held by bump maps, dropping them, and whether the mesh is being loaded.
    virtual int64_t BumpMapBytes() const { return 0; }
    virtual void DropBumpMaps() { }
    virtual bool Loading() const { return false; }

    DCacheItem* Prev = nullptr;
    DCacheItem* Next = nullptr;
    int32_t RefCount = 0;
};
