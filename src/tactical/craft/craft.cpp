// The crafts a shot flies: making the craft ship at a launch, boats between ships, the craft's
// CLOSING order, sending it home, re-targeting it, a striking craft, a craft turned into a boat, and
// the messages by which the server passes these to the clients.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "script/core/script.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

UEntity* FirstLocation(const TScene* scene)
{
    return scene && scene->Locations.First ? static_cast<UEntity*>(scene->Locations.First->Item) : nullptr;
}

// A persistent craft ship of the class under the battle's first place: behaviour 3, default devices,
// no race. None, with a log line, when the class is unknown or has no mesh.
UShip* MakeCraftShip(TScene* scene, int32_t craftClass)
{
    UEntity* place = FirstLocation(scene);
    const UShipClass* cls = TheUniverse ? TheUniverse->ShipClass(craftClass) : nullptr;
    if (!place || !cls || !cls->Mesh[0]) {
        LogPrint("TShot: craft class %d is unknown or has no mesh; no craft is launched\n", int(craftClass));
        return nullptr;
    }
    auto* ship = new UShip();
    ship->InitKind();
    ship->SetKey("");
    if (!ship->SetShipClass(craftClass)) {
        ship->Delete();
        return nullptr;
    }
    ship->Behaviour = 3;
    ship->SetParent(place, 0);
    if (!ship->PrepareTree()) {
        ship->Delete();
        return nullptr;
    }
    ship->InstallDefaultDevices();
    return ship;
}

// The tactical craft for the persistent one: set up in the scene, deleted with its universe ship.
TShip* MakeCraft(TScene* scene, UShip* ship)
{
    auto* t = new TShip();
    if (!t->SetupAttachPoints(scene, ship, true)) {
        // A set-up that failed at the model has taken the universe ship already, and deletes it with
        // itself; one that failed before has not.
        const bool taken = t->UShipPtr == ship;
        delete t;
        if (!taken)
            ship->Delete();
        return nullptr;
    }
    // The model is prepared at once (its radius and pick volume); behaviour 3 gives the craft's flags.
    t->Prepare();
    return t;
}

// A boat of the class from the ship to the target, or from nowhere to the ship without a target
// (scripts' "sendTransport", and a client's copy of the server's boat, traffic or crew craft). The
// ship's transport race is the boat's, as the traffic's crafts take it, so that a client's copy of any
// of them has the server's race. A client's copy takes the server's number, which must be free.
TShip* LaunchTransportBoat(TShip* ship, TShip* target, int32_t boatClass, uint32_t objectNumber)
{
    TShotPool* pool = ship ? ShotPoolOf(ship->Scene) : nullptr;
    if (!pool || (objectNumber != 0 && ReplicaObjectByNet(ship->Scene, uint16_t(objectNumber))))
        return nullptr;
    TShot* boat = pool->Get();
    if (!boat->InitTransportCraft(ship->Scene, target ? ship : nullptr, target ? target : ship, boatClass,
                                  ship->TransportRace) ||
        !boat->Body) {
        pool->Put(boat);
        return nullptr;
    }
    if (objectNumber != 0)
        boat->Body->AssignObjectId(objectNumber);
    return boat->Body;
}

const bool BoatsRegistered = [] {
    TShip::BoatLauncher = LaunchTransportBoat;
    return true;
}();

}  // namespace

// ---- making crafts ------------------------------------------------------------------------------------------

bool TShot::CreateCraft()
{
    (void)BoatsRegistered;
    UShip* u = MakeCraftShip(SceneOf, Travel.C);
    if (!u)
        return false;
    TShip* craft = MakeCraft(SceneOf, u);
    if (!craft)
        return false;
    Body = craft;
    craft->CarrierShot = this;
    craft->CraftKind = WEnd.A;
    if (Travel.A == ShotKind::TravelMecha)
        SceneOf->MechaBombs.Add(static_cast<cScriptObject*>(craft));
    if (Ship) {
        if (Ship->UShipPtr && Ship->UShipPtr->Race)
            u->SetRace(Ship->RaceIndex());
        craft->BindPlayer(Ship->NetPlayer);
        std::copy(&Ship->CivColors[0][0], &Ship->CivColors[0][0] + 8, &craft->CivColors[0][0]);
    }
    // The craft's weapons: the first and the last other non-point-defence weapons, the last point
    // defence weapon.
    for (TDevice* d = craft->Devices.First; d; d = d->Next) {
        TWeapon* w = d->AsWeapon();
        const UDeviceType* type = w ? w->Type() : nullptr;
        if (!type)
            continue;
        if (type->Weapon.Purpose[5])
            FlakWeapon = w;
        else if (!PrimWeapon)
            PrimWeapon = w;
        else
            SecWeapon = w;
    }
    craft->UpdateEnergyAndEngine();
    return true;
}

bool TShot::InitTransportCraft(TScene* scene, TShip* from, TShip* to, int32_t craftClass, int32_t race)
{
    if (!scene || !to || !AttachToScene(scene))
        return false;
    Ship = from;
    Target = to;
    Start.A = ShotKind::StartDock;
    Travel.A = ShotKind::TravelCraft;
    Travel.C = craftClass;
    WEnd.A = ShotKind::EndTransport;
    Precision = DamBonus = DamFact = 1.0f;
    if (!from)
        NoSDel = 1;
    if (!CreateCraft())
        return false;
    const int32_t r = race >= 0 && race < RaceCount ? race : to->RaceIndex();
    if (Body->UShipPtr && r >= 0)
        Body->UShipPtr->SetRace(r);
    // The clients make their copy now, before anything the craft does on its way is sent about it.
    SendBoatLaunch(from ? from : to, from ? to : nullptr, craftClass, Body);
    if (from) {
        if (!StartPhase())
            return false;
    } else {
        // Placed at random around the destination: it travels at once.
        Vec3 dir;
        RandomUnitVector(dir);
        const float near = 1.5f * to->Radius();
        const float far = TheUniverse ? std::max(near, TheUniverse->Cats.Ranges[2].Upper) : near;
        const Vec3 at = to->Position() + dir * (near + (far - near) * RandUnit());
        Body->SetPosition(at, Vec3{RandUnit() * 360.0f - 180.0f, 0.0f, 0.0f});
        WorldPos = StartPos = at;
        StartPosFixed = 1;
        Travelled = 1;
        if (!StartTravel())
            return false;
    }
    Initialized = 1;
    RadioTime = 3.0f + 3.0f * VisualRandUnit();
    return true;
}

// ---- control ----------------------------------------------------------------------------------------------

void TShot::SetCraftTarget(TShip* object, int32_t value)
{
    if (!Body)
        return;
    ShipState& st = Body->State;
    if (object && object != Body) {
        st.ClosingCount = 1;
        ClosingRule& c = st.Closings[0];
        c = ClosingRule{};
        c.Mode = 2;
        c.Strength = 1.0f;
        c.Ship = object;
        c.Range = std::clamp(value, 1, 5);
        if (!Body->EngineInUse())
            Body->UpdateEnergyAndEngine();
    } else {
        st.ClosingCount = 0;
    }
    if (NetIsServer())
        TacticalMessage(1272, Body).Object(object).U8(uint8_t(value)).ServerSend();
}

bool TShot::Cancel()
{
    if (Cancelling)
        return true;
    Drop(StartEffect);
    Drop(TravelEffect);
    Drop(EndEffect);
    Ending = 0;
    SetTarget(nullptr);
    if (Start.A == ShotKind::StartMecha) {
        if (!Body)
            return false;
        SetCraftTarget(Ship, 2);
    }
    if (!Body)
        return false;
    Cancelling = 1;
    return UpdateCancel(true);
}

bool TShot::Retarget(TShip* ship)
{
    if (!Body)
        return false;
    Cancel();
    if (ship) {
        SetTarget(ship);
        Cancelling = 0;
        Body->BeginDockOut(nullptr, nullptr);
        Starting = 0;
        Travelling = 0;
        Travelled = 0;
        if (!StartPhase())
            return false;
        if (NetIsServer())
            TacticalMessage(1273, Body).Object(ship).ServerSend();
    }
    return true;
}

bool TShot::Strike()
{
    if (!Body)
        return false;
    if (WEnd.A == ShotKind::EndDirect && Target)
        Target->ShieldHit(this, nullptr);
    if (WEnd.A != ShotKind::EndDirect && WEnd.A != ShotKind::EndArea)
        return true;
    if (NetIsServer())
        TacticalMessage(1280, Body).ServerSend();
    TShip* craft = Body;
    const Vec3 at = craft->Position();
    ForgetCraft();
    craft->DelEvent = 5;
    craft->DelUShip = 1;
    craft->MarkedForDeletion = 1;
    craft->SObject::Enabled = false;
    Drop(TravelEffect);
    Travelling = 0;
    WorldPos = at;
    if (WEnd.C != 0 && SceneOf->Owner) {
        EndEffect = Spawn(WEnd.C, WEnd.D, at, true);
        if (!EndEffect)
            return false;
    }
    return Arrive();
}

void TShot::Finish(TShip* object)
{
    Travel.A = ShotKind::TravelCraft;
    WEnd.A = ShotKind::EndTransport;
    if (Body)
        Body->CraftKind = ShotKind::EndTransport;
    if (Weapon) {
        Weapon->Shots.Remove(this);
        Weapon = nullptr;
    }
    Count = 0;
    SetTarget(object);
    Cancelling = 0;
    if (Body && Body->State.Docking == 0)
        NoSDel = 1;
    if (NetIsServer() && Body)
        TacticalMessage(1274, Body).Object(object).ServerSend();
}

void TShot::ForgetCraft()
{
    if (Body && Body->CarrierShot == this)
        Body->CarrierShot = nullptr;
    if (Body && SceneOf)
        SceneOf->MechaBombs.Remove(static_cast<cScriptObject*>(Body));
    Body = nullptr;
    PrimWeapon = SecWeapon = FlakWeapon = nullptr;
}

// ---- messages ----------------------------------------------------------------------------------------------

bool TShot::ReceiveCraft(TScene* scene, const uint8_t* m, size_t size)
{
    if (!scene || !m || size != CraftMessageSize)
        return false;
    cScriptObject* w = SceneObjectByNet(scene, WireU16(m, 2));
    TWeapon* weapon = w ? w->AsWeapon() : nullptr;
    const uint16_t number = WireU16(m, 4);
    const int32_t stage = m[7];
    if (!weapon || number == 0 || ReplicaObjectByNet(scene, number) || stage > 5 || m[6] > 1 || m[12] > 1) {
        LogPrint("TShot: a craft of a launcher (%u) is refused\n", unsigned(WireU16(m, 2)));
        return false;
    }
    TShip* dock = nullptr;
    if (const uint16_t d = WireU16(m, 8)) {
        cScriptObject* o = SceneObjectByNet(scene, d);
        dock = o ? o->AsShip() : nullptr;
        if (!dock || m[10] >= dock->GuideCount)
            return false;
    }
    float values[6];
    for (int i = 0; i < 6; ++i) {
        std::memcpy(&values[i], m + 13 + 4 * i, 4);
        if (!std::isfinite(values[i]))
            return false;
    }
    // The launch as the server's launch message would replay it: no turret, the weapon's target, the
    // craft's number, the weapon's rounds as they are and the craft's count.
    uint8_t launch[LaunchMessageSize] = {};
    std::memcpy(launch, m, 4);
    const uint16_t target =
        weapon->EngagedTarget && weapon->EngagedTarget->AsShip() ? uint16_t(NetNumber(weapon->EngagedTarget)) : 0;
    launch[5] = uint8_t(target);
    launch[6] = uint8_t(target >> 8);
    const float one = 1.0f;
    std::memcpy(launch + 10, &one, 4);
    std::memcpy(launch + 15, &one, 4);
    launch[19] = m[4];
    launch[20] = m[5];
    const uint32_t ammo = uint32_t(std::max(0, weapon->Ammo()));
    std::memcpy(launch + 21, &ammo, 4);
    std::memcpy(launch + 25, m + 37, 4);
    TShotPool* pool = ShotPoolOf(scene);
    TShot* shot = pool->Get();
    if (!shot->Launch(weapon, launch, sizeof launch) || !shot->Body) {
        pool->Put(shot);
        return false;
    }
    TShip* craft = shot->Body;
    ShipState& st = craft->State;
    if (dock) {
        // The craft holds the guide of its dock target; a ship the client still had there leaves it.
        ShipGuide& guide = dock->Guides[m[10]];
        if (guide.Ship && guide.Ship != craft)
            dock->UndockFromPoint(&guide);
        guide.Ship = craft;
        guide.Breached = m[11];
        st.DockTarget = dock;
        st.DockGuide = m[10];
    }
    st.Launching = m[12];
    craft->SetPosition(Vec3{values[0], values[1], values[2]}, Vec3{values[3], values[4], values[5]});
    craft->SObject::Enabled = m[6] != 0;
    // From stage 2 on the craft's model hangs below its dock target's.
    if (dock && stage >= 2)
        craft->AttachToDockTarget();
    st.Docking = stage;
    // A craft out in space flies on: its shot travels.
    if (craft->SObject::Enabled && stage == 0 && shot->Starting) {
        shot->Starting = 0;
        if (!shot->Travelled)
            shot->StartTravel();
    }
    return true;
}

bool TShot::ReceiveCraftMessage(TScene* scene, uint16_t type, const uint8_t* m, size_t size)
{
    const size_t need = type == 1272 ? 7 : type == 1280 ? 4 : 6;
    if (!scene || !m || size < need || (type != 1272 && type != 1273 && type != 1274 && type != 1280)) {
        LogPrint("TShot: a craft message %u of %zu bytes is refused\n", unsigned(type), size);
        return false;
    }
    cScriptObject* c = SceneObjectByNet(scene, WireU16(m, 2));
    TShip* craft = c ? c->AsShip() : nullptr;
    TShot* shot = craft ? craft->CarrierShot : nullptr;
    if (!shot) {
        LogPrint("TShot: a craft message %u for a ship that is no craft is refused\n", unsigned(type));
        return false;
    }
    TShip* object = nullptr;
    if (type != 1280) {
        const uint16_t number = WireU16(m, 4);
        cScriptObject* o = SceneObjectByNet(scene, number);
        object = o ? o->AsShip() : nullptr;
        if (number && !object) {
            LogPrint("TShot: a craft message %u names an unknown ship\n", unsigned(type));
            return false;
        }
    }
    switch (type) {
    case 1272: shot->SetCraftTarget(object, m[6]); break;
    case 1273: shot->Retarget(object); break;
    case 1274: shot->Finish(object); break;
    default: shot->Strike(); break;
    }
    return true;
}
