/*
 * Lays out one button for each NPC number that has a portrait texture, in a clipped row that a
 * slider scrolls, and draws the chosen portrait in a box to the right. A press on a button calls
 * the chooser's Select, which stores the number and marks the chooser and its buttons dirty, so
 * the next draw recolours the outlines. The slider belongs to the surrounding pop-up but reports
 * to the chooser, whose OnNotify turns its value into a shift of the row.
 */
#include "screens/popups/npc_chooser.h"

#include <algorithm>
#include <cstdio>

#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "script/text/text_table.h"

namespace {

constexpr uint32_t ChooserLine = 0xFF5C84AE, Chosen = 0xFF00B6ED, White = 0xFFFFFFFF;

// A four-line outline of the rectangle into the batch.
void ChooserOutline(GuiQuads* batch, const GuiRect& r, uint32_t colour)
{
    const GuiPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    // Pairs of corner indices, one pair a line; the last pair, 3 and 0, closes the outline.
    static const uint16_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    batch->SetIndexedPoints(corners, 4, lines, 8, colour, 66, GuiLineList);
}

}  // namespace

DTexture* NpcPortrait(int32_t npc)
{
    // The chooser passes -1 for no choice and relies on getting no texture back. Inside the range
    // the number is padded to three digits, so 7 reads "..\NPC\007\still".
    if (npc < 0 || npc >= NpcChooserPopup::MaxNpc)
        return nullptr;
    char name[40];
    std::snprintf(name, sizeof name, "..\\NPC\\%03i\\still", int(npc));
    return GuiTexture(name);
}

// ---- one portrait ----------------------------------------------------------------------------------

NpcButton::NpcButton(NpcChooserPopup* chooser, int32_t npc, DTexture* portrait, const GuiRect& rect)
    : GuiWidget(nullptr, chooser, rect, chooser), mChooser(chooser), mNpc(npc), mPortrait(portrait)
{
    char name[16];
    std::snprintf(name, sizeof name, "NPCBtn%i", int(npc));
    // The base class was given no name because the number has to be formatted first; "NPCBtn199"
    // fits the buffer with room to spare.
    mName.AssignCStr(name);
    mTooltip.AssignCStr(TextTable.Find("mpcctt_face"));
    mOutline = new GuiQuads(false, 4, 8, GuiLineList);
    mPicture = new GuiQuads(false, 4, GuiTriFan);
}

NpcButton::~NpcButton()
{
    delete mOutline;
    delete mPicture;
}

bool NpcButton::OnPress(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft || !mChooser)
        return false;
    mChooser->Select(mNpc);
    return true;
}

void NpcButton::Refresh()
{
    const GuiRect r = mAbsRect;
    // The colour depends on the chooser's selection, so a button left clean after a change would
    // keep its old outline.
    ChooserOutline(mOutline, r, mChooser && mChooser->Selected() == mNpc ? Chosen : ChooserLine);
    // The picture is inset by one pixel to leave the outline visible: a button of 34 by 34 shows
    // 32 by 32 of portrait.
    DrawImageStretched(mPicture, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, mPortrait, White, 65);
    mDirty = 0;
}

void NpcButton::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mOutline->Draw();
    mPicture->Draw();
}

// ---- the chooser -----------------------------------------------------------------------------------

NpcChooserPopup::NpcChooserPopup(GuiWidget* popup, const GuiRect& rect) : GuiWidget("NPCChooser", popup, rect, popup)
{
    mFrameTextures[0] = GuiTexture("GUI\\MP\\Popup\\ClientOptions\\CharsL");
    mFrameTextures[1] = GuiTexture("GUI\\MP\\Popup\\ClientOptions\\CharsM");
    mFrameTextures[2] = GuiTexture("GUI\\MP\\Popup\\ClientOptions\\CharsR");
    mFrame = new GuiQuadList(false);
    mChosenQuad = new GuiQuads(false, 4, GuiTriFan);
    mLines = new GuiQuads(false, 6, GuiLineList);
    mTooltip.AssignCStr(TextTable.Find("mpcctt_face"));
    // The buttons are clipped to the chooser, so that the row scrolls under it.
    mFlags |= GuiFlagClip;
    // Buttons start at x 5, 43, 81 and so on, 34 wide with a gap of 4. A number without a portrait
    // takes no place: if 001 has none, 002 follows 000 at x 43.
    float x = 5;
    for (int32_t npc = 0; npc < MaxNpc; ++npc) {
        DTexture* portrait = NpcPortrait(npc);
        if (!portrait)
            continue;
        // The pointer is not stored here; the button is reached later through the chooser's child
        // list, as Select does.
        new NpcButton(this, npc, portrait, {x, 3, x + 34, 37});
        x += Step;
        ++mButtonCount;
    }
    // Twenty portraits take 760 pixels, so the slider runs to 384, what the strip of 376 cannot
    // show. Five take 190 and the limit stays 0.
    const float total = Step * float(mButtonCount);
    // Given in the pop-up's coordinates, hence the chooser's own offset, because the slider is a
    // sibling of the chooser and not its child. As a child it would be shifted and clipped with
    // the row.
    const GuiRect slider{mRect.Left + 5, mRect.Top + 40, mRect.Left + 381, mRect.Top + 50};
    mSlider = new GuiScrollBar(3, "NPCSlider", popup, slider, this);
    // Fewer portraits than the strip holds do not scroll.
    mSlider->SetMax(std::max(0.0f, total - StripWidth));
    mSlider->SetValueClamped(0, false);
}

NpcChooserPopup::~NpcChooserPopup()
{
    delete mFrame;
    delete mChosenQuad;
    delete mLines;
    // The pop-up's slider still names this chooser as its listener, so the link is cut before the
    // chooser is gone.
    if (mSlider && mSlider->mListener == this)
        mSlider->SetListener(nullptr);
}

void NpcChooserPopup::Select(int32_t npc)
{
    // Every negative number is stored as -1. A number from 200 up is kept as it is, but
    // NpcPortrait gives it no picture.
    mSelected = npc < 0 ? -1 : npc;
    mChosen = NpcPortrait(mSelected);
    MarkDirty();
    // The button that loses the selection must be redrawn as well as the one that gains it, so all
    // are marked.
    for (GuiWidget* w = mChildren->mHead; w; w = w->mNext)
        w->MarkDirty();
}

bool NpcChooserPopup::OnNotify(GuiObject* sender, int id, intptr_t data)
{
    if (id == GuiEv_ValueChanged && sender == static_cast<GuiObject*>(mSlider)) {
        // The offset is negative so that a growing value moves the row left: a value of 76 shifts
        // it by two buttons.
        SetChildOffset({-mSlider->Value(), 0});
        return true;
    }
    return GuiWidget::OnNotify(sender, id, data);
}

void NpcChooserPopup::Refresh()
{
    const GuiRect r = mAbsRect;
    // The frame reaches 78 pixels past the chooser's right edge to surround the chosen portrait.
    // The box for that portrait, 64 by 64, therefore lies outside the widget's own rectangle.
    DrawFrameBuild(*mFrame, {r.Left, r.Top, r.Right + 78, r.Bottom}, mFrameTextures[0], mFrameTextures[1],
                   mFrameTextures[2], White, 65, 0);
    const GuiRect box{r.Right + 13, r.Top + 1, r.Right + 77, r.Top + 65};
    if (mChosen)
        DrawImageStretched(mChosenQuad, box, mChosen, White, 65);
    else
        mChosenQuad->SetCounts(0, 0, 0);
    // The strip's end joined to the chosen portrait's box.
    const GuiPoint points[6] = {{r.Left + 381, r.Top + 3},  {r.Right + 13, r.Top + 3}, {r.Left + 381, r.Top + 37},
                                {r.Right + 13, r.Top + 37}, {r.Right + 13, box.Top},   {r.Right + 13, box.Bottom}};
    // The six points form three separate lines: the upper and lower joins between strip and box,
    // then the left side of the box.
    mLines->SetPoints(points, 6, ChooserLine, 66, GuiLineList);
    mDirty = 0;
}

void NpcChooserPopup::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mFrame->Draw();
    mLines->Draw();
    if (mChosen)
        mChosenQuad->Draw();
}
