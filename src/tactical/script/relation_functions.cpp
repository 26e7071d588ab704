// The script functions of the race AIs' relations and of single AI units: switching the AI scripts
// off and on, reading and setting relations, the automatic-enemy flag, enabling a unit and giving it a
// territory.
#include "tactical/script/relation_functions.h"

#include <algorithm>
#include <cmath>

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/scene/tarea.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "universe/universe.h"

namespace {

TShip* ShipAt(const cExprNode* call, int i, cScriptObject* context)
{
    cScriptObject* object = ObjectArg(call, i, context);
    return object ? object->AsShip() : nullptr;
}

// A race number (truncated toward zero), or -1 when it is no race 0..64.
int32_t RaceAt(const cExprNode* call, int i, cScriptObject* context)
{
    const float v = EvalArg(call->Arg(i), context);
    if (!std::isfinite(v) || v <= -1.0f || v >= float(RaceCount))
        return -1;
    return int32_t(v);
}

// The race AI of a race, created first when asked to (a race the universe defines without an AI has
// none).
TAIRace* RaceAIOf(int32_t race, bool create)
{
    TScene* scene = ScriptScene();
    if (!scene || race < 0 || race >= RaceCount)
        return nullptr;
    if (create)
        scene->CreateRaceAI(race);
    return scene->RaceAI[race];
}

TAIDecisionMaker* MakerOfShip(TShip* ship)
{
    return ship && ship->AIUnit ? ship->AIUnit->DecisionMaker.get() : nullptr;
}

// "enableAI"(on): the race AIs' scripts and turns run again, or stop.
SCRIPT_FUNCTION(FnEnableAI, "enableAI", 1, ArgNumeric);
float FnEnableAI::Call(const cExprNode* call, cScriptObject* context)
{
    const bool on = FlagArg(call, 0, context);
    if (TheUniverse)
        TheUniverse->AI.Inactive = on ? 0 : 1;
    return 1.0f;
}

// "setRelation"(race, other race, relation).
SCRIPT_FUNCTION(FnSetRelation, "setRelation", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetRelation::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t race = RaceAt(call, 0, context);
    const int32_t other = RaceAt(call, 1, context);
    const float relation = EvalArg(call->Arg(2), context);
    TAIRace* ai = RaceAIOf(race, true);
    if (!ai || other < 0 || !std::isfinite(relation))
        return 0.0f;
    return ai->SetRelation(other, int32_t(relation)) ? 1.0f : 0.0f;
}

// "getRelation"(race, other race): the race AI's relation toward the other race.
SCRIPT_FUNCTION(FnGetRelation, "getRelation", 2, ArgNumeric, ArgNumeric);
float FnGetRelation::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t race = RaceAt(call, 0, context);
    const int32_t other = RaceAt(call, 1, context);
    TAIRace* ai = RaceAIOf(race, true);
    if (!ai || other < 0)
        return 0.0f;
    return float(ai->RelationTo(other));
}

// "getUnitRelation"(race, ship): whether the race AI keeps a unit for the ship (a negative race: the
// ship's own unit). An AI unit is no script object of its own, so the unit is named by its AI index
// (1..29); 0 when there is none.
SCRIPT_FUNCTION(FnGetUnitRelation, "getUnitRelation", 2, ArgNumeric, ArgNumeric);
float FnGetUnitRelation::Call(const cExprNode* call, cScriptObject* context)
{
    const float raceValue = EvalArg(call->Arg(0), context);
    const bool own = std::isfinite(raceValue) && raceValue <= -1.0f;
    const int32_t race = own ? -1 : RaceAt(call, 0, context);
    if (!own && !RaceAIOf(race, true))
        return 0.0f;
    TShip* ship = ShipAt(call, 1, context);
    if (!ship)
        return 0.0f;
    if (own)
        return ship->AIUnit ? float(ship->AIUnit->Index) : 0.0f;
    const int32_t slot = ship->AIUnitIndex;
    const TAIUnit* unit = slot >= 1 && slot < UnitSlots ? RaceAIOf(race, false)->Units[slot] : nullptr;
    return unit ? float(unit->Index) : 0.0f;
}

// "setRelationAll"(race, relation): toward every other race, in ascending order.
SCRIPT_FUNCTION(FnSetRelationAll, "setRelationAll", 2, ArgNumeric, ArgNumeric);
float FnSetRelationAll::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t race = RaceAt(call, 0, context);
    const float relation = EvalArg(call->Arg(1), context);
    TAIRace* ai = RaceAIOf(race, false);
    if (!ai || !std::isfinite(relation))
        return 0.0f;
    for (int32_t other = 0; other < RaceCount; ++other)
        if (other != race)
            ai->SetRelation(other, int32_t(relation));
    return 1.0f;
}

// "enableAutoEnemy"(race, on).
SCRIPT_FUNCTION(FnEnableAutoEnemy, "enableAutoEnemy", 2, ArgNumeric, ArgNumeric);
float FnEnableAutoEnemy::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t race = RaceAt(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    TAIRace* ai = RaceAIOf(race, false);
    if (!ai)
        return 0.0f;
    ai->AutoEnemy = on ? 1 : 0;
    return 1.0f;
}

// "enableUnit"(ship, on): the ship's decision maker works or rests.
SCRIPT_FUNCTION(FnEnableUnit, "enableUnit", 2, ArgNumeric, ArgNumeric);
float FnEnableUnit::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipAt(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    TAIDecisionMaker* dm = MakerOfShip(ship);
    if (!dm)
        return 0.0f;
    dm->Enabled = on ? 1 : 0;
    return 1.0f;
}

// "setTerritory"(ship, centre, minimum radius, maximum radius, intensity in percent).
SCRIPT_FUNCTION(FnSetTerritory, "setTerritory", 5, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetTerritory::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipAt(call, 0, context);
    cScriptObject* object = ObjectArg(call, 1, context);
    cScriptObject* centre = object ? object->AsTacticalObject() : nullptr;
    const float minimum = EvalArg(call->Arg(2), context);
    const float maximum = EvalArg(call->Arg(3), context);
    const float percent = EvalArg(call->Arg(4), context);
    TAIDecisionMaker* dm = MakerOfShip(ship);
    if (!dm)
        return 0.0f;
    TAITerritory& t = dm->Territory;
    t.Center = centre;
    if (!centre)
        return 1.0f;
    t.MinRadius = minimum;
    t.MaxRadius = maximum;
    t.DecayRadius = 2.0f * maximum;
    t.Intensity = percent * 0.01f;
    t.Command = 0;
    t.TargetValid = 0;
    return 1.0f;
}

// "setTerrArea"(ship, area, intensity in percent): the scene's area as the territory.
SCRIPT_FUNCTION(FnSetTerrArea, "setTerrArea", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetTerrArea::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipAt(call, 0, context);
    const float index = EvalArg(call->Arg(1), context);
    const float percent = EvalArg(call->Arg(2), context);
    TAIDecisionMaker* dm = MakerOfShip(ship);
    TScene* scene = ScriptScene();
    TArea* area = scene && std::isfinite(index) && index > -1.0f && index < float(SceneAreaCount)
                      ? scene->Area(int32_t(index))
                      : nullptr;
    if (!dm || !area)
        return 0.0f;
    TAITerritory& t = dm->Territory;
    t.Center = area;
    t.MinRadius = 0.0f;
    t.MaxRadius = area->Radius;
    t.DecayRadius = 2.0f * area->Radius;
    t.Intensity = percent * 0.01f;
    t.Command = 0;
    t.TargetValid = 0;
    return 1.0f;
}

}  // namespace

void RegisterRelationFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnEnableAI);
    REGISTER_SCRIPT_FUNCTION(FnSetRelation);
    REGISTER_SCRIPT_FUNCTION(FnGetRelation);
    REGISTER_SCRIPT_FUNCTION(FnGetUnitRelation);
    REGISTER_SCRIPT_FUNCTION(FnSetRelationAll);
    REGISTER_SCRIPT_FUNCTION(FnEnableAutoEnemy);
    REGISTER_SCRIPT_FUNCTION(FnEnableUnit);
    REGISTER_SCRIPT_FUNCTION(FnSetTerritory);
    REGISTER_SCRIPT_FUNCTION(FnSetTerrArea);
}
