// Folders and file times.
#include "basic/core/folders.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/path_resolver.h"

namespace {

uint64_t FileTimeOf(const struct stat& st)
{
    constexpr uint64_t SecondsFrom1601To1970 = 11644473600ull;
    // Signed arithmetic lets times before 1970 work; those before 1601 become 0. One and a half
    // seconds after the start of 1970 gives 11644473601 x 10000000 + 5000000 = 116444736015000000.
    auto seconds = static_cast<int64_t>(st.st_mtim.tv_sec) + static_cast<int64_t>(SecondsFrom1601To1970);
    if (seconds < 0)
        return 0;
    return static_cast<uint64_t>(seconds) * 10000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
}

}  // namespace

std::string NativePath(const char* path)
{
    if (!path || !*path)
        return {};
    return platform::MapGamePath(path);
}

bool GetFileWriteTime(const char* path, uint64_t& time)
{
    // Cleared first, so that every return of false leaves 0 behind.
    time = 0;
    std::string native = NativePath(path);
    if (native.empty())
        return false;
    size_t slash = native.rfind('/');
    std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
    struct stat st;
    // Only the last part is searched for wildcards; a "*" in a folder name is taken as it stands.
    if (pattern.find_first_of("*?") == std::string::npos) {
        if (::stat(native.c_str(), &st) != 0)
            return false;
        time = FileTimeOf(st);
        return true;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> matches;
    while (struct dirent* entry = ::readdir(dir)) {
        // A pattern such as "*" would match these two entries as well.
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        if (::fnmatch(pattern.c_str(), entry->d_name, FNM_CASEFOLD) == 0)
            matches.push_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order. The sort goes by byte value, so "B.txt" comes before "a.txt".
    std::sort(matches.begin(), matches.end());
    for (const std::string& name : matches) {
        if (::stat((folder + name).c_str(), &st) == 0) {
            time = FileTimeOf(st);
            return true;
        }
    }
    return false;
}

void CreateFolderPath(const char* path)
{
    std::string native = NativePath(path);
    for (size_t i = 0; i < native.size(); ++i) {
        // Skips a leading slash, which would give an empty folder name. For "/a/b" this makes
        // "/a", and the call after the loop makes "/a/b". An existing folder only makes mkdir
        // fail, which is ignored.
        if (native[i] == '/' && i > 0)
            ::mkdir(native.substr(0, i).c_str(), 0777);
    }
    if (!native.empty())
        ::mkdir(native.c_str(), 0777);
}
