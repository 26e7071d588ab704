#pragma once
// The battle's script functions, the AI's command definitions and the data set's AI scripts, read from
// the source tree's data folder, as the game has them before a battle: for fixtures whose ships get AI
// units.
#include "basic/files/pack_file.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/script/ai_functions.h"

namespace tactical_test {

inline bool LoadDataSetAI()
{
    RegisterScriptFunctions();
    RegisterTacticalAIFunctions();
    TCommand::LoadDefinitions();
    PackFile data;
    data.Open(nullptr, "ulvax");
    data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
    PackFile* kept = PackChain;
    PackChain = &data;
    const bool loaded = LoadAIScripts();
    PackChain = kept;
    return loaded;
}

}  // namespace tactical_test
