#include "game/network/battle_messages.h"

#include <cmath>
#include <cstring>

#include "game/network/net_message.h"
#include "script/core/script_object.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"

namespace {

uint16_t U16At(const uint8_t* m, size_t at) { return uint16_t(m[at] | m[at + 1] << 8); }

// The battle's ship with the network number at the offset (none for 0 or an unknown number).
TShip* ShipAt(TScene* scene, const uint8_t* m, size_t at)
{
    cScriptObject* o = SceneObjectByNet(scene, U16At(m, at));
    return o ? o->AsShip() : nullptr;
}

// Reads n floats from the offset; false when any is not finite.
bool FloatsAt(const uint8_t* m, size_t at, float* out, int n)
{
    for (int i = 0; i < n; ++i) {
        std::memcpy(&out[i], m + at + 4 * size_t(i), 4);
        if (!std::isfinite(out[i]))
            return false;
    }
    return true;
}

}  // namespace

bool ApplyBattleMessage(TScene* scene, const uint8_t* m, size_t size)
{
    if (!scene || !m)
        return false;
    const uint16_t type = MessageType(m, size);
    switch (type) {
    case 1054: return ReceivePipeGate(scene, m, size);  // a gate with its pipe, for a joining client
    case 1081: {  // a ship leaves on its own
        TShip* ship = size == 4 ? ShipAt(scene, m, 2) : nullptr;
        return ship && ship->FormAlone();
    }
    case 1221: {  // a ship's micro jump to a point
        float target[3];
        TShip* ship = size == 16 ? ShipAt(scene, m, 2) : nullptr;
        return ship && FloatsAt(m, 4, target, 3) && ship->StartJump(Vec3{target[0], target[1], target[2]});
    }
    case 1222: {  // a charging gate pulls a ship into its formation
        float values[6];
        TShip* ship = size == 30 ? ShipAt(scene, m, 2) : nullptr;
        if (!ship || !FloatsAt(m, 6, values, 6))
            return false;
        ship->JoinGateFormation(U16At(m, 4), values);
        return true;
    }
    case 1270: return TShot::ReceiveLaunch(scene, m, size);
    case 1271: {  // a boat or commando launched toward another ship
        TShip* ship = size == 10 ? ShipAt(scene, m, 2) : nullptr;
        if (!ship || U16At(m, 8) == 0)
            return false;
        return ship->LaunchBoat(ShipAt(scene, m, 4), U16At(m, 6), U16At(m, 8)) != nullptr;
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
