#pragma once
// One of the device's 100 light slots. A light is made in the first free slot, applied to the device,
// enabled and disabled; enabling keeps the device's list of enabled lights in enabling order, from
// which the key and fill lights of the vertex shaders are chosen.
#include <cstdint>

#include "platform/gfx/gfx_types.h"

class DSpace;

inline constexpr int MaxLights = 100;

class DLight {
public:
    // A new light in the first free slot of DS->Lights; none when all 100 are taken. The light record
    // starts with range 1e10 and constant attenuation 1, everything else 0.
    static DLight* Create(DSpace* DS);
    // Releases the slot (disabling the light first).
    ~DLight();

    // Sets the light on the device; a directional light with a (near) zero direction gets (0, 0, 1).
    // An enabled light re-selects the shader lights.
    void Apply();
    // Enables or disables the light on the device; nothing when unchanged.
    void Enable(bool on);
    // Disables the light when it is enabled and frees its slot.
    void Release();

    DSpace* DS = nullptr;
    int32_t Slot = -1;
    bool Enabled = false;
    DLight* Prev = nullptr;  // links in DS->EnabledLights
    DLight* Next = nullptr;
    gfx::Light Light{};

private:
    DLight() = default;
};
