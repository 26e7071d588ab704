// The server's ship requests: adding a ship to wait outside the battle, a ship leaving (before the
// battle or by jumping out), buying and selling devices before a ship jumps in, and the jump-in of a
// player's waiting ships. The refund of a ship that leaves is the session's (net_base_game.cpp).
//
// Ships and devices are named by their 16-bit network numbers; every number is looked up among the
// scene's own ships (the battle's and those waiting outside it) and checked to belong to the
// requesting player before anything changes.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/math/vector.h"
#include "game/network/server.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Compared with > before the new ship is counted: a request still passes with 15 player ships
// present and is refused with 16.
inline constexpr int MaxPlayerShipsInScene = 15;
// Also the fixed number of entries in the jump-in message, so changing it changes the layout the
// clients read.
inline constexpr int MaxSpawnedShips = 16;

// Raises a ship's multiplayer event with the variable "team".
void RaiseTeamEvent(TShip* ship, const char* name, int32_t team)
{
    // Without a scene or its script events there is nobody to tell, and the event is dropped
    // silently.
    if (!ship->Scene || !ship->Scene->ScriptEvents)
        return;
    ScriptArgs args;
    args.SetVar("team", float(team));
    RaiseShipEvent(ship, &args, name, -1, nullptr);
}

// Visits the battle's ships first, then those waiting outside it. The link to the next ship is
// read after f returns, so f must not unlink or free the ship it is given; RemovePlayerShips
// therefore collects its ships before it changes them.
template <class F> void ForEachShip(TScene* scene, F&& f)
{
    for (ShipList* list : {&scene->ActiveShips, &scene->ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            f(s);
}

// Buying and selling need this to hold, and ShipLeaves chooses between plain removal and jumping
// out by it.
bool Waiting(const TShip* ship) { return ship->Preloaded != 0; }

}  // namespace

TScene* GServer::BattleScene() const { return NetFlow.BattleScene ? NetFlow.BattleScene() : nullptr; }

// Returns the first ship with the number, or null. Number 0 is refused before the search, and a
// ship marked for deletion is skipped, so a late request cannot act on a ship that is about to go.
TShip* GServer::SceneShip(uint16_t number) const
{
    TScene* scene = BattleScene();
    if (!scene || number == 0)
        return nullptr;
    TShip* found = nullptr;
    ForEachShip(scene, [&](TShip* s) {
        if (!found && NetNumber(s) == number && !s->MarkedForDeletion)
            found = s;
    });
    return found;
}

// Searches the devices of both ship lists. A device counts as gone as soon as its ship is marked
// for deletion, even though it is still linked there.
TDevice* GServer::SceneDevice(uint16_t number) const
{
    TScene* scene = BattleScene();
    if (!scene || number == 0)
        return nullptr;
    TDevice* found = nullptr;
    ForEachShip(scene, [&](TShip* s) {
        for (TDevice* d = s->Devices.First; d && !found; d = d->Next)
            if (NetNumber(d) == number && !s->MarkedForDeletion)
                found = d;
    });
    return found;
}

// Builds a name from up to eight letters and digits of the player's name, a dot and the first
// letter none of his ships uses. "Max-Power 1" with ships ending in .A and .C gives "MaxPower.B".
std::string GServer::NewShipName(uint32_t player) const
{
    const PlayerSlot* slot = const_cast<GServer*>(this)->FindPlayer(player);
    std::string name;
    for (const char* c = slot ? slot->Name : ""; *c && name.size() < 8; ++c) {
        // isalnum is defined only for unsigned char values and EOF, so a plain negative char must
        // not reach it. Bytes from 128 up are kept whatever the locale says, which lets non-ASCII
        // names through.
        const auto b = static_cast<unsigned char>(*c);
        if (std::isalnum(b) || b >= 128)
            name += *c;
    }
    name += '.';
    // Only the last two characters of a ship's name are examined, so a letter stays taken even if
    // the part before the dot differs. Ships marked for deletion still hold their letter.
    bool used[26] = {};
    if (TScene* scene = BattleScene())
        ForEachShip(scene, [&](TShip* s) {
            if (!s->NetPlayer || s->NetPlayer->PlayerId != player || !s->UShipPtr)
                return;
            const std::string& key = s->UShipPtr->EntityName.Key;
            if (key.size() >= 2 && key[key.size() - 2] == '.' && key.back() >= 'A' && key.back() <= 'Z')
                used[key.back() - 'A'] = true;
        });
    // With all 26 letters taken the loop finds nothing and Z is given out again, so names are not
    // guaranteed to be unique.
    char suffix = 'Z';
    for (int i = 0; i < 26; ++i)
        if (!used[i]) {
            suffix = char('A' + i);
            break;
        }
    return name + suffix;
}

// Every refusal comes before the ship is created, so a refused request leaves the scene and the
// budget as they were.
int GServer::HandleAddShip(uint32_t player, int index)
{
    TScene* scene = BattleScene();
    if (!scene || !TheUniverse)
        return ResultInvalid;
    if (Block.Game.JumpInTime <= 0.0f)
        return ResultJumpInOver;
    PlayerSlot* slot = FindPlayer(player);
    if (!slot || slot->Team <= 0 || slot->Team >= TeamCount)
        return ResultInvalid;
    if (slot->State == SlotDead)
        return ResultDead;
    const TeamDesc& team = Block.Game.Teams[slot->Team];
    if (team.RefuseShips)
        return ResultShipsRefused;

    // The new ship is not among these counts. Ships without a player or already marked for
    // deletion take up no place.
    int inScene = 0, ofTeam = 0, ofPlayer = 0;
    ForEachShip(scene, [&](TShip* s) {
        if (!s->NetPlayer || s->MarkedForDeletion)
            return;
        ++inScene;
        ofTeam += s->NetPlayer->Team == slot->Team;
        ofPlayer += s->NetPlayer->PlayerId == player;
    });
    if (inScene > MaxPlayerShipsInScene)
        return ResultTooManyShips;
    // A limit of zero or less means no limit. With MaxShips 3, the third ship is accepted while
    // two are present and a fourth is refused.
    if (team.MaxShips > 0 && ofTeam >= team.MaxShips)
        return ResultTooManyShips;
    if (team.MaxShipsPerPlayer > 0 && ofPlayer >= team.MaxShipsPerPlayer)
        return ResultPlayerShips;

    // The index comes from the client: only the team's listed types count.
    if (index < 0 || index >= team.ShipTypeCount || index >= MaxShipTypesPerTeam)
        return ResultInvalid;
    const UShipType* type = TheUniverse->ShipType(team.ShipTypes[index]);
    if (!type || !type->Defined())
        return ResultInvalid;
    const int32_t price = type->Value;
    // A budget equal to the price is enough.
    const int32_t budget = GetAvailShipValue(player);
    if (budget < price)
        return ResultNoValue;

    // Chosen before the ship exists, so that the new ship cannot claim a letter itself.
    const std::string name = NewShipName(player);
    TShip* ship = scene->CreateUShip(type->Class, type->Id, slot->Race, name.c_str(), true);
    if (!ship)
        return ResultInvalid;
    ship->BindPlayer(static_cast<GPlayerRecord*>(slot));
    // The charge is measured by what the budget really lost. From 500, a price of 200 that leaves
    // 300 was paid in full; if 500 were still left, the loss of 0 is below 200 and the ship is
    // noted in NotRefundable.
    const int32_t after = AdjustAvailShipValue(player, -price);
    if (budget - after < price)
        NotRefundable.insert(ship->ScriptId());
    // Sent only after the ship is bound to its player; the script event follows once the price is
    // settled too.
    ship->SendCreated(0, slot->Race);
    RaiseTeamEvent(ship, "MPShipAdded", slot->Team);
    LogPrint("Network: %s added ship \"%s\" (type %d) for %d", slot->Name, name.c_str(), int(type->Id), int(price));
    return ResultDone;
}

// A waiting ship may leave at any time. One in the battle needs either forced or a team that
// allows jumping out. A null ship or one without a player counts as done, since there is nothing
// to release.
int GServer::ShipLeaves(TShip* ship, bool forced, bool keepBudget, bool atOnce)
{
    if (!ship || !ship->NetPlayer)
        return ResultDone;
    // Taken before ReleaseShip, so nothing below has to ask the ship for its player again.
    const int32_t team = ship->NetPlayer->Team;
    if (Waiting(ship)) {
        RaiseTeamEvent(ship, "MPShipRemoved", team);
        ReleaseShip(ship, false, keepBudget);
        ship->MarkedForDeletion = 1;
        return ResultDone;
    }
    // Team 0 never allows jumping out here, whatever its record says; its players' ships leave the
    // battle only when forced.
    const bool jumpOut = team > 0 && team < TeamCount && Block.Game.Teams[team].JumpOutEnabled;
    if (!forced && !jumpOut)
        return ResultNoJumpOut;
    RaiseTeamEvent(ship, "MPShipJumpingOut", team);
    ReleaseShip(ship, true, keepBudget);
    if (atOnce) {
        // Jumped in this frame: the scene takes it out at the frame's end and the clients delete their
        // copies with it. Sent away on its own it stayed in every other player's lists, nobody's,
        // until it reached its jump.
        ship->MarkedForDeletion = 1;
        ship->DelEvent = 1;
        return ResultDone;
    }
    // Not marked for deletion on this path: the ship stays in the scene, on its own, after the
    // call returns.
    ship->FormAlone();
    return ResultDone;
}

int GServer::RemovePlayerShips(uint32_t player, bool keepBudget, bool atOnce)
{
    TScene* scene = BattleScene();
    if (!scene)
        return ResultDone;
    // Collected first because ShipLeaves changes the ships while they are handled. Those already
    // marked for deletion are left out, so they are not released a second time.
    std::vector<TShip*> ships;
    ForEachShip(scene, [&](TShip* s) {
        if (s->NetPlayer && s->NetPlayer->PlayerId == player && !s->MarkedForDeletion)
            ships.push_back(s);
    });
    int code = ResultDone;
    // Passing true for forced overrides the team's jump-out setting.
    for (TShip* s : ships)
        if (const int c = ShipLeaves(s, true, keepBudget, atOnce); c != ResultDone)
            code = c;
    return code;
}

// All checks come first, then the installation, and only then are stock and budget charged, so a
// device that cannot be fitted costs nothing.
int GServer::HandleBuyDevice(TShip* ship, int32_t deviceType, uint32_t deviceSlot)
{
    if (!BattleScene() || !ship || !TheUniverse)
        return ResultInvalid;
    if (!Waiting(ship))
        return ResultInBattle;
    // Slot 0 names no particular slot and skips this check. Any other slot must be empty, which
    // can only be told when the ship has its universe ship.
    if (deviceSlot != 0 && (!ship->UShipPtr || ship->UShipPtr->SlotDevice(deviceSlot)))
        return ResultInvalid;
    PlayerSlot* slot = ship->NetPlayer;
    if (!slot || slot->Team <= 0 || slot->Team >= TeamCount)
        return ResultInvalid;
    if (slot->State == SlotDead)
        return ResultDead;
    TeamDesc& team = Block.Game.Teams[slot->Team];
    // The range is tested before the number is used as an index into DevTypeStock, which has 500
    // entries; 1 to 499 are accepted.
    const UDeviceType* type =
        deviceType > 0 && deviceType < DeviceTypeSlots ? TheUniverse->DeviceType(deviceType) : nullptr;
    if (!type)
        return ResultInvalid;
    // Only zero means sold out. A negative stock passes and so never runs out.
    if (team.DevTypeStock[deviceType] == 0)
        return ResultOutOfStock;
    // MinShipValue is held back from device purchases. With 1000 available and a minimum of 300, a
    // device for 700 is sold and one for 701 is refused.
    if (GetAvailShipValue(slot->PlayerId) - team.MinShipValue < type->MPValue)
        return ResultNoValue;
    const UShipClass* shipClass = ship->Class();
    // Weapons with a Carried value must also fit under the class's MaxCarried together with what
    // the ship has already; reaching the limit exactly is allowed.
    if (type->Category == DeviceWeapon && type->Weapon.Carried > 0.0f && ship->UShipPtr && shipClass &&
        ship->UShipPtr->GetDevicesValue() + type->Weapon.Carried > shipClass->MaxCarried)
        return ResultNoValue;
    if (!ship->InstallDevice(deviceType, deviceSlot))
        return ResultInvalid;
    // A stock read as negative from a damaged settings file is not lowered further.
    if (team.DevTypeStock[deviceType] > 0)
        --team.DevTypeStock[deviceType];
    AdjustAvailShipValue(slot->PlayerId, -type->MPValue);
    LogPrint("Network: %s bought device type %d for \"%s\" for %d", slot->Name, int(deviceType),
             ship->UShipPtr ? ship->UShipPtr->EntityName.Key.c_str() : "", int(type->MPValue));
    return ResultDone;
}

// Gives back the same MPValue that HandleBuyDevice charges, without deduction, and only while the
// ship is waiting.
int GServer::HandleSellDevice(TDevice* device)
{
    if (!BattleScene() || !device || !device->Ship)
        return ResultInvalid;
    TShip* ship = device->Ship;
    if (!Waiting(ship))
        return ResultInBattle;
    PlayerSlot* slot = ship->NetPlayer;
    if (!slot || slot->Team <= 0 || slot->Team >= TeamCount)
        return ResultInvalid;
    if (slot->State == SlotDead)
        return ResultDead;
    TeamDesc& team = Block.Game.Teams[slot->Team];
    // Type and stock are dealt with while the device is still on the ship; Remove comes last
    // because the device is not to be used after it.
    const UDeviceType* type = device->Type();
    ReturnToStock(team, device);
    if (type)
        AdjustAvailShipValue(slot->PlayerId, type->MPValue);
    device->Remove();
    return ResultDone;
}

// Returns true also for a player with no waiting ships: no message is sent, but he still counts as
// being in the battle.
bool GServer::SpawnPlayerShips(uint32_t player)
{
    TScene* scene = BattleScene();
    PlayerSlot* slot = FindPlayer(player);
    if (!scene || !slot || slot->Team <= 0 || slot->Team >= TeamCount)
        return false;
    const TeamDesc& team = Block.Game.Teams[slot->Team];
    // Keeps the ships for the device loop below, independent of the scene's list and of the
    // PtrList, which is emptied before that loop.
    std::vector<TShip*> waiting;
    for (TShip* s = scene->ParkedShips.First; s; s = s->ListNext)
        if (s->NetPlayer == slot && !s->MarkedForDeletion)
            waiting.push_back(s);
    PtrList ships;
    TShip* numbered[MaxSpawnedShips] = {};
    int count = 0;
    for (TShip* s : waiting) {
        ships.Add(s);
        if (count < MaxSpawnedShips)
            numbered[count++] = s;
    }
    if (count > 0) {
        Vec3 direction;
        RandomUnitVector(direction);
        // The place lies in a random direction between the two radii around the spawn point: with
        // radii 100 and 300, a RandUnit() of 0.25 gives a distance of 150.
        const float distance = team.SpawnMinRadius + RandUnit() * (team.SpawnMaxRadius - team.SpawnMinRadius);
        const Vec3 spawn{team.SpawnPoint[0], team.SpawnPoint[1], team.SpawnPoint[2]};
        const Vec3 position = spawn + direction * distance;
        Vec3 facing{team.SpawnFacing[0], team.SpawnFacing[1], team.SpawnFacing[2]};
        // All three components must hold the default for the ships to face the spawn point; the
        // exact comparison works because the constant is stored unchanged.
        if (facing.x == DefaultSpawnFacing && facing.y == DefaultSpawnFacing && facing.z == DefaultSpawnFacing)
            facing = spawn - position;
        // Normalizing a zero vector would divide by zero, as when both radii are 0 and the ships
        // stand on the spawn point. They then face along +Z.
        facing = Vec3LengthSq(facing) > 1e-12f ? Vec3Normalize(facing) : Vec3{0.0f, 0.0f, 1.0f};

        MessageWriter w(1080);
        w.F32(position.x).F32(position.y).F32(position.z).F32(facing.x).F32(facing.y).F32(facing.z);
        // The body has a fixed size of 73 bytes: 24 for the floats, 1 for the count, 32 for
        // sixteen numbers and 16 for the closing bytes. The count tells how many numbers are in
        // use.
        w.U8(uint8_t(count));
        for (int i = 0; i < MaxSpawnedShips; ++i)
            w.U16(NetNumber(numbered[i]));
        for (int i = 0; i < MaxSpawnedShips; ++i)
            w.U8(0);
        ReliableBatch.Append(w.Data(), w.Size());

        // The clients build the same formation from the message.
        const bool formed = JumpInFormation(scene, ships, position, facing);
        ships.RemoveAll();
        // The player's state stays as it was, and HandleJumpIn reports the failure as
        // ResultInvalid.
        if (!formed)
            return false;
        // Waiting outside the battle switched every device off: the ships come in with the devices a
        // new ship starts with switched on again (its reactors and automatic devices), or their guns
        // would never be charged; the clients are sent each switch.
        for (TShip* s : waiting)
            for (TDevice* d = s->Devices.First; d; d = d->Next)
                if (const UDeviceType* type = d->Type(); type && (type->Automatic || type->DefActive))
                    d->SetActive(true, false);
        // Only for the player at the server itself. The first entry exists because count is above
        // zero here.
        if (player == Own.PlayerId) {
            scene->CameraFlyTo(position, facing, 0.75f, false);
            numbered[0]->LocalPlayerShip = 1;
        }
    }
    ships.RemoveAll();
    // A dead player stays dead even if this is called without HandleJumpIn's check.
    if (slot->State != SlotDead)
        slot->State = SlotInBattle;
    return true;
}

int GServer::HandleJumpIn(uint32_t player)
{
    TScene* scene = BattleScene();
    const PlayerSlot* slot = FindPlayer(player);
    if (!scene || !slot)
        return ResultInvalid;
    if (slot->State == SlotDead)
        return ResultDead;
    if (Block.Game.PrepareTime > 0.0f)
        return ResultInvalid;
    // Once the time is over only a player with ships still waiting is refused; one without any
    // passes and enters the battle with none.
    if (Block.Game.JumpInTime <= 0.0f)
        for (TShip* s = scene->ParkedShips.First; s; s = s->ListNext)
            if (s->NetPlayer == slot && !s->MarkedForDeletion)
                return ResultJumpInOver;
    return SpawnPlayerShips(player) ? int(ResultDone) : int(ResultInvalid);
}
