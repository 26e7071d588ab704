// The scene nodes that a ship's devices give its model: the shield (a grid of hit patches that hugs
// the hull, or the bubble of a fortress shield), the energy object set of a device of set 38, the
// distortion bubble of a cloaking device; and the long-range glow, made on first need.
#include <cmath>

#include "engine/fx/object_set.h"
#include "engine/fx/particle_instance.h"
#include "engine/ship/distortion_bubble.h"
#include "engine/ship/drive_glow.h"
#include "engine/ship/shield_grid.h"
#include "tactical/device/tdevice.h"
#include "tactical/display/transmission.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"

namespace {

constexpr int32_t ObjectSetDeviceSet = 38;
constexpr float ShieldCapAngle = 1.0471976f;  // pi / 3
constexpr int32_t ShieldCapSegments = 5;
constexpr int32_t ShieldLayers = 3;

// The two colours of each layer of a hull shield.
const ColorF HullShieldColours[ShieldLayers][2] = {
    {{0.0f, 0.7f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.7f, 1.0f}},
    {{1.0f, 0.4f, 0.0f, 1.0f}, {0.7f, 0.2f, 0.0f, 1.0f}},
    {{1.0f, 0.0f, 0.4f, 1.0f}, {0.7f, 0.0f, 0.2f, 1.0f}},
};

bool InObjectSetFamily(const TDevice* d) { return d->Type() && d->Type()->Sets[ObjectSetDeviceSet]; }

bool Cloaks(const TDevice* d) { return d->Type() && d->Type()->Detected > 1.0f; }

template <class Node> void DeleteNode(Node*& node)
{
    if (node)
        SObject::Release(node);
    node = nullptr;
}

}  // namespace

void TShip::CreateDeviceModels(bool prepare)
{
    TScene* scene = Scene;
    if (!scene)
        return;
    // The shield.
    if (ShieldDevice && !ShieldGrid) {
        const UDeviceType* type = ShieldDevice->Type();
        const bool up = ShieldDevice->UDev && ShieldDevice->UDev->Active;
        auto* grid = new SShieldGrid();
        if (!grid->Init(scene, this, ShieldCapAngle, ShieldCapSegments, ShieldLayers, up)) {
            delete grid;
        } else {
            const float fort = type ? type->Shield.Fort[0] : 0.0f;
            if (fort == 0.0f) {
                const float* civ = CivColors[1];
                for (int32_t i = 0; i < ShieldLayers && i < grid->LayerCount; ++i) {
                    grid->Layers[i].ColorA = BlendTint(HullShieldColours[i][0], civ[0], civ[1], civ[2], civ[3]);
                    grid->Layers[i].ColorB = BlendTint(HullShieldColours[i][1], civ[0], civ[1], civ[2], civ[3]);
                }
            } else {
                // A negative radius is the big shield, which starts collapsed.
                InitShield(fort);
                if (fort < 0.0f)
                    ShieldCollapsed = 1;
            }
            grid->SObject::Enabled = true;
            if (prepare)
                grid->AllReady();
        }
    }
    // The object set and the cloak node, from the first device that asks for each.
    for (TDevice* d = Devices.First; d; d = d->Next) {
        if (!DeviceObjectSet && InObjectSetFamily(d)) {
            auto* set = new SObjectSet();
            if (set->Init(scene, 15.0f, 15.0f, 1, 4.0f, true, this)) {
                if (d->Mount && d->Mount->MatrixCount > 0) {
                    set->Local = d->Mount->Matrices[0];
                    set->Dirty = true;
                }
                set->SetIntensity(0.2f);
                set->SObject::Enabled = true;
                DeviceObjectSet = set;
                if (prepare)
                    set->AllReady();
            } else {
                delete set;
            }
        }
        if (!CloakNode && Cloaks(d)) {
            auto* cloak = new SShieldTarget();
            if (cloak->Init(this)) {
                cloak->SObject::Enabled = true;
                CloakNode = cloak;
                if (prepare)
                    cloak->AllReady();
            } else {
                delete cloak;
            }
        }
    }
}

void TShip::DropDeviceModels()
{
    if (Dismantling)
        return;  // the nodes go with the model
    if (!ShieldDevice && ShieldGrid) {
        SShieldGrid* grid = ShieldGrid;
        SObject::Release(grid);  // the grid clears the model's pointer
        ShieldGrid = nullptr;
    }
    bool objectSet = false, cloak = false;
    for (TDevice* d = Devices.First; d; d = d->Next) {
        objectSet |= InObjectSetFamily(d);
        cloak |= Cloaks(d);
    }
    if (!objectSet)
        DeleteNode(DeviceObjectSet);
    if (!cloak)
        DeleteNode(CloakNode);
}

bool TShip::CreateShieldGlow()
{
    if (LongRangeGlow)
        return true;
    auto* glow = new SShieldGlow();
    if (!glow->Init(this)) {
        delete glow;
        return true;
    }
    glow->SObject::Enabled = true;
    glow->AllReady();
    LongRangeGlow = glow;
    return true;
}

void TShip::ReleaseDisplay()
{
    ReleaseInscription();
    DeleteNode(LongRangeGlow);
    delete Transmission;  // clears this ship's pointer
    Transmission = nullptr;
}
