// The formations' side of the tactical gates. Until the gates of the battle exist as scene objects a
// formation makes no temporary gate: its jump then waits without one.
#include "tactical/fleet/formation_gates.h"

#include "tactical/fleet/transit_order.h"

TGate* MakeTemporaryGate(TScene*, int32_t, const Vec3&, const Vec3&) { return nullptr; }

void OpenGateForJump(TGate*) { }

void CloseGate(TGate*, float) { }

void DeleteGate(TGate*) { }

bool GateIsTemporary(const TGate*) { return false; }

uint32_t GateId(const TGate*) { return 0; }

int32_t GateKindOf(const TGate*) { return 0; }

UPipe* GatePipe(const TGate*) { return nullptr; }

bool GateHasUniverseGate(const TGate*) { return false; }

Vec3 GatePosition(const TGate*) { return Vec3{0.0f, 0.0f, 0.0f}; }

Vec3 GateDirection(const TGate*) { return Vec3{0.0f, 0.0f, 1.0f}; }

SWormholeJump* SpawnGateWormhole(TGate*, const Vec3&) { return nullptr; }

void FillTransitOrderFromPipe(const TGate*, TransitOrder&) { }
