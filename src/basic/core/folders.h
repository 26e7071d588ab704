#pragma once
// Folders and file times. Game paths may use "\" or "/" and any case; they reach the disk through the
// platform's path resolver.
#include <cstdint>
#include <string>

// The disk path of a game path: "\" and "/" separate folders, existing folders and files are matched
// without regard to case, parts that do not exist yet are kept as written.
std::string NativePath(const char* path);

// The last-write time, as a 64-bit file time (100-nanosecond units since 1601-01-01, the unit that
// saved data and comparisons rely on), of the first file matching the path ("*" and "?" allowed in
// the last part, matched without regard to case; "first" in name order). None found: 0 and false.
bool GetFileWriteTime(const char* path, uint64_t& time);

// Creates every folder along the path: the text up to each "\" or "/" in turn, and finally the whole
// path. Existing folders are fine.
void CreateFolderPath(const char* path);
