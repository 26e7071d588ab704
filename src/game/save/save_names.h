#pragma once
// Names of saved games and profiles. A name becomes part of a path on disk, so only names that stay
// inside their folder are taken: a profile is up to 20 letters, blanks and underscores; a saved game
// is up to 64 characters without folder separators, drive colons or "..", and not empty.
#include <cstdint>
#include <string>

inline constexpr const char* SaveTitle = "Ulvax Saved Game";  // the title of saves and profile headers
inline constexpr const char* ProfileHeaderName = "____header.ini";
inline constexpr const char* InitialSaveName = "____initial";  // the universe as loaded at start
inline constexpr const char* CurrentSaveName = "____current";  // the quick save
inline constexpr int32_t MaxProfileName = 20;
inline constexpr int32_t MaxSaveName = 64;
inline constexpr uint32_t MiniShotWidth = 320;
inline constexpr uint32_t MiniShotHeight = 240;

bool ValidProfileName(const char* name);
bool ValidSaveName(const char* name);

// Whether a save is one the campaign writes itself when a mission is won ("__auto_" and the story's
// numbers of the mission it begins).
bool IsAutomaticSave(const std::string& name);
// A save as the player is told of it, the way the load screen lists it: a player's save by its name, an
// automatic save as "Automatic save" and the title of the mission it begins when that is known (the
// load screen shows the two side by side); the quick save and the new game's start, which no list
// shows, by what they are. No message names a save by the file the player never sees.
std::string SaveNameForPlayer(const std::string& name, const std::string& title);
