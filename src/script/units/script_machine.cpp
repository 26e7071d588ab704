/*
 * Keeps one state of a script machine current and drives it over time. SetState leaves the old
 * state and attaches the new one's rule set to the machine; TickMachine then counts TimeToTick
 * down, dispatches "Tick" and hands the elapsed time on to the sub-machines of the current rule
 * set. On a script net client the attaching and the countdown still happen, but no events are
 * dispatched.
 */
#include "script/units/script_machine.h"

#include "basic/core/text.h"
#include "basic/math/random.h"

cScriptMachine::cScriptMachine(cScript* script, const char* name)
    : ParentScript(script), MachineName(name ? name : ""), FullName(script->Name + "$" + MachineName)
{ }

cScriptMachine::~cScriptMachine()
{
    // The current rule set is owned by a state below: unlink it before the states go.
    if (Current)
        Current->RuleSet->Detach();
    Current = nullptr;
    StateIndex.clear();
    States.clear();
}

cMachineState* cScriptMachine::FindState(const char* name)
{
    if (!name)
        return nullptr;
    const auto candidates = StateIndex.find(CaseBlindKey(name));
    if (candidates == StateIndex.end())
        return nullptr;
    // The list keeps creation order, so of two states with equal names the earlier one wins.
    for (cMachineState* s : candidates->second) {
        ++NamesCompared;
        if (StrICmp(s->Name.c_str(), name) == 0)
            return s;
    }
    return nullptr;
}

cMachineState* cScriptMachine::AddState(const char* name)
{
    auto s = std::make_unique<cMachineState>();
    s->Machine = this;
    s->Name = name ? name : "";
    s->RuleSet = std::make_unique<cScript>();
    s->RuleSet->Name = FullName + "." + s->Name;
    s->RuleSet->Parent = ParentScript;
    StateIndex[CaseBlindKey(s->Name.c_str())].push_back(s.get());
    States.push_back(std::move(s));
    return States.back().get();
}

void cScriptMachine::DrawTimeToTick(float tick)
{
    // With a tick of 10 and a draw of 16384 the wait is 10 * (0.7 + 0.3) = 10. A zero or negative
    // tick gives kLargestFloat, in practice no tick.
    TimeToTick = tick > 0.0f ? tick * (0.7f + 0.6f * float(Rand()) / 32768.0f) : kLargestFloat;
}

void cScriptMachine::SetState(cMachineState* state, ScriptArgs* args)
{
    if (cMachineState* old = Current) {
        if (!ScriptNetClient) {
            ScriptArgs outArgs;
            old->RuleSet->Dispatch(&outArgs, "Out");
        }
        for (auto& m : old->RuleSet->Machines)
            m->SetState(nullptr, nullptr);
        if (old->RuleSet->Owner == this)
            old->RuleSet->Detach();
        if (Current == old)
            Current = nullptr;
    }
    Current = state;
    if (!state)
        return;
    // Drawn before "In", so that a ChangeTick made by the entry rules draws again and its result
    // stands.
    DrawTimeToTick(state->Tick);
    state->RuleSet->Attach(this);
    if (!ScriptNetClient)
        state->RuleSet->Dispatch(args, "In");
}

void cScriptMachine::RestoreState(cMachineState* state)
{
    if (Current && Current->RuleSet->Owner == this)
        Current->RuleSet->Detach();
    Current = state;
    if (state)
        state->RuleSet->Attach(this);
}

void cScriptMachine::ChangeTick(float tick)
{
    // An equal tick leaves the running countdown alone; a new one is stored in the state and so
    // still holds when it is entered again.
    if (Current && Current->Tick != tick) {
        Current->Tick = tick;
        DrawTimeToTick(tick);
    }
}

void cScriptMachine::TickMachine(float elapsed)
{
    if (!Current)
        return;
    TimeToTick -= elapsed;
    // One call gives at most one "Tick", however long elapsed is; the overrun is dropped when the
    // next wait is drawn.
    if (TimeToTick <= 0.0f) {
        cScriptObject* rootOwner = ParentScript->Root()->Owner;
        ObjectLifeGuard guard;
        if (rootOwner) {
            rootOwner->PushScope();
            rootOwner->PushGuard(guard);
        }
        if (!ScriptNetClient) {
            ScriptArgs tickArgs;
            Current->RuleSet->Dispatch(&tickArgs, "Tick");
        }
        // The tick rules can destroy the root owner; its guard and scope are then left untouched.
        if (rootOwner && !guard.Destroyed) {
            rootOwner->PopGuard(guard);
            rootOwner->PopScope();
        }
        if (Current)
            DrawTimeToTick(Current->Tick);
    }
    if (!Current)
        return;
    // States and their rule sets live as long as the machine, whatever the ticks below change.
    cScript* ruleSet = Current->RuleSet.get();
    for (size_t i = 0; i < ruleSet->Machines.size(); ++i)
        ruleSet->Machines[i]->TickMachine(elapsed);
    TickTimers(elapsed);
}
