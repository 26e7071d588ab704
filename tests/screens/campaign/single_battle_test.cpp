// The main menu's single battle played through the program's own flow and screens on the data set: its
// menu item clicked, the battle decided by the mission's script, won or lost, and the debriefing's
// Continue clicked. The battle belongs to no campaign, so Continue leads back to the main menu and not
// to a star map without a campaign.
#include "campaign_fixture.h"

using campaign_test::CampaignRun;

namespace {

TEST_F(CampaignRun, TheMainMenusSingleBattleGoesBackToTheMainMenuAfterItsDebriefing)
{
    struct Case {
        const char* Event;  // what the mission's script raises to decide the battle
        bool Won;
    };
    for (const Case c : {Case{"EmberWon", true}, Case{"EmberLost", false}}) {
        SCOPED_TRACE(c.Event);
        SeedRandom(20261215);
        Start();
        const int item = ItemOf("mission");
        ASSERT_GE(item, 0);
        ASSERT_NE(MainMenuScreen->mItems[item], nullptr);
        Click(Centre(MainMenuScreen->mItems[item]));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900));
        UMission* mission = TheUniverse->ActiveMission;
        ASSERT_NE(mission->Rules, nullptr);
        EXPECT_FALSE(Story()->InCampaign());

        mission->Rules->RaiseEvent(nullptr, c.Event, false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        ASSERT_NE(Story()->CurrentLog(), nullptr);
        EXPECT_EQ(Story()->CurrentLog()->MissionSucceeded != 0, c.Won) << "the debriefing's outcome";
        ClickContinue();
        ASSERT_TRUE(RunUntil([&] { return State->Mode != ModeDebriefing; }, 100));
        for (int i = 0; i < 10; ++i)
            game->Update(0.1f);
        EXPECT_EQ(State->Mode, ModeMainMenu);
        EXPECT_NE(MainMenuScreen, nullptr);
        EXPECT_EQ(GuiCast<GSStarMap>(CurrentScreen), nullptr);
        Stop();
    }
}

// Restart on a lost single battle's debriefing plays the same battle again in a new game. The restart
// looked for the campaign's automatic save "__auto_00", which no battle outside the campaign writes, and
// told the player it was missing.
TEST_F(CampaignRun, RestartOnTheSingleBattlesDebriefingPlaysTheSameBattleAgain)
{
    SeedRandom(20261216);
    Start();
    const int item = ItemOf("mission");
    ASSERT_GE(item, 0);
    Click(Centre(MainMenuScreen->mItems[item]));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900));
    const std::string name = TheUniverse->ActiveMission->Name;
    const int32_t scene = State->SceneNumber;
    TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "EmberLost", false);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    const size_t entries = Story()->Log.size();

    auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
    ASSERT_NE(debriefing, nullptr);
    ASSERT_NE(debriefing->mNav[3], nullptr) << "the debriefing offers Restart";
    for (int i = 0; i < 5; ++i)
        game->Update(0.1f);  // the screen's opening
    game->LastReport.clear();
    Click(Centre(debriefing->mNav[3]));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900))
        << "State " << State->State << ", mode " << State->Mode << "; told: " << game->LastReport;
    EXPECT_EQ(TheUniverse->ActiveMission->Name, name);
    EXPECT_EQ(State->SceneNumber, scene);
    EXPECT_FALSE(Story()->InCampaign());
    EXPECT_EQ(Story()->State, StoryInMission);
    EXPECT_EQ(Story()->Log.size(), 1u) << "a new game with the battle's one entry (" << entries << " before)";
    EXPECT_EQ(game->LastReport, "") << "nothing is missing, and no campaign position is restored";
    Stop();
}

}  // namespace
