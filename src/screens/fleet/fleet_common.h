#pragma once
// What the fleet screen's widgets share: the layout table of pixel constants (heights marked scaled are
// for a screen 768 pixels high), the colours, the read-only test, and small helpers for batches and
// localized, upper-cased texts.
#include <cstdint>
#include <string>

#include "newgui/anim/gui_geometry.h"

class GuiQuads;
class DTexture;
class GuiWidget;
class GuiList;
class GuiListItem;

namespace fleet {

// The key code with Shift (0x10000) and Ctrl (0x20000) folded in, as the screens' key tables match
// it; the Shift and Ctrl keys themselves stay plain.
uint32_t CombinedKey(uint32_t code, int modifiers);

// The layout table.
inline constexpr float CardColumnInset = 16, TitleTabY = 6, RightAreaInset = 4, LeftPipeX = 3, CardColumnRight = 303,
                       RightPipeX = 309, MiddleKnotY = 287, RightKnotInset = 6, RightPipeInset = 14,
                       TitleTabWidth = 256;
inline constexpr float DisplayLeft = 325, DisplayTop = 18, DisplayRightInset = 28, DisplayHeight = 280, GridStep = 56;
inline constexpr float InfoInset = 17, InfoWidth = 220;
inline constexpr float ListLeft = 30, ListTop = 38, ListRight = 300, ListBottomInset = 30;
inline constexpr float BackX = 75, BackBottomInset = 31, InfoValueX = 100;

// Colours.
inline constexpr uint32_t FrameBlue = 0xFF5C84AE, FrameBlueHalf = 0x805C84AE, HighlightBlue = 0xFF00B6ED,
                          ItemBlue = 0xFF4285B1, Gold = 0xFFD19F00, CaptionBlue = 0xFF80C0FF, PaleNumber = 0xCCBAE0F9,
                          InactiveText = 0xCCFFFFFF, DisabledGrey = 0xFF797979, Secondary = 0xFFC0C0C0,
                          Secondary2 = 0xFFC4C4C4, DragGreen = 0xFF00FF00, DragRed = 0xFFFF0000;

// The screen's scaled height v * H / 768.
inline float Scaled(float v, float screenHeight) { return v * screenHeight / 768.0f; }

// While set (by "uFleetScreenReadOnly") the screen refuses every refit gesture.
bool ReadOnly();

// A one-quad image batch and a text batch with room for the glyphs, both hidden until filled.
GuiQuads* ImageBatch();
GuiQuads* LineBatch(int vertices);
// The localized text of the id (the id when the table has none), upper-cased.
std::string UpperText(const char* id);
std::string Upper(std::string text);
// A texture of the GUI by name, none without it.
DTexture* Texture(const char* name);
// The localized text of the id, "" when the table has none.
std::string TextOrEmpty(const char* id);
// Subtracts the widget's screen position from both corners.
GuiRect RectToLocal(const GuiWidget* widget, const GuiRect& r);
// The item is still one of the list's (a dragged item may have gone meanwhile).
bool ListHolds(const GuiList* list, const GuiListItem* item);

}  // namespace fleet
