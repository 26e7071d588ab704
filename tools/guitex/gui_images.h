#pragma once
// The new GUI's pictures, drawn from a style and a colour: the lines of the GUI texture list.
#include <string>
#include <vector>

#include "tex_encode.h"

struct GuiImageSpec {
    std::string Path;  // game path with forward slashes, without ".tex"
    int Width = 0, Height = 0;
    std::string Style;  // panel, frame-tl ... frame-br, frame-c, bar-l/m/r, bar-t/v/b, button, icon,
        // cmd-SYMBOL, glyph-SYMBOL, arrow-up ... arrow-right, gauge, ...
    std::string Colour;  // normal, hover, sel, dis, load, low, grey, white, yellow, orange, red, blue, green
};

// Reads the list: one picture a line, "#" starts a comment line. False with the line in `error` for a
// line that does not read (sizes must be 1 to 1024).
bool ReadGuiImageList(const std::string& text, std::vector<GuiImageSpec>& out, std::string* error);

// Draws one picture; false for an unknown style or colour.
bool DrawGuiImage(const GuiImageSpec& spec, RgbaImage& out);
