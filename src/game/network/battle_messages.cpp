#include "game/network/battle_messages.h"

#include <cmath>
#include <cstring>
#include <string>

#include "basic/core/log.h"
#include "game/network/net_message.h"
#include "script/core/script_object.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/net/message_kinds.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"

namespace {

// The battle's ship with the network number at the offset (none for 0 or an unknown number).
TShip* ShipAt(TScene* scene, const uint8_t* m, size_t at)
{
    cScriptObject* o = SceneObjectByNet(scene, WireU16(m, at));
    return o ? o->AsShip() : nullptr;
}

// Reads n floats from the offset; false when any is not finite.
bool FloatsAt(const uint8_t* m, size_t at, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        if (!WireFloat(m, at + 4 * size_t(i), out[i]))
            return false;
    return true;
}

}  // namespace

bool ApplyBattleMessage(TScene* scene, const uint8_t* m, size_t size)
{
    if (!scene || !m)
        return false;
    const uint16_t type = MessageType(m, size);
    const size_t want = MessageKindSize(type, MessageReader::Battle);
    if (want == 0)
        return false;
    if (size != want) {
        LogPrint("Network: battle message %u refused (size)", unsigned(type));
        return false;
    }
    switch (type) {
    case 1054: return ReceivePipeGate(scene, m, size);  // a gate with its pipe, for a joining client
    case 1081: {  // a ship leaves on its own
        TShip* ship = ShipAt(scene, m, 2);
        return ship && ship->FormAlone();
    }
    case 1221: {  // a ship's micro jump to a point
        float target[3];
        TShip* ship = ShipAt(scene, m, 2);
        return ship && FloatsAt(m, 4, target, 3) && ship->StartJump(Vec3{target[0], target[1], target[2]});
    }
    case 1222: {  // a charging gate pulls a ship into its formation
        float values[6];
        TShip* ship = ShipAt(scene, m, 2);
        if (!ship || !FloatsAt(m, 6, values, 6))
            return false;
        ship->JoinGateFormation(WireU16(m, 4), values);
        return true;
    }
    case 1270: return TShot::ReceiveLaunch(scene, m, size);
    case 1271: {  // a boat or commando launched toward another ship
        TShip* ship = ShipAt(scene, m, 2);
        if (!ship || WireU16(m, 8) == 0)
            return false;
        return ship->LaunchBoat(ShipAt(scene, m, 4), WireU16(m, 6), WireU16(m, 8)) != nullptr;
    }
    case 1272:
    case 1273:
    case 1274:
    case 1280: return TShot::ReceiveCraftMessage(scene, type, m, size);
    case 1380:
    case 1381:
    case 1382: return ApplyWarningMessage(scene, m, size);
    default: return false;
    }
}

bool ApplySpawnMessage(TScene* scene, const uint8_t* m, size_t size, bool fromClient, int32_t senderSlot, TShip** made)
{
    if (!scene || !m || size != MessageKindSize(3002, MessageReader::Spawn))
        return false;
    const uint16_t number = WireU16(m, 2);
    ByteReader r(m + 4, 51);
    std::string name;
    float values[7];
    if (!ReadField(r, 51, name) || !FloatsAt(m, 55, values, 7))
        return false;
    const int32_t slot = m[83] == 255 ? -1 : int32_t(m[83]);
    const int32_t index = m[84];
    const uint8_t deletable = m[85];
    if (slot >= RaceCount || index > ShipLetterCount || deletable > 1)
        return false;
    const Vec3 position{values[0], values[1], values[2]};
    if (fromClient) {
        // A player's navigation point: for his own race, under a letter the server gives.
        if (number != 0 || senderSlot < 0 || slot != senderSlot || index != 0)
            return false;
        TShip* ship = scene->SpawnShip(name.c_str(), position, values + 3, slot, 0, deletable, true);
        if (made)
            *made = ship;
        return ship != nullptr;
    }
    if (number == 0)
        return false;
    if (SceneObjectByNet(scene, number))
        return true;  // made already: the message is not applied twice
    TShip* ship = scene->SpawnShip(name.c_str(), position, values + 3, slot, index, deletable, false, true);
    if (!ship)
        return false;
    ship->AssignObjectId(number);
    return true;
}
