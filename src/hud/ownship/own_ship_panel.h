#pragma once
// The own ship panel in the bottom-left corner: the ships the player has selected (one ship, a stored
// group or any selection). A header with the title, class and rank icons, hull and shield bars and
// the captain's face button (whose crew panels open beside the panel while the pointer rests on it);
// the energy section, where the player sets the energy levels of supports, shields, weapons and
// engines; the fire section, allowing or forbidding torpedoes and missiles; and the behaviour
// section. A switch button toggles a compact mode without the energy and fire sections. Every
// setting is applied to all ships shown, through the ships' replicated setters. The energy section
// and the crew panels have files of their own (own_ship_energy.h, own_ship_crew.h).
#include <cstdint>
#include <string>
#include <vector>

#include "hud/ownship/own_ship_crew.h"
#include "hud/ownship/own_ship_energy.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/render/gui_quad_list.h"

class DTexture;
class GSTactical;
class GuiHPBar;
class GuiQuads;
class OwnShipPanel;
class OwnShipPanelHeader;
class EnergySection;
class EnergyRow;
class FireSection;
class BehaviourSection;
class TShip;
class UNpc;

class SwitchButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(SwitchButton, GuiButton)
    SwitchButton(OwnShipPanelHeader* header, OwnShipPanel* panel);
    void InitStates() override;
    bool IsActive() override;
    void OnClick() override;
    OwnShipPanel* mPanel = nullptr;
};

class OwnShipPanelHeader : public GuiWidget {
public:
    GUI_DECLARE_TYPE(OwnShipPanelHeader, GuiWidget)
    explicit OwnShipPanelHeader(OwnShipPanel* panel);
    ~OwnShipPanelHeader() override;
    float LayoutHeight();
    void ShowCrewPanels();
    void CloseCrewPanels();
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    OwnShipPanel* mPanel = nullptr;
    SwitchButton* mSwitchButton = nullptr;
    CrewFaceButton* mNpcButton = nullptr;
    NpcPanel* mNpcPanels[6] = {};
    GuiHPBar* mHullBar = nullptr;
    GuiHPBar* mShieldBar = nullptr;
    uint8_t mNeedsRefresh = 1;
    int mNpcCount = 0;
    float mBarsBottom = 0.0f;
    float mHeight = 0.0f;
    uint8_t mPanelOpenSeen = 0;
    GuiQuadList mFrame;
    GuiQuads* mLine = nullptr;
    GuiQuads* mClassIconQuads = nullptr;
    GuiQuads* mTitle = nullptr;
    GuiQuads* mRankIconQuads = nullptr;
    GuiQuads* mCrewStrip = nullptr;
    DTexture* mClassIcon = nullptr;
    DTexture* mRankIcon = nullptr;
    float mHull = -1.0f;
    float mShield = -1.0f;
};

class LaunchButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(LaunchButton, GuiButton)
    LaunchButton(FireSection* section, bool torpedo);
    void InitStates() override;
    bool IsActive() override;
    void OnClick() override;

    FireSection* mSection = nullptr;
    uint8_t mTorpedo = 0;
};

class FireSection : public GuiWidget {
public:
    GUI_DECLARE_TYPE(FireSection, GuiWidget)
    explicit FireSection(OwnShipPanel* panel);
    ~FireSection() override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    OwnShipPanel* mPanel = nullptr;
    LaunchButton* mTorpedoButton = nullptr;
    LaunchButton* mMissileButton = nullptr;
    int mTorpedoCount = -1;
    int mMissileCount = -1;
    std::string mTorpedoCaption, mMissileCaption;
    GuiQuads* mBackground = nullptr;
    GuiQuads* mTexts[4] = {};
};

class BehaviourButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(BehaviourButton, GuiButton)
    BehaviourButton(BehaviourSection* section, int index);
    void InitStates() override;
    bool IsActive() override;
    void OnClick() override;

    BehaviourSection* mSection = nullptr;
    int mIndex = 0;
};

class BehaviourSection : public GuiWidget {
public:
    GUI_DECLARE_TYPE(BehaviourSection, GuiWidget)
    explicit BehaviourSection(OwnShipPanel* panel);
    ~BehaviourSection() override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    OwnShipPanel* mPanel = nullptr;
    BehaviourButton* mButtons[4] = {};
    std::string mCaption;
    GuiQuads* mBackground = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
};

class OwnShipPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(OwnShipPanel, GuiWidget)
    explicit OwnShipPanel(GSTactical* screen);

    // The ships shown (none closes the panel) and the 1-based group number (0: a plain selection).
    void SetShips(const std::vector<TShip*>& ships, int groupNumber);
    void SetShip(TShip* ship);
    void LayoutPanel();
    void Close(bool animate) override;
    void OnUpdate(float dt, bool before) override;
    // The one ship shown, else none.
    TShip* SingleShip() const { return mShips.size() == 1 ? mShips[0] : nullptr; }
    // Whether the manual panel or the device sections are open (the crew panels stand above them).
    bool DevicePanelOpen() const;
    // A ship that leaves the battle is no longer shown.
    void ForgetShip(const TShip* ship);

    GSTactical* mScreen = nullptr;
    uint8_t mCompact = 0;
    std::vector<TShip*> mShips;
    int mGroupNumber = 0;
    OwnShipPanelHeader* mHeader = nullptr;
    EnergySection* mEnergy = nullptr;
    FireSection* mFire = nullptr;
    BehaviourSection* mBehaviour = nullptr;
};
