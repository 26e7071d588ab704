/*
 * Answers what the own side may refit on a ship in a network game, and turns an accepted choice
 * into a message to the server. Both requests first run the matching refusal test, and both tests
 * go through ShipRefusal, which checks ownership, the parked list and the player's state. A
 * refusal is kept in LastRefusal and shown as a status text; otherwise the request is sent.
 * Nothing here changes the ship itself. Ship must be set beforehand, and a null one is refused.
 */
#include "screens/multiplayer/ship_config/ship_config_market.h"

#include <cstdio>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "game/network/net_base.h"
#include "game/network/net_message.h"
#include "game/network/server.h"
#include "newgui/screen/gs_common.h"
#include "script/text/text_table.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

// Guards the use of a type's Id as an index into DevTypeStock; Id 0 counts as no type.
bool MarketValidType(const UDeviceType* type) { return type && type->Id >= 1 && type->Id < DeviceTypeSlots; }

// The own player's slot with a team, none otherwise.
const PlayerSlot* OwnTeamSlot()
{
    const PlayerSlot* own = NetGame ? NetGame->FindPlayer(NetGame->Own.PlayerId) : nullptr;
    // Team is used as an index into Teams by the callers, so the range is settled here; team 0
    // means no team.
    return own && own->Team > 0 && own->Team < TeamCount ? own : nullptr;
}

// What the server refuses for any request on the ship: not the own player's, not waiting outside the
// battle, a dead player.
int ShipRefusal(const TShip* ship)
{
    TScene* scene = ShipConfigScene();
    const PlayerSlot* own = OwnTeamSlot();
    if (!scene || !ship || !own || !ship->NetPlayer || ship->NetPlayer->PlayerId != own->PlayerId)
        return ResultInvalid;
    // A ship missing from the parked list is reported as being in the battle, which is why
    // ownership is settled first.
    if (!scene->ParkedShips.Contains(ship))
        return ResultInBattle;
    if (own->State == SlotDead)
        return ResultDead;
    return ResultDone;
}

void ShowRefusal(int code)
{
    // The code picks the text by its two-digit number: 6 gives "mps_reply_06", 99 gives
    // "mps_reply_99".
    char id[32];
    std::snprintf(id, sizeof id, "mps_reply_%02u", unsigned(code));
    ShowStatusMessage(TextTable.Find(id));
}

}  // namespace

TScene* ShipConfigScene() { return NetFlow.BattleScene ? NetFlow.BattleScene() : nullptr; }

TDevice* TacticalDeviceOf(const TShip* ship, const UDevice* device)
{
    if (!ship || !device)
        return nullptr;
    // The match is by pointer, so a device without a tactical counterpart on this ship yields
    // null, which RemoveRefusal turns into ResultInvalid.
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (d->UDev == device)
            return d;
    return nullptr;
}

int32_t ShipConfigMarket::Count(const UDeviceType* type)
{
    const PlayerSlot* own = OwnTeamSlot();
    if (!own || !MarketValidType(type))
        return 0;
    return NetGame->Block.Game.Teams[own->Team].DevTypeStock[type->Id];
}

int32_t ShipConfigMarket::Budget() { return NetGame ? NetGame->GetAvailShipValue(NetGame->Own.PlayerId) : 0; }

bool ShipConfigMarket::CanAfford(const UDeviceType* type)
{
    // Another player's ship is shown only: its devices are not the own player's to buy. A device of
    // another civilization than the ship's class is not offered.
    if (!MarketValidType(type) || ShipRefusal(Ship) != ResultDone)
        return false;
    const UShipClass* shipClass = Ship->Class();
    if (type->Civilization != -1 && (!shipClass || shipClass->Civilization != type->Civilization))
        return false;
    // ShipRefusal has passed by now, which proves that Ship and NetGame are not null.
    return NetGame->CanAffordDeviceType(Ship, type->Id);
}

int ShipConfigMarket::InstallRefusal(const UDeviceType* type, uint32_t slot) const
{
    if (const int code = ShipRefusal(Ship); code != ResultDone)
        return code;
    // Slot 0 skips both slot tests; another slot must be empty and must accept the type.
    if (!MarketValidType(type) || !Ship->UShipPtr || (slot != 0 && Ship->UShipPtr->SlotDevice(slot)))
        return ResultInvalid;
    if (slot != 0 && !Ship->UShipPtr->CanInstallDeviceType(type->Id, slot))
        return ResultInvalid;
    const PlayerSlot* own = OwnTeamSlot();
    const TeamDesc& team = NetGame->Block.Game.Teams[own->Team];
    if (team.DevTypeStock[type->Id] == 0)
        return ResultOutOfStock;
    // The team's MinShipValue is held back from the budget: with 500 available, 200 held back and
    // a price of 350, 300 < 350 refuses.
    if (NetGame->GetAvailShipValue(own->PlayerId) - team.MinShipValue < type->MPValue)
        return ResultNoValue;
    const UShipClass* shipClass = Ship->Class();
    // Weapons that count as carried also have a limit per class: devices worth 80 plus 30 exceed a
    // MaxCarried of 100.
    if (type->Category == DeviceWeapon && type->Weapon.Carried > 0.0f && shipClass &&
        Ship->UShipPtr->GetDevicesValue() + type->Weapon.Carried > shipClass->MaxCarried)
        return ResultNoValue;
    return ResultDone;
}

int ShipConfigMarket::RemoveRefusal(const TDevice* device) const
{
    if (!device || device->Ship != Ship)
        return ResultInvalid;
    return ShipRefusal(Ship);
}

bool ShipConfigMarket::RequestInstall(const UDeviceType* type, uint32_t slot)
{
    LastRefusal = InstallRefusal(type, slot);
    if (LastRefusal != ResultDone) {
        ShowRefusal(LastRefusal);
        return false;
    }
    LogPrint("Ship configuration: \"%s\" asked for on \"%s\"", type->Key, Ship->UShipPtr->Name());
    MessageWriter m(2015);
    // The order and widths are the message's layout and must match what the server reads: ship,
    // type, slot, player.
    m.U16(NetNumber(Ship)).U16(uint16_t(type->Id)).U8(uint8_t(slot)).U32(NetGame->Own.PlayerId);
    NetGame->SendToServer(m.Data(), m.Size());
    return true;
}

bool ShipConfigMarket::RequestRemove(const UDevice* device)
{
    // A null device gives a null tactical device and is refused below, so device can be
    // dereferenced after the test.
    TDevice* tactical = TacticalDeviceOf(Ship, device);
    LastRefusal = RemoveRefusal(tactical);
    if (LastRefusal != ResultDone) {
        ShowRefusal(LastRefusal);
        return false;
    }
    LogPrint("Ship configuration: removal of \"%s\" from \"%s\" asked for", device->Type ? device->Type->Key : "",
             Ship->UShipPtr->Name());
    MessageWriter m(2016);
    m.U16(NetNumber(tactical)).U32(NetGame->Own.PlayerId);
    NetGame->SendToServer(m.Data(), m.Size());
    return true;
}
