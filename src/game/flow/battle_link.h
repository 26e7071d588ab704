#pragma once
// The game's side of what the battle asks of the game state (whether the battle is on screen).
// Registered at the game's start-up and taken back when the game ends.
void LinkBattleToGame();
void UnlinkBattleFromGame();
