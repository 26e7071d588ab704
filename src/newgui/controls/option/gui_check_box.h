#pragma once
// GuiCheckBox: a square box showing a tick while ticked and a cross while not, flipped by a left
// click. GuiCombo: the option selector, a framed row with a caption on its left and a value box on its
// right showing one of up to ten entries with an up-down arrow; each left click steps to the next
// entry, wrapping around. Both take their box colours from the GUI's default edit parameters. A check
// box can switch an option selector or a value editor on and off.
#include <cstdint>

#include "basic/core/string.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GuiQuadList;
class GuiQuadPair;
class GuiQuads;

class GuiCheckBox : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiCheckBox, GuiWidget)

    // Named "ValCheck<n>" with a counter of all check boxes from 1; ticked.
    GuiCheckBox(const GuiRect& rect, GuiEventTarget* listener, GuiWidget* parent);
    ~GuiCheckBox() override;

    // Notifies GuiEv_CheckChanged when the state changes.
    void SetTicked(bool ticked);

    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    uint8_t mTicked = 1;
    uint8_t mHovered = 0;
    DTexture* mIcons[2] = {};  // tick, cross
    GuiQuadPair* mFrame = nullptr;
    GuiQuads* mIconQuads = nullptr;
};

class GuiCombo : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiCombo, GuiWidget)

    static constexpr int MaxEntries = 10;

    // Named "Combo<n>"; its listener is the parent, else the screen; without a parent it is one of the
    // screen's top-level widgets. With the check-box flag a check box sits at its right end.
    GuiCombo(GSBase* screen, const GuiRect& rect, int valueBoxWidth, const char* caption, bool checkBox,
             GuiWidget* parent);
    ~GuiCombo() override;

    // The next entry (at most ten; more are refused).
    void AddItem(const char* text);
    // Shows the entry without a notification.
    void SetSelected(int index);
    // Caption and tooltips of the selector (and of its check box) from text ids.
    void SetTexts(const char* textId, const char* checkTextId);
    // Tells the screen, then notifies GuiEv_OptionChanged.
    virtual void OnChanged();

    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnDoubleClick(GuiPoint p, uint32_t code, int modifiers) override { return OnPress(p, code, modifiers); }
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    // The check box lies behind the selector in its list: its square is left to it.
    bool HitTest(GuiPoint p) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSBase* mScreen = nullptr;
    GuiCheckBox* mCheckBox = nullptr;
    String mEntries[MaxEntries];
    int mEntryCount = 0;
    int mSelected = 0;
    String mCaptionText;
    uint8_t mHovered = 0;
    uint8_t mHasCheckBox = 0;
    int mValueBoxWidth = 0;
    DTexture* mFrameTextures[3] = {};  // left, tile, right
    DTexture* mHoverTextures[3] = {};
    DTexture* mArrow = nullptr;
    GuiQuadList* mFrameQuads = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
    GuiQuadPair* mValueBox = nullptr;
    GuiQuads* mValueQuads = nullptr;
    GuiQuads* mArrowQuads = nullptr;

private:
    void CreateParts(GuiWidget* parent);
    // The check box while it exists (it lives in the parent's or the screen's list, not in the
    // selector's, and may be deleted first).
    GuiCheckBox* CheckBox();
    GuiWatch mCheckBoxWatch;
};
