#pragma once
// The names of disk folders, read once and kept while they stay true. A game path is matched onto the
// disk without regard to case, and a folder's names are what a look-up needs when a part is not there
// as written (nearly every file of the data has no loose copy), and what a listing gives: reading the
// whole folder again for every such look-up made a start read a folder of many names thousands of
// times. A folder's names are read once and kept, by the folder's identity, for as long as the folder
// has not changed since: its change time (stamped by the system at every change, whatever date a tool
// gives the folder: one dated in the future, as an archive made in a time zone ahead unpacks it, is read
// once too), taken before the names were read, is the same and lies before that read. A folder changed
// since, or in the very clock tick of the read, is read again. So a name added or removed on disk is seen
// at the next look-up, whoever made it, also when the folder is given its old date back.
//
// What a listing costs can be charged to whoever bounds the start: a FolderMeter set on the thread is
// told of every folder whose names a look-up or listing of the data uses, and says how many names a
// folder read may take before its reading stops.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// A disk folder's identity, by which a folder reached under two names is known as one.
struct DiskFolderId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator<(const DiskFolderId& other) const
    {
        return Device != other.Device ? Device < other.Device : Inode < other.Inode;
    }
    bool operator==(const DiskFolderId& other) const { return Device == other.Device && Inode == other.Inode; }
};

// What an entry of a folder is, as the folder gives it: a link is a link (not followed).
enum class DiskKind : uint8_t { File, Folder, Link, Other };

// The names of one folder (without "." and ".."), sorted without regard to ASCII case, then exactly.
struct FolderNames {
    struct Entry {
        std::string Name;
        DiskKind Kind = DiskKind::Other;
    };
    std::vector<Entry> Entries;
    // For each name in lower case, the first of its spellings in byte order (the one a look-up takes
    // when the name is not there as written).
    std::unordered_map<std::string, std::string> ByFold;
    DiskFolderId Id;
    size_t NamesRead = 0;  // the names read (all of them, but where the reading was cut)
    bool Cut = false;  // the reading stopped at what the meter allowed: not every name is here

    // The spelling on disk of name (any case), or none.
    const std::string* Spelling(const std::string& name) const;
};

// Whoever bounds what the folders of the data cost (the start's whole).
class FolderMeter {
public:
    // How many names a reading of the folder may take before it stops (SIZE_MAX: no bound).
    virtual size_t NamesAllowed(const DiskFolderId& folder) = 0;
    // The names of the folder at path are used (read now or kept from an earlier reading).
    virtual void Used(const std::string& path, const FolderNames& names) = 0;

protected:
    ~FolderMeter() = default;
};

// Sets the meter of this thread (none: nothing is charged); returns the one set before.
FolderMeter* SetFolderMeter(FolderMeter* meter);

// The names of the disk folder at path: kept from an earlier reading that is still true, or read now
// (and kept). None when path is not a folder that can be read. metered: this thread's meter is told.
std::shared_ptr<const FolderNames> FolderNamesOf(const std::string& path, bool metered);

// The identity of the disk folder at path (links followed); false when it is no folder.
bool DiskFolderIdOf(const std::string& path, DiskFolderId& id);

// Forgets every folder's names (a new start reads and charges them afresh).
void ForgetFolderNames();

// Lower-case ASCII form of a name.
std::string FoldName(std::string_view name);

// The disk work the resolver and the folder readings did so far in this process: calls made to the
// file system (a look-up of a path, an open, a link read) and names read from folders. Tests count
// them to show that work grows with the folders and names, not with their square.
struct DiskWork {
    uint64_t Calls = 0;
    uint64_t NamesRead = 0;
};
DiskWork DiskWorkDone();
void CountDiskCalls(uint64_t calls);

}  // namespace platform
