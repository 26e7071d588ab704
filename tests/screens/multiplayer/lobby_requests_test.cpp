// The lobby's requests written by the lobby's own senders and read by the server that hosts the game
// with its own player: muting another player and hearing him again, a ship of the team's list added
// for the player, that ship given back, the waiting ships let into the battle, and a change of team.
// Each request acts on the server's records as the lobby asked, and the server's refusals come back
// to the host's own lobby as a client's come back to the client's.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "game/network/net_base.h"
#include "game/network/server.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "script/text/text_table.h"
#include "support/loopback_server.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/ship.h"

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

constexpr uint32_t Oren = 0x102;
constexpr int32_t SkiffType = 4;  // index 0 of team 1's ship types, value 110
constexpr int32_t LancerType = 1;  // index 1

class LobbyRequests : public FleetTest {
protected:
    void SetUp() override
    {
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        NetFlow = NetFlowHooks{};
        NetFlow.BattleScene = [this]() -> TScene* { return Scene.get(); };
        Server = std::make_unique<GServer>();
        ASSERT_TRUE(ulvax::test::StartLoopbackServer(
            *Server, (ulvax::test::ScratchDir("lobby_requests") / "bans.dat").string()));
        GameDesc& g = Server->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        for (int32_t n : {1, 2}) {
            TeamDesc& t = g.Teams[n];
            t.Number = n;
            t.Race = n;
            t.MaxShips = 8;
            t.ShipTypeCount = 2;
            t.ShipTypes[0] = SkiffType;
            t.ShipTypes[1] = LancerType;
            t.AvailShipValue = 1000;
            t.TeamChangeEnabled = 5.0f;
            t.SpawnMinRadius = 100.0f;
            t.SpawnMaxRadius = 200.0f;
            for (float& f : t.SpawnFacing)
                f = DefaultSpawnFacing;
        }
        // The host plays as Vela: the lobby's requests go through its own queue, with the host's own
        // player identifier as their sender.
        for (int i = 0; i < 500 && Server->Own.PlayerId == 0; ++i) {
            Server->Update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Vela = Server->Own.PlayerId;
        ASSERT_NE(Vela, 0u);
        const int own = Server->FindPlayerIndex(Vela);
        AddPlayer(own >= 0 ? own : 0, Vela, "Vela");
        AddPlayer(own == 1 ? 2 : 1, Oren, "Oren");
        NetGame = Server.get();
    }
    void TearDown() override
    {
        Scene.reset();
        NetGame = nullptr;
        Server.reset();
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }
    void AddPlayer(int index, uint32_t id, const char* name)
    {
        PlayerSlot& s = Server->Block.Slots[index];
        s.PlayerId = id;
        std::strncpy(s.Name, name, sizeof s.Name - 1);
        s.State = SlotConnected;
        s.Team = 1;
        s.Race = 1;
    }
    // One frame of the server: it takes what its own player queued.
    void Take()
    {
        Server->Update(0.05f);
        Server->FlushBatches();
    }
    // The player's ships: waiting outside the battle, or in it.
    TShip* Find(const ShipList& list, uint32_t id)
    {
        for (TShip* s = list.First; s; s = s->ListNext)
            if (s->NetPlayer && s->NetPlayer->PlayerId == id && !s->MarkedForDeletion)
                return s;
        return nullptr;
    }
    int32_t ShipTypeOf(const TShip* s) { return s && s->UShipPtr->ShipType ? s->UShipPtr->ShipType->Id : 0; }

    SettingsRecord Saved{};
    std::unique_ptr<GServer> Server;
    uint32_t Vela = 0;
};

TEST_F(LobbyRequests, EachRequestOfTheLobbyActsOnTheServerAsAsked)
{
    GSMP_Lobby lobby(nullptr);
    PlayerSlot& vela = *Server->FindPlayer(Vela);
    const int oren = Server->FindPlayerIndex(Oren);
    ASSERT_GE(oren, 0);

    // 2002: Vela stops hearing Oren, then hears him again.
    ASSERT_EQ(vela.Muted[oren], 0);
    lobby.ToggleMute(Oren);
    Take();
    EXPECT_EQ(vela.Muted[oren], 1);
    EXPECT_FALSE(Server->IsPlayerEnabledFor(Oren));
    lobby.ToggleMute(Oren);
    Take();
    EXPECT_EQ(vela.Muted[oren], 0);

    // 2011: the second type of the team's list, for the selected player.
    const int32_t budget = Server->GetAvailShipValue(Vela);
    lobby.mSelected = Vela;
    lobby.SendAddShip(1);
    Take();
    TShip* waiting = Find(Scene->ParkedShips, Vela);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(ShipTypeOf(waiting), LancerType);
    EXPECT_LT(Server->GetAvailShipValue(Vela), budget);

    // 2012: the same ship, by its number, given back before it fought: its value returns.
    lobby.SendRemoveShip(waiting);
    Take();
    EXPECT_EQ(Find(Scene->ParkedShips, Vela), nullptr);
    EXPECT_EQ(Server->GetAvailShipValue(Vela), budget);

    // 2018: a skiff waits; the player's ships enter the battle.
    lobby.SendAddShip(0);
    Take();
    waiting = Find(Scene->ParkedShips, Vela);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(ShipTypeOf(waiting), SkiffType);
    lobby.ReturnToBattle();
    Take();
    EXPECT_EQ(Find(Scene->ParkedShips, Vela), nullptr);
    EXPECT_EQ(Find(Scene->ActiveShips, Vela), waiting);

    // 2010: Vela moves to team 2 and plays its race.
    lobby.RequestTeam(2);
    Take();
    EXPECT_EQ(vela.Team, 2);
    EXPECT_EQ(vela.Race, 2);
}

// The server's answer to a request of its own player is that player's reply: the host's lobby shows
// it in the ship panel, as a client's lobby shows the answers to its requests.
TEST_F(LobbyRequests, TheHostsLobbyShowsTheServersRefusalsOfItsOwnRequests)
{
    GSMP_Lobby lobby(nullptr);
    GameDesc& g = Server->Block.Game;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> request;
        int32_t reply;
    };
    const Case cases[] = {
        {"a team change out of a team that keeps its players", [&] { g.Teams[1].TeamChangeEnabled = 0.0f; },
         [&] { lobby.RequestTeam(2); }, ResultNoTeamChange},
        {"a team change into a full team",
         [&] {
             g.Teams[2].MaxPlayers = 1;
             Server->FindPlayer(Oren)->Team = 2;
         },
         [&] { lobby.RequestTeam(2); }, ResultTeamFull},
        {"a ship over the budget", [&] { g.Teams[1].AvailShipValue = 10; },
         [&] {
             lobby.mSelected = Vela;
             lobby.SendAddShip(1);
         },
         ResultNoValue},
        {"a ship type the team does not have", [] {},
         [&] {
             lobby.mSelected = Vela;
             lobby.SendAddShip(7);
         },
         ResultInvalid},
    };
    const SessionBlock before = Server->Block;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server->Block = before;
        Server->LastResult = 0;
        lobby.mShips->OnUpdate(0.02f, true);
        ASSERT_TRUE(lobby.mShips->ReplyText().empty());
        c.arrange();
        c.request();
        // One frame of the server takes the request and then, from its own queue, the answer.
        Take();
        EXPECT_EQ(Server->LastResult, c.reply);
        lobby.mShips->OnUpdate(0.02f, true);
        char id[32];
        std::snprintf(id, sizeof id, "mps_reply_%02d", int(c.reply));
        EXPECT_EQ(lobby.mShips->ReplyText(), Upper(TextTable.Get(id)));
        EXPECT_FALSE(lobby.mShips->ReplyText().empty());
    }
    // Nothing was changed by the refused requests.
    EXPECT_EQ(Server->FindPlayer(Vela)->Team, 1);
    EXPECT_EQ(Find(Scene->ParkedShips, Vela), nullptr);
}

}  // namespace
