#pragma once
// The refit of a network game's ship as the ship configuration screen's widgets see it: the counts of
// the own side's device types, the own ship-value budget, and the install and remove requests to the
// game server (messages 2015 and 2016). A request the server would refuse is not sent: the refusal's
// text shows as the screen's status message instead, and the ship stays as it is.
#include <cstdint>

#include "screens/fleet/fleet_refit.h"

class TDevice;
class TScene;
class TShip;

class ShipConfigMarket : public RefitMarket {
public:
    int32_t Count(const UDeviceType* type) override;
    int32_t Budget() override;
    bool CanAfford(const UDeviceType* type) override;
    bool RequestInstall(const UDeviceType* type, uint32_t slot) override;
    bool RequestRemove(const UDevice* device) override;

    // The server's answer to an install or a removal of the shown ship, 0 when it would take it (the
    // codes of message 1000: 6 the budget is too small, 11 the player is dead, 13 the ship is in the
    // battle, 14 none left, 99 refused).
    int InstallRefusal(const UDeviceType* type, uint32_t slot) const;
    int RemoveRefusal(const TDevice* device) const;

    TShip* Ship = nullptr;  // the shown ship
    int LastRefusal = 0;  // of the last request, 0 when it was sent
};

// The tactical device of the universe device on the ship, none without one.
TDevice* TacticalDeviceOf(const TShip* ship, const UDevice* device);
// The battle's scene of the network game, none outside a battle.
TScene* ShipConfigScene();
