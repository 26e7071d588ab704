// The master server of tools/master under load: hundreds of hosts and browsers at once, one address
// that tries to fill it, and browsers let go once they have stopped listening.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connect_flood.h"
#include "game/network/host_info.h"
#include "game/network/master_client.h"
#include "game/network/net_message.h"
#include "master_server.h"
#include "platform/net/net_wire.h"
#include "support/raw_challenge.h"

namespace {

// One connection to the master, driven by the test: hello, welcome, then master messages.
struct MasterPeer {
    ulvax::test::RawHost Raw;
    ENetPeer* Peer = nullptr;
    std::vector<uint8_t> Hello;
    int Welcome = -1;  // the welcome's code; -1 before it came
    int Listed = 0;  // 2000 received
    bool ListEnd = false;
    bool Gone = false;

    MasterPeer(const char* address, uint16_t port, const std::string& identifier) : Raw(address, 1)
    {
        const ENetAddress to = ulvax::test::Loopback("127.0.0.1", port);
        uint32_t token = 0;
        if (!Raw.Host || !ulvax::test::FetchChallengeToken(Raw.Host, to, token))
            return;
        uint8_t data[mastermsg::ConnectDataSize] = {0x37};
        std::strncpy(reinterpret_cast<char*>(data + 1), identifier.c_str(), 29);
        NetScramble(data, sizeof data);
        platform::net::wire::Hello h;
        h.Application = MasterApplication;
        h.ConnectData.assign(data, data + sizeof data);
        Hello = platform::net::wire::WriteHello(h);
        Peer = enet_host_connect(Raw.Host, &to, platform::net::SessionChannels, token);
    }
    void Service()
    {
        ENetEvent ev;
        while (Raw.Host && enet_host_service(Raw.Host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_send(Peer, platform::net::ControlChannel,
                               enet_packet_create(Hello.data(), Hello.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                Gone = true;
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                const uint8_t* d = ev.packet->data;
                const size_t n = ev.packet->dataLength;
                uint32_t code = 0;
                platform::net::PlayerId id = 0;
                if (ev.channelID == platform::net::ControlChannel && platform::net::wire::ReadWelcome(d, n, code, id))
                    Welcome = int(code);
                else if (n >= 2 && (d[0] | d[1] << 8) == mastermsg::Host)
                    ++Listed;
                else if (n >= 2 && (d[0] | d[1] << 8) == mastermsg::ListEnd)
                    ListEnd = true;
                enet_packet_destroy(ev.packet);
            }
        }
    }
    void Send(const std::vector<uint8_t>& m)
    {
        enet_peer_send(Peer, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    void Register(const std::string& identifier)
    {
        HostInfo info;
        info.Instance[0] = uint8_t(identifier.size());
        std::strncpy(info.Identifier, identifier.c_str(), sizeof info.Identifier - 1);
        std::strcpy(info.HostText, "127.0.0.1");
        std::vector<uint8_t> m = {uint8_t(mastermsg::Register), uint8_t(mastermsg::Register >> 8)};
        WriteHostInfo(info, m, 0x21);
        Send(m);
    }
    void Query()
    {
        uint8_t q[mastermsg::QuerySize] = {uint8_t(mastermsg::Query), uint8_t(mastermsg::Query >> 8), 0x44};
        NetScramble(q + 2, 31);
        Send(std::vector<uint8_t>(q, q + sizeof q));
    }
    void StopListening() { Send({uint8_t(mastermsg::Stop), uint8_t(mastermsg::Stop >> 8)}); }
};

using Peers = std::vector<std::unique_ptr<MasterPeer>>;

// Services every peer (and sleeps a little) until done holds; false when it did not within 10 s.
bool ServiceUntil(Peers& peers, const std::function<bool()>& done)
{
    for (int i = 0; i < 2000; ++i) {
        for (auto& p : peers)
            p->Service();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int CountWelcome(const Peers& peers, int code)
{
    int n = 0;
    for (const auto& p : peers)
        n += p->Welcome == code;
    return n;
}

std::string Address(int network, int index) { return "127.0." + std::to_string(network) + "." + std::to_string(index); }

// Adds count peers named prefix-N from the addresses of the network (perAddress from each), a round
// of one per address at a time (an address has few connections on their way at once), each round
// serviced until every peer of it has its welcome. False when a round did not.
bool AddPeers(Peers& peers, uint16_t port, int network, int count, int perAddress, const std::string& prefix)
{
    const int addresses = (count + perAddress - 1) / perAddress;
    for (int round = 0; round < perAddress; ++round) {
        Peers fresh;
        for (int a = 0; a < addresses && round * addresses + a < count; ++a)
            fresh.push_back(std::make_unique<MasterPeer>(Address(network, 10 + a).c_str(), port,
                                                         prefix + std::to_string(round * addresses + a)));
        const bool welcomed = ServiceUntil(fresh, [&] {
            for (const auto& p : fresh)
                if (p->Welcome == -1)
                    return false;
            return true;
        });
        for (auto& p : fresh)
            peers.push_back(std::move(p));
        if (!welcomed)
            return false;
    }
    return true;
}

}  // namespace

// Thirty addresses keep making connections that never say hello: a host still joins within 2 s.
TEST(MasterLoad, AHostJoinsBesideSilentConnectionsFromThirtyAddresses)
{
    MasterServer master;
    ASSERT_TRUE(master.Start("127.0.0.1", 0, true));
    ulvax::test::SilentFlood flood(master.Port(), 140, 30);
    ASSERT_EQ(flood.Addresses(), 30u);
    for (int i = 0; i < 50; ++i) {
        flood.Churn();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Peers honest;
    honest.push_back(std::make_unique<MasterPeer>("127.0.0.1", master.Port(), "HONEST-HOST"));
    bool joined = false;
    for (int i = 0; i < 100 && !joined; ++i) {
        flood.Churn();
        honest[0]->Service();
        joined = honest[0]->Welcome == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(joined);
    EXPECT_GE(flood.Connected(), 30u);
}

// 200 hosts from 25 addresses and 40 browsers from five more: every host is listed and every
// browser gets the whole list. Then 40 connections from one address: MaxPerAddress of them are
// admitted, the rest refused as full, and an honest browser is still served in full.
TEST(MasterLoad, ServesHundredsOfHostsAndBrowsersAndOneAddressCannotFillIt)
{
    MasterServer master;
    ASSERT_TRUE(master.Start("127.0.0.1", 0, true));
    Peers hosts, browsers, flood;
    ASSERT_TRUE(AddPeers(hosts, master.Port(), 81, 200, 8, "HOST-"));
    ASSERT_EQ(CountWelcome(hosts, 0), 200);
    for (size_t i = 0; i < hosts.size(); ++i)
        hosts[i]->Register("HOST-" + std::to_string(i));
    ASSERT_TRUE(ServiceUntil(hosts, [&] { return master.HostCount() == 200; })) << master.HostCount();

    ASSERT_TRUE(AddPeers(browsers, master.Port(), 82, 40, 8, "BROWSER-"));
    ASSERT_EQ(CountWelcome(browsers, 0), 40);
    for (auto& b : browsers)
        b->Query();
    EXPECT_TRUE(ServiceUntil(browsers, [&] {
        for (auto& b : browsers)
            if (!b->ListEnd)
                return false;
        return true;
    }));
    for (auto& b : browsers)
        EXPECT_EQ(b->Listed, 200);

    ASSERT_TRUE(AddPeers(flood, master.Port(), 83, 40, 40, "FILL-"));
    EXPECT_EQ(CountWelcome(flood, 0), MasterServer::MaxPerAddress);
    EXPECT_EQ(CountWelcome(flood, int(result::PlaySessionFull)), 40 - MasterServer::MaxPerAddress);

    Peers honest;
    honest.push_back(std::make_unique<MasterPeer>("127.0.0.1", master.Port(), "HONEST"));
    ASSERT_TRUE(ServiceUntil(honest, [&] { return honest[0]->Welcome == 0; }));
    honest[0]->Query();
    EXPECT_TRUE(ServiceUntil(honest, [&] { return honest[0]->ListEnd; }));
    EXPECT_EQ(honest[0]->Listed, 200);
}

// A browser that stopped listening and a connection that never asked anything are let go once idle
// (when the next connection comes); a registered host and a listening browser stay.
TEST(MasterLoad, BrowsersThatStoppedListeningAreLetGo)
{
    MasterServer master;
    master.BrowserIdle = std::chrono::milliseconds(200);
    ASSERT_TRUE(master.Start("127.0.0.1", 0, true));
    Peers peers;
    for (const char* id : {"HOST", "LISTENING", "STOPPED", "SILENT"})
        peers.push_back(std::make_unique<MasterPeer>("127.0.0.1", master.Port(), id));
    ASSERT_TRUE(ServiceUntil(peers, [&] { return CountWelcome(peers, 0) == 4; }));
    peers[0]->Register("HOST");
    peers[1]->Query();
    peers[2]->Query();
    peers[2]->StopListening();
    ASSERT_TRUE(ServiceUntil(peers, [&] { return master.HostCount() == 1 && peers[1]->ListEnd && peers[2]->ListEnd; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    peers.push_back(std::make_unique<MasterPeer>("127.0.0.1", master.Port(), "NEXT"));
    ASSERT_TRUE(ServiceUntil(peers, [&] { return peers[2]->Gone && peers[3]->Gone && peers[4]->Welcome == 0; }));
    EXPECT_FALSE(peers[0]->Gone);
    EXPECT_FALSE(peers[1]->Gone);
}
