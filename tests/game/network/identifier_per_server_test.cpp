// What a server receives as a player's identifier, through the game's servers and client over
// loopback: one identifier for each server's key (its own, again after both sides restart), the same
// whichever way the player reaches the server, so a ban holds on every road; one server's copy
// replayed on another is a stranger there; and a machine that relays another server's proof to the
// player gets a hello it cannot read, which that server takes from no other connection.
#include <enet/enet.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/network/master_client.h"
#include "master_peer.h"
#include "net_fixture.h"
#include "raw_player.h"

using IdentifierPerServer = NetFixture;
using ulvax::test::RawPlayer;

namespace {

// The player's key for these tests (none drawn, none written).
void UseFixedPlayerKey()
{
    for (size_t i = 0; i < sizeof Settings.Multiplay_PlayerKey; ++i)
        Settings.Multiplay_PlayerKey[i] = uint8_t(0xA0 + i);
}

}  // namespace

namespace {

// The identifier the server admitted the player under; "" when he is not its player.
std::string AdmittedAs(GServer& server, uint32_t player)
{
    const int index = server.FindPlayerIndex(player);
    std::lock_guard<std::mutex> hold(server.SessionLock);
    return index < 0 ? std::string() : std::string(server.Admission[index].Identifier);
}

// The player's slot on the server that is not the client's (the raw player's), or 0.
uint32_t OtherPlayer(const GServer& server, uint32_t own)
{
    for (const PlayerSlot& slot : server.Block.Slots)
        if (slot.State != SlotFree && slot.PlayerId != server.Own.PlayerId && slot.PlayerId != own)
            return slot.PlayerId;
    return 0;
}

}  // namespace

TEST_F(IdentifierPerServer, TwoServersSeeTwoIdentifiersAndOnesCopyIsAStrangerOnTheOther)
{
    // An internet server keeps an identifier held from another address for its holder; its master
    // server is not there (the host keeps trying).
    Settings.Multiplay_HostInternet = 1;
    std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
    Settings.Multiplay_MasterServerPort = 9;
    UseFixedPlayerKey();
    const auto start = [&](const char* identifier) {
        auto s = std::make_unique<GServer>();
        s->ReceiveClock = [] { return Clock.load(); };
        EXPECT_TRUE(ulvax::test::StartLoopbackServer(*s, Dir + identifier + "_bans.dat", true, identifier));
        return s;
    };
    // The player joins the server from the local network's list (its row names it by its listed
    // identifier) and leaves again; the identifier the server admitted him under.
    const auto joinFromTheList = [&](GClient& c, GServer& s) {
        c.EnumPort = s.Net.Port();
        EXPECT_TRUE(c.BrowseHosts(BrowseLocal, true));
        EXPECT_TRUE(Pump({&s, &c}, [&] { return c.HostCount() == 1; }));
        std::strcpy(Settings.Multiplay_PlayerName, "Real");
        EXPECT_TRUE(c.Connect(0, "", nullptr, 0));
        EXPECT_TRUE(Pump({&s, &c}, [&] { return c.FindPlayer(c.Own.PlayerId) != nullptr; }));
        return AdmittedAs(s, c.Own.PlayerId);
    };

    auto a = start("HOST-A");
    auto b = start("HOST-B");
    auto player = std::make_unique<GClient>();
    player->BroadcastTargets = {"127.0.0.1"};
    ASSERT_TRUE(player->Init());
    const std::string onA = joinFromTheList(*player, *a);
    player->Leave();
    const std::string onB = joinFromTheList(*player, *b);
    player->Leave();
    EXPECT_EQ(onA.compare(0, 5, "ULVX-"), 0) << onA;
    EXPECT_EQ(onB.compare(0, 5, "ULVX-"), 0) << onB;
    EXPECT_NE(onA, onB) << "one identifier for each server";
    Frames({a.get(), b.get(), player.get()}, 10);

    // Both sides start again (the server on another port): the same identifier there.
    a.reset();
    player.reset();
    a = start("HOST-A");
    player = std::make_unique<GClient>();
    player->BroadcastTargets = {"127.0.0.1"};
    ASSERT_TRUE(player->Init());
    EXPECT_EQ(joinFromTheList(*player, *a), onA) << "the server's own identifier after restarts";
    player->Leave();

    // A's operator replays what A holds of the player on B, from another address: B takes it for a
    // stranger's. The player joins B beside him (his identifier there is not held), and B's ban of
    // the copy keeps only the copy out.
    RawPlayer copy("127.0.0.2", b->Net.Port(), onA);
    ASSERT_TRUE(Pump({b.get()}, [&] {
        copy.Service();
        return copy.Welcome != -1;
    }));
    EXPECT_EQ(copy.Welcome, 0);
    EXPECT_EQ(joinFromTheList(*player, *b), onB);
    EXPECT_TRUE(Texts.empty()) << Texts.front();
    const uint32_t copied = OtherPlayer(*b, player->Own.PlayerId);
    ASSERT_NE(copied, 0u);
    ASSERT_TRUE(b->BanPlayer(copied));
    player->Leave();
    Frames({b.get(), player.get()}, 10);
    EXPECT_EQ(joinFromTheList(*player, *b), onB);
    EXPECT_TRUE(Texts.empty()) << Texts.front();
    copy.Service();
}

// Banned after joining from the local search's list, the player is refused when he types the server's
// address; banned after joining by address, he is refused from the list. His identifier there is one
// on both roads: the keyed hash of his key and the server's key.
TEST_F(IdentifierPerServer, ABanHoldsWhicheverWayThePlayerReachesTheServer)
{
    UseFixedPlayerKey();
    std::strcpy(Settings.Multiplay_PlayerName, "Roamer");
    auto player = std::make_unique<GClient>();
    player->BroadcastTargets = {"127.0.0.1"};
    ASSERT_TRUE(player->Init());
    struct Road {
        const char* Name;
        bool FromTheList;
    };
    const Road list{"the list", true}, typed{"a typed address", false};
    const auto join = [&](GServer& s, const Road& road) {
        Texts.clear();
        if (road.FromTheList) {
            player->EnumPort = s.Net.Port();
            EXPECT_TRUE(player->BrowseHosts(BrowseLocal, true));
            EXPECT_TRUE(Pump({&s, player.get()}, [&] { return player->HostCount() == 1; }));
            EXPECT_TRUE(player->Connect(0, "", nullptr, 0));
        } else {
            EXPECT_TRUE(player->Connect(-1, "", "127.0.0.1", s.Net.Port()));
        }
        return Pump({&s, player.get()},
                    [&] { return player->FindPlayer(player->Own.PlayerId) || HasText("mpc_banned"); });
    };
    for (const auto& [banned, tried] : {std::pair{list, typed}, std::pair{typed, list}}) {
        const std::string name = std::string("HOST-BANS-") + banned.Name;
        SCOPED_TRACE(std::string("banned from ") + banned.Name + ", then by " + tried.Name);
        auto server = std::make_unique<GServer>();
        server->ReceiveClock = [] { return Clock.load(); };
        ASSERT_TRUE(ulvax::test::StartLoopbackServer(*server, Dir + name + ".dat", true, name.c_str()));
        ASSERT_TRUE(join(*server, banned));
        const int index = server->FindPlayerIndex(player->Own.PlayerId);
        ASSERT_GE(index, 0);
        std::string identifier;
        {
            std::lock_guard<std::mutex> hold(server->SessionLock);
            identifier = server->Admission[index].Identifier;
        }
        EXPECT_EQ(identifier, PlayerIdentifierFor(CurrentPlayerSecret(), server->Key->Public()));
        ASSERT_TRUE(server->BanPlayer(player->Own.PlayerId));
        ASSERT_TRUE(Pump({server.get(), player.get()}, [&] { return HasText("mpc_banned"); }));
        ASSERT_TRUE(join(*server, tried));
        EXPECT_TRUE(HasText("mpc_banned"));
        EXPECT_EQ(player->FindPlayer(player->Own.PlayerId), nullptr);
        player->Leave();
        Frames({server.get(), player.get()}, 5);
    }
}

namespace {

// A machine at an address of its own that passes another server's proof on: it asks that server
// for the challenge the player asked of it (from its own socket) and hands the answer back, then takes
// the player's connection and keeps his hello.
struct RelayingFake {
    ulvax::test::RawHost Front{"127.0.0.1", 2};
    ulvax::test::RawHost Upstream{"127.0.0.1", 1};
    ENetAddress Server{};
    std::vector<uint8_t> Hello;
    static inline RelayingFake* Running = nullptr;

    explicit RelayingFake(uint16_t serverPort) : Server(ulvax::test::Loopback("127.0.0.1", serverPort))
    {
        Running = this;
        Front.Host->intercept = Relay;
    }
    ~RelayingFake() { Running = nullptr; }
    uint16_t Port() const
    {
        ENetAddress at{};
        enet_socket_get_address(Front.Host->socket, &at);
        return at.port;
    }
    static int ENET_CALLBACK Relay(ENetHost* host, ENetEvent*)
    {
        platform::net::Nonce nonce{};
        if (!Running || !platform::net::wire::ReadChallengeRequest(host->receivedData, host->receivedDataLength, nonce))
            return 0;
        const std::vector<uint8_t> request(host->receivedData, host->receivedData + host->receivedDataLength);
        ENetBuffer out{const_cast<uint8_t*>(request.data()), request.size()};
        enet_socket_send(Running->Upstream.Host->socket, &Running->Server, &out, 1);
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(Running->Upstream.Host->socket, &wait, 500) == 0 && (wait & ENET_SOCKET_WAIT_RECEIVE)) {
            uint8_t answer[platform::net::wire::MaxChallengeAnswerSize];
            ENetAddress from{};
            ENetBuffer in{answer, sizeof answer};
            const int got = enet_socket_receive(Running->Upstream.Host->socket, &from, &in, 1);
            if (got > 0) {
                ENetBuffer back{answer, size_t(got)};
                enet_socket_send(host->socket, &host->receivedAddress, &back, 1);
            }
        }
        return 1;
    }
    void Service()
    {
        ENetEvent ev;
        while (enet_host_service(Front.Host, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (ev.channelID == platform::net::ControlChannel && Hello.empty())
                    Hello.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
    }
};

}  // namespace

// The player types the fake's address; the fake relays the real server's proof. The player's hello
// reaches the fake sealed to the real server's key: his identifier for that server is nowhere in it,
// the fake's own key does not open it, and the real server refuses it from another connection.
TEST_F(IdentifierPerServer, AFakeThatRelaysAnotherServersProofGetsNoIdentifierOfThatServer)
{
    UseFixedPlayerKey();
    auto real = StartServer(true);
    RelayingFake fake(real->Net.Port());
    ASSERT_NE(fake.Front.Host, nullptr);
    auto player = std::make_unique<GClient>();
    ASSERT_TRUE(player->Init());
    std::strcpy(Settings.Multiplay_PlayerName, "Trusting");
    ASSERT_TRUE(player->Connect(-1, "", "127.0.0.1", fake.Port()));
    ASSERT_TRUE(Pump({real.get(), player.get()}, [&] {
        fake.Service();
        return !fake.Hello.empty();
    }));
    player->Leave();

    const std::string identifier = PlayerIdentifierFor(CurrentPlayerSecret(), real->Key->Public());
    const std::string seen(fake.Hello.begin(), fake.Hello.end());
    EXPECT_TRUE(platform::net::wire::IsSealedHello(fake.Hello.data(), fake.Hello.size()));
    EXPECT_EQ(seen.find(identifier), std::string::npos);
    EXPECT_EQ(seen.find(identifier.substr(5)), std::string::npos);
    platform::net::wire::Hello opened;
    EXPECT_FALSE(platform::net::wire::ReadSealedHello(fake.Hello.data(), fake.Hello.size(),
                                                      ulvax::test::TestKey("FAKE"), opened));

    // Its operator replays it on the real server from a machine of his: refused, and the real server
    // admits nobody under the player's identifier.
    ulvax::test::RawHost replayer("127.0.0.8", 1);
    platform::net::wire::ChallengeAnswer own;
    ASSERT_TRUE(ulvax::test::FetchChallenge(replayer.Host, ulvax::test::Loopback("127.0.0.1", real->Net.Port()), own));
    ENetPeer* peer = enet_host_connect(replayer.Host, &fake.Server, platform::net::SessionChannels, own.Token);
    ASSERT_NE(peer, nullptr);
    int welcome = -1;
    ASSERT_TRUE(Pump({real.get()}, [&] {
        ENetEvent ev;
        while (enet_host_service(replayer.Host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                enet_peer_send(peer, platform::net::ControlChannel,
                               enet_packet_create(fake.Hello.data(), fake.Hello.size(), ENET_PACKET_FLAG_RELIABLE));
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                uint32_t code = 0;
                platform::net::PlayerId id = 0;
                if (platform::net::wire::ReadWelcome(ev.packet->data, ev.packet->dataLength, code, id))
                    welcome = int(code);
                enet_packet_destroy(ev.packet);
            }
        }
        return welcome != -1;
    }));
    EXPECT_NE(welcome, 0);
    std::lock_guard<std::mutex> hold(real->SessionLock);
    for (const AdmissionEntry& a : real->Admission)
        EXPECT_NE(std::string(a.Identifier), identifier);
}

// A row names the server it lists by its key's identity: when another server answers at the row's
// address (the listed one gone, another started on its port), the join ends before the player says
// anything, and he reads that the server there is not the one listed.
TEST_F(IdentifierPerServer, ARowsServerMustProveTheRowsKey)
{
    UseFixedPlayerKey();
    auto other = StartServer(true);
    auto player = NewClient("");
    player->Identifier.clear();
    player->LastSources = BrowseInternet;
    HostInfo row;
    SetField(row.Identifier, ulvax::test::TestIdentity("HOST-LISTED").c_str());
    SetField(row.HostText, "127.0.0.1");
    row.Port = other->Net.Port();
    SetField(row.HostName, "Listed Host");
    player->AddHost(1, row, NeverTime);
    ASSERT_EQ(player->HostCount(), 1u);
    Texts.clear();
    ASSERT_TRUE(player->Connect(0, "", nullptr, 0));
    ASSERT_TRUE(Pump({other.get(), player.get()}, [&] { return HasText("mpc_otherserver"); }));
    EXPECT_EQ(player->ConnState, ConnIdle);
    std::lock_guard<std::mutex> hold(other->SessionLock);
    for (const AdmissionEntry& a : other->Admission)
        EXPECT_FALSE(a.Used) << "the server at that address heard nothing";
}
