#pragma once
// What the scripts need of the fleet screen, which lies above the game state: its read-only flag
// (set by the scripts, cleared by the screen when it goes) and opening it on an object. The screen
// registers its opener while it exists; without one the fleet screen's mode is switched to alone.
#include <cstdint>

class UEntity;

// While set, the fleet screen shows the fleet but refuses every refit.
extern uint8_t FleetScreenReadOnly;
// Set by the fleet screen while it exists: makes the object its current ship, with the flag.
extern void (*FleetScreenOpenFor)(UEntity* object, bool flag);

// Switches the game to the fleet screen's mode (the old mode is not kept) and, with an object, opens
// the screen on it. False without a game state.
bool ShowFleetScreen(UEntity* object, bool flag);
