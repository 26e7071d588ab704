/*
 * Connects compiled rules to named events. Rules enter through AddRule or are copied from a
 * library script by Instantiate, and RaiseEvent passes a name first to the current states of the
 * machines and then to Dispatch, which evaluates the matching rules with the script's owner as
 * context. Each dispatch that runs rules pushes a frame on one stack shared by all scripts; its
 * size gives the nesting depth and its top receives an explicit result. RaiseShipEvent chains
 * several scripts over one argument object. Scripts marked for deletion wait in a shared list
 * until DeleteScripts frees them.
 */
#include "script/core/script.h"

#include <cstdarg>
#include <cstdio>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "script/units/script_machine.h"

bool ScriptNetClient = false;
cScript* ActiveMissionScript = nullptr;
ScriptArgs* GlobalVariables = nullptr;
ShipEventRaces* ScriptRaces = nullptr;

namespace {
// Returned tells an explicitly set result, even one of 0, from no result at all.
struct ResultFrame {
    bool Returned = false;
    float Value = 0.0f;
};
std::vector<ResultFrame>& ResultStack()
{
    static std::vector<ResultFrame> frames;
    return frames;
}
// Outermost event dispatches begun so far.
uint64_t OutermostEvents = 0;

}  // namespace

// Takes ownership of root. The custom deleter frees the whole tree through DestroyTree once the
// last rule sharing it lets go.
ExprTree MakeExprTree(cExprNode* root)
{
    if (!root)
        return nullptr;
    return ExprTree(root, [](cExprNode* n) { DestroyTree(n); });
}

bool SetEventResult(float value)
{
    auto& frames = ResultStack();
    if (frames.empty())
        return false;
    frames.back().Returned = true;
    frames.back().Value = value;
    return true;
}

int32_t DispatchDepth() { return int32_t(ResultStack().size()); }

uint64_t OutermostEventSerial() { return OutermostEvents; }

cScript::cScript() = default;

cScript::~cScript() { Free(); }

// Adds to what the script already holds, without clearing it first. Rules and states keep bare
// pointers to their templates, so templ must outlive this script.
void cScript::Instantiate(const cScript* templ)
{
    Template = templ;
    Name = templ->Name;
    auto copy = [this](const cScriptRule& from) {
        auto rule = std::make_unique<cScriptRule>();
        rule->Template = &from;
        rule->Event = from.Event;
        rule->Name = from.Name;
        rule->Enabled = from.Enabled;
        rule->InitiallyEnabled = from.InitiallyEnabled;
        rule->Condition = from.Condition;
        rule->Action = from.Action;
        rule->Else = from.Else;
        AddRule(std::move(rule));
    };
    for (auto& r : templ->EventRules)
        copy(*r);
    for (auto& r : templ->PlainRules)
        copy(*r);
    for (auto& tm : templ->Machines) {
        auto m = std::make_unique<cScriptMachine>(this, tm->MachineName.c_str());
        m->Template = tm.get();
        for (auto& ts : tm->States) {
            cMachineState* s = m->AddState(ts->Name.c_str());
            s->Template = ts.get();
            s->Tick = ts->Tick;
            s->RuleSet->Instantiate(ts->RuleSet.get());
            // Lets Root climb from a state's rule set to the script that holds the machine.
            s->RuleSet->Parent = this;
        }
        Machines.push_back(std::move(m));
    }
}

// Keeps the link one to one: the old owner lets go of this script, and a script the new owner had
// loses its owner. A null owner just detaches.
void cScript::Attach(cScriptObject* owner)
{
    if (Owner && Owner->Script() == this)
        Owner->SetAttachedScript(nullptr);
    Owner = owner;
    if (owner) {
        if (owner->Script() && owner->Script() != this)
            owner->Script()->Owner = nullptr;
        owner->SetAttachedScript(this);
    }
}

void cScript::Detach()
{
    if (Owner && Owner->Script() == this)
        Owner->SetAttachedScript(nullptr);
    Owner = nullptr;
}

void cScript::AddRule(std::unique_ptr<cScriptRule> rule)
{
    rule->Script = this;
    if (!rule->HasEvent()) {
        PlainRules.push_back(std::move(rule));
        return;
    }
    // On a client the event rule is freed on return, while plain rules have already been stored
    // above.
    if (ScriptNetClient)
        return;
    // The bare pointer must be taken before the move below empties rule; the rule itself stays at
    // the same address.
    EventTable.emplace(rule->Event, rule.get());
    EventRules.push_back(std::move(rule));
}

// Looks only at the table, so a rule that is switched off still counts.
bool cScript::HasEvent(const char* name) const { return name && EventTable.count(name) != 0; }

bool cScript::Handles(const char* name) const
{
    if (HasEvent(name))
        return true;
    // An event raised with recursion also reaches the current state of each machine.
    for (const auto& m : Machines)
        if (m->Current && m->Current->RuleSet && m->Current->RuleSet->Handles(name))
            return true;
    return false;
}

// Names match without regard to case, and every rule of that name is switched. Rule sets of
// machine states are not touched.
static void SetRulesEnabled(cScript& s, const char* name, bool enabled)
{
    if (!name)
        return;
    for (auto* list : {&s.PlainRules, &s.EventRules})
        for (auto& r : *list)
            if (!r->Name.empty() && StrICmp(r->Name.c_str(), name) == 0)
                r->Enabled = enabled;
}

void cScript::EnableRules(const char* name) { SetRulesEnabled(*this, name, true); }
void cScript::DisableRules(const char* name) { SetRulesEnabled(*this, name, false); }

cScript* cScript::Root()
{
    cScript* s = this;
    // Parents form a tree built by the file reader; the bound only guards against a corrupted chain.
    for (int i = 0; s->Parent && i < 100000; ++i)
        s = s->Parent;
    return s;
}

// Returns the result of this script's own rules only; what the machines' states return is dropped.
// With no dispatch running, each of these dispatches counts as an outermost event of its own.
float cScript::RaiseEvent(ScriptArgs* args, const char* name, bool recurse)
{
    if (ScriptNetClient || !name)
        return 0.0f;
    if (recurse && !Machines.empty()) {
        if (args)
            PushScope(args, 'E');
        // The size is read anew on each pass, because a handler may change the list of machines.
        for (size_t i = 0; i < Machines.size(); ++i) {
            cScriptMachine* m = Machines[i].get();
            if (m->Current)
                m->Current->RuleSet->RaiseEvent(args, name, true);
        }
        if (args)
            PopScope(args, 'E');
    }
    return Dispatch(args, name);
}

float cScript::RaiseEventF(ScriptArgs* args, const char* format, ...)
{
    char name[1024];
    va_list list;
    va_start(list, format);
    // A name longer than 1023 characters is cut off.
    std::vsnprintf(name, sizeof name, format, list);
    va_end(list);
    return RaiseEvent(args, name, true);
}

float cScript::Dispatch(ScriptArgs* args, const char* name)
{
    auto& frames = ResultStack();
    // Events that each raise several others would multiply without end below the depth limit: the
    // dispatches of one outermost event are counted and cut at a bound.
    static int64_t dispatches = 0;
    // An empty stack means that no rule is running, so this event starts a new count.
    if (frames.empty()) {
        dispatches = 0;
        ++OutermostEvents;
    }
    // Events without a matching rule count too. Dispatch 100000 still runs; 100001 writes the one
    // log line, and later ones return 0 silently.
    if (++dispatches > kMaxDispatchesPerEvent) {
        if (dispatches == kMaxDispatchesPerEvent + 1)
            LogPrint("Script events raised more than %d further events: event \"%s\" and the rest are not run",
                     int(kMaxDispatchesPerEvent), name);
        return 0.0f;
    }
    if (int32_t(frames.size()) >= kMaxDispatchDepth) {
        LogPrint("Script events nest deeper than %d levels: event \"%s\" of script \"%s\" is not run",
                 kMaxDispatchDepth, name, Name.c_str());
        return 0.0f;
    }
    auto range = EventTable.equal_range(name);
    if (range.first == range.second)
        return 0.0f;
    // The rules to run, fixed before any of them runs.
    std::vector<cScriptRule*> rules;
    // Equal keys keep their insertion order, so rules run in the order they were added.
    for (auto it = range.first; it != range.second; ++it)
        rules.push_back(it->second);
    frames.push_back(ResultFrame{});
    if (args)
        PushScope(args, 'E');
    float result = 0.0f;
    for (cScriptRule* rule : rules) {
        if (rule->Enabled) {
            // A missing condition counts as true. The last enabled rule decides the result: if it
            // has a false condition and no else part, the result is 0 whatever earlier rules gave.
            if (rule->Condition && cExprNode::Evaluate(rule->Condition.get(), Owner) == 0.0f)
                result = rule->Else ? cExprNode::Evaluate(rule->Else.get(), Owner) : 0.0f;
            else
                result = rule->Action ? cExprNode::Evaluate(rule->Action.get(), Owner) : 0.0f;
        }
        // A rule may have scheduled this script for deletion. The object still exists until the
        // list is emptied, but its remaining rules are skipped.
        if (Deleted)
            break;
    }
    if (args)
        PopScope(args, 'E');
    // Nested dispatches have popped their frames by now, so the top one is this dispatch's. It is
    // reached through back() because nested pushes may move the frames in memory.
    if (frames.back().Returned)
        result = frames.back().Value;
    frames.pop_back();
    return result;
}

void cScript::Tick(float elapsed)
{
    for (size_t i = 0; i < Machines.size(); ++i)
        Machines[i]->TickMachine(elapsed);
    // Owner is read only after the machines have run, since their rules may have changed it.
    if (cScriptObject* owner = Owner)
        owner->TickTimers(elapsed);
}

void cScript::Clear()
{
    Machines.clear();
    // The table points into EventRules, so the two must be emptied together.
    EventTable.clear();
    PlainRules.clear();
    EventRules.clear();
}

void cScript::Free()
{
    Clear();
    if (OwnsOwner && Owner) {
        cScriptObject* owner = Owner;
        // Detach sets Owner to null, hence the local copy, and cuts the link before the owner is
        // destroyed.
        Detach();
        OwnsOwner = false;
        delete owner;
    } else {
        Detach();
    }
}

void cScript::ScheduleDeletion()
{
    // Keeps a script from being listed, and so deleted, twice.
    if (Deleted)
        return;
    Deleted = true;
    DeferredScripts().push_back(this);
}

cScriptMachine* FindMachine(cScript* script, const char* name)
{
    if (!script || !name)
        return nullptr;
    for (auto& m : script->Machines)
        if (StrICmp(m->MachineName.c_str(), name) == 0)
            return m.get();
    return nullptr;
}

std::vector<cScript*>& DeferredScripts()
{
    static std::vector<cScript*> list;
    return list;
}

void DeleteScripts(std::vector<cScript*>& list)
{
    std::vector<cScript*> scripts;
    // A destructor that schedules another script then appends to the emptied list, not to the one
    // being walked; that script waits for the next call.
    scripts.swap(list);
    for (cScript* s : scripts)
        delete s;
}

void RaiseShipEvent(cScriptObject* ship, ScriptArgs* args, const char* name, int32_t race, cScriptObject* onlyShip)
{
    if (ScriptNetClient || !args)
        return;
    args->SetVar("ship", cScriptObject::IdValue(ship));
    if (ActiveMissionScript)
        ActiveMissionScript->RaiseEvent(args, name, true);
    // Here "off" ends the whole chain and stays set in args for the caller to see.
    if (args->GetVal("off") != 0.0f)
        return;
    if (!ScriptRaces)
        return;
    const int32_t firstRace = race >= 0 ? race : 0;
    const int32_t lastRace = race >= 0 ? race : ShipEventRaces::kRaceCount - 1;
    // Race 3 visits only race 3, -1 visits 0 to 64, and 65 or more visits none.
    for (int32_t r = firstRace; r <= lastRace && r < ShipEventRaces::kRaceCount; ++r) {
        // ScriptRaces is tested again on each pass because a script run by the event may end the
        // battle.
        if (!ScriptRaces || !ScriptRaces->RaceExists(r))
            continue;
        cScript* tactics = ScriptRaces->TacticsScript(r);
        cScriptObject* tacticsOwner = tactics ? tactics->Owner : nullptr;
        if (tactics) {
            if (tacticsOwner)
                tacticsOwner->PushScope();
            tactics->RaiseEvent(args, name, true);
            if (args->GetVal("off") != 0.0f) {
                // A tactics script's "off" spares only its own race's ships; it is reset so that
                // the next race starts afresh.
                args->SetVar("off", 0.0f);
                if (tacticsOwner)
                    tacticsOwner->PopScope();
                continue;
            }
        }
        for (int32_t slot = 0; slot < ShipEventRaces::kUnitSlots; ++slot) {
            cScriptObject* unitShip = ScriptRaces ? ScriptRaces->UnitShip(r, slot) : nullptr;
            if (!unitShip || (onlyShip && unitShip != onlyShip))
                continue;
            cScript* command = ScriptRaces->CommandScript(unitShip);
            if (!command)
                continue;
            PushScope(unitShip, 'O');
            command->RaiseEvent(args, name, true);
            PopScope(unitShip, 'O');
        }
        // The tactics owner's scope stays open while the ships' command scripts run, and both ways
        // out of the pass must close it.
        if (tacticsOwner)
            tacticsOwner->PopScope();
    }
}
