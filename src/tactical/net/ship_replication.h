#pragma once
// What a server tells its clients about a ship beyond its creation: the full state that brings a
// joining player's copy of the ship up to date, and the once-a-second refresh of the values that
// change every frame (hull damage, shield integrity). Both do nothing unless this machine is the
// server of a network session.
#include <cstdint>

class TShip;

// After the ship's creation message, to one player (0: every player): behaviour, energy level,
// flak targets, shield integrity, hull damage, what the player's race knows of the ship, the energy
// groups, the command behaviour and forbid flags, every device's state, and last the speed.
void SendShipFullState(const TShip* ship, uint32_t player);
// The hull damage and the shield integrity when they changed since the last refresh, to every
// player; the change marks are cleared.
void RefreshShipState(TShip* ship);
