#pragma once
// The game definition files from which the server builds its list of playable games: ".mpgame" in
// "universe\multiplayer\" and "universe\mod_multiplayer\", ".skgame" in "universe\skirmish\". Each
// holds a MULTIPLAYER block (the game description and its teams) followed by the game's mission.
// Errors in the block are input errors of the file, as in every data file.
#include <cstdint>
#include <string>
#include <vector>

#include "game/network/session_block.h"

class InFile;
struct ServerInfo;

// Starred-key bits of the MULTIPLAYER and TEAM keywords.
namespace starred {
inline constexpr uint32_t GameType = 0x1, GameName = 0x2, GameDescr = 0x4, SceneRadius = 0x8, PrepareTime = 0x10,
                          Duration = 0x20, JumpInTime = 0x40, WinningCondition = 0x80, WinningConditionParam = 0x100,
                          Music = 0x200, Name = 0x400, Civilization = 0x800, TeamChangeEnabled = 0x1000,
                          MaxPlayers = 0x2000, Teamed = 0x4000, MaxShips = 0x8000, MaxShipsPerPlayer = 0x10000,
                          AvailShipValue = 0x20000, MinShipValue = 0x40000, DestroyedShipValueRet = 0x80000,
                          JumpedShipValueRet = 0x100000, JumpOutEnabled = 0x400000, CommandPanel = 0x800000,
                          SimulatorPanel = 0x1000000, ShipTypes = 0x4000000, DevTypeStock = 0x8000000;
}

// The defaults of a description before its block is read.
void ResetGameDesc(GameDesc& desc);
// Reads the keywords of a MULTIPLAYER block up to its END (the file stands right after the keyword).
// Ship and device types are checked against the universe when one is loaded.
void ReadGameDesc(InFile& file, GameDesc& desc);
// Skips to the keyword MULTIPLAYER and reads the block; fills the entry's description and the
// position where the mission starts. False when the file holds no MULTIPLAYER keyword.
bool ReadServerInfo(InFile& file, ServerInfo& entry);
// Appends an entry for every file of the folder with the extension (through the pack chain), with its
// settings path in saveFolder. False when a listed file cannot be opened (the list stops there).
bool LoadGameList(std::vector<ServerInfo>& list, const char* folder, const char* extension, const char* saveFolder);
