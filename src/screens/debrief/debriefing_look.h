#pragma once
// The debriefing's look, shared by its screen, its lists and their rows: colours, fonts, the rich
// texts' palette and the folder of the medal pictures.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"

namespace debriefing {

inline constexpr uint32_t Gold = 0xFFD19F00, White = 0xFFFFFFFF, Blue = 0xFF00B6ED, Line = 0xFF5C84AE;
// The colours of the rich texts' mark-up codes 0 to 9, and the folder of the medal rows' pictures.
inline constexpr uint32_t RichPalette[10] = {0xFFFFFFFF, 0xFFE0C000, 0xFF80C0FF, 0xFFE0E0E0, 0xFF6080FF,
                                             0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
inline constexpr const char* MedalPictures = "GUI\\Fleet\\Medals";

inline const GuiFont* Small() { return FontSmall ? FontSmall : GuiDefaultFont(); }
inline const GuiFont* Half() { return FontHalf ? FontHalf : GuiDefaultFont(); }
inline const GuiFont* Large() { return FontThreeQuarter ? FontThreeQuarter : GuiDefaultFont(); }
inline float LineOf(const GuiFont* font) { return font ? float(font->LineHeight()) : 12.0f; }
inline float WidthOf(const GuiFont* font, const std::string& s)
{
    return font ? float(font->TextWidth(s.c_str())) : 0.0f;
}

inline std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A glyph batch for a text of that many bytes (a debriefing text is cut at 4000).
inline GuiQuads* TextBatch(size_t glyphs) { return NewFixedGlyphBatch(std::min<size_t>(glyphs, 4000)); }

}  // namespace debriefing
