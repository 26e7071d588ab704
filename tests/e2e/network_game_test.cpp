// Network games played by the real programs: a dedicated server (or a player's program hosting from
// the screens) and the players' programs that find it in the server browser and join it, each in a
// scratch folder of its own, on a free port of this machine. The runs go through the lobby, buy and
// refit ships, fight the data set's melee to its end and read the results, the server's terminal and
// the programs' logs and battle reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runs.h"
#include "support/png_image.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace ulvax::e2e;

TEST(ProgramRun, ADedicatedServerIsFoundOnTheLocalNetworkAndJoinedBySecondProgram)
{
    // Both programs use a free port of their own, so that no other run on this machine answers.
    ProgramCopy server = PrepareRun("e2e_net_server", "ulvax_dx9");
    ProgramCopy client = PrepareRun("e2e_net_client", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini", DedicatedSettings(port, "Loop Harbour"));
    WriteFile(client.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Kestrel\n"));
    const InputFeed feed(client.folder / "feed.txt");
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);

    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    const fs::path clientLog = client.folder / "ulvax_dx9.log";
    Background host{SpawnProgram(server, {"dedicated"}, serverEnv)};
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: hosting on port " + std::to_string(port), 120, host.pid))
        << ReadFile(serverLog);

    // The second program opens the server browser from its console and joins the server the local
    // network answers with by a double click on its row.
    Background guest{SpawnProgram(client, {"/c", "mpclient"}, NetPlayerEnv(client, feed))};
    ASSERT_GT(guest.pid, 0);
    EXPECT_TRUE(RepeatUntil(
        feed, Click(0, 150, 92, true), [&] { return Holds(clientLog, "Network: joined"); }, 240, guest.pid))
        << ReadFile(clientLog);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Kestrel joined (slot 0)", 30, host.pid))
        << ReadFile(serverLog);

    // Both close as their windows would: the guest leaves, and the server sees it go.
    EXPECT_EQ(guest.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Kestrel left (slot 0)", 30, host.pid))
        << ReadFile(serverLog);
    EXPECT_EQ(host.Stop(60), 0);

    const std::string s = ReadFile(serverLog), c = ReadFile(clientLog);
    EXPECT_NE(s.find("Network: admitted 127.0.0.1:"), std::string::npos) << s;
    EXPECT_NE(s.find("State: Idle"), std::string::npos) << "the control window's state line: " << s;
    EXPECT_NE(s.find("- Kestrel"), std::string::npos) << "the control window lists the player: " << s;
    // The signal's end is written by the control window (to its terminal too), not only to the log.
    EXPECT_NE(s.find("Server window: Stopping: the program was asked to end"), std::string::npos) << s;
    EXPECT_NE(c.find("Network: joining \"Loop Harbour\""), std::string::npos) << c;
}

TEST(ProgramRun, AHostStartsItsServerAndGameFromTheScreensAndASecondProgramJoinsIt)
{
    // The host opens the start-server screen from its console; clicks on the first menu item start
    // the server (the game options follow), then the chosen game (the lobby follows). The guest finds
    // the host in the server browser and joins it by a double click on its row.
    ProgramCopy host = PrepareRun("e2e_screens_host", "ulvax_dx9");
    ProgramCopy guest = PrepareRun("e2e_screens_guest", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(host.folder / "settings.ini",
              NetSettings(port, "Multiplay_HostName=text:Screen Harbour\nMultiplay_PlayerName=text:Heron\n"));
    WriteFile(guest.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Plover\n"));
    const InputFeed hostFeed(host.folder / "feed.txt"), guestFeed(guest.folder / "feed.txt");
    const std::vector<std::string> hostEnv = NetPlayerEnv(host, hostFeed), guestEnv = NetPlayerEnv(guest, guestFeed);

    const fs::path hostLog = host.folder / "ulvax_dx9.log";
    const fs::path guestLog = guest.folder / "ulvax_dx9.log";
    Background hosting{SpawnProgram(host, {"/c", "mpserver"}, hostEnv)};
    ASSERT_GT(hosting.pid, 0);
    ASSERT_TRUE(RepeatUntil(
        hostFeed, Click(0, 512, 578, false), [&] { return Holds(hostLog, "Network: game \"cinder_melee\" launched"); },
        240, hosting.pid))
        << ReadFile(hostLog);
    Background joining{SpawnProgram(guest, {"/c", "mpclient"}, guestEnv)};
    ASSERT_GT(joining.pid, 0);
    EXPECT_TRUE(RepeatUntil(
        guestFeed, Click(0, 150, 92, true), [&] { return Holds(guestLog, "Network: joining \"Screen Harbour\""); }, 240,
        joining.pid))
        << ReadFile(guestLog);
    EXPECT_TRUE(
        WaitForLog(guestFeed, guestLog, "Network: the battle scene is built at \"Cinder Drift\"", 180, joining.pid))
        << ReadFile(guestLog);
    EXPECT_TRUE(WaitForLog(hostFeed, hostLog, "Network: Plover joined", 60, hosting.pid)) << ReadFile(hostLog);

    EXPECT_EQ(joining.Stop(60), 0);
    EXPECT_EQ(hosting.Stop(60), 0);
}

TEST(ProgramRun, ADedicatedServerLaunchesItsGameAndTheJoinedClientEntersTheBattle)
{
    ProgramCopy server = PrepareRun("e2e_launch_server", "ulvax_dx9");
    ProgramCopy client = PrepareRun("e2e_launch_client", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini", DedicatedSettings(port, "Cinder Hall"));
    WriteFile(client.folder / "settings.ini", NetSettings(port, "Multiplay_PlayerName=text:Osprey\n"));
    const InputFeed feed(client.folder / "feed.txt");
    const InputFeed serverFeed(server.folder / "feed.txt");
    const std::vector<std::string> serverEnv = DedicatedServerEnv(server, serverFeed);

    const fs::path serverLog = server.folder / "ulvax_dx9.log";
    const fs::path clientLog = client.folder / "ulvax_dx9.log";
    // The server launches the data set's game as soon as it hosts.
    Background host{SpawnProgram(server, {"dedicated", "cinder_melee"}, serverEnv)};
    ASSERT_GT(host.pid, 0);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "Network: game \"cinder_melee\" launched", 120, host.pid))
        << ReadFile(serverLog);

    // The client joins from the server browser, is put into the game's only team and builds its copy
    // of the battle.
    Background guest{SpawnProgram(client, {"/c", "mpclient"}, NetPlayerEnv(client, feed))};
    ASSERT_GT(guest.pid, 0);
    EXPECT_TRUE(RepeatUntil(
        feed, Click(0, 150, 92, true),
        [&] { return Holds(clientLog, "Network: the battle scene is built at \"Cinder Drift\""); }, 240, guest.pid))
        << ReadFile(clientLog);

    EXPECT_EQ(guest.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Osprey left", 30, host.pid)) << ReadFile(serverLog);
    EXPECT_EQ(host.Stop(60), 0);

    const std::string s = ReadFile(serverLog);
    EXPECT_NE(s.find("Network: the battle of \"cinder_melee\" is built at \"Cinder Drift\""), std::string::npos) << s;
    EXPECT_NE(s.find("State: Running game \"Cinder Melee\""), std::string::npos) << s;
    EXPECT_NE(s.find("1 Osprey"), std::string::npos) << "the control window lists the player in team 1: " << s;
}

// Two programs join the dedicated server's running game; a line typed on the server's terminal kicks
// one of them, which leaves the session with the kick's text while the other plays on, until the
// server quits and tells him so.
TEST(ProgramRun, TwoClientsJoinTheDedicatedServersGameAndItsTerminalKicksOne)
{
    ProgramCopy server = PrepareRun("e2e_kick_server", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini", DedicatedSettings(port, "Ember Hall"));
    NetPlayer first = PrepareNetPlayer("Osprey", "e2e_kick_first", port),
              second = PrepareNetPlayer("Harrier", "e2e_kick_second", port);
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

    // Both join from the server browser as a player does, by a double click on the server's row.
    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    ASSERT_TRUE(StartNetPlayer(first, "mpclient"));
    ASSERT_TRUE(RepeatUntil(
        first.feed, Click(0, 150, 92, true), [&] { return Holds(first.log, built); }, 240, first.run.pid))
        << ReadFile(first.log);
    ASSERT_TRUE(StartNetPlayer(second, "mpclient"));
    const bool joined = RepeatUntil(
        second.feed, Click(0, 150, 92, true), [&] { return Holds(second.log, built); }, 240, second.run.pid);
    if (!joined) {
        second.feed.Shot();
        RunFrames(second.feed, 30, second.run.pid);
    }
    ASSERT_TRUE(joined) << ReadFile(second.log);
    ASSERT_TRUE(WaitForLog(serverFeed, serverLog, "1 Harrier", 30, host.pid)) << ReadFile(serverLog);

    const std::string kick = "kick harrier\n";
    ASSERT_EQ(write(terminal[1], kick.data(), kick.size()), ssize_t(kick.size()));
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Kicked \"Harrier\"", 30, host.pid)) << ReadFile(serverLog);
    EXPECT_TRUE(WaitForLog(second.feed, second.log, "Network: left the session (mpc_kicked)", 30, second.run.pid))
        << ReadFile(second.log);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "Network: Harrier left", 30, host.pid)) << ReadFile(serverLog);

    // The other player is still in the game, once his program has taken in what came meanwhile.
    ASSERT_TRUE(RunFrames(first.feed, 20, first.run.pid));
    EXPECT_EQ(ReadFile(first.log).find("Network: left the session"), std::string::npos) << ReadFile(first.log);
    EXPECT_EQ(second.Stop(60), 0);
    // The server quits from its terminal: the player left is told that the server ended the session,
    // not that his connection was lost.
    const std::string quit = "quit\n";
    ASSERT_EQ(write(terminal[1], quit.data(), quit.size()), ssize_t(quit.size()));
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(first.feed, first.log, "Network: left the session (mpc_serverclosed)", 30, first.run.pid))
        << ReadFile(first.log);
    EXPECT_EQ(first.Stop(60), 0);
}

// The data set's melee on the dedicated server, played by two programs through their screens: each
// joins from the server browser and buys a ship in the lobby (Osprey a duelling lancer, Harrier a
// skiff), Osprey refits his lancer with a reactor on the ship configuration screen within his budget,
// both take their ships into the battle, where each sees the other's ship, and Osprey orders his lancer
// against the skiff from the enemy ship list. Osprey's scorch lances destroy Harrier's skiff; the kill
// wins the game by the melee's rule (its kills limit, which both lobbies name), which ends it without
// the host: both programs are shown the same results, with Osprey's kill and that he reached the
// limit. The waits follow what the game guarantees: a fight that starts where the ships meet may pass
// the order's showing before the test looks, never the kill and the results.
TEST(ProgramRun, TwoPlayersBuyRefitAndFightTheDedicatedMeleeToAKillAndBothSeeItsResults)
{
    ProgramCopy server = PrepareRun("e2e_match_server", "ulvax_dx9");
    const int port = FreeGamePort();
    WriteFile(server.folder / "settings.ini", DedicatedSettings(port, "Melee Hall"));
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

    NetPlayer players[2] = {PrepareNetPlayer("Osprey", "e2e_match_osprey", port),
                            PrepareNetPlayer("Harrier", "e2e_match_harrier", port)};
    NetPlayer& os = players[0];
    NetPlayer& ha = players[1];
    // The ship types each buys, in order (8 the duelling lancer, 4 the skiff).
    const std::vector<int> ships[2] = {{8}, {4}};
    for (NetPlayer& p : players)
        ASSERT_TRUE(StartNetPlayer(p, "mpclient"));
    // Each joins by a double click on the server's row (right of the columns where the lobby's ship
    // types stand, which a late click would fall on) and is put into the melee's one team.
    const std::string built = "Network: the battle scene is built at \"Cinder Drift\"";
    for (NetPlayer& p : players) {
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 500, 90, true), [&] { return Holds(p.log, "Network: joining \"Melee Hall\""); }, 240,
            p.run.pid))
            << p.name << ": " << ReadFile(p.log);
        ASSERT_TRUE(WaitForLog(p.feed, p.log, built, 120, p.run.pid)) << p.name << ": " << ReadFile(p.log);
    }
    // Once both are in, the game runs at kBattleStep in every program.
    serverFeed.Step(kBattleStep);
    for (NetPlayer& p : players)
        p.feed.Step(kBattleStep);

    // In the lobby each double-clicks the ship type he buys (the rows of the duelling lancer and the
    // skiff): Osprey a lancer, Harrier a skiff.
    for (int i = 0; i < 2; ++i)
        for (size_t n = 0; n < ships[i].size(); ++n) {
            NetPlayer& p = players[i];
            const int type = ships[i][n];
            const std::string added = "Network: " + p.name + " added ship \"" + p.name + "." + char('A' + n) +
                                      "\" (type " + std::to_string(type) + ")";
            ASSERT_TRUE(RepeatUntil(
                p.feed, Click(0, 150, type == 8 ? 100 : 172, true), [&] { return Holds(serverLog, added); }, 120,
                p.run.pid))
                << p.name << ": " << ReadFile(serverLog);
        }
    // Osprey's ship configuration button opens the refit of his waiting ships; a double click on the
    // stock's reactor installs one in the lancer's free slot, paid from his budget; Escape
    // returns.
    os.feed.Shot();
    ASSERT_TRUE(RepeatUntil(
        os.feed, Click(0, 600, 70, false) + Click(20, 550, 512, true),
        [&] { return Holds(os.log, "Ship configuration: \"Osprey.A\" was refitted"); }, 120, os.run.pid))
        << ReadFile(os.log);
    os.feed.Shot();
    ASSERT_TRUE(RepeatUntil(
        os.feed, "0 keydown 27\n1 keyup 27\n", [&] { return Holds(os.log, "Ship configuration: back to the lobby"); },
        60, os.run.pid))
        << ReadFile(os.log);
    EXPECT_TRUE(Holds(serverLog, "Network: Osprey bought device type 30 for \"Osprey.A\" for 20"))
        << ReadFile(serverLog);

    // Back to the battle (the lobby's menu item): the ships jump in, and each program's copy of the
    // battle holds the other's ships. The ships may meet and fight at once: a ship seen, then
    // destroyed, has been in the battle.
    for (NetPlayer& p : players)
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 512, 578, false), [&] { return ReportHasShip(p.report, p.name + ".A"); }, 180, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    for (NetPlayer& p : players) {
        const NetPlayer& other = &p == &os ? ha : os;
        EXPECT_TRUE(RepeatUntil(
            p.feed, "", [&] { return ReportHasShip(p.report, other.name + ".A"); }, 60, p.run.pid))
            << p.name << " sees " << other.name << ": " << ReadFile(p.report);
        p.feed.Shot();
    }

    // Osprey selects his lancer in the own ship list and orders it against Harrier's skiff from the
    // enemy ship list, which lists it once his side has detected it (his log tells the order given).
    // The lancer may fight the skiff where they met before that, and destroy it: the wait ends then
    // too.
    EXPECT_TRUE(RepeatUntil(
        os.feed, FeedClick("@OSL.List.Osprey.A") + FeedRightClick("@ESL.List.Harrier.A", 10),
        [&] {
            return Holds(os.log, "Order \"Close\" given to 1 unit(s) on \"Harrier.A\"") ||
                   FightGonePast(os.report, "Harrier.A", os.log);
        },
        120, os.run.pid))
        << ReadFile(os.report) << ReadFile(os.log);
    for (NetPlayer& p : players)
        p.feed.Shot();
    // Osprey's lancer fires its scorch lances at Harrier's skiff until it is destroyed; the kill wins
    // the game by the melee's rule, and the server ends it without its terminal.
    EXPECT_TRUE(RepeatUntil(
        os.feed, "",
        [&] {
            return Holds(os.report, "shots \"Osprey.A\" \"dev_scorchlance\" at \"Harrier.A\"") ||
                   FightGonePast(os.report, "Harrier.A", os.log);
        },
        120, os.run.pid))
        << ReadFile(os.report);
    EXPECT_TRUE(WaitForLog(serverFeed, serverLog, "State: Finished game \"Cinder Melee\"", 150, host.pid))
        << ReadFile(serverLog);

    // Both programs show the same results, with Osprey's kill; each lobby named the melee's kills limit
    // while the game ran, and its results say who reached it.
    const std::string results = "Network: the results of \"Cinder Melee\":";
    for (NetPlayer& p : players)
        EXPECT_TRUE(WaitForLog(p.feed, p.log, results, 60, p.run.pid)) << p.name << ": " << ReadFile(p.log);
    for (NetPlayer& p : players) {
        EXPECT_TRUE(WaitForLog(p.feed, p.log, "Lobby: \"Cinder Melee\" is over: Osprey reached 1 kill", 30, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
        EXPECT_TRUE(Holds(p.log, "Lobby: \"Cinder Melee\" ends by Kills limit: 1"))
            << p.name << ": " << ReadFile(p.log);
    }
    for (NetPlayer& p : players)
        RunFrames(p.feed, FramesOf(3, kBattleStep), p.run.pid);
    for (NetPlayer& p : players)
        p.feed.Shot();
    // The screenshots are counted once each program has written three, not after a fixed wait.
    for (NetPlayer& p : players)
        RepeatUntil(
            p.feed, "", [&] { return Screenshots(p.copy).size() >= 3; }, 60, p.run.pid);
    const std::string line = LineStarting(os.log, results);
    EXPECT_NE(line.find(" Osprey (team 1) 1 kills "), std::string::npos) << line;
    EXPECT_NE(line.find(" Harrier (team 1) 0 kills "), std::string::npos) << line;
    EXPECT_EQ(LineStarting(ha.log, results), line);
    for (NetPlayer& p : players)
        EXPECT_GE(Screenshots(p.copy).size(), 3u) << p.name;

    for (NetPlayer& p : players)
        EXPECT_EQ(p.Stop(60), 0) << p.name;
    close(terminal[1]);
    EXPECT_EQ(host.Stop(60), 0);
}

// The same melee with its server hosted by a player's program from the screens: Heron opens the
// start-server screen from his console, starts the server and the game (the game options follow the
// first, the lobby the second), Plover finds the server in the browser and joins it by a double click
// on its row. In the lobby each buys a ship (Plover a duelling lancer, Heron a skiff), Plover refits
// his lancer with a reactor on the ship configuration
// screen, both take their ships into the battle and Plover orders his lancer against the skiff from
// the enemy ship list. The kill wins the game by the melee's rule (its kills limit, which both lobbies
// name): the host's program ends it, and both programs are shown the same results, saying that Plover
// reached the limit.
TEST(ProgramRun, AHostFromTheScreensAndAGuestFromTheBrowserBuyRefitAndFightTheMeleeToAKillAndBothSeeItsResults)
{
    const int port = FreeGamePort();
    NetPlayer players[2] = {
        PrepareNetPlayer("Heron", "e2e_hosted_heron", port, "Multiplay_HostName=text:Duel Harbour\n"),
        PrepareNetPlayer("Plover", "e2e_hosted_plover", port)};
    NetPlayer& he = players[0];
    NetPlayer& pl = players[1];
    // The ship type each buys (4 the skiff, 8 the duelling lancer).
    auto ship = [&](const NetPlayer& p) { return &p == &he ? 4 : 8; };
    ASSERT_EQ(HostFromTheScreens(he), "");
    // The guest joins by a double click on the server's row (right of the columns where the lobby's
    // ship types stand, which a late click would fall on) and is put into the melee's one team.
    ASSERT_EQ(JoinFirstListedServer(pl, "Duel Harbour", "Network: the battle scene is built at \"Cinder Drift\""), "");
    ASSERT_TRUE(WaitForLog(he.feed, he.log, "Network: Plover joined", 60, he.run.pid)) << ReadFile(he.log);
    // Once both are in, the game runs at kBattleStep in both programs.
    for (NetPlayer& p : players)
        p.feed.Step(kBattleStep);

    // In the lobby each double-clicks the row of the ship type he buys; the host's program is the
    // server, whose log tells each purchase.
    for (NetPlayer& p : players) {
        const std::string added =
            "Network: " + p.name + " added ship \"" + p.name + ".A\" (type " + std::to_string(ship(p)) + ")";
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 150, ship(p) == 8 ? 100 : 172, true), [&] { return Holds(he.log, added); }, 120,
            p.run.pid))
            << p.name << ": " << ReadFile(he.log);
    }
    // Plover's ship configuration button opens the refit of his waiting ship; a double click on the
    // stock's reactor installs one in the lancer's free slot, paid from his budget; Escape returns.
    ASSERT_TRUE(RepeatUntil(
        pl.feed, Click(0, 600, 70, false) + Click(20, 550, 512, true),
        [&] { return Holds(pl.log, "Ship configuration: \"Plover.A\" was refitted"); }, 120, pl.run.pid))
        << ReadFile(pl.log);
    ASSERT_TRUE(RepeatUntil(
        pl.feed, "0 keydown 27\n1 keyup 27\n", [&] { return Holds(pl.log, "Ship configuration: back to the lobby"); },
        60, pl.run.pid))
        << ReadFile(pl.log);
    EXPECT_TRUE(Holds(he.log, "Network: Plover bought device type 30 for \"Plover.A\" for 20")) << ReadFile(he.log);

    // Back to the battle: the ships jump in, and each program's copy of the battle holds the other's
    // ship. The lancer may fight the skiff where they meet: a ship seen, then destroyed, has been in
    // the battle.
    for (NetPlayer& p : players)
        ASSERT_TRUE(RepeatUntil(
            p.feed, Click(0, 512, 578, false), [&] { return ReportHasShip(p.report, p.name + ".A"); }, 180, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    for (NetPlayer& p : players) {
        const NetPlayer& other = &p == &he ? pl : he;
        EXPECT_TRUE(RepeatUntil(
            p.feed, "", [&] { return ReportHasShip(p.report, other.name + ".A"); }, 60, p.run.pid))
            << p.name << " sees " << other.name << ": " << ReadFile(p.report);
    }

    // Plover selects his lancer in the own ship list and orders it against Heron's skiff from the enemy
    // ship list (his log tells the order given); its scorch lances fire until the skiff is destroyed.
    // A fight that began where the ships met may be over before the order, or before the test sees a
    // shot: the waits end when the skiff has left the battle or the game is over too.
    EXPECT_TRUE(RepeatUntil(
        pl.feed, FeedClick("@OSL.List.Plover.A") + FeedRightClick("@ESL.List.Heron.A", 10),
        [&] {
            return Holds(pl.log, "Order \"Close\" given to 1 unit(s) on \"Heron.A\"") ||
                   FightGonePast(pl.report, "Heron.A", pl.log);
        },
        120, pl.run.pid))
        << ReadFile(pl.report) << ReadFile(pl.log);
    // Both programs play on while the fight goes on; its waits are measured in the battle's seconds,
    // which a loaded machine does not shorten.
    RunFreely(pl.feed);
    std::string report;
    EXPECT_TRUE(WaitForBattle(
        pl.report, report,
        [&](const std::string& r) {
            return r.find("shots \"Plover.A\" \"dev_scorchlance\" at \"Heron.A\"") != std::string::npos ||
                   FightGonePast(pl.report, "Heron.A", pl.log);
        },
        120, pl.run.pid))
        << report;

    // The kill ends the game on the host; both programs show the same results, with Plover's kill.
    const std::string results = "Network: the results of \"Cinder Melee\":";
    for (NetPlayer& p : players)
        EXPECT_TRUE(WaitForBattle(
            p.report, report, [&](const std::string&) { return Holds(p.log, results); }, 150, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
    const std::string line = LineStarting(pl.log, results);
    EXPECT_NE(line.find(" Plover (team 1) 1 kills "), std::string::npos) << line;
    EXPECT_NE(line.find(" Heron (team 1) 0 kills "), std::string::npos) << line;
    EXPECT_EQ(LineStarting(he.log, results), line);
    // The host's lobby and the guest's named the melee's kills limit, and their results say who
    // reached it.
    for (NetPlayer& p : players) {
        EXPECT_TRUE(WaitForLog(p.feed, p.log, "Lobby: \"Cinder Melee\" is over: Plover reached 1 kill", 30, p.run.pid))
            << p.name << ": " << ReadFile(p.log);
        EXPECT_TRUE(Holds(p.log, "Lobby: \"Cinder Melee\" ends by Kills limit: 1"))
            << p.name << ": " << ReadFile(p.log);
    }
    // Each program shows the results pop-up over its lobby: the game, "Game over", and the players'
    // kills and points, the winner's name pulsing (which the tolerance allows for). The pointer is
    // moved off the pop-up first, three seconds on.
    for (NetPlayer& p : players)
        RunFrames(p.feed, FramesOf(3, kBattleStep), p.run.pid);
    for (NetPlayer& p : players) {
        p.feed.Send("0 mousemove 0 1010 20\n");
        p.feed.Shot();
        EXPECT_TRUE(RepeatUntil(
            p.feed, "", [&] { return !Screenshots(p.copy).empty(); }, 60, p.run.pid))
            << p.name;
    }
    for (NetPlayer& p : players)
        RunFrames(p.feed, 2, p.run.pid);  // the file is written whole
    for (NetPlayer& p : players) {
        const std::vector<fs::path> shots = Screenshots(p.copy);
        ASSERT_FALSE(shots.empty()) << p.name;
        EXPECT_EQ(ulvax::test::CompareWithReference(
                      ulvax::test::SourceDir() / ("tests/e2e/reference/hosted_melee_results_" + p.name + ".png"),
                      Crop(FrameImage(shots.back()), 239, 159, 787, 336), 24, 548 * 177 / 50),
                  "")
            << p.name;
    }

    EXPECT_EQ(pl.Stop(60), 0);
    EXPECT_TRUE(WaitForLog(he.feed, he.log, "Network: Plover left", 30, he.run.pid)) << ReadFile(he.log);
    EXPECT_EQ(he.Stop(60), 0);
}
