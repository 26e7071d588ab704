// Case-insensitive mapping of game paths onto the disk (see path_resolver.h).
#include "platform/system/path_resolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Splits at "\" and "/", dropping empty parts (doubled or trailing separators).
std::vector<std::string> SplitParts(std::string_view path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

// The real place of a disk path (every link resolved), or "" when some part of it does not exist or
// its links loop. The kernel resolves the path once and names what it reached, which costs what the
// path's length costs (the C library's walk looks up the path so far again for every part of it).
std::string RealPlace(const std::string& path)
{
    CountDiskCalls(1);
    const int handle = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (handle < 0)
        return {};
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    std::string real(4096, '\0');
    CountDiskCalls(2);
    const ssize_t length = ::readlink(link, real.data(), real.size());
    ::close(handle);
    if (length > 0 && size_t(length) < real.size() && real[0] == '/') {
        real.resize(size_t(length));
        return real;
    }
    // No /proc: the C library's walk.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// A name below a folder's real place.
std::string Below(const std::string& place, const std::string& name)
{
    return place.empty() || place.back() == '/' ? place + name : place + "/" + name;
}

// True when the real place lies at root or below it.
bool Inside(const std::string& place, const std::string& root)
{
    if (root == "/")
        return true;
    return place.compare(0, root.size(), root) == 0 && (place.size() == root.size() || place[root.size()] == '/');
}

// The existing entry of folder dir whose name equals part: exactly when present (link: whether it is a
// symbolic link), else the first (in byte order) of the folder's names that equals it without regard to
// case, from the folder's kept names, when namesAllowed says they may be read. Empty when there is none.
// metered: the folder's names are charged to this thread's meter.
template <class Allowed>
std::string MatchPart(const fs::path& dir, const std::string& part, bool metered, bool& link, Allowed&& namesAllowed)
{
    struct stat entry;
    CountDiskCalls(1);
    if (::lstat((dir / part).c_str(), &entry) == 0) {
        link = S_ISLNK(entry.st_mode);
        return part;
    }
    if (!namesAllowed())
        return {};
    const std::shared_ptr<const FolderNames> names = FolderNamesOf(dir.string(), metered);
    const std::string* spelling = names ? names->Spelling(part) : nullptr;
    if (!spelling)
        return {};
    CountDiskCalls(1);
    link = ::lstat((dir / *spelling).c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    return *spelling;
}

// Walks the parts; missing parts are kept as written when keepMissing is set, else the result is empty.
// The folders of a path below a base are the data's: their names are charged to this thread's meter.
std::string Walk(std::string_view gamePath, std::string_view base, bool keepMissing)
{
    const bool absolute = IsAbsolute(gamePath);
    const bool metered = !base.empty() && !absolute;
    const std::vector<std::string> parts = SplitParts(gamePath);
    fs::path current;
    if (absolute)
        current = "/";
    else if (!base.empty())
        current = fs::path(std::string(base));
    else
        current = ".";
    auto result = [&](const fs::path& path) {
        std::string text = path.string();
        if (text.size() > 2 && text.compare(0, 2, "./") == 0 && base.empty() && !absolute)
            text.erase(0, 2);
        return text;
    };
    // A path that exists as written (a loose file, a file opened or written again) is its own mapping:
    // one look-up of the whole path instead of one for every part.
    if (!parts.empty() &&
        std::none_of(parts.begin(), parts.end(), [](const std::string& part) { return part == "." || part == ".."; })) {
        fs::path whole = current;
        for (const std::string& part : parts)
            whole /= part;
        struct stat entry;
        CountDiskCalls(1);
        if (::lstat(whole.c_str(), &entry) == 0)
            return result(whole);
    }
    bool missing = false;  // once a part is missing, the rest cannot be matched on disk
    // A path of the data reads the names only of the data's folders: once it has passed a link or a
    // "..", the folder whose names it would read must lie inside base's real place (a link out of the
    // data, to "/" or a large folder elsewhere, is not the data's, and its names are not read or charged).
    bool mayLeave = false;
    std::string root;
    auto namesAllowed = [&] {
        if (!metered || !mayLeave)
            return true;
        if (root.empty())
            root = RealPlace(std::string(base));
        const std::string place = RealPlace(current.string());
        return !root.empty() && !place.empty() && Inside(place, root);
    };
    for (const std::string& part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            current = current.lexically_normal();
            if (current.has_relative_path() && current.filename() != "..")
                current = current.parent_path();
            else
                current /= "..";
            mayLeave = true;
            continue;
        }
        if (!missing) {
            bool link = false;
            std::string found = MatchPart(current, part, metered, link, namesAllowed);
            mayLeave = mayLeave || link;
            if (!found.empty()) {
                current /= found;
                continue;
            }
            if (!keepMissing)
                return {};
            missing = true;
        }
        current /= part;
    }
    return result(current);
}

enum class DataKind { None, File, Folder };

DiskFolderId IdOf(const struct stat& entry) { return DiskFolderId{uint64_t(entry.st_dev), uint64_t(entry.st_ino)}; }

// The bound of the data that the game path names below base: base's real place, or "/" (nothing
// bounded) for an absolute path or an empty base. False when base is not there.
bool DataRoot(std::string_view gamePath, std::string_view base, std::string& root)
{
    root = base.empty() || IsAbsolute(gamePath) ? std::string("/") : RealPlace(std::string(base));
    return !root.empty();
}

// What the disk path is to the data below root: a regular file or a folder whose real place (which
// real receives) lies inside root, or none.
DataKind DataPlace(const std::string& path, const std::string& root, std::string& real, struct stat& entry)
{
    real = RealPlace(path);
    if (real.empty() || !Inside(real, root))
        return DataKind::None;
    CountDiskCalls(1);
    if (::stat(real.c_str(), &entry) != 0)
        return DataKind::None;
    if (S_ISREG(entry.st_mode))
        return DataKind::File;
    return S_ISDIR(entry.st_mode) ? DataKind::Folder : DataKind::None;
}

}  // namespace

int CompareNoCaseAscii(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(LowerAscii(a[i]));
        unsigned char cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

std::string RealPathOf(const std::string& path) { return RealPlace(path); }

std::string ResolveGamePath(std::string_view gamePath, std::string_view base)
{
    std::string path = Walk(gamePath, base, false);
    struct stat entry;
    if (path.empty())
        return {};
    CountDiskCalls(1);
    return ::stat(path.c_str(), &entry) == 0 ? path : std::string();
}

std::string MapGamePath(std::string_view gamePath, std::string_view base) { return Walk(gamePath, base, true); }

std::string ResolveDataFile(std::string_view gamePath, std::string_view base)
{
    std::string root, real;
    const std::string path = Walk(gamePath, base, false);
    struct stat entry;
    if (path.empty() || !DataRoot(gamePath, base, root) || DataPlace(path, root, real, entry) != DataKind::File)
        return {};
    return real;
}

bool FindDataFolder(std::string_view gameFolder, std::string_view base, DataFolder& folder)
{
    std::string root, real;
    const std::string path =
        gameFolder.empty() ? std::string(base.empty() ? "." : base) : Walk(gameFolder, base, false);
    struct stat entry;
    if (path.empty() || !DataRoot(gameFolder, base, root) || DataPlace(path, root, real, entry) != DataKind::Folder)
        return false;
    folder = DataFolder{std::move(real), std::move(root), IdOf(entry)};
    return true;
}

bool FindDataSubFolder(const DataFolder& parent, const std::string& name, DataFolder& folder)
{
    // The parent's place is real and the name one of its entries: a folder there is its own real place.
    std::string path = Below(parent.Place, name);
    struct stat entry;
    CountDiskCalls(1);
    if (::lstat(path.c_str(), &entry) != 0)
        return false;
    if (S_ISDIR(entry.st_mode)) {
        folder = DataFolder{std::move(path), parent.Root, IdOf(entry)};
        return true;
    }
    std::string real;
    if (!S_ISLNK(entry.st_mode) || DataPlace(path, parent.Root, real, entry) != DataKind::Folder)
        return false;
    folder = DataFolder{std::move(real), parent.Root, IdOf(entry)};
    return true;
}

bool ListDataFolder(const DataFolder& folder, DiskListing& listing)
{
    listing = DiskListing{};
    const std::shared_ptr<const FolderNames> names = FolderNamesOf(folder.Place, true);
    if (!names)
        return false;
    listing.Id = names->Id;
    listing.NamesRead = names->NamesRead;
    for (const FolderNames::Entry& e : names->Entries) {
        if (e.Name.empty() || e.Name[0] == '.')
            continue;
        // The folder's own entries lie inside it; only a link may lead elsewhere.
        DiskEntry entry{e.Name, e.Kind == DiskKind::Folder};
        if (e.Kind == DiskKind::Link) {
            std::string real;
            struct stat target;
            const DataKind kind = DataPlace(Below(folder.Place, e.Name), folder.Root, real, target);
            if (kind == DataKind::None)
                continue;
            entry.IsFolder = kind == DataKind::Folder;
        } else if (e.Kind == DiskKind::Other) {
            continue;
        }
        listing.Entries.push_back(std::move(entry));
    }
    return true;
}

bool ListGameFolder(std::string_view gameFolder, std::string_view base, DiskListing& listing)
{
    listing = DiskListing{};
    DataFolder folder;
    return FindDataFolder(gameFolder, base, folder) && ListDataFolder(folder, listing);
}

}  // namespace platform
