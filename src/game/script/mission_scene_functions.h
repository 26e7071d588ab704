#pragma once
// The script functions that steer the running battle as a whole: objects by name, fades, game modes,
// HUD parts, the count-down, sound and music, the scene's settings, the 20 areas, the winner and the
// end of the mission, mission objectives, distances, secrets and ships in the HUD lists.

// Registers them once, in their fixed order (start-up only).
void RegisterMissionSceneFunctions();
