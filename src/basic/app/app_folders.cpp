#include "basic/app/app_folders.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/system/path_resolver.h"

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
    return std::filesystem::is_directory(p, ec);
}
