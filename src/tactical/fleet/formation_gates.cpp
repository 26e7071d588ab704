// The formations' side of the tactical gates.
#include "tactical/fleet/formation_gates.h"

#include <cstring>

#include "engine/wormhole/wormhole_streaks.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/transit_order.h"
#include "universe/entities/battle_space.h"

// Passes the formations' requests on to a gate and gives a neutral answer when the pointer is
// null: null, 0, false, the origin or the unit z direction. Callers can therefore ask about a gate
// without testing for one first. The assertion matters to FillTransitOrderFromPipe, which hands
// the pipe a bare byte array without its length.
static_assert(TransitOrderBytes == size_t(TransitOrderSize), "the pipe fills the whole transit order");

TGate* MakeTemporaryGate(TScene* scene, int32_t kind, const Vec3& position, const Vec3& direction)
{
    auto* gate = new TGate;
    // Prepare runs only after Init has succeeded, and a failure of either deletes the half-made
    // gate.
    if (!gate->Init(scene, kind, nullptr, nullptr, nullptr, &position) || !gate->Prepare()) {
        delete gate;
        return nullptr;
    }
    gate->Direction = direction;
    gate->Temporary = true;
    // Detail stays off until OpenGateForJump switches it on.
    gate->SetDetail(false);
    return gate;
}

void OpenGateForJump(TGate* gate)
{
    if (!gate)
        return;
    gate->SetDetail(true);
    gate->Open(false);
}

void CloseGate(TGate* gate, float delay)
{
    if (gate)
        gate->Close(delay);
}

void DeleteGate(TGate* gate) { delete gate; }

bool GateIsTemporary(const TGate* gate) { return gate && gate->Temporary; }

uint32_t GateId(const TGate* gate) { return gate ? gate->ScriptId() : 0u; }

int32_t GateKindOf(const TGate* gate) { return gate ? gate->GateKind : 0; }

UPipe* GatePipe(const TGate* gate) { return gate ? gate->Pipe : nullptr; }

bool GateHasUniverseGate(const TGate* gate) { return gate && gate->UGateObject; }

Vec3 GatePosition(const TGate* gate) { return gate ? gate->Position() : Vec3{0.0f, 0.0f, 0.0f}; }

Vec3 GateDirection(const TGate* gate) { return gate ? gate->Direction : Vec3{0.0f, 0.0f, 1.0f}; }

SWormholeJump* SpawnGateWormhole(TGate* gate, const Vec3& at)
{
    // Having a gate is not enough: one without streaks yields no wormhole, so callers must accept
    // null.
    if (!gate || !gate->Streaks)
        return nullptr;
    return gate->Streaks->Spawn(at, true, false);
}

void FillTransitOrderFromPipe(const TGate* gate, TransitOrder& order)
{
    if (gate && gate->Pipe)
        gate->Pipe->FillTransitOrder(order.Bytes);
}
