#pragma once
// The game state's side of the story: what the story asks of the game flow (its host), and starting a
// mission's scene from the console.
#include <cstdint>

// Makes the game state the story's host (while the story exists).
void LinkStory();
// Starts mission n's scene as the console does: its briefing first when it has one, then its battle;
// covered: the flight on the star map to the battle's place is hidden under black.
bool StartMissionScene(int32_t n, bool covered = false);
