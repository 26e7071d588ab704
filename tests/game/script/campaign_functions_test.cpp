// The campaign script functions on a small universe with a story and a crew member, without a game
// state: what they read and set, and their failure values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "game/script/campaign_functions.h"
#include "game/state/fleet_screen_link.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "script/text/dialog_manager.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

using script_test::Compiles;
using script_test::Eval;

// Gives each test a new universe with an empty story and one crew member under it. The script
// functions are run as text through Eval, and the tests then check the universe's own fields as
// well as the returned number.
class CampaignFunctionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterCampaignFunctions();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        U->Story = std::make_unique<UStory>(*U);
        Npc = new UNpc();
        Npc->InitKind();
        Npc->SetParent(U.get(), 0);
    }
    void TearDown() override
    {
        // The pending dialogs point at their definitions, so they are dropped before the
        // definitions are cleared. The global pointer is likewise cleared before the universe is
        // destroyed.
        MissionDialogs.ForgetAll();
        cDialogManager::ClearDefinitions();
        TheUniverse = nullptr;
        U.reset();
    }
    std::unique_ptr<Universe> U;
    UNpc* Npc = nullptr;
};

TEST_F(CampaignFunctionsTest, DifficultySkillsAndDate)
{
    // The setter returns 1 and the getter then reads 2, so the sum of 3 checks both and their
    // left-to-right order.
    EXPECT_EQ(Eval("uSetDifficultyLevel(2) + uDifficultyLevel()"), 3.0f);
    EXPECT_EQ(U->Story->DifficultyLevel, 2);
    // The rows share one crew member and run in order: the second reads the 7 the first stored.
    // Skill numbers 0, 4 and -1 are refused with 0.
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"uSetSkill(2, 7)", 1}, {"uGetSkill(2)", 7}, {"uSetSkill(0, 7)", 0},
        {"uSetSkill(4, 7)", 0}, {"uGetSkill(4)", 0}, {"uGetSkill(-1)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.text, Npc), c.result) << c.text;
    EXPECT_EQ(Npc->Skill[2], 7);
    // A plain argument object is a valid context but no crew member, so both the setter and the
    // getter give 0.
    ScriptArgs noCrew;
    EXPECT_EQ(Eval("uSetSkill(1, 3) + uGetSkill(1)", &noCrew), 0.0f) << "the context is no crew member";

    EXPECT_EQ(Eval("uSetStoryDate('2311.04.05.')"), 1.0f);
    double days = 0;
    ASSERT_TRUE(U->Calendar.ParseDate("2311.04.05.", days));
    EXPECT_EQ(U->Calendar.DisplayedTime, days);
    // Month 13 and a word that is no date both give 0, and the date set before must survive them.
    EXPECT_EQ(Eval("uSetStoryDate('2311.13.05.') + uSetStoryDate('soon')"), 0.0f);
    EXPECT_EQ(U->Calendar.DisplayedTime, days);

    EXPECT_EQ(Eval("uGetNPC(-1) + uGetNPC(100000)"), 0.0f);
}

TEST_F(CampaignFunctionsTest, DialogsByNameAndFunctionsThatNeedTheGameState)
{
    // A chain of two definitions read as the universe reads them.
    files_test::LooseChain chain("campaign_dialogs");
    // Each ReadDefinition call reads one block from Name to END, so two calls are needed. The word
    // link ties hail2 to hail, which is why one uDialog call below queues two dialogs.
    files_test::InputErrorOf(chain, "d.ini", "Name hail Text \"Hold.\" END Name hail2 Text \"Go.\" link END",
                             [](InFile& f) {
                                 cDialogManager::ReadDefinition(f);
                                 cDialogManager::ReadDefinition(f);
                             });
    ASSERT_NE(cDialogManager::FindDialog("hail"), nullptr);
    EXPECT_EQ(Eval("uDialog('nosuch', 0)"), 0.0f);
    Npc->SetName("Mara");
    ScriptArgs ctx;
    // Scripts refer to objects by id, so the crew member is handed over as a variable holding its
    // id.
    ctx.SetVar("npc", cScriptObject::IdValue(Npc));
    EXPECT_EQ(Eval("uDialog('HAIL', npc)", &ctx), 1.0f);
    ASSERT_EQ(MissionDialogs.PendingList().size(), 2u);
    EXPECT_EQ(MissionDialogs.PendingList()[1]->Def, cDialogManager::FindDialog("hail2"));
    EXPECT_EQ(MissionDialogs.PendingList()[0]->Location, Npc->DisplayName());
    // Each of these compiles and runs, but gives 0 without a game state. The bare word arrived is
    // an event name and not a variable.
    for (const char* text : {"uEnterMission(1)", "uEnterMissionQuick(1)", "uPlayBink('v', 0)", "uCamera_GoTo(0, 1)",
                             "uCamera_GoTo(0, 1, arrived)", "uCamera_Enter(0)", "uCamera_PutInto(0)",
                             "uShowFleetScreen(0, 1)", "uCamera_LookAt(0, 1, 0, 2)", "uCamera_ToIdeal(1)"})
        EXPECT_EQ(Eval(text), 0.0f) << text;
    EXPECT_EQ(Eval("uStopBink()"), 1.0f) << "nothing runs: nothing to stop";
}

TEST_F(CampaignFunctionsTest, DiaryEntriesAndTheFleetScreensReadOnlyFlag)
{
    U->Story->Diary.resize(2);
    U->Story->Diary[0].Name = "first";
    U->Story->Diary[1].Name = "Landing";
    // The rows build on each other, so the expected flags carry over. The value 0.5 must count as
    // on, where cutting it to a whole number would give 0, and 7 is stored as 1. An unknown or
    // empty name gives 0 and changes neither entry.
    struct Case {
        const char* text;
        float result;
        uint8_t first, landing;  // the entries' enabled flags afterwards
    } cases[] = {
        {"uEnableDiaryEntry('landing', 0)", 1, 1, 0}, {"uEnableDiaryEntry('FIRST', 0.5)", 1, 1, 0},
        {"uEnableDiaryEntry('first', 0)", 1, 0, 0},   {"uEnableDiaryEntry('Landing', 7)", 1, 0, 1},
        {"uEnableDiaryEntry('nosuch', 1)", 0, 0, 1},  {"uEnableDiaryEntry('', 1)", 0, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.text), c.result) << c.text;
        EXPECT_EQ(U->Story->Diary[0].Enabled, c.first) << c.text;
        EXPECT_EQ(U->Story->Diary[1].Enabled, c.landing) << c.text;
    }
    // As with the diary flags, a nonzero 2 is stored as 1.
    EXPECT_EQ(Eval("uFleetScreenReadOnly(2)"), 1.0f);
    EXPECT_EQ(FleetScreenReadOnly, 1);
    EXPECT_EQ(Eval("uFleetScreenReadOnly(0)"), 1.0f);
    EXPECT_EQ(FleetScreenReadOnly, 0);
    // Removing the story while the universe stays reaches the function's own test for a missing
    // story.
    U->Story.reset();
    EXPECT_EQ(Eval("uEnableDiaryEntry('first', 1)"), 0.0f) << "no story";
}

TEST_F(CampaignFunctionsTest, ArgumentKinds)
{
    // These texts are only compiled and never run. An event argument must be a bare word: done is
    // accepted and 'done' is refused. A number is refused where a string is due, and
    // uCamera_LookAt is refused with three arguments although the four used above compile.
    struct Case {
        const char* text;
        bool compiles;
    } cases[] = {
        {"uPlayBink('b', done)", true},     {"uPlayBink('b', 'done')", false}, {"uPlayBink(5, 0)", false},
        {"uCamera_GoTo(0, 1, 'x')", false}, {"uCamera_GoTo(0, 1, x)", true},   {"uSetStoryDate(2311)", false},
        {"uDialog('a', 0)", true},          {"uLanguage(1)", false},           {"uEnableDiaryEntry(3, 1)", false},
        {"uCamera_LookAt(0, 1, 0)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compiles(c.text), c.compiles) << c.text;
}

}  // namespace
