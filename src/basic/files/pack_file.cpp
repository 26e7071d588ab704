// Data packs, the pack chain, lookups and enumeration (see pack_file.h).
//
// Lookup order for one pack P (OpenFile): P's modification pack first (whole lookup); then, unless
// disk only, P's patch pack; then a loose file under P's folder; then, unless P is empty or disk only,
// an entry of P. With a modification and both patch packs present a name is looked for: loose in the
// current folder, the modification's patch pack, loose in the modification's folder, the
// modification pack, loose in the current folder, the base patch pack, loose in the current folder,
// the base pack.
#include "basic/files/pack_file.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "basic/core/app_host.h"
#include "basic/files/input_whole.h"

PackFile* PackChain = nullptr;

namespace {

// The open-file and enumeration lists: doubly linked through the items' Prev and Next.
template <typename Item> void LinkLast(Item* item, Item*& first, Item*& last, uint32_t& count)
{
    item->Prev = last;
    item->Next = nullptr;
    (last ? last->Next : first) = item;
    last = item;
    ++count;
}

template <typename Item> void Unlink(Item* item, Item*& first, Item*& last, uint32_t& count)
{
    (item->Prev ? item->Prev->Next : first) = item->Next;
    (item->Next ? item->Next->Prev : last) = item->Prev;
    item->Prev = item->Next = nullptr;
    --count;
}

bool EndsWithNoCase(const std::string& name, const std::string& extension)
{
    if (extension.empty() || extension == ".*")
        return true;
    if (name.size() < extension.size())
        return false;
    return platform::CompareNoCaseAscii(std::string_view(name).substr(name.size() - extension.size()), extension) == 0;
}

// Reads a little-endian field through the pack reader; false when the file ends first.
template <class T> bool ReadField(OutFile& reader, T& value)
{
    uint8_t bytes[sizeof(T)];
    if (reader.ReadBytes(bytes, sizeof bytes) != sizeof bytes)
        return false;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof bytes; ++i)
        v |= uint64_t(bytes[i]) << (8 * i);
    value = static_cast<T>(v);
    return true;
}

// A pack entry's name is one part of a game path: "" and "." would list a folder in itself, ".." its
// parent, and a separator would make the name a path.
bool IsPartName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

bool EntriesInside(const PackDirNode& node, uint64_t dataStart, uint64_t fileSize)
{
    if (!node.IsFolder)
        return dataStart + node.Offset + node.Size <= fileSize;
    for (const PackDirNode& child : node.Children)
        if (!EntriesInside(child, dataStart, fileSize))
            return false;
    return true;
}

}  // namespace

PackDirNode* PackDirNode::Find(PackDirNode* node, const char* path)
{
    if (!node || !path)
        return nullptr;
    std::string part;
    const char* p = path;
    for (;;) {
        const char c = *p;
        if (c != 0 && c != '\\' && c != '/') {
            part += c;
            ++p;
            continue;
        }
        if (!part.empty() && part != ".") {
            if (!node->IsFolder)
                return nullptr;  // a path through a file
            if (part == "..") {
                node = node->Parent;  // none above the root: not found
                if (!node)
                    return nullptr;
            } else {
                // Names differ only in case when two sources of the pack spell one folder two ways;
                // the rest of the path is looked for below each of them in turn.
                const char* rest = c == 0 ? p : p + 1;
                PackDirNode* first = nullptr;
                int matches = 0;
                for (PackDirNode& child : node->Children)
                    if (platform::CompareNoCaseAscii(child.Name, part) == 0) {
                        if (!first)
                            first = &child;
                        ++matches;
                    }
                if (!first)
                    return nullptr;
                if (matches > 1 && *rest) {
                    for (PackDirNode& child : node->Children)
                        if (platform::CompareNoCaseAscii(child.Name, part) == 0)
                            if (PackDirNode* found = Find(&child, rest))
                                return found;
                    return nullptr;
                }
                node = first;
            }
        }
        part.clear();
        if (c == 0)
            return node;
        ++p;
    }
}

PackFile::PackFile() { IsFolder = true; }

PackFile::~PackFile()
{
    delete Mod;
    Mod = nullptr;
    delete Patch;
    Patch = nullptr;
    for (;;) {
        PackFind* find;
        {
            std::lock_guard<std::mutex> guard(Lock);
            find = FirstFind;
        }
        if (!find)
            break;
        FindClose(find);
        delete find;
    }
    for (;;) {
        InFile* file;
        {
            std::lock_guard<std::mutex> guard(Lock);
            file = FirstFile;
        }
        if (!file)
            break;
        delete file;  // its Close leaves the list
    }
}

bool PackFile::Open(const char* packPath, const char* title)
{
    Children.clear();
    ChildCount = 0;
    Title = title ? title : "";
    if (!packPath) {
        Empty = true;
        PackPath.clear();
        return true;
    }
    Empty = false;
    PackPath = packPath;
    OutFile reader;
    if (!reader.OpenRead(packPath, Title.c_str(), {.Scrambled = true}))
        return false;
    const uint64_t fileSize = reader.Size;
    if (!ReadDirectory(reader, *this, 0, fileSize) || !EntriesInside(*this, reader.Position, fileSize) || !IsFolder) {
        Children.clear();
        ChildCount = 0;
        IsFolder = true;
        return false;
    }
    DataStart = reader.Position;
    reader.Close();
    // The patch pack: the same path ending in "p" (none for a pack that already ends in "p").
    const char last = PackPath.back();
    if (last != 'p' && last != 'P') {
        std::string patchPath = PackPath;
        patchPath.back() = 'p';
        if (!platform::ResolveGamePath(patchPath).empty()) {
            PackFile* patch = new PackFile;
            if (patch->Open(patchPath.c_str(), title))
                Patch = patch;
            else
                delete patch;
        }
    }
    return true;
}

bool PackFile::ReadDirectory(OutFile& reader, PackDirNode& node, int depth, uint64_t fileSize)
{
    if (depth > MaxPackDepth)
        return false;
    int8_t folder;
    int16_t nameLength;
    if (!ReadField(reader, folder) || !ReadField(reader, nameLength))
        return false;
    if (nameLength < 0 || uint64_t(nameLength) > fileSize - reader.Position)
        return false;
    node.Name.resize(size_t(nameLength));
    if (reader.ReadBytes(node.Name.data(), uint32_t(nameLength)) != uint32_t(nameLength))
        return false;
    int8_t scrambled;
    if (!ReadField(reader, node.Offset) || !ReadField(reader, node.Size) || !ReadField(reader, scrambled))
        return false;
    node.IsFolder = folder != 0;
    node.ScrambledEntry = scrambled != 0;
    if (!node.IsFolder)
        return true;
    uint32_t count;
    if (!ReadField(reader, count))
        return false;
    // Every child takes at least PackNodeMinBytes: a larger count cannot be true.
    if (count > (fileSize - reader.Position) / PackNodeMinBytes)
        return false;
    node.Children.resize(count);
    node.ChildCount = int32_t(count);
    for (PackDirNode& child : node.Children) {
        child.Parent = &node;
        if (!ReadDirectory(reader, child, depth + 1, fileSize))
            return false;
    }
    return true;
}

bool PackFile::OpenEntry(const PackDirNode& node, OutFile& reader) const
{
    if (Empty || node.IsFolder || !reader.OpenRead(PackPath.c_str(), Title.c_str(), {.Scrambled = true}))
        return false;
    const uint32_t start = DataStart + node.Offset;
    reader.Limit = start + node.Size;
    reader.Unscrambled = !node.ScrambledEntry;
    reader.Seek(start);
    return true;
}

std::string PackFile::LoosePath(const std::string& name) const { return platform::ResolveDataFile(name, Folder); }

void PackFile::Register(InFile* file)
{
    std::lock_guard<std::mutex> guard(Lock);
    file->Pack = this;
    LinkLast(file, FirstFile, LastFile, OpenFileCount);
}

void PackFile::Unregister(InFile* file)
{
    std::lock_guard<std::mutex> guard(Lock);
    Unlink(file, FirstFile, LastFile, OpenFileCount);
}

void PackFile::Register(PackFind* find)
{
    std::lock_guard<std::mutex> guard(Lock);
    find->Pack = this;
    LinkLast(find, FirstFind, LastFind, FindCount);
}

void PackFile::Unregister(PackFind* find)
{
    std::lock_guard<std::mutex> guard(Lock);
    Unlink(find, FirstFind, LastFind, FindCount);
    find->Pack = nullptr;
}

InFile* PackFile::OpenFile(const char* name, const char* searchPath, const FileOpenOptions& options)
{
    if (!name)
        return nullptr;
    // The modification and the patch pack are searched whole; "modification only" is this pack's.
    FileOpenOptions inner = options;
    inner.ModOnly = false;
    if (Mod) {
        if (InFile* file = Mod->OpenFile(name, searchPath, inner))
            return file;
        if (options.ModOnly)
            return nullptr;
    }
    if (!options.DiskOnly && Patch)
        if (InFile* file = Patch->OpenFile(name, searchPath, inner))
            return file;
    return OpenHere(name, searchPath, options);
}

InFile* PackFile::OpenHere(const char* name, const char* searchPath, const FileOpenOptions& options)
{
    if (InFile* file = OpenIn(name, searchPath, true, options))
        return file;
    if (Empty || options.DiskOnly)
        return nullptr;
    return OpenIn(name, searchPath, false, options);
}

InFile* PackFile::OpenIn(const char* name, const char* searchPath, bool onDisk, const FileOpenOptions& options)
{
    auto attempt = [&](const std::string& candidate) -> InFile* {
        InFile* file = new InFile;
        Register(file);
        if (file->Open(candidate.c_str(), searchPath, onDisk, options))
            return file;
        delete file;
        return nullptr;
    };
    if (InFile* file = attempt(name))
        return file;
    if (!searchPath)
        return nullptr;
    // Every element of the search path (separated by ";" or ",") is put before the name in turn.
    std::string element;
    for (const char* p = searchPath;; ++p) {
        if (*p == ';' || *p == ',' || *p == 0) {
            if (!element.empty())
                if (InFile* file = attempt(element + name))
                    return file;
            element.clear();
            if (*p == 0)
                break;
        } else {
            element += *p;
        }
    }
    return nullptr;
}

PackFind* PackFile::FindFirst(const char* folder, const char* extension, const FindOptions& options)
{
    // A long listing (a walk down many folders lists one after another) looks for the player's wish
    // to end the start at each folder.
    HostLookForEnd();
    const bool diskOnly = options.DiskOnly;
    if (Mod) {
        if (PackFind* find = Mod->FindFirst(folder, extension, {.DiskOnly = diskOnly, .Visits = options.Visits})) {
            if (options.ContinueInBase)
                find->NextPack = this;
            return find;
        }
    }
    // (A listing past the start's whole is an input error, which a test or a capture may catch: the
    // enumeration goes with it.)
    auto find = std::make_unique<PackFind>();
    find->Folder = folder ? folder : "";
    find->Extension = extension ? extension : "";
    find->DiskOnly = diskOnly;
    find->Visits = options.Visits;
    Register(find.get());
    struct Unregistering {
        PackFile* Pack;
        PackFind* Find;
        ~Unregistering()
        {
            if (Find)
                Pack->Unregister(Find);
        }
    } unregistering{this, find.get()};
    if (BeginDisk(find.get()) || (!Empty && !diskOnly && BeginPack(find.get()))) {
        unregistering.Find = nullptr;
        return find.release();
    }
    return nullptr;
}

bool PackFile::BeginDisk(PackFind* find)
{
    find->OnDisk = true;
    find->Index = 0;
    find->DiskEntries.clear();
    InputWhole* whole = InputWhole::Current();
    platform::DiskListing listing;
    const size_t maxNames = whole ? size_t(whole->FolderNames.Left()) : SIZE_MAX;
    if (platform::ListGameFolder(find->Folder, Folder, listing, maxNames) &&
        (!find->Visits || find->Visits->Disk.insert(listing.Id).second)) {
        if (whole)
            whole->ChargeFolder(find->Folder, true, int64_t(listing.NamesRead));
        find->DiskEntries = std::move(listing.Entries);
    }
    return NextOnDisk(find);
}

// The next loose file of the listing whose name ends with the extension.
bool PackFile::NextOnDisk(PackFind* find)
{
    while (size_t(find->Index) < find->DiskEntries.size()) {
        const platform::DiskEntry& entry = find->DiskEntries[size_t(find->Index++)];
        if (!EndsWithNoCase(entry.Name, find->Extension))
            continue;
        find->Name = entry.Name;
        find->IsFolder = entry.IsFolder;
        find->Path = find->Folder + entry.Name + (entry.IsFolder ? "\\" : "");
        return true;
    }
    return false;
}

bool PackFile::BeginPack(PackFind* find)
{
    find->OnDisk = false;
    find->DiskEntries.clear();
    find->Index = 0;
    find->DirNode = PackDirNode::Find(this, find->Folder.c_str());
    if (!find->DirNode || !find->DirNode->IsFolder ||
        (find->Visits && !find->Visits->Packed.insert(find->DirNode).second)) {
        find->DirNode = nullptr;
        return false;
    }
    if (InputWhole* whole = InputWhole::Current())
        whole->ChargeFolder(find->Folder, false, find->DirNode->ChildCount);
    return NextInPack(find);
}

bool PackFile::NextInPack(PackFind* find)
{
    if (!find->DirNode)
        return false;
    while (find->Index < find->DirNode->ChildCount) {
        const PackDirNode& child = find->DirNode->Children[size_t(find->Index++)];
        if (!IsPartName(child.Name) || !EndsWithNoCase(child.Name, find->Extension))
            continue;
        find->Name = child.Name;
        find->IsFolder = child.IsFolder;
        find->Path = find->Folder + child.Name + (child.IsFolder ? "\\" : "");
        return true;
    }
    return false;
}

bool PackFile::FindNext(PackFind* find)
{
    if (!find || !find->Pack)
        return false;
    PackFile* pack = find->Pack;
    if (find->OnDisk) {
        // The rest of the disk listing, then this pack's directory.
        if (pack->NextOnDisk(find))
            return true;
        if (!pack->Empty && !find->DiskOnly && pack->BeginPack(find))
            return true;
    } else if (pack->NextInPack(find)) {
        return true;
    }
    // This pack is done: go on with the next pack's directory entries (not its loose files).
    while (find->NextPack && !find->DiskOnly) {
        PackFile* next = find->NextPack;
        find->NextPack = nullptr;
        pack->Unregister(find);
        next->Register(find);
        pack = next;
        if (!pack->Empty && pack->BeginPack(find))
            return true;
    }
    find->OnDisk = false;
    find->DirNode = nullptr;
    return false;
}

void PackFile::FindClose(PackFind* find)
{
    if (find && find->Pack)
        find->Pack->Unregister(find);
}

PackFile* OpenDataPacks(const char* appFolder, const char* gameName)
{
    CloseDataPacks();
    const std::string base = appFolder ? appFolder : "";
    // The program's folder is the base of loose files (the folder start-up made current), given
    // explicitly so that lookups never depend on the process's current folder.
    // Folders keep their trailing separator, as callers append names to them.
    const std::string appBase = base.empty() ? std::string() : platform::MapGamePath(base) + "/";
    PackChain = new PackFile;
    if (!PackChain->Open((base + BasePackName).c_str(), PackTitle))
        PackChain->Open(nullptr, PackTitle);  // no base pack: loose files only
    PackChain->Folder = appBase;
    if (PackChain->Patch)
        PackChain->Patch->Folder = appBase;
    if (gameName && *gameName) {
        const std::string folder = base + "mods\\" + gameName + "\\";
        PackFile* mod = new PackFile;
        if (!mod->Open((folder + gameName + ".dat").c_str(), PackTitle))
            mod->Open(nullptr, PackTitle);
        mod->Folder = platform::MapGamePath(folder) + "/";
        if (mod->Patch)
            mod->Patch->Folder = appBase;
        PackChain->Mod = mod;
    }
    return PackChain;
}

void CloseDataPacks()
{
    delete PackChain;
    PackChain = nullptr;
}
