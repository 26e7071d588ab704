#pragma once
// GuiRichText: a box showing a longer text (briefings, descriptions, help pages, the lobby's text) in
// a rectangle with a scroll bar and smooth scrolling: marked-up text laid out by ParseRichText, or
// plain text wrapped in one font and colour.
#include <cstdint>

#include "basic/core/string.h"
#include "newgui/controls/range/gui_glide.h"
#include "newgui/controls/richtext/rich_text_parse.h"
#include "newgui/widget/gui_widget.h"

class GuiFont;
class GuiQuadList;
class GuiQuads;
class GuiScrollBar;

class GuiRichText : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiRichText, GuiWidget)

    // The colour table of the mark-up.
    static const uint32_t Colours[10];

    // The scroll bar "SB" is made over the widget: side 0 keeps it on the left (the text starts 4
    // pixels right of it), side 3 lets the text take the whole widget, any other side moves it to the
    // right edge (the text ends 4 pixels left of it).
    GuiRichText(const char* name, GuiWidget* parent, const GuiRect& rect, int side, const GuiFont* font,
                uint32_t colour);
    // A box attached to the screen as one of its top-level widgets.
    static GuiRichText* Init(const char* name, GSBase* screen, const GuiRect& rect, int side, const GuiFont* font,
                             uint32_t colour);
    ~GuiRichText() override;

    // Lays the mark-up out; pictures come from the image folder. The view goes back to the top.
    void SetText(const char* text, const char* imageFolder);
    void SetPlainText(const char* text);
    // Jumps to the end of the text.
    void ApplyScroll();
    // Lays the mark-up out from the origin in the width (see ParseRichText).
    static float Parse(GuiQuadList* list, GuiPoint origin, float width, const char* text, const char* imageFolder,
                       const GuiFont* heading, const GuiFont* body, const uint32_t* colours, int tabCount,
                       const float* tabs)
    {
        return ParseRichText(list, origin, width, text, imageFolder, heading, body, colours, tabCount, tabs);
    }

    bool OnWheel(int kind, GuiPoint delta, int modifiers) override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    int mLayoutMode = 3;
    uint8_t mMarkedUp = 0;
    String mText;
    String mImageFolder;
    float mScrollRange = 0;
    GuiGlide mScroll;
    const GuiFont* mFont = nullptr;
    uint32_t mTextColour = 0xFFFFFFFF;
    GuiRect mTextRect;  // relative to the widget
    GuiScrollBar* mScrollBar = nullptr;
    GuiQuads* mPlainQuads = nullptr;
    GuiQuadList* mMarkupQuads = nullptr;

private:
    void SetScrollRange(float height);
    GuiPoint Origin() const;
};
