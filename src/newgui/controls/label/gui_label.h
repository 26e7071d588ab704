#pragma once
// GuiLabel: a one-line text in one font and colour, placed from its top-left corner or centred on an
// anchor point, whose rectangle always fits the text. With a table of colours the text may switch
// colours with "{n}" (and "{{" shows a brace).
#include <cstdint>

#include "basic/core/string.h"
#include "newgui/widget/gui_widget.h"

class GuiFont;
class GuiQuads;

class GuiLabel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiLabel, GuiWidget)

    static constexpr int MaxColours = 32;

    // Named "_Label<n>" with a counter of all labels from 1.
    GuiLabel(GuiWidget* parent, const char* text, const GuiFont* font, GuiPoint position, uint32_t colour,
             bool centred);
    ~GuiLabel() override;
    // A label attached to the screen as one of its top-level widgets.
    static GuiLabel* Init(GSBase* screen, const char* text, const GuiFont* font, GuiPoint position, uint32_t colour,
                          bool centred);

    void SetText(const char* text);
    // Copies at most 32 colours; a count below 1 or no table changes nothing.
    void SetColours(const uint32_t* colours, int count);
    // Fits the rectangle to the text: centred on the anchor, or from the current top-left corner.
    void LayoutText();

    void Refresh() override;
    void DrawSelf(int layer) override;

    GuiPoint mAnchor;
    uint8_t mCentred = 0;
    String mText;
    const GuiFont* mFont = nullptr;
    uint32_t mColours[MaxColours] = {};
    int mColourCount = 1;
    GuiQuads* mQuads = nullptr;
};
