#pragma once
// The manual panel: direct control of the current own ship from the bottom right of the tactical
// screen. Four titled blocks (shield, weapons, supports, engines) show the ship's devices as buttons
// that switch them on and off; weapon buttons are also selected and then fired at a target that the
// player clicks in space. The move panel at the right end sets close-order modes and engine power.
#include <cstdint>

#include "hud/devices/device_button.h"

class GSTactical;
class ManualPanel;
class ManualMovePanel;
class TShip;
class cScriptObject;

class ManualSection;

class ManualDeviceButton : public DeviceButton {
public:
    GUI_DECLARE_TYPE(ManualDeviceButton, DeviceButton)
    // kind: 0 weapon, 1 support, 2 engine, 3 shield.
    ManualDeviceButton(ManualSection* section, int kind, int index, const char* name);
    void UpdateLook() override;
    void OnClick() override;
    void OnRightClick() override;
    // The label pulses: the weapon is selected and may fire.
    bool Flagged() const { return PulseLabel; }

    ManualSection* mSection = nullptr;
    int mKind = 0;
    int mIndex = 0;
    bool Selected = false;
};

class ManualSection : public BlockHead {
public:
    GUI_DECLARE_TYPE(ManualSection, BlockHead)
    // kind: 0 weapons (10 buttons), 1 supports (5), 2 engines (5), 3 shield (1).
    ManualSection(ManualPanel* panel, int kind);
    float ContentHeight() override;
    // Assigns the ship's matching devices to the buttons from the first on; the rest close.
    void Fill(TShip* ship);
    int CountFlagged() const;
    void GetAnchor(const char* name, GuiPoint& out) override;
    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void GetText(GuiPoint p, String& out) override;
    void GetTooltip(GuiPoint p, String& out) override;
    ~ManualSection() override;

    ManualPanel* mPanel = nullptr;
    int mKind = 0;
    ManualDeviceButton* mButtons[10] = {};
    int mButtonCount = 0;
    int mUsed = 0;
    // Shield section: up to three active shield components (their entry in the icon table).
    int mComponents[3] = {};
    int mComponentCount = 0;
    GuiQuads* mConnectors[3] = {};
    GuiQuads* mIcons[3] = {};
    GuiRect mComponentRects[3];

private:
    int ComponentAt(GuiPoint p) const;
};

// Whether the device belongs in the section of the kind (0 weapons, 1 supports, 2 engines).
bool ManualSectionTakes(int kind, const TDevice* device);

class ManualPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(ManualPanel, GuiWidget)

    explicit ManualPanel(GSTactical* screen);

    void SetShip(TShip* ship);
    // Every flagged weapon is switched on when off and aimed at the target; its selection ends.
    void FireAt(cScriptObject* target);
    void ClearWeaponSelection();
    void Layout() override;
    TShip* Ship() const { return mShip; }
    // Shows the ship's devices again (one left the battle or the ship, or one came aboard); the
    // weapons that stay keep their selection.
    void Refill();
    // Whether a block shows the device.
    bool Shows(const TDevice* device) const;

    GSTactical* mScreen = nullptr;
    TShip* mShip = nullptr;
    ManualSection* mShield = nullptr;
    ManualSection* mWeapons = nullptr;
    ManualSection* mSupports = nullptr;
    ManualSection* mEngines = nullptr;
    ManualMovePanel* mMove = nullptr;
    float mHeight = 0.0f;

private:
    void Place();
};
