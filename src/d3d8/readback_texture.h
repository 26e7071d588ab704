#pragma once
// DReadbackTexture: a small lockable texture (one level, managed pool) that pixels of the back buffer
// are copied into and read from. It grows in fixed steps, so that a growing demand makes a new texture
// only now and then; being managed it survives device resets.
#include <cstdint>

#include "platform/gfx/gfx_device.h"

class DSpace;

// True for the 32-bit formats A8R8G8B8 and X8R8G8B8.
bool Is32BitFormat(uint32_t format);

class DReadbackTexture {
public:
    // A read-back of the given steps; format 0 is the device wrapper's display format. No texture exists
    // until the first Reserve.
    static DReadbackTexture* Create(DSpace* ds, int32_t stepWidth, int32_t stepHeight, uint32_t format);
    ~DReadbackTexture()
    {
        Unlock();
        Release();
    }

    // Makes the texture at least width x height (each side grown by whole steps); true.
    bool Reserve(int32_t width, int32_t height);
    // Locks the whole level (unless it is locked already) and returns its bits, with the pitch.
    void* Lock(int32_t* pitch);
    void Unlock();
    void Release();

    DSpace* DS = nullptr;
    uint32_t Format = 0;
    bool Is32Bit = false;
    int32_t StepWidth = 0, StepHeight = 0;
    int32_t Width = 0, Height = 0;
    gfx::Surface* Surface = nullptr;
    gfx::Texture* Texture = nullptr;
    int32_t LockPitch = 0;
    void* LockBits = nullptr;
};
