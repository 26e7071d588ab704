// A walk down a game folder's tree (see folder_walk.h).
#include "basic/files/folder_walk.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "platform/system/path_resolver.h"

std::vector<WalkEntry> FolderWalk::List(const std::string& folder)
{
    std::vector<WalkEntry> entries;
    if (!PackChain)
        return entries;
    // (A listing past the start's whole is an input error, which a test or a capture may catch: the
    // enumeration is ended and deleted with it.)
    struct Ending {
        void operator()(PackFind* find) const
        {
            PackChain->FindClose(find);
            delete find;
        }
    };
    const std::unique_ptr<PackFind, Ending> find(PackChain->FindFirst(folder.c_str(), nullptr, {.Visits = &Visits}));
    if (!find)
        return entries;
    // The first of a name is the one a look-up opens (a loose file before a packed one).
    std::set<std::pair<std::string, bool>> names;
    do {
        std::string key = find->Name;  // names are matched without regard to ASCII case
        for (char& c : key)
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (names.emplace(std::move(key), find->IsFolder).second)
            entries.push_back(WalkEntry{find->Name, find->Path, find->IsFolder});
    } while (PackChain->FindNext(find.get()));
    std::stable_sort(entries.begin(), entries.end(), [](const WalkEntry& a, const WalkEntry& b) {
        const int c = platform::CompareNoCaseAscii(a.Name, b.Name);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return entries;
}
