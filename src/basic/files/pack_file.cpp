// Data packs, the pack chain, lookups and enumeration (see pack_file.h).
//
// Lookup order for one pack P (OpenFile): P's modification pack first (whole lookup); then, unless
// disk only, P's patch pack; then a loose file under P's folder; then, unless P is empty or disk only,
// an entry of P. With a modification and both patch packs present a name is looked for: loose in the
// current folder, the modification's patch pack, loose in the modification's folder, the
// modification pack, loose in the current folder, the base patch pack, loose in the current folder,
// the base pack.
#include "basic/files/pack_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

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
    // A start that looks up many files (most of them with no loose copy) looks for the player's wish
    // to end it at each.
    HostLookForEnd();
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

// One source of a folder's listing, in look-up order: a pack's loose files or its entries, with the
// layer of the chain it belongs to (the modification's before the base's).
struct PackFile::Source {
    PackFile* Pack = nullptr;
    bool OnDisk = false;
    int Layer = 0;
};

void PackFile::AddSources(std::vector<Source>& sources, bool diskOnly, int& layers)
{
    // As OpenFile looks a name up: the modification whole, the patch pack, then this pack's loose
    // files and entries.
    if (Mod)
        Mod->AddSources(sources, diskOnly, layers);
    const int layer = layers++;
    auto own = [&](PackFile* pack) {
        sources.push_back(Source{pack, true, layer});
        if (!pack->Empty && !diskOnly)
            sources.push_back(Source{pack, false, layer});
    };
    if (Patch && !diskOnly)
        own(Patch);
    own(this);
}

std::vector<FolderEntry> PackFile::ListFolder(const std::string& folder, const std::string& extension,
                                              const FindOptions& options)
{
    std::vector<Source> sources;
    int layers = 0;
    AddSources(sources, options.DiskOnly, layers);
    // Each name once (a file and a folder of one name are two): the first source that has it gives the
    // entry, as a look-up of it opens that one; its rank is the first layer whose packs hold it, else
    // the first layer that has it loose, after that layer's packed names.
    struct Found {
        FolderEntry Entry;
        std::string Fold;
        int Layer = 0;
        bool LooseOnly = true;
    };
    std::vector<Found> found;
    std::unordered_map<std::string, size_t> byName;
    auto add = [&](const std::string& name, bool isFolder, const Source& source, auto&& place) {
        if (!EndsWithNoCase(name, extension))
            return;
        std::string fold = platform::FoldName(name);
        const auto [at, fresh] = byName.emplace(fold + (isFolder ? "\\" : ""), found.size());
        if (fresh)
            found.push_back(
                Found{FolderEntry{name, folder + name + (isFolder ? "\\" : ""), isFolder, source.OnDisk, false, {}},
                      std::move(fold), source.Layer, source.OnDisk});
        Found& entry = found[at->second];
        if (entry.LooseOnly && !source.OnDisk) {
            entry.Layer = source.Layer;
            entry.LooseOnly = false;
        }
        if (isFolder)
            entry.Entry.Places.push_back(place());
    };
    InputWhole* whole = InputWhole::Current();
    for (const Source& source : sources) {
        PackFile* pack = source.Pack;
        if (source.OnDisk) {
            // The loose folders: where the parent's listing found them, or the game path looked up.
            std::vector<platform::DataFolder> here;
            if (options.Places) {
                for (const FolderPlace& place : *options.Places) {
                    if (place.Pack != pack || place.Node || !place.Parent)
                        continue;
                    platform::DataFolder at = *place.Parent;
                    if (place.DiskName.empty() || platform::FindDataSubFolder(*place.Parent, place.DiskName, at))
                        here.push_back(std::move(at));
                }
            } else if (platform::DataFolder at; platform::FindDataFolder(folder, pack->Folder, at)) {
                here.push_back(std::move(at));
            }
            for (platform::DataFolder& at : here) {
                platform::DiskListing listing;
                if ((options.Visits && !options.Visits->Disk.insert(at.Id).second) ||
                    !platform::ListDataFolder(at, listing))
                    continue;
                const auto parent = std::make_shared<const platform::DataFolder>(std::move(at));
                // Of two spellings of one name in one folder ("Sub" and "sub"), the listing gives the
                // first, which a look-up of that name reaches: the other's entries are not its entries.
                std::unordered_set<std::string> spelled;
                for (const platform::DiskEntry& e : listing.Entries)
                    if (spelled.insert(platform::FoldName(e.Name) + (e.IsFolder ? "\\" : "")).second)
                        add(e.Name, e.IsFolder, source, [&] { return FolderPlace{pack, nullptr, parent, e.Name}; });
            }
            continue;
        }
        std::vector<const PackDirNode*> nodes;
        if (options.Places) {
            for (const FolderPlace& place : *options.Places)
                if (place.Pack == pack && place.Node)
                    nodes.push_back(place.Node);
        } else if (const PackDirNode* node = PackDirNode::Find(pack, folder.c_str()); node && node->IsFolder) {
            nodes.push_back(node);
        }
        for (const PackDirNode* node : nodes) {
            if (options.Visits && !options.Visits->Packed.insert(node).second)
                continue;
            if (whole)
                whole->ChargePackFolder(folder, node, node->ChildCount);
            for (const PackDirNode& child : node->Children)
                if (IsPartName(child.Name))
                    add(child.Name, child.IsFolder, source, [&] { return FolderPlace{pack, &child, nullptr, ""}; });
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.Layer != b.Layer)
            return a.Layer < b.Layer;
        if (a.LooseOnly != b.LooseOnly)
            return b.LooseOnly;
        return a.Fold != b.Fold ? a.Fold < b.Fold : a.Entry.Name < b.Entry.Name;
    });
    std::vector<FolderEntry> entries;
    entries.reserve(found.size());
    for (Found& f : found) {
        f.Entry.Packed = !f.LooseOnly;
        entries.push_back(std::move(f.Entry));
    }
    return entries;
}

namespace {

void TakeEntry(PackFind* find)
{
    const FolderEntry& entry = find->Entries[find->Index];
    find->Name = entry.Name;
    find->Path = entry.Path;
    find->IsFolder = entry.IsFolder;
    find->OnDisk = entry.OnDisk;
}

}  // namespace

PackFind* PackFile::FindFirst(const char* folder, const char* extension, const FindOptions& options)
{
    // A long listing (a walk down many folders lists one after another) looks for the player's wish
    // to end the start at each folder.
    HostLookForEnd();
    auto find = std::make_unique<PackFind>();
    find->Folder = folder ? folder : "";
    find->Extension = extension ? extension : "";
    // (A listing past the start's whole is an input error, which a test or a capture may catch: nothing
    // is registered before the listing is whole.)
    find->Entries = ListFolder(find->Folder, find->Extension, options);
    if (find->Entries.empty())
        return nullptr;
    Register(find.get());
    find->Index = 0;
    TakeEntry(find.get());
    return find.release();
}

bool PackFile::FindNext(PackFind* find)
{
    if (!find || !find->Pack || find->Index + 1 >= find->Entries.size())
        return false;
    ++find->Index;
    TakeEntry(find);
    return true;
}

void PackFile::FindClose(PackFind* find)
{
    if (find && find->Pack)
        find->Pack->Unregister(find);
}

PackFile* OpenDataPacks(const char* appFolder, const char* gameName)
{
    // A new start reads (and charges) every folder's names afresh.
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

bool ModificationActive() { return PackChain && PackChain->Mod; }

void CloseDataPacks()
{
    delete PackChain;
    PackChain = nullptr;
    platform::ForgetFolderNames();
}
