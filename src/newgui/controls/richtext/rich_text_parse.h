#pragma once
// Marked-up text laid out into a quad list: one indexed glyph batch per block of the layout (font
// texture, mode 0x45) and one quad per paragraph picture (mode 0x41). The rich text box, the message
// box and several screens lay their texts out through it.
#include <cstdint>

#include "newgui/anim/gui_geometry.h"
#include "newgui/controls/richtext/rich_text_layout.h"

class GuiFont;
class GuiQuadList;

// The measures of a GuiFont as the layout asks for them.
class GuiFontMeasures : public RichTextFont {
public:
    explicit GuiFontMeasures(const GuiFont* font) : mFont(font) { }
    bool IsLeadByte(uint8_t c) const override;
    float Advance(uint8_t c, uint8_t trail) const override;
    float QuadWidth(uint8_t c, uint8_t trail) const override;
    float LineStep() const override;
    int LineHeight() const override;
    const GuiFont* Font() const { return mFont; }

private:
    const GuiFont* mFont;
};

// The layout mode of the next ParseRichText: -1 word wrap, 0 left, 1 centred, 2 right, 3 justified.
// Every ParseRichText puts it back to 3.
void SetTextLayoutMode(int mode);
int TextLayoutMode();

// Deletes the list's batches, lays the text out from the origin in the width and returns its height.
// Pictures are the textures "imageFolder\name" of the texture cache.
float ParseRichText(GuiQuadList* list, GuiPoint origin, float width, const char* text, const char* imageFolder,
                    const GuiFont* heading, const GuiFont* body, const uint32_t* colours, int tabCount,
                    const float* tabs);
// Sets the mode and lays the text out at the rectangle's top-left in its width, in one font, without
// pictures.
float LayoutRichTextMode(GuiQuadList* list, const GuiRect& r, const char* text, int mode, const GuiFont* font,
                         const uint32_t* colours);
