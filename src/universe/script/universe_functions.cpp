// The universe object script functions (see universe_functions.h). The context object's universe
// entity is the object they act on; without one of the needed kind they change nothing and yield 0.
#include "universe/script/universe_functions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "basic/core/log.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

// Gives null both for a call without a context object and for a context whose `UniverseObject` is
// null, so callers need one null test for the two cases.
UEntity* ContextEntity(cScriptObject* context) { return context ? context->UniverseObject() : nullptr; }

// The caller must pass the kind code that belongs to `T`: the compiler cannot tell whether the two
// agree, and the cast relies on the `IsKind` test alone. A null result therefore means either no
// entity or one of another kind.
template <class T> T* ContextOf(cScriptObject* context, int32_t kind)
{
    UEntity* e = ContextEntity(context);
    return e && e->IsKind(kind) ? static_cast<T*>(e) : nullptr;
}

// A call that cannot do its work: the reason goes to the log and the call yields 0.
float Refuse(const char* function, const char* reason)
{
    // Only the log tells a refusal from an ordinary result of 0, so the message carries the
    // script's name for the function, not the class name.
    LogPrint("%s: %s; nothing changed", function, reason);
    return 0.0f;
}

// Null before there is a universe and also while the universe has no story, so each caller tests
// the result before using it. The pointer is borrowed; the universe keeps ownership.
UStory* Story() { return TheUniverse ? TheUniverse->Story.get() : nullptr; }

// A device type identifier the stock and the type table index (0..499).
bool ValidDeviceTypeId(int32_t id) { return id >= 0 && id < DeviceStockCount; }

// Sets a per-race flag of the context ship for the player's race.
float SetPlayerRaceFlag(const char* function, cScriptObject* context, const cExprNode* call, bool identified)
{
    // The argument is read before the context is checked, so its expression is evaluated even when
    // the call is then refused. The other functions here keep the same order.
    const bool on = FlagArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return Refuse(function, "the context object is no universe ship");
    // A missing universe is turned into -1, so the range test below catches both that and a race
    // that is not set, before the number is used as an index into the per-race flags.
    const int32_t race = TheUniverse ? TheUniverse->PlayersRace : -1;
    if (race < 0 || race >= RaceCount)
        return Refuse(function, "the player's race is not set");
    (identified ? ship->Identified : ship->Detected)[race] = on ? 1 : 0;
    return 1.0f;
}

// The macro takes the class, the name scripts use, the number of arguments and then one kind for
// each argument. The number has to agree with the kinds listed and with the indexes that `Call`
// reads: a function with 2 arguments lists two kinds and reads 0 and 1.
SCRIPT_FUNCTION(FnGetUniverse, "uGetUniverse", 0);
float FnGetUniverse::Call(const cExprNode*, cScriptObject*) { return cScriptObject::IdValue(TheUniverse); }

SCRIPT_FUNCTION(FnGetStoryDepot, "uGetStoryDepot", 0);
float FnGetStoryDepot::Call(const cExprNode*, cScriptObject*)
{
    // The depot can be null while a story exists, because `Universe::ForgetObject` clears the
    // pointer when it is told of that entity; the same holds for the player's fleet below.
    return Story() ? cScriptObject::IdValue(Story()->Depot) : 0.0f;
}

SCRIPT_FUNCTION(FnGetPlayersFleet, "uGetPlayersFleet", 0);
float FnGetPlayersFleet::Call(const cExprNode*, cScriptObject*)
{
    return Story() ? cScriptObject::IdValue(Story()->PlayersFleet) : 0.0f;
}

SCRIPT_FUNCTION(FnUGet, "uGet", 1, ArgText);
float FnUGet::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    // The search starts at the universe, so the context object plays no part in it beyond
    // evaluating the name.
    return TheUniverse ? cScriptObject::IdValue(TheUniverse->FindObjectByName(name.c_str())) : 0.0f;
}

SCRIPT_FUNCTION(FnUGetC, "uGetC", 1, ArgText);
float FnUGetC::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    // Here the search starts at the context entity, which may be of any kind. The same name can
    // thus give another object than "uGet" does, or none.
    UEntity* root = ContextEntity(context);
    return root ? cScriptObject::IdValue(root->FindObjectByName(name.c_str())) : 0.0f;
}

SCRIPT_FUNCTION(FnShowSystem, "uShowSystem", 1, ArgNumeric);
float FnShowSystem::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = FlagArg(call, 0, context);
    USystem* system = ContextOf<USystem>(context, KindSystem);
    // Yields 0 without a line in the log, unlike the functions that go through `Refuse`.
    if (!system)
        return 0.0f;
    system->VisibleOnStarmap = on ? 1 : 0;
    return 1.0f;
}

// "uSetParent"(object): the context entity moves under the object's universe entity (the universe
// when there is none); a crew member sent to a station boards its main ship; a location is placed
// anew around its new parent. A move under the entity itself or one of its own descendants would
// cut the subtree out of the tree: it is refused.
SCRIPT_FUNCTION(FnSetParent, "uSetParent", 1, ArgText);
float FnSetParent::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* parent = EntityArg(call, 0, context);
    UEntity* entity = ContextEntity(context);
    if (!entity || !TheUniverse)
        return Refuse("uSetParent", "the context object is no universe entity");
    // The universe is the root of the tree. This test must come before a missing parent is
    // replaced by the universe, or the universe would be offered itself as parent.
    if (entity == TheUniverse)
        return Refuse("uSetParent", "the universe has no parent");
    if (!parent)
        parent = TheUniverse;
    else if (entity->IsKind(KindNpc) && parent->IsKind(KindStation)) {
        // The station is swapped for its main ship before the ancestor test below, so that test
        // judges the parent that will really be used.
        parent = static_cast<UStation*>(parent)->MainShip;
        if (!parent)
            return Refuse("uSetParent", "the station has no main ship");
    }
    // Both halves are needed, since the first covers the entity itself and the second anything
    // below it. With a fleet F that holds a ship S, moving F under S is refused because S has F as
    // an ancestor, while moving S under F passes.
    if (parent == entity || parent->HasAncestor(entity))
        return Refuse("uSetParent", "the new parent lies inside the entity");
    // `SetParent` can still decline a parent that passed the tests above; the call then yields 0
    // and the placing step is not reached.
    if (!entity->SetParent(parent, 0))
        return Refuse("uSetParent", "the entity cannot stand there");
    // Runs only after the move has succeeded, because the placing has to work from the new parent.
    // Entities that are no locations skip it.
    if (entity->IsKind(KindLocation)) {
        auto* location = static_cast<ULocation*>(entity);
        location->Prepare();
        location->Update();
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetDetectionLevel, "uSetDetectionLevel", 1, ArgNumeric);
float FnSetDetectionLevel::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t level = IntArg(call, 0, context);
    ULocation* location = ContextOf<ULocation>(context, KindLocation);
    if (!location)
        return Refuse("uSetDetectionLevel", "the context object is no location");
    location->SetDetectionLevel(level);
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetDetected, "uSetDetected", 1, ArgNumeric);
float FnSetDetected::Call(const cExprNode* call, cScriptObject* context)
{
    // The last argument picks the flag: false writes `Detected`, true writes `Identified`. Each
    // call changes one of them and leaves the other as it was.
    return SetPlayerRaceFlag("uSetDetected", context, call, false);
}

SCRIPT_FUNCTION(FnSetIdentified, "uSetIdentified", 1, ArgNumeric);
float FnSetIdentified::Call(const cExprNode* call, cScriptObject* context)
{
    return SetPlayerRaceFlag("uSetIdentified", context, call, true);
}

// The quoted name is what scripts call, so its spelling has to stay even though the class name
// differs.
SCRIPT_FUNCTION(FnSetAnalysisLevel, "uSetAnalisisLevel", 1, ArgNumeric);
float FnSetAnalysisLevel::Call(const cExprNode* call, cScriptObject* context)
{
    const float probability = EvalArg(call->Arg(0), context);
    UEntity* entity = ContextEntity(context);
    if (!entity)
        return Refuse("uSetAnalisisLevel", "the context object is no universe entity");
    // A NaN or infinite value counts as 0 and the call still yields 1, whereas
    // "uAddDevicesToStock" refuses such a number. Finite values are passed on unchanged.
    entity->SetAnalysisLevel(std::isfinite(probability) ? probability : 0.0f);
    return 1.0f;
}

// "uCopyReproducableDevTypes"(source): every device type the source ship can reproduce, the context
// ship can too; nothing the context ship could reproduce is forgotten.
SCRIPT_FUNCTION(FnCopyReproducibleDevTypes, "uCopyReproducableDevTypes", 1, ArgNumeric);
float FnCopyReproducibleDevTypes::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* source = EntityArg(call, 0, context);
    UShip* target = ContextOf<UShip>(context, KindShip);
    if (!target)
        return Refuse("uCopyReproducableDevTypes", "the context object is no universe ship");
    if (!source || !source->IsKind(KindShip))
        return Refuse("uCopyReproducableDevTypes", "the source is no universe ship");
    const auto* from = static_cast<UShip*>(source);
    // No table means the source can reproduce nothing. There is nothing to add, so this counts as
    // success and the target gets no table of its own.
    if (!from->ReprDevTypes)
        return 1.0f;
    // The table is made on first need. `make_unique` fills the array with zeros, which the loop
    // below relies on because it writes ones only.
    if (!target->ReprDevTypes)
        target->ReprDevTypes = std::make_unique<uint8_t[]>(DeviceTypeCount);
    // The result is the union of both tables: a source with types 3 and 5 and a target with 5 and
    // 9 leave the target with 3, 5 and 9.
    for (int32_t i = 0; i < DeviceTypeCount; ++i)
        if (from->ReprDevTypes[i])
            target->ReprDevTypes[i] = 1;
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetResourcePoints, "uSetResourcePoints", 1, ArgNumeric);
float FnSetResourcePoints::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t points = IntArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    // Negative values become 0 before the conversion to unsigned; -1 would otherwise turn into
    // 4294967295 points.
    ship->AvailResourcePoints = uint32_t(points < 0 ? 0 : points);
    return 1.0f;
}

// "uRepairPlayersFleet"(rebuild, advance repair): every ship anywhere below the player's fleet is
// repaired in full, then rebuilt when destroyed (with rebuild) and given its repair step (with advance
// repair).
SCRIPT_FUNCTION(FnRepairPlayersFleet, "uRepairPlayersFleet", 2, ArgNumeric, ArgNumeric);
float FnRepairPlayersFleet::Call(const cExprNode* call, cScriptObject* context)
{
    const bool rebuild = FlagArg(call, 0, context);
    const bool advance = FlagArg(call, 1, context);
    UEntity* fleet = Story() ? Story()->PlayersFleet : nullptr;
    if (!fleet)
        return Refuse("uRepairPlayersFleet", "the player has no fleet");
    EntityList ships;
    // The ships are gathered into a list before any is changed, so the repairs do not run in the
    // middle of a walk over the tree. A fleet without ships gives an empty list and the call still
    // yields 1.
    fleet->CollectDescendantsByKindCode(KindShip, ships);
    for (UEntity* e : ships) {
        auto* ship = static_cast<UShip*>(e);
        ship->RepairAll();
        if (rebuild)
            ship->Resurrect();
        if (advance)
            ship->UpdateRepair();
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetResurrectShipType, "uSetResurrectShipType", 1, ArgNumeric);
float FnSetResurrectShipType::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t type = IntArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return Refuse("uSetResurrectShipType", "the context object is no universe ship");
    // This only stores the number; the call itself rebuilds nothing and does not check the type.
    ship->RebuildShipType = type;
    return 1.0f;
}

SCRIPT_FUNCTION(FnResurrect, "uResurrect", 0);
float FnResurrect::Call(const cExprNode*, cScriptObject* context)
{
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    ship->Resurrect();
    return 1.0f;
}

SCRIPT_FUNCTION(FnRepair, "uRepair", 0);
float FnRepair::Call(const cExprNode*, cScriptObject* context)
{
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    // This is the repair step that "uRepairPlayersFleet" gives with its second argument, not the
    // full repair of `RepairAll`.
    ship->UpdateRepair();
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearResourceStock, "uClearResourceStock", 0);
float FnClearResourceStock::Call(const cExprNode*, cScriptObject*)
{
    if (!Story())
        return Refuse("uClearResourceStock", "there is no story");
    std::fill(std::begin(Story()->DevTypeStock), std::end(Story()->DevTypeStock), 0);
    return 1.0f;
}

// "uAddDevicesToStock"(type, count): the stock of the type grows by count (shrinks for a negative
// count), cut to a whole number and kept within 0 and the largest stock.
SCRIPT_FUNCTION(FnAddDevicesToStock, "uAddDevicesToStock", 2, ArgNumeric, ArgNumeric);
float FnAddDevicesToStock::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t type = IntArg(call, 0, context);
    const float count = EvalArg(call->Arg(1), context);
    if (!Story())
        return Refuse("uAddDevicesToStock", "there is no story");
    // Has to come before the stock is indexed, as the type comes straight from the script.
    if (!ValidDeviceTypeId(type))
        return Refuse("uAddDevicesToStock", "the device type lies outside 0..499");
    // A NaN would pass through the clamp below unchanged, and converting it to an integer is
    // undefined.
    if (!std::isfinite(count))
        return Refuse("uAddDevicesToStock", "the count is no number");
    int32_t& stock = Story()->DevTypeStock[type];
    // The sum is formed in double, so a huge count cannot overflow the integer stock, and it is
    // clamped before it is converted back. The cut applies to the sum, not to the count: a stock
    // of 10 with -0.5 gives 9.5 and so 9, with 2.7 it gives 12, and with -15 it ends at 0.
    const double sum = std::trunc(double(stock) + double(count));
    stock = int32_t(std::clamp(sum, 0.0, double(MaxDeviceStock)));
    return 1.0f;
}

SCRIPT_FUNCTION(FnInstallDevice, "uInstallDevice", 1, ArgNumeric);
float FnInstallDevice::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t type = IntArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    // The script gets the identifier of the device that `AddDevice` returns, so it can go on to
    // act on it.
    return ship ? cScriptObject::IdValue(ship->AddDevice(type, 0)) : 0.0f;
}

SCRIPT_FUNCTION(FnRemoveDevice, "uRemoveDevice", 1, ArgNumeric);
float FnRemoveDevice::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t type = IntArg(call, 0, context);
    UShip* ship = ContextOf<UShip>(context, KindShip);
    if (!ship)
        return 0.0f;
    // The children are scanned from the first again after each deletion.
    for (bool removed = true; removed;) {
        removed = false;
        // Only direct children of the ship are looked at.
        for (UEntity* c = ship->FirstChild(); c; c = c->NextSibling()) {
            if (!c->IsKind(KindDevice))
                continue;
            auto* device = static_cast<UDevice*>(c);
            // A device without a type matches no number and stays.
            if (device->Type && device->Type->Id == type) {
                device->Delete();
                removed = true;
                // After the deletion `c` must not be used to reach the next sibling, so the walk
                // is left and the outer loop starts a new one. With children of types 4, 7 and 7
                // and type 7 to remove, the first two passes delete one device each and the third
                // finds none, which ends the loop.
                break;
            }
        }
    }
    // Also reached when the ship had no device of that type.
    return 1.0f;
}

SCRIPT_FUNCTION(FnSetRequired, "uSetRequired", 1, ArgNumeric);
float FnSetRequired::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = FlagArg(call, 0, context);
    UDevice* device = ContextOf<UDevice>(context, KindDevice);
    if (!device)
        return 0.0f;
    device->FromShipType = on ? 1 : 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnInSet, "uInSet", 1, ArgNumeric);
float FnInSet::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t set = IntArg(call, 0, context);
    UDevice* device = ContextOf<UDevice>(context, KindDevice);
    if (!device || !device->Type)
        return Refuse("uInSet", "the context object is no universe device");
    // Guards the index into `Sets`. A refusal yields 0 just as a device outside the set does; only
    // the refusal leaves a line in the log.
    if (set < 0 || set >= DeviceSetCount)
        return Refuse("uInSet", "the set lies outside 0..149");
    return device->Type->Sets[set] ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnEnableDevType, "uEnableDevType", 2, ArgNumeric, ArgNumeric);
float FnEnableDevType::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t id = IntArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    UDeviceType* type = TheUniverse ? TheUniverse->DeviceType(id) : nullptr;
    if (!type)
        return Refuse("uEnableDevType", "no device type has that identifier");
    // For defined types this flag is part of a saved game: `WriteSave` writes it, and
    // `ReadSavedGame` clears it for all types before the file sets it again.
    type->Available = on ? 1 : 0;
    return 1.0f;
}

}  // namespace

void RegisterUniverseFunctions()
{
    // Makes a second call do nothing, so no function is registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // A function defined above is registered only if it has a line here too. The list follows the
    // order of the definitions, and a line put in the middle would shift the place of those after
    // it.
    REGISTER_SCRIPT_FUNCTION(FnGetUniverse);
    REGISTER_SCRIPT_FUNCTION(FnGetStoryDepot);
    REGISTER_SCRIPT_FUNCTION(FnGetPlayersFleet);
    REGISTER_SCRIPT_FUNCTION(FnUGet);
    REGISTER_SCRIPT_FUNCTION(FnUGetC);
    REGISTER_SCRIPT_FUNCTION(FnShowSystem);
    REGISTER_SCRIPT_FUNCTION(FnSetParent);
    REGISTER_SCRIPT_FUNCTION(FnSetDetectionLevel);
    REGISTER_SCRIPT_FUNCTION(FnSetDetected);
    REGISTER_SCRIPT_FUNCTION(FnSetIdentified);
    REGISTER_SCRIPT_FUNCTION(FnSetAnalysisLevel);
    REGISTER_SCRIPT_FUNCTION(FnCopyReproducibleDevTypes);
    REGISTER_SCRIPT_FUNCTION(FnSetResourcePoints);
    REGISTER_SCRIPT_FUNCTION(FnRepairPlayersFleet);
    REGISTER_SCRIPT_FUNCTION(FnSetResurrectShipType);
    REGISTER_SCRIPT_FUNCTION(FnResurrect);
    REGISTER_SCRIPT_FUNCTION(FnRepair);
    REGISTER_SCRIPT_FUNCTION(FnClearResourceStock);
    REGISTER_SCRIPT_FUNCTION(FnAddDevicesToStock);
    REGISTER_SCRIPT_FUNCTION(FnInstallDevice);
    REGISTER_SCRIPT_FUNCTION(FnRemoveDevice);
    REGISTER_SCRIPT_FUNCTION(FnSetRequired);
    REGISTER_SCRIPT_FUNCTION(FnInSet);
    REGISTER_SCRIPT_FUNCTION(FnEnableDevType);
}
