// The dedicated server's terminal control window: the state line by the game state, the players by
// team with their voice marks, and the server's refreshes reaching it.
#include <gtest/gtest.h>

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

}  // namespace
