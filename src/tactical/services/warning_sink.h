#pragma once
// Where the battle's HUD warnings go: the warning code registers the sink that puts a numbered warning
// into a ship's warning queue; without one, warnings are dropped.
#include <cstdint>

class TShip;

using ShipWarningSink = void (*)(TShip* ship, int32_t number);
extern ShipWarningSink ShipWarnings;

// Raises warning `number` (1..199) for the ship through the sink.
void RaiseShipWarning(TShip* ship, int32_t number);
