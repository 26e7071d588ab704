/*
 * Provides a tick box and an option selector that steps through a fixed list of texts with each
 * left press. Input handlers change the state and mark the control dirty, Refresh rebuilds the
 * quads in screen coordinates from that state, and DrawSelf just draws what Refresh prepared. A
 * selector may come with a tick box beside it, which reports to the selector and switches the
 * selector's visibility. That box is a sibling and not a child, so either can be deleted first,
 * and the selector reaches it through a watch.
 */
#include "newgui/controls/option/gui_check_box.h"

#include <cmath>
#include <cstdio>

#include "basic/core/log.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"

namespace {

// The counters go up and not down, so a deleted control's number is not given out again.
int CheckBoxCounter = 0;
int ComboCounter = 0;

String Numbered(const char* format, int n)
{
    // Large enough for the names used here: "ValCheck" with the longest int, sign included, takes
    // 20 bytes with the terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return String(buf);
}

}  // namespace

// ---- GuiCheckBox ------------------------------------------------------------------------------------

GuiCheckBox::GuiCheckBox(const GuiRect& rect, GuiEventTarget* listener, GuiWidget* parent)
    : GuiWidget(nullptr, parent, rect, listener)
{
    mName = Numbered("ValCheck%i", ++CheckBoxCounter);
    mFrame = new GuiQuadPair();
    mIconQuads = new GuiQuads(false, 4, GuiTriFan);
    // Index 0 is the ticked picture and 1 the unticked one; Refresh and DrawSelf choose by the
    // same rule.
    mIcons[0] = GuiTexture("GUI\\IconSucc");
    mIcons[1] = GuiTexture("GUI\\IconFail");
}

GuiCheckBox::~GuiCheckBox()
{
    delete mFrame;
    delete mIconQuads;
}

void GuiCheckBox::SetTicked(bool ticked)
{
    // Setting the present state sends nothing, so a listener that writes the same value back does
    // not start a loop.
    if ((mTicked != 0) == ticked)
        return;
    mTicked = ticked ? 1 : 0;
    MarkDirty();
    // Notified last, when the new state is complete and nothing of the box is used afterwards.
    Notify(GuiEv_CheckChanged, 0);
}

bool GuiCheckBox::OnMouseEnter()
{
    if (!IsVisible())
        return false;
    mHovered = 1;
    MarkDirty();
    return true;
}

bool GuiCheckBox::OnMouseLeave()
{
    if (!IsVisible())
        return false;
    mHovered = 0;
    MarkDirty();
    return true;
}

bool GuiCheckBox::OnPress(GuiPoint, uint32_t code, int)
{
    if (code != GuiButtonLeft)
        return false;
    // An invisible box takes the left press without changing its tick, whereas GuiCombo lets such
    // a press go unhandled.
    if (!IsVisible())
        return true;
    mTicked = !mTicked;
    MarkDirty();
    Notify(GuiEv_CheckChanged, 0);
    return true;
}

void GuiCheckBox::Refresh()
{
    const GuiEditParams& p = GuiDefaultEditParams;
    uint32_t outline, fill, icon;
    if (IsVisible()) {
        outline = mHovered ? p.mBorderHovered : p.mBorderNormal;
        fill = mHovered ? p.mBackHovered : p.mBackNormal;
        icon = mTicked ? 0xFF2A9518 : 0xFFF60000;
    } else {
        outline = p.mBorderDisabled;
        fill = p.mBackDisabled;
        icon = p.mTextDisabled;
    }
    // Built from the absolute rectangle, so a box that has moved needs another Refresh before it
    // is drawn in its new place.
    mFrame->Set(mAbsRect, outline, fill);
    DrawImageCentered(mIconQuads, {(mAbsRect.Left + mAbsRect.Right) / 2, (mAbsRect.Top + mAbsRect.Bottom) / 2},
                      mIcons[mTicked ? 0 : 1], icon, 0x45);
    mDirty = 0;
}

void GuiCheckBox::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    mFrame->Draw();
    // Without its picture the icon is left out and the frame alone is drawn.
    if (mIcons[mTicked ? 0 : 1])
        mIconQuads->Draw();
}

// ---- GuiCombo ---------------------------------------------------------------------------------------

GuiCombo::GuiCombo(GSBase* screen, const GuiRect& rect, int valueBoxWidth, const char* caption, bool checkBox,
                   GuiWidget* parent)
    : GuiWidget(nullptr, parent, rect, parent ? static_cast<GuiEventTarget*>(parent) : screen)
{
    mName = Numbered("Combo%i", ++ComboCounter);
    mScreen = screen;
    mValueBoxWidth = valueBoxWidth;
    mCaptionText = caption ? caption : "";
    mHasCheckBox = checkBox ? 1 : 0;
    // A selector without a parent joins the screen's own widgets. This comes before CreateParts,
    // so its tick box is attached after it.
    if (!parent && screen)
        screen->mChildren->Attach(this);
    // Must come last, since it reads the screen, the tick box flag and the rectangle set up above.
    CreateParts(parent);
}

GuiCombo::~GuiCombo()
{
    delete mFrameQuads;
    delete mCaptionQuads;
    delete mValueBox;
    delete mValueQuads;
    delete mArrowQuads;
    // The check box belongs to the parent's (or the screen's) list; it outlives the selector only as
    // a box that nobody listens to.
    if (GuiCheckBox* box = CheckBox(); box && box->mListener == this)
        box->SetListener(nullptr);
}

// The box is owned elsewhere and may vanish at any time, so mCheckBox is to be used just after
// this has returned non-null.
GuiCheckBox* GuiCombo::CheckBox()
{
    if (mCheckBox && !mCheckBoxWatch.Alive())
        mCheckBox = nullptr;
    return mCheckBox;
}

void GuiCombo::CreateParts(GuiWidget* parent)
{
    // The order matters: three frame parts, the same three for the hovered look, then the arrow.
    // The loop pairs entry i with 3 + i, so the tile at 1 goes with the hovered tile at 4.
    static const char* const names[7] = {
        "GUI\\MP\\GameOptions\\OptionLeft",    "GUI\\MP\\GameOptions\\OptionTile",
        "GUI\\MP\\GameOptions\\OptionRightEq", "GUI\\MP\\GameOptions\\OptionLeftHov",
        "GUI\\MP\\GameOptions\\OptionTileHov", "GUI\\MP\\GameOptions\\OptionRightEqHov",
        "GUI\\MP\\GameOptions\\ArrowUpDown"};
    for (int i = 0; i < 3; ++i) {
        mFrameTextures[i] = GuiTexture(names[i]);
        mHoverTextures[i] = GuiTexture(names[3 + i]);
    }
    mArrow = GuiTexture(names[6]);
    // The row is as high as its frame (without the frame picture it keeps its own height).
    const float h = GuiImageSize(mFrameTextures[0]).Y;
    // The height must be settled before the tick box is placed below, which takes its top, and
    // perhaps its side, from mRect.
    if (h > 0)
        SetRect({mRect.Left, mRect.Top, mRect.Right, mRect.Top + h});
    mFrameQuads = new GuiQuadList(false);
    // Room for 64 rectangles, each with four vertices and six indices for its two triangles.
    mCaptionQuads = new GuiQuads(false, 4 * 64, 6 * 64, GuiTriList);
    mValueBox = new GuiQuadPair();
    mValueQuads = new GuiQuads(false, 4 * 64, 6 * 64, GuiTriList);
    mArrowQuads = new GuiQuads(false, 4, GuiTriFan);
    if (mHasCheckBox) {
        // The tick box is a square at the right end of the row: with the right edge at 300 and a
        // side of 24 it covers 276 to 300.
        const float side = mFrameTextures[2] ? GuiImageSize(mFrameTextures[2]).Y : mRect.Height();
        const GuiRect box{mRect.Right - side, mRect.Top, mRect.Right, mRect.Top + side};
        // Given the selector's parent, not the selector itself, so the box does not disappear when
        // its tick hides the selector. The selector listens to it through OnNotify.
        mCheckBox = new GuiCheckBox(box, this, parent);
        mCheckBoxWatch = mCheckBox->Watch();
        if (!parent && mScreen)
            mScreen->mChildren->Attach(mCheckBox);
    }
}

void GuiCombo::AddItem(const char* text)
{
    // The table has a fixed size, so further entries are logged and dropped instead of written
    // past its end.
    if (mEntryCount >= MaxEntries) {
        LogPrint("Option selector %s: more than %d entries, \"%s\" left out", mName.Text(), MaxEntries,
                 text ? text : "");
        return;
    }
    mEntries[mEntryCount++] = text ? text : "";
    MarkDirty();
}

void GuiCombo::SetSelected(int index)
{
    // An index without an entry keeps the old choice, so entries have to be added before one is
    // selected. Choosing from code notifies nobody, unlike a press.
    if (index < 0 || index >= mEntryCount)
        return;
    mSelected = index;
    MarkDirty();
}

void GuiCombo::SetTexts(const char* textId, const char* checkTextId)
{
    if (!textId)
        return;
    SetCaptionAndTooltip(this, textId);
    // Refresh draws mCaptionText and not mCaption, hence the copy.
    mCaptionText = mCaption;
    if (CheckBox() && checkTextId)
        SetCaptionAndTooltip(mCheckBox, checkTextId);
    MarkDirty();
}

void GuiCombo::OnChanged()
{
    // The screen's field owner hears of the change first and may delete the selector, so the
    // listener is notified just if it still exists.
    const GuiWatch self = Watch();
    if (GuiFieldOwner* owner = GuiFieldOwnerOf(mScreen))
        owner->OnCheckBoxChanged(this);
    if (self.Alive())
        Notify(GuiEv_OptionChanged, 0);
}

bool GuiCombo::OnMouseEnter()
{
    if (!IsVisible())
        return false;
    mHovered = 1;
    MarkDirty();
    return true;
}

bool GuiCombo::OnMouseLeave()
{
    if (!IsVisible())
        return false;
    mHovered = 0;
    MarkDirty();
    return true;
}

bool GuiCombo::OnPress(GuiPoint, uint32_t code, int)
{
    if (!IsVisible() || code != GuiButtonLeft)
        return false;
    // Marked before OnChanged, after which the selector may no longer exist.
    MarkDirty();
    if (mEntryCount > 0) {
        // Steps on and wraps round: with three entries, 2 is followed by 0. The test for entries
        // above also prevents a division by zero.
        mSelected = (mSelected + 1) % mEntryCount;
        OnChanged();
    }
    return true;
}

bool GuiCombo::OnNotify(GuiObject* sender, int id, intptr_t)
{
    if (!CheckBox() || sender != mCheckBox || id != GuiEv_CheckChanged)
        return false;
    // The tick decides whether the selector is usable; an unticked box leaves it with the disabled
    // look that Refresh builds.
    SetVisible(mCheckBox->mTicked != 0);
    MarkDirty();
    return true;
}

bool GuiCombo::HitTest(GuiPoint p)
{
    // The tick box lies over the right end of the row, so points on it are refused here and left
    // to the box.
    if (CheckBox() && RectContains(mCheckBox->mAbsRect, p))
        return false;
    return GuiWidget::HitTest(p);
}

void GuiCombo::Refresh()
{
    mDirty = 0;
    const bool on = IsVisible();
    // The frame lights up for focus or hover, while the value box further down reacts to hover
    // alone.
    const bool lit = on && ((mFlags & GuiFlagFocus) || mHovered);
    DTexture* const* set = lit ? mHoverTextures : mFrameTextures;
    const uint32_t frameColour = on ? 0xFFFFFFFF : 0x80FFFFFF;
    const GuiRect& r = mAbsRect;
    const float w = float(mValueBoxWidth);
    DrawFrameBuild(*mFrameQuads, {r.Left, r.Top, r.Right - w, r.Bottom}, set[0], set[1], set[2], frameColour, 0x45, 0);
    const GuiFont* font = GuiDefaultFont();
    const float l = font ? float(font->LineHeight()) : 0.0f;
    const float capH = mFrameTextures[0] ? GuiImageSize(mFrameTextures[0]).Y : mRect.Height();
    // Centres the line in the frame: a frame 24 high and a line of 14 put the text 5 below the
    // top.
    mCaptionQuads->SetText({r.Left + 6, r.Top + capH / 2 - l / 2}, mCaptionText.Text(), frameColour, font);
    GuiRect box{r.Right - w, r.Top, r.Right, r.Top + capH};
    // The tick box is square, so its height is also the width to leave free: a value box from 180
    // to 300 with a tick box of 24 ends at 276.
    if (CheckBox())
        box.Right -= mCheckBox->mRect.Height();
    const GuiEditParams& p = GuiDefaultEditParams;
    uint32_t border = p.mBorderDisabled, back = p.mBackDisabled, text = p.mTextDisabled;
    if (on && mHovered) {
        border = p.mBorderHovered;
        back = p.mBackHovered;
        text = p.mTextFocused;
    } else if (on) {
        border = p.mBorderNormal;
        back = p.mBackNormal;
        text = p.mTextNormal;
    }
    mValueBox->Set(box, border, back);
    const float centre = (box.Top + box.Bottom) / 2;
    // Without entries mSelected points at nothing, so an empty text is shown.
    const char* entry = mEntryCount > 0 ? mEntries[mSelected].Text() : "";
    // Rounded to a whole pixel to keep the text sharp: centre 52 and line height 15 give 44.5,
    // which becomes 45.
    mValueQuads->SetText({box.Left + 4, std::floor(centre - l / 2 + 0.5f)}, entry, text, font);
    const GuiPoint arrow = GuiImageSize(mArrow);
    DrawImage(mArrowQuads, {box.Right - arrow.X, std::floor(centre - arrow.Y / 2 + 0.5f)}, mArrow, 0xFFFFFFFF, 0x45);
}

void GuiCombo::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // The order is that of the layers: the value box is filled before its text and arrow go on
    // top.
    mFrameQuads->Draw();
    mCaptionQuads->Draw();
    mValueBox->Draw();
    mValueQuads->Draw();
    if (mArrow)
        mArrowQuads->Draw();
}
