#pragma once
// The script functions that place and move tactical ships: attach point counts, putting a ship,
// closing on a ship or a point, speed factors, long-range and micro-jump settings, formations, movement flags,
// forced orientation and navigation markers.

// Registers them once, in their fixed order (start-up only).
void RegisterMovementFunctions();
