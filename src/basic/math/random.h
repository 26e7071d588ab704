#pragma once
// The program's one global sequence of pseudo-random integers 0..32767. Every random draw in the
// engine takes the next number of this sequence, so a given seed replays the same run.
#include <cstdint>

constexpr int kRandMax = 32767;

// The next number of the sequence, 0..32767.
int Rand();
// Restarts the sequence; the sequence starts as if seeded with 1.
void SeedRandom(uint32_t seed);
// Where the sequence stands: SeedRandom with it continues the sequence from here (saved games).
uint32_t RandomState();
// A uniform value in [0, 1): Rand() / 32768.
float RandUnit();
