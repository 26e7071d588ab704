#pragma once
// The script functions of the tactical AI: moving, firing, guarding and the AI event requests of a
// ship's decision maker ("tMoveTo", "tFireTo", ...), a ship's command script ("SendCommand",
// "tClearCommand") and a race's tactics ("SetRaceTactics", "ClearRaceTactics").

// Registers them once (later calls do nothing).
void RegisterTacticalAIFunctions();
