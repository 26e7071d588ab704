#pragma once
// GcDesktop: the root of the old GUI. So far it holds the default colour table's loader, which the
// game's start-up calls before any data file reads a "#n" colour.
//
// "gui/defcolors.ini" holds pairs until its end: an index 2..99 and a colour of four floats (red,
// green, blue, alpha), optionally enclosed in "<" and ">" with commas between them. Each pair sets
// that entry of DefaultColors (basic/files/in_file.h); entries 0 and 1 stay zero.
#include <cstdint>

inline constexpr const char* DefaultColorsFile = "gui/defcolors.ini";

class GcDesktop {
public:
    // Reads the default colour file into DefaultColors. False when the file does not exist (the
    // colours stay as they are); an index outside 2..99 is the input error "Invalid color index"
    // with the file and line, and a malformed pair the reader's own input error.
    static bool LoadDefaultColors();

    // Set while the old GUI is busy with a page of its own; the star map's way back to the galaxy
    // waits for it.
    static inline uint8_t Busy = 0;
};
