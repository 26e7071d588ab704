#pragma once
// Game paths on disk. The game names files with backslashes and in any case ("Universe\Consts.ini");
// the disk is case-sensitive and separates folders with "/". This resolver maps a game path onto the
// disk: every part is matched exactly when that exists, else without regard to (ASCII) case, and
// "\" and "/" both separate parts. It is the only place that turns game paths into disk paths. A part
// that is not there as written is looked for in its folder's kept names (folder_names.h), so a look-up
// of a name without a loose file costs a few calls, not a reading of every folder it passes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/folder_names.h"

namespace platform {

// Joins base and path: an absolute path ("/...") stands alone, otherwise it is taken relative to base
// (or to the current folder when base is empty). Returns the disk path of an existing file or folder,
// or the empty string when some part does not exist. "." parts stay, ".." goes up one folder.
std::string ResolveGamePath(std::string_view gamePath, std::string_view base = {});

// As ResolveGamePath, but the parts that do not exist yet are kept as written (with "/" between
// them): the path under which a new file is created. Existing folders along it are matched without
// regard to case, so "Saves\x.sav" lands in an existing "saves" folder.
std::string MapGamePath(std::string_view gamePath, std::string_view base = {});

// The data's files: a game path taken relative to base (a folder of the data, such as the program's
// folder) names a file of the data only when its real place, with every symbolic link followed, lies
// inside base's own real place, and when it is a regular file (or, for a listing, a folder). A link
// that leads out of base (to "/", "..", a file elsewhere), a link that leads nowhere or round in a
// loop, and a FIFO, device or socket are not the data's: they are not found and never opened (a FIFO
// opened for reading would wait for a writer). An absolute path stands alone, as above, and is only
// held to being a regular file or a folder: the data names its files by relative paths (an include
// may name no other), and only code that gives a whole path (tools, tests) reaches one. An empty base,
// the current folder, bounds nothing either: the game always names its folders.

// The disk path (every link resolved) of the regular file of the data that the game path names, or
// the empty string.
std::string ResolveDataFile(std::string_view gamePath, std::string_view base);

// One entry of a listed folder of the data.
struct DiskEntry {
    std::string Name;
    bool IsFolder = false;
};

// A folder of the data: its real place on disk (every link resolved) and the bound of the data it
// belongs to (the real place of the base it was found below, or "/" for none).
struct DataFolder {
    std::string Place;
    std::string Root;
    DiskFolderId Id;
};

// A listed folder: its entries, its identity and how many names it gave (the entries and every name
// left out).
struct DiskListing {
    std::vector<DiskEntry> Entries;
    DiskFolderId Id;
    size_t NamesRead = 0;
};

// The folder of the data that the game path names below base (base itself for an empty path); false
// when it is not one of the data.
bool FindDataFolder(std::string_view gameFolder, std::string_view base, DataFolder& folder);

// A sub-folder entry (a folder or a link to one, as listed) of a listed folder: where it lies, found
// from its parent's place, not from the top again, so that a walk down a tree costs what its folders
// and names cost, whatever their depth. False when it is no longer a folder of the data.
bool FindDataSubFolder(const DataFolder& parent, const std::string& name, DataFolder& folder);

// Lists a folder of the data, sorted by name without regard to case (then exactly), so that every
// listing of the same folder comes out in the same order. Only the data's files and folders are listed
// (see above): an entry that leads out of its root or is neither a regular file nor a folder is left
// out, as are names that begin with ".". A link to a folder of the data is listed as a folder. The names
// come from the folder's kept names (folder_names.h), and this thread's meter is told. False when the
// folder cannot be read (a reading cut by the meter lists what it read).
bool ListDataFolder(const DataFolder& folder, DiskListing& listing);

// FindDataFolder, then ListDataFolder; false (and nothing listed) when the folder is not one of the
// data.
bool ListGameFolder(std::string_view gameFolder, std::string_view base, DiskListing& listing);

// The real place of a disk path (every link resolved), or "" when it does not exist.
std::string RealPathOf(const std::string& path);

// Compares two names without regard to ASCII case: <0, 0, >0.
int CompareNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace platform
