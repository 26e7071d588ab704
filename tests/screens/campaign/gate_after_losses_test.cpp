// The campaign's end reached by a player who lost ships in every mission before the last: each of the
// first three missions is won by its script after a ship of the Watch (and, at the beacon, the player's
// own Swift Reed) went down. The stand at the gate then still fights with the Watch's four ships,
// whole; played without orders it is lost and offered again from its automatic save, and played as its
// briefing says it is held, and the episode ends on the star map with no mission.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "basic/core/text.h"
#include "campaign_fixture.h"
#include "screens/campaign/mission_player.h"

using campaign_test::CampaignRun;

namespace {

namespace fs = std::filesystem;

class GateAfterLosses : public CampaignRun {
protected:
    // The battle's ship of that name, whatever its state.
    TShip* InBattle(const char* name) const
    {
        TScene* scene = State->Battle ? State->Battle->TacticalScene() : nullptr;
        for (TShip* s = scene ? scene->ActiveShips.First : nullptr; s; s = s->ListNext)
            if (s->UShipPtr && StrICmp(s->UShipPtr->Name(), name) == 0)
                return s;
        return nullptr;
    }
    // The ships destroyed and gone from the battle; then the mission's script declares it won and the
    // debriefing's Continue leads to the next briefing.
    void LoseShipsAndWin(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            TShip* s = InBattle(name);
            ASSERT_NE(s, nullptr) << name;
            s->DamageToMax();
        }
        // A destroyed ship leaves the battle (and the universe: its record goes with it).
        ASSERT_TRUE(RunUntil(
            [&] {
                for (const char* name : names)
                    if (InBattle(name))
                        return false;
                return true;
            },
            600));
        WinAndGoOn();
    }
    // The gate's battle begun: the Watch's four ships fight it whole.
    void EnterTheGate()
    {
        ASSERT_EQ(Story()->ActMission[1], 4);
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(TheUniverse->ActiveMission->Id, 14);
        for (const char* name : {"Hearthward", "Reedlance", "Harbourward", "Flintwake"}) {
            TShip* s = mission_player::GatePlan::Fighting(name);
            ASSERT_NE(s, nullptr) << name << " fights at the gate";
            EXPECT_EQ(s->UShipPtr->HullDamage, 0.0f) << name;
        }
        EXPECT_EQ(InBattle("Swift Reed"), nullptr) << "the fleet's ship was lost at the beacon";
    }
};

TEST_F(GateAfterLosses, TheGateIsLostWithoutOrdersPlayedAgainAndHeldByItsBriefingsPlanToTheEpisodesEnd)
{
    SeedRandom(20261216);
    Start();
    StartNewCampaign();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    // The muster, the beacon and the drift passage, each won with ships lost.
    const std::vector<std::vector<const char*>> losses = {{"Reedlance"}, {"Swift Reed", "Flintwake"}, {"Harbourward"}};
    for (size_t m = 0; m < losses.size(); ++m) {
        SCOPED_TRACE(m + 1);
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        LoseShipsAndWin(losses[m]);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(TheUniverse->FindObjectByName("Swift Reed"), nullptr) << "the player's fleet has lost its ship";

    // No orders: the gate is lost, and Continue plays it again from its briefing.
    EnterTheGate();
    if (HasFatalFailure())
        return;
    mission_player::GatePlan idle(game, 0.1f);
    EXPECT_EQ(idle.Play(260.0, false), 2);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    EXPECT_FALSE(Story()->MissionSucceeded);
    ClickContinue();
    // The notice that the mission is played again takes Enter; then the gate is briefed again.
    DismissNoticeBeforeBriefing("played again");
    if (HasFatalFailure())
        return;

    // The briefing's plan: the gate is held, and the episode ends.
    EnterTheGate();
    if (HasFatalFailure())
        return;
    mission_player::GatePlan player(game, 0.1f);
    EXPECT_EQ(player.Play(260.0, true), 1);
    EXPECT_TRUE(player.MissilesAllowed());
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    EXPECT_TRUE(Story()->MissionSucceeded);
    ClickContinue();
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_TRUE(RunUntil([&] { return (map = GuiCast<GSStarMap>(CurrentScreen)) != nullptr; }, 300));
    EXPECT_EQ(Story()->NextMission[1], 0) << "no mission after the gate";
    EXPECT_EQ(Story()->FindDiaryEntry("diary_watch_held")->Enabled, 1);
    EXPECT_TRUE(fs::exists(Campaign() / "__auto_15.sav")) << "the episode's end is saved";
    for (int i = 0; i < 30; ++i)
        game->Update(0.1f);
    EXPECT_NE(State->State, StateBattle);
    EXPECT_FALSE(map->mCmdBar->mButtons[6]->IsVisible()) << "no mission to start";
}

}  // namespace
