/*
 * Shows marked-up or plain text in a clipped rectangle and scrolls it together with a scroll bar.
 * Setting a text measures its height, derives the scroll range and returns to the top. The wheel
 * and the bar only set a target in mScroll; OnUpdate glides towards it, moves the bar along and
 * marks the box dirty, and Refresh lays the text out again at the scrolled origin. Setting one
 * kind of text deletes the quads of the other, so DrawSelf draws whichever set exists.
 */
#include "newgui/controls/richtext/gui_rich_text.h"

#include <algorithm>
#include <cmath>

#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"

const uint32_t GuiRichText::Colours[10] = {0xFFFFFFFF, 0xFFE0C000, 0xFF80C0FF, 0xFFE0E0E0, 0xFF6080FF,
                                           0xFFFFFFFF, 0xFF80C0FF, 0xFFC0A000, 0xBF000000, 0xFF4285B1};

GuiRichText::GuiRichText(const char* name, GuiWidget* parent, const GuiRect& rect, int side, const GuiFont* font,
                         uint32_t colour)
    : GuiWidget(name, parent, rect, nullptr), mFont(font), mTextColour(colour)
{
    const float w = rect.Width(), h = rect.Height();
    // The side doubles as the bar's type. The bar sets its own width from its images, so its
    // rectangle is read back before the text is placed. With a width of 300 and a bar of 16, side
    // 0 puts the text at 20-300 and side 1 at 0-280.
    mScrollBar = new GuiScrollBar(side, "SB", this, {0, 0, w, h}, this);
    const GuiRect bar = mScrollBar->mRect;
    if (side == 0) {
        mTextRect = {bar.Right + 4, 0, w, h};
    } else if (side == 3) {
        mTextRect = {0, 0, w, h};
    } else {
        mScrollBar->SetRect({w - bar.Width(), bar.Top, w, bar.Bottom});
        mTextRect = {0, 0, w - bar.Width() - 4, h};
    }
    mScrollRange = 0;
    mScrollBar->SetMax(0);
    mScroll.Reset(0);
}

GuiRichText* GuiRichText::Init(const char* name, GSBase* screen, const GuiRect& rect, int side, const GuiFont* font,
                               uint32_t colour)
{
    // Without a screen the box comes back unattached, for the caller to place.
    auto* box = new GuiRichText(name, nullptr, rect, side, font, colour);
    if (screen)
        screen->mChildren->Attach(box);
    return box;
}

GuiRichText::~GuiRichText()
{
    delete mPlainQuads;
    delete mMarkupQuads;
}

void GuiRichText::SetScrollRange(float height)
{
    // A text 500 high in a box of 200 can scroll by 300; one that fits gives 0, which switches the
    // bar off.
    mScrollRange = std::max(0.0f, height - mTextRect.Height());
    mScrollBar->SetMax(mScrollRange);
    mScrollBar->SetValueClamped(0, false);
    // SetMax notifies this box, and OnNotify then starts a glide to the bar's old fraction. The
    // reset has to come afterwards to cancel it.
    mScroll.Reset(0);
    MarkDirty();
}

void GuiRichText::SetText(const char* text, const char* imageFolder)
{
    delete mPlainQuads;
    mPlainQuads = nullptr;
    delete mMarkupQuads;
    mText = text ? text : "";
    mImageFolder = imageFolder ? imageFolder : "";
    mMarkedUp = 1;
    mMarkupQuads = new GuiQuadList(false);
    // The mode is set before each parse, here and in Refresh, so that the measured and the shown
    // layout agree.
    SetTextLayoutMode(mLayoutMode);
    // This pass at (0, 0) is for the height; Refresh parses again at the real origin.
    const float height = ParseRichText(mMarkupQuads, {0, 0}, mTextRect.Width(), mText.Text(), mImageFolder.Text(),
                                       FontHalf, FontSmall, Colours, 0, nullptr);
    SetScrollRange(height);
}

void GuiRichText::SetPlainText(const char* text)
{
    delete mPlainQuads;
    delete mMarkupQuads;
    mMarkupQuads = nullptr;
    mText = text ? text : "";
    mMarkedUp = 0;
    const int n = std::max<int>(int(mText.Length), 1);
    // Each character gets four vertices and six indices, so five characters need 20 and 30. The
    // minimum of one keeps the buffers from being empty for an empty text.
    mPlainQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
    const float height = mFont ? float(mFont->LayoutText(mText.Text(), int(mTextRect.Width()), '\n')) : 0.0f;
    SetScrollRange(height);
}

void GuiRichText::ApplyScroll()
{
    // Jumps straight to the end of the text, with no glide and no notification from the bar.
    mScroll.Current = mScroll.Target = std::floor(mScrollRange + 0.5f);
    mScroll.Speed = 0;
    mScrollBar->SetValueClamped(mScrollRange, false);
    MarkDirty();
}

GuiPoint GuiRichText::Origin() const
{
    return PointRound(
        {mAbsRect.Left + mTextRect.Left, mAbsRect.Top + mTextRect.Top - std::floor(mScroll.Current + 0.5f)});
}

bool GuiRichText::OnWheel(int, GuiPoint delta, int)
{
    if (mScrollRange > 0) {
        const float limit = std::floor(mScrollRange + 0.5f);
        // Counting from the target and not the current offset lets quick wheel turns add up. A
        // delta of 120 moves a target of 100 to 64.
        const float target = std::clamp(std::floor(mScroll.Target - 0.3f * delta.Y + 0.5f), 0.0f, limit);
        // Long ways take about a second, short ones less: 600 units run at 600 per second, 36 at
        // the minimum of 300.
        const float speed = std::max(std::fabs(target - std::floor(mScroll.Current + 0.5f)), 300.0f);
        mScroll.SetTarget(target, speed);
    }
    return true;
}

bool GuiRichText::OnNotify(GuiObject* sender, int id, intptr_t)
{
    if (sender != mScrollBar || id != GuiEv_ValueChanged)
        return false;
    // The high speed makes the text follow the bar almost at once, covering 200 units in 0.02
    // seconds.
    mScroll.SetTarget(mScrollBar->Value(), 10000.0f);
    return true;
}

void GuiRichText::OnUpdate(float dt, bool before)
{
    if (!before || !mScroll.Moving())
        return;
    const float at = mScroll.Advance(dt);
    // The bar is moved silently, since a notification would come back to OnNotify and replace the
    // target with the present offset, ending the glide.
    mScrollBar->SetValueClamped(at, false);
    MarkDirty();
}

void GuiRichText::Refresh()
{
    const GuiPoint origin = Origin();
    if (mMarkedUp && mMarkupQuads) {
        SetTextLayoutMode(mLayoutMode);
        ParseRichText(mMarkupQuads, origin, mTextRect.Width(), mText.Text(), mImageFolder.Text(), FontHalf, FontSmall,
                      Colours, 0, nullptr);
    } else if (mPlainQuads && mFont) {
        mPlainQuads->SetFormattedText(origin, mText.Text(), mTextColour, mFont, mTextRect.Width(), '\n');
    }
    mDirty = 0;
}

void GuiRichText::DrawSelf(int layer)
{
    if (layer != 0 || mText.Empty())
        return;
    const GuiRect saved = GuiRender::GetViewport();
    GuiRect clip = mTextRect;
    // The text rectangle is relative to the box, while the viewport needs absolute coordinates.
    // The saved viewport must be restored afterwards, or later drawing would be clipped to this
    // box.
    RectMoveBy(clip, mAbsRect.Left, mAbsRect.Top);
    GuiRender::SetViewport(clip);
    if (mMarkupQuads)
        mMarkupQuads->Draw();
    else if (mPlainQuads)
        mPlainQuads->Draw();
    GuiRender::SetViewport(saved);
}
