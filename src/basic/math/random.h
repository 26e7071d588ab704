#pragma once
// The program's two sequences of pseudo-random integers 0..32767. The simulation's sequence serves
// everything whose outcome the running game keeps (movement, AI, damage, scripts); the visual
// sequence serves what is only shown or heard (particles, sparks, flares, shield hits, face
// animation, sound variants, the camera's own moves), so that how much is drawn on screen never moves
// the simulation: a given seed replays the same battle whatever effects it shows, and a saved battle
// goes on as it would have from the simulation's state alone.
#include <cstdint>

constexpr int kRandMax = 32767;

// A source of draws 0..32767 (Rand or VisualRand), for helpers that serve both sequences.
using RandomDraw = int (*)();

// The next number of the simulation's sequence, 0..32767.
int Rand();
// Restarts both sequences with the seed; they start as if seeded with 1.
void SeedRandom(uint32_t seed);
// Where the simulation's sequence stands: RestoreRandomState with it continues the sequence from
// there (saved games).
uint32_t RandomState();
void RestoreRandomState(uint32_t state);
// A uniform value in [0, 1): Rand() / 32768.
float RandUnit();

// The next number of the visual sequence, 0..32767, and a uniform value in [0, 1) from it.
int VisualRand();
float VisualRandUnit();
// Moves the visual sequence on by count draws at once, as count calls of VisualRand would: work that
// is dropped because nobody would see it still leaves the sequence where it would have stood.
void SkipVisualRand(uint32_t count);
