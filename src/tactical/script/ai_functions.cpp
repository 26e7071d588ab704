// The script functions that steer a ship's AI (the tactics and command scripts' "t" functions) and
// those that hand a race its tactics or a ship a command script.
#include "tactical/script/ai_functions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "basic/core/log.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tarea.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/relation_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

TShip* ShipOf(cScriptObject* object) { return object ? object->AsShip() : nullptr; }

TShip* ShipArgOrNull(const cExprNode* call, int i, cScriptObject* context)
{
    return ShipOf(ObjectArg(call, i, context));
}

int32_t IntOf(const cExprNode* call, int i, cScriptObject* context)
{
    const float v = EvalArg(call->Arg(i), context);
    return std::isfinite(v) ? int32_t(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
}

TAIUnit* UnitOf(cScriptObject* context)
{
    TShip* ship = ShipOf(context);
    return ship ? ship->AIUnit : nullptr;
}

TAIDecisionMaker* MakerOf(cScriptObject* context)
{
    TAIUnit* unit = UnitOf(context);
    return unit ? unit->DecisionMaker.get() : nullptr;
}

// A fresh argument set filled by evaluating the parameter expression with it current in scope E.
std::unique_ptr<ScriptArgs> BuildParameters(const cExprNode* parameters, cScriptObject* context)
{
    auto args = std::make_unique<ScriptArgs>();
    PushScope(args.get(), 'E');
    EvalArg(parameters, context);
    PopScope(args.get(), 'E');
    return args;
}

// The race AI of a race number while a battle runs.
TAIRace* RaceAIOf(float value)
{
    if (!ScriptScene() || !std::isfinite(value))
        return nullptr;
    const int32_t race = int32_t(value);
    return race >= 0 && race < RaceCount ? ScriptScene()->RaceAI[race] : nullptr;
}

// "tMoveTo"(ship, range, flag): close on a ship to a range class.
SCRIPT_FUNCTION(FnTMoveToShip, "tMoveTo", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTMoveToShip::Call(const cExprNode* call, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    TShip* target = ShipArgOrNull(call, 0, context);
    TAICommand& c = dm->Command;
    c.MoveActive = 1;
    c.MoveToShip = target == ShipOf(context) ? nullptr : target;
    c.MoveRange = std::clamp(IntOf(call, 1, context), 1, 5);
    c.MoveFlag = uint8_t(IntOf(call, 2, context));
    c.Hunting = (c.MoveFlag & MoveHunts) != 0;
    c.MoveProgress[0] = c.MoveProgress[1] = 0;
    c.RemoveAwayFrom(target);
    if (!c.MoveToShip)
        c.MoveActive = 0;
    return 1.0f;
}

// "tMoveTo"(position, flag): fly to a point (a vector value, or x, y, z).
SCRIPT_FUNCTION(FnTMoveToPoint, "tMoveTo", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTMoveToPoint::Call(const cExprNode* call, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    const Vec3 at = VectorAt(call, 0, context);
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
        return 0.0f;
    TAICommand& c = dm->Command;
    c.MoveActive = 1;
    c.MoveToShip = nullptr;
    c.MoveToPosition = at;
    // Only a move to a ship hunts.
    c.MoveFlag = uint8_t(IntOf(call, 3, context)) & ~MoveHunts;
    c.Hunting = 0;
    c.MoveProgress[1] = 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTClearMove, "tClearMove", 0);
float FnTClearMove::Call(const cExprNode*, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Command.MoveActive = 0;
    dm->Command.MoveToShip = nullptr;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTMoveToIntensity, "tMoveToIntensity", 1, ArgNumeric);
float FnTMoveToIntensity::Call(const cExprNode* call, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    const float v = EvalArg(call->Arg(0), context);
    dm->Command.MoveIntensity = v > 0.0f ? v : TheUniverse ? TheUniverse->AI.MoveToIntensity : 0.0f;
    return 1.0f;
}

// "tAwayFrom"(ship, range class): keep away from the ship beyond that range class.
SCRIPT_FUNCTION(FnTAwayFrom, "tAwayFrom", 2, ArgNumeric, ArgNumeric);
float FnTAwayFrom::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* target = ShipArgOrNull(call, 0, context);
    const int32_t value = IntOf(call, 1, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    if (!target || target == ShipOf(context))
        return 1.0f;
    TAICommand& c = dm->Command;
    int32_t slot = -1;
    for (int32_t i = 0; i < 3 && slot < 0; ++i)
        if (c.AwayFrom[i] == target)
            slot = i;
    for (int32_t i = 0; i < 3 && slot < 0; ++i)
        if (!c.AwayFrom[i])
            slot = i;
    if (slot >= 0) {
        c.AwayFrom[slot] = target;
        c.AwayValue[slot] = std::clamp(value, 1, 5);
    }
    return 1.0f;
}

// "tKeepClear"(range class): keep beyond that range class of every hostile ship the race sees, the
// nearest three at a time in the away-from places; 0 ends keeping clear (the places stay until
// "tClearAway" or "tClearAwayAll" frees them).
SCRIPT_FUNCTION(FnTKeepClear, "tKeepClear", 1, ArgNumeric);
float FnTKeepClear::Call(const cExprNode* call, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Command.KeepClearRange = std::clamp(IntOf(call, 0, context), 0, 5);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTClearAway, "tClearAway", 1, ArgNumeric);
float FnTClearAway::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* target = ShipArgOrNull(call, 0, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Command.RemoveAwayFrom(target);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTClearAwayAll, "tClearAwayAll", 0);
float FnTClearAwayAll::Call(const cExprNode*, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    for (int32_t i = 0; i < 3; ++i) {
        dm->Command.AwayFrom[i] = nullptr;
        dm->Command.AwayValue[i] = 0;
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnTFireTo, "tFireTo", 2, ArgNumeric, ArgNumeric);
float FnTFireTo::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* target = ShipArgOrNull(call, 0, context);
    const int32_t purpose = IntOf(call, 1, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    // An order without a ship (or at the ship itself) ends the fire order; purposes are 1..6, as the
    // saved order keeps them.
    TShip* ship = ShipOf(context);
    dm->Command.FireTo = target == ship ? nullptr : target;
    dm->Command.FireActive = dm->Command.FireTo != nullptr;
    dm->Command.FirePurpose = std::clamp(purpose, 1, 6);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTClearFire, "tClearFire", 0);
float FnTClearFire::Call(const cExprNode*, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Command.FireActive = 0;
    dm->Command.FireTo = nullptr;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTGuard, "tGuard", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTGuard::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* target = ShipArgOrNull(call, 0, context);
    const float first = EvalArg(call->Arg(1), context);
    const float second = EvalArg(call->Arg(2), context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    // Guarding no ship, or itself, is no guard order.
    dm->Command.Guard = target == ShipOf(context) ? nullptr : target;
    dm->Command.GuardActive = dm->Command.Guard != nullptr;
    dm->Command.GuardValue[0] = first;
    dm->Command.GuardValue[1] = second / 100.0f;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTSetFormation, "tSetFormation", 2, ArgNumeric, ArgNumeric);
float FnTSetFormation::Call(const cExprNode* call, cScriptObject* context)
{
    TAIUnit* unit = UnitOf(context);
    const int32_t id = int32_t(EvalArg(call->Arg(0), context));
    const int32_t type = int32_t(EvalArg(call->Arg(1), context));
    if (!unit || !unit->DecisionMaker)
        return 0.0f;
    unit->SetFormation(id, type);
    return 1.0f;
}

// "tClearFormation" and "tClearFollow": the ship leaves the formation it follows or dissolves the one
// it leads.
SCRIPT_FUNCTION(FnTClearFormation, "tClearFormation", 0);
float FnTClearFormation::Call(const cExprNode*, cScriptObject* context)
{
    TAIUnit* unit = UnitOf(context);
    if (!unit)
        return 0.0f;
    unit->ClearFormation();
    return 1.0f;
}

SCRIPT_FUNCTION(FnTClearFollow, "tClearFollow", 0);
float FnTClearFollow::Call(const cExprNode*, cScriptObject* context)
{
    TAIUnit* unit = UnitOf(context);
    if (!unit)
        return 0.0f;
    unit->ClearFormation();
    return 1.0f;
}

// "tFollow" (leader ship, decay radius, intensity in percent): the ship follows the leader's formation,
// turning as the leader does.
SCRIPT_FUNCTION(FnTFollow, "tFollow", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTFollow::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* leader = ShipArgOrNull(call, 0, context);
    const float decay = EvalArg(call->Arg(1), context);
    const float intensity = EvalArg(call->Arg(2), context) / 100.0f;
    TAIUnit* unit = UnitOf(context);
    if (!unit || !leader || !unit->RaceAI)
        return 0.0f;
    const int32_t i = leader->AIUnitIndex;
    TAIUnit* leaderUnit = i > 0 && i < UnitSlots ? unit->RaceAI->Units[i] : nullptr;
    return leaderUnit && unit->Follow(leaderUnit, decay, intensity, true) ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnTClearGuard, "tClearGuard", 0);
float FnTClearGuard::Call(const cExprNode*, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Command.GuardActive = 0;
    dm->Command.Guard = nullptr;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTSetForbid, "tSetForbid", 1, ArgNumeric);
float FnTSetForbid::Call(const cExprNode* call, cScriptObject* context)
{
    const uint32_t mask = uint32_t(IntOf(call, 0, context));
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Forbid |= mask;
    ShipOf(context)->UpdateAIForbidFlags();
    return 1.0f;
}

SCRIPT_FUNCTION(FnTClearForbid, "tClearForbid", 1, ArgNumeric);
float FnTClearForbid::Call(const cExprNode* call, cScriptObject* context)
{
    const uint32_t mask = uint32_t(IntOf(call, 0, context));
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Forbid = mask ? dm->Forbid & ~mask : 0;
    ShipOf(context)->UpdateAIForbidFlags();
    return 1.0f;
}

SCRIPT_FUNCTION(FnTPlayerControl, "tPlayerControl", 1, ArgNumeric);
float FnTPlayerControl::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = FlagArg(call, 0, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->SetPlayerControl(on);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTEngineMode, "tEngineMode", 1, ArgNumeric);
float FnTEngineMode::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t mode = IntOf(call, 0, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->EngineMode = std::clamp(mode, 0, 3);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTRequestShipInRange, "tRequestShipInRangeEvent", 2, ArgNumeric, ArgNumeric);
float FnTRequestShipInRange::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t range = IntOf(call, 0, context);
    const int32_t kind = IntOf(call, 1, context);
    TAIUnit* unit = UnitOf(context);
    if (!unit)
        return 0.0f;
    unit->ShipInRangeClass = range;
    unit->ShipInRangeEventRequest = std::clamp(kind, 0, 3);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTRequestNoShipsInRange, "tRequestNoShipsInRangeEvent", 2, ArgNumeric, ArgNumeric);
float FnTRequestNoShipsInRange::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t range = IntOf(call, 0, context);
    const int32_t kind = IntOf(call, 1, context);
    TAIUnit* unit = UnitOf(context);
    if (!unit)
        return 0.0f;
    unit->NoShipsInRangeClass = range;
    unit->NoShipsInRangeEventRequest = std::clamp(kind, 0, 3);
    return 1.0f;
}

SCRIPT_FUNCTION(FnTRequestDetection, "tRequestDetectionEvent", 0);
float FnTRequestDetection::Call(const cExprNode*, cScriptObject* context)
{
    TAIUnit* unit = UnitOf(context);
    if (!unit)
        return 0.0f;
    unit->DetectionEventRequest = 1;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTRequestOverforce, "tRequestOverforceEvent", 1, ArgNumeric);
float FnTRequestOverforce::Call(const cExprNode* call, cScriptObject* context)
{
    const float percent = EvalArg(call->Arg(0), context);
    TAIUnit* unit = UnitOf(context);
    if (!unit)
        return 0.0f;
    unit->OverforceEventRequest = percent / 100.0f;
    return 1.0f;
}

// "tAutoEnergyMode"(group, on): the energy group 1..4 chooses its consumption type by itself, or not.
SCRIPT_FUNCTION(FnTAutoEnergyMode, "tAutoEnergyMode", 2, ArgNumeric, ArgNumeric);
float FnTAutoEnergyMode::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t group = IntOf(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    TShip* ship = ShipOf(context);
    if (!ship)
        return 0.0f;
    if (group >= 1 && group <= 4)
        ship->SetAutoConsType(group, on, false);
    return 1.0f;
}

// "tEnergyMode"(group, mode): the group's consumption type, fixed.
SCRIPT_FUNCTION(FnTEnergyMode, "tEnergyMode", 2, ArgNumeric, ArgNumeric);
float FnTEnergyMode::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t group = IntOf(call, 0, context);
    const int32_t mode = IntOf(call, 1, context);
    TShip* ship = ShipOf(context);
    if (!ship)
        return 0.0f;
    if (group >= 1 && group <= 4) {
        ship->SetAutoConsType(group, false, false);
        ship->SetConsumptionType(group, mode, false);
    }
    return 1.0f;
}

// The scene's area of a number, or none.
TArea* AreaOf(float index)
{
    TScene* scene = ScriptScene();
    if (!scene || !std::isfinite(index) || index <= -1.0f || index >= float(SceneAreaCount))
        return nullptr;
    return scene->Area(int32_t(index));
}

// "tSetTerritory"(centre, minimum, maximum, decay radius, intensity in percent, command): the centre is
// a tactical object, else the number of a scene area.
SCRIPT_FUNCTION(FnTSetTerritory, "tSetTerritory", 6, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
float FnTSetTerritory::Call(const cExprNode* call, cScriptObject* context)
{
    const float first = EvalArg(call->Arg(0), context);
    cScriptObject* object = cScriptObject::FromValue(first);
    cScriptObject* centre = object ? object->AsTacticalObject() : nullptr;
    if (!centre)
        centre = AreaOf(first);
    float v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = EvalArg(call->Arg(i + 1), context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    TAITerritory& t = dm->Territory;
    t.Center = centre;
    t.MinRadius = v[0];
    t.MaxRadius = v[1];
    t.DecayRadius = v[2];
    t.Intensity = v[3] / 100.0f;
    t.Command = std::isfinite(v[4]) ? int32_t(std::clamp(v[4], -2.0e9f, 2.0e9f)) : 0;
    t.TargetValid = 0;
    return 1.0f;
}

// "tSetTerritory"(area, intensity in percent, command): the scene area as the territory.
SCRIPT_FUNCTION(FnTSetTerritoryArea, "tSetTerritory", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTSetTerritoryArea::Call(const cExprNode* call, cScriptObject* context)
{
    TArea* area = AreaOf(EvalArg(call->Arg(0), context));
    const float percent = EvalArg(call->Arg(1), context);
    const int32_t command = IntOf(call, 2, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm || !area)
        return 0.0f;
    TAITerritory& t = dm->Territory;
    t.Center = area;
    t.MinRadius = 0.0f;
    t.MaxRadius = t.DecayRadius = area->Radius;
    t.Intensity = percent / 100.0f;
    t.Command = command;
    t.TargetValid = 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTClearTerritory, "tClearTerritory", 0);
float FnTClearTerritory::Call(const cExprNode*, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Territory.Center = nullptr;
    return 1.0f;
}

// "tForbid"(kind, pattern): the pattern's characters set ("1"), clear ("0") or keep ("x") the forbid
// bits of the kind's positions; a ship of a computer race whose weapons are forbidden then recalls its
// squadrons.
SCRIPT_FUNCTION(FnTForbid, "tForbid", 2, ArgNumeric, ArgText);
float FnTForbid::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t kind = IntOf(call, 0, context);
    const std::string pattern = TextArg(call->Arg(1), context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    dm->Forbid = ApplyForbidPattern(dm->Forbid, kind, pattern.c_str());
    TShip* ship = ShipOf(context);
    ship->UpdateAIForbidFlags();
    if ((dm->Forbid & AIForbidWeapons) && ship->RaceIndex() != (TheUniverse ? TheUniverse->PlayersRace : -1))
        dm->RecallSquadrons();
    return 1.0f;
}

// "tClearCommand"(): the calling ship cancels its command (1 even without a ship).
SCRIPT_FUNCTION(FnTClearCommand, "tClearCommand", 0);
float FnTClearCommand::Call(const cExprNode*, cScriptObject* context)
{
    if (TShip* ship = ShipOf(context))
        ship->CancelCommand(false);
    return 1.0f;
}

// "tAwayFromIntensity"(intensity): above 0 the value, else the AI system's default.
SCRIPT_FUNCTION(FnTAwayFromIntensity, "tAwayFromIntensity", 1, ArgNumeric);
float FnTAwayFromIntensity::Call(const cExprNode* call, cScriptObject* context)
{
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm)
        return 0.0f;
    const float v = EvalArg(call->Arg(0), context);
    dm->Command.AwayFromIntensity = v > 0.0f ? v : TheUniverse ? TheUniverse->AI.AwayFromIntensity : 0.0f;
    return 1.0f;
}

// The unit a race AI keeps for a ship; a negative race means the ship's own unit.
TAIUnit* UnitOfRace(float race, TShip* ship)
{
    if (!ship || !std::isfinite(race))
        return nullptr;
    if (race <= -1.0f)
        return ship->AIUnit;
    TAIRace* ai = RaceAIOf(race);
    const int32_t slot = ship->AIUnitIndex;
    return ai && slot >= 1 && slot < UnitSlots ? ai->Units[slot] : nullptr;
}

// "forbidFirePurp"(race, ship, purpose, forbid): the race's decision makers fire no weapon of the
// purpose at the ship.
SCRIPT_FUNCTION(FnForbidFirePurp, "forbidFirePurp", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnForbidFirePurp::Call(const cExprNode* call, cScriptObject* context)
{
    const float race = EvalArg(call->Arg(0), context);
    TShip* ship = ShipArgOrNull(call, 1, context);
    const int32_t purpose = IntOf(call, 2, context);
    const bool forbid = FlagArg(call, 3, context);
    TAIUnit* unit = UnitOfRace(race, ship);
    if (!unit)
        return 0.0f;
    if (purpose >= 0 && purpose <= 6)
        unit->ForbidFirePurp[purpose] = forbid ? 1 : 0;
    return 1.0f;
}

// "tRequestCriticalDamageEvent"(race, percent): the event when the hull left falls to the fraction.
SCRIPT_FUNCTION(FnTRequestCriticalDamage, "tRequestCriticalDamageEvent", 2, ArgNumeric, ArgNumeric);
float FnTRequestCriticalDamage::Call(const cExprNode* call, cScriptObject* context)
{
    const float race = EvalArg(call->Arg(0), context);
    const float percent = EvalArg(call->Arg(1), context);
    TAIUnit* unit = UnitOfRace(race, ShipOf(context));
    if (!unit)
        return 0.0f;
    unit->CriticalDamageEventRequest = percent / 100.0f;
    return 1.0f;
}

SCRIPT_FUNCTION(FnTRequestFirstHit, "tRequestFirstHitEvent", 0);
float FnTRequestFirstHit::Call(const cExprNode*, cScriptObject* context)
{
    TShip* ship = ShipOf(context);
    if (!ship)
        return 0.0f;
    ship->FirstHitEventRequest = 1;
    return 1.0f;
}

// "tGetVelocity"(): the ship's speed now.
SCRIPT_FUNCTION(FnTGetVelocity, "tGetVelocity", 0);
float FnTGetVelocity::Call(const cExprNode*, cScriptObject* context)
{
    TShip* ship = ShipOf(context);
    return ship ? Vec3Length(ship->Velocity) : 0.0f;
}

// "tGetMaxVelocity"(): the class's speed with the engine in use (else the unit's fastest) and the
// scene's speed factor.
SCRIPT_FUNCTION(FnTGetMaxVelocity, "tGetMaxVelocity", 0);
float FnTGetMaxVelocity::Call(const cExprNode*, cScriptObject* context)
{
    TShip* ship = ShipOf(context);
    TAIUnit* unit = UnitOf(context);
    if (!ship || !unit || !ship->Class())
        return 0.0f;
    const TDevice* engine = ship->EngineDevice;
    if (!engine)
        engine = unit->FastestEngine ? unit->FastestEngine : unit->EngineCount > 0 ? unit->Engines[0] : nullptr;
    const UDeviceType* type = engine ? engine->Type() : nullptr;
    if (!type)
        return 0.0f;
    const float sceneFactor = ship->Scene ? ship->Scene->ShipSpeedFactor : 1.0f;
    return ship->Class()->Velocity * type->Engine.VelocityFactor * sceneFactor;
}

// The AI index of the ship an argument names (0 when it names none or the ship has none).
int32_t UnitIndexArg(const cExprNode* call, int i, cScriptObject* context)
{
    TShip* other = ShipArgOrNull(call, i, context);
    const int32_t index = other ? other->AIUnitIndex : 0;
    return index >= 1 && index < UnitSlots ? index : 0;
}

// "tDamage"(ship, a, b): the damage the calling ship deals the other within its weapon energy, at
// range class a + 2 (0 or 1), of kind b (0 shield drain, 1 hull, 2 device).
SCRIPT_FUNCTION(FnTDamage, "tDamage", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTDamage::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t index = UnitIndexArg(call, 0, context);
    const int32_t a = IntOf(call, 1, context);
    const int32_t b = IntOf(call, 2, context);
    TAIUnit* unit = UnitOf(context);
    if (!unit || index == 0 || a < 0 || a >= GunClasses || b < 0 || b >= DamageKinds)
        return 0.0f;
    return unit->DamageRate[index][a][b];
}

// "tDamageRecalc"(): the unit's relation, device lists and tables anew, now.
SCRIPT_FUNCTION(FnTDamageRecalc, "tDamageRecalc", 0);
float FnTDamageRecalc::Call(const cExprNode*, cScriptObject* context)
{
    TAIUnit* unit = UnitOf(context);
    if (!unit)
        return 0.0f;
    unit->UpdateMode();
    unit->RecalcDamage();
    unit->Recalc();
    unit->BuildTables();
    return 1.0f;
}

// "tDangerBase"(ship, a, b): 100 x the fraction of the calling ship's hull (b 0) or devices (b 1) the
// other ship can take at range class a + 2 within the danger period.
SCRIPT_FUNCTION(FnTDangerBase, "tDangerBase", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTDangerBase::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t index = UnitIndexArg(call, 0, context);
    const int32_t a = IntOf(call, 1, context);
    const int32_t b = IntOf(call, 2, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm || index == 0 || a < 0 || a > 1 || b < 0 || b > 1)
        return 0.0f;
    return 100.0f * (b == 0 ? dm->DangerHull[index][a] : dm->DangerDevice[index][a]);
}

// "tDanger"(ship, a): 100 x the danger the other ship poses at range class a + 2.
SCRIPT_FUNCTION(FnTDanger, "tDanger", 2, ArgNumeric, ArgNumeric);
float FnTDanger::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t index = UnitIndexArg(call, 0, context);
    const int32_t a = IntOf(call, 1, context);
    TAIDecisionMaker* dm = MakerOf(context);
    if (!dm || index == 0 || a < 0 || a > 1)
        return 0.0f;
    return 100.0f * dm->Danger[index][a];
}

// "SendCommand"(ship, name, value, parameters): starts the named command script on the ship.
SCRIPT_FUNCTION(FnSendCommand, "SendCommand", 4, ArgNumeric, ArgText, ArgNumeric, ArgAny);
float FnSendCommand::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArgOrNull(call, 0, context);
    if (!ship)
        return 0.0f;
    const std::string name = TextArg(call->Arg(1), context);
    const int32_t value = IntOf(call, 2, context);
    auto args = BuildParameters(call->Arg(3), context);
    ship->InitCommand(name.c_str(), value, args.get());
    return 1.0f;
}

// "SetRaceTactics"(race, name, parameters).
SCRIPT_FUNCTION(FnSetRaceTactics, "SetRaceTactics", 3, ArgNumeric, ArgText, ArgAny);
float FnSetRaceTactics::Call(const cExprNode* call, cScriptObject* context)
{
    TAIRace* ai = RaceAIOf(EvalArg(call->Arg(0), context));
    if (!ai)
        return 0.0f;
    const std::string name = TextArg(call->Arg(1), context);
    auto args = BuildParameters(call->Arg(2), context);
    args->SetVar("race", float(ai->RaceIndex));
    ai->SetTactics(name.c_str(), args.get());
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearRaceTactics, "ClearRaceTactics", 1, ArgNumeric);
float FnClearRaceTactics::Call(const cExprNode* call, cScriptObject* context)
{
    TAIRace* ai = RaceAIOf(EvalArg(call->Arg(0), context));
    if (!ai)
        return 0.0f;
    ai->ClearTactics();
    return 1.0f;
}

// "uGui_EnableCommand"(name, on): offers the command on the HUD again or hides it.
SCRIPT_FUNCTION(FnEnableCommand, "uGui_EnableCommand", 2, ArgText, ArgNumeric);
float FnEnableCommand::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    const bool on = FlagArg(call, 1, context);
    if (TCommand* command = TCommand::FindByName(name.c_str()))
        command->Hidden = !on;
    return 1.0f;
}

}  // namespace

void RegisterTacticalAIFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // In the registry's order: the relation family, the ship tactics family, then the command bar's
    // switch and the race tactics and command scripts.
    RegisterRelationFunctions();
    REGISTER_SCRIPT_FUNCTION(FnTAutoEnergyMode);
    REGISTER_SCRIPT_FUNCTION(FnTEnergyMode);
    REGISTER_SCRIPT_FUNCTION(FnTSetTerritory);
    REGISTER_SCRIPT_FUNCTION(FnTSetTerritoryArea);
    REGISTER_SCRIPT_FUNCTION(FnTClearTerritory);
    REGISTER_SCRIPT_FUNCTION(FnTForbid);
    REGISTER_SCRIPT_FUNCTION(FnTSetForbid);
    REGISTER_SCRIPT_FUNCTION(FnTClearForbid);
    REGISTER_SCRIPT_FUNCTION(FnTPlayerControl);
    REGISTER_SCRIPT_FUNCTION(FnTMoveToIntensity);
    REGISTER_SCRIPT_FUNCTION(FnTMoveToPoint);
    REGISTER_SCRIPT_FUNCTION(FnTMoveToShip);
    REGISTER_SCRIPT_FUNCTION(FnTClearMove);
    REGISTER_SCRIPT_FUNCTION(FnTAwayFromIntensity);
    REGISTER_SCRIPT_FUNCTION(FnTAwayFrom);
    REGISTER_SCRIPT_FUNCTION(FnTKeepClear);
    REGISTER_SCRIPT_FUNCTION(FnTClearAway);
    REGISTER_SCRIPT_FUNCTION(FnTClearAwayAll);
    REGISTER_SCRIPT_FUNCTION(FnTFireTo);
    REGISTER_SCRIPT_FUNCTION(FnTClearFire);
    REGISTER_SCRIPT_FUNCTION(FnForbidFirePurp);
    REGISTER_SCRIPT_FUNCTION(FnTGuard);
    REGISTER_SCRIPT_FUNCTION(FnTClearGuard);
    REGISTER_SCRIPT_FUNCTION(FnTSetFormation);
    REGISTER_SCRIPT_FUNCTION(FnTClearFormation);
    REGISTER_SCRIPT_FUNCTION(FnTClearCommand);
    REGISTER_SCRIPT_FUNCTION(FnTFollow);
    REGISTER_SCRIPT_FUNCTION(FnTClearFollow);
    REGISTER_SCRIPT_FUNCTION(FnTEngineMode);
    REGISTER_SCRIPT_FUNCTION(FnTRequestDetection);
    REGISTER_SCRIPT_FUNCTION(FnTRequestOverforce);
    REGISTER_SCRIPT_FUNCTION(FnTRequestShipInRange);
    REGISTER_SCRIPT_FUNCTION(FnTRequestNoShipsInRange);
    REGISTER_SCRIPT_FUNCTION(FnTRequestCriticalDamage);
    REGISTER_SCRIPT_FUNCTION(FnTRequestFirstHit);
    REGISTER_SCRIPT_FUNCTION(FnTGetVelocity);
    REGISTER_SCRIPT_FUNCTION(FnTGetMaxVelocity);
    REGISTER_SCRIPT_FUNCTION(FnTDamage);
    REGISTER_SCRIPT_FUNCTION(FnTDamageRecalc);
    REGISTER_SCRIPT_FUNCTION(FnTDangerBase);
    REGISTER_SCRIPT_FUNCTION(FnTDanger);
    REGISTER_SCRIPT_FUNCTION(FnEnableCommand);
    REGISTER_SCRIPT_FUNCTION(FnSetRaceTactics);
    REGISTER_SCRIPT_FUNCTION(FnClearRaceTactics);
    REGISTER_SCRIPT_FUNCTION(FnSendCommand);
}
