// The dialog, property, tutorial, title and call script functions (see dialog_property_functions.h).
#include "game/script/dialog_property_functions.h"

#include <cmath>
#include <memory>
#include <string>

#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "game/app/game_screen.h"
#include "game/screens/gscreen.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "script/units/ai_scripts.h"
#include "tactical/ship/tship.h"
#include "universe/calendar.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/rule_records.h"
#include "universe/entities/entity.h"
#include "universe/universe.h"

namespace {

// The longest location name a dialog keeps.
constexpr size_t LocationNameSize = 50;
// How deep "call" and "ucall" may nest through the subroutines they raise.
constexpr int MaxCallDepth = 32;

// A fresh argument set filled by evaluating the parameter expression with it current in scope E.
std::unique_ptr<ScriptArgs> BuildParameters(const cExprNode* parameters, cScriptObject* context)
{
    // The set is current only while the expression is evaluated. The scope must be popped again
    // before returning, or later evaluation in the caller would go on using this set. Ownership
    // passes to the caller, who keeps it alive while the event runs.
    auto args = std::make_unique<ScriptArgs>();
    PushScope(args.get(), 'E');
    EvalArg(parameters, context);
    PopScope(args.get(), 'E');
    return args;
}

std::string LocationName(cScriptObject* object)
{
    // A missing object or a missing display name gives an empty string, which the dialogs accept
    // as having no location.
    std::string name = object && object->DisplayName() ? object->DisplayName() : "";
    // The result has at most 49 characters: a name of 60 is cut to 49, while one of exactly 49
    // stays whole.
    if (name.size() >= LocationNameSize)
        name.resize(LocationNameSize - 1);
    return name;
}

// ---- dialogs ------------------------------------------------------------------------------------------

// dialog(name, object, priority) and dialog(name, object, ignored, priority): the definition's chain
// for the object.
float EnqueueDialog(const cExprNode* call, cScriptObject* context, int priorityArg)
{
    // The form with four arguments passes 3 as the priority's place, so its third argument is
    // never evaluated.
    const std::string name = TextArg(call->Arg(0), context);
    cScriptObject* object = ObjectArg(call, 1, context);
    const bool priority = FlagArg(call, priorityArg, context);
    DialogDef* def = cDialogManager::FindDialog(name.c_str());
    if (!def)
        return RefuseCall(call, "no dialog is named \"%s\"", name.c_str());
    // A missing object is allowed here and gives an empty location name. QueueDialog, by contrast,
    // refuses a call whose object cannot be found.
    MissionDialogs.Enqueue(def, LocationName(object).c_str(), priority);
    return 1.0f;
}

SCRIPT_FUNCTION(FnDialog3, "dialog", 3, ArgText, ArgNumeric, ArgNumeric);
float FnDialog3::Call(const cExprNode* call, cScriptObject* context) { return EnqueueDialog(call, context, 2); }

SCRIPT_FUNCTION(FnDialog4, "dialog", 4, ArgText, ArgNumeric, ArgNumeric, ArgNumeric);
float FnDialog4::Call(const cExprNode* call, cScriptObject* context) { return EnqueueDialog(call, context, 3); }

// The forms that begin with the speaking NPC: (npc, name, distort, expire, [object, ignored,] [time,]
// priority). The object and the time are the argument places given, or -1 when the form has none.
float QueueDialog(const cExprNode* call, cScriptObject* context, int objectArg, int timeArg, int priorityArg)
{
    // All the arguments used are evaluated before the first test, so their side effects happen
    // even when the call is then refused. The expire event is read as a name instead of being
    // evaluated.
    const int32_t npc = IntArg(call, 0, context);
    const std::string name = TextArg(call->Arg(1), context);
    const float distort = EvalArg(call->Arg(2), context);
    const std::string expire = NameArg(call->Arg(3));
    cScriptObject* object = objectArg >= 0 ? ObjectArg(call, objectArg, context) : nullptr;
    const float time = timeArg >= 0 ? EvalArg(call->Arg(timeArg), context) : 0.0f;
    const int32_t priority = IntArg(call, priorityArg, context);
    // Places count from 0 in the code but from 1 in the message, so an objectArg of 4 is reported
    // as argument 5. Forms without an object pass -1 and skip this test.
    if (objectArg >= 0 && !object)
        return RefuseCall(call, "argument %d names no object", objectArg + 1);
    DialogDef* def = cDialogManager::FindDialog(name.c_str());
    if (!def)
        return RefuseCall(call, "no dialog is named \"%s\"", name.c_str());
    auto dialog = std::make_unique<DialogInstance>();
    dialog->Def = def;
    dialog->Npc = npc;
    dialog->Distort = std::isfinite(distort) ? distort : 0.0f;
    // The definition's own time wins when it is above 0. Otherwise the script's time is used if
    // the form has one: with Choosetime 0, a time of 5 gives 5, while -2 or NaN gives 0.
    dialog->Time = def->Choosetime;
    if (timeArg >= 0 && !(def->Choosetime > 0.0f))
        dialog->Time = std::isfinite(time) && time > 0.0f ? time : 0.0f;
    // Compared with 0 before narrowing, so any nonzero number becomes 1. A plain cast to eight
    // bits would turn 256 into 0.
    dialog->Priority = uint8_t(priority != 0);
    dialog->Layout = def->Layout;
    // The script's event takes precedence, and the definition's stands in when none was named. The
    // cut below applies to whichever was chosen and leaves at most DialogEventSize - 1 characters.
    dialog->ExpireEvent = expire.empty() ? def->ExpireEvent : expire;
    if (dialog->ExpireEvent.size() >= size_t(DialogEventSize))
        dialog->ExpireEvent.resize(DialogEventSize - 1);
    dialog->Location = LocationName(object);
    // The queue takes ownership, so the dialog must be complete by now and cannot be touched
    // through this pointer afterwards.
    MissionDialogs.Queue(std::move(dialog));
    return 1.0f;
}

SCRIPT_FUNCTION(FnDialog5, "dialog", 5, ArgNumeric, ArgText, ArgNumeric, ArgAny, ArgNumeric);
// Neither object nor time: the priority follows the expire event directly, at place 4.
float FnDialog5::Call(const cExprNode* call, cScriptObject* context) { return QueueDialog(call, context, -1, -1, 4); }

SCRIPT_FUNCTION(FnDialog6, "dialog", 6, ArgNumeric, ArgText, ArgNumeric, ArgAny, ArgNumeric, ArgNumeric);
// A time at place 4, then the priority at place 5, with no object.
float FnDialog6::Call(const cExprNode* call, cScriptObject* context) { return QueueDialog(call, context, -1, 4, 5); }

SCRIPT_FUNCTION(FnDialog7, "dialog", 7, ArgNumeric, ArgText, ArgNumeric, ArgAny, ArgNumeric, ArgNumeric, ArgNumeric);
// The object is at place 4 and the priority at place 6. Place 5 is the ignored argument, which
// QueueDialog never evaluates.
float FnDialog7::Call(const cExprNode* call, cScriptObject* context) { return QueueDialog(call, context, 4, -1, 6); }

SCRIPT_FUNCTION(FnDialog8, "dialog", 8, ArgNumeric, ArgText, ArgNumeric, ArgAny, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
// The object is at place 4, the time at 6 and the priority at 7; place 5 is again skipped without
// being evaluated.
float FnDialog8::Call(const cExprNode* call, cScriptObject* context) { return QueueDialog(call, context, 4, 6, 7); }

SCRIPT_FUNCTION(FnHideDialog, "hidedialog", 1, ArgText);
float FnHideDialog::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    // Yields 1 whether or not a dialog of that name was there to remove.
    MissionDialogs.RemoveByName(name.c_str());
    return 1.0f;
}

SCRIPT_FUNCTION(FnDeletePendingDialogs, "deletePendingDialogs", 1, ArgNumeric);
float FnDeletePendingDialogs::Call(const cExprNode* call, cScriptObject* context)
{
    const bool close = FlagArg(call, 0, context);
    // The waiting dialogs are dropped whatever the flag says. The flag only decides whether the
    // current one is closed as well, which happens after the waiting ones are gone.
    MissionDialogs.ClearPending();
    if (close)
        MissionDialogs.CloseCurrent();
    return 1.0f;
}

// ---- properties of the calling object -------------------------------------------------------------------

UEntity* EntityOf(cScriptObject* object) { return object ? object->UniverseObject() : nullptr; }

// The kind code when the calling object is itself a universe entity, else 0.
int32_t OwnKind(cScriptObject* context)
{
    UEntity* e = EntityOf(context);
    // An object that merely refers to an entity, without being that entity, counts as 0. The cast
    // brings the entity to the base type so that the two pointers can be compared.
    return e && static_cast<cScriptObject*>(e) == context ? e->Kind : 0;
}

SCRIPT_FUNCTION(FnName, "name", 0);
float FnName::Call(const cExprNode*, cScriptObject* context)
{
    return NewString(context && context->Name() ? context->Name() : "");
}

SCRIPT_FUNCTION(FnRace, "race", 0);
float FnRace::Call(const cExprNode*, cScriptObject* context)
{
    // Goes through EntityOf, not OwnKind, so an object that only refers to an entity still reports
    // that entity's race. The kind test comes before the cast; anything without a race yields 0.
    UEntity* e = EntityOf(context);
    if (!e || !e->IsKind(KindRaceEntity))
        return 0.0f;
    return float(static_cast<URaceEntity*>(e)->RaceId());
}

SCRIPT_FUNCTION(FnUtype, "utype", 0);
float FnUtype::Call(const cExprNode*, cScriptObject* context) { return float(OwnKind(context)); }

// Each use declares a script function without arguments and defines its Call. The comparison is
// with the exact kind code from OwnKind, so an object that only refers to such an entity does not
// pass.
#define KIND_TEST(CLASS, NAME, KIND)                                                                                   \
    SCRIPT_FUNCTION(CLASS, NAME, 0);                                                                                   \
    float CLASS::Call(const cExprNode*, cScriptObject* context) { return OwnKind(context) == (KIND) ? 1.0f : 0.0f; }

KIND_TEST(FnNpc, "npc", KindNpc)
KIND_TEST(FnColony, "colony", KindStation)
KIND_TEST(FnCelestial, "celestial", KindCelestial)
KIND_TEST(FnSystem, "system", KindSystem)
KIND_TEST(FnUlvax, "Ulvax", KindUlvax)
#undef KIND_TEST

SCRIPT_FUNCTION(FnIsAt, "isat", 1, ArgNumeric);
float FnIsAt::Call(const cExprNode* call, cScriptObject* context)
{
    // Both sides are reduced to their universe entities, so a tactical object can be asked about
    // through the entity it refers to. If either has none, the answer is 0.
    UEntity* place = EntityOf(ObjectArg(call, 0, context));
    UEntity* own = EntityOf(context);
    return place && own && own->HasAncestor(place) ? 1.0f : 0.0f;
}

// ---- commands and calls ------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnActCommand, "actcommand", 1, ArgText);
float FnActCommand::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    TShip* ship = context ? context->AsShip() : nullptr;
    // The order's name is compared without regard to case. A context that is no ship, or a ship
    // without an order, yields 0.
    return ship && ship->Order && StrICmp(ship->Order->Name.c_str(), name.c_str()) == 0 ? 1.0f : 0.0f;
}

// One counter for both "call" and "ucall", so subroutines that alternate between the two scripts
// still run into the same limit.
int CallDepth = 0;

// Raises the subroutine's event with the parameters in one of the two subroutine scripts.
float CallSubroutine(const cExprNode* call, cScriptObject* context, cScript* script)
{
    // The script, the name and the depth are tested before the parameters are built, so a refused
    // call does not evaluate its parameter expression.
    const char* event = NameArg(call->Arg(0));
    if (!script)
        return RefuseCall(call, "the subroutine script is not loaded");
    if (!event[0])
        return RefuseCall(call, "argument 1 names no subroutine");
    // The outermost call sees a depth of 0 and the 32nd nested one sees 31; a 33rd would see 32
    // and is refused. This stops endless recursion before it exhausts the stack.
    if (CallDepth >= MaxCallDepth)
        return RefuseCall(call, "subroutine \"%s\" nests deeper than %d calls", event, MaxCallDepth);
    // Built before the depth is raised, so calls made inside the parameter expression count at the
    // caller's depth. The set must live until RaiseEvent returns.
    auto args = BuildParameters(call->Arg(1), context);
    ++CallDepth;
    const float result = script->RaiseEvent(args.get(), event, true);
    --CallDepth;
    return result;
}

SCRIPT_FUNCTION(FnUCall, "ucall", 2, ArgText, ArgAny);
float FnUCall::Call(const cExprNode* call, cScriptObject* context)
{
    return CallSubroutine(call, context, StrategySubroutines());
}

SCRIPT_FUNCTION(FnCall, "call", 2, ArgText, ArgAny);
float FnCall::Call(const cExprNode* call, cScriptObject* context)
{
    return CallSubroutine(call, context, TacticsSubroutines());
}

SCRIPT_FUNCTION(FnCanPenetrate, "canPenetrate", 2, ArgNumeric, ArgNumeric);
float FnCanPenetrate::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t typeId = IntArg(call, 0, context);
    cScriptObject* o = ObjectArg(call, 1, context);
    TShip* ship = o ? o->AsShip() : nullptr;
    const UDeviceType* type = TheUniverse ? TheUniverse->DeviceType(typeId) : nullptr;
    if (!ship)
        return RefuseCall(call, "argument 2 names no ship");
    if (!type)
        return RefuseCall(call, "device type %d is not defined", typeId);
    // Only substances 1 to 3 have a facing defence. Any other counts as undefended, and the weapon
    // then penetrates.
    const int32_t substance = type->Weapon.Substance;
    const float defence = substance >= 1 && substance <= 3 ? ship->FacingDefense[substance] : 0.0f;
    // Also keeps the division below away from a zero or tiny defence.
    if (defence <= 0.001f)
        return 1.0f;
    // A weapon with a penetration of 30 against a defence of 60 gives 0.5, which succeeds only if
    // ShieldLimit is 0.5 or less; equality counts as success. TheUniverse needs no test here,
    // because a type was found through it.
    return type->Weapon.PenetrateShield / defence >= TheUniverse->EnergySystem.ShieldLimit ? 1.0f : 0.0f;
}

// The localized text of a text id (the id itself when the table has none).
std::string LocalText(const char* id)
{
    // A null or empty id is not looked up and ends as an empty string.
    const char* text = id && id[0] ? TextTable.Find(id) : nullptr;
    return text ? text : (id ? id : "");
}

// ---- tutorial pages and the title -----------------------------------------------------------------------

// The script an event of the tutorial goes to: the mission's, else the universe's own.
cScript* EventScript()
{
    // An active mission script takes the event alone; the universe's script is not asked as well.
    // Without either the result is null, which the caller tests.
    if (ActiveMissionScript)
        return ActiveMissionScript;
    return TheUniverse ? TheUniverse->Script() : nullptr;
}

SCRIPT_FUNCTION(FnTutorial, "tutorial", 6, ArgText, ArgText, ArgNumeric, ArgText, ArgNumeric, ArgNumeric);
float FnTutorial::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string title = TextArg(call->Arg(0), context);
    const std::string text = TextArg(call->Arg(1), context);
    const int32_t position = IntArg(call, 2, context);
    const std::string pointTo = TextArg(call->Arg(3), context);
    // The two events are read as names, not evaluated, and are handed to the screen so that it can
    // raise them later.
    const std::string event0 = NameArg(call->Arg(4));
    const std::string event1 = NameArg(call->Arg(5));
    ScreenFactory* screens = GetScreenFactory();
    // A true result means the screen factory took the page. With no factory, or one that declines,
    // control goes on to the fallback below.
    if (screens &&
        screens->ShowTutorial(event0.c_str(), event1.c_str(), title.c_str(), text.c_str(), position, pointTo.c_str()))
        return 1.0f;
    // Without screens the page is passed over at once when tutorials are off: its second event goes on.
    if (cScript* script = EventScript(); script && !event1.empty() && !Settings.Misc_Tutorials) {
        // The event gets an empty argument set, since a skipped page has nothing to report.
        ScriptArgs args;
        script->RaiseEvent(&args, event1.c_str(), true);
    }
    return 1.0f;
}

SCRIPT_FUNCTION(FnNoTutorial, "notutorial", 0);
float FnNoTutorial::Call(const cExprNode*, cScriptObject*)
{
    if (ScreenFactory* screens = GetScreenFactory())
        screens->HideTutorial();
    return 1.0f;
}

// The old GUI's title screen, when the game state made one.
GTitleScreen* TitleScreen() { return dynamic_cast<GTitleScreen*>(GScreen::Find("Title")); }

// Shows the title on the old GUI's title screen; without one (no old GUI, as on a dedicated server) a
// screen factory that shows titles takes it.
float ShowTitle(const cExprNode* call, bool dateRow, bool placeRow, const std::string& text, bool timed)
{
    if (GTitleScreen* title = TitleScreen()) {
        // This screen takes the opposite of timed, and null instead of an empty text. The factory
        // below gets timed as it is and the text even when empty.
        title->ShowTitle(dateRow, placeRow, text.empty() ? nullptr : text.c_str(), !timed);
        return 1.0f;
    }
    ScreenFactory* screens = GetScreenFactory();
    if (!screens || !screens->ShowTitle(dateRow, placeRow, text.c_str(), timed))
        return RefuseCall(call, "no screen shows titles");
    return 1.0f;
}

SCRIPT_FUNCTION(FnTitle3, "title", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnTitle3::Call(const cExprNode* call, cScriptObject* context)
{
    const bool date = FlagArg(call, 0, context);
    // The middle argument has no effect on the title, but it is still evaluated, so whatever its
    // expression does still happens.
    EvalArg(call->Arg(1), context);
    const bool place = FlagArg(call, 2, context);
    return ShowTitle(call, date, place, "", true);
}

SCRIPT_FUNCTION(FnTitle4, "title", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgText);
float FnTitle4::Call(const cExprNode* call, cScriptObject* context)
{
    const bool date = FlagArg(call, 0, context);
    EvalArg(call->Arg(1), context);
    const bool place = FlagArg(call, 2, context);
    const std::string id = TextArg(call->Arg(3), context);
    // The fourth argument is a text id, translated here; an id missing from the table is shown as
    // it stands.
    return ShowTitle(call, date, place, LocalText(id.c_str()), true);
}

SCRIPT_FUNCTION(FnTitleDate, "title", 2, ArgText, ArgText);
float FnTitleDate::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string date = TextArg(call->Arg(0), context);
    const std::string id = TextArg(call->Arg(1), context);
    double days = 0.0;
    // The date is parsed before the calendar is touched, so a bad date is refused with nothing to
    // undo.
    if (!TheUniverse || !TheUniverse->Calendar.ParseDate(date.c_str(), days))
        return RefuseCall(call, "\"%s\" is no date", date.c_str());
    // The title shows that date: the calendar's is put back once the title has taken it.
    UCalendar& calendar = TheUniverse->Calendar;
    // This has to be a copy: calendar is a reference to the universe's own, and a second reference
    // would lose the values to be restored.
    const UCalendar kept = calendar;
    // The day count and the split year, month and day are separate fields. All of them are set so
    // that the title finds the same date whichever it reads.
    calendar.GameTime = calendar.DisplayedTime = days;
    const CalendarDate d = calendar.SplitDate(days);
    calendar.Year = d.Year;
    calendar.Month = d.Month;
    calendar.Day = d.Day;
    // The result is held until the calendar is restored, so the game's date also comes back when
    // no screen takes the title.
    const float result = ShowTitle(call, true, true, LocalText(id.c_str()), true);
    calendar = kept;
    return result;
}

SCRIPT_FUNCTION(FnTitleNoTime, "titlenotime", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgText);
float FnTitleNoTime::Call(const cExprNode* call, cScriptObject* context)
{
    const bool date = FlagArg(call, 0, context);
    EvalArg(call->Arg(1), context);
    const bool place = FlagArg(call, 2, context);
    const std::string id = TextArg(call->Arg(3), context);
    // Differs from the "title" form with four arguments only in passing false for timed.
    return ShowTitle(call, date, place, LocalText(id.c_str()), false);
}

SCRIPT_FUNCTION(FnNoTitle, "notitle", 0);
float FnNoTitle::Call(const cExprNode*, cScriptObject*)
{
    // Both possible owners are told to hide, whereas ShowTitle gives the title to just one of
    // them.
    if (GTitleScreen* title = TitleScreen())
        title->Hide();
    if (ScreenFactory* screens = GetScreenFactory())
        screens->HideTitle();
    return 1.0f;
}

// ---- faces --------------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnPrecacheNpc, "precacheNPC", 1, ArgNumeric);
float FnPrecacheNpc::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t npc = IntArg(call, 0, context);
    // Only the sign is tested. Without a screen factory there is no face to prepare, and the call
    // still yields 1.
    if (npc < 0)
        return RefuseCall(call, "NPC number %d is negative", npc);
    if (ScreenFactory* screens = GetScreenFactory())
        screens->PrecacheNpcFace(npc);
    return 1.0f;
}

}  // namespace

void RegisterDialogPropertyFunctions()
{
    // The "dialog" and "title" forms share a script name and differ in their number of arguments,
    // so every form needs its own line here.
    REGISTER_SCRIPT_FUNCTION(FnDialog3);
    REGISTER_SCRIPT_FUNCTION(FnDialog4);
    REGISTER_SCRIPT_FUNCTION(FnDialog5);
    REGISTER_SCRIPT_FUNCTION(FnDialog6);
    REGISTER_SCRIPT_FUNCTION(FnDialog7);
    REGISTER_SCRIPT_FUNCTION(FnDialog8);
    REGISTER_SCRIPT_FUNCTION(FnHideDialog);
    REGISTER_SCRIPT_FUNCTION(FnDeletePendingDialogs);
    REGISTER_SCRIPT_FUNCTION(FnName);
    REGISTER_SCRIPT_FUNCTION(FnRace);
    REGISTER_SCRIPT_FUNCTION(FnUtype);
    REGISTER_SCRIPT_FUNCTION(FnNpc);
    REGISTER_SCRIPT_FUNCTION(FnColony);
    REGISTER_SCRIPT_FUNCTION(FnCelestial);
    REGISTER_SCRIPT_FUNCTION(FnSystem);
    REGISTER_SCRIPT_FUNCTION(FnUlvax);
    REGISTER_SCRIPT_FUNCTION(FnIsAt);
    REGISTER_SCRIPT_FUNCTION(FnActCommand);
    REGISTER_SCRIPT_FUNCTION(FnUCall);
    REGISTER_SCRIPT_FUNCTION(FnCall);
    REGISTER_SCRIPT_FUNCTION(FnCanPenetrate);
    REGISTER_SCRIPT_FUNCTION(FnTutorial);
    REGISTER_SCRIPT_FUNCTION(FnNoTutorial);
    REGISTER_SCRIPT_FUNCTION(FnTitle3);
    REGISTER_SCRIPT_FUNCTION(FnTitle4);
    REGISTER_SCRIPT_FUNCTION(FnTitleDate);
    REGISTER_SCRIPT_FUNCTION(FnTitleNoTime);
    REGISTER_SCRIPT_FUNCTION(FnNoTitle);
    REGISTER_SCRIPT_FUNCTION(FnPrecacheNpc);
}
