// The data set's battle missions played headless with a fixed seed to the end their scripts give them:
// the objective is decided for the side the script counts ahead.
#include <gtest/gtest.h>

#include <string>

#include "basic/math/random.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "screens/battle/battle_game_fixture.h"
#include "script/core/script_object.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// Each battle mission with the names its script counts the two sides' fighting ships under.
struct BattleMission {
    const char* Name;
    const char* Winners;  // race 0's count
    const char* Losers;  // race 2's count
    float Beaten;  // a side with this many ships fighting or fewer has lost
};

class BattleEnd : public BattleGameTest, public testing::WithParamInterface<BattleMission> {
protected:
    BattleEnd() { Mission = GetParam().Name; }

    // The menu and the briefing run until the battle shows.
    void EnterBattle()
    {
        SeedRandom(20261213);
        for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
            game->Update(0.1f);
        ASSERT_EQ(TheGameState->State, StateBattle);
        ASSERT_NE(Scene(), nullptr);
        MissionAtStart = TheUniverse->ActiveMission;
        ASSERT_NE(MissionAtStart, nullptr);
    }
    // One step of 0.1 s; while the mission runs, its objective and the script's counts are kept.
    void Step()
    {
        game->Update(0.1f);
        UMission* mission = TheUniverse->ActiveMission;
        if (!mission || !mission->Vars)
            return;
        if (MissionObjective* objective = mission->FindObjective(1))
            Decided = objective->State;
        Fighting[0] = mission->Vars->GetVal(GetParam().Winners);
        Fighting[1] = mission->Vars->GetVal(GetParam().Losers);
    }
    // The mission's end: the objective decided for the side with more ships fighting (or the other
    // side beaten).
    void ExpectDecided(int steps) const
    {
        const BattleMission& m = GetParam();
        EXPECT_NE(TheGameState->State, StateBattle) << m.Name << " did not end within " << steps << " steps";
        EXPECT_TRUE(Decided == 1 || Decided == 2) << m.Name << ": the objective was not decided: " << Decided;
        EXPECT_GT(Fighting[0] + Fighting[1], 2.0f) << m.Name << ": the script counted no fighting ships";
        EXPECT_EQ(Decided == 1, Fighting[1] <= m.Beaten || (Fighting[0] > m.Beaten && Fighting[1] < Fighting[0]))
            << m.Name << ": won " << (Decided == 1) << " with " << Fighting[0] << " against " << Fighting[1];
    }

    UMission* MissionAtStart = nullptr;
    int32_t Decided = 0;
    float Fighting[2] = {};
};

// At most the count-down (5 minutes), the fade and the end: 3300 steps of 0.1 s.
constexpr int MaxSteps = 3300;

TEST_P(BattleEnd, TheBattleEndsInVictoryOrDefeatByItsScript)
{
    EnterBattle();
    int steps = 0;
    for (; steps < MaxSteps && TheGameState->State == StateBattle; ++steps)
        Step();
    ExpectDecided(steps);
}

INSTANTIATE_TEST_SUITE_P(DataSet, BattleEnd,
                         testing::Values(BattleMission{"ember_clash", "freeholders", "korrath", 2.0f},
                                         BattleMission{"verdant_haze", "freeholders", "korrath", 1.0f}),
                         [](const testing::TestParamInfo<BattleMission>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
