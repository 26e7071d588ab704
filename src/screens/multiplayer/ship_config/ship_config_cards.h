#pragma once
// The ship configuration screen's left column: the shown player's ships in the battle's scene as unit
// cards ("Ships" with its scroll bar "SLSB"). A card shows the ship's icon, name and hull condition and,
// where the fleet screen shows a captain, the player's portrait and name. A click makes the card's ship
// the screen's current ship. The list also draws the frame of the small battle view below it.
#include <cstdint>
#include <string>

#include "newgui/controls/list/gui_list.h"
#include "newgui/render/gui_quad_list.h"
#include "screens/fleet/fleet_ship_list.h"

class GSMP_ShipConfig;
class GuiQuads;
class GuiScrollBar;
class TShip;

// A card of the shown player's ship: the player's portrait and name stand where the fleet screen
// shows the captain; no resource points, no crew level.
class ShipConfigCard : public UnitCard {
public:
    ShipConfigCard(GSMP_ShipConfig* screen, TShip* ship);
    void Update(float dt) override;
    void Refresh() override;
    bool IsCurrent() const override;
    void MakeCurrent() override;

    GSMP_ShipConfig* mScreen = nullptr;
    TShip* mShip = nullptr;
    std::string mPlayerName;
};

class ShipConfigShipList : public GuiList {
public:
    GUI_DECLARE_TYPE(ShipConfigShipList, GuiList)
    explicit ShipConfigShipList(GSMP_ShipConfig* screen);
    ~ShipConfigShipList() override;
    // A card for every ship of the scene that the shown player owns, in the scene's order: the ships in
    // the battle, then those waiting outside it.
    void Fill();
    // Drops the cards of ships that left the scene or the player; true when one went.
    bool DropGoneShips();
    ShipConfigCard* Card(int index) const;
    TShip* FirstShip() const;
    void DrawSelf(int layer) override;

    GSMP_ShipConfig* mScreen = nullptr;
    GuiScrollBar* mBar = nullptr;
    GuiQuads* mViewFrame = nullptr;
};

// The ship is in the scene's lists (not marked for deletion) and belongs to the player.
bool ShipOfPlayer(const TShip* ship, uint32_t player);
