// The campaign script functions (see campaign_functions.h). Without the story, the game state or a
// crew member in the context the functions change nothing and yield 0.
#include "game/script/campaign_functions.h"

#include <cmath>
#include <string>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/state/fleet_screen_link.h"
#include "game/state/gvspace.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "script/text/dialog_manager.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// The universe keeps ownership. Callers test the result, as it is null without a universe as well
// as without a story.
UStory* Story() { return TheUniverse ? TheUniverse->Story.get() : nullptr; }

// The context need not be the crew member itself: what counts is the universe object it answers
// with. The kind test is what makes the static_cast valid, and a null context or another kind
// gives null.
UNpc* ContextNpc(cScriptObject* context)
{
    UEntity* e = context ? context->UniverseObject() : nullptr;
    return e && e->IsKind(KindNpc) ? static_cast<UNpc*>(e) : nullptr;
}

// An end event given as a bare name (or a string literal); the number 0 (or anything else) is none.
std::string EventName(const cExprNode* node) { return node ? NameArg(node) : ""; }

// A call that cannot do its work: the reason goes to the log and the call yields 0.
float Refuse(const char* function, const char* reason)
{
    LogPrint("%s: %s; nothing changed", function, reason);
    return 0.0f;
}

bool ValidSlot(int32_t slot)
{
    // Slot 0 is never valid, so the range is 1 to MissionSlotCount - 1. The bounds are tested
    // before Missions is indexed, and an empty slot fails too.
    return slot > 0 && slot < MissionSlotCount && TheUniverse && TheUniverse->Missions[slot];
}

SCRIPT_FUNCTION(FnLanguage, "uLanguage", 0);
float FnLanguage::Call(const cExprNode*, cScriptObject*) { return float(Settings.Misc_Language); }

SCRIPT_FUNCTION(FnSpeechLanguage, "uSpeechLanguage", 0);
float FnSpeechLanguage::Call(const cExprNode*, cScriptObject*) { return float(Settings.Misc_SpeechLanguage); }

SCRIPT_FUNCTION(FnDifficultyLevel, "uDifficultyLevel", 0);
float FnDifficultyLevel::Call(const cExprNode*, cScriptObject*)
{
    // A missing story yields the same 0 as a level of 0, so a script cannot tell the two apart.
    return Story() ? float(Story()->DifficultyLevel) : 0.0f;
}

SCRIPT_FUNCTION(FnSetDifficultyLevel, "uSetDifficultyLevel", 1, ArgNumeric);
float FnSetDifficultyLevel::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t level = IntArg(call, 0, context);
    if (!Story())
        return 0.0f;
    Story()->SetDifficultyLevel(level);
    return 1.0f;
}

SCRIPT_FUNCTION(FnGetNpc, "uGetNPC", 1, ArgNumeric);
float FnGetNpc::Call(const cExprNode* call, cScriptObject* context)
{
    // A call can only yield a float, so the crew member goes back to the script as an id value,
    // which can then be passed to functions that take an object.
    return cScriptObject::IdValue(UNpc::FindById(IntArg(call, 0, context)));
}

SCRIPT_FUNCTION(FnSetSkill, "uSetSkill", 2, ArgNumeric, ArgNumeric);
// The crew member is the one in the context, not an argument. Both arguments are evaluated before
// any test, so an argument expression with side effects has them even when the call yields 0.
float FnSetSkill::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t skill = IntArg(call, 0, context);
    const int32_t value = IntArg(call, 1, context);
    UNpc* npc = ContextNpc(context);
    // Skills count from 1 and index the array directly, without subtracting 1. Both 1 and
    // SkillCount are accepted; 0 and SkillCount + 1 are not.
    if (!npc || skill < 1 || skill > SkillCount)
        return 0.0f;
    // Stored first, because UpdateCrewBonus below has to find the new value.
    npc->Skill[skill] = value;
    // In a running battle the ship the crew member serves on takes the new skill into its factors.
    if (cScriptObject* tactical = npc->GetTacticalShip())
        if (TShip* ship = tactical->AsShip())
            ship->UpdateCrewBonus();
    return 1.0f;
}

SCRIPT_FUNCTION(FnGetSkill, "uGetSkill", 1, ArgNumeric);
float FnGetSkill::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t skill = IntArg(call, 0, context);
    UNpc* npc = ContextNpc(context);
    // The same limits as in uSetSkill. A skill out of range reads as 0, just like a skill whose
    // value is 0.
    if (!npc || skill < 1 || skill > SkillCount)
        return 0.0f;
    return float(npc->Skill[skill]);
}

SCRIPT_FUNCTION(FnSetStoryDate, "uSetStoryDate", 1, ArgText);
float FnSetStoryDate::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string text = TextArg(call->Arg(0), context);
    double days = 0.0;
    // The universe is tested first because the calendar belongs to it. The time is set only after
    // the text has parsed, so a bad date leaves the clock alone.
    if (!TheUniverse || !TheUniverse->Calendar.ParseDate(text.c_str(), days))
        return 0.0f;
    TheUniverse->SetTime(days);
    return 1.0f;
}

// Shared by uEnterMission and uEnterMissionQuick, which differ only in the quick flag handed to
// StartScene. The slot must pass ValidSlot, so a mission has to be in place there before a script
// can enter it.
float EnterMission(const cExprNode* call, cScriptObject* context, bool quick)
{
    const int32_t slot = IntArg(call, 0, context);
    if (!TheGameState || !ValidSlot(slot))
        return 0.0f;
    TheGameState->StartScene(slot, nullptr, quick);
    return 1.0f;
}
SCRIPT_FUNCTION(FnEnterMission, "uEnterMission", 1, ArgNumeric);
float FnEnterMission::Call(const cExprNode* call, cScriptObject* context) { return EnterMission(call, context, false); }
SCRIPT_FUNCTION(FnEnterMissionQuick, "uEnterMissionQuick", 1, ArgNumeric);
float FnEnterMissionQuick::Call(const cExprNode* call, cScriptObject* context)
{
    return EnterMission(call, context, true);
}

SCRIPT_FUNCTION(FnEnableDiaryEntry, "uEnableDiaryEntry", 2, ArgText, ArgNumeric);
float FnEnableDiaryEntry::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    const bool on = FlagArg(call, 1, context);
    // Without a story the entry is null too, so the log then gives the same reason as for an
    // unknown name.
    DiaryEntry* entry = Story() ? Story()->FindDiaryEntry(name.c_str()) : nullptr;
    if (!entry)
        return Refuse("uEnableDiaryEntry", "the story has no diary entry of that name");
    entry->Enabled = on ? 1 : 0;
    return 1.0f;
}

// "uShowFleetScreen"(object, flag): the fleet screen, opened on the object's universe entity when it
// has one.
SCRIPT_FUNCTION(FnShowFleetScreen, "uShowFleetScreen", 2, ArgNumeric, ArgNumeric);
float FnShowFleetScreen::Call(const cExprNode* call, cScriptObject* context)
{
    // The object may be null, and the screen is still asked for. Only a false result from
    // ShowFleetScreen makes the call yield 0.
    UEntity* object = EntityArg(call, 0, context);
    const bool flag = FlagArg(call, 1, context);
    if (!ShowFleetScreen(object, flag))
        return Refuse("uShowFleetScreen", "there is no game state");
    return 1.0f;
}

SCRIPT_FUNCTION(FnFleetScreenReadOnly, "uFleetScreenReadOnly", 1, ArgNumeric);
float FnFleetScreenReadOnly::Call(const cExprNode* call, cScriptObject* context)
{
    // A global switch that keeps its value until it is set again. It needs no game state, so the
    // call always yields 1.
    FleetScreenReadOnly = FlagArg(call, 0, context) ? 1 : 0;
    return 1.0f;
}

SCRIPT_FUNCTION(FnPlayBink, "uPlayBink", 2, ArgText, ArgNumeric);
float FnPlayBink::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    // The second argument is taken as a name and not evaluated as a number. A script that wants no
    // end event passes 0, which becomes an empty name.
    const std::string event = EventName(call->Arg(1));
    // Yields 1 only when the game state exists and PlayBink itself reports success.
    return TheGameState && TheGameState->PlayBink(name.c_str(), context, event.c_str()) ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnStopBink, "uStopBink", 0);
float FnStopBink::Call(const cExprNode*, cScriptObject*)
{
    // StopBink is called only while a video is set. The call yields 1 either way, so scripts may
    // use it without knowing whether one is playing.
    if (TheGameState && TheGameState->Video)
        TheGameState->StopBink(false);
    return 1.0f;
}

SCRIPT_FUNCTION(FnDialog, "uDialog", 2, ArgText, ArgNumeric);
float FnDialog::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    // A speaker that cannot be found does not stop the dialog; it is queued with an empty name. An
    // unknown dialog name yields 0 without a line in the log.
    cScriptObject* speaker = ObjectArg(call, 1, context);
    DialogDef* def = cDialogManager::FindDialog(name.c_str());
    if (!def)
        return 0.0f;
    MissionDialogs.Enqueue(def, speaker ? speaker->DisplayName() : "", false);
    return 1.0f;
}

// Both forms of uCamera_GoTo end here; the form with two arguments passes a null name.
float GoTo(const cExprNode* call, cScriptObject* context, const char* name)
{
    UEntity* target = EntityArg(call, 0, context);
    const bool fast = FlagArg(call, 1, context);
    if (!TheGameState)
        return 0.0f;
    // An object that resolves to nothing turns the view to the universe itself instead of failing,
    // so 1 does not prove that the object was found.
    TheGameState->SetViewTarget(target ? target : TheUniverse, fast, name);
    return 1.0f;
}
SCRIPT_FUNCTION(FnCameraGoTo, "uCamera_GoTo", 2, ArgNumeric, ArgNumeric);
float FnCameraGoTo::Call(const cExprNode* call, cScriptObject* context) { return GoTo(call, context, nullptr); }
SCRIPT_FUNCTION(FnCameraGoToNamed, "uCamera_GoTo", 3, ArgNumeric, ArgNumeric, ArgName);
// Has the same script name as the form above; the two are told apart by their number of arguments.
float FnCameraGoToNamed::Call(const cExprNode* call, cScriptObject* context)
{
    return GoTo(call, context, NameArg(call->Arg(2)));
}

SCRIPT_FUNCTION(FnCameraEnter, "uCamera_Enter", 1, ArgNumeric);
float FnCameraEnter::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* location = EntityArg(call, 0, context);
    // Unlike uCamera_GoTo, there is no fallback here: without a location the call yields 0 and no
    // battle view is set.
    if (!TheGameState || !location)
        return 0.0f;
    TheGameState->SetBattle(location, 0);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCameraPutInto, "uCamera_PutInto", 1, ArgNumeric);
float FnCameraPutInto::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* object = EntityArg(call, 0, context);
    if (!TheGameState)
        return 0.0f;
    // The object is passed on even when it is null; only a missing game state makes the call yield
    // 0.
    TheGameState->PutCameraInto(object);
    return 1.0f;
}

// "uCamera_LookAt"(object, near, from the reference direction, time): the strategic view flies to the
// body that shows the object, at a distance by the body's size (the closer one with near).
SCRIPT_FUNCTION(FnCameraLookAt, "uCamera_LookAt", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnCameraLookAt::Call(const cExprNode* call, cScriptObject* context)
{
    UEntity* object = EntityArg(call, 0, context);
    const bool nearView = FlagArg(call, 1, context);
    const bool alongReference = FlagArg(call, 2, context);
    const float time = EvalArg(call->Arg(3), context);
    if (!TheGameState || !TheGameState->SystemView)
        return Refuse("uCamera_LookAt", "there is no strategic view");
    // A script expression can produce NaN or infinity, which would spoil the camera's timing. Such
    // a time becomes 0, while a finite one is passed on unchanged.
    TheGameState->SystemView->LookAt(object, std::isfinite(time) ? time : 0.0f, nearView, alongReference);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCameraToIdeal, "uCamera_ToIdeal", 1, ArgNumeric);
float FnCameraToIdeal::Call(const cExprNode* call, cScriptObject* context)
{
    const float time = EvalArg(call->Arg(0), context);
    // Both the game state and its strategic view are needed, and the view is reached through the
    // state, so the state is tested first.
    if (!TheGameState || !TheGameState->SystemView)
        return Refuse("uCamera_ToIdeal", "there is no strategic view");
    TheGameState->SystemView->FocusStar(std::isfinite(time) ? time : 0.0f);
    return 1.0f;
}

}  // namespace

void RegisterCampaignFunctions()
{
    // Guards against a second registration: the first call sets the flag and registers everything,
    // and later calls return at once. A new function needs its own line in this list.
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnLanguage);
    REGISTER_SCRIPT_FUNCTION(FnSpeechLanguage);
    REGISTER_SCRIPT_FUNCTION(FnDifficultyLevel);
    REGISTER_SCRIPT_FUNCTION(FnSetDifficultyLevel);
    REGISTER_SCRIPT_FUNCTION(FnGetNpc);
    REGISTER_SCRIPT_FUNCTION(FnSetSkill);
    REGISTER_SCRIPT_FUNCTION(FnGetSkill);
    REGISTER_SCRIPT_FUNCTION(FnSetStoryDate);
    REGISTER_SCRIPT_FUNCTION(FnEnterMission);
    REGISTER_SCRIPT_FUNCTION(FnEnterMissionQuick);
    REGISTER_SCRIPT_FUNCTION(FnEnableDiaryEntry);
    REGISTER_SCRIPT_FUNCTION(FnShowFleetScreen);
    REGISTER_SCRIPT_FUNCTION(FnFleetScreenReadOnly);
    REGISTER_SCRIPT_FUNCTION(FnPlayBink);
    REGISTER_SCRIPT_FUNCTION(FnStopBink);
    REGISTER_SCRIPT_FUNCTION(FnDialog);
    REGISTER_SCRIPT_FUNCTION(FnCameraGoTo);
    REGISTER_SCRIPT_FUNCTION(FnCameraGoToNamed);
    REGISTER_SCRIPT_FUNCTION(FnCameraEnter);
    REGISTER_SCRIPT_FUNCTION(FnCameraPutInto);
    REGISTER_SCRIPT_FUNCTION(FnCameraLookAt);
    REGISTER_SCRIPT_FUNCTION(FnCameraToIdeal);
}
