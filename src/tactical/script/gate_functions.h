#pragma once
// The script functions on the tactical scene's gates: "selectGate" makes a gate the HUD's selected
// gate, "openGate" adds an open request and "closeGate" (gate, delay) takes one back. A reference that
// names no gate changes nothing and yields 0; otherwise they yield 1.

// Registers them once (start-up only).
void RegisterGateFunctions();
