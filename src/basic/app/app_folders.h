#pragma once
// The program's folder and name as start-up keeps them, and folder creation for game paths.
// Game paths use backslashes; on disk they are joined with '/'.
#include <string>

struct ProgramLocation {
    std::string Name;  // the program file's name without folder and extension, lower case
    std::string GameFolder;  // the folder, lower case, with backslashes and a trailing backslash
    std::string DiskFolder;  // the same folder as it is on disk (original case), ending in '/'
};

// Splits the program file's full path. In the folder, the text is cut at the first "debug\" and
// then at the first "mod_to" (what precedes each match is kept), so that a program built into a
// debug folder or run from a modification tool's folder finds the game's files.
ProgramLocation LocateProgram(const std::string& programPath);

// Creates a folder with every missing parent (a game path relative to the current folder, or an
// absolute one). An existing folder is fine. False when the folder cannot be created.
bool CreateGameFolder(const char* gamePath);

// The disk path of a game path: existing folders along it are matched without regard to case.
std::string GamePathToDisk(const std::string& gamePath);

// Creates a new, empty file at the game path (its folder must exist) or, when that name is taken,
// at the first free one of "_02" .. "_99" added before the extension: "shot.bmp", "shot_02.bmp".
// These names sort after the first and in the order they are made. The file is created exclusively,
// so two writers in the same folder never get the same name. Returns the game path of the file made,
// or "" when none could be made.
std::string CreateFreeFile(const std::string& gamePath);

// The same for a folder (its missing parents are made): "seq", then "seq_02" .. "seq_99".
std::string CreateFreeFolder(const std::string& gamePath);
