/*
 * Builds the default edit box record and the value editors' variant from one font. The invalid
 * colours derive from the invalid border colour, so changing that one colour recolours them all.
 */
#include "newgui/controls/edit/gui_edit_params.h"

#include <algorithm>

GuiEditParams GuiDefaultEditParams;
GuiEditParams GuiValueEditParams;

namespace {

uint32_t Channel(uint32_t c, int shift, float k)
{
    // The clamp keeps a brightened channel inside its byte: at 1.5, 0x80 becomes 0xC0 while 0xFF
    // would reach 382 and stays 0xFF.
    const int v = int(float((c >> shift) & 0xFF) * k);
    return uint32_t(std::clamp(v, 0, 255)) << shift;
}

uint32_t ScaleRgb(uint32_t c, float k)
{
    return (c & 0xFF000000u) | Channel(c, 16, k) | Channel(c, 8, k) | Channel(c, 0, k);
}

uint32_t ScaleA(uint32_t c, float k) { return (c & 0x00FFFFFFu) | Channel(c, 24, k); }

}  // namespace

void GuiInitEditParams(const GuiFont* defaultFont)
{
    GuiEditParams p;
    p.mFont = defaultFont;
    p.mBorderInvalidHovered = ScaleRgb(p.mBorderInvalid, 1.5f);
    p.mBorderInvalidFocused = p.mBorderInvalidHovered;
    p.mBackInvalid = ScaleA(p.mBorderInvalid, 0.3f);
    p.mBackInvalidFocused = ScaleA(p.mBorderInvalid, 0.5f);
    GuiDefaultEditParams = p;
    GuiValueEditParams = p;
    GuiValueEditParams.mMultiLine = 0;
    for (float& m : GuiValueEditParams.mInnerMargins)
        m = 2;
}
