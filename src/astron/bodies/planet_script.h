#pragma once
// Registers the script functions "uSetPlanetMesh" and "uPlanetSurfBattle" (once, at start-up).
void RegisterPlanetFunctions();
