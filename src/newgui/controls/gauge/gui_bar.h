#pragma once
// Bar gauges: GuiBar is a framed horizontal bar whose fill grows from the left in proportion to a
// value, its fill texture and colour following one of three levels (full, middle, low); GuiHPBar is
// the same gauge loaded with the hit-point texture sets. A gauge is no widget: its owner (a panel or
// a list row) keeps it, places it, refreshes it and draws it inside its own drawing.
#include <cstdint>

#include "newgui/anim/gui_geometry.h"
#include "newgui/widget/gui_object.h"

class DTexture;
class GuiQuadList;

class GuiBar {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    explicit GuiBar(const GuiRect& rect);
    virtual ~GuiBar();
    GuiBar(const GuiBar&) = delete;
    GuiBar& operator=(const GuiBar&) = delete;

    virtual bool IsA(GuiTypeId id) const { return id == TypeId(); }
    // Rebuilds the frame and fill batches when a setter changed anything.
    virtual void Refresh();
    // The frame and the fill; only the fill for a gauge without insets or frame.
    virtual void Draw();

    void SetRect(const GuiRect& rect);
    // A value above the new maximum comes down to it.
    void SetMax(float maximum);
    // The value (at most the maximum) and the level; returns the stored value.
    float SetValue(float value, int level);
    // The value, and the level from its share of the maximum: low below a third, middle below two
    // thirds, full above.
    void SetValueAuto(float value);
    // Loads the hit-point texture set of the type (0 to 4), works in fractions of 1 and takes the
    // height of its frame (or fill) texture.
    void SetType(int type);

    GuiRect mRect;
    float mInsets[4] = {1, 1, 1, 1};  // fill inside the gauge: left, top, right, bottom
    float mMax = 100.0f;
    float mValue = 50.0f;
    uint8_t mDirty = 1;
    int mLevel = 0;  // 0 full, 1 middle, 2 low
    uint32_t mFrameColour = 0xFFFFFFFF;
    uint32_t mLevelColours[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};  // levels 0, 2 and 1
    DTexture* mFrameTextures[3] = {};  // left cap, tile, right cap
    DTexture* mFillTextures[3] = {};  // levels 0, 2 and 1
    GuiQuadList* mQuads = nullptr;  // three frame batches, then the fill
};

class GuiHPBar : public GuiBar {
public:
    static GuiTypeId TypeId()
    {
        static const GuiTypeTag tag;
        return &tag;
    }
    GuiHPBar(const GuiRect& rect, int type);
    // The gauge at (0, 0, 100, 10); its owner places it later.
    explicit GuiHPBar(int type) : GuiHPBar({0, 0, 100, 10}, type) { }
    bool IsA(GuiTypeId id) const override { return id == TypeId() || GuiBar::IsA(id); }
};
