#pragma once
// The blocks that other parts of the battle add to the scene's save section (groups, formations,
// traffic, long-range fleets and whatever comes later) plug in here: each registers its keyword, the
// place in the section where its writer runs, and the reader the section hands the block to (after
// the keyword line's first word). The scene's own items are written by TScene::Write (scene_save.cpp).
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"

class TScene;

// Where in the section a registered block is written, in the section's order.
enum class SceneSaveStep {
    Groups,  // after the ship speed factor: the races' groups
    Fleets,  // after the escaped ships: long-range fleets, traffic spawners, formations
    Late,  // after the race AIs and the shots
};

struct SceneSaveBlock {
    const char* Keyword = nullptr;
    SceneSaveStep Step = SceneSaveStep::Late;
    // Writes every block of this kind (each with its keyword line) at the indentation.
    void (*Write)(TScene& scene, OutFile& out, const char* indent) = nullptr;
    // Reads one block whose keyword was just read.
    void (*Read)(TScene& scene, InFile& in) = nullptr;
};

// Adds a block kind (a second registration of the same keyword replaces the first).
void RegisterSceneSaveBlock(const SceneSaveBlock& block);
