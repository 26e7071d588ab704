// A fight of two players' lancers on a dedicated server, carried on until the melee's rule ends the
// game at the first kill, which the results name as the kills limit reached. Osprey orders his lancer against Harrier's, which waits idle. Once hurt, the
// idle lancer turned away from the ship hurting it and kept just out of reach of its pursuer, as fast
// as itself, with both lancers' guns silent: the game never ended by itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runs.h"

namespace fs = std::filesystem;
using namespace ulvax::e2e;

namespace {

TEST(DedicatedFight, TwoLancersFightOnUntilTheFirstKillEndsTheGame)
{
    ProgramCopy server = PrepareRun("e2e_fight_server", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini", DedicatedSettings(port, "Fight Hall"));
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);
    int terminal[2] = {-1, -1};
    ASSERT_EQ(pipe(terminal), 0);
    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    Background host{SpawnProgram(server, {"dedicated", "cinder_melee"}, serverEnv, terminal[0])};
    close(terminal[0]);
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: game \"cinder_melee\" launched", 120, host.pid))
        << ReadFile(serverLog);

    NetPlayer os = PrepareNetPlayer("Osprey", "e2e_fight_osprey", port),
              ha = PrepareNetPlayer("Harrier", "e2e_fight_harrier", port);
    NetPlayer* both[] = {&os, &ha};
    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    for (NetPlayer* p : both)
        ASSERT_EQ(JoinFirstListedServer(*p, "Fight Hall", built), "");
    // The server's battle runs on alone for 70 of its seconds before the ships come, as a dedicated
    // server's does while its players gather (their programs wait, parked).
    serverFeed.Step(kBattleStep);
    ASSERT_TRUE(RunFrames(serverFeed, FramesOf(70, kBattleStep), host.pid));
    serverFeed.Step(kNetStep);
    // Each buys a duelling lancer in the lobby (a double click on its row) and takes it into the battle.
    for (NetPlayer* p : both) {
        const std::string added = "Network: " + p->name + " added ship \"" + p->name + ".A\" (type 8)";
        ASSERT_TRUE(RepeatUntil(
            p->feed, Click(0, 150, 100, true), [&] { return Holds(serverLog, added); }, 120, p->run.pid))
            << p->name << ": " << ReadFile(serverLog);
    }
    for (NetPlayer* p : both)
        ASSERT_TRUE(RepeatUntil(
            p->feed, Click(0, 512, 578, false), [&] { return ReportHasShip(p->report, p->name + ".A"); }, 180,
            p->run.pid))
            << p->name << ": " << ReadFile(p->log);
    // Osprey selects his lancer and sends it against Harrier's from the enemy ship list (his log tells
    // the order given). Where the lancers met within reach they may already fight, and a quick fight
    // may end before the order is given: the wait ends then too.
    ASSERT_TRUE(RepeatUntil(
        os.feed, FeedClick("@OSL.List.Osprey.A") + FeedRightClick("@ESL.List.Harrier.A", 10),
        [&] {
            return Holds(os.log, "Order \"Close\" given to 1 unit(s) on \"Harrier.A\"") ||
                   FightGonePast(os.report, "Harrier.A", os.log) || FightGonePast(os.report, "Osprey.A", os.log);
        },
        120, os.run.pid))
        << ReadFile(os.report) << ReadFile(os.log);

    // The lancers fight until one is destroyed, which ends the game by the melee's rule. The battle
    // runs at kBattleStep; Harrier's program waits, and Osprey's takes in the server's state in two
    // frames after each two seconds of the server's battle. A fight that stalled leaves Harrier's hull
    // damage where it stood for 30 such looks (over a minute of the server's battle); the ships close
    // in within ten.
    serverFeed.Step(kBattleStep);
    os.feed.Step(kBattleStep);
    const std::string finished = "State: Finished game \"Cinder Melee\"";
    double last = -1;
    int stillFor = 0;
    bool ended = false;
    while (!ended && stillFor < 30) {
        ASSERT_TRUE(RunFrames(serverFeed, FramesOf(2, kBattleStep), host.pid));
        ASSERT_TRUE(HoldAfter(os.feed, "", 2, os.run.pid));
        ended = Holds(serverLog, finished);
        const double damage = ReportValue(LineStarting(os.report, "ship \"Harrier.A\""), "damage");
        stillFor = damage == last ? stillFor + 1 : 0;
        last = damage;
    }
    EXPECT_TRUE(ended) << "Harrier's hull damage stood at " << last << ": " << ReadFile(os.report);
    const std::string results = "Network: the results of \"Cinder Melee\":";
    ASSERT_TRUE(WaitForLog(os.feed, os.log, results, 60, os.run.pid)) << ReadFile(os.log);
    // Either lancer may make the kill; Osprey's results say that its captain reached the kills limit.
    const std::string line = LineStarting(os.log, results);
    const bool ospreys = line.find(" Osprey (team 1) 1 kills ") != std::string::npos;
    EXPECT_NE(ospreys, line.find(" Harrier (team 1) 1 kills ") != std::string::npos) << line;
    const std::string over =
        std::string("Lobby: \"Cinder Melee\" is over: ") + (ospreys ? "Osprey" : "Harrier") + " reached 1 kill";
    EXPECT_TRUE(WaitForLog(os.feed, os.log, over, 30, os.run.pid)) << ReadFile(os.log);

    for (NetPlayer* p : both)
        EXPECT_EQ(p->Stop(60), 0) << p->name;
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
}

}  // namespace
