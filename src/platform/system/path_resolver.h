#pragma once
// Game paths on disk. The game names files with backslashes and in any case ("Universe\Consts.ini");
// the disk is case-sensitive and separates folders with "/". This resolver maps a game path onto the
// disk: every part is matched exactly when that exists, else without regard to (ASCII) case, and
// "\" and "/" both separate parts. It is the only place that turns game paths into disk paths.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Joins base and path: an absolute path ("/...") stands alone, otherwise it is taken relative to base
// (or to the current folder when base is empty). Returns the disk path of an existing file or folder,
// or the empty string when some part does not exist. "." parts stay, ".." goes up one folder.
std::string ResolveGamePath(std::string_view gamePath, std::string_view base = {});

// As ResolveGamePath, but the parts that do not exist yet are kept as written (with "/" between
// them): the path under which a new file is created. Existing folders along it are matched without
// regard to case, so "Saves\x.sav" lands in an existing "saves" folder.
std::string MapGamePath(std::string_view gamePath, std::string_view base = {});

// One entry of a disk folder.
struct DiskEntry {
    std::string Name;
    bool IsFolder = false;
    uint64_t Size = 0;
};

// Lists the folder the game path names (resolved as above), sorted by name without regard to case
// (then exactly), so that every listing of the same folder comes out in the same order. Names that
// begin with "." are left out. False when the folder does not exist.
bool ListGameFolder(std::string_view gameFolder, std::string_view base, std::vector<DiskEntry>& entries);

// Compares two names without regard to ASCII case: <0, 0, >0.
int CompareNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace platform
