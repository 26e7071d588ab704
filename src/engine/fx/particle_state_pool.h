#pragma once
// ParticleStatePool: the memory of the particles' state blocks (emitter states and effector states).
// Blocks come in size classes of 64 bytes, carved from large chunks and recycled through one free list
// per class, so that a particle takes no heap allocation of its own once the pool has grown, and the
// blocks of particles made one after another lie side by side.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ParticleStatePool {
public:
    // A block of at least bytes (more than 0), aligned for any state; its contents are undefined.
    uint8_t* Take(uint32_t bytes);
    // Returns a block taken with the same size.
    void Give(uint8_t* block, uint32_t bytes);

private:
    static constexpr size_t Unit = 64;
    static constexpr size_t BlocksPerChunk = 64;
    struct alignas(Unit) Line {
        uint8_t Bytes[Unit];
    };
    struct SizeClass {
        std::vector<uint8_t*> Free;
        uint8_t* Next = nullptr;  // the unused rest of the class's newest chunk
        uint8_t* End = nullptr;
    };
    std::vector<SizeClass> Classes;  // by the number of 64-byte units, less one
    std::vector<std::unique_ptr<Line[]>> Chunks;
};
