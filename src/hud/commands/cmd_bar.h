#pragma once
// The command bar: the row of order buttons at the bottom right of the tactical screen. It offers the
// orders of the selection mode (ships, squadrons, group), shows which orders the selected units take
// (disabled when none does) and which all of them already run (pressed), and gives an order at once
// or, for orders that need a target, after the player right-clicks one (the pending command blinks).
#include "newgui/controls/button/gui_button.h"

class DTexture;
class GSTactical;
class GuiQuads;
class TacticalCmdBar;
class TacticalCommand;
struct CommandEntry;

class TacticalCmdButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(TacticalCmdButton, GuiButton)

    TacticalCmdButton(TacticalCmdBar* bar, int index);

    // Shows the entry (none: empties the button, hides and closes it).
    void ShowEntry(const CommandEntry* entry);
    // Shows the entry's command (none: the button is disabled, without tooltip and hot key).
    void ShowCommand(TacticalCommand* command);
    void OnUpdate(float dt, bool before) override;
    void OnClick() override;
    // The key caption at (left + 5, top + 4); the icon centred, one pixel up.
    void CentreCaption(const String& caption, GuiPoint& out) override;
    void IconPos(DTexture* icon, GuiPoint& out) override;
    bool IsActive() override { return mCommandState == 2; }

    const CommandEntry* mEntry = nullptr;
    TacticalCommand* mCommand = nullptr;
    int mIndex = 0;
    TacticalCmdBar* mBar = nullptr;
    int mCommandState = 0;  // 0 no selected unit takes it, 1 some do, 2 all already run it
    uint8_t mBlinking = 0;
    float mBlinkTime = 0.0f;
    uint32_t mTint = 0xFFFFFFFF;
};

class TacticalCmdBar : public GuiWidget {
public:
    GUI_DECLARE_TYPE(TacticalCmdBar, GuiWidget)

    static constexpr int ButtonCount = 15;

    explicit TacticalCmdBar(GSTactical* screen);

    // Fills the buttons from the set's table (1 ships, 2 squadrons, 3 group); the same set again
    // changes nothing (the pending command stays).
    void SetMode(int set);
    void Layout() override;
    void DrawSelf(int layer) override;

    GSTactical* mScreen = nullptr;
    TacticalCmdButton* mButtons[ButtonCount] = {};
    int mUsed = 0;
    int mSet = 0;
    float mButtonWidth = 48.0f, mButtonHeight = 40.0f;
    // The bar's images: left cap, middle tile, right cap and the pipe above the bar.
    DTexture* mTextures[4] = {};
    GuiQuads* mImages[4] = {};
    ~TacticalCmdBar() override;
};
