// The master server of tools/master under load: hundreds of hosts and browsers at once, one address
// that tries to fill it, and browsers let go once they have stopped listening. The cases that hold a
// host's join or a browser's list to a bound of real time while a flood runs (MasterLoad) run alone
// (tests/game/CMakeLists.txt); the others (MasterConnections) wait on what the master answers, with
// a guard against a hang only, and run beside the other tests.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connect_flood.h"
#include "game/network/listed_identifier.h"
#include "master_peer.h"
#include "master_server.h"

namespace {

using ulvax::test::MasterPeer;

using Peers = std::vector<std::unique_ptr<MasterPeer>>;

// Services every peer (and sleeps a little) until done holds; false when it did not within the
// rounds (a minute by default: a guard against a hang, which a loaded machine does not reach).
bool ServiceUntil(Peers& peers, const std::function<bool()>& done, int rounds = 12000)
{
    for (int i = 0; i < rounds; ++i) {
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

// Addresses that fill the master (127.0.network.10 and up, 240 to a network, then the next one):
// each holds up to perAddress connections, and each connection registers a host of its own once
// welcomed. Connect starts new connections in the places that are free (those never used, refused,
// or pushed out by the master), one address after another.
class MasterFill {
public:
    MasterFill(uint16_t port, int network, int addresses, int perAddress = MasterServer::MaxPerAddress)
    {
        To = ulvax::test::Loopback("127.0.0.1", port);
        for (int i = 0; i < addresses; ++i) {
            Address a;
            a.Raw = std::make_unique<ulvax::test::RawHost>(::Address(network + i / 240, 10 + i % 240).c_str(),
                                                           size_t(perAddress));
            if (!a.Raw->Host || !ulvax::test::FetchChallenge(a.Raw->Host, To, a.Answer))
                continue;
            a.Places.resize(a.Raw->Host->peerCount);
            Addresses.push_back(std::move(a));
        }
    }
    size_t AddressCount() const { return Addresses.size(); }
    // Starts up to count connections, at most one per address in a call.
    void Connect(int count)
    {
        for (size_t n = 0; n < Addresses.size() && count > 0; ++n) {
            Address& a = Addresses[Next++ % Addresses.size()];
            if (std::none_of(a.Places.begin(), a.Places.end(), [](const Place& p) { return p.What == Free; }))
                continue;
            ENetPeer* peer = enet_host_connect(a.Raw->Host, &To, platform::net::SessionChannels, a.Answer.Token);
            if (!peer)
                continue;
            Place& p = a.Places[size_t(peer - a.Raw->Host->peers)];
            p = Place{Connecting, "FILL-" + std::to_string(Made++)};
            --count;
        }
    }
    void Service()
    {
        for (Address& a : Addresses) {
            ENetEvent ev;
            while (enet_host_service(a.Raw->Host, &ev, 0) > 0) {
                Place& p = a.Places[size_t(ev.peer - a.Raw->Host->peers)];
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    Send(ev.peer, platform::net::ControlChannel, ulvax::test::MasterHello(a.Answer, p.Identifier));
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    uint32_t code = 0;
                    platform::net::PlayerId id = 0;
                    if (ev.channelID == platform::net::ControlChannel && p.What == Connecting &&
                        platform::net::wire::ReadWelcome(ev.packet->data, ev.packet->dataLength, code, id)) {
                        p.What = code == 0 ? Held : Refused;
                        if (code == 0)
                            Send(ev.peer, 0,
                                 ulvax::test::MasterRegistration(ulvax::test::MasterRow(p.Identifier),
                                                                 ulvax::test::TestKey(p.Identifier),
                                                                 a.Answer.Challenge));
                    }
                    enet_packet_destroy(ev.packet);
                } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    PushedOut += p.What == Held;
                    p.What = Free;
                }
            }
        }
    }
    int Count(int what) const
    {
        int n = 0;
        for (const Address& a : Addresses)
            n += int(std::count_if(a.Places.begin(), a.Places.end(), [&](const Place& p) { return p.What == what; }));
        return n;
    }
    enum { Free, Connecting, Held, Refused };
    int PushedOut = 0;  // welcomed connections the master let go since

private:
    struct Place {
        int What = Free;
        std::string Identifier;
    };
    struct Address {
        std::unique_ptr<ulvax::test::RawHost> Raw;
        platform::net::wire::ChallengeAnswer Answer;  // for the address's one socket
        std::vector<Place> Places;  // by peer
    };
    static void Send(ENetPeer* peer, uint8_t channel, const std::vector<uint8_t>& m)
    {
        enet_peer_send(peer, channel, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    ENetAddress To{};
    std::vector<Address> Addresses;
    size_t Next = 0;
    int Made = 0;
};

// Starts connections of the fill in rounds of a few (the session's room for connections that are
// not players yet is 32), each serviced until every connection has its answer, until the fill has
// tried every place once; the peers are serviced throughout.
bool FillOnce(MasterFill& fill, Peers& peers, int places)
{
    for (int started = 0; started < places; started += 24) {
        fill.Connect(std::min(24, places - started));
        if (!ServiceUntil(peers, [&] {
                fill.Service();
                return fill.Count(MasterFill::Connecting) == 0;
            }))
            return false;
    }
    return true;
}

}  // namespace

// 140 addresses fill the master with 16 connections each, every one a registered host: an honest
// host and an honest browser from addresses of their own still get in (each takes the place of the
// newest connection of an address that holds the most), the host is listed and the browser gets the
// list; while the flood goes on making connections in place of those it lost, neither is pushed out.
TEST(MasterConnections, AFullMasterMakesRoomForAnHonestHostAndBrowser)
{
    MasterServer master;
    ASSERT_TRUE(master.Start("127.0.0.1", 0, true));
    MasterFill fill(master.Port(), 90, 140);
    ASSERT_EQ(fill.AddressCount(), 140u);
    Peers none;
    ASSERT_TRUE(FillOnce(fill, none, 140 * MasterServer::MaxPerAddress));
    EXPECT_EQ(fill.Count(MasterFill::Held), int(MasterServer::MaxConnections));
    ASSERT_TRUE(ServiceUntil(none, [&] {
        fill.Service();
        return master.HostCount() == MasterServer::MaxConnections;
    })) << master.HostCount();

    Peers honest;
    honest.push_back(std::make_unique<MasterPeer>("127.0.0.1", master.Port(), "HONEST-BROWSER"));
    honest.push_back(std::make_unique<MasterPeer>("127.0.0.2", master.Port(), "HONEST-HOST"));
    MasterPeer &browser = *honest[0], &host = *honest[1];
    ASSERT_TRUE(ServiceUntil(honest, [&] {
        fill.Service();
        return browser.Welcome != -1 && host.Welcome != -1;
    }));
    ASSERT_EQ(browser.Welcome, 0);
    ASSERT_EQ(host.Welcome, 0);
    host.Register("HONEST-HOST");
    host.Query(ulvax::test::TestIdentity("HONEST-HOST"));  // answered once the registration is in
    ASSERT_TRUE(ServiceUntil(honest, [&] {
        fill.Service();
        return host.ListEnd;
    }));
    ASSERT_EQ(host.Rows.size(), 1u);
    EXPECT_STREQ(host.Rows[0].HostText, "127.0.0.2");
    browser.Query();
    ASSERT_TRUE(ServiceUntil(honest, [&] {
        fill.Service();
        return browser.ListEnd;
    }));
    EXPECT_GE(browser.Listed, int(MasterServer::MaxConnections) - 2);
    EXPECT_TRUE(std::any_of(browser.Rows.begin(), browser.Rows.end(), [](const HostInfo& r) {
        return r.Identifier == ulvax::test::TestIdentity("HONEST-HOST");
    }));

    // The flood makes new connections in place of those it lost, each pushing out another of its own.
    const int pushedBefore = fill.PushedOut;
    ASSERT_TRUE(FillOnce(fill, honest, 10 * 24));
    EXPECT_GT(fill.PushedOut, pushedBefore);
    EXPECT_FALSE(browser.Gone);
    EXPECT_FALSE(host.Gone);
    host.Rows.clear();
    const int ends = host.ListEnds;
    host.Query(ulvax::test::TestIdentity("HONEST-HOST"));
    ASSERT_TRUE(ServiceUntil(honest, [&] {
        fill.Service();
        return host.ListEnds > ends;
    }));
    EXPECT_EQ(host.Rows.size(), 1u);
}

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
TEST(MasterConnections, ServesHundredsOfHostsAndBrowsersAndOneAddressCannotFillIt)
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
// on the master's clock (when the next connection comes); a registered host and a listening browser
// stay.
TEST(MasterConnections, BrowsersThatStoppedListeningAreLetGo)
{
    MasterServer master;
    master.BrowserIdle = std::chrono::milliseconds(200);
    std::atomic<int64_t> clockMs{0};
    const auto start = MasterServer::Clock::now();
    master.Now = [&] { return start + std::chrono::milliseconds(clockMs.load()); };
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
    clockMs += 400;
    peers.push_back(std::make_unique<MasterPeer>("127.0.0.1", master.Port(), "NEXT"));
    ASSERT_TRUE(ServiceUntil(peers, [&] { return peers[2]->Gone && peers[3]->Gone && peers[4]->Welcome == 0; }));
    EXPECT_FALSE(peers[0]->Gone);
    EXPECT_FALSE(peers[1]->Gone);
}

// A browser floods the master with list queries (each answered by the whole list of 200 hosts, if
// answered): it gets QueryBurst lists, then one a second of the master's clock (held still here);
// another browser gets its list within a second meanwhile, and what the master sends stays within
// those answers.
TEST(MasterLoad, OneBrowsersQueryFloodIsAnsweredWithinItsBudgetAndAnotherBrowserAtOnce)
{
    MasterServer master;
    std::atomic<int64_t> clockMs{0};
    const auto start = MasterServer::Clock::now();
    master.Now = [&] { return start + std::chrono::milliseconds(clockMs.load()); };
    ASSERT_TRUE(master.Start("127.0.0.1", 0, true));
    Peers hosts;
    ASSERT_TRUE(AddPeers(hosts, master.Port(), 84, 200, 8, "HOST-"));
    for (size_t i = 0; i < hosts.size(); ++i) {
        HostInfo h = ulvax::test::MasterRow("HOST-" + std::to_string(i));
        std::memset(h.HostDescr, 'd', sizeof h.HostDescr - 1);  // rows of the largest size
        hosts[i]->Register(h);
    }
    ASSERT_TRUE(ServiceUntil(hosts, [&] { return master.HostCount() == 200; }));

    // The hosts are serviced throughout (their connections stay alive), the browsers as they go.
    auto serviceHosts = [&] {
        for (auto& h : hosts)
            h->Service();
    };
    Peers browsers;
    browsers.push_back(std::make_unique<MasterPeer>("127.0.85.10", master.Port(), "FLOOD"));
    browsers.push_back(std::make_unique<MasterPeer>("127.0.86.10", master.Port(), "HONEST"));
    ASSERT_TRUE(ServiceUntil(browsers, [&] { return CountWelcome(browsers, 0) == 2; }));
    MasterPeer& flood = *browsers[0];
    MasterPeer& honest = *browsers[1];
    const auto burst = int(MasterServer::QueryBurst);

    // 1,000 queries in 100 rounds; the honest browser asks in the middle of them.
    using SteadyClock = std::chrono::steady_clock;
    SteadyClock::time_point asked{}, answered{};
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 10; ++i)
            flood.Query();
        if (round == 20) {
            honest.Query();
            asked = SteadyClock::now();
        }
        for (auto& b : browsers)
            b->Service();
        serviceHosts();
        if (honest.ListEnd && answered == SteadyClock::time_point{})
            answered = SteadyClock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ServiceUntil(browsers, [&] {
        serviceHosts();
        if (honest.ListEnd && answered == SteadyClock::time_point{})
            answered = SteadyClock::now();
        return honest.ListEnd && flood.ListEnds >= burst;
    }));
    EXPECT_LT(answered - asked, std::chrono::seconds(1));
    EXPECT_EQ(honest.Listed, 200);

    // A second of the master's clock later, one more list: every query before it was dropped.
    clockMs += 1000;
    flood.Query();
    ASSERT_TRUE(ServiceUntil(browsers, [&] {
        serviceHosts();
        return flood.ListEnds >= burst + 1;
    }));
    ServiceUntil(
        browsers,
        [&] {
            serviceHosts();
            return false;
        },
        20);
    EXPECT_EQ(flood.ListEnds, burst + 1);
    EXPECT_EQ(flood.Listed, 200 * (burst + 1));
    const uint64_t list = 200 * (3 + MaxHostInfoWire) + 2;
    EXPECT_LE(master.ListBytesSent(), (burst + 2) * list);

    // Another browser asks for one host at a time (as favourites do): QueryBurst lists' worth of
    // such queries are answered, and no more.
    browsers.push_back(std::make_unique<MasterPeer>("127.0.86.11", master.Port(), "FAVOURITES"));
    ASSERT_TRUE(ServiceUntil(browsers, [&] { return browsers[2]->Welcome == 0; }));
    MasterPeer& favourites = *browsers[2];
    const int worth = burst * int(MasterServer::FavouritesPerList);
    for (int i = 0; i < worth + 20; ++i)
        favourites.Query(ulvax::test::TestIdentity("HOST-7"));
    ASSERT_TRUE(ServiceUntil(browsers, [&] {
        serviceHosts();
        return favourites.ListEnds >= worth;
    }));
    ServiceUntil(
        browsers,
        [&] {
            serviceHosts();
            return false;
        },
        20);
    EXPECT_EQ(favourites.ListEnds, worth);
    EXPECT_EQ(favourites.Listed, worth);
}

// A host that stops registering is let go after HostRefresh of the master's clock, and listening
// browsers hear it is gone; a host that registered again in time stays.
TEST(MasterConnections, AHostThatStopsRegisteringIsLetGo)
{
    MasterServer master;
    std::atomic<int64_t> clockS{0};
    const auto start = MasterServer::Clock::now();
    master.Now = [&] { return start + std::chrono::seconds(clockS.load()); };
    ASSERT_TRUE(master.Start("127.0.0.1", 0, true));
    Peers peers;
    for (const char* id : {"HOST-STOPS", "HOST-GOES-ON", "LISTENER"})
        peers.push_back(std::make_unique<MasterPeer>(Address(87, 10 + int(peers.size())).c_str(), master.Port(), id));
    ASSERT_TRUE(ServiceUntil(peers, [&] { return CountWelcome(peers, 0) == 3; }));
    MasterPeer &stops = *peers[0], &goesOn = *peers[1], &listener = *peers[2];
    stops.Register("HOST-STOPS");
    goesOn.Register("HOST-GOES-ON");
    listener.Query();
    ASSERT_TRUE(ServiceUntil(peers, [&] { return master.HostCount() == 2 && listener.ListEnd; }));

    clockS += master.HostRefresh.count() - 30;
    goesOn.Register("HOST-GOES-ON");
    goesOn.Query();  // answered once the registration is in
    ASSERT_TRUE(ServiceUntil(peers, [&] { return goesOn.ListEnd; }));
    clockS += 60;
    master.Tick();
    ASSERT_TRUE(ServiceUntil(peers, [&] { return stops.Gone && !listener.HostsGone.empty(); }));
    EXPECT_TRUE(listener.HeardGone(ulvax::test::MasterRow("HOST-STOPS").Instance));
    EXPECT_EQ(listener.HostsGone.size(), 1u);
    EXPECT_FALSE(goesOn.Gone);
    EXPECT_FALSE(listener.Gone);
    EXPECT_EQ(master.HostCount(), 1u);
}

// Three servers of one machine have been listed for two minutes, a browser listens, when 1,030
// addresses come to hold two connections each, every one a registered host: the master is full,
// and the flood keeps making connections in place of those it loses. The three stay listed
// throughout: the browser hears no "host gone" of them, and its next list holds them. (The newcomer
// took the place of the oldest connection of the address that holds the most: one of the three,
// every time.)
TEST(MasterConnections, AFullMasterKeepsListingThreeServersOfOneAddressBesideAThousandAddressesOfTwo)
{
    constexpr int FloodAddresses = 1030;
    // A socket for each address of the flood, beside the test's own.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 2 * FloodAddresses) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * FloodAddresses);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    MasterServer master;
    std::atomic<int64_t> clockS{0};
    const auto start = MasterServer::Clock::now();
    master.Now = [&] { return start + std::chrono::seconds(clockS.load()); };
    ASSERT_TRUE(master.Start("127.0.0.1", 0, true));
    // The flood's tokens first (they hold for half a minute), while no connection waits on the test.
    MasterFill fill(master.Port(), 100, FloodAddresses, 2);
    ASSERT_EQ(fill.AddressCount(), size_t(FloodAddresses));
    Peers honest;
    const char* servers[] = {"SERVER-A", "SERVER-B", "SERVER-C"};
    for (const char* id : servers)
        honest.push_back(std::make_unique<MasterPeer>("127.0.0.1", master.Port(), id));
    honest.push_back(std::make_unique<MasterPeer>("127.0.0.37", master.Port(), "BROWSER"));
    MasterPeer& browser = *honest.back();
    ASSERT_TRUE(ServiceUntil(honest, [&] { return CountWelcome(honest, 0) == 4; }));
    for (int i = 0; i < 3; ++i)
        honest[size_t(i)]->Register(servers[i]);
    ASSERT_TRUE(ServiceUntil(honest, [&] { return master.HostCount() == 3; }));
    browser.Query();
    ASSERT_TRUE(ServiceUntil(honest, [&] { return browser.ListEnd; }));
    ASSERT_EQ(browser.Listed, 3);
    clockS += 120;

    ASSERT_TRUE(FillOnce(fill, honest, 2 * FloodAddresses));
    EXPECT_GE(fill.Count(MasterFill::Held), int(MasterServer::MaxConnections) - 4 - 24);
    const int pushedBefore = fill.PushedOut;
    ASSERT_TRUE(FillOnce(fill, honest, 20 * 24));
    EXPECT_GT(fill.PushedOut, pushedBefore) << "the flood made no room for itself";

    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(honest[size_t(i)]->Gone) << servers[i];
        EXPECT_FALSE(browser.HeardGone(ulvax::test::MasterRow(servers[i]).Instance)) << servers[i];
    }
    EXPECT_FALSE(browser.Gone);
    browser.Rows.clear();
    const int ends = browser.ListEnds;
    browser.Query();
    ASSERT_TRUE(ServiceUntil(honest, [&] {
        fill.Service();
        return browser.ListEnds > ends;
    }));
    for (const char* id : servers)
        EXPECT_TRUE(std::any_of(browser.Rows.begin(), browser.Rows.end(), [&](const HostInfo& r) {
            return r.Identifier == ulvax::test::TestIdentity(id);
        })) << id;
}
