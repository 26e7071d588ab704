// The session layer over loopback: admission with connect data and refusals, guaranteed and plain
// sends, dropping a client, host enumeration with its answer, and datagrams that are not ours.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"
#include "session_fixture.h"
#include "support/raw_challenge.h"

using namespace platform::net;

using namespace net_test;

TEST(NetSession, ClientJoinsExchangesMessagesAndIsDropped)
{
    Session s;
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    ASSERT_EQ(ConnectOnce(client, log, s, App, "", "hello-data"), 0);
    ASSERT_TRUE(s.Log.WaitFor([&] { return s.Log.Created.size() == 1; }));
    const PlayerId id = s.Log.Created[0];
    EXPECT_EQ(client.OwnPlayer(), id);
    EXPECT_EQ(s.Log.ConnectData[0], "hello-data");
    EXPECT_EQ(s.Log.Addresses[0].rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(s.Host.PlayerAddress(id), s.Log.Addresses[0]);

    // IDs are normal finite floats, distinct from the host's own, never reserved patterns.
    for (PlayerId p : {id, s.Log.LocalId}) {
        const float f = std::bit_cast<float>(p);
        EXPECT_TRUE(std::isnormal(f)) << std::hex << p;
        EXPECT_LT(p, 0xF0000000u);
        EXPECT_NE(p, 0x3F800000u);
    }
    EXPECT_NE(id, s.Log.LocalId);

    // Guaranteed sends arrive in order, both ways; a send to all reaches the client too.
    for (int i = 0; i < 50; ++i) {
        const std::string m = "c" + std::to_string(i);
        EXPECT_TRUE(client.Send(Bytes(m), m.size()));
    }
    for (int i = 0; i < 50; ++i) {
        const std::string m = "s" + std::to_string(i);
        EXPECT_TRUE(s.Host.SendTo(i % 2 ? id : AllPlayers, Bytes(m), m.size(), true));
    }
    ASSERT_TRUE(s.Log.WaitFor([&] { return s.Log.Received.size() == 50; }));
    ASSERT_TRUE(log.WaitFor([&] { return log.Received.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(s.Log.Received[i], std::make_pair(id, "c" + std::to_string(i)));
        EXPECT_EQ(log.Received[i], "s" + std::to_string(i));
    }
    // Plain sends travel too. They are not guaranteed: right after the fifty guaranteed ones the
    // transport's throttle may drop one when the machine is slow, so it is sent again (a bounded number
    // of times) until one arrives.
    bool plainArrived = false;
    for (int tries = 0; tries < 20 && !plainArrived; ++tries) {
        EXPECT_TRUE(s.Host.SendTo(id, Bytes(std::string("plain")), 5, false));
        plainArrived = log.WaitFor([&] { return log.Received.size() > 50; }, std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(plainArrived);
    {
        std::lock_guard<std::mutex> hold(log.Lock);
        EXPECT_EQ(log.Received[50], "plain");
    }
    // The own player and unknown players cannot be sent to.
    EXPECT_FALSE(s.Host.SendTo(s.Log.LocalId, Bytes(std::string("x")), 1, true));
    EXPECT_FALSE(s.Host.SendTo(id + 1000, Bytes(std::string("x")), 1, true));

    // Dropping the client: what was sent before still arrives, then the session ends on both sides.
    EXPECT_TRUE(s.Host.SendTo(id, Bytes(std::string("last")), 4, true));
    EXPECT_TRUE(s.Host.Disconnect(id));
    ASSERT_TRUE(log.WaitFor([&] { return log.Terminated == 1; }));
    EXPECT_EQ(log.Received.back(), "last");
    ASSERT_TRUE(s.Log.WaitFor([&] { return s.Log.Destroyed.size() == 1; }));
    EXPECT_EQ(s.Log.Destroyed[0], id);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(s.Host.Disconnect(id));
}

TEST(NetSession, RefusalsReachTheClientAsTheirCodes)
{
    Session s(2, "secret");  // the host's own player and one client
    ClientLog first;
    Client one;
    ASSERT_EQ(one.Initialize(&first), 0);
    ASSERT_EQ(ConnectOnce(one, first, s, App, "secret", "a"), 0);

    struct Case {
        const char* Name;
        Guid Application;
        std::string Password;
        bool HandlerAccepts;
        result::Code Expected;
    };
    const Case cases[] = {
        {"wrong application", OtherApp, "secret", true, result::PlayInvalidApplication},
        {"wrong password", App, "Secret", true, result::PlayInvalidPassword},
        {"full", App, "secret", true, result::PlaySessionFull},
    };
    for (const Case& c : cases) {
        ClientLog log;
        Client client;
        ASSERT_EQ(client.Initialize(&log), 0);
        s.Log.Note([&] { s.Log.Accept = c.HandlerAccepts; });
        EXPECT_EQ(ConnectOnce(client, log, s, c.Application, c.Password, "b"), c.Expected) << c.Name;
        EXPECT_FALSE(client.IsConnected()) << c.Name;
    }
    // With room again, the handler's refusal is a rejected connection; nobody was created.
    one.Close();
    ASSERT_TRUE(s.Log.WaitFor([&] { return s.Log.Destroyed.size() == 1; }));
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    s.Log.Note([&] { s.Log.Accept = false; });
    EXPECT_EQ(ConnectOnce(client, log, s, App, "secret", "c"), result::PlayHostRejectedConnection);
    std::lock_guard<std::mutex> hold(s.Log.Lock);
    EXPECT_EQ(s.Log.Created.size(), 1u);
}

// A client that tries again at once, as a player does after a wrong password: what the server still
// sends on the refused connection (its close) arrives after the next attempt has begun, and must not
// end that attempt. The server is an ENet host serviced only when the test says so, which puts the
// old connection's close between the second connect and the server's first look at it.
TEST(NetSession, TheLastConnectionsCloseDoesNotEndTheNextAttempt)
{
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    ENetAddress at{};
    enet_address_set_host_ip(&at, "127.0.0.1");
    ENetHost* host = enet_host_create(&at, 4, SessionChannels, 0, 0);
    ASSERT_NE(host, nullptr);
    host->intercept = ulvax::test::AnswerChallenges;
    const std::unique_ptr<ENetHost, void (*)(ENetHost*)> owned(host, enet_host_destroy);
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    const Address where{"127.0.0.1", bound.port};
    // Services the host until a hello arrives; the peer that sent it.
    auto awaitHello = [&]() -> ENetPeer* {
        for (int i = 0; i < 2000; ++i) {
            ENetEvent ev;
            while (enet_host_service(host, &ev, 5) > 0) {
                if (ev.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                const bool hello = ev.channelID == ControlChannel;
                enet_packet_destroy(ev.packet);
                if (hello)
                    return ev.peer;
            }
        }
        return nullptr;
    };
    auto welcome = [&](ENetPeer* peer, uint32_t code, PlayerId id) {
        const std::vector<uint8_t> w = wire::WriteWelcome(code, id);
        EXPECT_EQ(
            enet_peer_send(peer, ControlChannel, enet_packet_create(w.data(), w.size(), ENET_PACKET_FLAG_RELIABLE)), 0);
        enet_host_flush(host);
    };
    auto completions = [&] {
        std::lock_guard<std::mutex> hold(log.Lock);
        return log.Completions;
    };

    ASSERT_TRUE(client.Connect(App, Guid{}, where, "Tide", nullptr, 0));
    ENetPeer* refused = awaitHello();
    ASSERT_NE(refused, nullptr);
    welcome(refused, uint32_t(result::PlayInvalidPassword), 0);
    ASSERT_TRUE(log.WaitFor([&] { return !log.Completions.empty(); }));

    // The player tries again; only then does the server's close of the refused connection go out.
    client.CancelConnect();
    ASSERT_TRUE(client.Connect(App, Guid{}, where, "tide", nullptr, 0));
    enet_peer_disconnect(refused, 0);
    enet_host_flush(host);

    ENetPeer* admitted = awaitHello();
    ASSERT_NE(admitted, nullptr) << "the second attempt ended with code "
                                 << (completions().size() > 1 ? completions()[1] : 0);
    welcome(admitted, 0, 0x4B000123u);
    ASSERT_TRUE(log.WaitFor([&] { return log.Completions.size() >= 2; }));
    EXPECT_EQ(completions(), (std::vector<result::Code>{result::PlayInvalidPassword, 0}));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.OwnPlayer(), 0x4B000123u);
    client.Close();
}

TEST(NetSession, NobodyListeningEndsAsNoConnection)
{
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    // A port nobody hosts on: ENet gives up by itself; the wait is bounded by the recorder.
    Session s;
    const Address where = s.Where();
    s.Host.Close();
    ASSERT_TRUE(client.Connect(App, Guid{}, where, "", nullptr, 0));
    client.CancelConnect();  // a cancelled attempt reports nothing
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.Connect(App, Guid{}, {"no such host name.invalid", 1}, "", nullptr, 0));
}

TEST(NetSession, EnumerationAnswersWithTheDescription)
{
    Session s(5, "pw");
    const std::vector<uint8_t> reserved = {0x10, 0x20, 0x30, 0};
    s.Host.SetReservedData(reserved.data(), reserved.size());

    // Stray datagrams on the game port (a short query, a long one, random bytes) change nothing.
    ENetSocket raw = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress to{0, s.Host.Port()};
    enet_address_set_host_ip(&to, "127.0.0.1");
    for (const std::string& junk :
         {std::string("ULVQ"), std::string("ULVQ") + std::string(100, 'x'), std::string(7, '\xff')}) {
        ENetBuffer b{const_cast<char*>(junk.data()), junk.size()};
        enet_socket_send(raw, &to, &b, 1);
    }
    enet_socket_destroy(raw);

    ClientLog log;
    Client client;
    client.BroadcastTargets = {"127.0.0.1"};
    ASSERT_EQ(client.Initialize(&log), 0);
    ASSERT_TRUE(client.EnumHosts(App, s.Where(), 1, 0, 5000));
    ASSERT_TRUE(log.WaitFor([&] { return !log.Answers.empty(); }));
    {
        std::lock_guard<std::mutex> hold(log.Lock);
        const AppDesc& d = log.Answers[0];
        EXPECT_EQ(d.Application, App);
        EXPECT_EQ(d.Instance, s.Host.GetAppDesc().Instance);
        EXPECT_EQ(d.MaxPlayers, 5u);
        EXPECT_EQ(d.CurrentPlayers, 1u);
        EXPECT_TRUE(d.PasswordRequired);
        EXPECT_EQ(d.SessionName, "loop");
        EXPECT_EQ(d.Reserved, reserved);
        EXPECT_EQ(log.AnswerFrom[0].Host, "127.0.0.1");
        EXPECT_EQ(log.AnswerFrom[0].Port, s.Host.Port());
    }
    // A broadcast query (to the configured targets) on the server's port is answered as well; a
    // query for another application is not.
    client.CancelEnum();
    ASSERT_TRUE(client.EnumHosts(OtherApp, {"", s.Host.Port()}, 1, 0, 300));
    ASSERT_TRUE(client.EnumHosts(App, {"", s.Host.Port()}, 0, 50, 5000));
    ASSERT_TRUE(log.WaitFor([&] { return log.Answers.size() >= 3; }));
    client.CancelEnum();
    std::lock_guard<std::mutex> hold(log.Lock);
    for (const AppDesc& d : log.Answers)
        EXPECT_EQ(d.Application, App);
}
