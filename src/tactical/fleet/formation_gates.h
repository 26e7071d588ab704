#pragma once
// What formations ask of the battle's tactical gates: the temporary holes they open for a jump, the
// opening and closing of a gate they pass, and where a gate is. Every call to the gates goes through
// these functions.
#include <cstdint>

#include "basic/math/vector.h"
#include "tactical/fleet/tgate.h"

class TGate;
class TScene;
class UPipe;
class SWormholeJump;
struct TransitOrder;

// A new temporary gate of a kind at a place, its hole's axis along the direction, prepared; none (and
// nothing left behind) when it cannot be made or its nodes are not ready.
TGate* MakeTemporaryGate(TScene* scene, int32_t kind, const Vec3& position, const Vec3& direction);
// Opens the gate for a jump (detail on, one more open request); closes one request after a delay.
void OpenGateForJump(TGate* gate);
void CloseGate(TGate* gate, float delay);
// Deletes a gate the formation made.
void DeleteGate(TGate* gate);
bool GateIsTemporary(const TGate* gate);
// The gate's script ID (0 for none).
uint32_t GateId(const TGate* gate);
int32_t GateKindOf(const TGate* gate);
UPipe* GatePipe(const TGate* gate);
bool GateHasUniverseGate(const TGate* gate);
Vec3 GatePosition(const TGate* gate);
Vec3 GateDirection(const TGate* gate);
// A jump wormhole on the gate's streak node at a point; none when the gate has no streak node.
SWormholeJump* SpawnGateWormhole(TGate* gate, const Vec3& at);
// The pipe of the gate fills the transit order (nothing without a pipe).
void FillTransitOrderFromPipe(const TGate* gate, TransitOrder& order);
