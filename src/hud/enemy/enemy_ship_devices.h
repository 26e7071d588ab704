#pragma once
// EnemyShipDevices ("EDP"): the panel at the top of the screen, left of the enemy ship panel, that
// lists by kind (engines, supports, weapons, shield) the devices of the targeted foreign ship which
// the player's race has scanned. A device is marked as a preferred target with a click and unmarked
// with a right click: the attacks of the marking race on that ship aim at its marked devices.
#include <cstdint>

#include "hud/devices/device_button.h"
#include "newgui/controls/button/gui_button.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class EnemyShipDevices;
class GSTactical;
class GuiQuads;
class TShip;

class EnemyDeviceTab : public GuiButton {
public:
    GUI_DECLARE_TYPE(EnemyDeviceTab, GuiButton)

    EnemyDeviceTab(EnemyShipDevices* panel, int index);
    bool IsActive() override;
    void OnClick() override;
    void CentreCaption(const String& caption, GuiPoint& out) override;
    void GetAnchor(const char* name, GuiPoint& out) override;

    EnemyShipDevices* mPanel;
    int mIndex;
};

class EnemyDeviceButton : public DeviceButton {
public:
    GUI_DECLARE_TYPE(EnemyDeviceButton, DeviceButton)

    EnemyDeviceButton(EnemyShipDevices* panel, int index);
    void UpdateLook() override;
    void OnClick() override;
    void OnRightClick() override;

    EnemyShipDevices* mPanel;
    int mIndex;
};

class EnemyShipDevices : public GuiWidget {
public:
    GUI_DECLARE_TYPE(EnemyShipDevices, GuiWidget)

    static constexpr int TabCount = 4;
    static constexpr int ButtonCount = 25;
    static constexpr float CellWidth = 102.0f, CellHeight = 17.0f, GridTop = 28.0f;

    explicit EnemyShipDevices(GSTactical* screen);
    ~EnemyShipDevices() override;

    // Shows the ship's devices (none, or a ship without a class, closes the panel).
    void SetShip(TShip* ship);
    void SetTab(int index);
    // The ship has a device the player's race scanned that the panel would show.
    static bool HasShownDevices(const TShip* ship);
    // The ship whose race marks devices: the first selected own ship, or the carrier of the first
    // selected squadron; none with an empty selection.
    static TShip* MarkingShip();

    void OnUpdate(float dt, bool before) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    void GetAnchor(const char* name, GuiPoint& out) override;

    GSTactical* mScreen;
    TShip* mShip = nullptr;
    EnemyDeviceTab* mTabs[TabCount] = {};
    EnemyDeviceButton* mButtons[ButtonCount] = {};
    int mCount = 0;
    int mRows = 0;
    int mColumns = 4;
    int mTab = 0;
    int mKind = 3;

private:
    // The button's device leaves the grid; the later devices move up one cell.
    void RemoveButton(int index);
    void Resize();

    DTexture* mFade = nullptr;
    GuiQuads* mOutline = nullptr;
    GuiQuads* mTicks = nullptr;
    GuiQuads* mFadeQuads = nullptr;
};
