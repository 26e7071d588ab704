#pragma once
// The script functions on numbered selections: filling them from the battle, the universe tree or a
// ship's devices, thinning and combining them, picking items and using them as arrays of numbers.

// Registers them once, in their fixed order (start-up only).
void RegisterSelectionFunctions();
