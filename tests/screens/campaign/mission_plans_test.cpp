// The campaign's first three missions as a newcomer meets them, through the program's own flow: a new
// campaign from the main menu, the missions before it won by their scripts, its briefing skipped and
// its battle entered from the star map ('M'); then played with no order at all, or as its briefing's
// plan says through the battle screen's rows and keys. Each is lost by a player who only waits, and
// won by its plan without the loss of a ship (its second objective met: the muster's tender afloat,
// every ship of the patrol home, the convoy's escort whole). The muster was once won by a player who
// did nothing (its probe came to fight and the Watch's guns took it), and the convoy's plan, with the
// escort fighting, lost the whole escort. The last mission, the gate, is played both ways in
// gate_after_losses_test.cpp and in the battle suite's gate_plan_test.cpp.
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "campaign_fixture.h"
#include "screens/campaign/mission_player.h"

using campaign_test::CampaignRun;

namespace {

struct MissionPlay {
    int Mission;  // in the episode, 1 to 3
    bool Follow;  // the briefing's plan, or no order at all
    uint32_t Seed;
    double CountDown;  // the battle's count-down (s)
};

void PrintTo(const MissionPlay& p, std::ostream* out)
{
    *out << "mission " << p.Mission << (p.Follow ? ", the briefing's plan" : ", no orders") << ", seed " << p.Seed;
}

class MissionPlays : public CampaignRun, public testing::WithParamInterface<MissionPlay> {
protected:
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_P(MissionPlays, AreLostIdleAndWonByTheirBriefingsPlanWithoutLosingAShip)
{
    const MissionPlay& p = GetParam();
    SeedRandom(p.Seed);
    Start();
    StartNewCampaign();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    for (int before = 1; before < p.Mission && !HasFatalFailure(); ++before) {
        SkipBriefingAndEnter(true);
        if (!HasFatalFailure())
            WinAndGoOn();
    }
    if (HasFatalFailure())
        return;
    SkipBriefingAndEnter(true);
    if (HasFatalFailure())
        return;
    UMission* mission = TheUniverse->ActiveMission;
    ASSERT_EQ(mission->Id, 10 + p.Mission);

    auto player = mission_player::PlayerFor(p.Mission, game, 0.1f);
    // The count-down, the fade and the end the script gives the mission, with room.
    const int32_t decided = player->Play(p.CountDown + 20.0, p.Follow);
    std::string lost;
    for (const std::string& name : player->Lost())
        lost += " " + name;
    std::printf("mission %d, seed %u, %s: objective %d at battle second %.1f, lost:%s\n", p.Mission, unsigned(p.Seed),
                p.Follow ? "the briefing's plan" : "no orders", int(decided), player->DecidedAt(), lost.c_str());
    const std::string log = Log();
    const std::string debriefed = "Debriefing: mission " + std::to_string(10 + p.Mission) + ", ";
    if (!p.Follow) {
        EXPECT_EQ(decided, 2) << "lost by a player who only waits";
        EXPECT_NE(log.find(debriefed + "failed"), std::string::npos) << log;
        EXPECT_EQ(log.find("Order \""), std::string::npos) << "no order was given";
        return;
    }
    EXPECT_EQ(decided, 1) << "won by the briefing's plan";
    EXPECT_NE(log.find(debriefed + "accomplished"), std::string::npos) << log;
    EXPECT_TRUE(player->Lost().empty()) << "lost:" << lost;
    const MissionObjective* second = mission->FindObjective(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->State, 1) << "the second objective, met by the plan";
    EXPECT_LE(player->DecidedAt(), p.CountDown + 0.5);
    EXPECT_NE(log.find("Order \""), std::string::npos) << "the plan's orders went through the screen";
}

std::string CaseName(const testing::TestParamInfo<MissionPlay>& info)
{
    static const char* const names[] = {"", "Muster", "Patrol", "Convoy"};
    return std::string(names[info.param.Mission]) + (info.param.Follow ? "Plan" : "Idle") +
           std::to_string(info.param.Seed);
}

// The muster's probe and the patrol's picket are beaten before their count-downs run out (210 s and
// 240 s); the convoy's plan keeps its hauler afloat to the end of its count-down (240 s).
INSTANTIATE_TEST_SUITE_P(Cadet, MissionPlays,
                         testing::Values(MissionPlay{1, false, 20261213, 210.0}, MissionPlay{1, true, 20261213, 210.0},
                                         MissionPlay{1, true, 20261215, 210.0}, MissionPlay{2, false, 20261213, 240.0},
                                         MissionPlay{2, true, 20261213, 240.0}, MissionPlay{2, true, 20261215, 240.0},
                                         MissionPlay{3, false, 20261213, 240.0}, MissionPlay{3, true, 20261213, 240.0},
                                         MissionPlay{3, true, 20261215, 240.0}),
                         CaseName);

}  // namespace
