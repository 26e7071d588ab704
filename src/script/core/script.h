#pragma once
// cScript: a script unit (a mission script, an AI tactic, a ship command, a subroutine library, a
// movie script or a machine state's rule set). It holds rules (an optional event name, condition,
// action and else part, each a compiled expression) and state machines whose states each own a rule
// set, again a cScript. Raising a named event runs the matching rules, nested machines' current
// states first; ticking counts down machine and timer clocks.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/core/expr_node.h"
#include "script/core/script_object.h"

class InFile;
class OutFile;
class cScript;
class cScriptMachine;
class cMachineState;

// Set while this machine is a network client: scripts never run there (the server sends every
// change), so raising events, ticking machine states and adding event rules do nothing.
extern bool ScriptNetClient;

// A compiled expression shared between a rule read from a file and the rules copied from it.
using ExprTree = std::shared_ptr<cExprNode>;
ExprTree MakeExprTree(cExprNode* root);

class cScriptRule {
public:
    cScript* Script = nullptr;
    const cScriptRule* Template = nullptr;
    std::string Event;  // empty for a plain rule
    std::string Name;  // may be empty
    bool Enabled = true;
    ExprTree Condition, Action, Else;
    bool InitiallyEnabled = true;
    bool HasEvent() const { return !Event.empty(); }
};

class cScript {
public:
    cScript();
    ~cScript();
    cScript(const cScript&) = delete;
    cScript& operator=(const cScript&) = delete;

    // Builds this script from a library script: shares its texts and trees, copies its rules and
    // creates its machines and states (empty rule sets instantiated likewise).
    void Instantiate(const cScript* templ);
    void Attach(cScriptObject* owner);
    void Detach();
    void AddRule(std::unique_ptr<cScriptRule> rule);
    bool HasEvent(const char* name) const;
    // Whether raising the event (with recursion) runs a rule: one of this script's own or one of the
    // current state of one of its machines.
    bool Handles(const char* name) const;
    void EnableRules(const char* name);
    void DisableRules(const char* name);
    float RaiseEvent(ScriptArgs* args, const char* name, bool recurse);
    float RaiseEventF(ScriptArgs* args, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Tick(float elapsed);
    void Clear();
    void Free();
    cScript* Root();

    // ---- script files ------------------------------------------------------------------------------
    // Reads script keywords until "END" or the end of the file.
    bool Read(InFile& in);
    // Opens the file through the pack chain and reads it; false when it cannot be opened.
    bool LoadFile(const char* path);

    // ---- saved games -------------------------------------------------------------------------------
    void Write(OutFile& out, const char* indent, const char* keyword);
    void ReadState(InFile& in);

    // Marks the script deleted and hands it to the deferred-deletion list (deleted next frame).
    void ScheduleDeletion();

    cScript* Parent = nullptr;
    const cScript* Template = nullptr;
    std::string Name;
    uint32_t DelayCounter = 0;
    std::vector<std::unique_ptr<cScriptMachine>> Machines;
    cScriptObject* Owner = nullptr;
    bool Deleted = false;
    bool OwnsOwner = false;
    std::multimap<std::string, cScriptRule*, CaseInsensitiveLess> EventTable;
    std::vector<std::unique_ptr<cScriptRule>> PlainRules;
    std::vector<std::unique_ptr<cScriptRule>> EventRules;

private:
    float Dispatch(ScriptArgs* args, const char* name);
    void ReadRule(InFile& in);
    void ReadMachine(InFile& in, const std::string& name, int32_t nesting);
    bool ReadItem(InFile& in, const char* word, int32_t nesting);
    void ReadConstants(InFile& in);
    friend class cScriptMachine;
};

cScriptMachine* FindMachine(cScript* script, const char* name);

// The deferred-deletion list, emptied once per frame by the game.
std::vector<cScript*>& DeferredScripts();
// Deletes every script of the list and empties it.
void DeleteScripts(std::vector<cScript*>& list);

// The event-result frame of the innermost dispatch ("return" sets it); false when none runs.
bool SetEventResult(float value);
// Number of dispatches running now.
int32_t DispatchDepth();
// Counts the outermost event dispatches begun so far (a new number for each outermost event).
uint64_t OutermostEventSerial();
inline constexpr int32_t kMaxDispatchDepth = 200;
inline constexpr int32_t kMaxDispatchesPerEvent = 100000;

// The global variables object (scope U), made and pushed once by the game at start.
extern ScriptArgs* GlobalVariables;

// The active mission's script (set by the universe while a mission runs), where ship events, "mEvent"
// and "StartTimer" go.
extern cScript* ActiveMissionScript;

// What the ship event chain needs of the tactical scene's race AIs, given by the scene while a battle
// runs (null otherwise).
class ShipEventRaces {
public:
    virtual ~ShipEventRaces() = default;
    static constexpr int32_t kRaceCount = 65;
    static constexpr int32_t kUnitSlots = 30;
    virtual bool RaceExists(int32_t race) = 0;
    // The race's tactics script, or null.
    virtual cScript* TacticsScript(int32_t race) = 0;
    // The ship of a unit slot when it belongs to the race and has a command script, else null.
    virtual cScriptObject* UnitShip(int32_t race, int32_t slot) = 0;
    virtual cScript* CommandScript(cScriptObject* ship) = 0;
    // The race index of a tactical ship of the battle, or -1 when the object is none.
    virtual int32_t ShipRace(cScriptObject* ship) = 0;
    // Cancels the ship's current command (it raises "ClearCommand").
    virtual void CancelCommand(cScriptObject* ship) = 0;
};
extern ShipEventRaces* ScriptRaces;

// Raises a ship event: the mission script first, then (unless it set "off") every race's tactics
// script and the command scripts of that race's ships. race < 0 means all races; onlyShip limits the
// command scripts to that ship.
void RaiseShipEvent(cScriptObject* ship, ScriptArgs* args, const char* name, int32_t race, cScriptObject* onlyShip);
