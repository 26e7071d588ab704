// Honest players beside floods of connects, through the game's server over loopback: a player 100 ms
// away (a delay relay) joins while forged connects pour in from many addresses, a player joins while
// thirty addresses keep making connections that never say hello, and a player who crashed comes back
// at once from a new port of the same address.
#include <enet/enet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "connect_flood.h"
#include "game/network/master_client.h"
#include "net_fixture.h"
#include "platform/net/net_wire.h"
#include "support/delay_relay.h"
#include "support/raw_challenge.h"

using AdmissionFlood = NetFixture;
using ulvax::test::Loopback;
using ulvax::test::RawHost;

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

}  // namespace

// 3,300 connects a second with guessed tokens from 150 addresses; a player 50 ms away each way joins
// within 100 frames (2 s).
TEST_F(AdmissionFlood, ADistantPlayerJoinsUnderForgedConnectsFromManyAddresses)
{
    auto server = StartServer(true);
    ulvax::test::ConnectFlood flood(server->Net.Port(), 100, 150);
    ASSERT_EQ(flood.Addresses(), 150u);
    ulvax::test::DelayRelay relay(server->Net.Port(), std::chrono::milliseconds(50));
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
    Pump(
        {server.get()},
        [&] {
            flood.Churn();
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
            return HoldsNamedSlot(*a, "Honest");
        },
        100));
    // The flood was real: connections made all along, and connected ones among them.
    EXPECT_GE(flood.Made(), 30u * 50u);
    EXPECT_GE(flood.Connected(), 30u);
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
            uint32_t token = 0;
            ASSERT_TRUE(ulvax::test::FetchChallengeToken(crashed.Host, to, token));
            ENetPeer* peer = enet_host_connect(crashed.Host, &to, platform::net::SessionChannels, token);
            ASSERT_NE(peer, nullptr);
            ASSERT_TRUE(Pump({server.get()}, [&] {
                crashed.Service();
                return peer->state == ENET_PEER_STATE_CONNECTED;
            }));
            const auto data = EncodeConnectData(identifier, "");
            platform::net::wire::Hello h;
            h.Application = GameApplication;
            h.ConnectData.assign(data.begin(), data.end());
            const auto hello = platform::net::wire::WriteHello(h);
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
