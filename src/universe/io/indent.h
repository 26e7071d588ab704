#pragma once
// The indentation of a line in a written entity block: one tab per nesting level.
#include <cstdint>
#include <string>

inline std::string IndentTabs(int32_t indent) { return std::string(size_t(indent > 0 ? indent : 0), '\t'); }
