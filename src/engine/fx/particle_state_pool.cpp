/*
 * Hands out and takes back state blocks: Take reuses the block given back last in its size class,
 * or else cuts the next one from the class's newest chunk.
 */
#include "engine/fx/particle_state_pool.h"

namespace {
size_t Units(uint32_t bytes, size_t unit) { return (size_t(bytes) + unit - 1) / unit; }
}  // namespace

uint8_t* ParticleStatePool::Take(uint32_t bytes)
{
    // 65 bytes round up to 2 units, so Classes[1] serves them with blocks of 128 bytes.
    const size_t units = Units(bytes, Unit);
    if (Classes.size() < units)
        Classes.resize(units);
    SizeClass& c = Classes[units - 1];
    if (!c.Free.empty()) {
        uint8_t* block = c.Free.back();
        c.Free.pop_back();
        return block;
    }
    if (c.Next == c.End) {
        Chunks.push_back(std::make_unique<Line[]>(units * BlocksPerChunk));
        c.Next = Chunks.back()[0].Bytes;
        c.End = c.Next + units * Unit * BlocksPerChunk;
    }
    uint8_t* block = c.Next;
    c.Next += units * Unit;
    return block;
}

void ParticleStatePool::Give(uint8_t* block, uint32_t bytes)
{
    const size_t units = Units(bytes, Unit);
    if (block && units > 0 && units <= Classes.size())
        Classes[units - 1].Free.push_back(block);
}
