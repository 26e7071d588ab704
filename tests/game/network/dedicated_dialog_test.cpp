// The dedicated server's terminal control window: the state line by the game state, the players by
// team with their voice marks, and the server's refreshes reaching it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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
    EXPECT_EQ(Dialog.PlayerLines, (std::vector<std::string>{"1 Coral (V)", "1 Dune (H)", "2 Aster ", "- Brisk (H)"}));

    // A player leaving reaches the window through the server's refresh.
    server->RemovePlayer(0x200u);
    EXPECT_EQ(Dialog.PlayerLines, (std::vector<std::string>{"1 Coral (V)", "1 Dune (H)", "- Brisk (H)"}));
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
    int quits = 0;
    Dialog.Quit = [&] { ++quits; };

    // The commands arrive on the input, in pieces, the last line without its end yet.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Dialog.InputFd = fds[0];
    const std::string input = "say  hello all \nkick alpha\nlaunch no_such_game\nstop\nfly away\nqu";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    Dialog.Update(0.02f);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] {
        bool heard = false;
        for (auto& [player, line] : Chat)
            heard |= player == 0 && line == "hello all";
        return heard && !server->FindPlayer(a->Own.PlayerId);
    })) << "Bravo hears the server and Alpha is kicked";
    EXPECT_NE(server->FindPlayer(b->Own.PlayerId), nullptr);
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
    EXPECT_TRUE(Pump({server.get(), b.get()}, [&] { return !server->FindPlayer(b->Own.PlayerId); }));
    {
        std::lock_guard<std::mutex> hold(server->SessionLock);
        ASSERT_EQ(server->Bans.size(), 1u);
        EXPECT_STREQ(server->Bans[0].Identifier, "ID-B");
    }
    EXPECT_FALSE(Dialog.Command("kick Nobody"));
    EXPECT_FALSE(Dialog.Command("launch"));
    EXPECT_FALSE(Dialog.Command(""));
}

}  // namespace
