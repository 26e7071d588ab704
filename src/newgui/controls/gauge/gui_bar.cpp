/*
 * Draws a horizontal gauge from four quad batches: three for the frame, then one for the fill.
 * Setters only store values and mark the gauge dirty; Refresh rebuilds the batches from them, so
 * it must run after a change and before Draw for the change to show. The level selects fill
 * texture and colour through Slot, because both arrays hold level 2 before level 1.
 */
#include "newgui/controls/gauge/gui_bar.h"

#include <algorithm>
#include <cmath>

#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"

namespace {

// The slots of the level textures and colours: levels 0, 2 and 1 in this order.
int Slot(int level) { return level == 2 ? 1 : (level == 1 ? 2 : 0); }

}  // namespace

GuiBar::GuiBar(const GuiRect& rect) : mRect(rect)
{
    GuiSnapRect(mRect);
    mQuads = new GuiQuadList(false);
}

GuiBar::~GuiBar() { delete mQuads; }

void GuiBar::SetRect(const GuiRect& rect)
{
    mRect = rect;
    GuiSnapRect(mRect);
    mDirty = 1;
}

void GuiBar::SetMax(float maximum)
{
    mMax = maximum;
    if (mValue > mMax)
        mValue = mMax;
    mDirty = 1;
}

float GuiBar::SetValue(float value, int level)
{
    mValue = std::min(value, mMax);
    mLevel = std::clamp(level, 0, 2);
    mDirty = 1;
    return mValue;
}

void GuiBar::SetValueAuto(float value)
{
    mValue = std::min(value, mMax);
    // With a maximum of 100, 30 gives level 2, 50 gives level 1 and 80 gives level 0. A maximum of
    // zero or less counts as full, which avoids the division.
    const float r = mMax > 0 ? value / mMax : 1.0f;
    mLevel = r < 0.33333f ? 2 : (r < 0.66666f ? 1 : 0);
    mDirty = 1;
}

void GuiBar::SetType(int type)
{
    static const char* const small[3] = {"Gui\\hpbkgleft", "Gui\\hpbkgtile", "Gui\\hpbkgright"};
    static const char* const big[3] = {"Gui\\hpbigbkgleft", "Gui\\hpbigbkgtile", "Gui\\hpbigbkgright"};
    const char* const* frame = type == 0 || type == 2 ? small : (type == 1 || type == 3 ? big : nullptr);
    for (int i = 0; i < 3; ++i)
        mFrameTextures[i] = frame ? GuiTexture(frame[i]) : nullptr;
    switch (type) {
    case 0:
        mFillTextures[Slot(0)] = GuiTexture("Gui\\hpyellow");
        mFillTextures[Slot(1)] = GuiTexture("Gui\\hporange");
        mFillTextures[Slot(2)] = GuiTexture("Gui\\hpred");
        break;
    case 1:
        mFillTextures[Slot(0)] = GuiTexture("Gui\\hpbiggreen");
        mFillTextures[Slot(1)] = GuiTexture("Gui\\hpbigorange");
        mFillTextures[Slot(2)] = GuiTexture("Gui\\hpbigred");
        break;
    case 2: mFillTextures[Slot(0)] = GuiTexture("Gui\\hpblue"); break;
    case 3:
    case 4: mFillTextures[Slot(0)] = GuiTexture("Gui\\hpbigblue"); break;
    default: break;
    }
    // Values are fractions from here on, so the initial 50 of 100 becomes a full 1 until the owner
    // sets a value.
    mMax = 1.0f;
    if (mValue > 1.0f)
        mValue = 1.0f;
    // Zero insets make Draw skip the frame and draw the fill alone.
    if (type == 4)
        std::fill(std::begin(mInsets), std::end(mInsets), 0.0f);
    // Type 4 has no frame, so its height comes from the full-level fill texture. This replaces the
    // bottom given by SetRect, so a later SetRect overrides the texture height.
    DTexture* sizing = mFrameTextures[1] ? mFrameTextures[1] : mFillTextures[Slot(0)];
    mRect.Bottom = mRect.Top + GuiImageSize(sizing).Y;
    GuiSnapRect(mRect);
    mDirty = 1;
}

void GuiBar::Refresh()
{
    if (!mDirty)
        return;
    // Runs only until the four batches exist; later refreshes reuse them, with the fill at index
    // 3.
    while (mQuads->Count() < 4)
        mQuads->AddQuads(nullptr, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
    if (mFrameTextures[0] && mFrameTextures[1] && mFrameTextures[2])
        DrawFrameTiles(*mQuads, 0, mRect, mFrameTextures[0], mFrameTextures[1], mFrameTextures[2], mFrameColour, 0x41);
    const int slot = Slot(mLevel);
    GuiRect fill{mRect.Left + mInsets[0], mRect.Top + mInsets[1], 0, mRect.Bottom - mInsets[3]};
    // A zero maximum or a value that is not finite gives an empty fill, and negative values count
    // as 0. For a gauge from 0 to 102 with insets of 1, 25 of 100 fills from 1 to 26.
    const float share = mMax > 0 && std::isfinite(mValue) ? std::max(0.0f, mValue) / mMax : 0.0f;
    fill.Right = fill.Left + (mRect.Right - mInsets[2] - fill.Left) * share;
    GuiSnapRect(fill);
    DrawImageTileX(mQuads->At(3), fill, mFillTextures[slot], mLevelColours[slot], 0x41);
    mDirty = 0;
}

void GuiBar::Draw()
{
    const bool framed = (mInsets[0] != 0 || mInsets[1] != 0 || mInsets[2] != 0 || mInsets[3] != 0) && mFrameTextures[0];
    if (framed)
        mQuads->Draw();
    else if (GuiQuads* fill = mQuads->At(3))
        fill->Draw();
}

GuiHPBar::GuiHPBar(const GuiRect& rect, int type) : GuiBar(rect) { SetType(type); }
