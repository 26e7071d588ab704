#pragma once
// The squadron panel at the bottom left while squadrons are selected: one cell per squadron of the
// current launcher with the craft's icon, a health bar and the ammunition left in the squadron's two
// weapons, on a framed background. A small info button beside it toggles the objectives panel.
#include <cstdint>

#include "newgui/controls/button/gui_button.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSTactical;
class GuiHPBar;
class GuiQuads;
class TDevice;
class TacticalSquadronPanel;

inline constexpr int SquadronCells = 5;

class SquadronInfoButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(SquadronInfoButton, GuiButton)
    SquadronInfoButton(TacticalSquadronPanel* panel, GSTactical* screen);
    void InitStates() override;
    void OnClick() override;
    bool IsActive() override;
    void Place(GuiPoint p);

    TacticalSquadronPanel* mPanel = nullptr;
    GSTactical* mScreen = nullptr;
};

class TacticalSquadronPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(TacticalSquadronPanel, GuiWidget)
    explicit TacticalSquadronPanel(GSTactical* screen);
    ~TacticalSquadronPanel() override;

    // The launcher shown (none closes the panel and its button).
    void SetDevice(TDevice* launcher);
    TDevice* Device() const { return mDevice; }
    void Close(bool animate) override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    // The number of squadrons of the launcher, at most the panel's five cells.
    int SquadronCount() const;

    GSTactical* mScreen = nullptr;
    SquadronInfoButton* mInfoButton = nullptr;
    TDevice* mDevice = nullptr;
    DTexture* mIcon = nullptr;
    int mCount = 0;
    float mCellWidth = 40.0f;
    int mFirstCounts[SquadronCells] = {-1, -1, -1, -1, -1};
    int mSecondCounts[SquadronCells] = {-1, -1, -1, -1, -1};
    GuiQuadList mBackground;
    GuiQuads* mCountTexts[SquadronCells * 2] = {};
    GuiQuads* mIconQuads[SquadronCells] = {};
    GuiHPBar* mBars[SquadronCells] = {};
};
