// The data set's scripts and texts load, compile and run.
#include <gtest/gtest.h>

#include "basic/core/log.h"
#include "script/text/text_table.h"
#include "script/units/ai_scripts.h"
#include "script/units/script_machine.h"
#include "script_fixture.h"
#include "support/test_paths.h"

namespace {

using namespace script_test;

// The loose files of data/ as the pack chain.
struct DataChain {
    PackFile Pack;
    PackFile* Previous = PackChain;
    DataChain()
    {
        Pack.Open(nullptr, "ulvax");
        Pack.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackChain = &Pack;
    }
    ~DataChain() { PackChain = Previous; }
};

// Every part of every rule of the script (and of its states' rule sets) compiled to a tree.
void ExpectCompiled(const cScript& s)
{
    for (auto* list : {&s.PlainRules, &s.EventRules})
        for (auto& r : *list) {
            EXPECT_TRUE(r->Action) << s.Name << ": rule " << r->Name << " of event " << r->Event;
            if (r->Action) {
                // A tree from a failed compilation can lack operands; a good one has none missing.
                std::function<bool(const cExprNode*)> whole = [&](const cExprNode* n) -> bool {
                    if (!n)
                        return true;
                    if (n->Kind == ExprOperator && !n->Right)
                        return false;
                    return whole(n->Left) && whole(n->Right);
                };
                EXPECT_TRUE(whole(r->Action.get())) << s.Name << ": rule of event " << r->Event;
            }
        }
    for (auto& m : s.Machines)
        for (auto& st : m->States)
            ExpectCompiled(*st->RuleSet);
}

TEST(ScriptDataSet, TextsAndScriptsLoadAndRun)
{
    DataChain chain;
    RegisterAll();
    ScriptArgs u('U');
    u.PushScope();
    TextTable.Clear();
    LoadTextFolders(2);
    EXPECT_STREQ(TextTable.Find("sys_ok"), "Dobre");
    EXPECT_STREQ(TextTable.Find("msn_tolvane_goal"), "Hold the line until the convoy has passed.");

    ASSERT_TRUE(LoadAIScripts());
    cScript* tactic = FindLibraryScript(TacticsLibrary(), "hold_line");
    cScript* command = FindLibraryScript(CommandLibrary(), "escort_wing");
    ASSERT_NE(tactic, nullptr);
    ASSERT_NE(command, nullptr);
    for (cScript* s : {tactic, command, StrategySubroutines(), TacticsSubroutines()})
        ExpectCompiled(*s);

    // A race's instance of the tactic: three contacts move its stance machine to "engaging".
    cScript race;
    race.Instantiate(tactic);
    ScriptArgs raceAi;
    race.Attach(&raceAi);
    cScriptMachine* stance = FindMachine(&race, "stance");
    ASSERT_NE(stance, nullptr);
    stance->SetState(stance->FindState("waiting"), nullptr);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(race.RaiseEvent(nullptr, "Contact", true), float(i));
    race.Tick(3.0f);
    EXPECT_EQ(stance->Current, stance->FindState("engaging"));
    EXPECT_EQ(stance->GetVal("alert"), 1.0f);

    // A ship running the escort command reports once, five seconds later.
    cScript order;
    order.Instantiate(command);
    ScriptArgs ship;
    order.Attach(&ship);
    ScriptArgs init;
    init.SetVar("distance", 90.0f);
    order.RaiseEvent(&init, "CommandInit", true);
    EXPECT_EQ(ship.GetVal("distance"), 150.0f);
    order.Tick(4.0f);
    EXPECT_EQ(u.GetVal("escorts_reported"), 0.0f);
    order.Tick(1.5f);
    EXPECT_EQ(u.GetVal("escorts_reported"), 1.0f);

    ScriptArgs days;
    StrategySubroutines()->RaiseEvent(&days, "NextDay", true);
    VString* line = ValueAs<VString>(StrategySubroutines()->RaiseEvent(&days, "DayText", true), VTypeString);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Value, "Prechod Tolvane - day 1");
    ScriptArgs losses;
    losses.SetVar("count", 3.0f);
    EXPECT_EQ(TacticsSubroutines()->RaiseEvent(&losses, "CountLosses", true), 3.0f);

    FreeAIScripts();
    TextTable.Clear();
}

}  // namespace
