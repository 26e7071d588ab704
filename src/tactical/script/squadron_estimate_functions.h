#pragma once
// The squadron estimate script functions: what the AI unit of a launcher's ship estimates of the
// launcher's squadron (speed, hull, ammunition, stay) and of an attack on an enemy unit with it
// (flight time, losses on the way out, back and over the target, gains and losses by damage kind,
// whether it is worth attacking). They only read the AI unit's tables.

// Registers them once, in their fixed order (start-up only).
void RegisterSquadronEstimateFunctions();
