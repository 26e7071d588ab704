// Listings of game folders and walks down their trees (see folder_walk.h).
#include "basic/files/folder_walk.h"

#include <memory>
#include <utility>

namespace {

// Ends and deletes an enumeration (also when a listing past the start's whole raises an input error
// that a test or a capture catches).
struct Ending {
    void operator()(PackFind* find) const
    {
        if (PackChain)
            PackChain->FindClose(find);
        delete find;
    }
};

}  // namespace

std::vector<WalkEntry> FolderWalk::List(const std::string& folder) { return ListAt(folder, nullptr); }

std::vector<WalkEntry> FolderWalk::List(const WalkEntry& folder) { return ListAt(folder.Path, &folder.Places); }

std::vector<WalkEntry> FolderWalk::ListAt(const std::string& folder, const FolderPlaces* places)
{
    if (!PackChain)
        return {};
    const std::unique_ptr<PackFind, Ending> find(
        PackChain->FindFirst(folder.c_str(), nullptr, {.Visits = &Visits, .Places = places}));
    return find ? std::move(find->Entries) : std::vector<WalkEntry>{};
}

std::vector<std::string> FolderFiles(const char* folder, const char* extension)
{
    std::vector<std::string> files;
    if (!PackChain)
        return files;
    const std::unique_ptr<PackFind, Ending> find(PackChain->FindFirst(folder, extension));
    if (!find)
        return files;
    for (const FolderEntry& entry : find->Entries)
        if (!entry.IsFolder)
            files.push_back(entry.Path);
    return files;
}
