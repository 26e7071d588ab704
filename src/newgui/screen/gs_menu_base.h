#pragma once
// GSMenuBase: the base of the full-screen menu screens (the main menu now; the options, load/save
// and multiplayer screens grow from it). It gives them one skeleton: an opaque dark background, a
// title bar at the top centre, up to five menu items in a menu box at the bottom centre and main
// buttons in the left and right halves of the bottom edge. A derived screen fills the captions,
// the item count and the button modes in its constructor and calls Refresh last; clicks reach it
// through OnButton and OnMenuItem.
#include "basic/core/string.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/screen/gs_common.h"

class GSMenuBase;
class GuiQuads;

// A main button of the bottom edge ("Btn%i"); its click is the owner's OnButton (index).
class MenuMainButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(MenuMainButton, GuiButton)
    MenuMainButton(GSMenuBase* owner, int index, int kind, const GuiRect& rect, const char* caption);
    void InitStates() override;
    void OnClick() override;

    GSMenuBase* mOwner = nullptr;
    int mIndex = 0;
    int mButtonKind = 0;  // 0 large left, 1 large right, 2 small left, 3 small right
    String mLabel;
};

// A menu item of the menu box ("MenuItem%i"); its click is the owner's OnMenuItem (index).
class MenuItemButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(MenuItemButton, GuiButton)
    MenuItemButton(GSMenuBase* owner, int index, GuiPoint anchor, const char* caption);
    void InitStates() override;
    void OnClick() override;

    GSMenuBase* mOwner = nullptr;
    int mIndex = 0;
    String mLabel;
    GuiPoint mAnchor;
};

class GSMenuBase : public GSCommon {
public:
    GUI_DECLARE_TYPE(GSMenuBase, GSCommon)

    static constexpr int MaxItems = 5;
    static constexpr int MaxButtons = 4;

    GSMenuBase(GuiEventQueue* queue, const char* name);
    ~GSMenuBase() override;

    void Activate(bool animate) override;
    void Deactivate(bool animate) override;
    void Draw(int layer) override;
    void Layout() override;

    virtual void OnButton(int) { }
    virtual void OnMenuItem(int) { }
    virtual void OnChatMessage() { }
    virtual void BuildFrame();
    virtual void BuildMenu();

    // BuildFrame, Layout, BuildMenu: the derived constructor's last call.
    void Refresh();
    void ShowButton(int index, bool show);
    void ShowButtons(bool show);
    void ShowMainButtons(bool show);

    MenuMainButton* mButtons[MaxButtons] = {};
    MenuItemButton* mItems[MaxItems] = {};
    GuiButton* mTitle = nullptr;
    String mItemCaptions[MaxItems];
    String mItemTooltipIds[MaxItems];
    int mItemCount = 0;
    String mTitleText;
    String mLeftCaptions[2], mLeftTooltipIds[2];
    int mLeftMode = 0;  // 0 none, 1 one large button, 2 two small ones
    String mRightCaptions[2], mRightTooltipIds[2];
    int mRightMode = 0;
    GuiRect mButtonRects[MaxButtons];
    GuiRect mMenuArea;
    GuiRect mMenuBox;
    GuiRect mContent;  // inside the frame: what the derived screen fills
    GuiQuads* mBackground = nullptr;
    GuiQuads* mMenuBack = nullptr;
    // The frame around the screen (batches 0 to 18) and around the menu box (19 to 26).
    static constexpr int FrameBatches = 27;
    GuiQuads* mFrameQuads[FrameBatches] = {};

private:
    void LayoutFrame(const GuiRect& frame);
};

// The menu screen activated last, none when no menu screen is active.
extern GSMenuBase* CurrentMenuScreen;
