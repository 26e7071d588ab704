/*
 * Splits the program's path into its name and folders, and creates files and folders named by game
 * paths. A path keeps its game form until a disk call needs it, when GamePathToDisk maps it. The
 * two CreateFree functions share one loop over numbered names, in which the creating call itself
 * tells through errno whether a name is taken, so no separate existence check is made.
 */
#include "basic/app/app_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/system/path_resolver.h"

// "/Games/Debug/Ulvax.exe" gives the name "ulvax", the game folder "\games\" and the disk folder
// "/Games/". Lowering keeps the length, so positions found in the lower-case text also cut the
// original.
ProgramLocation LocateProgram(const std::string& programPath)
{
    ProgramLocation loc;
    std::string path = programPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    std::string lower = path;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));

    const size_t slash = lower.rfind('\\');
    const size_t folderEnd = slash == std::string::npos ? 0 : slash + 1;
    std::string file = lower.substr(folderEnd);
    const size_t dot = file.rfind('.');
    loc.Name = dot == std::string::npos ? file : file.substr(0, dot);

    size_t cut = folderEnd;
    // The second search sees just what the first left, so the cut can only move towards the front.
    for (const char* marker : {"debug\\", "mod_to"}) {
        const size_t at = lower.substr(0, cut).find(marker);
        if (at != std::string::npos)
            cut = at;
    }
    loc.GameFolder = lower.substr(0, cut);
    std::string disk = path.substr(0, cut);
    for (char& c : disk)
        if (c == '\\')
            c = '/';
    loc.DiskFolder = disk;
    return loc;
}

std::string GamePathToDisk(const std::string& gamePath) { return platform::MapGamePath(gamePath); }

bool CreateGameFolder(const char* gamePath)
{
    if (!gamePath || !*gamePath)
        return false;
    std::error_code ec;
    const std::filesystem::path p(GamePathToDisk(gamePath));
    std::filesystem::create_directories(p, ec);
    // create_directories returns false for a folder that exists already, so the answer comes from
    // the disk instead.
    return std::filesystem::is_directory(p, ec);
}

namespace {

// The game path with the n-th name of CreateFreeFile: n 1 is the path itself, n 2..99 adds "_02" ..
// "_99" before the extension (when the last part has one and is a file) or at the end.
std::string NumberedName(const std::string& gamePath, int n, bool file)
{
    if (n <= 1)
        return gamePath;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%02d", n);
    const size_t slash = gamePath.find_last_of("\\/");
    const size_t dot = file ? gamePath.rfind('.') : std::string::npos;
    // A dot before the last slash belongs to a folder: "a.b\shot" becomes "a.b\shot_02".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return gamePath + suffix;
    return gamePath.substr(0, dot) + suffix + gamePath.substr(dot);
}

// Makes the first free numbered name with make(diskPath), which fails with EEXIST on a taken one.
template <typename Make> std::string MakeFree(const std::string& gamePath, bool file, Make make)
{
    if (gamePath.empty())
        return {};
    for (int n = 1; n <= 99; ++n) {
        const std::string name = NumberedName(gamePath, n, file);
        if (make(GamePathToDisk(name)))
            return name;
        // A failure other than a taken name, such as a missing folder, would meet the next number
        // too.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

}  // namespace

std::string CreateFreeFile(const std::string& gamePath)
{
    return MakeFree(gamePath, true, [](const std::string& disk) {
        const int fd = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    });
}

std::string CreateFreeFolder(const std::string& gamePath)
{
    if (gamePath.empty())
        return {};
    const size_t slash = gamePath.find_last_of("\\/");
    // mkdir makes just the last part of a path, so the parents must stand first.
    if (slash != std::string::npos && slash > 0)
        CreateGameFolder(gamePath.substr(0, slash).c_str());
    return MakeFree(gamePath, false, [](const std::string& disk) { return ::mkdir(disk.c_str(), 0777) == 0; });
}
