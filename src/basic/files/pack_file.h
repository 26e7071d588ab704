#pragma once
// Data packs and the pack chain. Every content file is opened by name through one chain of packs:
// a pack (PackFile) is a single scrambled file holding a directory tree and its entries' bytes; every
// pack looks for loose files on disk before its own entries and has an optional patch pack beside it
// (its path with the last character replaced by "p"); a modification pack is searched before the pack
// it belongs to. The chain also enumerates a folder across loose files and pack entries.
//
// Pack layout (little-endian, the whole file scrambled with OutFile's key stream by absolute position,
// except the bytes of entries whose scrambled flag is 0): the title without terminating zero; the
// directory tree depth-first from the root, each node: int8 folder flag, int16 name length n, n
// characters, uint32 data offset (from the data area's start), uint32 size, int8 scrambled flag and,
// for a folder only, uint32 child count and the children; then the data area.
//
// Loose files are looked up relative to the pack's Folder, an explicit base folder: the program's
// folder for the base pack and the patch packs, the modification's folder for a modification pack
// (empty means the current folder). A loose file named by a relative path is one of the data only
// when it lies inside that folder, links followed, and is a regular file (platform::ResolveDataFile):
// a link out of the folder, a FIFO or a device is passed over as missing, and listings leave them out. The process's current
// folder is never changed, so lookups may run on any thread.
//
// While an InputWhole is counted (the start), every folder listed, loose or in a pack, is charged to
// it with the names it gave, once.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "basic/files/in_file.h"
#include "platform/system/path_resolver.h"

inline constexpr const char* BasePackName = "ulvax_00.dat";
inline constexpr const char* PackTitle = "ulvax";
// Limits on what a pack's directory may claim; a pack beyond them fails to open.
inline constexpr int MaxPackDepth = 64;
inline constexpr uint32_t PackNodeMinBytes = 12;  // the smallest node: flag, length, offset, size, flag

struct PackDirNode {
    bool IsFolder = false;
    std::string Name;
    uint32_t Offset = 0;
    uint32_t Size = 0;
    bool ScrambledEntry = false;
    PackDirNode* Parent = nullptr;
    int32_t ChildCount = 0;
    std::vector<PackDirNode> Children;  // owned; ChildCount of them

    // The node at path below node: parts separated by "\" or "/"; "." stays, ".." goes to the parent
    // (none above the root), any other part names a child (without regard to case). Every node walked
    // through must be a folder. Empty parts are skipped. None when not found.
    static PackDirNode* Find(PackDirNode* node, const char* path);
};

class PackFile;

// Where a folder of the chain lies in one of its sources: a folder node of a pack, or a loose folder
// of a pack's base folder. A loose folder is named by the place of the folder it was listed in and its
// name there (none: Parent itself), so that a walk goes on from where it is instead of resolving the
// game path from the top again for every folder.
struct FolderPlace {
    PackFile* Pack = nullptr;  // the pack whose loose files or entries these are
    const PackDirNode* Node = nullptr;  // a pack's folder; none for a loose one
    std::shared_ptr<const platform::DataFolder> Parent;  // a loose folder: the folder it lies in
    std::string DiskName;  // and its name there ("" when it is Parent itself)
};
using FolderPlaces = std::vector<FolderPlace>;

// One entry of a folder's listing through the chain.
struct FolderEntry {
    std::string Name;  // as the file that a look-up of it opens spells it
    std::string Path;  // the folder's path and the name, with "\" appended for a folder
    bool IsFolder = false;
    bool OnDisk = false;  // a look-up of it opens a loose file
    bool Packed = false;  // a pack of the chain holds the name too (a loose file is then its copy)
    FolderPlaces Places;  // a folder: where it lies in each source that has it, in look-up order
};

// The folders a walk down a folder tree has listed: loose folders by their identity on disk, pack
// folders by their node. An enumeration that carries them lists no folder twice: a folder met again,
// through a link or under a second name, gives nothing more, so that links to ".", ".." or a folder
// further up add nothing to a walk.
struct FolderVisits {
    std::set<platform::DiskFolderId> Disk;
    std::set<const PackDirNode*> Packed;
};

// A running enumeration of a folder (PackFile::FindFirst): its whole listing, taken at its start, and
// the current entry.
struct PackFind {
    PackFile* Pack = nullptr;  // the pack it is registered with
    PackFind* Prev = nullptr;
    PackFind* Next = nullptr;
    std::string Name;  // the current entry's name
    std::string Path;  // folder + name, with "\" appended for a folder
    bool IsFolder = false;
    bool OnDisk = false;  // the current entry is a loose file or folder
    std::string Folder;
    std::string Extension;
    std::vector<FolderEntry> Entries;
    size_t Index = 0;  // of the current entry
};

class PackFile : public PackDirNode {
public:
    PackFile();
    // Deletes Mod and Patch, ends and deletes every enumeration and input file still registered.
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    // With no path: the pack is Empty (only loose files) and the result is true. Otherwise reads the
    // pack's directory (checking the title, every count, length, depth, offset and size against the
    // file) and opens its patch pack; false when the file is missing or bad.
    bool Open(const char* packPath, const char* title);

    // Looks name up through this pack and its Mod and Patch (see the order in pack_file.cpp), opened
    // as the options say (open_options.h). searchPath: folders (ending in "\", separated by ";" or
    // ",") tried before name. Returns the open file (the caller deletes it) or none.
    InFile* OpenFile(const char* name, const char* searchPath = nullptr, const FileOpenOptions& options = {});

    // Opens reader on this pack's file at the bytes of the entry node (a file of this pack), limited
    // to them and descrambled as the entry is stored. False when the pack file cannot be read.
    bool OpenEntry(const PackDirNode& node, OutFile& reader) const;

    // Enumerates folder (a game path ending in "\", or "" for the top) for names ending in extension
    // (without regard to case; none, "" or ".*" for all) across the whole chain: the modification's
    // loose files and entries and this pack's (unless DiskOnly: loose files only), and the patch packs'.
    // Each name comes once (a file and a folder of one name are two), as the file that a look-up of it
    // opens: a loose copy in place of the packed file, the modification's in place of the base's. The
    // order: the modification's names, then this pack's; of each, the names its packs hold, then those
    // found loose only, each group by name without regard to case. So a loose copy of a packed file keeps
    // its place, and a new loose file comes after the packed ones. With Visits, a folder that walk
    // listed already is passed over; with Places, the folder is listed where a listing of its parent
    // found it. Entries of a pack whose names are not one part ("", ".", "..", or with a separator) are
    // left out. Returns the enumeration on its first entry (the caller ends it with FindClose and
    // deletes it) or none.
    PackFind* FindFirst(const char* folder, const char* extension = nullptr, const FindOptions& options = {});
    bool FindNext(PackFind* find);
    void FindClose(PackFind* find);

    std::string Folder;  // base folder of this pack's loose files ("" : the current folder)
    PackFile* Patch = nullptr;  // owned
    PackFile* Mod = nullptr;  // owned: searched before this pack
    bool Empty = false;
    std::string PackPath;
    std::string Title;
    uint32_t DataStart = 0;
    uint32_t OpenFileCount = 0;
    uint32_t FindCount = 0;

private:
    friend class InFile;
    InFile* OpenHere(const char* name, const char* searchPath, const FileOpenOptions& options);
    InFile* OpenIn(const char* name, const char* searchPath, bool onDisk, const FileOpenOptions& options);
    bool ReadDirectory(OutFile& reader, PackDirNode& node, int depth, uint64_t fileSize);
    void Register(InFile* file);
    void Unregister(InFile* file);
    void Register(PackFind* find);
    void Unregister(PackFind* find);
    struct Source;
    void AddSources(std::vector<Source>& sources, bool diskOnly, int& layers);
    std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& extension,
                                        const FindOptions& options);
    std::string LoosePath(const std::string& name) const;  // the disk path of a loose file, or ""

    InFile* FirstFile = nullptr;
    InFile* LastFile = nullptr;
    PackFind* FirstFind = nullptr;
    PackFind* LastFind = nullptr;
    std::mutex Lock;  // guards both lists
};

// The first pack of the chain, through which every content file is opened.
extern PackFile* PackChain;

// Start-up's pack step: a new pack becomes PackChain and opens appFolder + "ulvax_00.dat" with the
// title "ulvax" (or is opened empty when that fails); when gameName (the modification's name) is not
// empty, a modification pack is chained behind it, opening appFolder + "mods\<name>\<name>.dat" (empty
// when that fails), with its folder appFolder + "mods\<name>\". appFolder ends with a separator or is
// empty (the current folder). The base pack's and the patch packs' loose files are looked up in
// appFolder. Returns PackChain.
PackFile* OpenDataPacks(const char* appFolder, const char* gameName);
// Shutdown: deletes the chain and clears PackChain.
void CloseDataPacks();
// Whether a modification's pack is chained before the base (a modification is active).
bool ModificationActive();
