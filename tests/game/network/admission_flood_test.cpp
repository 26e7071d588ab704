// Honest players beside floods of connects, through the game's server over loopback: a player 100 ms
// away (a delay relay) joins while forged connects pour in from many addresses, and the server and the
// master while connects with valid tokens do, or token requests with his own address from other
// ports; a player joins while thirty addresses keep making connections that never say hello; a
// player who crashed comes back at once from a new port of the same address, also to a full server.
// And what another address may do under a player's identifier: nothing that keeps him out.
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connect_flood.h"
#include "game/network/master_client.h"
#include "master_server.h"
#include "net_fixture.h"
#include "platform/net/net_wire.h"
#include "raw_player.h"
#include "support/delay_relay.h"
#include "support/raw_challenge.h"

using ulvax::test::Loopback;
using ulvax::test::RawHost;
using ulvax::test::RawPlayer;

namespace {

constexpr float FrameStep = 0.02f;

// Frames of the game's clock that also last their time on the wall clock: a player whose datagrams
// take real time (the relay's) gets the seconds the game's clock counts.
bool PumpPaced(std::initializer_list<GNetBase*> sessions, const std::function<bool()>& done, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        for (GNetBase* s : sessions) {
            s->Update(FrameStep);
            if (s->IsServerSession())
                s->FlushBatches();
        }
        if (done())
            return true;
        std::this_thread::sleep_until(end);
    }
    return done();
}

bool HoldsNamedSlot(GClient& c, const std::string& name)
{
    const PlayerSlot* own = c.FindPlayer(c.Own.PlayerId);
    return own && own->Name == name;
}

int OccupiedSlots(const GServer& s)
{
    int n = 0;
    for (const PlayerSlot& slot : s.Block.Slots)
        n += slot.State != SlotFree && slot.PlayerId != s.Own.PlayerId;
    return n;
}

// The settings of an internet server whose master server is not there (the host keeps trying).
void HostOnTheInternet()
{
    Settings.Multiplay_HostInternet = 1;
    std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
    Settings.Multiplay_MasterServerPort = 9;
}

}  // namespace

class AdmissionFlood : public NetFixture {
protected:
    // A flood of connects (made for a port by makeFlood, sent at the rate a second) runs against the
    // game's server, then against the master server with a listed host, for leadFrames (of 20 ms)
    // before a player 50 ms away each way (from an address of his own) joins the server within 100
    // frames (2 s), and a browser as far away gets the master's list within 2 s as well.
    template <class MakeFlood> void DistantJoinsUnder(const MakeFlood& makeFlood, double rate, int leadFrames)
    {
        {
            SCOPED_TRACE("the game's server");
            auto server = StartServer(true);
            auto flood = makeFlood(server->Net.Port());
            ulvax::test::DelayRelay relay(server->Net.Port(), std::chrono::milliseconds(50), "127.0.0.50");
            PumpPaced(
                {server.get()},
                [&] {
                    flood->Keep(rate);
                    return false;
                },
                leadFrames);
            auto far = NewClient("ID-FAR");
            std::strcpy(Settings.Multiplay_PlayerName, "Far");
            ASSERT_TRUE(far->Connect(-1, "", "127.0.0.1", relay.Port()));
            EXPECT_TRUE(PumpPaced(
                {server.get(), far.get()},
                [&] {
                    flood->Keep(rate);
                    return HoldsNamedSlot(*far, "Far");
                },
                100));
            EXPECT_GT(flood->Count(), size_t(rate * 0.5)) << "the flood did not run";
        }
        {
            SCOPED_TRACE("the master server");
            MasterServer directory;
            ASSERT_TRUE(directory.Start("127.0.0.1", 0, true));
            std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
            Settings.Multiplay_MasterServerPort = directory.Port();
            Settings.Multiplay_MasterClientPort = 0;
            Settings.Multiplay_HostInternet = 1;
            auto listed = std::make_unique<GServer>();
            ASSERT_TRUE(ulvax::test::StartLoopbackServer(*listed, Dir + "bans.dat", true, "HOST-NEAR"));
            Settings.Multiplay_HostInternet = 0;
            ASSERT_TRUE(PumpPaced(
                {listed.get()}, [&] { return directory.HostCount() == 1; }, 250));
            auto flood = makeFlood(directory.Port());
            ulvax::test::DelayRelay relay(directory.Port(), std::chrono::milliseconds(50), "127.0.0.50");
            PumpPaced(
                {listed.get()},
                [&] {
                    flood->Keep(rate);
                    return false;
                },
                leadFrames);
            Settings.Multiplay_MasterServerPort = relay.Port();
            auto browser = NewClient("ID-FAR-BROWSER");
            ASSERT_TRUE(browser->BrowseHosts(BrowseInternet, true));
            EXPECT_TRUE(PumpPaced(
                {listed.get(), browser.get()},
                [&] {
                    flood->Keep(rate);
                    return browser->HostCount() == 1;
                },
                100));
            EXPECT_GT(flood->Count(), size_t(rate * 0.5)) << "the flood did not run";
        }
    }
};

// 3,300 connects a second with guessed tokens from 150 addresses; a player 50 ms away each way joins
// within 100 frames (2 s).
TEST_F(AdmissionFlood, ADistantPlayerJoinsUnderForgedConnectsFromManyAddresses)
{
    auto server = StartServer(true);
    ulvax::test::ConnectFlood flood(server->Net.Port(), 100, 150);
    ASSERT_EQ(flood.Addresses(), 150u);
    ulvax::test::DelayRelay relay(server->Net.Port(), std::chrono::milliseconds(50), "127.0.0.50");
    constexpr double Rate = 3300.0;
    PumpPaced(
        {server.get()},
        [&] {
            flood.Keep(Rate);
            return false;
        },
        25);
    auto far = NewClient("ID-FAR");
    std::strcpy(Settings.Multiplay_PlayerName, "Far");
    ASSERT_TRUE(far->Connect(-1, "", "127.0.0.1", relay.Port()));
    EXPECT_TRUE(PumpPaced(
        {server.get(), far.get()},
        [&] {
            flood.Keep(Rate);
            return HoldsNamedSlot(*far, "Far");
        },
        100));
    EXPECT_GT(flood.Count(), size_t(Rate * 0.5)) << "the flood did not run";
}

// Thirty addresses, each holding eight connections that never say hello and making a new one every
// frame in place of its oldest; a player joins within 100 frames.
TEST_F(AdmissionFlood, AnHonestPlayerJoinsBesideSilentConnectionsFromThirtyAddresses)
{
    auto server = StartServer(true);
    ulvax::test::SilentFlood flood(server->Net.Port(), 40, 30);
    ASSERT_EQ(flood.Addresses(), 30u);
    size_t connected = 0;  // the most connections of the flood that were up at once
    Pump(
        {server.get()},
        [&] {
            flood.Churn();
            connected = std::max(connected, flood.Connected());
            return false;
        },
        50);
    auto a = NewClient("ID-HONEST");
    std::strcpy(Settings.Multiplay_PlayerName, "Honest");
    ASSERT_TRUE(a->Connect(-1, "", "127.0.0.1", server->Net.Port()));
    EXPECT_TRUE(Pump(
        {server.get(), a.get()},
        [&] {
            flood.Churn();
            connected = std::max(connected, flood.Connected());
            return HoldsNamedSlot(*a, "Honest");
        },
        100));
    // The flood was real: connections made all along, and the server took them (some finished their
    // handshakes: past its burst of new connects, an address's connects only take each other's places,
    // mostly before their handshakes end, and on a loaded machine the server's thread may take a
    // frame's connects of every address at once, so how many finish is not the test's to count).
    EXPECT_GE(flood.Made(), 30u * 50u);
    EXPECT_GE(connected, 1u);
}

// A player whose program vanished without a goodbye comes back at once with the same identifier from
// a new port: on an internet server his new connection replaces the silent one (within 3 s: the old
// one must first be silent for 1.5 s). From another address the identifier stays out.
TEST_F(AdmissionFlood, APlayerComesBackAtOnceAfterACrash)
{
    Settings.Multiplay_HostInternet = 1;  // its master server is not there: the host keeps trying
    std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
    Settings.Multiplay_MasterServerPort = 9;
    struct Case {
        const char* Name;
        const char* FirstFrom;  // the crashed connection's address; the new one comes from 127.0.0.1
        bool Replaces;
    };
    const Case cases[] = {{"the same address", "127.0.0.1", true}, {"another address", "127.0.0.2", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto server = StartServer(true);
        const ENetAddress to = Loopback("127.0.0.1", server->Net.Port());
        const std::string identifier = "ID-RETURN" + std::to_string(++n);
        {
            // The first connection: hello, welcome, a slot; then the program is gone.
            RawHost crashed(c.FirstFrom, 1);
            ASSERT_NE(crashed.Host, nullptr);
            platform::net::wire::ChallengeAnswer answer;
            ASSERT_TRUE(ulvax::test::FetchChallenge(crashed.Host, to, answer));
            ENetPeer* peer = enet_host_connect(crashed.Host, &to, platform::net::SessionChannels, answer.Token);
            ASSERT_NE(peer, nullptr);
            ASSERT_TRUE(Pump({server.get()}, [&] {
                crashed.Service();
                return peer->state == ENET_PEER_STATE_CONNECTED;
            }));
            const auto data = EncodeConnectData(identifier, "");
            platform::net::wire::Hello h;
            h.Application = GameApplication;
            h.ConnectData.assign(data.begin(), data.end());
            const auto hello = ulvax::test::HelloAfter(answer, h);
            enet_peer_send(peer, platform::net::ControlChannel,
                           enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
            ASSERT_TRUE(Pump({server.get()}, [&] {
                crashed.Service();
                return OccupiedSlots(*server) == 1;
            }));
        }
        auto back = NewClient(identifier.c_str());
        const std::string name = "Back" + std::to_string(n);
        std::strcpy(Settings.Multiplay_PlayerName, name.c_str());
        ASSERT_TRUE(back->Connect(-1, "", "127.0.0.1", server->Net.Port()));
        const bool joined = PumpPaced(
            {server.get(), back.get()}, [&] { return HoldsNamedSlot(*back, name); }, 150);
        EXPECT_EQ(joined, c.Replaces);
        EXPECT_EQ(OccupiedSlots(*server), 1) << "the old connection's slot and the new one's";
    }
}

// 1,000 connects a second, each with the valid token of its source, from 40 addresses, each with a
// fresh connection ID and never finished: a player 100 ms away joins the game's server within 100
// frames (2 s), and a browser 100 ms away gets the master's list within 2 s as well.
TEST_F(AdmissionFlood, ADistantPlayerJoinsTheServerAndTheMasterUnderTokenCarryingConnectsFromFortyAddresses)
{
    DistantJoinsUnder(
        [](uint16_t port) {
            auto flood = std::make_unique<ulvax::test::TokenFlood>(port, 150, 40);
            EXPECT_EQ(flood->Addresses(), 40u);
            return flood;
        },
        1000.0, 25);
}

// 5,000 addresses connecting in turn, each with the valid token of its source (more addresses than
// the server's table of sources holds, each within its budget of new connects: a connect a second),
// for two seconds before the player comes, then on: the player 100 ms away joins the server, and
// gets the master's list, within 2 s. (Addresses that each connect now and then look alike by their
// budgets, and the oldest connection went first: a distant player's, every time.) The room making at
// 20,000 connects a second from 5,000 addresses, on its own clock, is room_making_test's.
TEST_F(AdmissionFlood, ADistantPlayerJoinsTheServerAndTheMasterUnderTokenCarryingConnectsFromFiveThousandAddresses)
{
    DistantJoinsUnder(
        [](uint16_t port) {
            auto flood = std::make_unique<ulvax::test::ManyAddressTokenFlood>(port, 21, 5000);
            EXPECT_EQ(flood->Addresses(), 5000u);
            return flood;
        },
        5000.0, 100);
}

// 1,000 token requests a second that carry the distant player's address (the relay's, 127.0.0.50)
// from 100 other ports in turn: the player joins the server, and his browser gets the master's list,
// within 2 s (the requests spent the address's budget, and his went unanswered for as long as they
// came).
TEST_F(AdmissionFlood, ADistantPlayerJoinsTheServerAndTheMasterUnderTokenRequestsWithHisAddressFromOtherPorts)
{
    DistantJoinsUnder(
        [](uint16_t port) {
            auto flood = std::make_unique<ulvax::test::PortFlood>(port, "127.0.0.50", 100);
            EXPECT_EQ(flood->Ports(), 100u);
            return flood;
        },
        1000.0, 25);
}

// Forged token requests or search queries, 40,000 a second from random sources (any address of a
// /16, 16 source ports) or from 1,000 forged addresses: a player in the lobby has each chat line
// echoed within 10 frames (0.2 s) all along, and a player 100 ms away joins within 100 frames (2 s).
// The flood keeps its rate all along. (When each forged request bought a signature, the server's
// network thread fell behind the flood and the players' datagrams were lost with the forged ones;
// when the requests shared the players' socket, a network thread that lost its core for a moment
// found the players' datagrams behind thousands of requests.)
TEST_F(AdmissionFlood, PlayersAreServedBesideFortyThousandForgedTokenRequestsOrSearchesASecond)
{
    using Flood = ulvax::test::ForgedRequestFlood;
    struct Case {
        const char* Name;
        Flood::Kind Kind;
        uint32_t Addresses;  // 0: random sources
    };
    const Case cases[] = {
        {"token requests from random sources", Flood::TokenRequests, 0},
        {"token requests from 1,000 addresses", Flood::TokenRequests, 1000},
        {"search queries from random sources", Flood::SearchQueries, 0},
        {"search queries from 1,000 addresses", Flood::SearchQueries, 1000},
    };
    constexpr double Rate = 40000.0;
    constexpr int LeadFrames = 15, JoinFrames = 100, EchoFrames = 10, Echoes = 8;
    // The lobby's echo: its own line back on the lobby client (the hook hears every session).
    const GNetBase *updating = nullptr, *listener = nullptr;
    std::string line;
    bool echoed = false;
    NetFlow.ChatLine = [&](uint32_t, const char* text) {
        echoed = echoed || (updating && updating == listener && line == text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto server = StartServer(true);
        auto lobby = NewClient("ID-LOBBY");
        ASSERT_TRUE(Join(*lobby, *server, "Lobby"));
        auto far = NewClient("ID-FAR");
        ulvax::test::DelayRelay relay(server->Net.Port(), std::chrono::milliseconds(50), "127.0.0.50");
        listener = lobby.get();
        Flood flood(server->Net.Port(), c.Kind, GameApplication, 201, c.Addresses, Rate);
        ASSERT_EQ(flood.Ports(), 16u);
        const auto floodBegan = std::chrono::steady_clock::now();
        int echoes = 0, worstEcho = 0, sentAt = -1, joinedAt = -1;
        for (int frame = 0; frame < LeadFrames + JoinFrames + 2 * EchoFrames; ++frame) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            Tick();
            if (frame == LeadFrames) {
                std::strcpy(Settings.Multiplay_PlayerName, "Far");
                ASSERT_TRUE(far->Connect(-1, "", "127.0.0.1", relay.Port()));
            }
            if (sentAt < 0 && echoes < Echoes) {
                line = "echo " + std::to_string(echoes);
                echoed = false;
                lobby->SendChat(0x80, line.c_str());
                sentAt = frame;
            }
            for (GNetBase* s : {static_cast<GNetBase*>(server.get()), static_cast<GNetBase*>(lobby.get()),
                                static_cast<GNetBase*>(far.get())}) {
                updating = s;
                s->Update(FrameStep);
                if (s->IsServerSession())
                    s->FlushBatches();
            }
            updating = nullptr;
            if (sentAt >= 0)
                worstEcho = std::max(worstEcho, frame - sentAt);
            if (sentAt >= 0 && echoed) {
                ++echoes;
                sentAt = -1;
            }
            if (joinedAt < 0 && frame >= LeadFrames && HoldsNamedSlot(*far, "Far"))
                joinedAt = frame;
            if (joinedAt >= 0 && echoes == Echoes)
                break;
            std::this_thread::sleep_until(end);
        }
        EXPECT_TRUE(joinedAt >= 0 && joinedAt - LeadFrames <= JoinFrames)
            << "the distant player joined after " << joinedAt - LeadFrames << " frames (-1: not at all)";
        EXPECT_EQ(echoes, Echoes) << "echoes heard";
        EXPECT_LE(worstEcho, EchoFrames) << "frames the slowest echo took";
        const double floodSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - floodBegan).count();
        EXPECT_GE(double(flood.Count()), 0.95 * Rate * floodSeconds)
            << "the flood sent " << flood.Count() << " requests in " << floodSeconds << " s";
    }
}

// An imposter on another address joins under a player's identifier and is dropped for malformed
// messages: the player joins at once from his own address; from the imposter's address the
// identifier waits its cool-down.
TEST_F(AdmissionFlood, AnImpostersDropDoesNotKeepThePlayerOut)
{
    auto server = StartServer(true);
    const uint16_t port = server->Net.Port();
    RawPlayer imposter("127.0.0.2", port, "ID-VICTIM");
    ASSERT_TRUE(Pump({server.get()}, [&] {
        imposter.Service();
        return imposter.Welcome == 0 && OccupiedSlots(*server) == 1;
    }));
    for (int i = 0; i < MaxStrikes; ++i)
        imposter.Send({0x07});
    ASSERT_TRUE(Pump({server.get()}, [&] {
        imposter.Service();
        return imposter.Gone;
    }));
    ASSERT_TRUE(Pump({server.get()}, [&] { return OccupiedSlots(*server) == 0; }));

    auto victim = NewClient("ID-VICTIM");
    EXPECT_TRUE(Join(*victim, *server, "Victim"));

    Clock = Clock.load() + DroppedAddressSeconds;  // the imposter's address waited; the identifier there not
    RawPlayer again("127.0.0.2", port, "ID-VICTIM");
    ASSERT_TRUE(Pump({server.get()}, [&] {
        again.Service();
        return again.Welcome != -1;
    }));
    EXPECT_NE(again.Welcome, 0);
    EXPECT_TRUE(HoldsNamedSlot(*victim, "Victim"));
}

// On an internet server an identifier held by a live connection of another address is not taken
// over: the newcomer is told that his identifier is in the game, and the holder stays.
TEST_F(AdmissionFlood, AnIdentifierHeldFromAnotherAddressIsNotTakenOver)
{
    HostOnTheInternet();
    auto server = StartServer(true);
    const uint16_t port = server->Net.Port();
    RawPlayer holder("127.0.0.2", port, "ID-HELD");
    ASSERT_TRUE(Pump({server.get()}, [&] {
        holder.Service();
        return holder.Welcome == 0 && OccupiedSlots(*server) == 1;
    }));
    struct Newcomer : platform::net::ClientHandler {
        std::atomic<int> Completed{0};
        std::atomic<result::Code> Code{0};
        void ConnectComplete(result::Code code) override
        {
            Code = code;
            Completed = 1;
        }
        void EnumResponse(const platform::net::AppDesc&, const NetAddress&, uint32_t) override { }
        void Receive(const uint8_t*, size_t) override { }
        void TerminateSession() override { }
    } newcomer;
    platform::net::Client net;
    ASSERT_EQ(net.Initialize(&newcomer), 0);
    const auto data = EncodeConnectData("ID-HELD", "");
    ASSERT_TRUE(net.Connect(GameApplication, {}, {"127.0.0.1", port}, "", data.data(), data.size()));
    ASSERT_TRUE(Pump({server.get()}, [&] {
        holder.Service();
        return newcomer.Completed == 1;
    }));
    EXPECT_EQ(newcomer.Code, RefusedIdentifierInUse);
    Frames({server.get()}, 10);
    holder.Service();
    EXPECT_FALSE(holder.Gone);
    EXPECT_EQ(OccupiedSlots(*server), 1);
}

// A full internet server (most players 2): a player whose program vanished comes back at once from a
// new port and takes his own silent connection's place (within 3 s: it must first be silent for
// 1.5 s); a stranger is refused as the server is full, and the other player stays.
TEST_F(AdmissionFlood, APlayerComesBackAtOnceToAFullServer)
{
    HostOnTheInternet();
    Settings.Multiplay_HostMaxPlayers = 2;
    auto server = StartServer(true);
    const uint16_t port = server->Net.Port();
    auto other = NewClient("ID-OTHER");
    ASSERT_TRUE(Join(*other, *server, "Other"));
    {
        RawPlayer crashed("127.0.0.1", port, "ID-CRASHED");
        ASSERT_TRUE(Pump({server.get(), other.get()}, [&] {
            crashed.Service();
            return crashed.Welcome == 0 && OccupiedSlots(*server) == 2;
        }));
    }  // gone without a goodbye
    RawPlayer stranger("127.0.0.3", port, "ID-STRANGER");
    ASSERT_TRUE(Pump({server.get(), other.get()}, [&] {
        stranger.Service();
        return stranger.Welcome != -1;
    }));
    EXPECT_EQ(stranger.Welcome, int(result::PlaySessionFull));

    auto back = NewClient("ID-CRASHED");
    std::strcpy(Settings.Multiplay_PlayerName, "Back");
    ASSERT_TRUE(back->Connect(-1, "", "127.0.0.1", port));
    EXPECT_TRUE(PumpPaced(
        {server.get(), other.get(), back.get()}, [&] { return HoldsNamedSlot(*back, "Back"); }, 150));
    EXPECT_TRUE(HoldsNamedSlot(*other, "Other"));
    EXPECT_EQ(OccupiedSlots(*server), 2);
}
