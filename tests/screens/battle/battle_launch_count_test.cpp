// A missile launcher's launches as the player reads them: the own ship panel counts the bastion's
// shard launcher rounds as missiles, the player lets the ship launch them with the panel's button and
// sends it at the enemy, and the debriefing that follows counts every round it fired as a missile
// launched (none as a torpedo), in a statistics tab whose every section has rows under it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle_game_fixture.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "hud/ownship/own_ship_panel.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/screen/gs_base.h"
#include "screens/debrief/gs_debriefing.h"
#include "support/debriefing_rows.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

// A bastion of the player's (its type's shard launcher beside guns and a craft bay) and a warden of
// the Korrath a few hundred units apart; the count-down gives the player the win after a minute.
constexpr const char* ShardDrill = R"mission(MISSION shard_drill

Name "shard_drill"
description 2

OBJECTIVES
    1 "Hold the drill ground" "(primary)"
END

createlocation "Tessaly"
    Name "Tessaly Range"
    Radius 200
    SemiMajorAxisKM 61500
    DetectionLevel 4
    SHIP Name "Shard Keeper" Race 0 ShipType 3 Position -250 0 0 Orientation -90 0 0 END
    SHIP Name "Drill Mark" Race 2 ShipType 2 Position 250 0 0 Orientation 90 0 0 END
END

rules
Rule Event SceneInit Action "MissionObjective(1, 0); startCountdown(60, DrillUp)" END
Rule Event DrillUp Action "MissionObjective(1, 1); setWinner(0); StartTimer(DrillEnd, 2, 0)" END
Rule Event DrillEnd Action "quitMission()" END
END

END
)mission";

class LaunchCount : public BattleGameTest {
protected:
    LaunchCount()
    {
        Mission = "shard_drill";
        LooseFiles.emplace_back("universe/mod_missions/shard_drill.mission", ShardDrill);
    }
    static TShip* Named(const char* name)
    {
        for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
            if (s->UShipPtr && std::strcmp(s->UShipPtr->Name(), name) == 0)
                return s;
        return nullptr;
    }
};

TEST_F(LaunchCount, TheDebriefingCountsAMissileLaunchersRoundsAsMissilesAsTheShipPanelDoes)
{
    EnterBattle(20261216);
    TShip* keeper = Named("Shard Keeper");
    TShip* mark = Named("Drill Mark");
    ASSERT_TRUE(keeper && mark);
    auto* hud = GuiCast<GSTactical>(CurrentScreen);
    ASSERT_NE(hud, nullptr);
    hud->PickObject(keeper, false);
    game->Update(0.1f);
    ASSERT_NE(hud->mOwnShipPanel, nullptr);
    FireSection* fire = hud->mOwnShipPanel->mFire;
    ASSERT_NE(fire, nullptr);
    const int carried = fire->mMissileCount;
    ASSERT_GT(carried, 0) << "the panel counts the shard launcher's rounds as missiles";
    EXPECT_EQ(fire->mTorpedoCount, 0);
    // The player lets the ship launch its missiles and orders it to close on the enemy.
    ASSERT_TRUE(fire->mMissileButton->IsVisible());
    if (!fire->mMissileButton->IsActive())
        fire->mMissileButton->Click();
    game->Update(0.1f);
    ASSERT_TRUE(fire->mMissileButton->IsActive());
    TCommand* close = TCommand::FindByName("Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->Apply(keeper, mark, nullptr, true, false));

    // The panel's count while it shows the bastion: what is left of the rounds.
    int left = carried;
    for (int step = 0; step < 900 && TheGameState->State == StateBattle; ++step) {
        game->Update(0.1f);
        if (TheGameState->State == StateBattle && hud->mOwnShipPanel->SingleShip() == keeper)
            left = fire->mMissileCount;
    }
    ASSERT_NE(TheGameState->State, StateBattle) << "the count-down ends the battle";
    const int fired = carried - left;
    EXPECT_GT(fired, 0) << "the bastion launched missiles at the warden";

    GSDebriefing* debriefing = nullptr;
    for (int frame = 0; frame < 300 && !debriefing; ++frame) {
        game->Update(0.1f);
        debriefing = GuiCast<GSDebriefing>(CurrentScreen);
    }
    ASSERT_NE(debriefing, nullptr) << "no debriefing after the battle";
    const std::vector<std::string> rows = ulvax::test::DebriefingListRows(debriefing->mStats);
    auto row = [&](const char* caption) {
        for (const std::string& r : rows)
            if (r.rfind(std::string(caption) + "|", 0) == 0)
                return r;
        return std::string("(none)");
    };
    EXPECT_EQ(row("MISSILES LAUNCHED"), "MISSILES LAUNCHED|" + std::to_string(fired)) << testing::PrintToString(rows);
    EXPECT_EQ(row("TORPEDOES LAUNCHED"), "TORPEDOES LAUNCHED|0") << testing::PrintToString(rows);
    // Every section heading of both tabs has a row of its own under it.
    for (const GuiList* list : {debriefing->mStats, debriefing->mAccomplishments}) {
        const std::vector<std::string> shown = ulvax::test::DebriefingListRows(list);
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i].rfind("== ", 0) == 0) {
                ASSERT_LT(i + 1, shown.size()) << testing::PrintToString(shown);
                EXPECT_NE(shown[i + 1].rfind("== ", 0), 0u) << testing::PrintToString(shown);
            }
    }
}

}  // namespace
