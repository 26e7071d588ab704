#include "game/network/replication.h"

#include <cmath>
#include <cstring>
#include <string>

#include "basic/core/log.h"
#include "game/network/net_base.h"
#include "game/network/net_message.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

uint16_t U16At(const uint8_t* m, size_t at) { return uint16_t(m[at] | m[at + 1] << 8); }
uint32_t U32At(const uint8_t* m, size_t at)
{
    return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}
// A float that must be a number; false otherwise.
bool FloatAt(const uint8_t* m, size_t at, float& out)
{
    std::memcpy(&out, m + at, 4);
    return std::isfinite(out);
}

size_t ReplicaSize(uint16_t type)
{
    switch (type) {
    case 1061: return 65;
    case 1064: return 13;
    case 1076: return 55;
    case 1077: return 8;
    case 1090: return 7;
    case 1100: return 5;
    case 1110: return 5;
    case 1130: return 8;
    case 1140: return 8;
    case 1160: return 8;
    case 1170: return 8;
    case 1171: return 8;
    case 1190: return 8;
    case 1224: return 5;
    case 1230: return 7;
    case 1240: return 6;
    case 1250: return 6;
    case 1260: return 6;
    case 1265: return 5;
    default: return 0;
    }
}

bool DeviceMessage(uint16_t type) { return type == 1170 || type == 1171 || type == 1260 || type == 1265; }

ReplicaOutcome Refuse(uint16_t type, const char* why)
{
    LogPrint("Network: battle message %u refused (%s)", unsigned(type), why);
    return ReplicaOutcome::Refused;
}

// 1061: a ship in the battle, made with the server's number and bound to its player.
ReplicaOutcome CreateShip(TScene* scene, GNetBase& session, const uint8_t* m, size_t size)
{
    const uint16_t number = U16At(m, 2);
    if (number == 0)
        return Refuse(1061, "no number");
    if (SceneObjectByNet(scene, number))
        return ReplicaOutcome::Applied;  // known already: the creation is not repeated
    const uint32_t playerId = U32At(m, 4);
    const uint8_t raceByte = m[8];
    ByteReader r(m + 13, size - 13);
    std::string name;
    if (!ReadField(r, 51, name))
        return Refuse(1061, "name");
    GPlayerRecord* player = playerId ? static_cast<GPlayerRecord*>(session.FindPlayer(playerId)) : nullptr;
    int32_t race = raceByte == 255 ? -1 : raceByte;
    if (player && player->Race > 0)
        race = player->Race;
    if (race >= RaceCount)
        return Refuse(1061, "race");
    TShip* ship = scene->CreateUShipAt(U16At(m, 9), U16At(m, 11), race, name.c_str(), 0, false);
    if (!ship)
        return Refuse(1061, "ship class");
    ship->AssignObjectId(number);
    if (player)
        ship->BindPlayer(player);
    ship->Index = m[64];
    return ReplicaOutcome::Applied;
}

// 1064: a device of a ship in its slot, with the server's number.
ReplicaOutcome DeviceState(TScene* scene, const uint8_t* m)
{
    cScriptObject* o = SceneObjectByNet(scene, U16At(m, 2));
    TShip* ship = o ? o->AsShip() : nullptr;
    const uint8_t slot = m[5];
    const uint16_t type = U16At(m, 6);
    const uint16_t number = U16At(m, 9);
    if (!ship)
        return Refuse(1064, "unknown ship");
    if (number == 0 || type == 0 || !TheUniverse || !TheUniverse->DeviceType(type))
        return Refuse(1064, "device type or number");
    TDevice* device = nullptr;
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (d->UDev && d->UDev->Index == slot) {
            device = d;
            break;
        }
    if (device && !(device->Type() && device->Type()->Id == type)) {
        device->Remove();
        device = nullptr;
    }
    if (!device)
        device = ship->InstallDevice(type, slot);
    if (!device || !device->UDev)
        return Refuse(1064, "the device cannot sit in that slot");
    device->UDev->FromShipType = m[8];
    device->UDev->Count = U16At(m, 11);
    device->AssignObjectId(number);
    return ReplicaOutcome::Applied;
}

}  // namespace

ReplicaOutcome ApplyReplication(TScene* scene, GNetBase& session, const uint8_t* m, size_t size)
{
    const uint16_t type = MessageType(m, size);
    const size_t want = ReplicaSize(type);
    if (want == 0)
        return ReplicaOutcome::NotReplication;
    if (size != want)
        return Refuse(type, "size");
    if (!scene)
        return ReplicaOutcome::Refused;
    if (type == 1061)
        return CreateShip(scene, session, m, size);
    if (type == 1064)
        return DeviceState(scene, m);

    cScriptObject* object = SceneObjectByNet(scene, U16At(m, 2));
    if (DeviceMessage(type)) {
        TDevice* device = object ? object->AsDevice() : nullptr;
        float v = 0.0f;
        if (!device)
            return ReplicaOutcome::Refused;  // a device that is gone: dropped
        switch (type) {
        case 1170:
            if (!FloatAt(m, 4, v))
                return Refuse(type, "not a number");
            device->SetDamage(v);
            break;
        case 1171:
            if (!FloatAt(m, 4, v))
                return Refuse(type, "not a number");
            device->SetReserve(v);
            break;
        case 1260:
            if (m[4] >= RaceCount || m[5] > 1)
                return Refuse(type, "race");
            device->SetScanned(m[4], m[5] != 0);
            break;
        case 1265: device->SetNodeEnabled(m[4] != 0); break;
        default: break;
        }
        return ReplicaOutcome::Applied;
    }

    TShip* ship = object ? object->AsShip() : nullptr;
    if (!ship || !ship->UShipPtr)
        return ReplicaOutcome::Refused;  // a ship that is gone: dropped
    float v = 0.0f;
    switch (type) {
    case 1090: {
        // The device at that place of the ship's list takes the server's number.
        int32_t i = m[4];
        TDevice* d = ship->Devices.First;
        while (d && i-- > 0)
            d = d->Next;
        const uint16_t number = U16At(m, 5);
        if (!d || number == 0)
            return Refuse(type, "device index");
        d->AssignObjectId(number);
        break;
    }
    case 1076: {
        ByteReader r(m + 4, size - 4);
        std::string name;
        if (!ReadField(r, 51, name) || !ship->SetName(name.c_str()))
            return Refuse(type, "name");
        break;
    }
    case 1077: {
        // A new owner: none, or a player the session knows (an unknown one is not taken).
        const uint32_t id = U32At(m, 4);
        GPlayerRecord* player = id ? static_cast<GPlayerRecord*>(session.FindPlayer(id)) : nullptr;
        if (id && !player)
            return Refuse(type, "unknown player");
        ship->SetPlayer(player);
        break;
    }
    case 1100: ship->MarkedForDeletion = 1; break;
    case 1110:
        if (m[4] > 5)
            return Refuse(type, "behaviour");
        ship->SetBehaviour(m[4]);
        break;
    case 1130:
        if (!FloatAt(m, 4, v))
            return Refuse(type, "not a number");
        ship->SetEnergyLevel(v);
        break;
    case 1140:
        if (!FloatAt(m, 4, v))
            return Refuse(type, "not a number");
        ship->SetShieldIntegrity(v);
        break;
    case 1160:
        if (!FloatAt(m, 4, v))
            return Refuse(type, "not a number");
        ship->SetDamage(v);
        break;
    case 1190:
        if (!FloatAt(m, 4, v) || v < 0.0f)
            return Refuse(type, "explosion time");
        ship->StartExplosion(v);
        break;
    case 1224: ship->FlakTargets = m[4]; break;
    case 1230:
    case 1240:
    case 1250: {
        const uint8_t race = m[4];
        if (race >= RaceCount)
            return Refuse(type, "race");
        if (type == 1230) {
            ship->Detected[race] = m[5];
            if (m[5])
                ship->Letters[race] = m[6];
        } else if (type == 1240) {
            ship->Identified[race] = int8_t(m[5]);
        } else {
            ship->Scanned[race] = m[5] != 0;
        }
        break;
    }
    default: return ReplicaOutcome::NotReplication;
    }
    return ReplicaOutcome::Applied;
}
