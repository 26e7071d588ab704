// The ship group script functions: waiting ships brought into the battle, ships split and united,
// groups that jump in at a fleet entry or are arranged there, a field of distant lights, and the
// campaign's changes of ship classes, tech categories and scanned points.
#include "tactical/script/group_functions.h"

#include <cmath>
#include <vector>

#include "basic/core/ptr_list.h"
#include "basic/math/random_vector.h"
#include "basic/math/vector.h"
#include "engine/fx/sprite_swarm.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/fleet/transit_order.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/theory.h"
#include "universe/entities/entity.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// The most ships one split makes: a script's count beyond it is refused rather than filling the battle.
constexpr int32_t MaxSplitCount = 64;
// The most ships that jump in together (what the jump-in message carries).
constexpr int32_t MaxJumpInShips = 16;
// The highest ship class number.
constexpr int32_t MaxShipClass = 250;

// The tactical ships of the context's selection with argument i's number (made empty when missing),
// in selection order. Items that name no ship, or a ship already on its way out of the battle, are
// passed over.
std::vector<TShip*> SelectionShips(const cExprNode* call, int i, cScriptObject* context)
{
    // The ships are copied out of the selection, so the callers can create, remove or reselect
    // ships without disturbing the list they work on.
    std::vector<TShip*> ships;
    const int32_t number = IntArg(call, i, context);
    cSelection* s = context ? context->GetSelection(number) : nullptr;
    // Without a context or a selection the result is empty. Callers must test for that, as nothing
    // is logged here.
    if (!s)
        return ships;
    for (int32_t k = 0; k < s->count; ++k)
        if (cScriptObject* o = cScriptObject::FromId(s->items[k].id))
            if (TShip* ship = o->AsShip(); ship && !ship->MarkedForDeletion)
                ships.push_back(ship);
    return ships;
}

// The scene's location, under which the battle's universe ships stand.
UEntity* SceneLocation(TScene* scene)
{
    // Only the first location in the list is used. A scene without locations gives null, and the
    // callers then leave the object under its present parent.
    return scene->Locations.First ? static_cast<UEntity*>(scene->Locations.First->Item) : nullptr;
}

// A universe ship's tactical ship brought into the battle; a server announces it to its clients.
TShip* BringIn(TScene* scene, UShip* ship)
{
    // A ship already in the battle stays the one it is.
    if (TShip* active = scene->FindShipByUShip(ship, false))
        return active;
    // A ship waiting outside the battle is known to the clients by its number (they were told when it
    // was made); a hidden one gets its tactical ship only now, so the clients are told of it whole.
    const bool known = scene->FindShipByUShip(ship, true) != nullptr;
    // Whether the ship was known has to be settled before this call, because creating the tactical
    // ship can change what the lookup finds.
    TShip* t = scene->CreateShip(ship, true);
    if (t && NetIsServer()) {
        if (known) {
            // The ship's number travels as one byte, so it has to stay within 0..255. The full
            // state follows this message, not the other way round.
            TacticalMessage(1078, t).U8(uint8_t(t->Index)).ServerSend();
            SendShipFullState(t, 0);
        } else {
            t->SendCreated(0, -1);
        }
    }
    return t;
}

SCRIPT_FUNCTION(FnAppear, "appear", 1, ArgNumeric);
float FnAppear::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* e = EntityArg(call, 0, context);
    if (!e)
        return RefuseCall(call, "argument 1 names no universe object");
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // Only an object that came with the mission is moved under the battle's location; any other
    // keeps its parent. appearFleet moves its fleet without this test.
    if (e->FromMission)
        if (UEntity* location = SceneLocation(scene))
            e->SetParent(location, 0);
    // A single ship yields the id of its tactical ship, so the script can go on using it. A fleet,
    // or an object of another kind, yields just 1.
    if (e->Kind == KindShip) {
        TShip* t = BringIn(scene, static_cast<UShip*>(e));
        return t ? cScriptObject::IdValue(t) : RefuseCall(call, "the ship cannot enter the battle");
    }
    if (e->Kind == KindFleet) {
        // Ships at any depth below the fleet are gathered before the first is brought in. One that
        // cannot enter is passed over without changing the result.
        EntityList ships;
        e->CollectDescendantsOfKind(KindShip, ships);
        for (UEntity* s : ships)
            BringIn(scene, static_cast<UShip*>(s));
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnAppearFleet, "appearFleet", 2, ArgNumeric, ArgNumeric);
float FnAppearFleet::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* fleet = EntityArg(call, 0, context);
    const int32_t number = IntArg(call, 1, context);
    if (!fleet || fleet->Kind != KindFleet)
        return RefuseCall(call, "argument 1 names no fleet");
    TScene* scene = SceneFor(call);
    if (!scene || !context)
        return 0.0f;
    // The whole fleet is moved first, so its ships already stand under the battle's location when
    // they are brought in.
    if (UEntity* location = SceneLocation(scene))
        fleet->SetParent(location, 0);
    // The old contents are dropped before any ship enters. If none does, the script finds an empty
    // selection and not a stale one.
    cSelection* selection = context->GetSelection(number);
    if (selection)
        selection->count = 0;
    // Only the fleet's direct children are taken, unlike in appear. They are listed first, so
    // bringing a ship in cannot upset the walk over siblings.
    std::vector<UShip*> ships;
    for (UEntity* c = fleet->FirstChild(); c; c = c->NextSibling())
        if (c->Kind == KindShip)
            ships.push_back(static_cast<UShip*>(c));
    // A ship that cannot enter is left out of the selection, which may therefore hold fewer ships
    // than the fleet.
    for (UShip* s : ships)
        if (TShip* t = BringIn(scene, s); t && selection)
            selection->Add(static_cast<cScriptObject*>(t)->Id(), 1.0f);
    return 1.0f;
}

SCRIPT_FUNCTION(FnSplitShip, "splitShip", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSplitShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t count = IntArg(call, 1, context);
    const int32_t classId = IntArg(call, 2, context);
    const int32_t number = IntArg(call, 3, context);
    TScene* scene = SceneFor(call);
    if (!ship || !scene)
        return 0.0f;
    if (count < 1 || count > MaxSplitCount)
        return RefuseCall(call, "count %d is outside 1..%d", count, MaxSplitCount);
    // A ship already split or united is on its way out: splitting it again would double it.
    if (ship->MarkedForDeletion)
        return RefuseCall(call, "the ship is leaving the battle");
    // The range is tested before the lookup, so ShipClass is never asked for a number outside
    // 0..250.
    if (!TheUniverse || classId < 0 || classId > MaxShipClass || !TheUniverse->ShipClass(classId))
        return RefuseCall(call, "ship class %d is not defined", classId);
    PtrList parts;
    scene->SplitShip(ship, count, classId, parts);
    // A negative selection number means the script does not want the parts. Otherwise they replace
    // what the selection held, in the order SplitShip listed them.
    if (number >= 0 && context)
        if (cSelection* selection = context->GetSelection(number)) {
            selection->count = 0;
            for (PtrNode* n = parts.First; n; n = n->Next)
                selection->Add(static_cast<cScriptObject*>(n->Item)->Id(), 1.0f);
        }
    parts.RemoveAll();
    return 1.0f;
}

SCRIPT_FUNCTION(FnUniteShips, "uniteShips", 2, ArgNumeric, ArgNumeric);
float FnUniteShips::Call(const cExprNode* call, cScriptObject* context)
{
    // The ships are gathered before the scene is checked, and ships already leaving the battle
    // have been dropped. A selection made up of such ships therefore counts as empty below.
    const std::vector<TShip*> ships = SelectionShips(call, 0, context);
    const int32_t classId = IntArg(call, 1, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    if (ships.empty())
        return RefuseCall(call, "the selection holds no ship");
    if (!TheUniverse || classId < 0 || classId > MaxShipClass || !TheUniverse->ShipClass(classId))
        return RefuseCall(call, "ship class %d is not defined", classId);
    PtrList list;
    // The list holds script object pointers here, while the jump and arrange functions store the
    // ship pointers themselves. An untyped pointer must be cast back to the type it was stored as,
    // so this cast has to match what UniteShips reads.
    for (TShip* s : ships)
        list.Add(static_cast<cScriptObject*>(s));
    TShip* united = scene->UniteShips(list, classId);
    list.RemoveAll();
    return united ? cScriptObject::IdValue(united) : RefuseCall(call, "no ship could be made");
}

// The place and facing of the current mission's fleet entry 1..5; entry 0 (no entry), or an entry
// without a place, comes in from far out on a random side. False (logged) for another number.
bool EntryPlace(const cExprNode* call, int32_t entry, Vec3& position, Vec3& facing)
{
    if (entry < 0 || entry >= FleetEntryCount) {
        RefuseCall(call, "fleet entry %d is outside 0..%d", entry, FleetEntryCount - 1);
        return false;
    }
    const UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
    // Entry 0 never looks at the mission, even when one is active, and so falls through to the
    // random side.
    const FleetEntry* fleet = mission && entry > 0 ? &mission->Fleets[entry] : nullptr;
    if (fleet && fleet->Defined && fleet->GateGiven) {
        position = Vec3{fleet->Gate[0][0], fleet->Gate[0][1], fleet->Gate[0][2]};
        facing = Vec3{fleet->Gate[1][0], fleet->Gate[1][1], fleet->Gate[1][2]};
    } else {
        // The ships start behind their own facing and so look at the origin: with a facing of (0,
        // 0, 1) the position is (0, 0, -80000).
        RandomUnitVector(facing);
        position = facing * -80000.0f;
    }
    // One test covers all six numbers, since a sum containing an infinity or a not-a-number is
    // itself not finite.
    if (!std::isfinite(position.x + position.y + position.z + facing.x + facing.y + facing.z)) {
        RefuseCall(call, "fleet entry %d has no finite place", entry);
        return false;
    }
    // Callers can rely on a facing of length 1: (0, 0, 2) becomes (0, 0, 1). A vector of length
    // 0.000001 or less has no usable direction and is replaced by the z axis, which avoids
    // dividing by almost nothing.
    facing = Vec3LengthSq(facing) > 1e-12f ? Vec3Normalize(facing) : Vec3{0.0f, 0.0f, 1.0f};
    return true;
}

SCRIPT_FUNCTION(FnJumpInShips, "jumpInShips", 2, ArgNumeric, ArgNumeric);
float FnJumpInShips::Call(const cExprNode* call, cScriptObject* context)
{
    std::vector<TShip*> ships = SelectionShips(call, 0, context);
    const int32_t entry = IntArg(call, 1, context);
    TScene* scene = SceneFor(call);
    Vec3 position, facing;
    // The entry is checked before the selection, so when both are wrong only the entry is logged.
    if (!scene || !EntryPlace(call, entry, position, facing))
        return 0.0f;
    if (ships.empty())
        return RefuseCall(call, "the selection holds no ship");
    // The message below has a fixed number of places, so 16 ships pass and 17 are refused as a
    // whole instead of being cut short.
    if (ships.size() > size_t(MaxJumpInShips))
        return RefuseCall(call, "%d ships are more than the %d that jump in together", int(ships.size()),
                          MaxJumpInShips);
    PtrList list;
    for (TShip* s : ships)
        list.Add(static_cast<void*>(s));
    const bool formed = JumpInFormation(scene, list, position, facing);
    list.RemoveAll();
    if (!formed)
        return RefuseCall(call, "the ships could not jump in");
    // The clients are told only after the formation succeeded here, and they get the very place
    // and facing used, which matters because a random side cannot be worked out again.
    if (NetIsServer()) {
        TacticalMessage m(1080);
        m.F32(position.x).F32(position.y).F32(position.z).F32(facing.x).F32(facing.y).F32(facing.z);
        m.U8(uint8_t(ships.size()));
        // The message always has the same length: three ships give three objects and 13 nulls,
        // then three numbers and 13 zeros. The count sent before them says how many places are
        // real. Both loops must keep the same order, so that object and number match by position.
        for (int32_t i = 0; i < MaxJumpInShips; ++i)
            m.Object(i < int32_t(ships.size()) ? ships[size_t(i)] : nullptr);
        for (int32_t i = 0; i < MaxJumpInShips; ++i)
            m.U8(i < int32_t(ships.size()) ? uint8_t(ships[size_t(i)]->Index) : 0);
        m.ServerSend();
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnArrangeShips, "arrangeShips", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnArrangeShips::Call(const cExprNode* call, cScriptObject* context)
{
    std::vector<TShip*> ships = SelectionShips(call, 0, context);
    TShip* leader = OptionalShipArg(call, 1, context);
    const int32_t entry = IntArg(call, 2, context);
    TScene* scene = SceneFor(call);
    Vec3 position, facing;
    if (!scene || !EntryPlace(call, entry, position, facing))
        return 0.0f;
    // The selection must hold a ship even when a leader is given; a leader alone is not arranged.
    if (ships.empty())
        return RefuseCall(call, "the selection holds no ship");
    // The leader takes the formation's first place.
    PtrList list;
    if (leader && !leader->MarkedForDeletion)
        list.Add(static_cast<void*>(leader));
    // The leader may be in the selection too, so it is skipped here to keep it from taking two
    // places.
    for (TShip* s : ships)
        if (s != leader)
            list.Add(static_cast<void*>(s));
    TransitOrder order;
    order.SetValid(true);
    // The order takes angles, not a direction: pitch from the height part, heading from x and z,
    // and no roll. A facing of (0, 0, 1) gives zero angles and (1, 0, 0) a heading of a quarter
    // turn. The clamp matters because rounding can push a unit vector's y just past 1, where asin
    // has no value.
    order.SetPlace(position,
                   Vec3{std::asin(std::fmax(-1.0f, std::fmin(1.0f, facing.y))), std::atan2(facing.x, facing.z), 0.0f});
    // The order is a local variable, so its address is valid only for the duration of this call.
    const bool arranged = scene->ArrangeShips(list, 2, &order);
    list.RemoveAll();
    return arranged ? 1.0f : RefuseCall(call, "the ships could not be arranged");
}

SCRIPT_FUNCTION(FnAddRodadErezid, "addRodadErezid", 1, ArgNumeric);
float FnAddRodadErezid::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t count = IntArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    if (count < 0 || count > SSpriteSwarm::MaxSprites)
        return RefuseCall(call, "count %d is outside 0..%d", count, SSpriteSwarm::MaxSprites);
    auto* swarm = new SSpriteSwarm;
    // Prepare runs only if Create succeeded, and a failure of either deletes the swarm here. After
    // success no pointer is kept in this function.
    if (!swarm->Create(scene, count) || !swarm->Prepare()) {
        delete swarm;
        return RefuseCall(call, "the field of lights could not be made");
    }
    return 1.0f;
}

// A defined ship class number, or null (logged).
UShipClass* ClassArg(const cExprNode* call, int i, cScriptObject* context)
{
    const int32_t id = IntArg(call, i, context);
    UShipClass* c = TheUniverse && id >= 0 && id <= MaxShipClass ? TheUniverse->ShipClass(id) : nullptr;
    if (!c)
        RefuseCall(call, "argument %d: ship class %d is not defined", i + 1, id);
    return c;
}

SCRIPT_FUNCTION(FnChangeShipClass, "changeshipclass", 2, ArgNumeric, ArgNumeric);
float FnChangeShipClass::Call(const cExprNode* call, cScriptObject* context)
{
    UShipClass* from = ClassArg(call, 0, context);
    // The second class is looked up only when the first is good, so a call with two bad numbers
    // writes one log line.
    UShipClass* to = from ? ClassArg(call, 1, context) : nullptr;
    if (!from || !to)
        return 0.0f;
    // SetShipClass takes the class number and not the class, so the number is read from the
    // argument again.
    const int32_t toId = IntArg(call, 1, context);
    EntityList all;
    // The universe needs no test here, since ClassArg gives a class only when there is one.
    TheUniverse->CollectDescendantsOfKind(KindShip, all);
    // The matching ships are collected before any is changed, so the changes cannot influence
    // which ships match. The number collected is the result; 0 can mean no match as well as a
    // refused class.
    std::vector<UShip*> ships;
    for (UEntity* e : all)
        if (e->Kind == KindShip && static_cast<UShip*>(e)->Class == from)
            ships.push_back(static_cast<UShip*>(e));
    for (UShip* s : ships)
        s->SetShipClass(toId);
    return float(ships.size());
}

SCRIPT_FUNCTION(FnSetTechCat, "setTechCat", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetTechCat::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* e = EntityArg(call, 0, context);
    const int32_t category = IntArg(call, 1, context);
    const int32_t points = IntArg(call, 2, context);
    if (!e)
        return RefuseCall(call, "argument 1 names no universe object");
    if (category < 0 || category >= TechCategoryCount || !TheUniverse)
        return RefuseCall(call, "tech category %d is outside 0..%d", category, TechCategoryCount - 1);
    // Category 0 takes the object out of its category but leaves both point counts as they were.
    if (category == 0) {
        e->TechCat = nullptr;
        return 1.0f;
    }
    // The object points into the universe's own table, so objects of one category share its entry
    // and do not own it.
    e->TechCat = &TheUniverse->TechCategories[category];
    // The count is unsigned, so a negative number is raised to 0 first; converted directly, -5
    // would become a huge count.
    e->TechPoints = uint32_t(points < 0 ? 0 : points);
    e->TechPointsScanned = 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnResetTheoryPoints, "resetTheoryPoints", 1, ArgNumeric);
float FnResetTheoryPoints::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* e = EntityArg(call, 0, context);
    if (!e)
        return RefuseCall(call, "argument 1 names no universe object");
    // Only the scanned count restarts; the category and the points to be found stay.
    e->TechPointsScanned = 0;
    return 1.0f;
}

}  // namespace

void RegisterGroupFunctions()
{
    // The order of these lines follows the definitions above, which makes a forgotten function
    // easy to spot.
    REGISTER_SCRIPT_FUNCTION(FnAppear);
    REGISTER_SCRIPT_FUNCTION(FnAppearFleet);
    REGISTER_SCRIPT_FUNCTION(FnSplitShip);
    REGISTER_SCRIPT_FUNCTION(FnUniteShips);
    REGISTER_SCRIPT_FUNCTION(FnJumpInShips);
    REGISTER_SCRIPT_FUNCTION(FnArrangeShips);
    REGISTER_SCRIPT_FUNCTION(FnAddRodadErezid);
    REGISTER_SCRIPT_FUNCTION(FnChangeShipClass);
    REGISTER_SCRIPT_FUNCTION(FnSetTechCat);
    REGISTER_SCRIPT_FUNCTION(FnResetTheoryPoints);
}
