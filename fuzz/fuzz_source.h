#pragma once
// Shared by the fuzz harnesses that read the data set: the source tree, so that a fuzz program runs
// from any folder. ULVAX_SOURCE_DIR names it when set; otherwise it is the nearest folder above the
// program's own file that holds the data set and the fuzz targets' sources (a build folder inside the
// tree; the build folder itself also has folders named "data" and "fuzz"), and else the
// tree the program was built from (ULVAX_FUZZ_SOURCE_DIR, set by fuzz/CMakeLists.txt).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_source {

inline bool IsSourceTree(const std::filesystem::path& folder)
{
    std::error_code ec;
    return std::filesystem::is_directory(folder / "data" / "universe", ec) &&
           std::filesystem::is_regular_file(folder / "fuzz" / "CMakeLists.txt", ec);
}

inline std::filesystem::path SourceFolder()
{
    if (const char* source = std::getenv("ULVAX_SOURCE_DIR"); source && *source)
        return source;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        for (std::filesystem::path p = program.parent_path(); !p.empty(); p = p.parent_path()) {
            if (IsSourceTree(p))
                return p;
            if (p == p.parent_path())
                break;
        }
#ifdef ULVAX_FUZZ_SOURCE_DIR
    if (IsSourceTree(ULVAX_FUZZ_SOURCE_DIR))
        return ULVAX_FUZZ_SOURCE_DIR;
#endif
    return ".";
}

// The data set's folder, with a trailing slash (as PackFile::Folder takes it).
inline std::string DataFolder() { return (SourceFolder() / "data").string() + "/"; }

}  // namespace fuzz_source
