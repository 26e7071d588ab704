// Hostile peers: a client that floods the server with malformed, truncated, oversized, forged and
// out-of-order messages while two honest clients keep chatting, a server whose enumeration answer
// holds texts longer than their fields, and peers that say hello and leave before they are players.
#include <enet/enet.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "connect_flood.h"
#include "game/network/admission_guard.h"
#include "game/network/master_client.h"
#include "net_fixture.h"
#include "platform/net/net_wire.h"
#include "support/raw_challenge.h"

using Hostile = NetFixture;
using ulvax::test::ConnectFlood;

namespace {

struct RawClient : platform::net::ClientHandler {
    std::atomic<int> Completed{0};
    std::atomic<int> Terminated{0};
    std::atomic<result::Code> Code{0};
    void ConnectComplete(result::Code code) override
    {
        Code = code;
        Completed = 1;
    }
    void EnumResponse(const platform::net::AppDesc&, const NetAddress&, uint32_t) override { }
    void Receive(const uint8_t*, size_t) override { }
    void TerminateSession() override { Terminated = 1; }
};

std::vector<uint8_t> ConnectData(const char* identifier)
{
    std::vector<uint8_t> d(ConnectDataSize, 0);
    d[0] = 0x21;
    std::strncpy(reinterpret_cast<char*>(d.data() + 1), identifier, 29);
    d[31] = uint8_t(GameVersion);
    d[32] = uint8_t(GameVersion >> 8);
    NetScramble(d.data(), d.size());
    return d;
}

// One hostile message of many kinds, drawn from the generator.
std::vector<uint8_t> HostileMessage(std::mt19937& rng, uint32_t self, uint32_t victim)
{
    static const uint16_t types[] = {1,    100,  110,  120,  1000, 1005, 1006, 1021, 2000, 2002, 2004, 2010, 2011,
                                     2012, 2015, 2016, 2018, 2020, 2030, 2050, 2060, 3000, 3002, 3055, 65535};
    std::uniform_int_distribution<int> pick(0, int(std::size(types)) - 1), sizeDraw(0, 80), byte(0, 255);
    const uint16_t type = types[pick(rng)];
    size_t size = size_t(sizeDraw(rng));
    if (byte(rng) < 8)
        size = 4000 + size_t(byte(rng)) * 200;  // oversized
    std::vector<uint8_t> m(std::max<size_t>(size, 2));
    for (uint8_t& b : m)
        b = uint8_t(byte(rng));
    m[0] = uint8_t(type);
    m[1] = uint8_t(type >> 8);
    if (m.size() >= 6) {
        // Often a forged player ID, sometimes its own.
        const uint32_t id = byte(rng) < 128 ? victim : self;
        std::memcpy(m.data() + 2, &id, 4);
    }
    if (type == 1 && m.size() > 4)
        m[2] = 0;  // a batch whose entries are as drawn
    return m;
}

}  // namespace

TEST_F(Hostile, FloodingClientIsDroppedWhileHonestOnesPlayOn)
{
    auto server = StartServer(true);
    auto a = NewClient("ID-A");
    auto b = NewClient("ID-B");
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    const SessionBlock before = server->Block;

    RawClient hostile;
    platform::net::Client raw;
    ASSERT_EQ(raw.Initialize(&hostile), 0);
    const auto data = ConnectData("ID-EVIL");
    ASSERT_TRUE(raw.Connect(GameApplication, {}, {"127.0.0.1", server->Net.Port()}, "", data.data(), data.size()));
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] { return hostile.Completed == 1; }));
    ASSERT_EQ(hostile.Code, 0);
    const uint32_t evil = raw.OwnPlayer();

    // All of it at once, before the server has looked at any; then the honest players chat on.
    std::mt19937 rng(4123);
    int sent = 0, lines = 0;
    size_t heard = 0;
    for (int i = 0; i < 10000; ++i) {
        const auto m = HostileMessage(rng, evil, a->Own.PlayerId);
        sent += raw.Send(m.data(), m.size(), (i & 1) != 0);
    }
    for (int frame = 0; frame < 2000 && lines < 20; ++frame) {
        Tick();
        if (frame % 25 == 0) {  // two lines a second, as a quick typist sends them
            a->SendChat(0x80, ("line " + std::to_string(lines)).c_str());
            ++lines;
        }
        for (GNetBase* s :
             {static_cast<GNetBase*>(server.get()), static_cast<GNetBase*>(a.get()), static_cast<GNetBase*>(b.get())})
            s->Update(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(sent, 10000);
    // Every honest line reaches Bravo (and Alpha, and nobody else speaks for Alpha).
    ASSERT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] {
        heard = 0;
        for (auto& [player, line] : Chat)
            heard += player == a->Own.PlayerId && line.rfind("line ", 0) == 0;
        return heard == 40;
    }));
    ASSERT_TRUE(
        Pump({server.get(), a.get(), b.get()}, [&] { return hostile.Terminated == 1 && !server->FindPlayer(evil); }));
    EXPECT_FALSE(raw.IsConnected());

    // The honest players' slots are as they were: no forged name, team, removal or mute took hold.
    for (uint32_t id : {a->Own.PlayerId, b->Own.PlayerId}) {
        const PlayerSlot* now = server->FindPlayer(id);
        ASSERT_NE(now, nullptr);
        const PlayerSlot& was = before.Slots[server->FindPlayerIndex(id)];
        EXPECT_STREQ(now->Name, was.Name);
        EXPECT_EQ(now->Team, was.Team);
        EXPECT_EQ(now->State, SlotConnected);
        EXPECT_EQ(std::memcmp(now->Muted, was.Muted, sizeof was.Muted), 0);
    }
    EXPECT_TRUE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    // Alpha's copy of the slots catches up with the server's (the last block update may still be on its
    // way when the flood has been dealt with).
    EXPECT_TRUE(Pump({server.get(), a.get(), b.get()}, [&] {
        return std::memcmp(&a->Block.Slots, &server->Block.Slots, sizeof server->Block.Slots) == 0;
    }));
}

TEST_F(Hostile, EnumerationAnswerWithOverLongTextsIsNotListed)
{
    // A server of the game's application whose published description overflows its fields.
    struct Quiet : platform::net::ServerHandler {
        bool IndicateConnect(const uint8_t*, size_t, const std::string&, uint32_t&) override { return false; }
        void CreatePlayer(platform::net::PlayerId, uint32_t, bool) override { }
        void DestroyPlayer(platform::net::PlayerId, uint32_t) override { }
        void Receive(platform::net::PlayerId, const uint8_t*, size_t) override { }
    } quiet;
    platform::net::Server fake;
    platform::net::HostConfig config;
    config.Application = GameApplication;
    config.BindHost = "127.0.0.1";
    config.AnyPort = true;
    ASSERT_EQ(fake.Host(config, &quiet), 0);
    HostInfo info;
    std::strcpy(info.HostName, "fine");
    std::vector<uint8_t> wire;
    WriteHostInfo(info, wire, 0);
    // Lengthen the host name inside the (key 0) wire form to 200 characters: far past its field.
    NetScramble(wire.data(), wire.size());
    const auto at = std::search(wire.begin(), wire.end(), std::begin("fine"), std::begin("fine") + 4);
    ASSERT_NE(at, wire.end());
    wire.insert(at, 196, 'A');
    NetScramble(wire.data(), wire.size());
    fake.SetReservedData(wire.data(), wire.size());

    auto honest = StartServer(true);
    auto c = NewClient("ID-C");
    c->EnumPort = fake.Port();
    ASSERT_TRUE(c->BrowseHosts(BrowseLocal, true));
    Frames({honest.get(), c.get()}, 100);
    EXPECT_EQ(c->HostCount(), 0u);

    c->EnumPort = honest->Net.Port();
    ASSERT_TRUE(c->BrowseHosts(BrowseLocal, true));
    ASSERT_TRUE(Pump({honest.get(), c.get()}, [&] { return c->HostCount() == 1; }));
    EXPECT_STREQ(c->Hosts()[0].Info.HostName, "Loop Host");
}

TEST_F(Hostile, InternetHostRefusesAnIdentifierAlreadyAdmittedElsewhere)
{
    Settings.Multiplay_HostInternet = 1;  // its master server is not there: the host keeps trying
    std::strcpy(Settings.Multiplay_MasterServerIP, "127.0.0.1");
    Settings.Multiplay_MasterServerPort = 9;
    auto server = StartServer(true);
    const auto data = ConnectData("ID-TWIN");
    RawClient first, second;
    platform::net::Client one, two;
    ASSERT_EQ(one.Initialize(&first), 0);
    ASSERT_EQ(two.Initialize(&second), 0);
    ASSERT_TRUE(one.Connect(GameApplication, {}, {"127.0.0.1", server->Net.Port()}, "", data.data(), data.size()));
    ASSERT_TRUE(Pump({server.get()}, [&] { return first.Completed == 1; }));
    EXPECT_EQ(first.Code, 0);
    // The same identifier from another port of this machine while the first connection is still heard
    // from stays out (after waiting ReplaceWait for it to fall silent).
    ASSERT_TRUE(two.Connect(GameApplication, {}, {"127.0.0.1", server->Net.Port()}, "", data.data(), data.size()));
    ASSERT_TRUE(Pump({server.get()}, [&] { return second.Completed == 1; }));
    EXPECT_NE(second.Code, 0);
    EXPECT_EQ(server->CountTeamPlayers(0), 1);
}

namespace {

// A peer that connects, says hello and goes at once, the hello and the disconnect in two datagrams
// right behind each other; its socket's challenge is fetched when the answer holds no token (a token
// and its challenge hold for 30 s at least, and the server hands one address only a few a second).
// False when the connection did not come up.
bool HelloAndDrop(ENetHost* host, uint16_t port, const platform::net::wire::Hello& said,
                  platform::net::wire::ChallengeAnswer& answer)
{
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    if (answer.Token == 0 && !ulvax::test::FetchChallenge(host, to, answer))
        return false;
    const std::vector<uint8_t> hello = ulvax::test::HelloAfter(answer, said);
    ENetPeer* peer = enet_host_connect(host, &to, platform::net::SessionChannels, answer.Token);
    if (!peer)
        return false;
    ENetEvent ev;
    bool up = false;
    for (int i = 0; i < 400 && !up; ++i)
        while (!up && enet_host_service(host, &ev, 5) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(ev.packet);
            up = ev.type == ENET_EVENT_TYPE_CONNECT;
        }
    if (!up) {
        enet_peer_reset(peer);
        return false;
    }
    enet_peer_send(peer, platform::net::ControlChannel,
                   enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host);
    enet_peer_disconnect_now(peer, 0);
    return true;
}

int UsedAdmissions(GServer& s)
{
    std::lock_guard<std::mutex> hold(s.SessionLock);
    int n = 0;
    for (const AdmissionEntry& a : s.Admission)
        n += a.Used;
    return n;
}

}  // namespace

TEST_F(Hostile, HelloAndDropRepeatedLeavesTheSlotsFree)
{
    auto server = StartServer(true);
    const auto data = EncodeConnectData("ID-GHOST", "");
    platform::net::wire::Hello h;
    h.Application = GameApplication;
    h.ConnectData.assign(data.begin(), data.end());
    ENetHost* host = enet_host_create(nullptr, 1, platform::net::SessionChannels, 0, 0);
    ASSERT_NE(host, nullptr);
    int connected = 0;
    platform::net::wire::ChallengeAnswer answer;
    for (int i = 0; i < 1000; ++i) {
        if (i % 100 == 0)
            answer = {};  // a fresh one now and then
        connected += HelloAndDrop(host, server->Net.Port(), h, answer);
        // The few that became players before their disconnect arrived come and go on the main thread.
        if (i % 20 == 0)
            server->Update(0.02f);
    }
    enet_host_destroy(host);
    EXPECT_EQ(connected, 1000);
    EXPECT_TRUE(Pump({server.get()}, [&] { return UsedAdmissions(*server) == 0 && server->CountTeamPlayers(0) == 0; }))
        << UsedAdmissions(*server) << " slots still reserved";

    auto honest = NewClient("ID-HONEST");
    EXPECT_TRUE(Join(*honest, *server, "Honest"));
}

TEST_F(Hostile, ReservationsThatNeverBecomeAPlayerAreGivenBack)
{
    auto server = StartServer(true);
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> hold(server->SessionLock);
        // Accepted long ago and never created; created but its slot never filled; fresh and waiting.
        server->Admission[2].Used = 1;
        server->Admission[2].Since = now - AdmissionTimeout - std::chrono::seconds(1);
        server->Admission[5].Used = 1;
        server->Admission[5].Player = 0x4B00FFFFu;
        server->Admission[5].Since = now - AdmissionTimeout - std::chrono::seconds(1);
        server->Admission[7].Used = 1;
        server->Admission[7].Since = now;
        // A player the transport created whose slot message never came, leaving now.
        server->Admission[9].Used = 1;
        server->Admission[9].Player = 0x4B00EEEEu;
        server->Admission[9].Since = now;
    }
    server->RemovePlayer(0x4B00EEEEu);
    server->Update(0.02f);
    std::lock_guard<std::mutex> hold(server->SessionLock);
    EXPECT_FALSE(server->Admission[2].Used);
    EXPECT_FALSE(server->Admission[5].Used);
    EXPECT_TRUE(server->Admission[7].Used);
    EXPECT_FALSE(server->Admission[9].Used);
}

TEST_F(Hostile, MessagesNoClientMaySendCountAsMalformed)
{
    auto server = StartServer(true);
    struct Case {
        const char* Name;
        std::vector<uint8_t> Message;
    };
    const Case cases[] = {
        {"one byte", {0x07}},
        {"server-to-client type", {0xE8, 0x03, 0, 0}},  // 1000, a result
        {"local notice", {110, 0, 1, 0, 0, 0}},  // a player gone
    };
    for (const Case& c : cases) {
        RawClient flooder;
        platform::net::Client raw;
        ASSERT_EQ(raw.Initialize(&flooder), 0);
        const auto data = EncodeConnectData(c.Name, "");
        ASSERT_TRUE(raw.Connect(GameApplication, {}, {"127.0.0.1", server->Net.Port()}, "", data.data(), data.size()));
        ASSERT_TRUE(Pump({server.get()}, [&] { return flooder.Completed == 1; })) << c.Name;
        ASSERT_EQ(flooder.Code, 0) << c.Name;
        for (int i = 0; i < MaxStrikes; ++i)
            raw.Send(c.Message.data(), c.Message.size(), true);
        EXPECT_TRUE(Pump({server.get()}, [&] { return flooder.Terminated == 1; })) << c.Name;
        // The next case connects from the same address: the cool-down of a dropped player's address
        // is waited out.
        Clock = Clock.load() + DroppedAddressSeconds;
    }
}

// 64 connects from one address that never finish ENet's handshake would fill the server's table of
// peers: one address holds only a few of them, for a short time, and an honest player joins at once.
TEST_F(Hostile, HalfOpenConnectsDoNotKeepAnHonestPlayerOut)
{
    auto server = StartServer(true);
    ENetAddress at{};
    enet_address_set_host_ip(&at, "127.0.0.1");
    at.port = uint16_t(server->Net.Port());
    std::vector<ENetHost*> flood;
    for (int i = 0; i < 64; ++i) {
        ENetHost* h = enet_host_create(nullptr, 1, 2, 0, 0);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(enet_host_connect(h, &at, 2, 0), nullptr);
        enet_host_flush(h);  // the connect goes out; its answer is never acknowledged
        flood.push_back(h);
    }
    Frames({server.get()}, 20);
    auto a = NewClient("ID-A");
    EXPECT_TRUE(Join(*a, *server, "Alpha"));
    for (ENetHost* h : flood)
        enet_host_destroy(h);
}

// 300 connects a second from 30 addresses, none of them finishing its handshake, would fill the
// server's table of peers although each address stays within its own limit; from the honest
// player's own address (his machine, his network's gateway) they would fill that address's share.
// The host keeps only a budget of unfinished handshakes, per address and from all addresses
// together, dropping the oldest first, and an honest player joins within 100 frames (2 s of the
// game's clock) while the flood goes on.
TEST_F(Hostile, ConnectsFromManyAddressesDoNotKeepAnHonestPlayerOut)
{
    struct Case {
        const char* Name;
        int First, Addresses;
    };
    const Case cases[] = {{"30 other addresses", 10, 30}, {"the player's own address", 1, 1}};
    auto server = StartServer(true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ConnectFlood flood(server->Net.Port(), c.First, c.Addresses);
        ASSERT_EQ(flood.Addresses(), size_t(c.Addresses));
        // The flood fills the table first: 0.4 s of it is over a hundred connects.
        for (int i = 0; i < 400; ++i) {
            flood.Keep(300.0);
            if (i % 4 == 0)
                server->Update(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::string name = "Alpha" + std::to_string(++n);
        auto a = NewClient(("ID-" + name).c_str());
        std::strcpy(Settings.Multiplay_PlayerName, name.c_str());
        ASSERT_TRUE(a->Connect(-1, "", "127.0.0.1", server->Net.Port()));
        EXPECT_TRUE(Pump(
            {server.get(), a.get()},
            [&] {
                flood.Keep(300.0);
                const PlayerSlot* own = a->FindPlayer(a->Own.PlayerId);
                return own && own->Name == name;
            },
            100));
    }
}
