#pragma once
// GSMenuBase: the base of the full-screen menu screens (the main menu, the options screen; the
// load/save and multiplayer screens grow from it). It gives them one skeleton: an opaque dark
// background, a frame of 25 images around the screen with a translucent gradient panel inside it and
// a grid sweep over the panel, a title bar at the top centre, a glowing emblem in the middle, up to
// six menu items in a menu box at the bottom centre and main buttons set into the left and right
// halves of the bottom edge. The menu box is 380 x 210; a menu of five or six items raises its top so
// that every item stands inside it. A derived screen fills the captions, the item count and the button
// modes in its constructor and calls Refresh last; clicks reach it through OnButton and OnMenuItem.
#include "basic/core/string.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/screen/gs_common.h"

class GSMenuBase;
class GuiPhaseAnim;
class GuiQuads;
class MenuLogo;
class MenuTitle;

// A main button of the bottom edge ("Btn%i"); its click is the owner's OnButton (index).
class MenuMainButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(MenuMainButton, GuiButton)
    MenuMainButton(GSMenuBase* owner, int index, int kind, const GuiRect& rect, const char* caption);
    void InitStates() override;
    // Centred, then 10 pixels lower.
    void CentreCaption(const String& caption, GuiPoint& out) override;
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

    static constexpr int MaxItems = 6;
    static constexpr int MaxButtons = 4;

    GSMenuBase(GuiEventQueue* queue, const char* name);
    ~GSMenuBase() override;

    void Activate(bool animate) override;
    void Deactivate(bool animate) override;
    // Consumes the notifications of the client-options pop-up.
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    // Before the children: the emblem's pulse and the grid sweep move on.
    void OnUpdate(float dt, bool beforeChildren) override;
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
    // A new caption for menu item index; with a tooltip id also its text and tooltip from the table.
    void SetMenuItem(int index, const char* caption, const char* tooltipId);
    // The menu box's height for count items: 210, or more when the items (40 apart below the header
    // strip, 28 high) would reach past the box's inner area.
    static float MenuAreaHeight(int count);

    MenuMainButton* mButtons[MaxButtons] = {};
    MenuItemButton* mItems[MaxItems] = {};
    MenuTitle* mTitle = nullptr;
    MenuLogo* mLogo = nullptr;
    GuiWidget* mClientOptions = nullptr;  // the client-options pop-up, made by ShowClientOptions on first use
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
    GuiShapeBox* mPanel = nullptr;  // the translucent panel inside the frame
    GuiShapeBox* mMenuHeader = nullptr;  // the header strip of the menu box
    GuiPhaseAnim* mSweep = nullptr;  // the grid sweep over the panel
    // The frame around the screen (batches 0 to 18) and around the menu box (19 to 26).
    static constexpr int FrameBatches = 27;
    GuiQuads* mFrameQuads[FrameBatches] = {};

private:
    void LayoutFrame(const GuiRect& frame);
    // The bottom edge's half from x over width hb in the mode; its button slots go to
    // mButtonRects[firstSlot] and [firstSlot + 1].
    void LayoutBottomHalf(GuiQuads* first, GuiQuads* second, float x, float y, float hb, int mode, int firstSlot);
};

// The menu screen activated last, none when no menu screen is active.
extern GSMenuBase* CurrentMenuScreen;
