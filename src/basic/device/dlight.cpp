// Device light slots.
#include "basic/device/dlight.h"

#include <cmath>

#include "basic/device/dspace.h"

DLight* DLight::Create(DSpace* DS)
{
    for (int i = 0; i < MaxLights; ++i) {
        if (DS->Lights[i])
            continue;
        DLight* l = new DLight;
        l->DS = DS;
        l->Slot = i;
        l->Light.Range = 1e10f;
        l->Light.Attenuation0 = 1.0f;
        DS->Lights[i] = l;
        return l;
    }
    return nullptr;
}

DLight::~DLight() { Release(); }

void DLight::Apply()
{
    if (Slot < 0)
        return;
    // A reference into the stored record: the replaced direction stays in Light, so a device reset
    // sends the same one again.
    gfx::Vector3f& d = Light.Direction;
    if (Light.Type == gfx::LightType::Directional && std::fabs(d.x) < 0.0001f && std::fabs(d.y) < 0.0001f &&
        std::fabs(d.z) < 0.0001f)
        d = {0.0f, 0.0f, 1.0f};
    DS->Device->SetLight(uint32_t(Slot), &Light);
    if (Enabled)
        DS->SelectShaderLights();
}

void DLight::Enable(bool on)
{
    if (Slot < 0 || on == Enabled)
        return;
    DS->Device->LightEnable(uint32_t(Slot), on);
    Enabled = on;
    if (on) {
        DS->EnabledLights.Append(this);
        DS->SelectShaderLights();
    } else {
        // Taken off the list before the selection, which could otherwise choose this light again.
        DS->EnabledLights.Remove(this);
        if (DS->KeyLight == this || DS->FillLight == this)
            DS->SelectShaderLights();
    }
}

void DLight::Release()
{
    // A slot of -1 marks a released light, so the destructor does nothing after an explicit
    // Release.
    if (Slot < 0)
        return;
    // Has to run while Slot is still valid: Enable returns at once for a negative slot.
    if (Enabled)
        Enable(false);
    DS->Lights[Slot] = nullptr;
    Slot = -1;
}
