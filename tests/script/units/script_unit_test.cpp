// Script units: rules run on events, machines on state changes and ticks, timers, "delay" and "when",
// the ship event chain, script files and the AI script library.
#include <gtest/gtest.h>

#include <string>

#include "basic/core/text.h"
#include "basic/math/random.h"
#include "script/script_fixture.h"
#include "script/units/ai_scripts.h"
#include "script/units/script_machine.h"

namespace {

using namespace script_test;
using files_test::LooseChain;

// The global variables object in scope U for the test's lifetime.
struct UnitGlobals {
    ScriptArgs U{'U'};
    // Scripts reach this object as "U." only once it is pushed, so a test declares its UnitGlobals
    // before raising the first event.
    UnitGlobals() { U.PushScope(); }
};

TEST(ScriptRules, ActionsOfThousandsOfStatementsRun)
{
    // Quoted actions and block actions read whole: 20,000 statements are about 320 KB of text, far
    // beyond the reader's first buffer.
    struct Case {
        int statements;
        bool block;
    } cases[] = {{3000, false}, {20000, false}, {20000, true}};
    // The globals are new for each case, so n starts at 0 and ends at the number of statements. A
    // float holds whole numbers of this size exactly, which makes the comparison exact.
    for (const Case& c : cases) {
        UnitGlobals globals;
        std::string action;
        for (int i = 0; i < c.statements; ++i)
            action += "U.n := U.n + 1; ";
        LooseChain chain("script_long_action");
        auto s = ReadScript(chain, c.block ? "Rule Event count :Action " + action + " :end END\n"
                                           : "Rule Event count Action \"" + action + "\" END\n");
        ScriptArgs owner;
        s->Attach(&owner);
        ScriptArgs args;
        // An action's value is that of its last statement, here the final n, so the result shows
        // that the last statement ran and n shows that none was left out.
        EXPECT_EQ(s->RaiseEvent(&args, "count", true), float(c.statements)) << c.statements << " " << c.block;
        EXPECT_EQ(globals.U.GetVal("n"), float(c.statements));
    }
}

// All rules of an event run in the order read, and the event's value is that of the last one that
// ran. A rule with a false condition still counts as run and gives its Else value, or 0 without
// one; a disabled rule does not count.
TEST(ScriptRules, EventRulesRunInOrderIgnoringCase)
{
    LooseChain chain("script_rules");
    auto s = ReadScript(chain, R"S(
name "unit"
Rule Event Hit Action "E.n := E.n + 1; 10" END
Rule
    Event hit
    Condition "E.n > 5"
    Action 20
    Else 30
END
Rule Event Hit Condition 0 Action "E.skipped := 1" END
Rule Name off Event Hit Action "E.n := 100" Disabled END
Rule Action "E.plain := 1" END
)S");
    ScriptArgs owner;
    s->Attach(&owner);
    ScriptArgs args;
    // The first rule sets n to 1 and gives 10, the second fails on 1 > 5 and gives 30, the third
    // gives 0 and the fourth is disabled, so 0 remains.
    EXPECT_EQ(s->RaiseEvent(&args, "HIT", true), 0.0f) << "the last rule's value: a false condition without else";
    EXPECT_EQ(args.GetVal("n"), 1.0f);
    EXPECT_EQ(args.GetVal("skipped"), 0.0f);
    EXPECT_EQ(args.GetVal("plain"), 0.0f) << "a rule without event is never dispatched";
    EXPECT_EQ(s->RaiseEvent(&args, "nothing", true), 0.0f);

    s->EnableRules("OFF");
    // The first rule raises n to 2, but the enabled rule then sets it to 100 and, being last, also
    // supplies the event's value.
    EXPECT_EQ(s->RaiseEvent(&args, "hit", true), 100.0f) << "now the last rule is the one switched on";
    EXPECT_EQ(args.GetVal("n"), 100.0f) << "the enabled rule ran last";
    // Rules without an event are kept in a list of their own. The four others count as event rules
    // whether they are enabled or not.
    EXPECT_EQ(s->PlainRules.size(), 1u);
    EXPECT_EQ(s->EventRules.size(), 4u);
}

// A return does not end the action or the dispatch; it fixes the event's value, which later
// statements and rules then no longer change.
TEST(ScriptRules, ReturnSetsTheResultAndLaterRulesStillRun)
{
    LooseChain chain("script_return");
    auto s = ReadScript(chain, R"S(
Rule Event ask Action "return(99); 1" END
Rule Event ask Action "E.after := 1; 2" END
Rule Event inner Action "return(5)" END
Rule Event outer Action "x := localEvent(inner, 0); return(x + 1)" END
)S");
    ScriptArgs owner;
    s->Attach(&owner);
    ScriptArgs args;
    // Without the return the value would be 2, from the second rule; the 1 that follows the return
    // is ignored as well.
    EXPECT_EQ(s->RaiseEvent(&args, "ask", true), 99.0f);
    EXPECT_EQ(args.GetVal("after"), 1.0f);
    // The inner event returns 5 into x and the outer one returns 5 + 1. With one shared frame the
    // two results would overwrite each other.
    EXPECT_EQ(s->RaiseEvent(nullptr, "outer", true), 6.0f) << "each dispatch has its own result frame";
    EXPECT_FALSE(SetEventResult(1.0f)) << "no dispatch runs";
}

// ScriptNetClient is a global switch and is set back before the last check, so that later tests
// run their scripts.
TEST(ScriptRules, NetworkClientsRunNoScripts)
{
    LooseChain chain("script_client");
    auto s = ReadScript(chain, "Rule Event go Action 5 END");
    ScriptNetClient = true;
    EXPECT_EQ(s->RaiseEvent(nullptr, "go", true), 0.0f);
    auto rule = std::make_unique<cScriptRule>();
    rule->Event = "added";
    s->AddRule(std::move(rule));
    EXPECT_FALSE(s->HasEvent("added")) << "event rules are not even added on a client";
    ScriptNetClient = false;
    // The rule read before the switch was kept and only its dispatch was held back, so it works
    // again at once.
    EXPECT_EQ(s->RaiseEvent(nullptr, "go", true), 5.0f);
}

// Three kinds of runaway script meet three bounds: nesting depth for an event that raises itself,
// a cut for an endless loop, and a total per outermost event for events that branch.
TEST(ScriptRules, EventsRaisingThemselvesStopAtTheDepthLimit)
{
    LooseChain chain("script_recursion");
    auto s = ReadScript(chain, R"S(
Rule Event again Action "U.count := U.count + 1; localEvent(again)" END
Rule Event loop Action "while(1, U.spins := U.spins + 1)" END
Rule Event fan Action "U.fans := U.fans + 1; localEvent(fan); localEvent(fan)" END
)S");
    UnitGlobals g;
    ScriptArgs owner;
    s->Attach(&owner);
    s->RaiseEvent(nullptr, "again", true);
    // Each nested dispatch adds 1 before raising the next, so count equals the deepest level
    // reached.
    EXPECT_EQ(g.U.GetVal("count"), float(kMaxDispatchDepth));
    // The depth must be back at 0 after a cut, or later events would start with part of their
    // allowance used up.
    EXPECT_EQ(DispatchDepth(), 0);
    s->RaiseEvent(nullptr, "loop", true);
    EXPECT_GT(g.U.GetVal("spins"), 1e6f) << "the endless loop was cut, not the game";
    s->RaiseEvent(nullptr, "fan", true);
    // The depth limit alone does not stop this rule, since every level raises two more events; the
    // count of dispatches does. The lower bound below shows that the cut does not come too early.
    EXPECT_LE(g.U.GetVal("fans"), float(kMaxDispatchesPerEvent)) << "2^200 events are cut at the bound";
    EXPECT_GT(g.U.GetVal("fans"), 1000.0f);
}

// The log records the order of events as decimal digits, each rule multiplying by 10 and adding
// its own: 1 In idle, 2 Out idle, 3 In busy, 4 In bounce, 5 Out bounce. Busy has no Out rule, so
// leaving it adds no digit.
const char* kMachineScript = R"S(
name "ship"
machine "m"
    State idle
        tick 2
        Rule Event In Action "U.log := U.log * 10 + 1" END
        Rule Event Tick Action "ticks := ticks + 1" END
        Rule Event Out Action "U.log := U.log * 10 + 2" END
        Rule Event go Action "U.same := E.this = P.this; ChangeState(busy, E.v := 5)" END
    END
    State busy
        Rule Event In Action "U.log := U.log * 10 + 3; got := E.v; U.inP := P.v" END
        Rule Event jump Action "ChangeState(bounce, 0)" END
    END
    State bounce
        Rule Event In Action "U.log := U.log * 10 + 4; ChangeState(idle, 0)" END
        Rule Event Out Action "U.log := U.log * 10 + 5" END
    END
END
Rule Event start Action "getMachine('M'):ChangeState(idle, 0)" END
Rule Event go Action "U.rootP := P.v" END
)S";

TEST(ScriptMachines, StatesEnterLeaveAndSeeEventsFirst)
{
    LooseChain chain("script_machine");
    UnitGlobals g;
    auto s = ReadScript(chain, kMachineScript);
    ScriptArgs owner;
    s->Attach(&owner);
    cScriptMachine* m = FindMachine(s.get(), "m");
    ASSERT_NE(m, nullptr);
    // A machine's full name is script$machine and a state's rule set adds .state, while
    // FindMachine takes the short name.
    EXPECT_STREQ(m->Name(), "ship$m");
    EXPECT_EQ(m->States[0]->RuleSet->Name, "ship$m.idle");
    // Reading a machine does not enter its first state; the start event has to do that.
    EXPECT_EQ(m->Current, nullptr);

    s->RaiseEvent(nullptr, "start", true);
    ASSERT_EQ(m->Current, m->FindState("IDLE"));
    EXPECT_EQ(m->Script(), m->Current->RuleSet.get()) << "the state's rule set is attached to the machine";
    EXPECT_EQ(g.U.GetVal("log"), 1.0f);

    // Two values of v tell the argument sets apart: 8 belongs to the go event and 5 to the state
    // change it causes.
    ScriptArgs goArgs;
    goArgs.SetVar("v", 8.0f);
    s->RaiseEvent(&goArgs, "go", true);
    EXPECT_EQ(m->Current, m->FindState("busy"));
    // The log was 1 after start; leaving idle makes it 12 and entering busy makes it 123.
    EXPECT_EQ(g.U.GetVal("log"), 123.0f) << "In, Out of idle, In of busy";
    EXPECT_EQ(m->GetVal("got"), 5.0f) << "the state change's own argument set";
    EXPECT_EQ(g.U.GetVal("inP"), 8.0f) << "P inside the state change is the event that caused it";
    // The go event was raised from outside any other event, so there is no enclosing v to read and
    // the script's own rule gets 0.
    EXPECT_EQ(g.U.GetVal("rootP"), 0.0f) << "the script's own rules see the enclosing event in P";
    EXPECT_EQ(g.U.GetVal("same"), 1.0f) << "a state's rules see the event's argument set in E and in P";

    g.U.SetVar("log", 0.0f);
    s->RaiseEvent(nullptr, "jump", true);
    // From 0: entering bounce gives 4, its own change to idle raises Out of bounce for 45, and
    // entering idle gives 451. Current is already bounce while its In rule runs, otherwise the 5
    // would be missing.
    EXPECT_EQ(g.U.GetVal("log"), 451.0f) << "a change inside In raises Out in the state just entered";
    EXPECT_EQ(m->Current, m->FindState("idle"));
}

// Each wait is drawn at random around the state's tick: for a tick of 2 it lies between 0.7 * 2 =
// 1.4 and 1.3 * 2 = 2.6. Several seeds are tried because a single draw would prove little.
TEST(ScriptMachines, TicksComeBetween70And130PercentOfTheTick)
{
    LooseChain chain("script_ticks");
    UnitGlobals g;
    auto s = ReadScript(chain, kMachineScript);
    ScriptArgs owner;
    s->Attach(&owner);
    cScriptMachine* m = FindMachine(s.get(), "m");
    for (uint32_t seed = 1; seed < 20; ++seed) {
        SeedRandom(seed);
        // Leaving the state first makes the start event enter idle anew, which draws a new wait
        // for this seed.
        m->SetState(nullptr, nullptr);
        m->SetVar("ticks", 0.0f);
        s->RaiseEvent(nullptr, "start", true);
        EXPECT_GE(m->TimeToTick, 1.4f);
        EXPECT_LE(m->TimeToTick, 2.6f);
        // 1.39 is just short of the shortest wait, and the next step brings the total to 2.61,
        // just past the longest. Exactly one tick falls in between, as the wait that follows is
        // again at least 1.4.
        s->Tick(1.39f);
        EXPECT_EQ(m->GetVal("ticks"), 0.0f);
        s->Tick(1.22f);
        EXPECT_EQ(m->GetVal("ticks"), 1.0f);
    }
    // This changes the running machine's tick and not the state's definition.
    m->ChangeTick(0.0f);
    s->Tick(1000.0f);
    EXPECT_EQ(m->GetVal("ticks"), 1.0f) << "tick 0: no more ticks";
    m->SetState(m->FindState("busy"), nullptr);
    s->Tick(1e6f);
    // The wait is set to the largest float, which a step of a million does not visibly reduce.
    EXPECT_EQ(m->TimeToTick, kLargestFloat) << "a state with tick 0 never ticks";
}

// A script is read once as a template and instantiated for each user. Expression trees are shared
// between the instances, so an instance must not alter them; the current state and the variables
// belong to each instance.
TEST(ScriptMachines, InstancesShareRulesButKeepTheirOwnState)
{
    LooseChain chain("script_instances");
    UnitGlobals g;
    auto templ = ReadScript(chain, kMachineScript);
    cScript a, b;
    a.Instantiate(templ.get());
    // Both instances come from the same template and only the first is started, so a shared
    // current state would show up in the second.
    b.Instantiate(templ.get());
    ScriptArgs ownerA, ownerB;
    a.Attach(&ownerA);
    b.Attach(&ownerB);
    a.RaiseEvent(nullptr, "start", true);
    EXPECT_NE(FindMachine(&a, "m")->Current, nullptr);
    EXPECT_EQ(FindMachine(&b, "m")->Current, nullptr);
    EXPECT_EQ(a.EventRules[0]->Action, templ->EventRules[0]->Action) << "trees are shared";
    EXPECT_EQ(a.Name, "ship");
}

// Timers hang on the script's owner and carry their own argument set, which the rule sees as E
// when they fire. Both delay and when are built on them: compiling either adds a hidden event rule
// to the script, and running it starts a timer for that event.
TEST(ScriptTimers, TimersDelayAndWhen)
{
    LooseChain chain("script_timers");
    UnitGlobals g;
    auto s = ReadScript(chain, R"S(
Rule Event arm Action "Timer(ring, 2, E.k := 4)" END
Rule Event ring Action "U.rang := E.k" END
Rule Event later Action "delay(0, 2, U.done := U.done + E.k, E.k := 3)" END
Rule Event later2 Action "delay(0, 1, U.done2 := 1, 0)" END
Rule Event poll Action "when(w, 1, U.flag, U.fired := U.fired + 1)" END
Rule Event kill Action "U.killed := clearTimer(ring)" END
)S");
    ScriptArgs owner;
    s->Attach(&owner);
    // The hidden rules exist as soon as the script is read, before any event runs. A delay with
    // the name 0 is numbered in reading order with six digits, while a given name, such as the w
    // of when, goes into the rule's name as it stands.
    EXPECT_TRUE(s->HasEvent("__delayed000000"));
    EXPECT_TRUE(s->HasEvent("__delayed000001"));
    EXPECT_TRUE(s->HasEvent("__whenw"));

    s->RaiseEvent(nullptr, "arm", true);
    s->Tick(1.0f);
    EXPECT_EQ(g.U.GetVal("rang"), 0.0f);
    // The two steps add up to exactly 2, the timer's length, and that is enough to fire it.
    s->Tick(1.0f);
    EXPECT_EQ(g.U.GetVal("rang"), 4.0f);
    // A fired timer leaves the owner's list.
    EXPECT_TRUE(owner.Timers().empty());

    s->RaiseEvent(nullptr, "later", true);
    s->Tick(1.5f);
    EXPECT_EQ(g.U.GetVal("done"), 0.0f);
    // The total is now 3.0, past the delay of 2, and the action adds the E.k of 3 that was stored
    // when the delay started.
    s->Tick(1.5f);
    EXPECT_EQ(g.U.GetVal("done"), 3.0f) << "the delayed action ran once with the timer's arguments";
    s->Tick(5.0f);
    EXPECT_EQ(g.U.GetVal("done"), 3.0f);

    s->RaiseEvent(nullptr, "poll", true);
    // The condition is looked at once per interval of 1. Both looks find the flag unset, so the
    // timer is started again each time and nothing else happens.
    s->Tick(1.0f);
    s->Tick(1.0f);
    EXPECT_EQ(g.U.GetVal("fired"), 0.0f);
    g.U.SetVar("flag", 1.0f);
    // The flag set between ticks is noticed only at this next look, not at the moment it changes.
    s->Tick(1.0f);
    EXPECT_EQ(g.U.GetVal("fired"), 1.0f);
    s->Tick(1.0f);
    EXPECT_EQ(g.U.GetVal("fired"), 1.0f) << "when acts once";
    EXPECT_TRUE(owner.Timers().empty());

    s->RaiseEvent(nullptr, "arm", true);
    s->RaiseEvent(nullptr, "kill", true);
    // clearTimer reports 1 for the one timer with that name.
    EXPECT_EQ(g.U.GetVal("killed"), 1.0f);
    s->Tick(10.0f);
    EXPECT_EQ(g.U.GetVal("rang"), 4.0f);
    EXPECT_TRUE(owner.Timers().empty()) << "a killed timer is removed without firing";
}

// The name given to delay becomes the name of a hidden rule, so it can be used once in a script. A
// second use fails to compile instead of silently replacing or joining the first.
TEST(ScriptTimers, NameConflictsFailTheCompilationAndDelayNeedsAScript)
{
    LooseChain chain("script_delay_names");
    auto s = ReadScript(chain, "Rule Event a Action \"delay(x, 1, 1, 0)\" END");
    ASSERT_TRUE(s->HasEvent("__delayedx"));
    EXPECT_FALSE(Compiles("delay(x, 1, 2, 0)", s.get()));
    EXPECT_FALSE(Compiles("delay(y, 1, 2, 0)")) << "no script to add the rule to (the console)";
    // The same text compiles once there is a script to hold the rule, so the failure before came
    // from the missing script and not from the syntax.
    EXPECT_TRUE(Compiles("delay(y, 1, 2, 0)", s.get()));
}

// A stand-in for a tactical ship: scope letter O, its own variables, and it answers as a ship.
class FakeShip : public ScriptArgs {
public:
    FakeShip() : ScriptArgs('O') { }
    // Only the answer that this is a ship matters; the pointer does not lead to a real TShip and
    // must not be read through.
    TShip* AsShip() override { return reinterpret_cast<TShip*>(this); }
};

// Two races, each with a tactics script, and one ship per race with a command script.
class FakeRaces : public ShipEventRaces {
public:
    // All arrays are indexed by race, so Ships[1], Commands[1] and Tactics[1] belong together.
    cScript Tactics[2];
    cScript Commands[2];
    ScriptArgs TacticsOwner[2];
    FakeShip Ships[2];
    int Cancelled = 0;
    bool RaceExists(int32_t race) override { return race < 2; }
    cScript* TacticsScript(int32_t race) override { return race < 2 ? &Tactics[race] : nullptr; }
    cScriptObject* UnitShip(int32_t race, int32_t slot) override
    {
        // Any slot but 0 is empty, which leaves each race a single ship.
        return race < 2 && slot == 0 ? &Ships[race] : nullptr;
    }
    cScript* CommandScript(cScriptObject* ship) override { return ship == &Ships[0] ? &Commands[0] : &Commands[1]; }
    // -1 stands for an object that is neither of the two ships.
    int32_t ShipRace(cScriptObject* ship) override { return ship == &Ships[0] ? 0 : ship == &Ships[1] ? 1 : -1; }
    void CancelCommand(cScriptObject*) override { ++Cancelled; }
};

// An event passes from the mission script to each race's tactics and from there to the command
// scripts of that race's ships. Each stage can set E.off to withhold it: the mission from
// everything after it, a tactics script only from its own race's ships.
TEST(ScriptShipEvents, OffKeepsTheEventFromTheAi)
{
    LooseChain chain("script_ship_events");
    UnitGlobals g;
    auto mission = ReadScript(chain, "Rule Event hit Action \"E.off := U.missionOff; U.m := U.m + 1\" END");
    ScriptArgs missionOwner;
    mission->Attach(&missionOwner);
    FakeRaces races;
    for (int r = 0; r < 2; ++r) {
        cExprNode* tree = nullptr;
        // For race 0 this gives "U.t0 := 1; E.off := U.tacticsOff0": t0 shows that the tactics
        // ran, and the test chooses through U whether they withhold the event.
        const std::string tactics = "U.t" + std::to_string(r) + " := 1; E.off := U.tacticsOff" + std::to_string(r);
        ASSERT_TRUE(cScriptParser::Compile(tactics.c_str(), tree, nullptr, "t", 1));
        auto rule = std::make_unique<cScriptRule>();
        rule->Event = "hit";
        // The compiled tree passes into the rule here, so the variable is free for the next
        // compilation.
        rule->Action = MakeExprTree(tree);
        races.Tactics[r].AddRule(std::move(rule));
        races.Tactics[r].Attach(&races.TacticsOwner[r]);
        // The value is 1 only in the script of the ship the event is about. A 0 can therefore mean
        // either another ship's script or a script that did not run.
        ASSERT_TRUE(
            cScriptParser::Compile(("U.c" + std::to_string(r) + " := O.this = E.ship").c_str(), tree, nullptr, "t", 1));
        rule = std::make_unique<cScriptRule>();
        rule->Event = "hit";
        rule->Action = MakeExprTree(tree);
        races.Commands[r].AddRule(std::move(rule));
    }
    // Both are global pointers to objects of this test and are cleared at its end.
    ActiveMissionScript = mission.get();
    ScriptRaces = &races;

    ScriptArgs args;
    // With nothing withheld, the mission and both tactics run, and so do both command scripts;
    // ship 1 is the event's ship, so only c1 becomes 1.
    RaiseShipEvent(&races.Ships[1], &args, "hit", -1, nullptr);
    EXPECT_EQ(g.U.GetVal("m"), 1.0f);
    EXPECT_EQ(g.U.GetVal("t0") + g.U.GetVal("t1"), 2.0f);
    EXPECT_EQ(g.U.GetVal("c0"), 0.0f) << "O is the command script's own ship, E.ship the event's";
    EXPECT_EQ(g.U.GetVal("c1"), 1.0f);

    g.U.ClearVars();
    g.U.SetVar("tacticsOff0", 1.0f);
    ScriptArgs args2;
    RaiseShipEvent(&races.Ships[0], &args2, "hit", -1, nullptr);
    // The event is about ship 0, so its command script would have set c0 to 1; the 0 proves that
    // it did not run.
    EXPECT_EQ(g.U.GetVal("c0"), 0.0f) << "race 0's tactics withheld it from race 0's ships";
    EXPECT_EQ(g.U.GetVal("t1"), 1.0f) << "the next race still receives it";
    EXPECT_EQ(g.U.GetVal("c1"), 0.0f);
    // Race 1's tactics wrote E.off again, with the unset tacticsOff1, so the value left at the end
    // is 0. The flag of race 0 did not carry over.
    EXPECT_EQ(args2.GetVal("off"), 0.0f);

    g.U.ClearVars();
    g.U.SetVar("missionOff", 1.0f);
    ScriptArgs args3;
    RaiseShipEvent(&races.Ships[0], &args3, "hit", -1, nullptr);
    EXPECT_EQ(g.U.GetVal("t0") + g.U.GetVal("t1"), 0.0f) << "the mission kept it from every AI script";
    // No tactics script ran to write the flag again, so the mission's value is still there.
    EXPECT_EQ(args3.GetVal("off"), 1.0f);

    // tEvent: the ship's race AI gets the event with "ship" (and "commandid" only when the ship has one).
    g.U.ClearVars();
    // The rule returns the sum of the three arguments. With x at 0 and commandid not set, which
    // reads as 0, only the ship's id value is left.
    cExprNode* tree = nullptr;
    ASSERT_TRUE(cScriptParser::Compile("return(E.ship + E.commandid + E.x)", tree, nullptr, "t", 1));
    auto rule = std::make_unique<cScriptRule>();
    rule->Event = "Accomplished";
    rule->Action = MakeExprTree(tree);
    // The rule is added to a script that is already attached, and it is found without attaching
    // again.
    races.Tactics[1].AddRule(std::move(rule));
    const float ship1 = cScriptObject::IdValue(&races.Ships[1]);
    EXPECT_EQ(Eval("tEvent(accomplished, E.x := 0)", &races.Ships[1]), ship1);
    EXPECT_EQ(races.Cancelled, 1) << "Accomplished cancels the ship's command first";
    races.Ships[1].SetVar("commandid", 5.0f);
    EXPECT_EQ(Eval("tEvent(Other, 0)", &races.Ships[1]), 0.0f) << "no rule for it";
    // Only Accomplished cancels a command, so another event leaves the count at 1.
    EXPECT_EQ(races.Cancelled, 1);
    EXPECT_EQ(Eval("tEvent(Other, 0)", &missionOwner), 0.0f) << "not a ship";
    EXPECT_EQ(Eval("EventEx(hit, 0)", &races.Ships[0]), 1.0f);
    // The variables were cleared before the tEvent checks, and those do not pass through the
    // mission script, so this 1 comes from EventEx alone.
    EXPECT_EQ(g.U.GetVal("m"), 1.0f) << "EventEx runs the ship event chain";

    ActiveMissionScript = nullptr;
    ScriptRaces = nullptr;
}

// The block form of Action takes everything up to :end, line breaks included, and needs no quotes.
TEST(ScriptFiles, RulesSpanLinesAndErrorsNameTheKeyword)
{
    LooseChain chain("script_files");
    auto s = ReadScript(chain, R"S(
Rule
    Event go
    :Action
        U.a := 1;
        U.b := U.a + 1
    :end
END
machine "m"
    State s1 tick 3 machine "inner" State deep END END END
END
const ScriptFileConst 4.5 END
)S");
    UnitGlobals g;
    ScriptArgs owner;
    s->Attach(&owner);
    s->RaiseEvent(nullptr, "go", true);
    EXPECT_EQ(g.U.GetVal("b"), 2.0f);
    cScriptMachine* m = FindMachine(s.get(), "M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->States[0]->Tick, 3.0f);
    // A nested machine belongs to the rule set of its state, so it is looked up there and not in
    // the outer script.
    EXPECT_NE(FindMachine(m->States[0]->RuleSet.get(), "inner"), nullptr);
    // A const in a script file can be used by any expression compiled later, not only by this
    // script.
    EXPECT_EQ(Eval("#ScriptFileConst"), 4.5f);

    // Each faulty text is read into a script of its own, so nothing left by one case can cause the
    // error of the next.
    auto read = [](InFile& in) {
        cScript t;
        t.Read(in);
    };
    EXPECT_NE(InputErrorFrom(chain, "Rule Bogus 1 END", read).find("Invalid keyword"), std::string::npos);
    EXPECT_NE(InputErrorFrom(chain, "machine \"m\" State a END State A END END", read).find("State already defined"),
              std::string::npos);
    std::string deep;
    // The text opens 40 machines and closes none. The nesting error must come first, before the
    // reader gets to the end of the text.
    for (int i = 0; i < 40; ++i)
        deep += "machine \"m\" State s ";
    EXPECT_NE(InputErrorFrom(chain, deep, read).find("Machines nest too deep"), std::string::npos);
    EXPECT_NE(InputErrorFrom(chain, "Rule :Action x := 1", read).find("terminator not found"), std::string::npos);
}

// Reading a machine looks each state's name up among the states read before it (the duplicate check):
// the lookups compare only names that could equal the one looked for, so that a machine of many states
// is read in time linear in them.
TEST(ScriptFiles, MachinesOfManyStatesAreReadWithoutComparingEveryName)
{
    LooseChain chain("script_many_states");
    // Comparing each new name with all those before it would take 5000 * 4999 / 2 = 12,497,500
    // comparisons, so the counter below would show it clearly.
    constexpr size_t Count = 5000;
    std::string text = "machine \"m\"\n";
    for (size_t i = 0; i < Count; ++i)
        text += "State s" + std::to_string(i) + " END\n";
    auto s = ReadScript(chain, text + "END\n");
    cScriptMachine* m = FindMachine(s.get(), "m");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->States.size(), Count);
    EXPECT_EQ(m->NamesCompared, 0u) << "no name read before could equal a new one";
    EXPECT_EQ(m->FindState("S4321"), m->States[4321].get());
    EXPECT_EQ(m->FindState("s5000"), nullptr);
    // Only the successful lookup compared a name, and it ignored case; s5000 was rejected without
    // any comparison.
    EXPECT_EQ(m->NamesCompared, 1u);
    // An instance's states are found the same way.
    cScript copy;
    // The instance has states of its own, so the lookup must give the instance's state and not the
    // template's.
    copy.Instantiate(s.get());
    cScriptMachine* instance = FindMachine(&copy, "m");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->FindState("s17"), instance->States[17].get());

    // Names equal without regard to case in the text's code page are one state's.
    SetLanguageCodePage(1);
    // In this code page the bytes C9 and E9 are the same letter in two cases, so the second state
    // repeats the first. Each escape ends at the t, which is no hex digit; a letter from a to f
    // there would be taken into the escape.
    const std::string report = InputErrorFrom(chain, "machine \"m\" State \xC9tat END State \xE9TAT END END",
                                              [](InFile& in) { cScript().Read(in); });
    // The code page is global, so it is set back before the check.
    SetLanguageCodePage(0);
    EXPECT_NE(report.find("State already defined"), std::string::npos) << report;
}

// A compile error in an action does not stop the file: the rule is still added with whatever was
// built, and reading goes on to the next one.
TEST(ScriptFiles, CompileErrorsLoadWhatWasBuilt)
{
    LooseChain chain("script_compile_errors");
    auto s = ReadScript(chain, "Rule Event go Action \"U.x := 1 +\" END Rule Event go Action 3 END");
    ASSERT_EQ(s->EventRules.size(), 2u);
    // Both rules take part in the event and the second is last, so its 3 is the result.
    EXPECT_EQ(s->RaiseEvent(nullptr, "go", true), 3.0f);
}

// Each folder feeds one library, except that the subroutine files are merged into one script.
TEST(ScriptLibrary, LoadsTacticsCommandsAndSubroutines)
{
    LooseChain chain("script_library");
    chain.Write("universe\\tactics\\aitactics\\defend.tactic", "Rule Event go Action 1 END");
    chain.Write("universe\\tactics\\aitactics\\attack.tactic", "name \"Strike\" Rule Event go Action 2 END");
    chain.Write("universe\\tactics\\aicommands\\escort.command", "Rule Event go Action 3 END");
    chain.Write("universe\\tactics\\mod_commands\\patrol.command", "Rule Event go Action 4 END");
    chain.Write("universe\\tactics\\subroutines\\one.ini", "Rule Event sub Action \"U.one := 1\" END");
    chain.Write("universe\\tactics\\subroutines\\two.ini", "Rule Event sub Action \"U.two := 1\" END");
    UnitGlobals g;
    // The script functions must be registered before the files are read, since reading compiles
    // their actions.
    RegisterAll();
    ASSERT_TRUE(LoadAIScripts());
    EXPECT_NE(FindLibraryScript(TacticsLibrary(), "DEFEND"), nullptr) << "named after the file";
    // A name inside the file takes the place of the file's own, so attack.tactic is found as
    // Strike, and without regard to case.
    EXPECT_NE(FindLibraryScript(TacticsLibrary(), "strike"), nullptr);
    // The two commands come from different folders but share one library.
    EXPECT_EQ(CommandLibrary().size(), 2u);
    ASSERT_NE(TacticsSubroutines(), nullptr);
    ASSERT_NE(StrategySubroutines(), nullptr);
    TacticsSubroutines()->RaiseEvent(nullptr, "sub", true);
    // Both files have a rule for sub, and one event runs them both, so the rules were added up and
    // did not replace each other.
    EXPECT_EQ(g.U.GetVal("one") + g.U.GetVal("two"), 2.0f) << "both files in one script";
    FreeAIScripts();
    EXPECT_TRUE(TacticsLibrary().empty());
    EXPECT_EQ(TacticsSubroutines(), nullptr);
}

// One name comes from the file name guard.command and the other from a name line, in different
// folders. Names must be unique across the whole command library, however they are given.
TEST(ScriptLibraryDeathTest, DuplicateNamesAcrossCommandFoldersAreFatal)
{
    // In this style the death test starts the program anew for the child process, which avoids
    // forking while other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LooseChain chain("script_library_dup");
    chain.Write("universe\\tactics\\commands\\guard.command", "Rule Event go Action 1 END");
    chain.Write("universe\\tactics\\mod_commands\\other.command", "name guard Rule Event go Action 1 END");
    // The load runs in the child process, so its exit and the half filled library do not touch the
    // tests that follow. The text is matched against what the child writes to standard error.
    EXPECT_EXIT(LoadAIScripts(), testing::ExitedWithCode(3), "Duplicated script name guard in file");
}

}  // namespace
