// The ship's devices: making them for the universe ship's devices, the device queries and the state
// queries that depend on them.
#include "basic/core/log.h"
#include "basic/math/random.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

bool IsCarriedLauncher(const TDevice* d)
{
    const UDeviceType* type = d->Type();
    return d->Category == DeviceWeapon && type && type->Weapon.Carried != 0.0f;
}

}  // namespace

// Makes the tactical device for a universe device of this same ship. A device of another ship or
// without a type gives null, and an object that fails Init or the readiness check is deleted, so
// the caller receives a usable device or nothing.
TDevice* TShip::CreateDevice(UDevice* device, bool checkModels)
{
    if (!device || !UShipPtr || device->Ship() != UShipPtr || !device->Type)
        return nullptr;
    TDevice* d = nullptr;
    switch (device->Type->Category) {
    case DeviceWeapon: d = MakeWeapon ? MakeWeapon() : new TWeapon(); break;
    case DeviceShield: d = new TShield(); break;
    case DeviceEngine: d = new TEngine(); break;
    default: d = new TDevice(); break;
    }
    if (device->Type->Category == DeviceShield) {
        // The cast holds because the switch above made a TShield for this same category.
        ShieldDevice = static_cast<TShield*>(d);
        ShieldPointsRemain = device->Type->Shield.MaxIntegrity;
    }
    if (!d->Init(this, device)) {
        delete d;
        return nullptr;
    }
    if (checkModels && !d->AllReady()) {
        delete d;
        return nullptr;
    }
    if (checkModels)
        CreateDeviceModels(true);
    // Launchers of carried craft add nothing to the ship's device points.
    if (!IsCarriedLauncher(d))
        DevPointsRemain += device->Type->HPmax;
    return d;
}

// Empties each cached pointer that refers to the device. The tests are independent because one
// device can be held in several members at once, an engine in both EngineDevice and LatestEngine
// for example. A new member that caches a device needs its own test here.
void TShip::ForgetDevice(const TDevice* device)
{
    if (ShieldDevice == device)
        ShieldDevice = nullptr;
    if (EngineDevice == device)
        EngineDevice = nullptr;
    if (LatestEngine == device)
        LatestEngine = nullptr;
    if (LongRangeDevice == device)
        LongRangeDevice = nullptr;
    if (ScannerDevice == device)
        ScannerDevice = nullptr;
    if (FormationSharedWeapon == device)
        FormationSharedWeapon = nullptr;
    if (CmdAttackedDev == device)
        CmdAttackedDev = nullptr;
}

TDevice* TShip::FindDevice(const UDevice* device) const
{
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->UDev == device)
            return d;
    return nullptr;
}

// The first match in device order wins, as in the other searches. With workingOnly, a match that
// does not work is passed over in favour of a later one that does.
TDevice* TShip::FindDeviceByCategory(int32_t category, bool workingOnly) const
{
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->Category == category && (!workingOnly || d->IsWorking()))
            return d;
    return nullptr;
}

TDevice* TShip::FindDeviceByType(int32_t type, bool workingOnly) const
{
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->Type() && d->Type()->Id == type && (!workingOnly || d->IsWorking()))
            return d;
    return nullptr;
}

TDevice* TShip::FindDeviceOfSet(int32_t set, bool workingOnly) const
{
    if (set < 0 || set >= DeviceSetCount)
        return nullptr;
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->Type() && d->Type()->Sets[set] && (!workingOnly || d->IsWorking()))
            return d;
    return nullptr;
}

TDevice* TShip::FindDeviceByManeuver(int32_t maneuver, bool workingOnly) const
{
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->Type() && d->Type()->Maneuver == maneuver && (!workingOnly || d->IsWorking()))
            return d;
    return nullptr;
}

// A ship is not disabled while it has an engine left, or a weapon together with a device of set
// 70. Only damage is looked at, so a device that is merely switched off still counts.
bool TShip::IsDisabled(bool countLaunchers) const
{
    bool engine = false, weapon = false, set70 = false, launcher = false;
    for (const TDevice* d = Devices.First; d; d = d->Next) {
        const UDeviceType* type = d->Type();
        if (!type || !d->UDev)
            continue;
        // True for a device that is not completely destroyed: damage 99 of 100 passes, 100 of 100
        // does not.
        const bool undamaged = d->UDev->Damage < type->HPmax;
        switch (d->Category) {
        case DeviceEngine: engine = engine || undamaged; break;
        case DeviceWeapon:
            if (d->IsLauncher())
                launcher = launcher || !type->Sets[35];
            else
                weapon = weapon || (undamaged && !type->Sets[35]);
            break;
        default: set70 = set70 || (undamaged && type->Sets[70]); break;
        }
    }
    if (engine || (weapon && set70))
        return false;
    // Launchers outside set 35 keep the ship from being disabled when the caller counts them,
    // whatever their damage.
    return !(countLaunchers && launcher);
}

bool TShip::CanManeuver() const
{
    if (State.Drifting || State.Condition > 0)
        return false;
    for (const TDevice* d = Devices.First; d; d = d->Next)
        if (d->Category == DeviceEngine && d->IsWorking())
            return true;
    return false;
}

bool TShip::CanMicroJump(const TDevice* jumpDevice) const
{
    if (!jumpDevice || !jumpDevice->Type() || !jumpDevice->Type()->Engine.Jump)
        return false;
    if (Scene && Scene->Hub)
        return false;
    if (!(MicroJumpOuter > 0.0f || MvPos.Moving))
        return false;
    // Only the stored reserve pays for the jump; the output of the energy groups is not
    // considered.
    return Energy.ReserveTotal >= jumpDevice->Type()->EnergyIn;
}

TShip* TShip::LaunchBoat(TShip* target, int32_t boatClass, uint32_t objectNumber)
{
    if (boatClass == 0) {
        const URace* race = Race();
        if (!race || race->Tactics.TransportCount <= 0)
            return nullptr;
        // Scales a random number below 32768 to an index: with three classes, 20000 gives 60000 /
        // 32768 = 1. Even 32767 gives 2, so the index stays within the list.
        boatClass = race->Tactics.TransportClasses[(Rand() * race->Tactics.TransportCount) / 32768];
    }
    if (!BoatLauncher)
        return nullptr;
    return BoatLauncher(this, target, boatClass, objectNumber);
}
