// The data set's battle missions played headless with a fixed seed to the end their scripts give
// them: the objective is decided for the side the script counts ahead. On the way the battle is saved
// every 10 s of battle time, and each of those saves loads back and goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/state/gvspace.h"
#include "screens/battle/battle_game_fixture.h"
#include "script/core/script_object.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Each battle mission with the names its script counts the two sides' fighting ships under, and what
// decides it.
struct BattleMission {
    const char* Name;
    const char* Id;  // what "/c mission" takes
    const char* Winners;  // race 0's count
    const char* Losers;  // race 2's count
    float WonAt;  // race 2 with this many ships fighting or fewer has lost
    float LostAt;  // race 0 with this many ships fighting or fewer has lost
    const char* Guarded = nullptr;  // a ship of race 0 whose loss loses the mission and whose survival wins it
    // Race 2 holds when the count-down runs out with a ship of it still fighting, however many race 0
    // has (the muster's probe still watching, the patrol's picket still on the beacon).
    bool HoldsAtTimeUp = false;
};

class BattleEnd : public BattleGameTest, public testing::WithParamInterface<BattleMission> {
protected:
    BattleEnd() { Mission = GetParam().Id; }

    // One step of 0.1 s; while the mission runs, its objective and the script's counts are kept.
    void Step()
    {
        game->Update(0.1f);
        UMission* mission = TheUniverse->ActiveMission;
        if (!mission || !mission->Vars)
            return;
        // The guarded ship as the script saw it when it decided (a ship going down or a wreck is no
        // longer the ship).
        if (GetParam().Guarded && Decided == 0 && Scene()) {
            GuardedAlive = false;
            for (TShip* s = Scene()->ActiveShips.First; s; s = s->ListNext)
                if (s->UShipPtr && s->UShipPtr->Behaviour != BehaviourWreck && s->State.Condition == 0 &&
                    std::string(s->UShipPtr->Name()) == GetParam().Guarded)
                    GuardedAlive = true;
        }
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
        // The script's counts are read at the end, when one side may be down to none: some ship is
        // still counted fighting.
        EXPECT_GT(Fighting[0] + Fighting[1], 0.0f)
            << m.Name << ": the script counted no fighting ships (" << Fighting[0] << " against " << Fighting[1] << ")";
        if (m.Guarded) {
            EXPECT_EQ(Decided == 1, GuardedAlive)
                << m.Name << ": won " << (Decided == 1) << " with " << m.Guarded << (GuardedAlive ? " alive" : " lost");
        } else if (m.HoldsAtTimeUp) {
            EXPECT_EQ(Decided == 1, Fighting[1] <= m.WonAt)
                << m.Name << ": won " << (Decided == 1) << " with " << Fighting[0] << " against " << Fighting[1];
        } else {
            EXPECT_EQ(Decided == 1, Fighting[1] <= m.WonAt || (Fighting[0] > m.LostAt && Fighting[1] < Fighting[0]))
                << m.Name << ": won " << (Decided == 1) << " with " << Fighting[0] << " against " << Fighting[1];
        }
    }

    int32_t Decided = 0;
    float Fighting[2] = {};
    bool GuardedAlive = true;
};

// At most the count-down (5 minutes), the fade and the end: 3300 steps of 0.1 s.
constexpr int MaxSteps = 3300;

TEST_P(BattleEnd, TheBattleEndsByItsScriptAndEachSaveOnTheWayLoads)
{
    EnterBattle(20261213);
    ASSERT_TRUE(game->SelectProfile("Walk", true));
    // Saved every 10 s of battle time while it runs to its end, each time under a name of its own,
    // with the ships it had then.
    struct Save {
        std::string Name;
        int32_t Ships;
        bool Decided;  // saved after the objective was decided (the mission then ends within 8 s)
    };
    std::vector<Save> saves;
    int steps = 0;
    for (; steps < MaxSteps && TheGameState->State == StateBattle; ++steps) {
        if (steps % 100 == 99 && TheUniverse->ActiveMission) {
            const std::string name = "walk_" + std::to_string((steps + 1) / 10);
            ASSERT_TRUE(game->SaveGame(name.c_str(), false)) << name;
            saves.push_back({name, Scene()->ActiveShips.Count, Decided != 0});
        }
        Step();
    }
    ExpectDecided(steps);
    EXPECT_GE(saves.size(), 6u) << "a battle of a minute at least";
    // Each save is loaded: the battle comes back with its ships and goes on for a second.
    for (const Save& save : saves) {
        ASSERT_TRUE(game->LoadGame(save.Name.c_str(), false)) << save.Name;
        ASSERT_EQ(TheGameState->State, StateBattle) << save.Name;
        ASSERT_NE(Scene(), nullptr) << save.Name;
        EXPECT_EQ(Scene()->ActiveShips.Count, save.Ships) << save.Name;
        for (int frame = 0; frame < 10; ++frame)
            game->Update(0.1f);
        if (!save.Decided) {
            EXPECT_EQ(TheGameState->State, StateBattle) << save.Name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataSet, BattleEnd,
    testing::Values(BattleMission{"ember_clash", "ember_clash", "freeholders", "korrath", 2.0f, 2.0f},
                    BattleMission{"verdant_haze", "verdant_haze", "freeholders", "korrath", 1.0f, 1.0f},
                    BattleMission{"watch_muster", "11", "watch", "korrath", 0.0f, 1.0f, nullptr, true},
                    BattleMission{"watch_patrol", "12", "watch", "korrath", 0.0f, 1.0f, nullptr, true},
                    BattleMission{"watch_convoy", "13", "watch", "korrath", 0.0f, 0.0f, "Tallow Barge"},
                    BattleMission{"watch_gate", "14", "watch", "korrath", 2.0f, 2.0f}),
    [](const testing::TestParamInfo<BattleMission>& info) { return std::string(info.param.Name); });

}  // namespace
