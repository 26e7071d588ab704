// The gate a station carries on its stargate anchor: the scene's gate, held upright in front of the
// station, with the sub-gates of its hub riding on its streak node.
#include "engine/wormhole/wormhole_streaks.h"
#include "tactical/fleet/tgate.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"

void TShip::TakeSceneGate()
{
    if (!Scene || !Scene->Gates.First)
        return;
    auto* gate = static_cast<TGate*>(Scene->Gates.First->Item);
    if (!gate || !gate->UGateObject)
        return;
    CarriedGate = gate;
    gate->Carried = true;
    gate->CreateHubGates();
}

void TShip::DropCarriedGate()
{
    if (!CarriedGate)
        return;
    CarriedGate->ClearHubGates();
    CarriedGate->Carried = false;
    CarriedGate = nullptr;
}

void TShip::UpdateCarriedGate()
{
    TGate* gate = CarriedGate;
    if (!gate || !IsPhysical)
        return;
    UpdateTransform(0.0f);
    const Matrix gateWorld = MatrixRotationX(-1.5707964f) * MatrixScaling(2000.0f, 1000.0f, 2000.0f) * World;
    gate->GateMatrix = gateWorld;
    const Vec3 at = Vec3TransformCoord(StargateApproach, World);
    gate->Local = MatrixTranslation(at);
    // A carried gate opens along its carrier's forward axis: formations jump out from there.
    gate->Direction = Vec3Normalize(Vec3TransformNormal(Vec3{0.0f, 0.0f, 1.0f}, World));
    gate->Dirty = true;
    gate->UpdateTransform(0.0f);
    if (SWormholeStreaks* streaks = gate->Streaks) {
        streaks->Linked = true;
        streaks->A = Vec3TransformCoord(StargateAnchor, World);
        streaks->T = Vec3TransformCoord(Vec3{0.0f, 0.5f, -2.0f}, gateWorld);
        streaks->B = Vec3TransformCoord(Vec3{0.0f, 0.5f, 2.0f}, gateWorld);
    }
}
