// The two random sequences: 32-bit linear congruential generators whose bits 16..30 are the result.
#include "basic/math/random.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_state{1};
std::atomic<uint32_t> g_visualState{1};

uint32_t Next(uint32_t s) { return s * 214013u + 2531011u; }

int Step(std::atomic<uint32_t>& state)
{
    // One step of the sequence per call, also when two threads draw at once.
    uint32_t old = state.load(std::memory_order_relaxed);
    uint32_t next = Next(old);
    while (!state.compare_exchange_weak(old, next, std::memory_order_relaxed))
        next = Next(old);
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

// The state count steps on: the step x -> A x + C applied count times is again such a map, built up
// from the maps of 1, 2, 4, ... steps (all arithmetic modulo 2^32, as the step's own).
uint32_t Advance(uint32_t s, uint32_t count)
{
    uint32_t mul = 1, add = 0;
    uint32_t stepMul = 214013u, stepAdd = 2531011u;
    while (count) {
        if (count & 1u) {
            mul *= stepMul;
            add = add * stepMul + stepAdd;
        }
        stepAdd = stepAdd * stepMul + stepAdd;
        stepMul *= stepMul;
        count >>= 1;
    }
    return mul * s + add;
}

}  // namespace

int Rand() { return Step(g_state); }

void SeedRandom(uint32_t seed)
{
    g_state.store(seed, std::memory_order_relaxed);
    g_visualState.store(seed, std::memory_order_relaxed);
}

uint32_t RandomState() { return g_state.load(std::memory_order_relaxed); }

void RestoreRandomState(uint32_t state) { g_state.store(state, std::memory_order_relaxed); }

float RandUnit() { return static_cast<float>(Rand()) * (1.0f / 32768.0f); }

int VisualRand() { return Step(g_visualState); }

float VisualRandUnit() { return static_cast<float>(VisualRand()) * (1.0f / 32768.0f); }

void SkipVisualRand(uint32_t count)
{
    uint32_t old = g_visualState.load(std::memory_order_relaxed);
    while (!g_visualState.compare_exchange_weak(old, Advance(old, count), std::memory_order_relaxed)) { }
}
