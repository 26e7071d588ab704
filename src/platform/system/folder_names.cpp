// The names of disk folders, read once and kept while they stay true (see folder_names.h).
#include "platform/system/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::atomic<uint64_t> CallsMade{0};
std::atomic<uint64_t> NamesTaken{0};

thread_local FolderMeter* Meter = nullptr;

// A folder's names as kept, with the change time they are true for and when they were read.
struct Kept {
    std::shared_ptr<const FolderNames> Names;
    timespec Changed{};
    timespec ReadStart{};
};

std::mutex KeptLock;
std::map<DiskFolderId, Kept>& KeptFolders()
{
    static std::map<DiskFolderId, Kept> folders;
    return folders;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// A folder's names change only with an entry made, removed or renamed in it, and each stamps its
// change time (not its modification time, which a tool may set to any date: an archive made in a time
// zone ahead unpacks folders dated in the future, and an unpacking or a copy that keeps times gives a
// folder its old time back after making its entries) with the present time of a coarse clock, the one
// read here. So a folder whose change time is still the one kept has not changed since, unless a change
// could have been stamped with that very time: one made in the clock tick of the kept time, after the
// names were read. That cannot be when the kept time lay before the reading began, nor while it lies
// ahead of the present (a clock set back since: every change from now on gets the present time). A file
// system that keeps whole seconds only (no fraction in the time) may stamp a later change with the same
// second: there the time must lie two seconds off.
bool SettledBefore(const timespec& changed, const timespec& readStart)
{
    if (changed.tv_nsec == 0)
        return changed.tv_sec + 2 <= readStart.tv_sec;
    return Before(changed, readStart);
}

constexpr time_t AheadMargin = 2;  // seconds: beyond a coarse tick and a whole-second stamp

bool StillAhead(const timespec& changed)
{
    timespec limit{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &limit);
    limit.tv_sec += AheadMargin;
    return !Before(changed, limit);
}

// Whether kept names are still the folder's, whose change time is now changed.
bool StillTrue(const Kept& kept, const timespec& changed)
{
    return SameTime(kept.Changed, changed) && (SettledBefore(kept.Changed, kept.ReadStart) || StillAhead(kept.Changed));
}

DiskKind KindOf(unsigned char type)
{
    switch (type) {
    case DT_REG: return DiskKind::File;
    case DT_DIR: return DiskKind::Folder;
    case DT_LNK: return DiskKind::Link;
    default: return DiskKind::Other;
    }
}

DiskKind KindOf(const struct stat& entry)
{
    if (S_ISREG(entry.st_mode))
        return DiskKind::File;
    if (S_ISDIR(entry.st_mode))
        return DiskKind::Folder;
    return S_ISLNK(entry.st_mode) ? DiskKind::Link : DiskKind::Other;
}

// Reads the folder's names, at most allowed of them and one more (so that a bounded reader sees there
// were more without reading them all). None when it cannot be opened.
std::shared_ptr<FolderNames> ReadNames(const std::string& path, const DiskFolderId& id, size_t allowed)
{
    CountDiskCalls(1);
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return nullptr;
    auto names = std::make_shared<FolderNames>();
    names->Id = id;
    struct Read {
        std::string Fold;
        FolderNames::Entry Entry;
    };
    std::vector<Read> read;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (names->NamesRead > allowed) {
            names->Cut = true;
            break;
        }
        ++names->NamesRead;
        DiskKind kind = KindOf(entry->d_type);
        if (entry->d_type == DT_UNKNOWN) {
            // A file system that does not say the kind in its listing: one look-up of the entry.
            struct stat st;
            CountDiskCalls(1);
            kind = ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st) : DiskKind::Other;
        }
        read.push_back(Read{FoldName(name), FolderNames::Entry{name, kind}});
    }
    ::closedir(dir);
    NamesTaken.fetch_add(names->NamesRead, std::memory_order_relaxed);
    std::sort(read.begin(), read.end(), [](const Read& a, const Read& b) {
        return a.Fold != b.Fold ? a.Fold < b.Fold : a.Entry.Name < b.Entry.Name;
    });
    // Sorted by the folded name, then exactly: the first of each fold is its smallest spelling.
    names->Entries.reserve(read.size());
    names->ByFold.reserve(read.size());
    for (Read& r : read) {
        names->ByFold.emplace(std::move(r.Fold), r.Entry.Name);
        names->Entries.push_back(std::move(r.Entry));
    }
    return names;
}

}  // namespace

const std::string* FolderNames::Spelling(const std::string& name) const
{
    const auto found = ByFold.find(FoldName(name));
    return found == ByFold.end() ? nullptr : &found->second;
}

std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

FolderMeter* SetFolderMeter(FolderMeter* meter)
{
    FolderMeter* previous = Meter;
    Meter = meter;
    return previous;
}

std::shared_ptr<const FolderNames> FolderNamesOf(const std::string& path, bool metered)
{
    struct stat folder;
    CountDiskCalls(1);
    if (::stat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return nullptr;
    const DiskFolderId id{uint64_t(folder.st_dev), uint64_t(folder.st_ino)};
    FolderMeter* meter = metered ? Meter : nullptr;
    std::shared_ptr<const FolderNames> names;
    {
        std::lock_guard<std::mutex> guard(KeptLock);
        const auto kept = KeptFolders().find(id);
        if (kept != KeptFolders().end() && StillTrue(kept->second, folder.st_ctim))
            names = kept->second.Names;
    }
    if (!names) {
        timespec readStart{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &readStart);
        std::shared_ptr<FolderNames> read = ReadNames(path, id, meter ? meter->NamesAllowed(id) : SIZE_MAX);
        if (!read)
            return nullptr;
        // Kept whatever the folder's time: whether they may be used again is judged at each look-up.
        if (!read->Cut) {
            std::lock_guard<std::mutex> guard(KeptLock);
            KeptFolders()[id] = Kept{read, folder.st_ctim, readStart};
        }
        names = std::move(read);
    }
    // (The meter may end the reading with an input error: nothing is held here then.)
    if (meter)
        meter->Used(path, *names);
    return names;
}

bool DiskFolderIdOf(const std::string& path, DiskFolderId& id)
{
    struct stat folder;
    CountDiskCalls(1);
    if (::stat(path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    id = DiskFolderId{uint64_t(folder.st_dev), uint64_t(folder.st_ino)};
    return true;
}

void ForgetFolderNames()
{
    std::lock_guard<std::mutex> guard(KeptLock);
    KeptFolders().clear();
}

DiskWork DiskWorkDone()
{
    return DiskWork{CallsMade.load(std::memory_order_relaxed), NamesTaken.load(std::memory_order_relaxed)};
}

void CountDiskCalls(uint64_t calls) { CallsMade.fetch_add(calls, std::memory_order_relaxed); }

}  // namespace platform
