// Flow control, variables, events, state machines, timers, "delay" / "when" and the diagnostic
// functions.
#include <cstdio>
#include <memory>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/math/random.h"
#include "platform/system/message_box.h"
#include "script/core/expr_node.h"
#include "script/core/script.h"
#include "script/core/script_timer.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "script/functions/script_functions.h"
#include "script/units/script_machine.h"

namespace {

// The loops run inside one outermost event (or one outermost "while") run at most this many bodies in
// total, so that no script hangs the game; the loop that reaches it stops and the overrun is logged.
int64_t LoopBudget = ScriptLoopBudgetDefault;
// Number of "while" calls now running inside each other; 0 means that the next one is outermost.
int32_t LoopNesting = 0;
// Bodies counted since the last reset, over nested loops together: 10 rounds of a loop whose inner
// loop runs 5 times count 60.
int64_t LoopSteps = 0;

// A fresh argument set filled by evaluating the parameter expression with it current in scope E.
std::unique_ptr<ScriptArgs> BuildArgs(const cExprNode* parameters, cScriptObject* context)
{
    auto args = std::make_unique<ScriptArgs>();
    // Parameters are passed by side effect: the expression assigns variables in scope E, which
    // land in this set, and its own value is dropped. The pop must name the same set and letter as
    // the push.
    PushScope(args.get(), 'E');
    EvalArg(parameters, context);
    PopScope(args.get(), 'E');
    return args;
}

float RaiseIn(cScript* script, const cExprNode* call, cScriptObject* context, bool withParameters)
{
    // Returns before the parameters are evaluated, so without a target script their assignments do
    // not happen either.
    if (!script)
        return 0.0f;
    // An event without parameters still gets an empty argument set, not null.
    auto args = withParameters ? BuildArgs(call->Arg(1), context) : std::make_unique<ScriptArgs>();
    return script->RaiseEvent(args.get(), NameArg(call->Arg(0)), true);
}

cScriptMachine* MachineOf(cScriptObject* context) { return context ? context->AsMachine() : nullptr; }

// A name given as "E.x" in a string: the scope letter and the rest.
void SplitScoped(const char* text, int32_t& scope, const char*& name)
{
    // With E a scope letter, "E.count" gives the scope of E and the name "count"; plain "count"
    // gives scope 0 and the whole text. name points into text, so text must outlive its use.
    scope = 0;
    name = text;
    if (text[0] && text[1] == '.' && ScopeIndexOf(text[0]) != ScopeNone) {
        scope = ScopeIndexOf(text[0]);
        name = text + 2;
    }
}

}  // namespace

// Zero or a negative number brings back the default budget.
void SetScriptLoopBudget(int64_t steps) { LoopBudget = steps > 0 ? steps : ScriptLoopBudgetDefault; }

// ---- diagnostics ---------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnMsgbox, "msgbox", 1, ArgText);
float FnMsgbox::Call(const cExprNode* call, cScriptObject*)
{
    platform::BoxStyle style;
    platform::ShowMessageBox(nullptr, "Script message", NameArg(call->Arg(0)), style);
    return 1.0f;
}

SCRIPT_FUNCTION(FnEnableLog, "EnableLog", 1, ArgNumeric);
float FnEnableLog::Call(const cExprNode* call, cScriptObject* context)
{
    // LogEnabled is one switch for the program, not one for the calling script.
    LogEnabled = FlagArg(call, 0, context);
    return 1.0f;
}

// Switches and hooks without effect in this system.
#define SCRIPT_NOTHING(CLASS, NAME, ...)                                                                               \
    SCRIPT_FUNCTION(CLASS, NAME, __VA_ARGS__);                                                                         \
    float CLASS::Call(const cExprNode*, cScriptObject*) { return 1.0f; }
// The arguments are accepted but not evaluated, so an assignment written inside assert or debug
// does not happen. Likewise break does not leave a "while" loop.
SCRIPT_NOTHING(FnDebugOn, "debugOn", 0)
SCRIPT_NOTHING(FnDebugOff, "debugOff", 0)
SCRIPT_NOTHING(FnTraceOn, "traceOn", 0)
SCRIPT_NOTHING(FnTraceOff, "traceOff", 0)
SCRIPT_NOTHING(FnParamCheckOn, "paramCheckOn", 0)
SCRIPT_NOTHING(FnParamCheckOff, "paramCheckOff", 0)
SCRIPT_NOTHING(FnAssert, "assert", 1, ArgAny)
SCRIPT_NOTHING(FnDebug, "debug", ArgsAny)
SCRIPT_NOTHING(FnWrite, "write", ArgsAny)
SCRIPT_NOTHING(FnBreak, "break", 0)

// ---- variables -----------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnSet, "set", 2, ArgText, ArgAny);
// The first argument is a place, not a value: its node is inspected and not evaluated. Without a
// scope letter the variable goes to the context object. If the target is neither a variable nor a
// string, or there is no object to hold it, nothing is stored, yet the value is still returned.
float FnSet::Call(const cExprNode* call, cScriptObject* context)
{
    // The value comes first, so the object that takes it is looked up in the scopes as they stand
    // after the evaluation.
    const float v = EvalArg(call->Arg(1), context);
    const cExprNode* target = call->Arg(0);
    int32_t scope = 0;
    const char* name = nullptr;
    if (target && target->Kind == ExprVariable) {
        scope = target->Scope;
        name = target->Text.c_str();
    } else if (target && target->Kind == ExprString) {
        SplitScoped(target->Text.c_str(), scope, name);
    }
    if (name) {
        cScriptObject* o = scope ? ScopeObject(scope) : context;
        if (o)
            o->SetVar(name, v);
    }
    return v;
}

SCRIPT_FUNCTION(FnGetval, "getval", 2, ArgNumeric, ArgText);
float FnGetval::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, 0, context);
    const std::string name = TextArg(call->Arg(1), context);
    // A missing object reads as 0, which a script cannot tell from a variable that holds 0.
    return o ? o->GetVal(name.c_str()) : 0.0f;
}

SCRIPT_FUNCTION(FnSetval, "setval", 3, ArgNumeric, ArgText, ArgAny);
float FnSetval::Call(const cExprNode* call, cScriptObject* context)
{
    // Kept as a value, not as a pointer: evaluating the new value may run script code that removes
    // the object, and the lookup afterwards then finds nothing instead of using a dead pointer.
    const float objectValue = EvalArg(call->Arg(0), context);
    const float v = EvalArg(call->Arg(2), context);
    if (cScriptObject* o = cScriptObject::FromValue(objectValue))
        o->SetVar(NameArg(call->Arg(1)), v);
    return v;
}

SCRIPT_FUNCTION(FnReturn, "return", 1, ArgNumeric);
// Records the value as the event's result and returns normally; nothing here stops the rest of the
// action.
float FnReturn::Call(const cExprNode* call, cScriptObject* context)
{
    // Outside an event there is no result to set: 0.
    return SetEventResult(EvalArg(call->Arg(0), context)) ? 1.0f : 0.0f;
}

SCRIPT_FUNCTION(FnEnable, "enable", 1, ArgText);
float FnEnable::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    // Acts on the rules of the context's own script. The result is 1 even when there is no script,
    // so it does not tell whether a rule was found.
    if (context && context->Script())
        context->Script()->EnableRules(name.c_str());
    return 1.0f;
}

SCRIPT_FUNCTION(FnDisable, "disable", 1, ArgText);
float FnDisable::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    if (context && context->Script())
        context->Script()->DisableRules(name.c_str());
    return 1.0f;
}

// ---- flow control --------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnIf3, "if", 3, ArgAny, ArgAny, ArgAny);
float FnIf3::Call(const cExprNode* call, cScriptObject* context)
{
    // Only the chosen branch is evaluated, so the other one has no side effects. An object
    // reference counts as true.
    return IsTrue(EvalArg(call->Arg(0), context)) ? EvalArg(call->Arg(1), context) : EvalArg(call->Arg(2), context);
}

SCRIPT_FUNCTION(FnIf2, "if", 2, ArgAny, ArgAny);
float FnIf2::Call(const cExprNode* call, cScriptObject* context)
{
    return IsTrue(EvalArg(call->Arg(0), context)) ? EvalArg(call->Arg(1), context) : 0.0f;
}

SCRIPT_FUNCTION(FnWhile, "while", 2, ArgAny, ArgAny);
// Returns 1 whether the condition ended the loop or the budget did.
float FnWhile::Call(const cExprNode* call, cScriptObject* context)
{
    const cExprNode* condition = call->Arg(0);
    const cExprNode* body = call->Arg(1);
    // The budget is shared by every loop of one outermost event (or console line).
    // The budget is reset by the first loop of each outermost event, not only by loops outside events.
    static uint64_t budgetEvent = 0;
    // The increment stands first so that it happens whatever the rest gives. A second loop in the
    // same event does not reset the count: with a budget of 1000, a first loop of 600 bodies
    // leaves 400 for it. An event raised from a loop body counts as nested and does not reset it
    // either.
    if (LoopNesting++ == 0 && (DispatchDepth() == 0 || OutermostEventSerial() != budgetEvent)) {
        LoopSteps = 0;
        budgetEvent = OutermostEventSerial();
    }
    while (IsTrue(EvalArg(condition, context))) {
        // Counted before the body runs, so with a budget of 1000 the 1001st body is not run. Once
        // the budget is spent, later loops of the same event stop before their first body.
        if (++LoopSteps > LoopBudget) {
            // Exactly one count over the budget is logged; loops that are stopped afterwards count
            // further and add no more lines.
            if (LoopSteps == LoopBudget + 1)
                LogPrint("Script loops ran more than %lld steps: the loop is stopped", (long long)LoopBudget);
            break;
        }
        EvalArg(body, context);
    }
    // Must be reached on each way out of the loop, which is why the overrun uses break and not
    // return. A nesting count left above 0 would block all later resets.
    --LoopNesting;
    return 1.0f;
}

SCRIPT_FUNCTION(FnChooseFirst, "choosefirst", ArgsEven);
float FnChooseFirst::Call(const cExprNode* call, cScriptObject* context)
{
    // Arguments hang on a chain of separators: Right holds the argument and Left leads to the next
    // separator. A pair takes two of them, condition then value, so each step moves on by two.
    for (const cExprNode* s = call->Left; s && s->Left; s = s->Left->Left)
        if (IsTrue(EvalArg(s->Right, context)))
            return EvalArg(s->Left->Right, context);
    return 0.0f;
}

SCRIPT_FUNCTION(FnChoose, "choose", ArgsEven);
// Picks one value at random by weight. The arguments are pairs of weight and value; each weight is
// evaluated once, but of the values only the chosen one.
float FnChoose::Call(const cExprNode* call, cScriptObject* context)
{
    std::vector<std::pair<float, const cExprNode*>> pairs;
    float sum = 0.0f;
    for (const cExprNode* s = call->Left; s && s->Left; s = s->Left->Left) {
        const float w = EvalArg(s->Right, context);
        sum += w;
        pairs.emplace_back(w, s->Left->Right);
    }
    // Also covers a call without arguments, so pairs is not empty below.
    if (sum == 0.0f)
        return 0.0f;
    // Scales a random number of up to 32767 to the sum of the weights. With weights 1 and 3 and a
    // draw of 16384, r is about 2: the first weight is passed, about 1 is left, and the second
    // pair is chosen.
    float r = float(Rand()) * sum * (1.0f / 32767.0f);
    // Falls back to the last pair, in case rounding leaves r slightly above the last weight.
    size_t chosen = pairs.size() - 1;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (!(r > pairs[i].first)) {
            chosen = i;
            break;
        }
        r -= pairs[i].first;
    }
    return EvalArg(pairs[chosen].second, context);
}

// ---- events --------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnTEvent, "tEvent", 2, ArgName, ArgAny);
float FnTEvent::Call(const cExprNode* call, cScriptObject* context)
{
    // Only a ship whose race exists can send an event to its tactics script; other callers get 0
    // and their parameters are not evaluated.
    if (!ScriptRaces || !context || !context->AsShip())
        return 0.0f;
    const int32_t race = ScriptRaces->ShipRace(context);
    if (race < 0 || race >= ShipEventRaces::kRaceCount || !ScriptRaces->RaceExists(race))
        return 0.0f;
    // Read before the command may be cancelled below, so that the event can still name the command
    // it reports on.
    const float commandId = context->GetVal("commandid");
    const char* name = NameArg(call->Arg(0));
    if (StrICmp(name, "Accomplished") == 0 || StrICmp(name, "Failed") == 0)
        ScriptRaces->CancelCommand(context);
    // Set after the parameters were evaluated, so a commandid or ship that the script passed
    // itself is overwritten. A command ID of 0 adds no variable.
    auto args = BuildArgs(call->Arg(1), context);
    if (commandId != 0.0f)
        args->SetVar("commandid", commandId);
    args->SetVar("ship", cScriptObject::IdValue(context));
    // Looked up only now because evaluating the parameters ran script code in between; ScriptRaces
    // is tested again for the same reason.
    cScript* tactics = ScriptRaces ? ScriptRaces->TacticsScript(race) : nullptr;
    if (!tactics)
        return commandId;
    cScriptObject* owner = tactics->Owner;
    // The event may destroy the owner: a guard tells, instead of reading the owner afterwards.
    ObjectLifeGuard guard;
    // The guard lives on this stack frame, so it has to be taken off the owner again before the
    // function returns.
    if (owner) {
        owner->PushScope();
        owner->PushGuard(guard);
    }
    const float result = tactics->RaiseEvent(args.get(), name, true);
    // A destroyed owner must not be touched, so both pops are left out. Otherwise they run in the
    // reverse order of the pushes.
    if (owner && !guard.Destroyed) {
        owner->PopGuard(guard);
        owner->PopScope();
    }
    return result;
}

SCRIPT_FUNCTION(FnMEvent, "mEvent", 2, ArgName, ArgAny);
float FnMEvent::Call(const cExprNode* call, cScriptObject* context)
{
    // Sends the event to the active mission script, whatever script the caller belongs to; 0 when
    // no mission is active.
    return RaiseIn(ActiveMissionScript, call, context, true);
}

SCRIPT_FUNCTION(FnEventEx, "EventEx", 2, ArgName, ArgAny);
float FnEventEx::Call(const cExprNode* call, cScriptObject* context)
{
    auto args = BuildArgs(call->Arg(1), context);
    // A context that is no ship still raises the event, with a null ship. The result is 1 and not
    // what the event returned.
    cScriptObject* ship = context && context->AsShip() ? context : nullptr;
    RaiseShipEvent(ship, args.get(), NameArg(call->Arg(0)), -1, nullptr);
    return 1.0f;
}

SCRIPT_FUNCTION(FnLocalEvent2, "localEvent", 2, ArgName, ArgAny);
float FnLocalEvent2::Call(const cExprNode* call, cScriptObject* context)
{
    // Stays in the context's own script and returns the event's result.
    return RaiseIn(context ? context->Script() : nullptr, call, context, true);
}

SCRIPT_FUNCTION(FnLocalEvent1, "localEvent", 1, ArgName);
float FnLocalEvent1::Call(const cExprNode* call, cScriptObject* context)
{
    return RaiseIn(context ? context->Script() : nullptr, call, context, false);
}

SCRIPT_FUNCTION(FnPEvent, "pEvent", 2, ArgName, ArgAny);
float FnPEvent::Call(const cExprNode* call, cScriptObject* context)
{
    cScript* script = context ? context->Script() : nullptr;
    // Goes one script up. A script without a parent gives 0, and the parameters are not evaluated.
    return RaiseIn(script ? script->Parent : nullptr, call, context, true);
}

SCRIPT_FUNCTION(FnRootEvent, "rootEvent", 2, ArgName, ArgAny);
float FnRootEvent::Call(const cExprNode* call, cScriptObject* context)
{
    cScript* script = context ? context->Script() : nullptr;
    // Goes to the script that Root gives, however deep the caller is nested.
    return RaiseIn(script ? script->Root() : nullptr, call, context, true);
}

// ---- state machines ------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnGetMachine, "getMachine", 1, ArgText);
float FnGetMachine::Call(const cExprNode* call, cScriptObject* context)
{
    const std::string name = TextArg(call->Arg(0), context);
    cScript* script = context ? context->Script() : nullptr;
    // Without a script, or without a machine of that name, null is passed on; FindMachine and
    // IdValue both have to accept it.
    return cScriptObject::IdValue(FindMachine(script, name.c_str()));
}

SCRIPT_FUNCTION(FnChangeState, "ChangeState", 2, ArgName, ArgAny);
float FnChangeState::Call(const cExprNode* call, cScriptObject* context)
{
    // Works only where the context itself is a machine; elsewhere the result is 0 and nothing is
    // evaluated.
    cScriptMachine* m = MachineOf(context);
    if (!m)
        return 0.0f;
    cMachineState* state = m->FindState(NameArg(call->Arg(0)));
    // The parameters are evaluated while the old state is still current, as the change comes
    // afterwards. An unknown state name gives a null state, and SetState then gets null as it does
    // from LeaveState.
    auto args = BuildArgs(call->Arg(1), context);
    m->SetState(state, args.get());
    return 1.0f;
}

SCRIPT_FUNCTION(FnLeaveState, "LeaveState", 0);
float FnLeaveState::Call(const cExprNode*, cScriptObject* context)
{
    cScriptMachine* m = MachineOf(context);
    if (!m)
        return 0.0f;
    // A null state leaves the machine without a current one.
    m->SetState(nullptr, nullptr);
    return 1.0f;
}

SCRIPT_FUNCTION(FnIsInState, "isinstate", 1, ArgName);
float FnIsInState::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptMachine* m = MachineOf(context);
    if (!m)
        return 0.0f;
    return BoolValue(m->FindState(NameArg(call->Arg(0))) == m->Current);
}

SCRIPT_FUNCTION(FnChangeTick, "ChangeTick", 1, ArgNumeric);
float FnChangeTick::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptMachine* m = MachineOf(context);
    if (!m)
        return 0.0f;
    m->ChangeTick(EvalArg(call->Arg(0), context));
    return 1.0f;
}

// ---- timers --------------------------------------------------------------------------------------

SCRIPT_FUNCTION(FnTimer, "Timer", 3, ArgName, ArgNumeric, ArgAny);
float FnTimer::Call(const cExprNode* call, cScriptObject* context)
{
    if (!context)
        return 0.0f;
    const float time = EvalArg(call->Arg(1), context);
    // The parameters are evaluated now, not when the timer fires: the event later sees the values
    // of this moment. The timer owns the set until then.
    auto args = BuildArgs(call->Arg(2), context);
    context->AddTimer(std::make_unique<ScriptTimer>(NameArg(call->Arg(0)), time, std::move(args)));
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearTimer, "clearTimer", 1, ArgAny);
float FnClearTimer::Call(const cExprNode* call, cScriptObject* context)
{
    if (!context)
        return 0.0f;
    const cExprNode* a = call->Arg(0);
    // Only a literal 0 passes null in place of a name. The argument is not evaluated, so a
    // variable that holds 0 still counts as a timer name.
    if (a && a->Kind == ExprNumber && a->Number == 0.0f)
        return BoolValue(context->KillTimers(nullptr));
    return BoolValue(context->KillTimers(NameArg(a)));
}

SCRIPT_FUNCTION(FnStartTimer, "StartTimer", 3, ArgName, ArgNumeric, ArgAny);
float FnStartTimer::Call(const cExprNode* call, cScriptObject* context)
{
    // The timer hangs on the owner of the mission script instead of the caller, so it does not
    // depend on the caller living on, and its event is raised in the script attached to that
    // owner. Time and parameters are still evaluated in the caller's context.
    cScriptObject* mission = ActiveMissionScript ? ActiveMissionScript->Owner : nullptr;
    if (!ScriptRaces || !mission)
        return 0.0f;
    const float time = EvalArg(call->Arg(1), context);
    auto args = BuildArgs(call->Arg(2), context);
    mission->AddTimer(std::make_unique<ScriptTimer>(NameArg(call->Arg(0)), time, std::move(args)));
    return 1.0f;
}

// "delay" and "when" are rewritten when compiled: into a call of "Timer" plus a generated rule
// ("delay"), or into a "localEvent" call plus a rule that tests the condition and re-arms a timer
// until it holds ("when").
namespace {

// Shared by all scripts, unlike the counter for "delay", which belongs to the root script.
uint32_t WhenCounter = 0;

// The name carried by an argument node, or the next counter value printed with "%06u".
std::string HookName(const cExprNode* node, uint32_t& counter)
{
    // A name given in the script leaves the counter alone. Otherwise a counter of 7 gives "000007"
    // and moves on to 8.
    if (node && (node->Kind == ExprVariable || node->Kind == ExprString))
        return node->Text;
    char number[16];
    std::snprintf(number, sizeof number, "%06u", counter++);
    return number;
}

// Detaches argument i's tree from the call (the separator keeps a null argument).
cExprNode* TakeArg(cExprNode* call, int i)
{
    cExprNode* s = call->Left;
    for (; s && i > 0; --i)
        s = s->Left;
    if (!s)
        return nullptr;
    cExprNode* a = s->Right;
    // Emptying the slot hands the tree to the caller and keeps ReplaceArgs from freeing it with
    // the old chain. The separator stays, so the positions of the other arguments do not shift.
    s->Right = nullptr;
    return a;
}

// Frees the call's argument chain and gives it the new arguments.
void ReplaceArgs(cExprNode* call, std::initializer_list<cExprNode*> args)
{
    // Arguments that are to live on must have been detached with TakeArg before; whatever still
    // hangs on the chain is freed here.
    DestroyTree(call->Left);
    call->Left = nullptr;
    for (cExprNode* a : args)
        AppendArg(call, a);
}

// Only the event name and the action are set. The action tree passes to the rule, so the caller
// must not free it or hang it elsewhere.
void AddGeneratedRule(cScript* script, const std::string& event, cExprNode* action)
{
    auto rule = std::make_unique<cScriptRule>();
    rule->Event = event;
    rule->Action = MakeExprTree(action);
    script->AddRule(std::move(rule));
}

}  // namespace

// Turns delay(foo, 5, action, parameters) into Timer(__delayedfoo, 5, parameters) and adds a rule
// for the event __delayedfoo that runs the action. At run time only the timer call is left; its
// parameters are evaluated when it is armed, the action when it fires.
class FnDelay final : public cScriptFunction {
public:
    const int32_t* Signature() const override
    {
        // The number of arguments comes first, then their kinds: name, time, action, parameters.
        // It is static because the pointer is used after the return.
        static const int32_t signature[] = {4, ArgAny, ArgNumeric, ArgAny, ArgAny};
        return signature;
    }
    const char* Name() const override { return "delay"; }
    // Without a script there is nowhere to put the generated rule.
    bool Validate(cExprNode*, cScript* script) override { return script != nullptr; }
    bool HasCompileHook() const override { return true; }
    bool Compile(cExprNode* call, cScript* script) override
    {
        cScriptFunction* timer = FindScriptFunction("timer");
        if (!script || !timer)
            return false;
        const std::string event = "__delayed" + HookName(call->Arg(0), script->Root()->DelayCounter);
        // Two rules for one event name would both react to either timer, so a name already in use
        // is refused. Nothing has been detached so far, and the call's tree is left as it was.
        if (script->HasEvent(event.c_str()))
            return false;
        cExprNode* time = TakeArg(call, 1);
        cExprNode* action = TakeArg(call, 2);
        cExprNode* parameters = TakeArg(call, 3);
        AddGeneratedRule(script, event, action);
        cExprNode* name = MakeVariableNode(event.c_str(), call->Priority);
        name->Line = call->Line;
        // Frees the old name argument, whose text is already copied into event.
        ReplaceArgs(call, {name, time, parameters});
        call->Function = timer;
        return true;
    }
};

// Turns when(foo, 2, condition, action) into localEvent(__whenfoo, 0) and adds a rule for that
// event: if(condition, action, timer(__whenfoo, 2, 0)). The first test comes at once. If the
// condition becomes true after 5 seconds, the tests at about 0, 2 and 4 seconds re-arm the timer,
// and the one at about 6 runs the action and arms no more.
class FnWhen final : public cScriptFunction {
public:
    const int32_t* Signature() const override
    {
        static const int32_t signature[] = {4, ArgAny, ArgNumeric, ArgAny, ArgAny};
        return signature;
    }
    const char* Name() const override { return "when"; }
    bool Validate(cExprNode*, cScript* script) override { return script != nullptr; }
    bool HasCompileHook() const override { return true; }
    bool Compile(cExprNode* call, cScript* script) override
    {
        cExprNode* ifCall = MakeCallNode("if", call->Priority);
        cExprNode* timerCall = MakeCallNode("timer", call->Priority);
        cScriptFunction* local = FindScriptFunction("localevent");
        // Both new trees belong to this method until they are put to use, so each failing way out
        // frees them; one of them may be null here.
        if (!script || !ifCall || !timerCall || !local) {
            DestroyTree(ifCall);
            DestroyTree(timerCall);
            return false;
        }
        const std::string event = "__when" + HookName(call->Arg(0), WhenCounter);
        if (script->HasEvent(event.c_str())) {
            DestroyTree(ifCall);
            DestroyTree(timerCall);
            return false;
        }
        // From here on nothing may fail: the detached trees are no longer reachable from the call.
        cExprNode* period = TakeArg(call, 1);
        cExprNode* condition = TakeArg(call, 2);
        cExprNode* action = TakeArg(call, 3);
        AppendArg(timerCall, MakeVariableNode(event.c_str(), call->Priority));
        AppendArg(timerCall, period);
        // The 0 stands where the parameters go, so the repeated event carries an empty argument
        // set. Condition and action get no arguments from the event that started the "when".
        AppendArg(timerCall, MakeNumberNode(0.0f, call->Priority));
        AppendArg(ifCall, condition);
        AppendArg(ifCall, action);
        // As the third argument, the timer call is evaluated only while the condition is false.
        AppendArg(ifCall, timerCall);
        AddGeneratedRule(script, event, ifCall);
        ReplaceArgs(call, {MakeVariableNode(event.c_str(), call->Priority), MakeNumberNode(0.0f, call->Priority)});
        // Changed last, once the arguments fit the two-argument "localEvent".
        call->Function = local;
        return true;
    }
};

// "delay" and "when" look up the functions "timer", "if" and "localevent" by name while a script
// is compiled, so this must have run before the first script that uses them is compiled.
void RegisterFlowFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnMsgbox);
    REGISTER_SCRIPT_FUNCTION(FnEnableLog);
    REGISTER_SCRIPT_FUNCTION(FnDebugOn);
    REGISTER_SCRIPT_FUNCTION(FnDebugOff);
    REGISTER_SCRIPT_FUNCTION(FnTraceOn);
    REGISTER_SCRIPT_FUNCTION(FnTraceOff);
    REGISTER_SCRIPT_FUNCTION(FnParamCheckOn);
    REGISTER_SCRIPT_FUNCTION(FnParamCheckOff);
    REGISTER_SCRIPT_FUNCTION(FnAssert);
    REGISTER_SCRIPT_FUNCTION(FnSet);
    REGISTER_SCRIPT_FUNCTION(FnTEvent);
    REGISTER_SCRIPT_FUNCTION(FnMEvent);
    REGISTER_SCRIPT_FUNCTION(FnEventEx);
    REGISTER_SCRIPT_FUNCTION(FnLocalEvent2);
    REGISTER_SCRIPT_FUNCTION(FnLocalEvent1);
    REGISTER_SCRIPT_FUNCTION(FnPEvent);
    REGISTER_SCRIPT_FUNCTION(FnRootEvent);
    REGISTER_SCRIPT_FUNCTION(FnReturn);
    REGISTER_SCRIPT_FUNCTION(FnGetMachine);
    REGISTER_SCRIPT_FUNCTION(FnChangeState);
    REGISTER_SCRIPT_FUNCTION(FnLeaveState);
    REGISTER_SCRIPT_FUNCTION(FnIsInState);
    REGISTER_SCRIPT_FUNCTION(FnChangeTick);
    REGISTER_SCRIPT_FUNCTION(FnChoose);
    REGISTER_SCRIPT_FUNCTION(FnChooseFirst);
    REGISTER_SCRIPT_FUNCTION(FnIf3);
    REGISTER_SCRIPT_FUNCTION(FnIf2);
    REGISTER_SCRIPT_FUNCTION(FnWhile);
    REGISTER_SCRIPT_FUNCTION(FnEnable);
    REGISTER_SCRIPT_FUNCTION(FnDisable);
    REGISTER_SCRIPT_FUNCTION(FnGetval);
    REGISTER_SCRIPT_FUNCTION(FnSetval);
    REGISTER_SCRIPT_FUNCTION(FnTimer);
    REGISTER_SCRIPT_FUNCTION(FnClearTimer);
    REGISTER_SCRIPT_FUNCTION(FnStartTimer);
    REGISTER_SCRIPT_FUNCTION(FnDelay);
    REGISTER_SCRIPT_FUNCTION(FnWhen);
    REGISTER_SCRIPT_FUNCTION(FnDebug);
    REGISTER_SCRIPT_FUNCTION(FnWrite);
    REGISTER_SCRIPT_FUNCTION(FnBreak);
}
