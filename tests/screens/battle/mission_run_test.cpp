// The data set's battle mission played headless through the program's own flow and screens, from
// "/c mission ember_clash" to the end its script gives it: the objective, the greeting and the
// closing dialog with their voices, the count-down, and the mission's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/app/game_screen.h"
#include "game/flow/views.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "platform/system/settings_store.h"
#include "screens/battle/battle_game_fixture.h"
#include "screens/factory/screen_factory.h"
#include "script/text/dialog_manager.h"
#include "support/test_paths.h"
#include "tactical/scene/tscene.h"
#include "tactical/services/mission_timer.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

class MissionRun : public BattleGameTest {
protected:
    static std::string LogText()
    {
        std::ifstream in(LogPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace

TEST_F(MissionRun, TheBattleMissionPlaysThroughItsScriptToItsEnd)
{
    SeedRandom(20261212);
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    ASSERT_NE(Scene(), nullptr);
    UMission* mission = TheUniverse->ActiveMission;
    ASSERT_NE(mission, nullptr);
    MissionObjective* objective = mission->FindObjective(1);
    ASSERT_NE(objective, nullptr);

    // The battle runs on its own (nobody gives orders) until the script ends the mission: a side that
    // is down to two fighting ships has lost, and when the count-down runs out the side with more ships
    // fighting holds the reach. At most the count-down and the closing dialog: 2600 steps of 0.1 s.
    bool counted = false, greeted = false, closing = false;
    int32_t decided = 0;
    float fighting[2] = {};  // the script's last count of ships fighting on each side
    int steps = 0;
    for (; steps < 3000 && TheGameState->State == StateBattle; ++steps) {
        game->Update(0.1f);
        counted = counted || (TheMissionTimer.IsRunning() && !TheMissionTimer.TimeText.empty());
        if (const DialogInstance* d = MissionDialogs.Current(); d && d->Def) {
            greeted = greeted || d->Def->Name == "ember_opening";
            closing = closing || d->Def->Name == "ember_victory" || d->Def->Name == "ember_defeat";
        }
        if (TheUniverse->ActiveMission == mission && mission->Vars) {
            decided = objective->State;
            fighting[0] = mission->Vars->GetVal("freeholders");
            fighting[1] = mission->Vars->GetVal("korrath");
        }
    }
    EXPECT_NE(TheGameState->State, StateBattle) << "the mission did not end within " << steps << " steps";
    EXPECT_TRUE(counted) << "the count-down never showed";
    EXPECT_TRUE(greeted) << "the greeting never played";
    EXPECT_TRUE(closing) << "no closing dialog played";
    EXPECT_TRUE(decided == 1 || decided == 2) << "the objective was not decided: " << decided;
    EXPECT_GT(fighting[0] + fighting[1], 4.0f) << "the script counted no fighting ships";
    EXPECT_EQ(decided == 1, fighting[1] < fighting[0] || fighting[1] <= 2.0f)
        << "the winner is the side with more ships";
    const std::string log = LogText();
    EXPECT_EQ(log.find("Script function"), std::string::npos) << "a script call was refused:\n" << log;
}
