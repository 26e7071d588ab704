#pragma once
// The command bar of the star map and of the galaxy screen: a row of buttons at the bottom edge, each
// one campaign command: the diary, the mission's movie, the three briefings, the fleet screen, the
// mission and (on the star map) the way back to the galaxy. The star map's bar has all eight buttons
// with a 40-pixel gap before "BtnBack" and pipes along the bottom; the galaxy's has the six middle ones.
// Each button shows its command's symbol and names the command in its caption (the brief tooltip) and,
// at more length, in its tooltip.
#include "newgui/controls/button/gui_button.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSStarMap;
class GSGalaxy;
class StarMapCmdBar;

class StarMapCmdButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(StarMapCmdButton, GuiButton)

    StarMapCmdButton(StarMapCmdBar* bar, int index);

    void GetTooltip(GuiPoint p, String& out) override;
    void OnClick() override;

    int mIndex = 0;
    StarMapCmdBar* mBar = nullptr;
};

class StarMapCmdBar : public GuiWidget {
public:
    GUI_DECLARE_TYPE(StarMapCmdBar, GuiWidget)

    static constexpr int ButtonCount = 8;
    static constexpr uint32_t MissionTint = 0xffd19f00;
    static constexpr uint32_t IconTint = 0xff00b6ed;

    explicit StarMapCmdBar(GSStarMap* map);
    StarMapCmdBar(GSGalaxy* galaxy, GuiPoint p);
    ~StarMapCmdBar() override;
    using GuiWidget::OnCommand;  // (beside the bar's own OnCommand below)

    void OnCommand(int index);
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void Refresh() override;
    void Layout() override;

    GSStarMap* mStarMap = nullptr;
    GSGalaxy* mGalaxy = nullptr;
    StarMapCmdButton* mButtons[ButtonCount] = {};
    float mButtonWidth = 32.0f, mButtonHeight = 32.0f;
    DTexture* mTextures[4] = {};  // left cap, right cap, middle piece, pipe
    GuiQuadList mFrame;  // left cap, middle piece, right cap, left pipe, right pipe

private:
    void BuildFrame(int screenHeight);
};

// The button names, by index.
extern const char* const StarMapCmdNames[StarMapCmdBar::ButtonCount];
