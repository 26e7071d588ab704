// The campaign's last mission, the stand at the Kessarine gate, played on the easiest difficulty
// through the battle screen: the plan its briefing gives holds the gate in battles of several seeds,
// and a player who gives no order loses it. Each battle runs to the end its script gives it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "basic/core/settings.h"
#include "screens/battle/battle_game_fixture.h"
#include "screens/campaign/mission_player.h"

namespace {

struct GateBattle {
    uint32_t Seed;
    bool Follow;  // the briefing's plan given, or no order at all
    int32_t Objective;  // the first objective as the mission decides it: 1 held, 2 lost
};

class GatePlan : public BattleGameTest, public testing::WithParamInterface<GateBattle> {
protected:
    GatePlan()
    {
        Mission = "14";
        // The size a new player's game starts with.
        Width = 800;
        Height = 600;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

TEST_P(GatePlan, EndsAsThePlayersOrdersDecide)
{
    const GateBattle& b = GetParam();
    EnterBattle(b.Seed);
    ASSERT_EQ(Settings.Misc_DifficultyLevel, 1) << "Cadet";
    mission_player::GatePlan player(game, 0.1f);
    // The count-down (four minutes), the fade and the end the script gives the mission, with room.
    const int32_t decided = player.Play(260.0, b.Follow);
    std::printf("seed %u, %s: objective %d at battle second %.1f\n", unsigned(b.Seed),
                b.Follow ? "the briefing's plan" : "no orders", int(decided), player.DecidedAt());
    EXPECT_EQ(decided, b.Objective) << "seed " << b.Seed;
    EXPECT_NE(TheGameState->State, StateBattle) << "the mission did not end";
    const std::string log = Log();
    EXPECT_NE(log.find("Debriefing: mission 14, " + std::string(b.Objective == 1 ? "accomplished" : "failed")),
              std::string::npos)
        << log;
    if (b.Follow) {
        // Every order of the plan reached its ship through the screen: the lancers run from the
        // bastion, the line closes on the raiders' lancer (and on the next raider once it is gone).
        EXPECT_EQ(Count(log, "Order \"RunAway\" given to 1 unit(s) on \"Scorch Tusk\""), 2u) << log;
        EXPECT_EQ(Count(log, "Order \"Close\" given to 1 unit(s) on \"Ash Spur\""), 2u) << log;
        EXPECT_TRUE(player.MissilesAllowed());
    } else {
        EXPECT_EQ(log.find("Order \""), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Cadet, GatePlan,
                         testing::Values(GateBattle{20261213, true, 1}, GateBattle{20261215, true, 1},
                                         GateBattle{20261216, true, 1}, GateBattle{20261216, false, 2}),
                         [](const testing::TestParamInfo<GateBattle>& info) {
                             return std::string(info.param.Follow ? "Plan" : "Idle") + std::to_string(info.param.Seed);
                         });

}  // namespace
