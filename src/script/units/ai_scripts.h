#pragma once
// The AI script library: the race tactics library (".tactic" files), the ship command library
// (".command" files) and the two subroutine scripts "usubroutines" (strategic) and "subroutines"
// (tactical), loaded once at start-up and freed at shutdown.
#include <vector>

class cScript;
class ScriptArgs;

inline constexpr const char* kTacticsFolder = "universe\\tactics\\aitactics\\";
inline constexpr const char* kCommandFolders[] = {
    "universe\\tactics\\aicommands\\",
    "universe\\tactics\\mod_aicommands\\",
    "universe\\tactics\\commands\\",
    "universe\\tactics\\mod_commands\\",
};
inline constexpr const char* kStrategySubroutineFolder = "universe\\strategy\\subroutines\\";
inline constexpr const char* kTacticsSubroutineFolder = "universe\\tactics\\subroutines\\";

// Loads both libraries and both subroutine scripts; false when a subroutine file that was found
// cannot be opened. A duplicate script name within a library is fatal.
bool LoadAIScripts();
void FreeAIScripts();

std::vector<cScript*>& TacticsLibrary();
std::vector<cScript*>& CommandLibrary();
// The library script of that name (case-insensitive), or null.
cScript* FindLibraryScript(const std::vector<cScript*>& library, const char* name);
cScript* StrategySubroutines();  // "usubroutines"
cScript* TacticsSubroutines();  // "subroutines"
