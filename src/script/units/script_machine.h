#pragma once
// cScriptMachine: a state machine of a script. It is a ScriptArgs (its own variables, timers and
// selections); its current state's rule set is attached to it, so the state's rules run with the
// machine as context. Each state receives "In" when entered, "Out" when left and "Tick" every tick
// seconds (drawn between 70% and 130% of the tick).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/core/script.h"
#include "script/core/script_object.h"

class cMachineState {
public:
    cScriptMachine* Machine = nullptr;
    const cMachineState* Template = nullptr;
    std::string Name;
    std::unique_ptr<cScript> RuleSet;
    float Tick = 0.0f;
};

class cScriptMachine : public ScriptArgs {
public:
    cScriptMachine(cScript* script, const char* name);
    ~cScriptMachine() override;

    const char* TypeName() const override { return "machine"; }
    const char* Name() const override { return FullName.c_str(); }
    cScriptMachine* AsMachine() override { return this; }

    // The first state of the name (without regard to case), or none: looked up in StateIndex, so that
    // a machine of many states is read in time linear in them.
    cMachineState* FindState(const char* name);
    // A new state at the end of States (states are added only here).
    cMachineState* AddState(const char* name);
    // Leaves the current state ("Out", sub-machines left) and enters the new one ("In" with args).
    void SetState(cMachineState* state, ScriptArgs* args);
    void ChangeTick(float tick);
    void TickMachine(float elapsed);
    // Makes the state current without "In" or "Out" (saved games).
    void RestoreState(cMachineState* state);
    void DrawTimeToTick(float tick);

    cScript* ParentScript;  // the script that owns the machine
    const cScriptMachine* Template = nullptr;
    std::string MachineName;
    std::string FullName;
    std::vector<std::unique_ptr<cMachineState>> States;
    cMachineState* Current = nullptr;
    float TimeToTick = kLargestFloat;
    // The state names FindState has compared with names looked for, in all: the work of the lookups
    // (tests bound it for a machine of many states).
    uint64_t NamesCompared = 0;

private:
    // The states by CaseBlindKey of their names, each list in the order of States.
    std::unordered_map<std::string, std::vector<cMachineState*>> StateIndex;
};
