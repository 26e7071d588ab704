// Case-insensitive mapping of game paths onto the disk (see path_resolver.h).
#include "platform/system/path_resolver.h"

#include <sys/stat.h>

#include <algorithm>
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

bool ListGameFolder(std::string_view gameFolder, std::string_view base, std::vector<DiskEntry>& entries)
{
    entries.clear();
    std::string dir = gameFolder.empty() ? std::string(base.empty() ? "." : base) : ResolveGamePath(gameFolder, base);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return false;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        DiskEntry e;
        e.Name = it->path().filename().string();
        if (e.Name.empty() || e.Name[0] == '.')
            continue;
        std::error_code ec2;
        e.IsFolder = it->is_directory(ec2);
        if (!e.IsFolder)
            e.Size = it->file_size(ec2);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), [](const DiskEntry& a, const DiskEntry& b) {
        int c = CompareNoCaseAscii(a.Name, b.Name);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return true;
}

}  // namespace platform
