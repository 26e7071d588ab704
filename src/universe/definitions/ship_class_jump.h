#pragma once
// The jump effect of a ship class ("JumpEfx", effect number and size): the tunnel a ship of the class
// shows while it passes a gate with its formation. The class reader keeps it beside the class record.
#include "universe/definitions/device_type.h"

class UShipClass;

// The class's jump effect; number 0 for a class without one (or none).
EffectRef ShipClassJumpEffect(const UShipClass* shipClass);
