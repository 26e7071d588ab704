#pragma once
// The own device sections: every device of the current own ship with its health and its repair
// priority (the digit in the box), in four titled blocks (supports, weapons, generators, engines).
// A click steps the priority 1 -> 2 -> 3 -> 1; a device the crew is repairing pulses. The tactical
// screen shows the panel in the place of the manual panel (key R).
#include "hud/devices/device_button.h"

class GSTactical;
class RepairPanel;
class RepairSection;
class TShip;

// Whether the device belongs in the section (0 supports, 1 weapons, 2 generators, 3 engines).
bool RepairSectionTakes(int section, const TDevice* device);

class RepairButton : public DeviceButton {
public:
    GUI_DECLARE_TYPE(RepairButton, DeviceButton)
    RepairButton(RepairSection* section, int index, bool twoColumns, const char* name);
    void UpdateLook() override;
    void OnClick() override;

    RepairSection* mSection = nullptr;
    int mIndex = 0;
};

class RepairSection : public BlockHead {
public:
    GUI_DECLARE_TYPE(RepairSection, BlockHead)
    RepairSection(RepairPanel* panel, int kind);
    float ContentHeight() override { return 101.0f; }
    void Fill(TShip* ship);
    void GetAnchor(const char* name, GuiPoint& out) override;

    RepairPanel* mPanel = nullptr;
    int mKind = 0;
    RepairButton* mButtons[10] = {};
    int mButtonCount = 0;
    int mUsed = 0;
};

class RepairPanel : public GuiWidget {
public:
    GUI_DECLARE_TYPE(RepairPanel, GuiWidget)
    explicit RepairPanel(GSTactical* screen);
    void SetShip(TShip* ship);
    TShip* Ship() const { return mShip; }
    // Shows the ship's devices again (one left the battle or the ship, or one came aboard).
    void Refill();
    // Whether a section shows the device.
    bool Shows(const TDevice* device) const;

    GSTactical* mScreen = nullptr;
    TShip* mShip = nullptr;
    RepairSection* mSections[4] = {};
};
