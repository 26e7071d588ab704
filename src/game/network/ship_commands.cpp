/*
 * Applies one order message to the ship or device it names, mostly through a single setter call.
 * ApplyShipCommand works through its checks in a fixed order: the type and size from the kind
 * table, the direction of travel, the object, the ownership and last the values of that type; the
 * first check that fails decides the outcome. Group messages (2060) name several ships and branch
 * off to ApplyGroupCommand before the single object is looked up. The setters are reached only
 * after these checks, so a refusal made here leaves the ship as it was.
 */
#include "game/network/ship_commands.h"

#include <cmath>
#include <cstring>

#include "game/network/net_message.h"
#include "game/network/session_block.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgroup.h"
#include "tactical/net/message_kinds.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/energy_system.h"
#include "tactical/ship/tship.h"

namespace {

// The orders whose object number names a device; the ship they act on is then the one that carries
// it. A new device order needs an entry here as well as its case in the switch: without it the
// number is looked up as a ship and device stays null in that case.
bool DeviceOrder(uint16_t type)
{
    return type == 3055 || type == 3056 || type == 3060 || type == 3062 || type == 3070 || type == 3080 ||
           type == 3090 || type == 3100;
}

// A client's HUD group (2060): its race is the sender's and every ship it names is the sender's own,
// or nothing changes. The ships are checked the way the group is filled: up to the count, stopping
// at the first 0 or at a number that names no ship.
CommandOutcome ApplyGroupCommand(TScene* scene, const uint8_t* m, size_t size, const CommandSender& sender)
{
    if (sender.Race < 0)
        return CommandOutcome::Unknown;  // not a player in this battle
    if (m[2] != sender.Race)
        return CommandOutcome::NotOwned;
    // The count is limited before the loop because it decides how far the loop reads: with 3 ships
    // the numbers lie at offsets 5, 7 and 9.
    const size_t count = m[4];
    if (count > GroupMessageShips || m[3] >= RaceGroupCount)
        return CommandOutcome::Malformed;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t number = WireU16(m, 5 + 2 * i);
        if (number == 0)
            break;
        cScriptObject* object = SceneObjectByNet(scene, number);
        const TShip* ship = object ? object->AsShip() : nullptr;
        if (!ship)
            break;
        // Player 0 owns nothing, so a sender without a number does not match a record that also
        // holds 0. One ship of another player refuses the whole group, and nothing has been set by
        // then.
        if (!ship->NetPlayer || ship->NetPlayer->PlayerId != sender.Player || sender.Player == 0)
            return CommandOutcome::NotOwned;
    }
    return ApplyGroupMessage(scene, m, size, sender.Race) ? CommandOutcome::Applied : CommandOutcome::Malformed;
}

}  // namespace

CommandOutcome ApplyShipCommand(TScene* scene, const uint8_t* m, size_t size, const CommandSender& sender)
{
    const uint16_t type = MessageType(m, size);
    const MessageKind* kind = FindMessageKind(type);
    if (!kind || kind->Reader != MessageReader::Order)
        return CommandOutcome::NotCommand;
    // The exact size is settled before any field is read: the cases below read at fixed offsets,
    // as far as the float at 12 in 3040, and do not test the length again.
    if (size != kind->Size)
        return CommandOutcome::Malformed;
    // A client's requests (3003, 2060) do not come from the server, nor the server's own (3055) from
    // a client.
    if ((kind->Way == MessageWay::ToServer && sender.Server) || (kind->Way == MessageWay::ToClient && !sender.Server))
        return CommandOutcome::Malformed;
    if (!scene)
        return CommandOutcome::Unknown;
    // This has to branch off here, since a group message carries its race at offset 2, where the
    // other orders have an object number.
    if (type == 2060)
        return ApplyGroupCommand(scene, m, size, sender);

    cScriptObject* object = SceneObjectByNet(scene, WireU16(m, 2));
    TShip* ship = nullptr;
    TDevice* device = nullptr;
    if (DeviceOrder(type)) {
        device = object ? object->AsDevice() : nullptr;
        ship = device ? device->Ship : nullptr;
    } else {
        ship = object ? object->AsShip() : nullptr;
    }
    // A number that names nothing, an object of the wrong sort and a device on no ship all end
    // here. Past this point ship is set, and for a device order device is too, so the cases use
    // both without a test.
    if (!ship)
        return CommandOutcome::Unknown;
    // A mark on a device names the marking slot, whoever owns the device; a removal may name a
    // navigation point the sender placed; every other order acts on the sender's own ship.
    if (!sender.Server && type != 3070) {
        const GPlayerRecord* owner = ship->NetPlayer;
        // The callback is asked only for a removal of a ship that has no owner, and an empty
        // callback counts as a no.
        const bool placed = type == 3003 && !owner && sender.Placed && sender.Placed(ship);
        if (!placed && (!owner || owner->PlayerId != sender.Player || sender.Player == 0))
            return CommandOutcome::NotOwned;
    }

    const uint8_t b4 = size > 4 ? m[4] : 0;  // the first field after the object, when there is one
    switch (type) {
    case 3003:
        // Owning the ship is not enough for a removal, and this test holds for the server's orders
        // as well. The case only sets a mark on the ship.
        if (!ship->PlayerDeletable)
            return CommandOutcome::NotOwned;
        ship->MarkedForDeletion = 1;
        return CommandOutcome::Applied;
    case 3008:
    case 3010: {
        const uint8_t value = m[5];
        // Both orders pick one of four types at offset 4 and differ in the value at 5: a flag for
        // 3008, a level up to ConsumeFullReserve for 3010. With 2 and 1 there, 3008 calls
        // SetAutoConsType(2, true, false).
        if (b4 < 1 || b4 > 4)
            return CommandOutcome::Malformed;
        if (type == 3008) {
            if (value > 1)
                return CommandOutcome::Malformed;
            ship->SetAutoConsType(b4, value != 0, false);
        } else {
            if (value > ConsumeFullReserve)
                return CommandOutcome::Malformed;
            ship->SetConsumptionType(b4, value, false);
        }
        return CommandOutcome::Applied;
    }
    case 3020: {
        float factor = 0.0f;
        // The factor goes to the ship only once WireFloat has accepted it, so the initial 0 never
        // stands in for a value that could not be read.
        if (!WireFloat(m, 4, factor))
            return CommandOutcome::Malformed;
        ship->SetSpeedFactor(factor, false);
        return CommandOutcome::Applied;
    }
    case 3030: {
        // Closing on another ship: its range and one of the modes that steer by a ship.
        cScriptObject* o = SceneObjectByNet(scene, WireU16(m, 4));
        TShip* target = o ? o->AsShip() : nullptr;
        const int32_t range = m[6], mode = m[7];
        // The values are judged before the target, so a mode of 5 is Malformed even when the
        // target is gone. A ship cannot close on itself.
        if (range < 1 || range > 5 || mode < 2 || mode > 4)
            return CommandOutcome::Malformed;
        if (!target || target == ship)
            return CommandOutcome::Unknown;
        ship->CloseShip(target, range, mode, false);
        return CommandOutcome::Applied;
    }
    case 3040: {
        Vec3 point;
        // One refused coordinate refuses the whole point, so the ship is not sent to a half-read
        // position.
        if (!WireFloat(m, 4, point.x) || !WireFloat(m, 8, point.y) || !WireFloat(m, 12, point.z))
            return CommandOutcome::Malformed;
        ship->MoveTo(point, false);
        return CommandOutcome::Applied;
    }
    case 3050: ship->ResetMotion(false); return CommandOutcome::Applied;
    case 3055: {
        cScriptObject* o = SceneObjectByNet(scene, WireU16(m, 4));
        TShip* to = o ? o->AsShip() : nullptr;
        if (!to)
            return CommandOutcome::Unknown;
        device->SetParent(to);
        return CommandOutcome::Applied;
    }
    case 3056:
        // TWeapon and the ship command readers further down get the raw message. In 3056, 3100 and
        // 3110 the last argument is true for a client's order. A plain false from any of them is
        // reported as Malformed, whatever its reason.
        return TWeapon::ReceiveTransfer(scene, m, size, !sender.Server) ? CommandOutcome::Applied
                                                                        : CommandOutcome::Malformed;
    case 3060:
        if (b4 > 1)
            return CommandOutcome::Malformed;
        device->SetActive(b4 != 0, false);
        return CommandOutcome::Applied;
    case 3062:
        if (b4 > 1)
            return CommandOutcome::Malformed;
        device->SetEnabled(b4 != 0, false);
        return CommandOutcome::Applied;
    case 3070: {
        const uint8_t value = m[5];
        if (b4 >= RaceCount || value > 1)
            return CommandOutcome::Malformed;
        // This takes the place of the ownership test that 3070 skipped above. A client with slot 2
        // that sends 3 is refused, and a MarkingSlot of -1 equals no byte, so a player without a
        // slot marks nothing.
        if (!sender.Server && int32_t(b4) != sender.MarkingSlot)
            return CommandOutcome::NotOwned;
        device->SetTargeted(b4, value != 0, false);
        return CommandOutcome::Applied;
    }
    case 3080:
        if (b4 < 1 || b4 > 3)
            return CommandOutcome::Malformed;
        device->SetRepairPriority(b4, false);
        return CommandOutcome::Applied;
    case 3090: {
        TWeapon* weapon = device->AsWeapon();
        const uint16_t number = WireU16(m, 4);
        cScriptObject* target = SceneObjectByNet(scene, number);
        if (!weapon)
            return CommandOutcome::Malformed;
        // A number other than 0 that finds nothing is Unknown, so an order aimed at a vanished
        // object does not pass for one without a target.
        if (number && !target)
            return CommandOutcome::Unknown;
        weapon->SetTarget(target, false);
        // Set for a client's order only; one that leaves the weapon without a target clears the
        // flag again.
        if (!sender.Server)
            weapon->HandPicked = target != nullptr;  // a player's choice, as on a single player's ship
        return CommandOutcome::Applied;
    }
    case 3100:
        return TWeapon::ReceiveSetMode(scene, m, size, !sender.Server) ? CommandOutcome::Applied
                                                                       : CommandOutcome::Malformed;
    case 3110:
        return ReceiveShipCommand(scene, m, size, !sender.Server) ? CommandOutcome::Applied : CommandOutcome::Malformed;
    case 3111: return ReceiveCommandBehaviour(scene, m, size) ? CommandOutcome::Applied : CommandOutcome::Malformed;
    case 3120: {
        const uint8_t value = m[5];
        // The first byte picks the flag, 0 or 1, and the second is its new state: 1 and 0 become
        // SetForbidFlag(1, false, false).
        if (b4 > 1 || value > 1)
            return CommandOutcome::Malformed;
        ship->SetForbidFlag(b4, value != 0, false);
        return CommandOutcome::Applied;
    }
    // Reached when the kind table marks a type as an order but the switch has no case for it.
    default: return CommandOutcome::NotCommand;
    }
}
