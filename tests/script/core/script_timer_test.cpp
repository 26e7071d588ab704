// Named timers of script objects: when they fire (a step of no time never fires one, a timer reaching
// exactly 0 fires), cancelled timers, the arguments handed to the event, and the TIMER block.
#include <gtest/gtest.h>

#include "script/core/script_timer.h"
#include "script/script_fixture.h"

namespace {

using namespace script_test;
using files_test::LooseChain;

struct GlobalVars {
    ScriptArgs U{'U'};
    GlobalVars() { U.PushScope(); }
    ~GlobalVars() { U.PopScope(); }
};

// Holds what a timer needs to fire: an owner, its script with a rule for the event ring, and a U
// scope where that rule counts its runs and copies the timer's k. A test reads the outcome from U
// after Advance returns.
class TimerTest : public ::testing::Test {
protected:
    TimerTest() : Chain("script_timer")
    {
        Script = ReadScript(Chain, "Rule Event ring Action \"U.rang := U.rang + 1; U.k := E.k\" END\n");
        Script->Attach(&Owner);
    }
    // The script is detached while Owner is still alive. The members below are then destroyed in
    // reverse order, Script before Owner and Globals.
    ~TimerTest() override { Script->Detach(); }

    std::unique_ptr<ScriptTimer> Timer(float time, float k)
    {
        auto args = std::make_unique<ScriptArgs>();
        args->SetVar("k", k);
        return std::make_unique<ScriptTimer>("ring", time, std::move(args));
    }
    float Rang() { return Globals.U.GetVal("rang"); }

    LooseChain Chain;
    GlobalVars Globals;
    ScriptArgs Owner;
    std::unique_ptr<cScript> Script;
};

TEST_F(TimerTest, TimersFireWhenTheirTimeRunsOutInAStepOfTime)
{
    struct Case {
        float Time;
        float Step;
        bool Finished;
        float Rang;  // times the event ran
    };
    const Case cases[] = {
        {1.0f, 0.5f, false, 0}, {1.0f, 1.0f, true, 1},   {0.25f, 0.5f, true, 1},
        {0.0f, 0.0f, false, 0}, {-1.0f, 0.0f, false, 0}, {-1.0f, -0.5f, false, 0},
    };
    // 1.0 less 0.5 leaves time over and does not fire, while 1.0 less 1.0 reaches 0 and does. The
    // steps of 0 and below fire nothing, even for a timer already at or below 0.
    for (const Case& c : cases) {
        Globals.U.SetVar("rang", 0.0f);
        auto t = Timer(c.Time, 7.0f);
        EXPECT_EQ(t->Advance(c.Step, &Owner, Script.get()), c.Finished) << c.Time << " - " << c.Step;
        EXPECT_EQ(Rang(), c.Rang) << c.Time << " - " << c.Step;
    }
    EXPECT_EQ(Globals.U.GetVal("k"), 7.0f) << "the event sees the timer's variables";
}

TEST_F(TimerTest, CancelledTimersAndTimersWithoutScriptFinishWithoutTheEvent)
{
    Globals.U.SetVar("rang", 0.0f);
    auto cancelled = Timer(0.0f, 1.0f);
    cancelled->Killed = true;
    // A cancelled timer counts as finished at once, even with no time passing. The one after it
    // shows that the 100 seconds left do not hold it back either.
    EXPECT_TRUE(cancelled->Advance(0.0f, &Owner, Script.get()));
    auto later = Timer(100.0f, 1.0f);
    later->Killed = true;
    EXPECT_TRUE(later->Advance(1.0f, &Owner, Script.get()));
    auto lone = Timer(0.5f, 1.0f);
    EXPECT_TRUE(lone->Advance(1.0f, &Owner, nullptr));
    EXPECT_EQ(Rang(), 0.0f);
}

TEST_F(TimerTest, TheTimerBlockReadsBackAndATimerWithoutVariablesFiresWithout)
{
    auto t = Timer(2.5f, 3.0f);
    const std::string text = WriteToText(Chain, [&](OutFile& out) { t->Write(out, "\t"); });
    EXPECT_EQ(text.substr(0, 25), "\r\n\tTIMER\r\n\t\tName \"ring\"\r\n");
    EXPECT_NE(text.find("\t\tTime 2.5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\t\tVARS\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "\tEND\r\n");

    t.reset();  // its variables give their ID back before the block is read
    ScriptTimer back;
    // Read starts behind the keyword, so the text is cut after the 5 letters of TIMER.
    ReadFromText(Chain, text.substr(text.find("TIMER") + 5), [&](InFile& in) { back.Read(in); });
    EXPECT_EQ(back.Name, "ring");
    EXPECT_EQ(back.Time, 2.5f);
    ASSERT_TRUE(back.Args);
    EXPECT_EQ(back.Args->GetVal("k"), 3.0f);

    ScriptTimer bare;
    ReadFromText(Chain, "Name \"ring\" Time 0.5 END", [&](InFile& in) { bare.Read(in); });
    EXPECT_EQ(bare.Args, nullptr);
    Globals.U.SetVar("rang", 0.0f);
    // Without arguments the event still runs; 0.5 less 0.5 is exactly 0, which is enough to fire.
    EXPECT_TRUE(bare.Advance(0.5f, &Owner, Script.get()));
    EXPECT_EQ(Rang(), 1.0f);

    EXPECT_NE(InputErrorFrom(Chain, "Name \"x\" Speed 2 END", [](InFile& in) { ScriptTimer().Read(in); })
                  .find("Invalid keyword"),
              std::string::npos);
}

}  // namespace
