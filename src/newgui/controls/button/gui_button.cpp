/*
 * Turns the look of the current visual state into up to three quad batches and draws them. The
 * setters or InitStates fill the looks, BuildQuads allocates the batches those looks need, Refresh
 * writes positions, colours and glyphs into them, and DrawSelf only draws. Refresh and DrawSelf
 * both skip a part whose batch is missing, so a frame or icon set after BuildQuads stays unseen
 * until BuildQuads runs again.
 */
#include "newgui/controls/button/gui_button.h"

#include <algorithm>
#include <cmath>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"

GuiButton::GuiButton(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener)
    : GuiClickable(0, name, parent, rect, listener)
{ }

GuiButton::~GuiButton()
{
    delete mFrameQuads;
    delete mCaptionQuads;
    delete mIconQuads;
}

// The clamp keeps the index inside mStates whatever mVisualState holds.
const GuiButtonState& GuiButton::Look() const { return mStates[std::clamp(mVisualState, 0, StateCount - 1)]; }

void GuiButton::ResetStates()
{
    for (GuiButtonState& s : mStates) {
        s.mFrame = nullptr;
        s.mFrameColour = 0xFFFFFFFF;
        s.mCaption.Clear();
        s.mCaptionColour = 0xFFFFFFFF;
        s.mIcon = nullptr;
        s.mIconColour = 0xFFFFFFFF;
    }
    mFont = GuiDefaultFont();
    // Set here so that neither PrepareLooks nor the base InitStates resets the looks again and
    // wipes what a setter stored.
    mLooksSet = 1;
}

void GuiButton::SetTextures(DTexture* normal, DTexture* hovered, DTexture* active, DTexture* activeHovered,
                            DTexture* inactive)
{
    PrepareLooks();
    // The parameter order differs from the state numbers, so each index is written out.
    mStates[1].mFrame = normal;
    mStates[3].mFrame = hovered;
    mStates[2].mFrame = active;
    mStates[4].mFrame = activeHovered;
    mStates[0].mFrame = inactive;
}

void GuiButton::SetAllTextures(DTexture* icon, uint32_t colour)
{
    PrepareLooks();
    for (GuiButtonState& s : mStates) {
        s.mIcon = icon;
        s.mIconColour = colour;
    }
}

void GuiButton::MakeCaptionQuads(int length)
{
    // A batch has a fixed size, four vertices and six indices per character, so a new length needs
    // a new batch.
    delete mCaptionQuads;
    mCaptionQuads = new GuiQuads(false, 4 * length, 6 * length, GuiTriList);
    mCaptionQuads->mMode = 0x45;
}

void GuiButton::SetCaption(const char* text)
{
    PrepareLooks();
    String caption(text ? text : "");
    // The extra character keeps the size above zero for an empty caption.
    MakeCaptionQuads(int(caption.Length) + 1);
    for (GuiButtonState& s : mStates)
        s.mCaption = caption;
}

void GuiButton::BuildQuads()
{
    // The looks must be filled before the loop below scans them.
    InitStates();
    bool frame = false, icon = false;
    uint32_t longest = 0;
    for (const GuiButtonState& s : mStates) {
        frame |= s.mFrame != nullptr;
        icon |= s.mIcon != nullptr;
        longest = std::max(longest, s.mCaption.Length);
    }
    if (frame && !mFrameQuads) {
        mFrameQuads = new GuiQuads(false, 4, GuiTriFan);
        mFrameQuads->mMode = 0x45;
    }
    if (icon && !mIconQuads) {
        mIconQuads = new GuiQuads(false, 4, GuiTriFan);
        mIconQuads->mMode = 0x45;
    }
    // Sized for the longest caption of all states, so a state change needs no new batch: lengths 4
    // and 9 give 36 vertices and 54 indices.
    if (longest > 0)
        MakeCaptionQuads(int(longest));
    MarkDirty();
}

void GuiButton::CentreCaption(const String& caption, GuiPoint& out)
{
    const float l = mFont ? float(mFont->LineHeight()) : 0.0f;
    const float w = mFont ? float(mFont->TextWidth(caption.Text())) : 0.0f;
    // Adding 0.5 before the floor rounds to the nearest pixel: left 100, width 80 and text width
    // 33 give 123.5 and so 124. Without a font the text counts as 0 by 0.
    out.X = std::floor(mAbsRect.Left + (mAbsRect.Width() - w) / 2 + 0.5f);
    out.Y = std::floor(mAbsRect.Top + (mAbsRect.Height() - l) / 2 + 0.5f);
}

void GuiButton::IconPos(DTexture* icon, GuiPoint& out)
{
    const GuiPoint size = GuiImageSize(icon);
    out.X = std::floor((mAbsRect.Left + mAbsRect.Right) / 2 - size.X / 2 + 0.5f);
    out.Y = std::floor((mAbsRect.Top + mAbsRect.Bottom) / 2 - size.Y / 2 + 0.5f);
}

void GuiButton::Refresh()
{
    const GuiButtonState& e = Look();
    if (e.mFrame && mFrameQuads)
        DrawImage(mFrameQuads, {mAbsRect.Left, mAbsRect.Top}, e.mFrame, e.mFrameColour, 0x45);
    if (!e.mCaption.Empty() && mFont && mCaptionQuads) {
        GuiPoint p;
        CentreCaption(e.mCaption, p);
        mCaptionQuads->SetText(p, e.mCaption.Text(), e.mCaptionColour, mFont);
    }
    if (e.mIcon && mIconQuads) {
        // Starts at the top-left corner, so an IconPos override that leaves the point alone puts
        // the icon there.
        GuiPoint p{mAbsRect.Left, mAbsRect.Top};
        IconPos(e.mIcon, p);
        const int mode = mBrightActiveIcon && (mVisualState == 2 || mVisualState == 4) ? 0x47 : 0x45;
        DrawImage(mIconQuads, p, e.mIcon, e.mIconColour, mode);
    }
    mDirty = 0;
}

void GuiButton::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    // The draw order puts the icon over the frame and the caption over both.
    const GuiButtonState& e = Look();
    if (e.mFrame && mFrameQuads)
        mFrameQuads->Draw();
    if (e.mIcon && mIconQuads)
        mIconQuads->Draw();
    if (!e.mCaption.Empty() && mCaptionQuads)
        mCaptionQuads->Draw();
}
