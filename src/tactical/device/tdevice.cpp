// The tactical device: placement on the ship, activity and enabling, damage, reserve and repair, the
// condition hysteresis, the lost-device warnings and the script properties.
#include "tactical/device/tdevice.h"

#include <algorithm>
#include <string>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "engine/scene/mesh_object.h"
#include "engine/ship/ship_model.h"
#include "script/core/script.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/leave_notice.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Guards the per-race arrays of the device, which are indexed directly with the number given.
bool ValidRace(int32_t race) { return race >= 0 && race < RaceCount; }

bool LocalPlayerRace(const TShip* ship) { return ship && TheUniverse && ship->RaceIndex() == TheUniverse->PlayersRace; }

}  // namespace

TDevice::TDevice() { Kind = NodeKind::Device; }

void TDevice::LeaveBattle()
{
    // The flag lets the explicit call and the one in the destructor both happen while the
    // references are released once. It is set before the release, so a nested call returns here.
    // AttachTo also reads it to refuse a device that is leaving.
    if (LeftBattle || !Scene)
        return;
    LeftBattle = 1;
    Scene->ReleaseReferences(this);
}

TDevice::~TDevice()
{
    // References held by the scene go first, while the device and its links to ship and record are
    // still intact.
    LeaveBattle();
    if (MeshObject) {
        SObject::Release(MeshObject);
        MeshObject = nullptr;
    }
    UDeviceType* type = Type();
    if (UDev && type) {
        // Carried weapons are left out of the ship's device points; for the others HPmax is taken
        // off and the sum is held at 0 or more.
        if (Ship && !(Category == DeviceWeapon && type->Weapon.Carried != 0.0f))
            Ship->DevPointsRemain = std::max(0.0f, Ship->DevPointsRemain - type->HPmax);
        // The universe record can outlive this object, so its battle state is reset: off, lowest
        // repair priority, and no analysis for the races that had scanned it here.
        UDev->Active = 0;
        UDev->RepairPriority = 1;
        for (int32_t race = 0; race < RaceCount; ++race)
            if (Scanned[race])
                UDev->Analysed[race] = 0;
    }
    if (Ship) {
        // Takes back exactly what Init added to the ship's reserve capacity for a support device.
        if (Category == DeviceSupport && type)
            Ship->Energy.ReserveCapacity -= type->Support.MaxReserve;
        Ship->ForgetDevice(this);
        Ship->Devices.Remove(this);
        Ship->DropDeviceModels();
    }
}

const char* TDevice::DisplayName() const
{
    const UDeviceType* type = Type();
    return type ? type->Text : "";
}

const char* TDevice::Name() const
{
    const UDeviceType* type = Type();
    return type ? type->Key : "";
}

UEntity* TDevice::UniverseObject() { return UDev; }

// ---- placement -------------------------------------------------------------------------------------------

bool TDevice::Init(TShip* ship, UDevice* device)
{
    // Refused before anything is linked, so a failed Init leaves the ship's lists untouched.
    if (!ship || !device || !device->Type)
        return false;
    // The id is assigned before the activation at the end of Init, which can already send a
    // message about this device.
    if (NetIsServer())
        AssignObjectId(0);
    TScene* scene = ship->Scene;
    SObject::Init(scene, ship, NodeKind::Device);
    Scene = scene;
    if (scene)
        scene->ScriptObjects.Add(static_cast<cScriptObject*>(this));
    Ship = ship;
    ship->Devices.Append(this);
    UDeviceType* type = device->Type;
    Category = type->Category;
    UDev = device;
    Mount = ship->MountForSlot(device->Index);
    // Weapons get no mesh here. For other devices the mesh needs a named model, a mount with a
    // matrix and a scene with DS set; without them MeshObject stays empty and the device works
    // without it.
    if (Category != DeviceWeapon && type->Mesh[0] && Mount && Mount->MatrixCount > 0 && scene && scene->DS) {
        auto* mesh = new SMeshObject();
        if (mesh->InitByName(scene, type->Mesh, ship, NodeKind::DeviceMesh)) {
            mesh->InheritAlpha = true;
            mesh->EnvMap = scene->SharedEnvMap;
            mesh->ShadowMap = scene->SharedShadowMap;
            mesh->Local = Mount->Matrices[0];
            mesh->Dirty = true;
            MeshObject = mesh;
            // The ship's box grows to hold the device's mesh where it sits.
            if (mesh->Mesh)
                ship->FitFrustum(mesh->Mesh->BoxMatrix * Mount->Matrices[0]);
        } else {
            delete mesh;
        }
    }
    if (Category == DeviceSupport)
        ship->Energy.ReserveCapacity += type->Support.MaxReserve;
    IsIonizer = type->Ionizer[2] > 0.0f || type->Ionizer[3] > 0.0f || type->Ionizer[4] > 0.0f;
    if (type->Sets[81])
        ship->LongRangeDevice = this;
    // A new battle starts with a full reserve. While a saved game loads, the stored value must be
    // kept, so it is not overwritten.
    if (Category == DeviceSupport && !(TheUniverse && TheUniverse->LoadingGame))
        device->Reserve = type->Support.MaxReserve;
    Enabled = 1;
    // SetActive ignores a call that changes nothing, so a device recorded as on is first marked
    // off and then switched on through it, which gives it the effect, message and event of a real
    // activation. Enabled is set before, because SetActive refuses a disabled device.
    const bool wasActive = device->Active != 0;
    device->Active = 0;
    if (wasActive || type->Automatic || type->DefActive)
        SetActive(true, false);
    return true;
}

void TDevice::Remove()
{
    // The screen and the clients are told while the device still exists, since both are handed the
    // object itself.
    if (ShipConfigScreen)
        ShipConfigScreen->OnDeviceChanged(this);
    if (Scene && Scene->ScriptEvents)
        TacticalMessage(1105, this).ServerSend();
    // The record is copied to a local because members cannot be read after delete this. It is
    // deleted last, as the destructor still writes to it.
    UDevice* device = UDev;
    delete this;
    if (device)
        device->Delete();
}

// ---- activity --------------------------------------------------------------------------------------------

bool TDevice::SetActive(bool on, bool request)
{
    // When the change does not apply on this side, the block is skipped and the call just forwards
    // the request, yet still returns true. So true means switched or asked for, not always
    // switched.
    if (NetApplies(request)) {
        // Any applied switch, even one that changes nothing, clears the mark that
        // NoteEnergyShutdown sets.
        EnergyOff = 0;
        if (!UDev || on == (UDev->Active != 0))
            return false;
        // Only switching on can be refused: by a disabled device, by the ship's condition or by
        // the device's own. Switching off works in any condition.
        if (on && (!Enabled || (Ship && Ship->State.Condition > 0) || Condition > 0))
            return false;
        UDev->Active = on;
        const UDeviceType* type = Type();
        if (Category != DeviceShield && type && Scene && Ship) {
            const EffectRef& efx = on ? type->OnEfx : type->OffEfx;
            if (efx.Id != 0)
                Scene->AddEffect(efx.Id, 1.0f, &Ship->WorldPos, nullptr);
        }
    }
    TacticalMessage(3060, this).U8(on).Replicate(request);
    // The script hears of the switch only where it was applied, not where it was just requested.
    if (Scene && Scene->ScriptEvents && ActivateEventsEnabled && Ship && NetApplies(request)) {
        ScriptArgs args;
        args.SetVar("device", IdValue(this));
        RaiseShipEvent(Ship, &args, on ? "DeviceActivated" : "DeviceDeactivated", -1, nullptr);
    }
    return true;
}

bool TShield::SetActive(bool on, bool request)
{
    const bool done = TDevice::SetActive(on, request);
    // Integrity is dropped only after a real switch to off on the side that applies it; a refused
    // or unchanged call leaves it as it was.
    if (done && !on && NetApplies(request))
        Integrity = 0.0f;
    return done;
}

bool TEngine::SetActive(bool on, bool request)
{
    // Tested here as well as in the base method, because the jump branch below spends energy
    // before the base method would be reached.
    if (!UDev || on == (UDev->Active != 0))
        return false;
    const UDeviceType* type = Type();
    if (on) {
        if ((Ship && Ship->State.Condition > 0) || Condition > 0)
            return false;
        // A jump engine is not left switched on. Activating it pays the energy, asks the ship for
        // a micro jump and returns false, so for this engine false does not mean that the jump was
        // refused.
        if (type && type->Engine.Jump) {
            // A client only passes the wish to the server, which makes the checks and pays the
            // cost.
            if (NetIsClient()) {
                TacticalMessage(3060, this).U8(1).Replicate(true);
                return false;
            }
            if (!Ship || !Ship->CanMicroJump(this))
                return false;
            if (Scene && Scene->ScriptEvents && ActiveMissionScript) {
                ScriptArgs args;
                args.SetVar("ship", IdValue(Ship));
                // A nonzero answer from the script forbids the jump. It is asked before any energy
                // is taken, so a forbidden jump costs nothing.
                if (ActiveMissionScript->RaiseEvent(&args, "MicroJumping", true) != 0.0f)
                    return false;
            }
            Ship->DrawReserve(type->EnergyIn);
            Ship->ReduceEnergyLevel(type->Crisis);
            Ship->MicroJumpRequested = 1;
            return false;
        }
    }
    // The ship's engine changes only once the switch itself went through: a refused engine (one a
    // script disabled) leaves the running engine on and in place.
    if (!TDevice::SetActive(on, request))
        return false;
    if (Ship) {
        // Saved before the engine in place changes. Going from A to B, the nested call that
        // switches A off stores A here again and clears EngineDevice, and then B is put in place.
        // Putting B in place first would make that nested call record B as the latest engine.
        Ship->LatestEngine = Ship->EngineDevice;
        if (on) {
            if (Ship->EngineDevice && Ship->EngineDevice != this)
                Ship->EngineDevice->SetActive(false, false);
            Ship->EngineDevice = this;
            if (type)
                Ship->ReduceEnergyLevel(type->Crisis);
        } else if (Ship->EngineDevice == this) {
            // Only the engine in place clears the slot; switching off another engine leaves the
            // current one where it is.
            Ship->EngineDevice = nullptr;
        }
    }
    return true;
}

bool TShield::Init(TShip* ship, UDevice* device)
{
    if (!TDevice::Init(ship, device))
        return false;
    // Set after the base Init, which registers the node as a plain device.
    Kind = NodeKind::Shield;
    return true;
}

bool TEngine::Init(TShip* ship, UDevice* device)
{
    if (!TDevice::Init(ship, device))
        return false;
    Kind = NodeKind::Engine;
    return true;
}

// ---- setters -----------------------------------------------------------------------------------------------

void TDevice::SetEnabled(bool value, bool request)
{
    if (NetApplies(request)) {
        if (Enabled == uint8_t(value))
            return;
        Enabled = value;
        // Disabling also switches the device off, but enabling it again does not switch it back
        // on.
        if (!value)
            SetActive(false, false);
    }
    TacticalMessage(3062, this).U8(value).Replicate(request);
}

void TDevice::SetTargeted(int32_t race, bool value, bool request)
{
    if (!ValidRace(race))
        return;
    if (NetApplies(request)) {
        if (Targeted[race] == uint8_t(value))
            return;
        Targeted[race] = value;
    }
    TacticalMessage(3070, this).U8(uint8_t(race)).U8(value).Replicate(request);
}

namespace {

// The race slot a ship marks devices with: its player's slot in a network session, else its race.
int32_t MarkingSlot(const TShip* ship)
{
    if (!ship)
        return -1;
    // In a network session the slot belongs to the player, so two ships of one race can mark
    // separately. A ship without a player gives -1, and SetTargetedFor then does nothing while
    // IsTargetedBy answers no.
    if (TacticalNet)
        return ship->NetPlayer ? TacticalNet->PlayerSlot(ship->NetPlayer) : -1;
    return ship->RaceIndex();
}

}  // namespace

void TDevice::SetTargetedFor(const TShip* ship, bool value, bool request)
{
    const int32_t slot = MarkingSlot(ship);
    if (slot >= 0)
        SetTargeted(slot, value, request);
}

bool TDevice::IsTargetedBy(const TShip* ship) const
{
    const int32_t slot = MarkingSlot(ship);
    return ValidRace(slot) && Targeted[slot] != 0;
}

void TDevice::SetScanned(int32_t race, bool value)
{
    // The destructor reads these flags to decide whose analysis to withdraw from the record.
    if (!ValidRace(race) || Scanned[race] == uint8_t(value))
        return;
    Scanned[race] = value;
    TacticalMessage(1260, this).U8(uint8_t(race)).U8(value).ServerSend();
}

void TDevice::SetNodeEnabled(bool value)
{
    // This is the scene node's own Enabled, a different field from the device's Enabled that
    // SetEnabled changes and SetActive checks.
    if (SObject::Enabled == value)
        return;
    SObject::Enabled = value;
    TacticalMessage(1265, this).U8(value).ServerSend();
}

void TDevice::SetRepairPriority(int32_t priority, bool request)
{
    // Brought into 1 to 3 before the comparison, so 0 becomes 1 and 7 becomes 3, and a 7 sent to a
    // device already at 3 changes nothing.
    priority = priority <= 1 ? 1 : priority > 2 ? 3 : 2;
    if (NetApplies(request)) {
        if (!UDev || UDev->RepairPriority == priority)
            return;
        UDev->RepairPriority = priority;
    }
    TacticalMessage(3080, this).U8(uint8_t(priority)).Replicate(request);
}

void TDevice::SetDamage(float points)
{
    const UDeviceType* type = Type();
    if (!type)
        return;
    float most = type->HPmax;
    // A class with hull regeneration caps the damage at 99 percent: with HPmax 200 the most is
    // 198. The ratio then stays below 1, so damage set here does not bring the device to the
    // destroyed condition.
    if (Ship && Ship->Class() && Ship->Class()->HPregen > 0.0f)
        most = 0.99f * type->HPmax;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    points = std::clamp(points, 0.0f, std::max(0.0f, most));
    if (UDev->Damage == points)
        return;
    UDev->Damage = points;
    // Only marked here. Update sends the latest value at the next cursor tick, so several hits in
    // between cost one message.
    DamageDirty = 1;
}

void TDevice::SetReserve(float value)
{
    const UDeviceType* type = Type();
    if (!type)
        return;
    value = std::clamp(value, 0.0f, std::max(0.0f, type->Support.MaxReserve));
    if (UDev->Reserve == value)
        return;
    UDev->Reserve = value;
    ReserveDirty = 1;
}

bool TDevice::CanRepair() const
{
    const UDeviceType* type = Type();
    if (!type || IsLauncher() || type->RepairHP <= 0.0f)
        return false;
    // Both ends are excluded: an undamaged device needs no repair, and one at full damage is
    // beyond it.
    if (UDev->Damage <= 0.0f || UDev->Damage >= type->HPmax)
        return false;
    return RepairDisabTime <= 0.0f;
}

void TDevice::Repair(float amount)
{
    // Update takes one off per energy tick, so the device counts as under repair until the second
    // tick after the last call.
    Repairing = 2;
    if (Ship && Scene && Ship->Race())
        amount *= Scene->RepairFactorOf(Ship->RaceIndex());
    RepairAmount = amount;
    // A client keeps only the mark and the amount; the damage itself changes on the other side and
    // arrives by message.
    if (NetIsClient() || !UDev)
        return;
    SetDamage(UDev->Damage - amount);
    // Repairs are the repair skill's experience.
    if (Ship) {
        // The credit is one hundredth of the amount after the race's factor, so 50 points add 0.5
        // to the crew's points and to the ship's counter.
        Ship->CrewPoints[2] += amount * 0.01f;
        Ship->RepairCounter += amount * 0.01f;
    }
}

void TDevice::NoteEnergyShutdown()
{
    // This records the reason and does not switch anything off. SetActive clears the mark, so it
    // has to be set after the device has been switched off.
    EnergyOff = 1;
    if (LocalPlayerRace(Ship))
        RaiseShipWarning(Ship, 12);
    TacticalMessage(1172, this).ServerSend();
}

// ---- condition ------------------------------------------------------------------------------------------------

int32_t TDevice::UpdateCondition()
{
    const int32_t before = Condition;
    const UDeviceType* type = Type();
    if (!type || !UDev)
        return before;
    // A type without hit points counts as undamaged, which also avoids dividing by zero.
    Damage = type->HPmax > 0.0f ? UDev->Damage / type->HPmax : 0.0f;
    const EnergySystemDef* rules = TheUniverse ? &TheUniverse->EnergySystem : nullptr;
    const float reactivate = rules ? rules->DevReactivateLimit : 0.0f;
    const float disable = rules ? rules->DevDisableLimit : 1.0f;
    // The exact comparison works because SetDamage limits the damage to HPmax itself, and a value
    // divided by itself is 1.
    if (Damage == 1.0f) {
        Condition = DeviceDestroyed;
    } else if (Damage < reactivate) {
        // Between the two limits the old condition stays. With limits 0.3 and 0.6, a working
        // device at 0.5 keeps working and fails at 0.65; repaired to 0.4 it is still disabled, and
        // it works again below 0.3. This keeps it from flickering around one limit.
        Condition = DeviceWorking;
        DisabCounted = 0;
    } else if (Condition == DeviceWorking && Damage >= disable) {
        Condition = DeviceDisabled;
    }
    // The marks are wiped only on the step into destruction, not on each later call.
    if (Condition == DeviceDestroyed && before != DeviceDestroyed)
        std::fill(std::begin(Targeted), std::end(Targeted), 0);
    return before;
}

void TDevice::Update(float dt)
{
    // While the ship's node is off the whole device stands still, including the repair timer and
    // the unsent changes.
    if (!Ship || !Ship->SObject::Enabled)
        return;
    SObject::Update(dt);
    if (RepairDisabTime > 0.0f)
        RepairDisabTime -= dt;
    if (Scene && Scene->EnergyTick) {
        if (Repairing != 0)
            --Repairing;
        // Clients work out the condition too, from the damage they know, but the warnings and the
        // forced switch-off below are left to the other side.
        const int32_t before = UpdateCondition();
        if (!NetIsClient()) {
            // The warning must come before the switch-off below, because WarnDeviceLost asks
            // IsActive to learn whether the device was in use when it failed.
            if (before == DeviceWorking && Condition != DeviceWorking)
                WarnDeviceLost();
            const UDeviceType* type = Type();
            // A device tied to a manoeuvre stays on only while the ship flies that very manoeuvre;
            // a type with 0 is not tied to any.
            const bool maneuverOff = type && type->Maneuver != 0 && Ship->State.Maneuver != type->Maneuver;
            if (IsActive() && (Ship->State.Condition >= 1 || Condition > 0 || maneuverOff))
                SetActive(false, false);
        }
        // Both unit indexes are checked because they address the distance table, and 0 is not a
        // usable index. Each energy tick adds the entry for the distance, so a ship of another
        // race in category 3 gains Ionizer[3].
        if (IsIonizer && IsActive() && Ship->AIUnitIndex > 0 && Ship->AIUnitIndex < AIUnitCount && Scene)
            for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
                if (s == Ship || s->AIUnitIndex <= 0 || s->AIUnitIndex >= AIUnitCount ||
                    s->RaceIndex() == Ship->RaceIndex())
                    continue;
                const int32_t range = Scene->DistanceCategory[Ship->AIUnitIndex][s->AIUnitIndex];
                if (range >= 1 && range <= 5)
                    s->Ionization += Type()->Ionizer[range];
            }
        if (MeshObject) {
            if (Ship->Animating && IsActive())
                MeshObject->SetPartState("def", false, false, 5.0f);
            else
                MeshObject->SetPartSpeed("def", 5.0f);
        }
    }
    if (Scene && Scene->CursorTick) {
        // Many changes between two cursor ticks go out as one message with the current value.
        // Clearing the mark afterwards keeps an unchanged value from being sent again.
        if (DamageDirty && UDev) {
            TacticalMessage(1170, this).F32(UDev->Damage).ServerSend();
            DamageDirty = 0;
        }
        if (ReserveDirty && UDev) {
            TacticalMessage(1171, this).F32(UDev->Reserve).ServerSend();
            ReserveDirty = 0;
        }
    }
}

// ---- lost-device warnings ----------------------------------------------------------------------------------------

void TDevice::WarnDeviceLost()
{
    if (!Ship || !Ship->Warnings)
        return;
    const UDeviceType* type = Type();
    if (!type)
        return;
    const bool ownRace = LocalPlayerRace(Ship);
    // Read at the start, since the warnings differ for a device that was running and one that was
    // idle.
    const bool wasActive = IsActive();
    switch (Category) {
    case DeviceWeapon:
        if (ownRace) {
            // Starts with the purposes of the lost weapon, and the other working weapons strike
            // off those they also serve. If it had purposes 1 and 3 and another weapon serves 1,
            // only warning 52 for purpose 3 is raised. Entry 0 is unused.
            bool uncovered[5] = {};
            for (int32_t p = 1; p <= 4; ++p)
                uncovered[p] = type->Weapon.Purpose[p] != 0;
            bool otherWorking = false;
            for (const TDevice* d = Ship->Devices.First; d; d = d->Next) {
                if (d == this || d->Category != DeviceWeapon || d->IsLauncher() || !d->IsWorking() || !d->Type())
                    continue;
                otherWorking = true;
                for (int32_t p = 1; p <= 4; ++p)
                    if (d->Type()->Weapon.Purpose[p])
                        uncovered[p] = false;
            }
            // With no other working weapon the single warning 17 replaces the warnings for each
            // purpose.
            if (!otherWorking) {
                RaiseShipWarning(Ship, 17);
            } else {
                static const int32_t purposeWarnings[5] = {0, 51, 50, 52, 53};
                for (int32_t p = 1; p <= 4; ++p)
                    if (uncovered[p])
                        RaiseShipWarning(Ship, purposeWarnings[p]);
            }
            if (wasActive)
                RaiseShipWarning(Ship, 16);
        }
        break;
    case DeviceShield:
        if (wasActive && ownRace)
            RaiseShipWarning(Ship, 19);
        break;
    case DeviceEngine: {
        // A second working engine, running or not, turns the loss into a lesser warning, and then
        // only if the failed one was running.
        bool otherWorking = false;
        for (const TDevice* d = Ship->Devices.First; d; d = d->Next)
            if (d != this && d->Category == DeviceEngine && d->IsWorking())
                otherWorking = true;
        if (otherWorking) {
            if (wasActive && ownRace)
                RaiseShipWarning(Ship, type->Sets[14] ? 23 : 20);
        } else if (ownRace) {
            RaiseShipWarning(Ship, 21);
        } else if (TheUniverse && Ship->ShotByRaces[TheUniverse->PlayersRace] > 0.0 && Scene &&
                   Scene->AreEnemies(Ship->RaceIndex(), TheUniverse->PlayersRace)) {
            RaiseShipWarning(Ship, 73);
        }
        break;
    }
    default:
        if (wasActive) {
            if (type->Detected > 1.0f)
                RaiseShipWarning(Ship, 22);
            else if (type->Sets[81])
                RaiseShipWarning(Ship, 54);
        }
        break;
    }
    // The same numbering as MarkingSlot: the local player's slot in a network session, otherwise
    // the player's race.
    const int32_t slot = TacticalNet ? TacticalNet->LocalPlayerSlot() : (TheUniverse ? TheUniverse->PlayersRace : -1);
    if (ValidRace(slot) && Targeted[slot])
        RaiseShipWarning(Ship, 56);
    TacticalMessage(1173, this).ServerSend();
}

// ---- positions ---------------------------------------------------------------------------------------------------

Vec3 TDevice::GetPosition() const
{
    if (!Ship)
        return Vec3{0, 0, 0};
    // Takes the most exact place known: the first mount point, then the place of the first mount
    // matrix, then the centre of the ship.
    if (Mount && Mount->PointCount > 0)
        return Vec3TransformCoord(Mount->Points[0].Position, Ship->World);
    if (Mount && Mount->MatrixCount > 0) {
        const Matrix& m = Mount->Matrices[0];
        // The fourth row of the matrix holds its translation, here in ship space, and the ship's
        // World carries it into the scene.
        return Vec3TransformCoord(Vec3{m.m[3][0], m.m[3][1], m.m[3][2]}, Ship->World);
    }
    return Ship->WorldPos;
}

Vec3 TDevice::GetRandomPoint() const
{
    if (!Ship)
        return Vec3{0, 0, 0};
    // A device with its own mesh gives that mesh's position each time; only without one is a mount
    // point drawn at random.
    if (MeshObject)
        return MeshObject->WorldPos;
    if (Mount && Mount->PointCount > 0) {
        // Scales a random number below 32768 to an index: 20000 with 4 points gives 80000 / 32768,
        // which is 2, and the result stays below the count.
        const int32_t i = (Rand() * Mount->PointCount) / 32768;
        return Vec3TransformCoord(Mount->Points[i].Position, Ship->World);
    }
    if (Mount && Mount->MatrixCount > 0) {
        const int32_t i = (Rand() * Mount->MatrixCount) / 32768;
        const Matrix& m = Mount->Matrices[i];
        return Vec3TransformCoord(Vec3{m.m[3][0], m.m[3][1], m.m[3][2]}, Ship->World);
    }
    return Ship->RandomHullPoint();
}

// ---- moving to another ship ----------------------------------------------------------------------------------------

void TDevice::AttachTo(SObject* node)
{
    // Every refusal comes before the first change, so a refused device is still fully on its old
    // ship. The method returns nothing; a caller such as CompleteTransfer compares Ship to see
    // whether the move happened.
    if (!node || node->Kind != NodeKind::Ship) {
        LogPrint("The device \"%s\" stays on its ship: the new place is not a ship\n", Name());
        return;
    }
    // The kind was checked just above, which is what makes this unchecked cast down to TShip
    // valid.
    auto* ship = static_cast<TShip*>(static_cast<SShipModel*>(node));
    if (node == Parent || ship == Ship) {
        LogPrint("The device \"%s\" stays on its ship: it is on \"%s\" already\n", Name(), ship->Name());
        return;
    }
    if (LeftBattle || ship->MarkedForDeletion) {
        LogPrint("The device \"%s\" stays where it is: it or the ship is leaving the battle\n", Name());
        return;
    }
    // A ship without room for the device keeps out of it (a request may name any ship).
    if (UDev && UDev->Type && ship->UShipPtr) {
        // An empty text means the device fits; otherwise the text is the reason and goes into the
        // log.
        const std::string problem = DevicePlacementProblem(*ship->UShipPtr, *UDev->Type, 0, UDev);
        if (!problem.empty()) {
            LogPrint("The device \"%s\" stays on its ship: %s\n", UDev->Type->Key, problem.c_str());
            return;
        }
    }
    SObject::SetParent(node);
    if (UDev && ship->UShipPtr) {
        // The count is kept across the change of parent and then limited to the full count: 6 with
        // a full count of 4 becomes 4.
        const int32_t count = UDev->Count;
        UDev->SetParent(ship->UShipPtr, 0);
        UDev->Count = std::min(count, UDev->FullCount);
    }
    TShip* from = Ship;
    if (from) {
        // The old ship drops its pointers to the device before the device joins the new list, so
        // it is not in both lists at once.
        from->ForgetDevice(this);
        from->Devices.Remove(this);
        from->DropDeviceModels();
    }
    Ship = ship;
    ship->Devices.Append(this);
    // Looked up after the record has moved, because the slot index must be the one on the new
    // ship. The positions above are computed from this mount.
    Mount = UDev ? ship->MountForSlot(UDev->Index) : nullptr;
    // Whatever showed it on its old ship (the HUD's panels, a selected launcher) lets it go there.
    AnnounceDeviceMoved(this, from);
    TacticalMessage(3055, this).Object(ship).ServerSend();
}
