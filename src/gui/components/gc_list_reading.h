#pragma once
// What the readers of list boxes and text boxes share (gc_list_box.cpp, gc_text_box.cpp).
#include <cstdint>

#include "gui/components/gc_list_box.h"

class InFile;

namespace gc_list {

// Columns a box reads from a file; every row copies each column's prototype.
inline constexpr int32_t MaxColumns = 16;

// The keywords list boxes and text boxes share; false for another word.
bool ReadListKeyword(InFile* file, const char* word, ListBoxSettings& s, int32_t& rows);

}  // namespace gc_list
