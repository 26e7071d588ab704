#pragma once
// The script functions on single tactical ships: creating, deleting, renaming and promoting them,
// their switches (animation, damage, evacuation boats, fortress passage, hiding, mecha units, flak),
// who has shot at them, evacuation, boats and destruction, and what each race has detected,
// identified and scanned of them.

// Registers them once, in their fixed order (start-up only).
void RegisterShipFunctions();
