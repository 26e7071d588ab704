// Server and clients over loopback: joining, replication of the session block, chat, admission with
// its refusals, kicks and bans, team requests, the local-network host list, games and replays.
#include <enet/enet.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "basic/core/log.h"
#include "game/network/admission_guard.h"
#include "game/network/master_client.h"
#include "game/network/server.h"
#include "net_fixture.h"
#include "platform/net/net_session.h"
#include "tactical/scene/tscene.h"

using Session = NetFixture;

TEST_F(Session, TwoClientsJoinReplicateChatAndLeave)
{
    auto server = StartServer();
    auto a = NewClient("ID-ALPHA");
    auto b = NewClient("ID-BRAVO");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    std::strcpy(Settings.Multiplay_PlayerName, "Host");

    // The server's own player takes a slot too; every client ends up with the server's block.
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] {
        return server->CountTeamPlayers(0) == 3 && std::memcmp(&a->Block, &server->Block, sizeof(SessionBlock)) == 0 &&
               std::memcmp(&b->Block, &server->Block, sizeof(SessionBlock)) == 0;
    }));
    EXPECT_NE(a->Own.PlayerId, b->Own.PlayerId);
    EXPECT_TRUE(a->IsActive());
    EXPECT_EQ(a->LastResult, 0);

    // A chat line to everybody reaches the other client and the server's own player.
    Chat.clear();
    a->SendChat(0x80, "hello all");
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return Chat.size() >= 3; }));
    int fromAlpha = 0;
    for (auto& [player, line] : Chat)
        fromAlpha += player == a->Own.PlayerId && line == "hello all";
    EXPECT_EQ(fromAlpha, 3);  // server's own player, Bravo, and Alpha itself

    // Bravo leaves: the slot is freed everywhere and Alpha hears of it.
    Chat.clear();
    const uint32_t bravo = b->Own.PlayerId;  // a client that leaves forgets its own number
    ASSERT_NE(bravo, 0u);
    b->Leave();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->CountTeamPlayers(0) == 2; }));
    EXPECT_EQ(server->FindPlayer(bravo), nullptr);
    bool heard = false;
    for (auto& [player, line] : Chat)
        heard |= player == 0 && line == "<<<<< Bravo";
    EXPECT_TRUE(heard);
}

TEST_F(Session, AdmissionChecksTheConnectData)
{
    auto server = StartServer(true);
    {
        std::lock_guard<std::mutex> hold(server->SessionLock);
        server->ModName = "Tidefall";
    }

    struct Listener : platform::net::ClientHandler {
        std::atomic<int> Done{0};
        std::atomic<result::Code> Code{0};
        void ConnectComplete(result::Code code) override
        {
            Code = code;
            Done = 1;
        }
        void EnumResponse(const platform::net::AppDesc&, const NetAddress&, uint32_t) override { }
        void Receive(const uint8_t*, size_t) override { }
        void TerminateSession() override { }
    };
    auto data = [](uint16_t version, const char* mod, size_t size, bool terminateId) {
        std::vector<uint8_t> d(size, 0);
        d[0] = 0x6B;
        std::memset(d.data() + 1, 'i', 30);
        if (terminateId)
            d[20] = 0;
        if (size > 32) {
            d[31] = uint8_t(version);
            d[32] = uint8_t(version >> 8);
        }
        if (size > 33) {
            std::memset(d.data() + 33, 0, size - 33);
            std::memcpy(d.data() + 33, mod, std::min(std::strlen(mod), size - 33));
        }
        NetScramble(d.data(), d.size());
        return d;
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Data;
        bool Admitted;
    };
    const Case cases[] = {
        {"sound", data(4123, "TIDEFALL", 84, true), true},  // the modification's name in any case
        {"old version", data(4122, "Tidefall", 84, true), false},
        {"other modification", data(4123, "Tidefal", 84, true), false},
        {"base game", data(4123, "", 84, true), false},
        {"short", data(4123, "Tidefall", 83, true), false},
        {"long", data(4123, "Tidefall", 85, true), false},
        {"identifier without its end", data(4123, "Tidefall", 84, false), false},
        {"modification without its end", data(4123, std::string(60, 'm').c_str(), 84, true), false},
    };
    // Each refusal leaves its line in the server's log.
    const std::string logPath = Dir + "admission.log";
    LogSetPath(logPath.c_str());
    LogEnabled = true;
    auto logText = [&] {
        std::ifstream in(logPath);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const Case& c : cases) {
        const size_t logged = logText().size();
        Listener l;
        platform::net::Client raw;
        ASSERT_EQ(raw.Initialize(&l), 0);
        ASSERT_TRUE(
            raw.Connect(GameApplication, {}, {"127.0.0.1", server->Net.Port()}, "", c.Data.data(), c.Data.size()));
        ASSERT_TRUE(Pump({server.get()}, [&] { return l.Done == 1; })) << c.Name;
        EXPECT_EQ(l.Code == 0, c.Admitted) << c.Name;
        EXPECT_EQ(logText().substr(logged).find("Network: refused 127.0.0.1") != std::string::npos, !c.Admitted)
            << c.Name;
        raw.Close();
        // The admitted one goes again; its slot and admission entry come free.
        Pump({server.get()}, [&] { return server->CountTeamPlayers(0) == 0; });
    }
    LogEnabled = false;
    LogSetPath("");
}

// Each refusal the server answers a connect with reaches the player as its own text (a refusal of no
// known kind as the plain "cannot connect"), and he is back to no session.
TEST_F(Session, EveryRefusalCodeIsShownAsItsOwnText)
{
    const std::pair<result::Code, const char*> refusals[] = {
        {result::PlayInvalidPassword, "mpc_invalidpw"},
        {result::PlaySessionFull, "mpc_sessionfull"},
        {result::PlayNotAllowed, "mpc_banned"},
        {RefusedIdentifierInUse, "mpc_identinuse"},
        {platform::net::OtherServerKey, "mpc_otherserver"},
        {result::Code(0x80158510), "mpc_cantconnect"},
    };
    for (const auto& [code, text] : refusals) {
        SCOPED_TRACE(text);
        auto c = NewClient("ID-R");
        Texts.clear();
        c->ConnectComplete(code);
        c->Update(0.02f);
        EXPECT_EQ(Texts, std::vector<std::string>{text});
        EXPECT_EQ(c->ConnState, ConnIdle);
    }
}

TEST_F(Session, RefusedClientsSeeWhy)
{
    Settings.Multiplay_HostMaxPlayers = 2;  // the host's own player and one client
    std::strcpy(Settings.Multiplay_HostPassword, "tide");
    auto server = StartServer();
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha", "tide"));

    // The refusals the session decides itself reach the server's log with their reason too.
    const std::string logPath = Dir + "refusals.log";
    LogSetPath(logPath.c_str());
    LogEnabled = true;
    auto logged = [&](const char* reason) {
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Network: refused 127.0.0.1:", 0) == 0 && line.find(reason) != std::string::npos)
                return true;
        return false;
    };
    auto b = NewClient("ID-B");
    std::strcpy(Settings.Multiplay_PlayerName, "Bravo");
    ASSERT_TRUE(b->Connect(-1, "Tide", "127.0.0.1", server->Net.Port()));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return HasText("mpc_invalidpw"); }));
    EXPECT_EQ(b->ConnState, ConnIdle);
    EXPECT_TRUE(logged(": wrong password"));

    ASSERT_TRUE(b->Connect(-1, "tide", "127.0.0.1", server->Net.Port()));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return HasText("mpc_sessionfull"); }));
    EXPECT_EQ(b->ConnState, ConnIdle);
    EXPECT_TRUE(logged(": the session is full"));
    LogEnabled = false;
    LogSetPath("");

    Settings.Misc_GameName[0] = 0;
    {
        std::lock_guard<std::mutex> hold(server->SessionLock);
        server->ModName = "Tidefall";
    }
    // The server has seen Alpha go before Bravo tries: else the session is still full for him.
    a->Leave();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return server->CountTeamPlayers(0) == 1; }));
    ASSERT_TRUE(b->Connect(-1, "tide", "127.0.0.1", server->Net.Port()));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return HasText("mpc_cantconnect"); }));
    EXPECT_EQ(server->CountTeamPlayers(0), 1);  // only the host's own player
}

// Wrong passwords slow their address down: after a few tries at once, even the right password is
// answered as a wrong one (a right guess among many cannot be told from the others) until the
// address has waited for its next try.
TEST_F(Session, WrongPasswordsSlowTheirAddressDown)
{
    std::strcpy(Settings.Multiplay_HostPassword, "tide");
    auto server = StartServer(true);
    auto b = NewClient("ID-B");
    std::strcpy(Settings.Multiplay_PlayerName, "Bravo");
    auto attempt = [&](const char* password) {
        Texts.clear();
        EXPECT_TRUE(b->Connect(-1, password, "127.0.0.1", server->Net.Port()));
        EXPECT_TRUE(Pump({server.get(), b.get()},
                         [&] { return HasText("mpc_invalidpw") || server->CountTeamPlayers(0) == 1; }));
        return !HasText("mpc_invalidpw");
    };
    for (int i = 0; i < int(PasswordTries); ++i)
        EXPECT_FALSE(attempt("guess")) << i;
    EXPECT_FALSE(attempt("tide")) << "out of tries: the right password is answered as a wrong one";
    Clock = Clock.load() + PasswordRetrySeconds;
    EXPECT_TRUE(attempt("tide")) << "a try came back";
}

// A server that ends its session (its program quits, the host shuts it down) tells its players so:
// they do not read that their connection was lost.
TEST_F(Session, AServersEndIsToldToItsPlayersAsSuch)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    server.reset();
    ASSERT_TRUE(Pump({a.get()}, [&] { return HasText("mpc_serverclosed") || HasText("mpc_broken"); }));
    EXPECT_TRUE(HasText("mpc_serverclosed"));
    EXPECT_FALSE(HasText("mpc_broken"));
    EXPECT_EQ(a->ConnState, ConnIdle);
}

TEST_F(Session, KickedAndBannedPlayersAreDropped)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));

    EXPECT_FALSE(server->KickPlayer(0));
    EXPECT_FALSE(server->KickPlayer(server->Own.PlayerId));
    ASSERT_TRUE(server->KickPlayer(a->Own.PlayerId));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()},
                     [&] { return HasText("mpc_kicked") && server->CountTeamPlayers(0) == 1; }));
    EXPECT_EQ(a->ConnState, ConnIdle);

    const uint32_t bravo = b->Own.PlayerId;
    ASSERT_TRUE(server->BanPlayer(bravo));
    EXPECT_FALSE(server->BanPlayer(bravo + 12345));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()},
                     [&] { return HasText("mpc_banned") && server->CountTeamPlayers(0) == 0; }));
    std::vector<BanEntry> bans;
    ASSERT_TRUE(LoadBanList((Dir + "bans.dat").c_str(), bans));
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_STREQ(bans[0].Identifier, "ID-B");
    EXPECT_STREQ(bans[0].Name, "Bravo");

    // The banned identifier stays out, of this server and of the next one that reads the list.
    // He is told he is banned.
    Texts.clear();
    ASSERT_TRUE(b->Connect(-1, "", "127.0.0.1", server->Net.Port()));
    ASSERT_TRUE(Pump({server.get(), b.get()}, [&] { return HasText("mpc_banned"); }));
    EXPECT_FALSE(HasText("mpc_cantconnect"));
    server.reset();
    Texts.clear();
    auto next = StartServer(true);
    ASSERT_TRUE(b->Connect(-1, "", "127.0.0.1", next->Net.Port()));
    ASSERT_TRUE(Pump({next.get(), b.get()}, [&] { return HasText("mpc_banned"); }));
    // The kicked one may come back.
    ASSERT_TRUE(Join(*a, *next, "Alpha"));
}

TEST_F(Session, TeamRequestsFollowTheRules)
{
    auto server = StartServer(true);
    GameDesc& g = server->Block.Game;
    g.Teams[1].Number = 1;  // teamed, nobody may leave it
    std::strcpy(g.Teams[1].Name, "Reef");
    g.Teams[1].Race = 7;
    g.Teams[2].Number = 2;  // one player, with a race and budget of his own
    g.Teams[2].Individual = 1;
    g.Teams[2].MaxPlayers = 1;
    g.Teams[2].TeamChangeEnabled = 5.0f;
    g.Teams[2].AvailShipValue = 900;
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));

    auto request = [&](GClient& c, uint32_t named, int team) {
        c.LastResult = -1;
        MessageWriter w(msg::Team);
        w.U32(named).U8(uint8_t(team));
        c.Send(w.Data(), w.Size());
        Pump(
            {server.get(), a.get(), b.get()}, [&] { return c.LastResult != -1; }, 1500);
        return c.LastResult;
    };
    EXPECT_EQ(request(*a, a->Own.PlayerId, 7), ResultInvalid);  // no such team
    EXPECT_EQ(request(*a, a->Own.PlayerId, 3), ResultInvalid);  // a disabled team
    EXPECT_EQ(request(*a, a->Own.PlayerId, 2), ResultDone);
    EXPECT_EQ(request(*a, a->Own.PlayerId, 2), ResultDone);  // the team it has: nothing changes
    EXPECT_EQ(request(*b, b->Own.PlayerId, 2), ResultTeamFull);
    EXPECT_EQ(request(*b, b->Own.PlayerId, 1), ResultDone);
    EXPECT_EQ(request(*b, b->Own.PlayerId, 2), ResultNoTeamChange);

    const PlayerSlot* alpha = server->FindPlayer(a->Own.PlayerId);
    EXPECT_EQ(alpha->Team, 2);
    EXPECT_EQ(alpha->Race, 50);
    EXPECT_EQ(alpha->AvailShipValue, 900);
    EXPECT_EQ(server->GetAvailShipValue(a->Own.PlayerId), 900);
    EXPECT_EQ(server->FindPlayer(b->Own.PlayerId)->Race, 7);
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->FindPlayer(a->Own.PlayerId)->Team == 2; }));

    // A request in another player's name changes nothing and gets no answer.
    a->LastResult = -1;
    MessageWriter w(msg::Team);
    w.U32(b->Own.PlayerId).U8(0);
    a->Send(w.Data(), w.Size());
    Frames({server.get(), a.get(), b.get()}, 50);
    EXPECT_EQ(server->FindPlayer(b->Own.PlayerId)->Team, 1);
    EXPECT_EQ(a->LastResult, -1);

    // Leaving the individual team frees its race for the next player.
    EXPECT_EQ(request(*a, a->Own.PlayerId, 0), ResultDone);
    EXPECT_EQ(server->IndividualRace[0], 0);
}

TEST_F(Session, LocalNetworkListFindsAndForgetsTheServer)
{
    auto server = StartServer(true);
    auto c = NewClient("ID-C");
    c->EnumPort = server->Net.Port();
    ASSERT_TRUE(c->BrowseHosts(BrowseLocal, true));
    ASSERT_TRUE(Pump({server.get(), c.get()}, [&] { return c->HostCount() == 1; }));
    HostEntry e = c->Hosts()[0];
    EXPECT_STREQ(e.Info.HostName, "Loop Host");
    EXPECT_STREQ(e.Info.HostDescr, "a server on this machine");
    EXPECT_EQ(e.Info.Version, GameVersion);
    EXPECT_EQ(e.Info.Dedicated, 1);
    EXPECT_EQ(e.Info.CurrentPlayers, 0);  // the dedicated server's own player does not count
    EXPECT_EQ(e.Port, server->Net.Port());
    EXPECT_EQ(e.Info.Instance, server->Net.GetAppDesc().Instance);

    // The same sources again keep the list.
    ASSERT_TRUE(c->BrowseHosts(BrowseLocal, false));
    EXPECT_EQ(c->HostCount(), 1u);
    // Joining from the list.
    std::strcpy(Settings.Multiplay_PlayerName, "Lister");
    ASSERT_TRUE(c->Connect(0, "", nullptr, 0));
    ASSERT_TRUE(Pump({server.get(), c.get()}, [&] { return c->FindPlayer(c->Own.PlayerId) != nullptr; }));
    c->Leave();

    // Once the server is gone, its entry runs out within two one-second ticks.
    ASSERT_TRUE(c->BrowseHosts(BrowseLocal, true));
    ASSERT_TRUE(Pump({server.get(), c.get()}, [&] { return c->HostCount() == 1; }));
    server.reset();
    ASSERT_TRUE(Pump({c.get()}, [&] { return c->HostCount() == 0; }));
}

TEST_F(Session, GamesLaunchRunOutAndAreAborted)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ServerInfo game;
    game.Name = "duel";
    game.Desc.Teams[1].Number = 1;
    std::strcpy(game.Desc.Teams[1].Name, "Reef");
    game.Desc.Teams[1].TeamChangeEnabled = 1.0f;
    game.Desc.PrepareTime = 0.5f;
    game.Desc.Duration = 1.0f;
    game.Desc.JumpInTime = 2.0f;

    // A battle that cannot be started leaves the game unlaunched.
    NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return false; };
    EXPECT_FALSE(server->LaunchGame(game));
    EXPECT_EQ(server->Block.Game.GameState, GameNone);
    EXPECT_FALSE(server->IsActive());

    // The only team is team 1: every player joins it; its race is drawn for it.
    NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
    ASSERT_TRUE(server->LaunchGame(game));
    EXPECT_TRUE(server->IsActive());
    EXPECT_EQ(server->Block.Game.Teams[1].Race, 50);
    EXPECT_EQ(server->FindPlayer(a->Own.PlayerId)->Team, 1);
    EXPECT_EQ(server->Published.GameState, GameRunning);
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameRunning; }));

    // The prepare time runs first, then the duration ends the game; the jump-in time ran with it.
    ASSERT_TRUE(Pump(
        {server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameFinished; }, 200));
    EXPECT_LE(server->Block.Game.JumpInTime, 1.05f);
    EXPECT_GT(server->Block.Game.JumpInTime, 0.9f);
    // Aborting a finished game tells nobody it was cancelled.
    server->AbortGame();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameNone; }));
    EXPECT_FALSE(HasText("mpc_gamecancelled"));
    EXPECT_EQ(server->FindPlayer(a->Own.PlayerId)->Team, 0);

    // Aborting a running one does.
    ASSERT_TRUE(server->LaunchGame(game));
    server->AbortGame();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return HasText("mpc_gamecancelled"); }));
    EXPECT_EQ(a->Block.Game.GameState, GameNone);
}

// The last scores come in the same batch as the game's end: the results hold them, on the server and
// on every client, and stay until the screens have shown them, past the game's reset.
TEST_F(Session, AGamesEndAndItsResultsReachEveryClient)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    int ended = 0;
    NetFlow.GameEnded = [&] { ++ended; };
    NetFlow.LaunchBattle = [](GServer&, const ServerInfo&) { return true; };
    ServerInfo game;
    game.Name = "duel";
    std::strcpy(game.Desc.GameName, "Duel at Kess");
    for (int t : {1, 2})
        game.Desc.Teams[t].Number = t;
    ASSERT_TRUE(server->LaunchGame(game));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()},
                     [&] { return a->Block.Game.GameState == GameRunning && b->Block.Game.GameState == GameRunning; }));
    EXPECT_FALSE(a->ResultsPending);

    PlayerSlot& alpha = server->Block.Slots[server->FindPlayerIndex(a->Own.PlayerId)];
    alpha.Team = 1;
    alpha.Kills = 3;
    alpha.Gain = 250.5f;
    server->Block.Slots[server->FindPlayerIndex(b->Own.PlayerId)].Team = 2;
    server->Block.Game.Teams[1].Kills = 3;
    server->Block.Game.Teams[1].Gain = 250.5f;
    server->Block.Game.WinnerTeam = 1;
    server->Block.Game.WinnerPlayer = a->Own.PlayerId;
    server->EndGame();
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return a->ResultsPending && b->ResultsPending; }));
    EXPECT_TRUE(server->ResultsPending);
    EXPECT_EQ(ended, 3);
    for (GNetBase* x :
         {static_cast<GNetBase*>(server.get()), static_cast<GNetBase*>(a.get()), static_cast<GNetBase*>(b.get())}) {
        const GameResults& r = x->LastResults;
        EXPECT_EQ(r.GameName, "Duel at Kess");
        EXPECT_EQ(r.WinnerTeam, 1);
        EXPECT_EQ(r.WinnerPlayer, a->Own.PlayerId);
        EXPECT_EQ(r.TeamKills[1], 3);
        EXPECT_EQ(r.TeamGain[1], 250.5f);
        ASSERT_EQ(r.Players.size(), 2u);
        EXPECT_EQ(r.Players[0].Name, "Alpha");
        EXPECT_EQ(r.Players[0].Kills, 3);
        EXPECT_EQ(r.Players[0].Gain, 250.5f);
        EXPECT_EQ(r.Players[1].Team, 2);
    }
    // The game's reset leaves the results for the screens.
    server->AbortGame();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState == GameNone; }));
    EXPECT_TRUE(a->ResultsPending);
    EXPECT_EQ(a->LastResults.WinnerTeam, 1);
    EXPECT_EQ(ended, 3);
}

TEST_F(Session, TheHostsOwnPlayerPlaysHisTeamsRaceInTheRunningBattle)
{
    // A host playing from the screens, and a client: each of the free-for-all's players gets a race of
    // his own once the game runs; only the host's is the race its battle shows.
    std::strcpy(Settings.Multiplay_PlayerName, "Hosta");
    auto server = StartServer(false);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return server->FindPlayer(server->Own.PlayerId) != nullptr; }));
    TScene battle;
    bool launched = false;
    std::vector<int> shown;
    NetFlow.LaunchBattle = [&](GServer&, const ServerInfo&) { return launched = true; };
    NetFlow.BattleScene = [&]() -> TScene* { return launched ? &battle : nullptr; };
    NetFlow.SelectBattleRace = [&](int race) { shown.push_back(race); };
    ServerInfo game;
    game.Desc.Teams[1].Number = 1;
    game.Desc.Teams[1].Individual = 1;
    ASSERT_TRUE(server->LaunchGame(game));
    const PlayerSlot* host = server->FindPlayer(server->Own.PlayerId);
    const PlayerSlot* alpha = server->FindPlayer(a->Own.PlayerId);
    ASSERT_TRUE(host && alpha);
    ASSERT_EQ(host->Team, 1);
    ASSERT_GE(host->Race, 50);
    EXPECT_NE(alpha->Race, host->Race);
    EXPECT_EQ(shown, std::vector<int>{host->Race});
    // Outside a battle nothing is shown: the team leaves and joins again while the battle is gone.
    launched = false;
    server->Block.Game.Teams[1].TeamChangeEnabled = 1.0f;
    ASSERT_EQ(server->HandleTeam(server->Own.PlayerId, 0, false), ResultDone);
    ASSERT_EQ(server->HandleTeam(server->Own.PlayerId, 1, false), ResultDone);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Session, RecordedClientReplaysFromItsBattleOnwards)
{
    const std::string record = Dir + "client.rec";
    {
        auto server = StartServer(true);
        auto a = NewClient("ID-A");
        std::strcpy(Settings.Multiplay_PlayerName, "Alpha");
        ASSERT_TRUE(a->Connect(-1, "", "127.0.0.1", server->Net.Port()));
        a->RecordState = Recording;  // connecting leaves any session first, which stops a recording
        a->RecordName = record;
        ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->FindPlayer(a->Own.PlayerId) != nullptr; }));
        // What the recorded client sent (its join of the battle) marks where the replay begins.
        MessageWriter join(msg::JoinBattle);
        join.U32(a->Own.PlayerId);
        a->Send(join.Data(), join.Size());
        server->Block.Game.WinnerTeam = 3;
        server->SendSessionState(0);
        ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.WinnerTeam == 3; }));
        Frames({server.get(), a.get()}, 10);
        server->Block.Game.WinnerPlayer = 7;
        server->SendSessionState(0);
        ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.WinnerPlayer == 7; }));
        a->RecordState = RecordOff;
    }
    auto replay = std::make_unique<GClient>();
    ASSERT_TRUE(replay->Replay(record.c_str()));
    EXPECT_EQ(replay->ConnState, ConnConnected);
    EXPECT_EQ(replay->RecordState, Replaying);
    // Everything up to the join was applied at once: the slot is there, the later change is not yet.
    ASSERT_EQ(replay->CountTeamPlayers(0), 1);
    EXPECT_EQ(replay->Block.Game.WinnerTeam, 0);
    ASSERT_TRUE(Pump(
        {replay.get()}, [&] { return replay->Block.Game.WinnerTeam == 3; }, 500));
    EXPECT_EQ(replay->Block.Game.WinnerPlayer, 0u);  // later in the record
    // At the end of the record the client leaves.
    ASSERT_TRUE(Pump(
        {replay.get()}, [&] { return replay->ConnState == ConnIdle; }, 500));
}

TEST_F(Session, ClientEntersTheBattleWhileTheGameRuns)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    int joins = 0, attempts = 0, leaves = 0, lobbies = 0;
    bool ready = false;
    NetFlow.JoinBattle = [&](GClient&) {
        ++attempts;
        return ready && ++joins > 0;
    };
    NetFlow.LeaveBattle = [&](GClient&) { ++leaves; };
    NetFlow.ShowLobby = [&] { ++lobbies; };
    std::vector<int> shown;
    NetFlow.SelectBattleRace = [&](int race) { shown.push_back(race); };
    ServerInfo game;
    game.Desc.Teams[1].Number = 1;
    // A battle that cannot be built here: the player is told once and stays in the lobby for that game.
    ASSERT_TRUE(server->LaunchGame(game));
    Frames({server.get(), a.get()}, 20);
    EXPECT_FALSE(a->InBattle);
    EXPECT_EQ(attempts, 1) << "not tried again every frame";
    EXPECT_EQ(lobbies, 1);
    EXPECT_EQ(std::count(Texts.begin(), Texts.end(), std::string("mpc_battlefailed")), 1);
    server->AbortGame();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->Block.Game.GameState != GameRunning; }));
    shown.clear();
    // The next game is tried afresh.
    ready = true;
    ASSERT_TRUE(server->LaunchGame(game));
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return a->InBattle; }));
    Frames({server.get(), a.get()}, 10);
    EXPECT_EQ(joins, 1);
    // The battle entered shows the side of the player's race (the team's, given at the launch).
    const PlayerSlot* alpha = a->FindPlayer(a->Own.PlayerId);
    ASSERT_NE(alpha, nullptr);
    EXPECT_GE(alpha->Race, 50);
    EXPECT_EQ(shown, std::vector<int>{alpha->Race});
    server->EndGame();
    ASSERT_TRUE(Pump({server.get(), a.get()}, [&] { return !a->InBattle; }));
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(a->Block.Game.GameState, GameFinished);
}

TEST_F(Session, ConnectionThatNeverCompletesIsRetried)
{
    // A port that takes datagrams and never answers.
    ENetSocket silent = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress at{0, 0};
    enet_address_set_host_ip(&at, "127.0.0.1");
    ASSERT_EQ(enet_socket_bind(silent, &at), 0);
    ASSERT_EQ(enet_socket_get_address(silent, &at), 0);

    auto c = NewClient("ID-C");
    ASSERT_TRUE(c->Connect(-1, "", "127.0.0.1", at.port));
    EXPECT_EQ(c->ConnState, ConnPending);
    c->Update(1.0f);
    EXPECT_EQ(c->ConnState, ConnConnecting);
    EXPECT_EQ(c->ConnectedHost, "127.0.0.1:" + std::to_string(at.port));
    // Twenty seconds without an answer: cancelled, counted, and tried again ten seconds later.
    for (int i = 0; i < 19; ++i)
        c->Update(1.0f);
    EXPECT_EQ(c->ConnState, ConnConnecting);
    c->Update(1.0f);
    EXPECT_EQ(c->ConnState, ConnPending);
    EXPECT_EQ(c->ConnectAttempts, 1);
    for (int i = 0; i < 9; ++i)
        c->Update(1.0f);
    EXPECT_EQ(c->ConnState, ConnPending);
    c->Update(1.0f);
    EXPECT_EQ(c->ConnState, ConnConnecting);
    EXPECT_TRUE(Texts.empty());
    c->Leave();
    EXPECT_EQ(c->ConnState, ConnIdle);
    enet_socket_destroy(silent);
}
