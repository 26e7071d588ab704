// The script functions of the story and its crew (see story_functions.h).
#include "universe/campaign/story_functions.h"

#include <cmath>

#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/script_function.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

UStory* Story() { return TheUniverse ? TheUniverse->Story.get() : nullptr; }

// An integer argument; what a float holds beyond the 32-bit range (or not a number) counts as 0.
int32_t IntArg(const cExprNode* node, cScriptObject* context)
{
    const float v = EvalArg(node, context);
    return std::isfinite(v) && std::fabs(v) < 2.0e9f ? int32_t(v) : 0;
}

// The crew member the call works on: the calling object's universe part when it is one.
UNpc* ContextNpc(cScriptObject* context)
{
    UEntity* entity = context ? context->UniverseObject() : nullptr;
    return entity && entity->IsKind(KindNpc) ? static_cast<UNpc*>(entity) : nullptr;
}

// "uStartMission"(episode, mission): the story pair started again even when it is the current one,
// with its movie.
SCRIPT_FUNCTION(FnStartMission, "uStartMission", 2, ArgNumeric, ArgNumeric);
float FnStartMission::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t episode = IntArg(call->Arg(0), context);
    const int32_t mission = IntArg(call->Arg(1), context);
    if (UStory* story = Story())
        story->StartMission(episode, mission, true, true);
    return 1.0f;
}

// "uSetNextMission"(episode, mission): the mission that follows a successful one.
SCRIPT_FUNCTION(FnSetNextMission, "uSetNextMission", 2, ArgNumeric, ArgNumeric);
float FnSetNextMission::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t episode = IntArg(call->Arg(0), context);
    const int32_t mission = IntArg(call->Arg(1), context);
    if (UStory* story = Story()) {
        story->NextMission[0] = episode;
        story->NextMission[1] = mission;
    }
    return 1.0f;
}

// "uQuitMission"(success): the mission ends with that result.
SCRIPT_FUNCTION(FnQuitMission, "uQuitMission", 1, ArgNumeric);
float FnQuitMission::Call(const cExprNode* call, cScriptObject* context)
{
    const bool success = EvalArg(call->Arg(0), context) != 0.0f;
    if (UStory* story = Story())
        story->RequestQuit(success);
    return 1.0f;
}

// "uStepRank"(): the calling crew member one rank up; 0 without one.
SCRIPT_FUNCTION(FnStepRank, "uStepRank", 0);
float FnStepRank::Call(const cExprNode*, cScriptObject* context)
{
    UNpc* npc = ContextNpc(context);
    if (!npc)
        return 0.0f;
    npc->StepRank();
    return 1.0f;
}

// "uAddMedal"(n): medal n for the calling crew member; 0 without one or for a medal it cannot hold.
SCRIPT_FUNCTION(FnAddMedal, "uAddMedal", 1, ArgNumeric);
float FnAddMedal::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t medal = IntArg(call->Arg(0), context);
    UNpc* npc = ContextNpc(context);
    if (!npc || medal < 1 || medal >= MedalCount)
        return 0.0f;
    npc->AddMedal(medal);
    return 1.0f;
}

// "uHasMedal"(n): 1 when the calling crew member holds medal n.
SCRIPT_FUNCTION(FnHasMedal, "uHasMedal", 1, ArgNumeric);
float FnHasMedal::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t medal = IntArg(call->Arg(0), context);
    UNpc* npc = ContextNpc(context);
    return npc && npc->HasMedal(medal) ? 1.0f : 0.0f;
}

}  // namespace

void RegisterStoryFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnStartMission);
    REGISTER_SCRIPT_FUNCTION(FnSetNextMission);
    REGISTER_SCRIPT_FUNCTION(FnQuitMission);
    REGISTER_SCRIPT_FUNCTION(FnStepRank);
    REGISTER_SCRIPT_FUNCTION(FnAddMedal);
    REGISTER_SCRIPT_FUNCTION(FnHasMedal);
}
