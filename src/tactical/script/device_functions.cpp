// The device script functions: installing and deleting devices, what a ship carries, switching devices
// singly, by type or by category, steering weapons (target, squadron mode, precision, ammunition, fired
// events) and the per-race targeted and scanned marks.
#include "tactical/script/device_functions.h"

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/script_args.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"

namespace {

// The device, weapon or shield that argument i refers to, or null (logged) when it names none.
template <typename T>
T* ViewArg(const cExprNode* call, int i, cScriptObject* context, T* (cScriptObject::*view)(), const char* what)
{
    // The value is kept as a float because the refusal below logs the number exactly as the script
    // gave it, before it is turned into an object.
    const float value = EvalArg(call->Arg(i), context);
    cScriptObject* o = cScriptObject::FromValue(value);
    // The view member function narrows the object to T. An unknown reference and an object of
    // another kind both end as null here, so they share one refusal and callers need a single null
    // test.
    T* result = o ? (o->*view)() : nullptr;
    if (!result)
        RefuseCall(call, "argument %d (%g) names no %s", i + 1, double(value), what);
    return result;
}

// The wrappers differ only in the view and the word for the log. A caller tests the result for
// null and returns 0 without logging again, since ViewArg has already written the line.
TDevice* DeviceArg(const cExprNode* call, int i, cScriptObject* context)
{
    return ViewArg(call, i, context, &cScriptObject::AsDevice, "device");
}

TWeapon* WeaponArg(const cExprNode* call, int i, cScriptObject* context)
{
    return ViewArg(call, i, context, &cScriptObject::AsWeapon, "weapon");
}

TShield* ShieldArg(const cExprNode* call, int i, cScriptObject* context)
{
    return ViewArg(call, i, context, &cScriptObject::AsShield, "shield");
}

// An index argument within [low, high], or -1 (logged).
int32_t IndexArg(const cExprNode* call, int i, cScriptObject* context, int32_t low, int32_t high, const char* what)
{
    // Both bounds are inclusive. With the range 1..5, a component of 5 comes back as 5, while 6 is
    // logged and comes back as -1.
    const int32_t n = IntArg(call, i, context);
    if (n >= low && n <= high)
        return n;
    RefuseCall(call, "argument %d: %s %d is outside %d..%d", i + 1, what, n, low, high);
    // The -1 can stand for failure only while low is 0 or more, as it is for the callers here.
    // They must test for a negative result before using it as an array index.
    return -1;
}

// Switches a device the way scripts do: a switch clears the disabled count mark; a device counted as
// disabled is not switched on by a script.
void Activate(TDevice* device, bool on)
{
    // The mark holds back only switching on. Switching off passes this test and zeroes the mark
    // before SetActive runs. Nothing is returned, so a caller that yields 1 does so even when the
    // switch was ignored here.
    if (on && device->DisabCounted)
        return;
    device->DisabCounted = 0;
    device->SetActive(on, true);
}

SCRIPT_FUNCTION(FnInstallDevice, "installDevice", 2, ArgNumeric, ArgNumeric);
float FnInstallDevice::Call(const cExprNode* call, cScriptObject* context)
{
    // Both arguments are evaluated before the ship is tested, so the type expression runs even
    // when the ship is refused. The functions below follow the same order.
    TShip* ship = ShipArg(call, 0, context);
    const int32_t type = IntArg(call, 1, context);
    if (!ship)
        return 0.0f;
    TDevice* device = ship->InstallDevice(type, 0);
    if (!device)
        return RefuseCall(call, "device type %d cannot be installed on the ship", type);
    // The new device is switched on directly instead of through Activate, so the disabled count
    // mark is neither looked at nor cleared.
    device->SetActive(true, true);
    // The script gets the device's id as a number, the form in which DeviceArg and its siblings
    // take a device back.
    return cScriptObject::IdValue(device);
}

SCRIPT_FUNCTION(FnDeleteDevice, "deleteDevice", 1, ArgNumeric);
float FnDeleteDevice::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    if (!device)
        return 0.0f;
    // Nothing reads the device after Remove. Keep it that way, and take whatever is needed from it
    // before this call.
    device->Remove();
    return 1.0f;
}

SCRIPT_FUNCTION(FnHasDevType, "hasDevType", 2, ArgNumeric, ArgNumeric);
float FnHasDevType::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t type = IntArg(call, 1, context);
    // A ship that lacks the type gives a plain 0 and no log line from here, so the script cannot
    // tell it from a refused ship by the result alone.
    return ship && ship->FindDeviceByType(type, true) ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnInSet, "inSet", 2, ArgNumeric, ArgNumeric);
float FnInSet::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    // Sets are numbered from 0, so the highest valid number is one less than the count.
    const int32_t set = IndexArg(call, 1, context, 0, DeviceSetCount - 1, "set");
    // A device without a type belongs to no set. It yields 0 without a log line, unlike a bad
    // device or set number.
    if (!device || set < 0 || !device->Type())
        return 0.0f;
    return device->Type()->Sets[set] ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnTransferDevice, "transferDevice", 2, ArgNumeric, ArgNumeric);
float FnTransferDevice::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    TShip* ship = ShipArg(call, 1, context);
    // A device always sits on a ship: without one to move to it stays where it is.
    if (!device || !ship)
        return 0.0f;
    if (device->Ship == ship)
        return RefuseCall(call, "the device \"%s\" is on that ship already", device->Name());
    device->AttachTo(ship);
    // AttachTo's outcome is read back from the device's own ship pointer: 1 only if the device now
    // sits on the requested ship, otherwise 0 without a log line from here.
    return device->Ship == ship ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnTransferSquadron, "transferSquadron", 2, ArgNumeric, ArgNumeric);
float FnTransferSquadron::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    // The ship is optional here, unlike in transferDevice: without one the call still succeeds and
    // null is passed on as the transfer target. The weapon itself is not moved by this function.
    TShip* ship = OptionalShipArg(call, 1, context);
    if (!weapon)
        return 0.0f;
    weapon->SetTransferTarget(ship, true);
    return 1.0f;
}

SCRIPT_FUNCTION(FnEnableActivateEvents, "enableActivateEvents", 2, ArgNumeric, ArgNumeric);
float FnEnableActivateEvents::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!device)
        return 0.0f;
    device->ActivateEventsEnabled = on;
    return 1.0f;
}

SCRIPT_FUNCTION(FnActivateDevice, "activateDevice", 2, ArgNumeric, ArgNumeric);
float FnActivateDevice::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!device)
        return 0.0f;
    // The result is 1 for any valid device, also when Activate leaves a device counted as disabled
    // switched off.
    Activate(device, on);
    return 1.0f;
}

SCRIPT_FUNCTION(FnEnableDevice, "enableDevice", 2, ArgNumeric, ArgNumeric);
float FnEnableDevice::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!device)
        return 0.0f;
    // Enabling is separate from activating: this path does not go through Activate, so the
    // disabled count mark does not hold it back.
    device->SetEnabled(on, true);
    return 1.0f;
}

// Switches every device of the ship that passes the test, in the ship's device order. The next link is
// taken first: switching an engine may make the ship change its engine list.
template <typename Test> float ActivateWhere(const cExprNode* call, cScriptObject* context, Test test)
{
    // The arguments are evaluated once, before the walk, so each device is tested against the same
    // value and switched the same way. A ship with no matching device still yields 1.
    TShip* ship = ShipArg(call, 0, context);
    const int32_t value = IntArg(call, 1, context);
    const bool on = FlagArg(call, 2, context);
    if (!ship)
        return 0.0f;
    for (TDevice *d = ship->Devices.First, *next = nullptr; d; d = next) {
        next = d->Next;
        if (test(d, value))
            Activate(d, on);
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnActivateDevType, "activateDevType", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnActivateDevType::Call(const cExprNode* call, cScriptObject* context)
{
    // The type pointer is tested first because a device may have none. Such a device matches no
    // type number.
    return ActivateWhere(call, context, [](TDevice* d, int32_t type) { return d->Type() && d->Type()->Id == type; });
}

SCRIPT_FUNCTION(FnActivateDevCat, "activateDevCat", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnActivateDevCat::Call(const cExprNode* call, cScriptObject* context)
{
    // The category is read from the device itself, so a device without a type can still match.
    return ActivateWhere(call, context, [](TDevice* d, int32_t category) { return d->Category == category; });
}

SCRIPT_FUNCTION(FnActivateShieldComp, "activateShieldComp", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnActivateShieldComp::Call(const cExprNode* call, cScriptObject* context)
{
    TShield* shield = ShieldArg(call, 0, context);
    // Components count from 1 and the number is used unshifted as the array index, so entry 0
    // cannot be reached from a script.
    const int32_t component = IndexArg(call, 1, context, 1, 5, "shield component");
    const bool on = FlagArg(call, 2, context);
    // The switch is stored in the universe device behind the shield, so a shield without one
    // yields 0 and nothing is changed.
    if (!shield || component < 0 || !shield->UDev)
        return 0.0f;
    shield->UDev->ShieldComponents[component] = on;
    return 1.0f;
}

SCRIPT_FUNCTION(FnGetDefense, "getDefense", 2, ArgNumeric, ArgNumeric);
float FnGetDefense::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    // Substances count from 1 and index the array directly. A refused call yields 0, which looks
    // the same to the script as a defense of 0.
    const int32_t substance = IndexArg(call, 1, context, 1, 3, "substance");
    if (!ship || substance < 0)
        return 0.0f;
    return ship->FacingDefense[substance];
}

SCRIPT_FUNCTION(FnDeactivateEngine, "deactivateEngine", 1, ArgNumeric);
float FnDeactivateEngine::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    // A ship without an engine is no error: there is nothing to switch off and the result is still
    // 1. With one, Activate also clears the engine's disabled count mark.
    if (ship->EngineDevice)
        Activate(ship->EngineDevice, false);
    return 1.0f;
}

SCRIPT_FUNCTION(FnPurpose, "purpose", 2, ArgNumeric, ArgNumeric);
float FnPurpose::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    // Purposes count from 0, so 0 is a real purpose and only a negative number means refusal.
    const int32_t purpose = IndexArg(call, 1, context, 0, 6, "purpose");
    if (!weapon || purpose < 0 || !weapon->Type())
        return 0.0f;
    return weapon->Type()->Weapon.Purpose[purpose] ? 1.0f : 0.0f;
}

// "weaponDamage"(weapon, ship, a, b): what the weapon's AI expects it to deal the other ship at range
// class a + 2, of damage kind b.
SCRIPT_FUNCTION(FnWeaponDamage, "weaponDamage", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnWeaponDamage::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    TShip* other = ShipArg(call, 1, context);
    const int32_t a = IndexArg(call, 2, context, 0, GunClasses - 1, "range class");
    const int32_t b = IndexArg(call, 3, context, 0, DamageKinds - 1, "damage kind");
    if (!weapon || !other || a < 0 || b < 0)
        return 0.0f;
    // The figures belong to the AI unit of the weapon's own ship. A weapon without a ship, or a
    // ship without a unit, leaves the index at -1 and ends in 0 below.
    const TAIUnit* unit = weapon->Ship ? weapon->Ship->AIUnit : nullptr;
    const int32_t index = unit ? unit->WeaponIndex(weapon) : -1;
    // The other ship's unit number selects the target row. Valid rows run from 1 to UnitSlots - 1,
    // and 0 counts as no unit. These cases yield 0 without a log line from here, as they concern
    // the AI's state and not a wrong argument.
    const int32_t target = other->AIUnitIndex;
    if (index < 0 || !other->AIUnit || target <= 0 || target >= UnitSlots)
        return 0.0f;
    // The range class is used unshifted: a script's 0 reads the first entry, which stands for
    // range class 2. The tests above keep all four indices inside the table.
    return unit->Damage[index][target][a][b];
}

SCRIPT_FUNCTION(FnLoadWeapon, "loadWeapon", 2, ArgNumeric, ArgNumeric);
float FnLoadWeapon::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    const int32_t count = IntArg(call, 1, context);
    if (!weapon || !weapon->UDev)
        return 0.0f;
    // The count has no range check here, and a negative one is handed to AddCount unchanged.
    weapon->UDev->AddCount(count);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTargetWeapon, "targetWeapon", 2, ArgNumeric, ArgNumeric);
float FnTargetWeapon::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    cScriptObject* target = ObjectArg(call, 1, context);
    if (!weapon)
        return 0.0f;
    // The target decides the switch as well: an object switches the weapon on and aims it, while
    // none, such as a reference that names nothing, switches it off. The off branch leaves the
    // weapon's stored target alone.
    if (target) {
        Activate(weapon, true);
        // The target is set after the switch and regardless of its outcome, so a weapon counted as
        // disabled stays off but still receives its target.
        weapon->SetTarget(target, true);
    } else {
        Activate(weapon, false);
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnFocusDevice, "focusDevice", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnFocusDevice::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    const bool on = FlagArg(call, 2, context);
    // The race is used as an index into the per-race marks, so a refused race, which comes back
    // negative, must stop the call here.
    if (!device || race < 0)
        return 0.0f;
    device->SetTargeted(race, on, true);
    return 1.0f;
}

SCRIPT_FUNCTION(FnDeviceFocused, "Devicefocused", 2, ArgNumeric, ArgNumeric);
float FnDeviceFocused::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    // The stored mark itself is returned as a number. The race test comes first in the expression,
    // so the array is never read with a negative index.
    return device && race >= 0 ? float(device->Targeted[race]) : 0.0f;
}

SCRIPT_FUNCTION(FnWeaponMode, "weaponMode", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnWeaponMode::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    const int32_t mode = IntArg(call, 1, context);
    // The target may be missing: null is passed on to SetMode, and only a missing weapon or a bad
    // mode ends the call.
    cScriptObject* target = ObjectArg(call, 2, context);
    if (!weapon)
        return 0.0f;
    if (mode < 0 || mode > 7)
        return RefuseCall(call, "squadron mode %d is outside 0..7", mode);
    weapon->SetMode(mode, target, true);
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetPrecision, "setPrecision", 2, ArgNumeric, ArgNumeric);
float FnSetPrecision::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    const float percent = EvalArg(call->Arg(1), context);
    if (!weapon)
        return 0.0f;
    // Not-a-number fails both comparisons and so never reaches Precision. A value above the upper
    // limit, infinity included, takes the other branch as well.
    if (percent >= 0.0f && percent <= 1.0e6f) {
        weapon->HasPrecision = 1;
        // Scripts give percent and the weapon keeps a factor: 75 becomes 0.75 and 150 becomes 1.5.
        // HasPrecision is set along with it, so that a given 0 can be told from no value given.
        weapon->Precision = percent * 0.01f;
    } else {
        // Below 0 (or not a number): the weapon's own precision again.
        weapon->HasPrecision = 0;
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnRequestFiredEvent, "requestFiredEvent", 2, ArgNumeric, ArgNumeric);
float FnRequestFiredEvent::Call(const cExprNode* call, cScriptObject* context)
{
    TWeapon* weapon = WeaponArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!weapon)
        return 0.0f;
    weapon->FiredEvent = on;
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetDevScanned, "setDevScanned", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetDevScanned::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    const bool on = FlagArg(call, 2, context);
    if (!device || race < 0)
        return 0.0f;
    // Writing goes through SetScanned, whereas getDevScanned reads the array directly. The race
    // must have passed the test above in both.
    device->SetScanned(race, on);
    return 1.0f;
}

SCRIPT_FUNCTION(FnGetDevScanned, "getDevScanned", 2, ArgNumeric, ArgNumeric);
float FnGetDevScanned::Call(const cExprNode* call, cScriptObject* context)
{
    TDevice* device = DeviceArg(call, 0, context);
    const int32_t race = RaceArg(call, 1, context);
    return device && race >= 0 ? float(device->Scanned[race]) : 0.0f;
}

}  // namespace

void RegisterDeviceFunctions()
{
    // Each class declared above with SCRIPT_FUNCTION is named here once. A new function needs its
    // own line in this list.
    REGISTER_SCRIPT_FUNCTION(FnInstallDevice);
    REGISTER_SCRIPT_FUNCTION(FnDeleteDevice);
    REGISTER_SCRIPT_FUNCTION(FnHasDevType);
    REGISTER_SCRIPT_FUNCTION(FnInSet);
    REGISTER_SCRIPT_FUNCTION(FnTransferDevice);
    REGISTER_SCRIPT_FUNCTION(FnTransferSquadron);
    REGISTER_SCRIPT_FUNCTION(FnEnableActivateEvents);
    REGISTER_SCRIPT_FUNCTION(FnActivateDevice);
    REGISTER_SCRIPT_FUNCTION(FnEnableDevice);
    REGISTER_SCRIPT_FUNCTION(FnActivateDevType);
    REGISTER_SCRIPT_FUNCTION(FnActivateDevCat);
    REGISTER_SCRIPT_FUNCTION(FnActivateShieldComp);
    REGISTER_SCRIPT_FUNCTION(FnGetDefense);
    REGISTER_SCRIPT_FUNCTION(FnDeactivateEngine);
    REGISTER_SCRIPT_FUNCTION(FnPurpose);
    REGISTER_SCRIPT_FUNCTION(FnWeaponDamage);
    REGISTER_SCRIPT_FUNCTION(FnLoadWeapon);
    REGISTER_SCRIPT_FUNCTION(FnTargetWeapon);
    REGISTER_SCRIPT_FUNCTION(FnFocusDevice);
    REGISTER_SCRIPT_FUNCTION(FnDeviceFocused);
    REGISTER_SCRIPT_FUNCTION(FnWeaponMode);
    REGISTER_SCRIPT_FUNCTION(FnSetPrecision);
    REGISTER_SCRIPT_FUNCTION(FnRequestFiredEvent);
    REGISTER_SCRIPT_FUNCTION(FnSetDevScanned);
    REGISTER_SCRIPT_FUNCTION(FnGetDevScanned);
}
