/*
 * Applies the server's battle messages to the local copy of the scene. ApplyReplication looks up a
 * type's fixed size, insists on exactly that size and then hands the message to a creation
 * handler, a device switch or a ship switch; the handlers read at fixed offsets and rely on that
 * check. The objects are tied together by the server's number: creation assigns it, and later
 * messages find their ship or device by it, so a message that arrives before its object exists is
 * refused. Malformed contents are logged through Refuse, while a missing scene, ship or device
 * mostly ends in a quiet refusal.
 */
#include "game/network/replication.h"

#include <cmath>
#include <cstring>
#include <string>

#include "basic/core/log.h"
#include "basic/core/ptr_list.h"
#include "game/network/net_base.h"
#include "game/network/net_message.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/message_kinds.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/ship_attach.h"
#include "tactical/ship/tship.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// The fixed size of a replicated ship, device or motion message (0: not one).
size_t ReplicaSize(uint16_t type)
{
    // The table of message kinds is asked first and the ship motion sizes second; a type that
    // neither knows gives 0, which ApplyReplication turns into NotReplication.
    if (const size_t size = MessageKindSize(type, MessageReader::Replica))
        return size;
    return ShipMotionSize(type);
}

bool DeviceMessage(uint16_t type)
{
    // These types carry a device's number at offset 2 where the other object messages carry a
    // ship's. A type added here also needs a case in the device switch, whose default does nothing
    // and still reports Applied.
    return type == 1105 || type == 1170 || type == 1171 || type == 1172 || type == 1173 || type == 1174 ||
           type == 1260 || type == 1265;
}

// 1290, 1350: the other ship and the index of its guide; the index must name one of its guides.
bool GuideOf(TScene* scene, const uint8_t* m, TShip*& other, ShipGuide*& guide)
{
    // On failure guide is left as it was, while other may already be set (the ship was found but
    // the index is too high), so callers must go by the result alone.
    cScriptObject* o = ReplicaObjectByNet(scene, WireU16(m, 4));
    other = o ? o->AsShip() : nullptr;
    if (!other || m[6] >= other->GuideCount)
        return false;
    guide = &other->Guides[m[6]];
    return true;
}

// Logs the reason and returns Refused, so that a handler can refuse in a single return statement.
ReplicaOutcome Refuse(uint16_t type, const char* why)
{
    LogPrint("Network: battle message %u refused (%s)", unsigned(type), why);
    return ReplicaOutcome::Refused;
}

// 1060: a ship waiting outside the battle; 1061: a ship in the battle. Either is made with the
// server's number and bound to its player.
ReplicaOutcome CreateShip(TScene* scene, GNetBase& session, const uint8_t* m, size_t size)
{
    const uint16_t type = MessageType(m, size);
    const uint16_t number = WireU16(m, 2);
    if (number == 0)
        return Refuse(type, "no number");
    if (ReplicaObjectByNet(scene, number))
        return ReplicaOutcome::Applied;  // known already: the creation is not repeated
    const uint32_t playerId = WireU32(m, 4);
    const uint8_t raceByte = m[8];
    // The name field starts at 13 and is 51 bytes wide, so it covers bytes 13 to 63.
    ByteReader r(m + 13, size - 13);
    std::string name;
    if (!ReadField(r, 51, name))
        return Refuse(type, "name");
    // An id the session does not know leaves the player null and the ship is still made, without
    // an owner; a change of owner (1077) refuses such an id instead.
    GPlayerRecord* player = playerId ? static_cast<GPlayerRecord*>(session.FindPlayer(playerId)) : nullptr;
    // Byte 255 stands for no race and becomes -1. A player's own race, when above 0, overrides the
    // byte: byte 3 for a player of race 2 makes a ship of race 2. The range check comes after
    // this, so it covers both sources.
    int32_t race = raceByte == 255 ? -1 : raceByte;
    if (player && player->Race > 0)
        race = player->Race;
    if (race >= RaceCount)
        return Refuse(type, "race");
    TShip* ship = type == 1060 ? scene->CreateUShip(WireU16(m, 9), WireU16(m, 11), race, name.c_str(), false)
                               : scene->CreateUShipAt(WireU16(m, 9), WireU16(m, 11), race, name.c_str(), 0, false);
    if (!ship)
        return Refuse(type, "ship class");
    ship->AssignObjectId(number);
    if (player)
        ship->BindPlayer(player);
    // Byte 64 follows directly on the name (13 + 51) and is read for 1061 only. A waiting ship can
    // get its Index later, when 1078 or 1080 brings it into the battle.
    if (type == 1061)
        ship->Index = m[64];
    return ReplicaOutcome::Applied;
}

// 1064: a device of a ship in its slot, with the server's number.
ReplicaOutcome DeviceState(TScene* scene, const uint8_t* m)
{
    cScriptObject* o = ReplicaObjectByNet(scene, WireU16(m, 2));
    TShip* ship = o ? o->AsShip() : nullptr;
    const uint8_t slot = m[5];
    const uint16_t type = WireU16(m, 6);
    const uint16_t number = WireU16(m, 9);
    if (!ship)
        return Refuse(1064, "unknown ship");
    // Checked before the slot is touched, so an unknown device type leaves the present device
    // where it is.
    if (number == 0 || type == 0 || !TheUniverse || !TheUniverse->DeviceType(type))
        return Refuse(1064, "device type or number");
    TDevice* device = nullptr;
    // The slot is matched by the device's own Index, not by its place in the list, which is what
    // 1090 counts.
    for (TDevice* d = ship->Devices.First; d; d = d->Next)
        if (d->UDev && d->UDev->Index == slot) {
            device = d;
            break;
        }
    // A device of the same type stays and only has its values renewed, so repeating the message
    // does not stack devices. One of another type is removed first, and the install below then
    // fills the slot.
    if (device && !(device->Type() && device->Type()->Id == type)) {
        device->Remove();
        device = nullptr;
    }
    if (!device)
        device = ship->InstallDevice(type, slot);
    if (!device || !device->UDev)
        return Refuse(1064, "the device cannot sit in that slot");
    device->UDev->FromShipType = m[8];
    device->UDev->Count = WireU16(m, 11);
    // A device that was kept takes the number too, so this message can also renumber one.
    device->AssignObjectId(number);
    return ReplicaOutcome::Applied;
}

// 1051, 1052: an effect area or an obstacle of the battle, made with the server's number below the
// battle's place.
ReplicaOutcome CreateArea(TScene* scene, const uint8_t* m, size_t size)
{
    const uint16_t type = MessageType(m, size);
    const uint16_t number = WireU16(m, 2);
    if (number == 0)
        return Refuse(type, "no number");
    // Both lists are searched whichever type arrived: a number already held by an effect area also
    // stops an obstacle from being made under it.
    for (const PtrList* list : {&scene->EffectAreas, &scene->Obstacles})
        for (PtrNode* n = list->First; n; n = n->Next)
            if (n->Item && NetNumber(static_cast<const UEntity*>(n->Item)) == number)
                return ReplicaOutcome::Applied;  // known already
    UEntity* place = scene->Locations.First ? static_cast<UEntity*>(scene->Locations.First->Item) : nullptr;
    if (!place)
        return Refuse(type, "the battle has no place");
    // For 1051 the category is at 4, the centre and radius are four floats at 8, 12, 16 and 20,
    // and the decay type, decay radius and strength follow at 24, 28 and 32.
    if (type == 1051) {
        float v[4], decayRad = 0.0f, strength = 0.0f;
        for (int i = 0; i < 4; ++i)
            if (!WireFloat(m, 8 + 4 * size_t(i), v[i]))
                return Refuse(type, "not a number");
        // Kept unsigned until it is checked, so one upper bound also catches what would be
        // negative as an int32_t: 0xFFFFFFFF compares as 4294967295 and is refused.
        const uint32_t decay = WireU32(m, 24);
        if (!WireFloat(m, 28, decayRad) || !WireFloat(m, 32, strength) || v[3] < 0.0f || decay > DecayInverseSquare)
            return Refuse(type, "values");
        auto* e = new UEffect();
        e->InitKind();
        e->Category = int32_t(WireU32(m, 4));
        e->Center = {v[0], v[1], v[2]};
        e->Radius = v[3];
        e->DecayType = int32_t(decay);
        e->DecayRad = decayRad;
        e->Strength = strength;
        e->SetParent(place, 0);
        // Prepare runs once the fields and the parent are set. The number and the place in the
        // scene's list come only after it succeeds, so a failed area is deleted without the scene
        // ever listing it.
        if (!e->Prepare()) {
            e->Delete();
            return Refuse(type, "the area cannot be made");
        }
        e->AssignObjectId(number);
        scene->EffectAreas.Add(e);
        return ReplicaOutcome::Applied;
    }
    float v[4];
    for (int i = 0; i < 4; ++i)
        if (!WireFloat(m, 4 + 4 * size_t(i), v[i]))
            return Refuse(type, "not a number");
    if (v[3] < 0.0f)
        return Refuse(type, "radius");
    auto* o = new UObstacle();
    o->InitKind();
    o->Center = {v[0], v[1], v[2]};
    o->Radius = v[3];
    // The two arrays are copied raw from offset 20 (4 plus four floats of 4 bytes), one right
    // after the other. RaceCount and ObstacleTargetTypes are thus part of the message layout, and
    // changing either shifts or resizes it.
    std::memcpy(o->Races, m + 20, RaceCount);
    std::memcpy(o->TargetTypes, m + 20 + RaceCount, ObstacleTargetTypes);
    o->SetParent(place, 0);
    if (!o->Prepare()) {
        o->Delete();
        return Refuse(type, "the obstacle cannot be made");
    }
    o->AssignObjectId(number);
    scene->Obstacles.Add(o);
    return ReplicaOutcome::Applied;
}

// 1080: ships jump in together as one formation around a point.
ReplicaOutcome JumpIn(TScene* scene, const uint8_t* m)
{
    // The first three floats are the position and the last three the facing; they fill bytes 2 to
    // 25, and the count follows at 26.
    float v[6];
    for (int i = 0; i < 6; ++i)
        if (!WireFloat(m, 2 + 4 * size_t(i), v[i]))
            return Refuse(1080, "not a number");
    const uint8_t n = m[26];
    // The message has room for 16 ship numbers whatever the count: 27 + 2 * 16 = 59, where the
    // index bytes begin. A count of 17 would read index bytes as a ship number.
    if (n == 0 || n > 16)
        return Refuse(1080, "count");
    PtrList ships;
    TShip* first = nullptr;
    for (uint8_t i = 0; i < n; ++i) {
        cScriptObject* o = ReplicaObjectByNet(scene, WireU16(m, 27 + 2 * size_t(i)));
        TShip* ship = o ? o->AsShip() : nullptr;
        if (!ship || ships.Contains(ship))
            continue;  // a ship that is gone (or named twice) stays out
        // Entry i of the index bytes belongs to entry i of the numbers, even when earlier ships
        // were skipped; 0 leaves the ship's Index unchanged.
        if (m[59 + i] != 0)
            ship->Index = m[59 + i];
        ships.Add(ship);
        // The first ship found, not necessarily entry 0, stands for the group below: its owner
        // decides whether the camera flies, and it alone is marked LocalPlayerShip.
        if (!first)
            first = ship;
    }
    if (!first)
        return ReplicaOutcome::Refused;
    const Vec3 position{v[0], v[1], v[2]};
    const Vec3 facing{v[3], v[4], v[5]};
    const bool formed = JumpInFormation(scene, ships, position, facing);
    ships.RemoveAll();
    if (!formed)
        return Refuse(1080, "no formation");
    // The own player's ships: the camera goes to meet them.
    if (first->NetPlayer && TacticalNet && TacticalNet->PlayerId(first->NetPlayer) == TacticalNet->LocalPlayerId()) {
        scene->CameraFlyTo(position, facing, 0.75f, false);
        first->LocalPlayerShip = 1;
    }
    return ReplicaOutcome::Applied;
}

}  // namespace

// Creation and jump-in messages are sent to their handlers first; what remains names an existing
// object at offset 2 and is split into device messages, ship motion and the ship switch.
ReplicaOutcome ApplyReplication(TScene* scene, GNetBase& session, const uint8_t* m, size_t size)
{
    const uint16_t type = MessageType(m, size);
    const size_t want = ReplicaSize(type);
    if (want == 0)
        return ReplicaOutcome::NotReplication;
    // The size must match exactly, not just suffice. The code below indexes m without further
    // bounds checks, so this has to stay ahead of every field read.
    if (size != want)
        return Refuse(type, "size");
    // Tested after the type, so that without a scene a foreign message still yields NotReplication
    // and only a replication message yields Refused.
    if (!scene)
        return ReplicaOutcome::Refused;
    if (type == 1061)
        return CreateShip(scene, session, m, size);
    if (type == 1050)
        return ReplicaOutcome::Applied;  // the start of the battle's state: nothing to do
    if (type == 1051 || type == 1052)
        return CreateArea(scene, m, size);
    if (type == 1060)
        return CreateShip(scene, session, m, size);
    if (type == 1064)
        return DeviceState(scene, m);
    if (type == 1080)
        return JumpIn(scene, m);
    if (type == 1062)
        return TShot::ReceiveCraft(scene, m, size) ? ReplicaOutcome::Applied : Refuse(type, "craft");

    // The kinds handled above must not reach this lookup: a creation carries a number that no
    // object has yet, and 1080 has a float at this offset.
    cScriptObject* object = ReplicaObjectByNet(scene, WireU16(m, 2));
    if (DeviceMessage(type)) {
        TDevice* device = object ? object->AsDevice() : nullptr;
        float v = 0.0f;
        if (!device)
            return ReplicaOutcome::Refused;  // a device that is gone: dropped
        switch (type) {
        case 1170:
            if (!WireFloat(m, 4, v))
                return Refuse(type, "not a number");
            device->SetDamage(v);
            break;
        case 1171:
            if (!WireFloat(m, 4, v))
                return Refuse(type, "not a number");
            device->SetReserve(v);
            break;
        case 1260:
            if (m[4] >= RaceCount || m[5] > 1)
                return Refuse(type, "race");
            device->SetScanned(m[4], m[5] != 0);
            break;
        case 1265: device->SetNodeEnabled(m[4] != 0); break;
        case 1172: device->NoteEnergyShutdown(); break;
        case 1173: device->WarnDeviceLost(); break;
        case 1174:
            if (!device->AsWeapon())
                return Refuse(type, "not a weapon");
            device->AsWeapon()->WarnSquadronEmpty();
            break;
        case 1105: device->Remove(); break;
        default: break;
        }
        return ReplicaOutcome::Applied;
    }

    TShip* ship = object ? object->AsShip() : nullptr;
    if (!ship || !ship->UShipPtr)
        return ReplicaOutcome::Refused;  // a ship that is gone: dropped
    // Motion types are recognised by having a motion size, so they need no case in the switch
    // below.
    if (ShipMotionSize(type) != 0)
        return ApplyShipMotion(ship, m, size) ? ReplicaOutcome::Applied : Refuse(type, "motion values");
    float v = 0.0f;
    switch (type) {
    // A ship that is not parked skips the creation, so a repeated message only renews its Index.
    case 1078:
        // A waiting ship enters the battle where it is.
        if (scene->ParkedShips.Contains(ship) && !scene->CreateShip(ship->UShipPtr, true))
            return Refuse(type, "cannot enter");
        if (m[4] != 0)
            ship->Index = m[4];
        break;
    case 1079:
        // A ship taken out of the battle waits outside it again.
        if (scene->ActiveShips.Contains(ship))
            scene->DestroyShip(ship);
        break;
    case 1088: {
        const uint16_t number = WireU16(m, 7);
        // Unlike 1064, a number already in use is refused here. The test comes before the install,
        // so a refusal does not leave a device without a server number on the ship.
        if (number == 0 || ReplicaObjectByNet(scene, number))
            return Refuse(type, "device number");
        TDevice* d = ship->InstallDevice(WireU16(m, 5), m[4]);
        if (!d)
            return Refuse(type, "the device cannot sit in that slot");
        d->AssignObjectId(number);
        break;
    }
    case 1090: {
        // The device at that place of the ship's list takes the server's number.
        int32_t i = m[4];
        // The index counts list steps from First: with three devices 0 to 2 find one, while 3 runs
        // off the end to null and is refused.
        TDevice* d = ship->Devices.First;
        while (d && i-- > 0)
            d = d->Next;
        const uint16_t number = WireU16(m, 5);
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
        const uint32_t id = WireU32(m, 4);
        GPlayerRecord* player = id ? static_cast<GPlayerRecord*>(session.FindPlayer(id)) : nullptr;
        if (id && !player)
            return Refuse(type, "unknown player");
        ship->SetPlayer(player);
        break;
    }
    case 1100:
        // The ship is only marked here; this case neither unlinks nor frees it.
        ship->DelUShip = m[4];
        ship->MarkedForDeletion = 1;
        break;
    case 1110:
        if (m[4] > 5)
            return Refuse(type, "behaviour");
        ship->SetBehaviour(m[4]);
        break;
    case 1130:
        if (!WireFloat(m, 4, v))
            return Refuse(type, "not a number");
        ship->SetEnergyLevel(v);
        break;
    case 1140:
        if (!WireFloat(m, 4, v))
            return Refuse(type, "not a number");
        ship->SetShieldIntegrity(v);
        break;
    case 1160:
        if (!WireFloat(m, 4, v))
            return Refuse(type, "not a number");
        ship->SetDamage(v);
        break;
    case 1190:
        if (!WireFloat(m, 4, v) || v < 0.0f)
            return Refuse(type, "explosion time");
        ship->StartExplosion(v);
        break;
    case 1224: ship->FlakTargets = m[4]; break;
    case 1082: {
        // A model part a script played on the server: forward when on, back when off.
        ByteReader r(m + 4, 51);
        std::string part;
        if (!ReadField(r, 51, part) || m[55] > 1)
            return Refuse(type, "part");
        // The flag at byte 55, right after the name field (4 + 51), is passed inverted: 1 gives
        // false for forward, 0 gives true for back.
        ship->SetPartState(part.c_str(), m[55] == 0, false, 0.0f);
        break;
    }
    case 1228:
        // 255 means known to everyone and is tested before the race range; the values between
        // RaceCount and 254 are refused.
        if (m[4] == 255)
            ship->MakeFullyKnown();
        else if (m[4] < RaceCount)
            ship->RevealToRace(m[4]);
        else
            return Refuse(type, "race");
        break;
    // The docking steps, run on the client's copy in the server's order.
    case 1191: ship->ShowAttachPointEffects(); break;
    case 1290:
    case 1350: {
        TShip* other = nullptr;
        ShipGuide* guide = nullptr;
        if (!GuideOf(scene, m, other, guide))
            return Refuse(type, "ship or guide");
        // GuideOf has already checked the index for both types; attaching takes the index itself,
        // docking out the guide it points to.
        if (type == 1290)
            ship->AttachToPoint(other, m[6]);
        else
            ship->DockOut(other, guide);
        break;
    }
    case 1300: ship->AttachToDockTarget(); break;
    case 1310: ship->OnArriving(); break;
    case 1320: ship->MoveToDockInner(); break;
    case 1330: ship->OnDocked(); break;
    case 1340: ship->PlayDockEffect(); break;
    case 1360: ship->MoveToDockOuter(); break;
    case 1370: ship->Undock(); break;
    case 1230:
    case 1240:
    case 1250: {
        const uint8_t race = m[4];
        // The race indexes the ship's arrays below, so it is checked for all three types before
        // any of them is written.
        if (race >= RaceCount)
            return Refuse(type, "race");
        // The letter matters only when the ship is detected (m[5] not 0). Otherwise it is neither
        // checked nor stored, and the ship keeps its earlier letter for that race.
        if (type == 1230 && m[5] && m[6] > ShipLetterCount)
            return Refuse(type, "letter");
        if (type == 1230) {
            ship->Detected[race] = m[5];
            if (m[5])
                ship->Letters[race] = m[6];
        } else if (type == 1240) {
            // Stored as a signed byte, so 255 on the wire becomes -1, whereas Scanned below keeps
            // only zero or not zero.
            ship->Identified[race] = int8_t(m[5]);
        } else {
            ship->Scanned[race] = m[5] != 0;
        }
        break;
    }
    // Reached by a type that has a known size but no case above: giving a new kind a size is not
    // enough to have it applied.
    default: return ReplicaOutcome::NotReplication;
    }
    return ReplicaOutcome::Applied;
}

// Takes a player's ships out of his hands and marks them for deletion, both those in the battle
// and those waiting outside; a null scene or player does nothing.
void ForgetDepartedPlayerShips(TScene* scene, const GPlayerRecord* player)
{
    if (!scene || !player)
        return;
    for (ShipList* list : {&scene->ActiveShips, &scene->ParkedShips})
        for (TShip* s = list->First; s; s = s->ListNext)
            if (s->NetPlayer == player && !s->MarkedForDeletion) {
                // The owner is cleared so that the ship no longer refers to the player's record.
                // The ship is marked rather than taken off its list, which lets the loop go on
                // through ListNext.
                s->BindPlayer(nullptr);
                s->MarkedForDeletion = 1;
                s->DelEvent = 1;
            }
}
