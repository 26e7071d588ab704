/*
 * Shows a piece of text whose widget rectangle is measured from the font. Setting the text lays it
 * out at once: LayoutText makes a batch big enough for the characters and resizes the rectangle.
 * The glyphs are filled in by Refresh, which picks plain, centred or multi-colour output, and
 * drawn on layer 0.
 */
#include "newgui/controls/label/gui_label.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"

namespace {

int LabelCounter = 0;

const char* NextName(char (&buf)[32])
{
    std::snprintf(buf, sizeof buf, "_Label%i", ++LabelCounter);
    return buf;
}

}  // namespace

// The rectangle starts as a 1 by 1 placeholder at the position; LayoutText gives it its real size,
// so text, font, anchor and centring must be set before that call.
GuiLabel::GuiLabel(GuiWidget* parent, const char* text, const GuiFont* font, GuiPoint position, uint32_t colour,
                   bool centred)
    : GuiWidget(nullptr, parent, {position.X, position.Y, position.X + 1, position.Y + 1}, nullptr)
{
    char name[32];
    mName = NextName(name);
    mAnchor = position;
    mCentred = centred ? 1 : 0;
    mText = text ? text : "";
    mFont = font;
    mColours[0] = colour;
    LayoutText();
}

GuiLabel::~GuiLabel() { delete mQuads; }

GuiLabel* GuiLabel::Init(GSBase* screen, const char* text, const GuiFont* font, GuiPoint position, uint32_t colour,
                         bool centred)
{
    auto* label = new GuiLabel(nullptr, text, font, position, colour, centred);
    if (screen)
        screen->mChildren->Attach(label);
    return label;
}

void GuiLabel::SetText(const char* text)
{
    mText = text ? text : "";
    LayoutText();
}

void GuiLabel::SetColours(const uint32_t* colours, int count)
{
    if (!colours || count < 1)
        return;
    // Colours beyond MaxColours are dropped.
    mColourCount = std::min(count, MaxColours);
    std::copy(colours, colours + mColourCount, mColours);
    MarkDirty();
}

void GuiLabel::LayoutText()
{
    delete mQuads;
    const int n = std::max<int>(int(mText.Length), 1);
    mQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
    const float h = mFont ? float(mFont->LineHeight()) : 0.0f;
    const float w = mFont ? float(mFont->TextWidth(mText.Text())) : 0.0f;
    GuiRect r;
    // A centred label is placed around its anchor again on each layout: text 40 by 12 at (100, 50)
    // covers 80 to 120 and 44 to 56. Other labels keep their current top left corner, so one that
    // was moved stays there when its text changes.
    if (mCentred) {
        r.Left = mAnchor.X - w / 2;
        r.Top = mAnchor.Y - h / 2;
    } else {
        r.Left = mRect.Left;
        r.Top = mRect.Top;
    }
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    SetRect(r);
}

void GuiLabel::Refresh()
{
    const GuiPoint at{mAbsRect.Left, mAbsRect.Top};
    // More than one colour switches to markup text, which starts at the left edge even for a
    // centred label; there the rectangle itself provides the centring.
    if (mColourCount > 1)
        mQuads->SetMarkupText(at, mText.Text(), mColours, mColourCount, mFont);
    else if (mCentred)
        mQuads->SetTextCentred({(mAbsRect.Left + mAbsRect.Right) / 2, (mAbsRect.Top + mAbsRect.Bottom) / 2},
                               mText.Text(), mColours[0], mFont);
    else
        mQuads->SetText(at, mText.Text(), mColours[0], mFont);
    mDirty = 0;
}

void GuiLabel::DrawSelf(int layer)
{
    if (layer == 0 && mQuads)
        mQuads->Draw();
}
