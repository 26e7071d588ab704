#include "support/test_paths.h"

#include <cstdlib>
#include <unistd.h>

namespace ulvax::test {

static std::filesystem::path FromEnv(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    return std::filesystem::path(v && *v ? v : fallback);
}

std::filesystem::path SourceDir() { return FromEnv("ULVAX_SOURCE_DIR", "."); }
std::filesystem::path BinaryDir() { return FromEnv("ULVAX_BINARY_DIR", "."); }

std::filesystem::path ScratchDir(const std::string& name)
{
    // One tree per process, so suites running in parallel under CTest never share a folder.
    std::filesystem::path dir = BinaryDir() / "test-tmp" / std::to_string(::getpid()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace ulvax::test
