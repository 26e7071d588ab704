// The session's game as both sides keep it: its end and its abort, and a player's ship released from
// the battle with its refund (destroyed, jumped out or given back before the battle).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/network/server.h"
#include "tactical/device/tdevice.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"

namespace {

inline constexpr float JumpGainFactor = 0.006666667f;  // 1/150 of the class's HPmax

// A device's part of a refund goes back into the stock only when it is whole.
bool Whole(const TDevice* d) { return d->Condition == DeviceWorking && d->Damage <= 0.0f; }

}  // namespace

void GNetBase::EndGame()
{
    // Only a running game can end, so a repeated call, or one from AbortGame on a finished game,
    // changes nothing and sends nothing.
    if (Block.Game.GameState != GameRunning)
        return;
    RecordState = RecordOff;
    Block.Game.GameState = GameFinished;
    if (NetServer == this) {
        NetServer->SetApplicationDesc();
        if (NetFlow.RefreshServerWindow)
            NetFlow.RefreshServerWindow();
    }
    if (NetFlow.ShowLobby)
        NetFlow.ShowLobby();
    SendSessionState(0);
}

void GNetBase::AbortGame()
{
    // The state is kept before EndGame and the reset overwrite it, because the cancel message at
    // the end depends on what the game was when the abort came.
    const int32_t state = Block.Game.GameState;
    if (state == GameNone)
        return;
    EndGame();
    Block.Game = GameDesc{};
    // The team table was just cleared with the game description, so no slot may keep a team or
    // race that refers to it.
    for (PlayerSlot& s : Block.Slots) {
        s.Team = 0;
        s.Race = 0;
    }
    if (NetServer == this) {
        std::memset(NetServer->IndividualRace, 0, sizeof NetServer->IndividualRace);
        NetServer->SetApplicationDesc();
        if (NetFlow.RefreshServerWindow)
            NetFlow.RefreshServerWindow();
    }
    SendSessionState(0);
    if (state == GameRunning) {
        MessageWriter w(msg::GameCancelled);
        SendToAllDirect(w.Data(), w.Size(), true);
    }
}

void ReturnToStock(TeamDesc& team, const TDevice* d)
{
    const UDevice* device = d ? d->UDev : nullptr;
    // A null device, or one without a type, is passed over. The Id must lie in 1..DeviceTypeSlots
    // - 1 because it indexes DevTypeStock directly.
    const UDeviceType* type = device ? device->Type : nullptr;
    if (!type || !Whole(d) || device->FromShipType || device->FromShipTypeDef || type->Id <= 0 ||
        type->Id >= DeviceTypeSlots || team.DevTypeStock[type->Id] < 0)
        return;
    ++team.DevTypeStock[type->Id];
}

int32_t GNetBase::ShipValue(const TShip* ship)
{
    if (!ship)
        return 0;
    const UShipClass* shipClass = ship->Class();
    // The sum runs in 64 bits and is clamped at the end, so many large values cannot wrap the
    // 32-bit budget figure.
    int64_t value = shipClass ? shipClass->MPValue : 0;
    for (const TDevice* d = ship->Devices.First; d; d = d->Next)
        if (const UDeviceType* type = d->Type())
            value += type->MPValue;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void GNetBase::ReleaseShip(TShip* ship, bool jumped, bool keepBudget)
{
    if (!ship || ship->CarrierShot || !ship->NetPlayer)
        return;
    PlayerSlot* slot = ship->NetPlayer;
    const uint32_t player = slot->PlayerId;
    GServer* server = NetServer == this ? NetServer : nullptr;
    // Only the server keeps the NotRefundable set; on any other session every ship counts as
    // refundable here.
    const bool refundable = !server || !server->NotRefundable.count(ship->ScriptId());
    const bool hasTeam = slot->Team > 0 && slot->Team < TeamCount && Block.Game.Teams[slot->Team].Number != 0;
    const UShipClass* shipClass = ship->Class();
    if (hasTeam && refundable) {
        TeamDesc& team = Block.Game.Teams[slot->Team];
        float value = float(ShipValue(ship));
        // A ship that is still Preloaded, or whose budget is kept, refunds its full value and its
        // devices. Otherwise the team's factor scales the value and no device returns to stock:
        // 1000 at a factor of 0.5 gives back 500.
        if (ship->Preloaded || keepBudget) {
            for (TDevice* d = ship->Devices.First; d; d = d->Next)
                ReturnToStock(team, d);
        } else {
            value *= jumped ? team.JumpedShipValueRet : team.DestroyedShipValueRet;
        }
        AdjustAvailShipValue(player, int32_t(value));
    }
    // The jump costs gain even when the ship is not refundable. An HPmax of 300 takes about 2 from
    // both the team and the player.
    if (jumped && hasTeam && shipClass) {
        const float loss = shipClass->HPmax * JumpGainFactor;
        Block.Game.Teams[slot->Team].Gain -= loss;
        slot->Gain -= loss;
    }
    if (server)
        server->NotRefundable.erase(ship->ScriptId());
    // The binding goes last, once refund and gain are booked, and the state sent next carries the
    // new budget, stock and gain together.
    ship->BindPlayer(nullptr);
    SendSessionState(0);
}
