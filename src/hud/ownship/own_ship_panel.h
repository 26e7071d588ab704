#pragma once
// The own ship panel in the bottom-left corner: the ships the player has selected (one ship, a stored
// group or any selection). A header with the title, class and rank icons, hull and shield bars and
// the captain's face button (whose crew panels open beside the panel while the pointer rests on it);
// the energy section, where the player sets the energy levels of supports, shields, weapons and
// engines; the fire section, allowing or forbidding torpedoes and missiles; and the behaviour
// section. A switch button toggles a compact mode without the energy and fire sections. Every
// setting is applied to all ships shown, through the ships' replicated setters.
#include <cstdint>
#include <string>
#include <vector>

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

// The level of an energy mode: 0 -> 1.0, 1 -> 1.5, 2 -> 2.0, any other -> 1.0.
float EnergyLevelFactor(int mode);

class SwitchButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(SwitchButton, GuiButton)
    SwitchButton(OwnShipPanelHeader* header, OwnShipPanel* panel);
    void InitStates() override;
    bool IsActive() override;
    void OnClick() override;
    OwnShipPanel* mPanel = nullptr;
};

class NpcPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(NpcPanel, GuiWidget)
    NpcPanel(OwnShipPanel* panel, GSTactical* screen, int index);
    ~NpcPanel() override;
    void SetNpc(UNpc* npc);
    void UpdatePosition();
    void Refresh() override;
    void DrawSelf(int layer) override;

    int mIndex = 0;
    OwnShipPanel* mPanel = nullptr;
    GSTactical* mScreen = nullptr;
    UNpc* mNpc = nullptr;
    std::string mCaptions[3];
    DTexture* mBackground = nullptr;
    DTexture* mRankIcon = nullptr;
    DTexture* mFace = nullptr;
    GuiQuadList mQuads;  // background, rank, face
    GuiQuads* mName = nullptr;
    GuiQuads* mCaptionQuads[3] = {};
    GuiQuads* mValueQuads[3] = {};
};

class CrewFaceButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(CrewFaceButton, GuiButton)
    CrewFaceButton(OwnShipPanelHeader* header, OwnShipPanel* panel);
    ~CrewFaceButton() override;
    void InitStates() override;
    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    void UpdateFace();
    void Refresh() override;
    void DrawSelf(int layer) override;

    OwnShipPanel* mPanel = nullptr;
    OwnShipPanelHeader* mHeader = nullptr;
    DTexture* mFace = nullptr;
    GuiQuads* mFaceQuads = nullptr;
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

class EnergyButton : public GuiButton {
public:
    GUI_DECLARE_TYPE(EnergyButton, GuiButton)
    EnergyButton(EnergyRow* row, int index);
    ~EnergyButton() override;
    void InitStates() override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void OnClick() override;

    EnergyRow* mRow = nullptr;
    int mIndex = 0;
    float mLevel = 1.0f;
    float mLower = 0.0f;
    GuiQuads* mLed = nullptr;
    GuiHPBar* mBand = nullptr;
};

class EnergyRow : public GuiWidget {
public:
    GUI_DECLARE_TYPE(EnergyRow, GuiWidget)
    EnergyRow(EnergySection* section, int category);
    ~EnergyRow() override;
    // The ships' energy slot of the row (4 supports, 2 shields, 1 weapons, 3 engines).
    int Slot() const;
    void SetLevel(int index);
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    EnergySection* mSection = nullptr;
    int mCategory = 0;
    float mLevel = 1.0f;
    float mActual = 0.0f;
    EnergyButton* mButtons[3] = {};
    std::string mCaption;
    GuiQuads* mBackground = nullptr;
    GuiQuads* mCaptionQuads = nullptr;
};

class EnergySection : public GuiWidget {
public:
    GUI_DECLARE_TYPE(EnergySection, GuiWidget)
    explicit EnergySection(OwnShipPanel* panel);
    ~EnergySection() override;
    float LayoutHeight();
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    OwnShipPanel* mPanel = nullptr;
    EnergyRow* mRows[4] = {};
    GuiHPBar* mBar = nullptr;
    GuiQuads* mBackground = nullptr;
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
