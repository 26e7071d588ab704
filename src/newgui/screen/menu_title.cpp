/*
 * Draws the title bar as a widget among its screen's children. Changes only mark it dirty;
 * DrawSelf then calls Refresh, which refills the batches from mAbsRect before they are drawn. An
 * empty mCaption2 selects the centred layout, and mText2Quads exists only while that text is not
 * empty.
 */
#include "newgui/screen/menu_title.h"

#include <cctype>
#include <string>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"

namespace {

std::string UpperCaption(const char* text)
{
    std::string s = text ? text : "";
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const GuiFont* Font(GuiFont* font) { return font ? font : GuiDefaultFont(); }

}  // namespace

MenuTitle::MenuTitle(GSBase* screen, const char* caption)
    : GuiWidget("Title", nullptr, GuiRect{0, 0, 10, 10}, nullptr), mOwner(screen)
{
    mCaption1.AssignCStr(UpperCaption(caption).c_str());
    mLeft = GuiTexture("GUI\\MP\\TitleL");
    mMiddle = GuiTexture("GUI\\MP\\TitleM");
    mRight = GuiTexture("GUI\\MP\\TitleR");
    // Each character takes four corners and six triangle-list indices, 256 and 384 for 64
    // characters; Refresh passes the same limit so that the text fits.
    mText1Quads = new GuiQuads(true, MaxCharacters * 4, MaxCharacters * 6, GuiTriList);
    BuildBar();
    if (screen)
        screen->mChildren->Attach(this);
}

MenuTitle::~MenuTitle()
{
    delete mText1Quads;
    delete mText2Quads;
}

void MenuTitle::BuildBar()
{
    const float w = mOwner ? float(mOwner->mWidth) : 0.0f;
    const float h = GuiImageSize(mLeft).Y;
    // On a screen 1024 wide the bar runs from 512 - 330 = 182 to 842.
    SetRect({w / 2 - 330, 14, w / 2 + 330, 14 + h});
    // Refresh finds these batches by index: 0 the left end, 1 the tiled middle, 2 the right end.
    for (int i = 0; i < 3; ++i)
        mBarQuads.AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    MarkDirty();
}

void MenuTitle::SetCaption2(const char* text)
{
    mCaption2.AssignCStr(text ? text : "");
    // The batch is sized to the text, so a new text needs a new batch; an empty one leaves the
    // pointer null.
    delete mText2Quads;
    mText2Quads = nullptr;
    if (mCaption2.Length)
        mText2Quads = new GuiQuads(true, int(mCaption2.Length) * 4, int(mCaption2.Length) * 6, GuiTriList);
    MarkDirty();
}

void MenuTitle::Refresh()
{
    const GuiRect r = mAbsRect;
    const float lw = GuiImageSize(mLeft).X, rw = GuiImageSize(mRight).X;
    DrawImage(mBarQuads.At(0), {r.Left, r.Top}, mLeft, 0xFFFFFFFF, 0x41);
    DrawImageTileX(mBarQuads.At(1), {r.Left + lw, r.Top, r.Right - rw, r.Bottom}, mMiddle, 0xFFFFFFFF, 0x41);
    DrawImage(mBarQuads.At(2), {r.Right - rw, r.Top}, mRight, 0xFFFFFFFF, 0x41);
    const GuiRect s{r.Left + 7, r.Top + 7, r.Right - 7, r.Bottom - 3};
    mShape.Set(s, 0.2f * s.Width(), 0x805C84AE, 0x80000000, 0);
    const float middle = (s.Top + s.Bottom) / 2;
    if (!mCaption2.Length) {
        mText1Quads->SetTextCentred({(s.Left + s.Right) / 2, middle}, mCaption1.Text(), 0xFFFFFFFF,
                                    Font(FontThreeQuarter), MaxCharacters);
    } else {
        mText1Quads->SetTextLeftMiddle({s.Left + 100, middle}, mCaption1.Text(), 0xFFFFFFFF, Font(FontThreeQuarter),
                                       MaxCharacters);
        mText2Quads->SetTextRightMiddle({s.Right - 50, middle}, mCaption2.Text(), 0xFF5C84AE, Font(FontHalf));
    }
    mDirty = 0;
}

void MenuTitle::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // Refilling here, just before drawing, lets several changes in one frame cost a single
    // Refresh.
    if (mDirty)
        Refresh();
    mShape.Draw();
    mBarQuads.Draw();
    mText1Quads->Draw();
    if (mCaption2.Length && mText2Quads)
        mText2Quads->Draw();
}
