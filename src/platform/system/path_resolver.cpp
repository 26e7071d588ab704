// Case-insensitive mapping of game paths onto the disk (see path_resolver.h).
#include "platform/system/path_resolver.h"

#include <sys/stat.h>

#include <algorithm>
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

// The existing entry of folder dir whose name equals part: exactly when present, else the first (in
// sorted order) that equals it without regard to case. Empty when there is none.
std::string MatchPart(const fs::path& dir, const std::string& part)
{
    std::error_code ec;
    fs::path exact = dir / part;
    if (fs::exists(fs::symlink_status(exact, ec)))
        return part;
    std::string best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (CompareNoCaseAscii(name, part) == 0 && (best.empty() || name < best))
            best = name;
    }
    return best;
}

// A path that Walk would give back as it is written when it exists: "/" separators only, none doubled
// or at the end, and no "." or ".." part.
bool WrittenAsOnDisk(std::string_view path)
{
    if (path.empty() || path.back() == '/' || path.find('\\') != std::string_view::npos ||
        path.find("//") != std::string_view::npos)
        return false;
    for (size_t from = 0; from <= path.size();) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view part = path.substr(from, end - from);
        if (part == "." || part == "..")
            return false;
        from = end + 1;
    }
    return true;
}

// Walks the parts; missing parts are kept as written when keepMissing is set, else the result is empty.
std::string Walk(std::string_view gamePath, std::string_view base, bool keepMissing)
{
    // A path that exists exactly as written (a file opened or written again) is its own mapping: one
    // look-up of the whole path instead of one for every part.
    if (base.empty() && WrittenAsOnDisk(gamePath)) {
        std::string path(gamePath);
        struct stat entry;
        if (::lstat(path.c_str(), &entry) == 0)
            return path;
    }
    fs::path current;
    if (IsAbsolute(gamePath))
        current = "/";
    else if (!base.empty())
        current = fs::path(std::string(base));
    else
        current = ".";
    bool missing = false;  // once a part is missing, the rest cannot be matched on disk
    for (const std::string& part : SplitParts(gamePath)) {
        if (part == ".")
            continue;
        if (part == "..") {
            current = current.lexically_normal();
            if (current.has_relative_path() && current.filename() != "..")
                current = current.parent_path();
            else
                current /= "..";
            continue;
        }
        if (!missing) {
            std::string found = MatchPart(current, part);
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
    std::string result = current.string();
    if (result.size() > 2 && result.compare(0, 2, "./") == 0 && base.empty())
        result.erase(0, 2);
    return result;
}

// The real place of a disk path (every link resolved), or "" when some part of it does not exist or
// its links loop.
std::string RealPlace(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string result(real);
    std::free(real);
    return result;
}

// True when the real place lies at root or below it.
bool Inside(const std::string& place, const std::string& root)
{
    if (root == "/")
        return true;
    return place.compare(0, root.size(), root) == 0 && (place.size() == root.size() || place[root.size()] == '/');
}

enum class DataKind { None, File, Folder };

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
    if (real.empty() || !Inside(real, root) || ::stat(real.c_str(), &entry) != 0)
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

std::string ResolveGamePath(std::string_view gamePath, std::string_view base)
{
    std::string path = Walk(gamePath, base, false);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec))
        return {};
    return path;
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

bool ListGameFolder(std::string_view gameFolder, std::string_view base, DiskListing& listing, size_t maxNames)
{
    listing = DiskListing{};
    std::string root, dir;
    const std::string path =
        gameFolder.empty() ? std::string(base.empty() ? "." : base) : Walk(gameFolder, base, false);
    struct stat folder;
    if (path.empty() || !DataRoot(gameFolder, base, root) || DataPlace(path, root, dir, folder) != DataKind::Folder)
        return false;
    listing.Id = DiskFolderId{uint64_t(folder.st_dev), uint64_t(folder.st_ino)};
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end && listing.NamesRead <= maxNames; it.increment(ec)) {
        ++listing.NamesRead;
        DiskEntry e;
        e.Name = it->path().filename().string();
        if (e.Name.empty() || e.Name[0] == '.')
            continue;
        // The folder's own entries lie inside it; only a link may lead elsewhere. The kind comes from
        // the listing itself where it can (no look-up of each entry).
        std::error_code kindError;
        const fs::file_type kind = it->symlink_status(kindError).type();
        if (kind == fs::file_type::directory) {
            e.IsFolder = true;
        } else if (kind != fs::file_type::regular) {
            std::string real;
            struct stat entry;
            const DataKind target =
                kind == fs::file_type::symlink ? DataPlace(it->path().string(), root, real, entry) : DataKind::None;
            if (target == DataKind::None)
                continue;
            e.IsFolder = target == DataKind::Folder;
        }
        listing.Entries.push_back(std::move(e));
    }
    std::sort(listing.Entries.begin(), listing.Entries.end(), [](const DiskEntry& a, const DiskEntry& b) {
        int c = CompareNoCaseAscii(a.Name, b.Name);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return true;
}

}  // namespace platform
