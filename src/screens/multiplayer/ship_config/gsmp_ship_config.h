#pragma once
// GSMP_ShipConfig ("GSMP_ShipConfig", the screen of game mode 14): a network game's player refits the
// ships he owns in the battle. It is the fleet screen's twin: the shown player's ships as unit cards
// on the left, a small live view of the battle below them, the current ship in 3-D with its
// information, and the slot window in its network form, whose refits are requests to the game server
// paid from the player's ship-value budget. The server's changes come back through the ship's
// replication and the change notifications. Back (or Backspace, or Escape) returns to the lobby.
#include <cstdint>

#include "newgui/anim/gui_geometry.h"
#include "screens/fleet/gs_fleet.h"
#include "screens/multiplayer/ship_config/ship_config_market.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/leave_notice.h"

class GuiQuads;
class ShipConfigShipList;
class TDevice;
class TShip;

class ShipConfigBackButton : public FleetBackButton {
public:
    explicit ShipConfigBackButton(GSFleet* screen);
    void OnClick() override;
};

class GSMP_ShipConfig : public GSFleet, public ShipConfigLink, public BattleLeaveListener {
public:
    GUI_DECLARE_TYPE(GSMP_ShipConfig, GSFleet)
    static constexpr int FramePieces = 24;
    // The battle view: 279 by 150 pixels at (21, H - 190), whatever the screen's size.
    static constexpr int ViewWidth = 279, ViewHeight = 150;
    static GuiRect ViewRect(float screenHeight)
    {
        return {21.0f, screenHeight - 190.0f, 21.0f + ViewWidth, screenHeight - 190.0f + ViewHeight};
    }

    explicit GSMP_ShipConfig(GuiEventQueue* queue);
    ~GSMP_ShipConfig() override;

    // The click on a unit card: the ship becomes the current one, shown and opened in the slot window.
    void SelectShip(TShip* ship);
    // Back to the mode the lobby left (the lobby).
    void GoBack();

    // From the battle: a device was installed on a ship, a device is about to leave its ship.
    void OnShipChanged(TShip* ship) override;
    void OnDeviceChanged(TDevice* device) override;
    // The current ship leaves the battle: the view lets go of it at once, and the next frame shows
    // the first ship left.
    void ObjectLeaves(cScriptObject* object) override;

    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    void OnUpdate(float dt, bool before) override;
    void Draw(int layer) override;
    void Layout() override;

    TShip* mCurrent = nullptr;
    uint32_t mShownPlayer = 0;
    ShipConfigShipList* mCards = nullptr;
    ShipConfigMarket mMarket;
    GuiQuads* mBattleView = nullptr;
    // Set by the change notifications: the next frame takes the ship's devices again.
    uint8_t mRefresh = 0;
    uint8_t mViewRebuild = 0;
    uint8_t mCurrentLeft = 0;

private:
    // Shows the ship (none: an empty screen) in the display and the slot window.
    void ShowShip(TShip* ship);
    void LayoutBattleView();
    // The panels follow the budget and the side's counts.
    void FollowMarket();
    int32_t mSeenBudget = 0;
    int32_t mSeenCounts[500] = {};
};

// The ship configuration screen while it exists, else none.
extern GSMP_ShipConfig* ShipConfigInstance;

void RegisterShipConfigScreen();
