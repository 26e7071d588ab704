// The squadron estimate script functions (see squadron_estimate_functions.h). A reference that names
// no launcher, a launcher whose ship has no AI unit or that its unit does not list, a target that is
// no ship with an AI unit and a category outside 1..3 yield 0 with a log line.
#include "tactical/script/squadron_estimate_functions.h"

#include "basic/core/log.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/script_args.h"
#include "tactical/ship/tship.h"

namespace {

// The AI unit that keeps the squadron's estimates and the squadron's index in it; none (logged) when
// argument 0 names no squadron of a ship with an AI unit.
TAIUnit* SquadronOf(const char* function, const cExprNode* call, cScriptObject* context, int32_t& index)
{
    // The index is an output that is valid only when the returned unit is not null. If the
    // argument names no launcher it is not written at all, which is why the callers start it at
    // -1.
    cScriptObject* o = ObjectArg(call, 0, context);
    TWeapon* weapon = o ? o->AsWeapon() : nullptr;
    if (!weapon) {
        LogPrint("%s: the first argument names no squadron", function);
        return nullptr;
    }
    // A launcher without a ship, a ship without an AI unit and a launcher the unit does not list
    // all end in a negative index, so one test and one log line cover the three.
    TAIUnit* unit = weapon->Ship ? weapon->Ship->AIUnit : nullptr;
    index = unit ? unit->WeaponIndex(weapon) : -1;
    if (index < 0) {
        LogPrint("%s: the squadron's ship keeps no estimates of it", function);
        return nullptr;
    }
    return unit;
}

float SquadronValue(const char* function, const cExprNode* call, cScriptObject* context, int32_t position)
{
    // The position selects one of the values kept for the squadron itself, independent of any
    // target. A failed lookup has been logged by then and becomes 0, which a script cannot tell
    // from a true estimate of 0.
    int32_t a = -1;
    TAIUnit* unit = SquadronOf(function, call, context, a);
    return unit ? unit->SquadronEstimate(a, position) : 0.0f;
}

// Estimate position of the attack on the target of argument 1, times scale; with a category the
// position is base + category (1..3).
float TargetValue(const char* function, const cExprNode* call, cScriptObject* context, int32_t position,
                  float scale = 1.0f, bool withCategory = false)
{
    int32_t a = -1;
    TAIUnit* unit = SquadronOf(function, call, context, a);
    if (!unit)
        return 0.0f;
    // The target is read after the squadron has been found; if that failed, argument 1 is not
    // evaluated and there is a single log line.
    TShip* target = ShipArg(call, 1, context);
    if (!target || !target->AIUnit) {
        LogPrint("%s: the target is no ship with an AI unit", function);
        return 0.0f;
    }
    if (withCategory) {
        const int32_t category = IntArg(call, 2, context);
        // The check keeps the position inside its own group. For swGain with base 4, category 4
        // would give 8, which is the first value of swMGain.
        if (category < 1 || category > 3) {
            LogPrint("%s: the category %d lies outside 1..3", function, category);
            return 0.0f;
        }
        // The base is one below the group's first position because categories start at 1: base 4
        // covers 5 to 7, base 7 covers 8 to 10 and base 10 covers 11 to 13.
        position += category;
    }
    // Three numbers find the value: the squadron's index in its own unit, the target's unit index
    // and the position. The scale is applied on reading, so the stored estimate stays as it is.
    return unit->TargetEstimate(a, target->AIUnitIndex, position) * scale;
}

// The script name is used twice, for the registration and as the prefix of the log lines, so a
// message shows which function the script called.
#define SQUADRON_ESTIMATE(CLASS, NAME, POSITION)                                                                       \
    SCRIPT_FUNCTION(CLASS, NAME, 1, ArgNumeric);                                                                       \
    float CLASS::Call(const cExprNode* call, cScriptObject* context)                                                   \
    {                                                                                                                  \
        return SquadronValue(NAME, call, context, POSITION);                                                           \
    }

// SCALE turns a stored fraction into a percentage where it is 100: a loss of 0.25 reaches the
// script as 25. With 1 the value passes unchanged.
#define TARGET_ESTIMATE(CLASS, NAME, POSITION, SCALE)                                                                  \
    SCRIPT_FUNCTION(CLASS, NAME, 2, ArgNumeric, ArgNumeric);                                                           \
    float CLASS::Call(const cExprNode* call, cScriptObject* context)                                                   \
    {                                                                                                                  \
        return TargetValue(NAME, call, context, POSITION, SCALE);                                                      \
    }

// BASE is not a position that is read itself; the category from argument 2 is added first.
#define CATEGORY_ESTIMATE(CLASS, NAME, BASE)                                                                           \
    SCRIPT_FUNCTION(CLASS, NAME, 3, ArgNumeric, ArgNumeric, ArgNumeric);                                               \
    float CLASS::Call(const cExprNode* call, cScriptObject* context)                                                   \
    {                                                                                                                  \
        return TargetValue(NAME, call, context, BASE, 1.0f, true);                                                     \
    }

// Positions of the one-argument functions and those of the target functions count separately, so 0
// to 4 occur in both lists without clashing. The numbers must match the order in which the AI unit
// fills its estimates; 14 follows directly on the last group, which ends at 13.
SQUADRON_ESTIMATE(FnSwVelocity, "swVelocity", 0)
SQUADRON_ESTIMATE(FnSwHPmax, "swHPmax", 1)
SQUADRON_ESTIMATE(FnSwHPpercent, "swHPrecent", 2)
SQUADRON_ESTIMATE(FnSwAmmo, "swAmmo", 3)
SQUADRON_ESTIMATE(FnSwIdealStayDur, "swIdealStayDur", 4)
SQUADRON_ESTIMATE(FnSwEffStayDur, "swEffStayDur", 5)
TARGET_ESTIMATE(FnSwTravelTime, "swTravelTime", 0, 1.0f)
TARGET_ESTIMATE(FnSwTravelLoss, "swTravelLoss", 1, 100.0f)
TARGET_ESTIMATE(FnSwReturnLoss, "swReturnLoss", 2, 100.0f)
TARGET_ESTIMATE(FnSwStayingLoss, "swStayingLoss", 3, 100.0f)
TARGET_ESTIMATE(FnSwMaxStayDur, "swMaxStayDur", 4, 1.0f)
CATEGORY_ESTIMATE(FnSwGain, "swGain", 4)
CATEGORY_ESTIMATE(FnSwMGain, "swMGain", 7)
CATEGORY_ESTIMATE(FnSwLoss, "swLoss", 10)
TARGET_ESTIMATE(FnSwAttackable, "swAttackable", 14, 1.0f)

}  // namespace

// Works once per run of the program: later calls find the flag set and leave. A function defined
// by the macros above is unknown to scripts until it is listed here too.
void RegisterSquadronEstimateFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnSwVelocity);
    REGISTER_SCRIPT_FUNCTION(FnSwHPmax);
    REGISTER_SCRIPT_FUNCTION(FnSwHPpercent);
    REGISTER_SCRIPT_FUNCTION(FnSwAmmo);
    REGISTER_SCRIPT_FUNCTION(FnSwIdealStayDur);
    REGISTER_SCRIPT_FUNCTION(FnSwEffStayDur);
    REGISTER_SCRIPT_FUNCTION(FnSwTravelTime);
    REGISTER_SCRIPT_FUNCTION(FnSwTravelLoss);
    REGISTER_SCRIPT_FUNCTION(FnSwReturnLoss);
    REGISTER_SCRIPT_FUNCTION(FnSwStayingLoss);
    REGISTER_SCRIPT_FUNCTION(FnSwMaxStayDur);
    REGISTER_SCRIPT_FUNCTION(FnSwGain);
    REGISTER_SCRIPT_FUNCTION(FnSwMGain);
    REGISTER_SCRIPT_FUNCTION(FnSwLoss);
    REGISTER_SCRIPT_FUNCTION(FnSwAttackable);
}
