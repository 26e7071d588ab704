/*
 * Turns pointer, wheel and timed input into a value from 0 to a maximum and draws the thumb at the
 * matching place. The press and move handlers find a part with PartAt and record it with SetPart;
 * OnUpdate reads that part to keep the value moving while a button or the track is held. Input
 * reaches the value through SetValueClamped, which stores value and fraction together, moves the
 * thumb and notifies. When the maximum or the layout changes, the value is rebuilt from the
 * fraction instead. Derived controls add step snapping, image sizes and quads, which Refresh
 * places and the draw methods paint with a texture chosen by part.
 */
#include "newgui/controls/range/gui_range_ctrl.h"

#include <algorithm>
#include <cmath>

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"

DTexture* GuiTexture(const char* name) { return DS && name && *name ? DS->GetTexture(name) : nullptr; }

GuiPoint GuiImageSize(const DTexture* texture) { return texture ? GuiRender::TextureSize(texture) : GuiPoint{}; }

namespace {

// The start and end of a rectangle along the control.
float Start(const GuiRect& r, bool vertical) { return vertical ? r.Top : r.Left; }
float End(const GuiRect& r, bool vertical) { return vertical ? r.Bottom : r.Right; }

// The texture comes from the caller and not from the quads, so a hovered or pressed picture can be
// swapped in on the same geometry.
void DrawWith(GuiQuads* q, DTexture* texture)
{
    if (q && texture && q->mVisible)
        GuiRender::DrawBatch(q->mRange, q->mColour, q->mMode, texture, q->mPrimKind, q->mFilter);
}

}  // namespace

// ---- GuiRangeCtrl -----------------------------------------------------------------------------------

GuiRangeCtrl::GuiRangeCtrl(const char* name, GuiWidget* parent, const GuiRect& rect, bool vertical,
                           GuiEventTarget* listener)
    : GuiWidget(name, parent, rect, listener)
{
    mVertical = vertical ? 1 : 0;
    // Buttons start out square, as long as the bar is thick: a vertical bar 16 wide gets buttons
    // of 16 and a thumb of 32. Derived constructors overwrite these sizes.
    mButtonSize = vertical ? rect.Width() : rect.Height();
    mThumbLength = 2 * mButtonSize;
}

float GuiRangeCtrl::SetMax(float maximum)
{
    // An infinite or NaN maximum becomes 0, which switches the control off: PartAt then reports no
    // button or track, and SetValueClamped returns 0.
    mMax = std::isfinite(maximum) ? maximum : 0.0f;
    // With a fraction of 0.25, a maximum going from 100 to 200 moves the value from 25 to 50. The
    // fraction itself is untouched, so it also outlasts a maximum of 0. The notification below is
    // sent even when the value comes out the same.
    mCurValue = mMax * mFraction;
    UpdateThumb();
    OnMaxChanged();
    Notify(GuiEv_ValueChanged, intptr_t(this));
    return mMax;
}

float GuiRangeCtrl::SetValueClamped(float value, bool notify)
{
    // This also guards the division by mMax further down.
    if (!(mMax > 0))
        return 0.0f;
    // std::clamp would let a NaN through, since its comparisons with the limits are false.
    if (std::isnan(value))
        value = 0.0f;
    const float v = Snap(std::clamp(value, 0.0f, mMax));
    // A button held at the end of the range stops here, so it sends no further notifications.
    if (v == mCurValue)
        return mCurValue;
    // Value and fraction have to be stored before UpdateThumb, which places the thumb from the
    // fraction.
    mCurValue = v;
    mFraction = v / mMax;
    UpdateThumb();
    OnValueChanged();
    if (notify)
        Notify(GuiEv_ValueChanged, intptr_t(this));
    return mCurValue;
}

void GuiRangeCtrl::UpdateThumb()
{
    // The thumb's start travels over the length less both buttons and the thumb itself. With
    // length 200, buttons of 16 and a thumb of 32 the travel is 136, so a fraction of 0.5 puts the
    // thumb at 16 + 68 = 84.
    mThumbPos = mButtonSize + (Length() - (2 * mButtonSize + mThumbLength)) * mFraction;
    MarkDirty();
}

GuiRect GuiRangeCtrl::PartRect(int part) const
{
    // A pressed code is folded onto the hover code before it, such as 4 onto 3.
    if (part > 0 && part % 2 == 0)
        --part;
    const float l = Length();
    // These defaults stay for GuiPartNone, giving the whole track between the buttons, which
    // DragThumbTo measures against. With length 200, buttons of 16 and a thumb of 32 at 84, the
    // parts run 0-16, 16-84, 84-116, 116-184 and 184-200.
    float a = mButtonSize, b = l - mButtonSize;
    switch (part) {
    case GuiPartStartHover:
        a = 0;
        b = mButtonSize;
        break;
    case GuiPartEndHover: a = l - mButtonSize, b = l; break;
    case GuiPartThumbHover: a = mThumbPos, b = mThumbPos + mThumbLength; break;
    case GuiPartAfterHover: a = mThumbPos + mThumbLength, b = l - mButtonSize; break;
    case GuiPartBeforeHover: a = mButtonSize, b = mThumbPos; break;
    default: break;
    }
    GuiRect r{0, 0, mRect.Width(), mRect.Height()};
    if (mVertical) {
        r.Top = a;
        r.Bottom = b;
    } else {
        r.Left = a;
        r.Right = b;
    }
    return r;
}

int GuiRangeCtrl::PartAt(GuiPoint p) const
{
    const bool live = mMax > 0;
    if (RectContains(PartRect(GuiPartStartHover), p))
        return live ? GuiPartStartHover : GuiPartNone;
    if (RectContains(PartRect(GuiPartEndHover), p))
        return live ? GuiPartEndHover : GuiPartNone;
    if (RectContains(PartRect(GuiPartThumbHover), p))
        return GuiPartThumbHover;
    // With TrackNone the bare track answers like empty space, so it neither hovers nor takes a
    // press.
    if (mTrackMode != TrackNone) {
        if (RectContains(PartRect(GuiPartBeforeHover), p))
            return live ? GuiPartBeforeHover : GuiPartNone;
        if (RectContains(PartRect(GuiPartAfterHover), p))
            return live ? GuiPartAfterHover : GuiPartNone;
    }
    return GuiPartNone;
}

void GuiRangeCtrl::SetPart(int part)
{
    if (part == mPart)
        return;
    // The mouse capture is tied to the drag code: entering it captures, leaving it releases.
    // Changes into or out of a drag therefore have to pass through here or do the release
    // themselves, as Layout does.
    const int old = mPart;
    mPart = part;
    if (old == GuiPartThumbDrag)
        ReleaseCapture();
    if (part == GuiPartThumbDrag)
        SetCapture();
    OnPartChanged(old, part);
}

void GuiRangeCtrl::BeginThumbDrag(GuiPoint p)
{
    const GuiPoint start = mVertical ? GuiPoint{0, mThumbPos} : GuiPoint{mThumbPos, 0};
    // The distance from pointer to thumb start is kept so that the thumb does not jump when
    // grabbed: a thumb at 84 taken at 90 gives -6.
    mGrabOffset = {start.X - p.X, start.Y - p.Y};
    SetPart(GuiPartThumbDrag);
}

void GuiRangeCtrl::DragThumbTo(GuiPoint p)
{
    // Beside the bar by more than 20 pixels the value stays; coming back continues the drag.
    if (mVertical ? (p.X < -20 || p.X > mRect.Width() + 20) : (p.Y < -20 || p.Y > mRect.Height() + 20))
        return;
    const GuiPoint q{p.X + mGrabOffset.X, p.Y + mGrabOffset.Y};
    const GuiRect track = PartRect(GuiPartNone);
    const float travel = End(track, mVertical) - Start(track, mVertical) - mThumbLength;
    const float along = mVertical ? q.Y : q.X;
    // This inverts the formula in UpdateThumb. With the track starting at 16, a travel of 136 and
    // a maximum of 136, a thumb start of 94 gives 78. Positions beyond the track give values
    // outside the range, which SetValueClamped limits; a thumb that fills the track gives 0.
    const float v = travel > 0 ? (along - Start(track, mVertical)) / travel * mMax : 0.0f;
    SetValueClamped(Snap(v), true);
}

bool GuiRangeCtrl::OnMouseMove(GuiPoint p, int)
{
    // A drag goes on wherever the pointer is, without asking PartAt. A held part that is left
    // falls back to its hover code, and the next move then looks up the real part.
    switch (mPart) {
    case GuiPartThumbDrag: DragThumbTo(p); break;
    case GuiPartEndPressed:
    case GuiPartStartPressed:
    case GuiPartAfterHeld:
    case GuiPartBeforeHeld:
        // Leaving a held part gives the press up; coming back does not resume it.
        if (!RectContains(PartRect(mPart), p))
            SetPart(mPart - 1);
        break;
    default: SetPart(PartAt(p)); break;
    }
    return true;
}

bool GuiRangeCtrl::OnMouseLeave()
{
    // A drag survives the pointer leaving, because it still holds the capture and ends on release.
    if (mPart != GuiPartNone && mPart != GuiPartThumbDrag)
        SetPart(GuiPartNone);
    return true;
}

bool GuiRangeCtrl::OnPress(GuiPoint p, uint32_t code, int)
{
    if (code != GuiButtonLeft)
        return false;
    // The pressed code is the hover code plus 1. Pressing a button or a paged track only records
    // that code; the value starts to move in OnUpdate.
    const int part = PartAt(p);
    switch (part) {
    case GuiPartEndHover:
    case GuiPartStartHover: SetPart(part + 1); break;
    case GuiPartAfterHover:
    case GuiPartBeforeHover:
        if (mTrackMode == TrackJump) {
            DragThumbTo(p);
            BeginThumbDrag(p);
        } else if (mTrackMode == TrackPage) {
            SetPart(part + 1);
        }
        break;
    case GuiPartThumbHover: BeginThumbDrag(p); break;
    default: break;
    }
    return true;
}

bool GuiRangeCtrl::OnRelease(GuiPoint p, uint32_t code, int)
{
    if (code != GuiButtonLeft)
        return false;
    // Looking up the part afresh ends a hold or a drag, and SetPart gives back the capture if
    // there was one.
    SetPart(PartAt(p));
    return true;
}

bool GuiRangeCtrl::OnWheel(int kind, GuiPoint delta, int)
{
    if (kind != 1)
        return false;
    // A positive delta lowers the value: with the default step of 0.01, a delta of 120 takes off
    // 1.2.
    SetValueClamped(mCurValue - mWheelStep * delta.Y, true);
    // The thumb may have moved under a resting pointer, so the hovered part can be out of date.
    SendMouseMove();
    return true;
}

void GuiRangeCtrl::OnUpdate(float dt, bool)
{
    // The step is dt times the rate, so the speed does not depend on the frame rate: at a rate of
    // 300 and a dt of 0.02 the value moves by 6. Clamping stops it at either end.
    switch (mPart) {
    case GuiPartEndPressed: SetValueClamped(mCurValue + dt * mButtonRate, true); break;
    case GuiPartStartPressed: SetValueClamped(mCurValue - dt * mButtonRate, true); break;
    case GuiPartAfterHeld:
        if (mTrackMode == TrackPage)
            SetValueClamped(mCurValue + dt * mPageRate, true);
        break;
    case GuiPartBeforeHeld:
        if (mTrackMode == TrackPage)
            SetValueClamped(mCurValue - dt * mPageRate, true);
        break;
    default: break;
    }
}

void GuiRangeCtrl::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    DrawTrack();
    DrawButtons();
    if (IsVisible() && mMax > 0)
        DrawThumb();
}

void GuiRangeCtrl::Layout()
{
    GuiWidget::Layout();
    // The bar's length may have changed, so the thumb is placed anew from the fraction, which does
    // not depend on length.
    mCurValue = mFraction * mMax;
    UpdateThumb();
    OnMaxChanged();
    Notify(GuiEv_ValueChanged, intptr_t(this));
    // The part rectangles may have moved, so a hover, hold or drag is dropped. SetPart is not used
    // here, hence the explicit release of the capture.
    if (mPart != GuiPartNone) {
        const int old = mPart;
        mPart = GuiPartNone;
        if (old == GuiPartThumbDrag)
            ReleaseCapture();
        OnPartChanged(old, GuiPartNone);
    }
}

// ---- GuiSliderBase ----------------------------------------------------------------------------------

GuiSliderBase::GuiSliderBase(const char* name, GuiWidget* parent, const GuiRect& rect, bool vertical,
                             GuiEventTarget* listener)
    : GuiRangeCtrl(name, parent, rect, vertical, listener)
{
    mTrackMode = TrackJump;
    mButtonSize = 0;
    // The maximum has to be set before SetEvenSteps, which derives the steps from it: 0, 0.25,
    // 0.5, 0.75 and 1.
    mMax = 1.0f;
    mCurValue = mFraction;
    UpdateThumb();
    OnMaxChanged();
    Notify(GuiEv_ValueChanged, intptr_t(this));
    SetEvenSteps(5);
}

void GuiSliderBase::SetEvenSteps(int n)
{
    if (n < 2)
        n = 2;
    mSteps.clear();
    // Steps are absolute values taken from the maximum of this moment, so set the maximum first.
    // Five steps up to 100 are 0, 25, 50, 75 and 100.
    for (int i = 0; i < n; ++i)
        mSteps.push_back(float(i) * mMax / float(n - 1));
    SetValueClamped(mCurValue, false);
}

void GuiSliderBase::SetSteps(const float* values, int n)
{
    mSteps.clear();
    // A null pointer leaves the list empty, which makes the slider continuous. The values need no
    // order; it only decides ties.
    for (int i = 0; values && i < n; ++i)
        mSteps.push_back(values[i]);
    SetValueClamped(mCurValue, false);
}

void GuiSliderBase::SetStep(int index)
{
    if (index >= 0 && index < int(mSteps.size()))
        SetValueClamped(mSteps[size_t(index)], false);
}

int GuiSliderBase::StepIndex() const
{
    for (size_t i = 0; i < mSteps.size(); ++i)
        if (mSteps[i] == mCurValue)
            return int(i);
    return -1;
}

float GuiSliderBase::NearestStep(float v) const
{
    if (mSteps.empty())
        return v;
    float best = mSteps[0];
    for (float s : mSteps)
        if (std::fabs(s - v) < std::fabs(best - v))
            best = s;
    return best;
}

// ---- GuiScrollBar -----------------------------------------------------------------------------------

GuiScrollBar::GuiScrollBar(int type, const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener)
    : GuiRangeCtrl(name, parent, rect, type >= 0 && type <= 2, listener)
{
    mStartQuads = new GuiQuads(false, 4, GuiTriFan);
    mEndQuads = new GuiQuads(false, 4, GuiTriFan);
    mThumbQuads = new GuiQuads(false, 4, GuiTriFan);
    // The order in a row matters: start button normal, selected and empty, the same three for the
    // end button, then the thumb normal and selected. The indices below rely on it.
    static const char* const names[3][8] = {
        {"Gui\\SBLBtnUp", "Gui\\SBLBtnUpSel", "Gui\\SBLBtnUpEmpty", "Gui\\SBLBtnDown", "Gui\\SBLBtnDownSel",
         "Gui\\SBLBtnDownEmpty", "Gui\\SBLSlider", "Gui\\SBLSliderSel2"},
        {"Gui\\SBRBtnUp", "Gui\\SBRBtnUpSel", "Gui\\SBRBtnUpEmpty", "Gui\\SBRBtnDown", "Gui\\SBRBtnDownSel",
         "Gui\\SBRBtnDownEmpty", "Gui\\SBRSlider", "Gui\\SBRSliderSel"},
        {"Gui\\SBRBBtnUp", "Gui\\SBRBBtnUpSel", "Gui\\SBRBBtnUpEmpty", "Gui\\SBRBBtnDown", "Gui\\SBRBBtnDownSel",
         "Gui\\SBRBBtnDownEmpty", "Gui\\SBRBSlider", "Gui\\SBRBSliderSel"},
    };
    GuiRect r = rect;
    if (mVertical) {
        // Only types 0 to 2 make the bar vertical, so the index stays inside the table.
        const char* const* n = names[type];
        for (int i = 0; i < 3; ++i) {
            mStartTextures[i] = GuiTexture(n[i]);
            mEndTextures[i] = GuiTexture(n[3 + i]);
        }
        mThumbTextures[0] = GuiTexture(n[6]);
        mThumbTextures[1] = GuiTexture(n[7]);
        const GuiPoint thumb = GuiImageSize(mThumbTextures[0]);
        // The images replace the default sizes, and the bar takes the thumb image's width whatever
        // width was passed in. A missing texture counts as size 0.
        mButtonSize = GuiImageSize(mEndTextures[0]).Y;
        mThumbLength = thumb.Y;
        r.Right = r.Left + thumb.X;
    } else {
        if (type == 3) {
            mThumbTextures[0] = mThumbTextures[1] = GuiTexture("Gui\\StarMap\\SolSysScrollThumb");
        } else {
            mThumbTextures[0] = GuiTexture("Gui\\slider");
            mThumbTextures[1] = GuiTexture("Gui\\slidersel");
        }
        const GuiPoint thumb = GuiImageSize(mThumbTextures[0]);
        mButtonSize = 0;
        mThumbLength = thumb.X;
        r.Bottom = r.Top + thumb.Y;
    }
    // The sizes are set before the new rectangle, so that a layout made from it places the thumb
    // with them.
    SetRect(r);
    mButtonRate = 300.0f;
}

GuiScrollBar::~GuiScrollBar()
{
    // Only the quads are owned here; the textures belong to the cache.
    delete mStartQuads;
    delete mEndQuads;
    delete mThumbQuads;
}

void GuiScrollBar::Refresh()
{
    GuiRect r = mAbsRect;
    // A copy is snapped, leaving mAbsRect as it was. The quads are placed with the normal pictures
    // only; the draw methods put the other states on the same quads.
    GuiSnapRect(r);
    const float endAt = Length() - mButtonSize;
    if (mStartTextures[0])
        DrawImage(mStartQuads, {r.Left, r.Top}, mStartTextures[0], 0, 0x41);
    if (mEndTextures[0])
        DrawImage(mEndQuads, mVertical ? GuiPoint{r.Left, r.Top + endAt} : GuiPoint{r.Left + endAt, r.Top},
                  mEndTextures[0], 0, 0x41);
    if (mMax > 0 && mThumbTextures[0])
        DrawImage(mThumbQuads, mVertical ? GuiPoint{r.Left, r.Top + mThumbPos} : GuiPoint{r.Left + mThumbPos, r.Top},
                  mThumbTextures[0], 0, 0x41);
    mDirty = 0;
}

void GuiScrollBar::DrawButtons()
{
    const bool live = IsVisible() && mMax > 0;
    auto pick = [&](DTexture* const(&t)[3], int hover, int pressed) {
        // A hovered or pressed button takes the selected picture, otherwise the maximum decides
        // between normal and empty.
        return mPart == hover || mPart == pressed ? t[1] : (live ? t[0] : t[2]);
    };
    DrawWith(mStartQuads, pick(mStartTextures, GuiPartStartHover, GuiPartStartPressed));
    DrawWith(mEndQuads, pick(mEndTextures, GuiPartEndHover, GuiPartEndPressed));
}

void GuiScrollBar::DrawThumb()
{
    const bool sel = mPart == GuiPartThumbHover || mPart == GuiPartThumbDrag;
    DrawWith(mThumbQuads, mThumbTextures[sel ? 1 : 0]);
}

// ---- GuiSlider --------------------------------------------------------------------------------------

GuiSlider::GuiSlider(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener)
    : GuiSliderBase(name, parent, rect, false, listener)
{
    mThumbQuads = new GuiQuads(false, 4, GuiTriFan);
    mThumbTextures[0] = GuiTexture("Gui\\slider");
    mThumbTextures[1] = GuiTexture("Gui\\slidersel");
    const GuiPoint thumb = GuiImageSize(mThumbTextures[0]);
    mThumbLength = thumb.X;
    GuiRect r = mRect;
    // The slider is as high as its knob image, whatever height was passed in.
    r.Bottom = r.Top + thumb.Y;
    SetRect(r);
}

GuiSlider::~GuiSlider() { delete mThumbQuads; }

void GuiSlider::Refresh()
{
    if (mMax > 0 && mThumbTextures[0]) {
        GuiPoint at{mAbsRect.Left + mThumbPos, mAbsRect.Top};
        // Rounding after the thumb offset is added puts the knob on whole pixels at each value.
        at = PointRound(at);
        DrawImage(mThumbQuads, at, mThumbTextures[0], 0, 0x41);
    }
    mDirty = 0;
}

void GuiSlider::DrawThumb()
{
    // A drag keeps the selected picture even while the pointer is off the knob.
    const bool sel = mPart == GuiPartThumbHover || mPart == GuiPartThumbDrag;
    DrawWith(mThumbQuads, mThumbTextures[sel ? 1 : 0]);
}
