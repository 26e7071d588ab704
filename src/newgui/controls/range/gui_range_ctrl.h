#pragma once
// Range controls: a horizontal or vertical bar holding a value from 0 to a maximum, shown as a thumb
// between two optional end buttons. GuiRangeCtrl does the value, the part under the pointer, held
// buttons, track paging or jumping, thumb dragging (with a tolerance beside the bar) and the wheel;
// GuiScrollBar draws one of five texture sets; GuiSliderBase keeps the value on a list of allowed
// steps and GuiSlider is the horizontal slider of the option screens.
#include <cstdint>
#include <vector>

#include "newgui/widget/gui_widget.h"

class DTexture;
class GuiQuads;

// Parts of the control: the odd code is hovered, the even one after it pressed.
enum GuiRangePart {
    GuiPartNone = 0,
    GuiPartEndHover = 1,  // bottom or right button
    GuiPartEndPressed = 2,
    GuiPartStartHover = 3,  // top or left button
    GuiPartStartPressed = 4,
    GuiPartAfterHover = 5,  // track between the thumb and the end button
    GuiPartAfterHeld = 6,
    GuiPartBeforeHover = 7,  // track between the start button and the thumb
    GuiPartBeforeHeld = 8,
    GuiPartThumbHover = 9,
    GuiPartThumbDrag = 10,
};

class GuiRangeCtrl : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiRangeCtrl, GuiWidget)

    // Track modes.
    static constexpr int TrackNone = 0;
    static constexpr int TrackPage = 1;  // paging while held
    static constexpr int TrackJump = 2;  // the thumb jumps to the pointer and is dragged

    GuiRangeCtrl(const char* name, GuiWidget* parent, const GuiRect& rect, bool vertical, GuiEventTarget* listener);

    // The value keeps its fraction of the maximum; notifies GuiEv_ValueChanged.
    float SetMax(float maximum);
    // The value clamped to [0, max] and snapped; nothing when it does not change. 0 while the maximum
    // is not above 0.
    float SetValueClamped(float value, bool notify);
    void UpdateThumb();
    // Rectangles relative to the control; pressed codes have their hover code's rectangle.
    GuiRect PartRect(int part) const;
    int PartAt(GuiPoint p) const;
    void SetPart(int part);
    void BeginThumbDrag(GuiPoint p);
    void DragThumbTo(GuiPoint p);
    float Length() const { return mVertical ? mRect.Height() : mRect.Width(); }
    float Value() const { return mCurValue; }

    virtual void OnMaxChanged() { }
    virtual void OnValueChanged() { }
    virtual void DrawTrack() { }
    virtual void DrawButtons() { }
    virtual void DrawThumb() { }
    virtual float Snap(float v) { return v; }
    virtual void OnPartChanged(int, int) { MarkDirty(); }

    bool OnMouseMove(GuiPoint p, int modifiers) override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnRelease(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnWheel(int kind, GuiPoint delta, int modifiers) override;
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void Layout() override;

    float mMax = 0;
    float mCurValue = 0;
    float mFraction = 0;
    float mThumbPos = 0;
    float mButtonRate = 5.0f;
    float mPageRate = 15.0f;
    int mTrackMode = TrackJump;
    float mButtonSize = 0;
    float mThumbLength = 0;
    float mWheelStep = 0.01f;
    GuiPoint mGrabOffset;
    uint8_t mVertical = 0;
    int mPart = GuiPartNone;
};

class GuiSliderBase : public GuiRangeCtrl {
public:
    GUI_DECLARE_TYPE(GuiSliderBase, GuiRangeCtrl)

    GuiSliderBase(const char* name, GuiWidget* parent, const GuiRect& rect, bool vertical, GuiEventTarget* listener);

    // Steps i * max / (n - 1) for i = 0 .. n - 1 (fewer than 2 steps give 0 and max); the value is
    // snapped again without a notification.
    void SetEvenSteps(int n);
    void SetSteps(const float* values, int n);
    // The value of step index (an index outside the list changes nothing).
    void SetStep(int index);
    // The index of the first step equal to the value, -1 when none.
    int StepIndex() const;
    // The nearest step; the earlier one on equal distances. The value itself without steps.
    float NearestStep(float v) const;
    float Snap(float v) override { return NearestStep(v); }

    std::vector<float> mSteps;
};

class GuiScrollBar : public GuiRangeCtrl {
public:
    GUI_DECLARE_TYPE(GuiScrollBar, GuiRangeCtrl)

    // Types 0 to 2: vertical scroll bars with buttons; 3: the star map's horizontal bar; 4: a
    // horizontal bar with the slider's knob.
    GuiScrollBar(int type, const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);
    ~GuiScrollBar() override;

    void OnMaxChanged() override { MarkDirty(); }
    void OnValueChanged() override { MarkDirty(); }
    void Refresh() override;
    void DrawButtons() override;
    void DrawThumb() override;

    GuiQuads* mStartQuads = nullptr;
    GuiQuads* mEndQuads = nullptr;
    GuiQuads* mThumbQuads = nullptr;
    DTexture* mStartTextures[3] = {};  // normal, selected, empty
    DTexture* mEndTextures[3] = {};
    DTexture* mThumbTextures[2] = {};  // normal, selected
};

class GuiSlider : public GuiSliderBase {
public:
    GUI_DECLARE_TYPE(GuiSlider, GuiSliderBase)

    GuiSlider(const char* name, GuiWidget* parent, const GuiRect& rect, GuiEventTarget* listener);
    ~GuiSlider() override;

    void OnMaxChanged() override { MarkDirty(); }
    void OnValueChanged() override { MarkDirty(); }
    void Refresh() override;
    void DrawThumb() override;

    GuiQuads* mThumbQuads = nullptr;
    DTexture* mThumbTextures[2] = {};
};

// A texture of the cache by name (none without a device or when it is missing).
DTexture* GuiTexture(const char* name);
// The image size of a texture, (0, 0) for none.
GuiPoint GuiImageSize(const DTexture* texture);
