#pragma once
// The file handling every modder tool shares, so that each says the same about the same edge input and
// none leaves a half-written file behind. Each function returns false with the reason in error (a
// sentence part such as "no such file", to be put after the path).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace toolfiles {

// Reads the regular file at path whole. Refuses a missing file ("no such file"), a folder ("is a
// folder, not a file") and a file that cannot be read (the system's reason).
bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error);

// Checks, before any long work, that path names an input file: it exists and is not a folder.
bool CheckInputFile(const std::filesystem::path& path, std::string& error);

// Checks, before any long work, that a file can be written at path: its folder exists (the current
// folder when it names none) and path is not a folder.
bool CheckOutputFile(const std::filesystem::path& path, std::string& error);

// Checks, before any long work, that folder is a folder or can be made: no file stands in the way.
bool CheckOutputFolder(const std::filesystem::path& folder, std::string& error);

// Makes folder and the folders above it that are missing. Refuses when a file stands in the way.
bool MakeFolder(const std::filesystem::path& folder, std::string& error);

// Writes size bytes as the file at path: into a temporary file beside it ("<path>.part"), renamed over
// path only once every byte is written. On any failure the temporary file is removed and path keeps
// what it held before. The folder must exist.
bool WriteWhole(const std::filesystem::path& path, const void* bytes, size_t size, std::string& error);
inline bool WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    return WriteWhole(path, bytes.data(), bytes.size(), error);
}

}  // namespace toolfiles
