#pragma once
// Writes a data pack from a folder on disk: the title, the directory tree depth-first (folders and
// files sorted by name without regard to case, names beginning with "." left out) and the data area,
// the whole file scrambled by position. Every entry is stored scrambled.
#include <string>

// Writes the pack; on failure returns false with a one-line reason in error.
bool WritePack(const std::string& packPath, const std::string& folder, const std::string& title, std::string& error);
