#pragma once
// The NPC and effect script functions of the battle: "moveNPC" (NPC, ship) puts an NPC crew member
// aboard a ship and updates the crew bonus of the ship it left and of the new one; "sendNPC" (NPC,
// ship) sends it over in a transport craft and yields the craft's ID; "playEfx" (effect, scale,
// position) spawns an effect of the engine's table; "areaExplosion" (position, effect, scale,
// substance, radius, shield damage, shield penetration, hull damage, device damage) sets off an area
// explosion. A reference that names no NPC or ship, an NPC on no ship of the battle, or no battle:
// nothing changes, the result is 0 and one log line names the call.

// Registers them once (start-up only).
void RegisterNpcEffectFunctions();
