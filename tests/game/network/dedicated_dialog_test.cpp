// The dedicated server's terminal control window: the state line by the game state, the players by
// team with their voice marks, and the server's refreshes reaching it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/peer_log.h"
#include "basic/core/settings.h"
#include "game/network/dedicated_dialog.h"
#include "net_fixture.h"

namespace {

class DedicatedDialogTest : public NetFixture {
protected:
    void TearDown() override
    {
        Dialog.Destroy();
        NetFixture::TearDown();
    }
    GDedicatedDialog Dialog;
};

TEST_F(DedicatedDialogTest, StateLineFollowsTheGameAndPlayersAreListedByTeam)
{
    ASSERT_TRUE(Dialog.Create());
    EXPECT_EQ(Dialog.StateLine, "State: Starting up server ...");
    auto server = StartServer(true);
    EXPECT_EQ(Dialog.StateLine, "State: Idle") << "the server refreshes the window when it starts";

    GameDesc& g = server->Block.Game;
    SetField(g.GameName, "Ember Reach");
    struct Case {
        int32_t state;
        const char* line;
    };
    for (const Case& c : {Case{GameRunning, "State: Running game \"Ember Reach\""},
                          Case{GameFinished, "State: Finished game \"Ember Reach\""}, Case{GameNone, "State: Idle"}}) {
        g.GameState = c.state;
        Dialog.SetState();
        EXPECT_EQ(Dialog.StateLine, c.line);
    }

    g.Teams[1].Number = 1;
    g.Teams[2].Number = 2;
    struct Player {
        const char* name;
        int32_t team;
        int32_t voice;
    };
    const Player players[] = {{"Aster", 2, 0}, {"Brisk", 0, 1}, {"Coral", 1, 2}, {"Dune", 1, 1}};
    for (int i = 0; i < 4; ++i) {
        PlayerSlot& s = server->Block.Slots[i];
        s.PlayerId = 0x200u + uint32_t(i);
        s.State = SlotConnected;
        SetField(s.Name, players[i].name);
        s.Team = players[i].team;
        s.Voice = players[i].voice;
    }
    Dialog.UpdatePlayers();
    EXPECT_EQ(Dialog.PlayerLines,
              (std::vector<std::string>{"1 Coral (V) #2", "1 Dune (H) #3", "2 Aster  #0", "- Brisk (H) #1"}));

    // A player leaving reaches the window through the server's refresh.
    server->RemovePlayer(0x200u);
    EXPECT_EQ(Dialog.PlayerLines, (std::vector<std::string>{"1 Coral (V) #2", "1 Dune (H) #3", "- Brisk (H) #1"}));
}

// Seven players join within a few frames and leave again while the budget of lines that peers cause
// is spent (other peers' refused messages took it): every admission, join and leave still reaches
// the terminal and the log, and the player list is written at most once per interval, as it stands.
TEST_F(DedicatedDialogTest, SevenQuickJoinsAndLeavesAllReachTheTerminalAndTheLog)
{
    const std::string logPath = Dir + "server.log";
    std::remove(logPath.c_str());
    LogSetPath(logPath.c_str());
    LogEnabled = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Dialog.Create());
    auto server = StartServer(true);
    {
        LogPeerScope others;
        for (int i = 0; i < 200; ++i)
            LogPrint("Network: a line another peer caused");
    }
    std::vector<std::unique_ptr<GClient>> clients;
    const char* names[] = {"Ash", "Birch", "Cedar", "Dogwood", "Elm", "Fir", "Gum"};
    for (const char* name : names) {
        clients.push_back(NewClient((std::string("ID-") + name).c_str()));
        std::strcpy(Settings.Multiplay_PlayerName, name);
        ASSERT_TRUE(clients.back()->Connect(-1, "", "127.0.0.1", server->Net.Port()));
        Frames({server.get(), clients.back().get()}, 3);
    }
    auto joined = [&] {
        int n = 0;
        for (const PlayerSlot& slot : server->Block.Slots)
            n += slot.State != SlotFree && slot.Name[0] != 0;
        return n;
    };
    for (int frame = 0; frame < 2500 && joined() < 7; ++frame) {
        Tick();
        server->Update(0.02f);
        Dialog.Update(0.02f);
        for (auto& c : clients)
            c->Update(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(joined(), 7);
    for (auto& c : clients)
        c->Leave();
    for (int frame = 0; frame < 2500 && joined() > 0; ++frame) {
        Tick();
        server->Update(0.02f);
        Dialog.Update(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(joined(), 0);
    Dialog.Update(GDedicatedDialog::PlayerListInterval);  // the list waiting for its interval
    const std::string shown = testing::internal::GetCapturedStdout();
    LogEnabled = false;
    LogSetPath("");
    std::ifstream in(logPath);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    for (const std::string* out : {&shown, &logged}) {
        SCOPED_TRACE(out == &shown ? "terminal" : "log");
        EXPECT_EQ(count(*out, "Network: admitted 127.0.0.1:"), 7);
        for (const char* name : names) {
            EXPECT_EQ(count(*out, std::string("Network: ") + name + " joined"), 1) << name;
            EXPECT_EQ(count(*out, std::string("Network: ") + name + " left"), 1) << name;
        }
        EXPECT_EQ(count(*out, "lines caused by 127.0.0.1 were left out"), 0);
    }
    // The list was written when the first player came and then at most once an interval; the last
    // one written is the empty list.
    EXPECT_LE(count(shown, "Entered players:"), 4);
    EXPECT_NE(shown.rfind("Entered players: 0"), std::string::npos);
    EXPECT_GT(shown.rfind("Entered players: 0"), shown.rfind("Network: Gum left"));
}

TEST_F(DedicatedDialogTest, TheServersLocalAddressesAreJoinedBySeparator)
{
    auto server = StartServer(true);
    const std::string addresses = server->LocalAddresses(" ,");
    // At most five dotted addresses, this machine's loopback among them unless five others fill it.
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t next = addresses.find(" ,", at);
        parts.push_back(addresses.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + 2;
    }
    ASSERT_LE(parts.size(), 5u) << addresses;
    for (const std::string& p : parts) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        char rest = 0;
        EXPECT_EQ(std::sscanf(p.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest), 4) << p;
    }
    if (parts.size() < 5) {
        EXPECT_EQ(parts.back(), "127.0.0.1") << addresses;
    }
}

TEST_F(DedicatedDialogTest, TerminalCommandsControlTheServer)
{
    ASSERT_TRUE(Dialog.Create());
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    // The server's slots are looked up by the identifiers the players had: a kicked client forgets
    // its own at once, and a slot found by 0 is none, gone or not.
    const uint32_t alpha = a->Own.PlayerId, bravo = b->Own.PlayerId;
    int quits = 0;
    Dialog.Quit = [&] { ++quits; };

    // The commands arrive on the input, in pieces, the last line without its end yet.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Dialog.InputFd = fds[0];
    const std::string input = "say  hello all \nkick alpha\nlaunch no_such_game\nstop\nfly away\nqu";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    testing::internal::CaptureStdout();
    Dialog.Update(0.02f);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("Server says: hello all\n"), std::string::npos) << "the operator sees his line: " << shown;
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] {
        bool heard = false;
        for (auto& [player, line] : Chat)
            heard |= player == 0 && line == "hello all";
        return heard && !server->FindPlayer(alpha);
    })) << "Bravo hears the server and Alpha is kicked";
    EXPECT_NE(server->FindPlayer(bravo), nullptr);
    EXPECT_EQ(server->Block.Game.GameState, GameNone);

    ASSERT_EQ(write(fds[1], "it\n", 3), 3);
    close(fds[1]);
    Dialog.Update(0.02f);
    EXPECT_EQ(quits, 1);
    // The input's end stops the reading.
    Dialog.Update(0.02f);
    EXPECT_EQ(Dialog.InputFd, -1);
    close(fds[0]);

    // Banning by name keeps the player out; unknown names and commands are said on the terminal.
    EXPECT_TRUE(Dialog.Command("ban BRAVO"));
    EXPECT_TRUE(Pump({server.get(), b.get()}, [&] { return !server->FindPlayer(bravo); }));
    {
        std::lock_guard<std::mutex> hold(server->SessionLock);
        ASSERT_EQ(server->Bans.size(), 1u);
        EXPECT_STREQ(server->Bans[0].Identifier, "ID-B");
    }
    EXPECT_FALSE(Dialog.Command("kick Nobody"));
    EXPECT_FALSE(Dialog.Command("launch"));
    EXPECT_FALSE(Dialog.Command(""));
}

// Names come from peers: whatever they hold, the terminal shows them with their control characters
// made visible, and every player can be kicked or banned, by his name without the blanks around it
// or by his slot ("#N") when the name is empty.
TEST_F(DedicatedDialogTest, EveryPlayerCanBeKickedAndNoNameReachesTheTerminalRaw)
{
    ASSERT_TRUE(Dialog.Create());
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    auto c = NewClient("ID-C");
    ASSERT_TRUE(Join(*a, *server, " Bob"));
    ASSERT_TRUE(Join(*b, *server, ""));
    ASSERT_TRUE(Join(*c, *server, "Eve\nState: Idle\x1b[1;31m"));
    // Each slot by the identifier its player had (a kicked client forgets its own at once).
    const uint32_t ids[] = {a->Own.PlayerId, b->Own.PlayerId, c->Own.PlayerId};
    const int evil = server->FindPlayerIndex(c->Own.PlayerId);
    const int empty = server->FindPlayerIndex(b->Own.PlayerId);
    ASSERT_GE(evil, 0);
    ASSERT_GE(empty, 0);

    EXPECT_EQ(VisibleText("Eve\nState: Idle\x1b[1;31m\x7f"), "Eve^JState: Idle^[[1;31m^?");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Dialog.Command("players"));
    EXPECT_TRUE(Dialog.Command("help"));
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("Eve^JState: Idle^[[1;31m"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "no escape reaches the terminal";
    EXPECT_NE(shown.find("Commands: launch"), std::string::npos);

    EXPECT_TRUE(Dialog.Command("kick bob")) << "the name without its leading blank";
    EXPECT_TRUE(Dialog.Command("ban #" + std::to_string(empty))) << "an empty name by its slot";
    EXPECT_TRUE(Dialog.Command("kick #" + std::to_string(evil)));
    EXPECT_TRUE(Pump({server.get(), a.get(), b.get(), c.get()}, [&] {
        return !server->FindPlayer(ids[0]) && !server->FindPlayer(ids[1]) && !server->FindPlayer(ids[2]);
    }));
    EXPECT_FALSE(Dialog.Command("kick #" + std::to_string(evil))) << "the slot is free now";
    EXPECT_FALSE(Dialog.Command("kick #99"));
    EXPECT_FALSE(Dialog.Command("kick #"));
}

// A name that two players hold (one took a regular's name in another case) acts on neither: the
// terminal lists both with their slots and identifiers and the slot form to use; the slot form, or
// the name once one player holds it, acts on that one player.
TEST_F(DedicatedDialogTest, ANameThatSeveralPlayersHoldActsOnNoneAndListsThemBySlot)
{
    ASSERT_TRUE(Dialog.Create());
    auto server = StartServer(true);
    auto taker = NewClient("ID-TAKER");
    auto regular = NewClient("ID-REGULAR");
    ASSERT_TRUE(Join(*taker, *server, "cyd"));
    ASSERT_TRUE(Join(*regular, *server, "Cyd"));
    const uint32_t takerId = taker->Own.PlayerId, regularId = regular->Own.PlayerId;
    const std::string takerSlot = "#" + std::to_string(server->FindPlayerIndex(takerId));
    const std::string regularSlot = "#" + std::to_string(server->FindPlayerIndex(regularId));

    for (const char* command : {"ban Cyd", "kick cyd", "ban CYD"}) {
        SCOPED_TRACE(command);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Dialog.Command(command));
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_NE(shown.find("2 players are named"), std::string::npos) << shown;
        EXPECT_NE(shown.find("  " + takerSlot + " \"cyd\" ID-TAKER\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("  " + regularSlot + " \"Cyd\" ID-REGULAR\n"), std::string::npos) << shown;
        const std::string word = std::string(command).substr(0, std::string(command).find(' '));
        EXPECT_NE(shown.find("\"" + word + " #"), std::string::npos) << "the form to use: " << shown;
    }
    Frames({server.get(), taker.get(), regular.get()}, 10);
    EXPECT_NE(server->FindPlayer(takerId), nullptr);
    EXPECT_NE(server->FindPlayer(regularId), nullptr);
    {
        std::lock_guard<std::mutex> hold(server->SessionLock);
        EXPECT_TRUE(server->Bans.empty());
    }

    // By slot, the one meant; then the name is one player's again.
    EXPECT_TRUE(Dialog.Command("ban " + takerSlot));
    ASSERT_TRUE(Pump({server.get(), taker.get(), regular.get()}, [&] { return !server->FindPlayer(takerId); }));
    EXPECT_NE(server->FindPlayer(regularId), nullptr);
    EXPECT_TRUE(Dialog.Command("kick CYD"));
    EXPECT_TRUE(Pump({server.get(), regular.get()}, [&] { return !server->FindPlayer(regularId); }));
    std::lock_guard<std::mutex> hold(server->SessionLock);
    ASSERT_EQ(server->Bans.size(), 1u);
    EXPECT_STREQ(server->Bans[0].Identifier, "ID-TAKER");
}

// "stop" on a running game ends it as the host's stop button does: every client gets the finished
// game with its scores (the results the lobby shows), not a cancelled one. A second "stop" takes the
// finished game back to idle.
TEST_F(DedicatedDialogTest, StopEndsTheRunningGameWithItsResultsThenReturnsToIdle)
{
    ASSERT_TRUE(Dialog.Create());
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
    ServerInfo game;
    game.Name = "melee";
    std::strcpy(game.Desc.GameName, "Melee at Kess");
    game.Desc.Teams[1].Number = 1;
    game.Desc.Teams[1].Individual = 1;
    ASSERT_TRUE(server->LaunchGame(game));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()},
                     [&] { return a->Block.Game.GameState == GameRunning && b->Block.Game.GameState == GameRunning; }));
    EXPECT_FALSE(Dialog.Command("launch melee")) << "a running game is stopped first";

    PlayerSlot& alpha = server->Block.Slots[server->FindPlayerIndex(a->Own.PlayerId)];
    alpha.Kills = 2;
    alpha.Gain = 2.0f;
    server->Block.Game.Teams[1].Kills = 2;

    EXPECT_TRUE(Dialog.Command("stop"));
    EXPECT_EQ(Dialog.StateLine, "State: Finished game \"Melee at Kess\"");
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->ResultsPending && b->ResultsPending; }))
        << "the clients see the game end";
    for (GClient* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->Block.Game.GameState, GameFinished);
        const GameResults& r = c->LastResults;
        EXPECT_EQ(r.GameName, "Melee at Kess");
        EXPECT_EQ(r.TeamKills[1], 2);
        ASSERT_EQ(r.Players.size(), 2u);
        EXPECT_EQ(r.Players[0].Name, "Alpha");
        EXPECT_EQ(r.Players[0].Kills, 2);
        EXPECT_EQ(r.Players[0].Team, 1);
        EXPECT_EQ(r.Players[1].Name, "Bravo");
    }
    EXPECT_FALSE(HasText("mpc_gamecancelled"));

    // The finished game goes; the clients are back in an idle session, their results kept.
    EXPECT_TRUE(Dialog.Command("stop"));
    EXPECT_EQ(Dialog.StateLine, "State: Idle");
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()},
                     [&] { return a->Block.Game.GameState == GameNone && b->Block.Game.GameState == GameNone; }));
    EXPECT_EQ(a->LastResults.Players.size(), 2u);
    EXPECT_FALSE(Dialog.Command("stop")) << "no game to stop";
}

// A finished game is launched again after the relaunch period, as the game launched last; a game
// stopped for good (idle) or a period of 0 relaunches nothing.
TEST_F(DedicatedDialogTest, AFinishedGameIsRelaunchedAfterThePeriod)
{
    ASSERT_TRUE(Dialog.Create());
    auto server = StartServer(true);
    NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
    ServerInfo game;
    game.Name = "melee";
    std::strcpy(game.Desc.GameName, "Melee at Kess");
    game.Desc.Teams[1].Number = 1;
    server->GameList.push_back(game);
    Settings.Multiplay_HostGameRelaunchPeriod = 5.0f;

    ASSERT_TRUE(Dialog.Command("launch MELEE"));
    EXPECT_EQ(Dialog.StateLine, "State: Running game \"Melee at Kess\"");
    EXPECT_EQ(Dialog.RelaunchCountdown, 0.0f) << "a running game is not relaunched";
    ASSERT_TRUE(Dialog.Command("stop"));
    EXPECT_EQ(Dialog.RelaunchCountdown, 5.0f);
    Dialog.Update(3.0f);
    EXPECT_EQ(server->Block.Game.GameState, GameFinished);
    Dialog.Update(3.0f);
    EXPECT_EQ(server->Block.Game.GameState, GameRunning) << "relaunched";
    EXPECT_EQ(Dialog.StateLine, "State: Running game \"Melee at Kess\"");
    EXPECT_EQ(Dialog.RelaunchCountdown, 0.0f);

    // Stopped for good: the countdown of the finished game ends with it.
    ASSERT_TRUE(Dialog.Command("stop"));
    ASSERT_TRUE(Dialog.Command("stop"));
    EXPECT_EQ(Dialog.StateLine, "State: Idle");
    Dialog.Update(10.0f);
    EXPECT_EQ(server->Block.Game.GameState, GameNone);

    // Without a period the finished game stays finished.
    Settings.Multiplay_HostGameRelaunchPeriod = 0.0f;
    ASSERT_TRUE(Dialog.Command("launch melee"));
    ASSERT_TRUE(Dialog.Command("stop"));
    Dialog.Update(100.0f);
    EXPECT_EQ(server->Block.Game.GameState, GameFinished);
}

}  // namespace
