#pragma once
// Whole-file reads and writes for the core tests that check what landed on disk.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace core_test {

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

}  // namespace core_test
