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
