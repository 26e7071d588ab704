#pragma once
// The ship group script functions: "appear" and "appearFleet" bring waiting ships into the battle,
// "splitShip" and "uniteShips" split a ship into several and unite several into one, "jumpInShips" and
// "arrangeShips" let a selection jump in or stand arranged at a fleet entry, "addRodadErezid" adds a
// field of distant lights, and "changeshipclass", "setTechCat" and "resetTheoryPoints" change ship
// classes, tech categories and scanned points across the campaign. A call that cannot do its work (no
// battle, a reference of the wrong kind, an undefined class, a count out of range, an empty selection)
// yields 0 and writes one log line.

// Registers them once (start-up only).
void RegisterGroupFunctions();
