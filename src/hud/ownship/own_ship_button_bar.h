#pragma once
// The own ship button bar beside the bottom of the own ship panel: the info, manual and repair
// buttons do what the keys O, M and R do (objectives panel, manual panel, device sections), and a
// pipe joins the bar to the panel.
#include <vector>

#include "newgui/controls/button/gui_button.h"

class DTexture;
class GSTactical;
class GuiQuads;
class OwnShipButtonBar;
class TShip;

class OwnShipBarButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(OwnShipBarButton, GuiButton)
    // 0 info, 1 manual, 2 repair.
    OwnShipBarButton(OwnShipButtonBar* bar, int index);
    void InitStates() override;
    bool IsActive() override;
    void OnClick() override;
    void GetAnchor(const char* name, GuiPoint& out) override;

    OwnShipButtonBar* mBar = nullptr;
    int mIndex = 0;
};

class OwnShipButtonBar : public GuiWidget {
public:
    GUI_DECLARE_TYPE(OwnShipButtonBar, GuiWidget)
    explicit OwnShipButtonBar(GSTactical* screen);
    ~OwnShipButtonBar() override;

    // The single ship of the list (none for several); an empty list closes the bar.
    void SetShips(const std::vector<TShip*>& ships);
    void Hide();
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSTactical* mScreen = nullptr;
    TShip* mShip = nullptr;
    OwnShipBarButton* mManualButton = nullptr;
    OwnShipBarButton* mRepairButton = nullptr;
    OwnShipBarButton* mInfoButton = nullptr;
    GuiQuads* mPipeQuads = nullptr;
    DTexture* mPipe = nullptr;
};
