#pragma once
// Ship blocks read on the worker pool. After the ships' variables, a battle's section holds one long
// block of state for every ship, one after another: most of the section's text. Such a block sets only
// its own ship's and devices' fields (the steps that reach further are kept for afterwards,
// deferred_steps.h), so a run of them is read at once on the pool, each block from its own bytes, and
// the steps are done in the file's order once all are read. A block is read that way only when its
// every keyword is one whose reading stays within the ship; the others are read as usual.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "basic/core/parallel.h"
#include "tactical/save/deferred_steps.h"

class InFile;
class TShip;

namespace tsave {

class ShipBlockRuns {
public:
    ShipBlockRuns();
    ~ShipBlockRuns();
    ShipBlockRuns(const ShipBlockRuns&) = delete;
    ShipBlockRuns& operator=(const ShipBlockRuns&) = delete;

    // The section's reader has just read the keyword "TSHIP" from in. Reads that ship's block and the
    // ship blocks after it that can be read on the pool, calls arrived with each block's ship, in their
    // order, before that block's kept steps are done, and leaves in just before the next token: true.
    // False when the block is to be read the usual way, with in left as it was.
    bool ReadFrom(InFile& in, const std::function<void(TShip*)>& arrived);

private:
    struct Block {
        uint32_t Start = 0, End = 0;  // the block's bytes in the file, up to the next block's start
        enum : uint8_t { Usual, Runnable } Verdict = Usual;
        bool Failed = false;  // its read on the pool did not end at its last "END"
        uint32_t Id = 0;  // the ship's ID, as its first line holds it
        TShip* Ship = nullptr;  // looked up when a run is made
        int32_t Lines = 0;  // the line ends among its bytes
        uint32_t LastEnd = 0;  // where its last "END" begins, from Start
        std::vector<DeferredStep> Steps;
    };

    static uint32_t NextStart(const InFile& in, uint32_t from, uint32_t limit);
    static Block Scan(const InFile& in, uint32_t start, uint32_t limit);
    void StartScan(const InFile& in, uint32_t from);
    void FinishScan(const InFile& in);
    void Read(Block& block, char* bytes) const;

    bool Checked = false;  // the blocks scanned on the pool taken, from the first that it can read on
    std::vector<Block> Blocks;
    std::vector<std::vector<Block>> Found;  // the blocks the pool's scan finds in each part of the bytes
    std::unique_ptr<parallel::Background> Scanning;  // that scan (ended before Found goes)
};

// The number of ship blocks this process has read on the worker pool (the tests ask it).
uint64_t ShipBlocksReadOnThePool();

}  // namespace tsave
