// What the transport keeps for strangers: nothing for a connect without the challenge's token (the
// token itself checked against the secret, the address and the period), enumeration answers and
// tokens limited per source and never larger than the request, and for a player no more queued
// than its bound.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_challenge.h"
#include "platform/net/net_session.h"
#include "platform/net/net_wire.h"
#include "session_fixture.h"
#include "support/loopback_sources.h"
#include "support/raw_challenge.h"

using namespace net_test;
using ulvax::test::ConnectDatagram;

namespace {

// A UDP socket of the test on a loopback address, with a bounded wait for datagrams.
struct RawSocket {
    ENetSocket Socket = ENET_SOCKET_NULL;
    explicit RawSocket(const char* address = "127.0.0.1")
    {
        Socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress at{};
        enet_address_set_host_ip(&at, address);
        if (Socket != ENET_SOCKET_NULL && enet_socket_bind(Socket, &at) != 0) {
            enet_socket_destroy(Socket);
            Socket = ENET_SOCKET_NULL;
        }
    }
    ~RawSocket()
    {
        if (Socket != ENET_SOCKET_NULL)
            enet_socket_destroy(Socket);
    }
    uint16_t Port() const
    {
        ENetAddress a{};
        enet_socket_get_address(Socket, &a);
        return a.port;
    }
    void Send(uint16_t port, const std::vector<uint8_t>& bytes) const
    {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        ENetBuffer b{const_cast<uint8_t*>(bytes.data()), bytes.size()};
        enet_socket_send(Socket, &to, &b, 1);
    }
    // Every datagram that arrives within the time.
    std::vector<std::vector<uint8_t>> Receive(std::chrono::milliseconds within) const
    {
        std::vector<std::vector<uint8_t>> got;
        const auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(Socket, &wait, 10) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE))
                continue;
            std::vector<uint8_t> buffer(4096);
            ENetAddress from{};
            ENetBuffer b{buffer.data(), buffer.size()};
            const int n = enet_socket_receive(Socket, &from, &b, 1);
            if (n > 0) {
                buffer.resize(size_t(n));
                got.push_back(std::move(buffer));
            }
        }
        return got;
    }
};

// The token the server gives the socket's address, through the challenge.
Nonce NonceOf(uint32_t n)
{
    Nonce nonce{};
    std::memcpy(nonce.data(), &n, sizeof n);
    return nonce;
}

uint32_t TokenFor(const RawSocket& socket, uint16_t port)
{
    socket.Send(port, wire::WriteChallengeRequest(NonceOf(42)));
    for (const auto& d : socket.Receive(std::chrono::milliseconds(500))) {
        wire::ChallengeAnswer answer;
        if (wire::ReadChallengeAnswer(d.data(), d.size(), answer) && answer.ClientNonce == NonceOf(42))
            return answer.Token;
    }
    ADD_FAILURE() << "no challenge answer";
    return 0;
}

}  // namespace

TEST(Challenge, SipHashMatchesItsReferenceAndTokensHoldForTheirPeriodsOnly)
{
    const std::array<uint64_t, 2> key = {0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull};
    uint8_t message[15];
    for (uint8_t i = 0; i < 15; ++i)
        message[i] = i;
    EXPECT_EQ(SipHash24(key, message, 0), 0x726fdb47dd0e0e31ull);
    EXPECT_EQ(SipHash24(key, message, 15), 0xa129ca6149be45e5ull);

    const ChallengeKey secret(key), other({1, 2});
    const auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1000);
    const uint32_t ip = 0x0100007F, port = 5000;
    const uint32_t token = secret.Token(ip, port, t);
    struct Case {
        const char* Name;
        const ChallengeKey& Key;
        uint32_t Ip;
        uint16_t Port;
        std::chrono::steady_clock::time_point When;
        bool Accepted;
    };
    const Case cases[] = {
        {"same period", secret, ip, port, t, true},
        {"next period", secret, ip, port, t + ChallengePeriod, true},
        {"two periods on", secret, ip, port, t + 2 * ChallengePeriod, false},
        {"an earlier period", secret, ip, port, t - ChallengePeriod, false},
        {"another port", secret, ip, port + 1, t, false},
        {"another address", secret, ip + 0x01000000, port, t, false},
        {"another secret", other, ip, port, t, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Key.Accepts(c.Ip, c.Port, token, c.When), c.Accepted) << c.Name;
}

// The server answers a connect (ENet's verify) only when it carries the token of its own source:
// forged connects and replayed tokens get no peer, a connect after the challenge does.
TEST(Challenge, OnlyAConnectWithItsSourcesTokenGetsAPeer)
{
    Session s;
    RawSocket first, second;
    ASSERT_NE(first.Socket, ENET_SOCKET_NULL);
    ASSERT_NE(second.Socket, ENET_SOCKET_NULL);
    const uint32_t own = TokenFor(first, s.Host.Port());
    const uint32_t others = TokenFor(second, s.Host.Port());
    ASSERT_NE(own, others);
    struct Case {
        const char* Name;
        uint32_t Token;
        bool Answered;
    };
    const Case cases[] = {
        {"no token", 0, false},
        {"another socket's token", others, false},
        {"a guessed token", own ^ 0x00010000u, false},
        {"its own token", own, true},
    };
    uint32_t connectId = 100;
    for (const Case& c : cases) {
        first.Send(s.Host.Port(), ConnectDatagram(c.Token, ++connectId));
        EXPECT_EQ(!first.Receive(std::chrono::milliseconds(300)).empty(), c.Answered) << c.Name;
    }
    // An honest client still joins.
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    EXPECT_EQ(ConnectOnce(client, log, s, App, "", "x"), 0);
}

TEST(Challenge, ATokenAnswerIsNoLargerThanItsRequestAndOnlyWellFormedRequestsAreAnswered)
{
    Session s;
    RawSocket socket;
    const std::vector<uint8_t> request = wire::WriteChallengeRequest(NonceOf(7));
    std::vector<uint8_t> unpadded(request.begin(), request.begin() + 8);
    std::vector<uint8_t> dirty = request;
    dirty.back() = 1;
    for (const auto& bad : {unpadded, dirty}) {
        socket.Send(s.Host.Port(), bad);
        EXPECT_TRUE(socket.Receive(std::chrono::milliseconds(200)).empty());
    }
    socket.Send(s.Host.Port(), request);
    const auto answers = socket.Receive(std::chrono::milliseconds(300));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_LE(answers[0].size(), request.size());
}

// A burst of queries from one source gets a few answers (the source's budget), each no larger than
// the query; a query without its padding gets none; another source is answered all the same.
TEST(Enumeration, AnswersAreLimitedPerSourceAndNoLargerThanTheQuery)
{
    Session s;
    std::vector<uint8_t> reserved(MaxReservedData, 0x5A);  // the largest answer
    s.Host.SetReservedData(reserved.data(), reserved.size());
    RawSocket flooder, other("127.0.0.2");
    ASSERT_NE(other.Socket, ENET_SOCKET_NULL);
    const std::vector<uint8_t> query = wire::WriteQuery(App, 1, NonceOf(1));

    std::vector<uint8_t> unpadded(query.begin(), query.begin() + 24);
    flooder.Send(s.Host.Port(), unpadded);
    EXPECT_TRUE(flooder.Receive(std::chrono::milliseconds(200)).empty()) << "an unpadded query was answered";

    for (int i = 0; i < 200; ++i)
        flooder.Send(s.Host.Port(), query);
    const auto answers = flooder.Receive(std::chrono::milliseconds(500));
    EXPECT_GE(answers.size(), 1u);
    EXPECT_LE(answers.size(), 16u) << "answers to one source in 0.5 s";
    for (const auto& a : answers)
        EXPECT_LE(a.size(), query.size());

    other.Send(s.Host.Port(), query);
    EXPECT_EQ(other.Receive(std::chrono::milliseconds(300)).size(), 1u);
}

// A burst of token requests from one source gets the source's budget of answers and no more; another
// source is answered all the same, and a client of the busy source still connects (it asks again
// every 250 ms until its budget has one again).
TEST(Challenge, TokenRequestsAreAnsweredWithinABudgetPerSource)
{
    Session s;
    RawSocket flooder, other("127.0.0.2");
    ASSERT_NE(other.Socket, ENET_SOCKET_NULL);
    for (int i = 0; i < 200; ++i)
        flooder.Send(s.Host.Port(), wire::WriteChallengeRequest(NonceOf(uint32_t(i))));
    const auto answers = flooder.Receive(std::chrono::milliseconds(300));
    EXPECT_GE(answers.size(), size_t(ChallengeBurst));
    EXPECT_LE(answers.size(), size_t(ChallengeBurst + ChallengesPerSecond)) << "answers to one source in 0.3 s";

    other.Send(s.Host.Port(), wire::WriteChallengeRequest(NonceOf(1)));
    EXPECT_EQ(other.Receive(std::chrono::milliseconds(300)).size(), 1u);

    for (int i = 0; i < 200; ++i)
        flooder.Send(s.Host.Port(), wire::WriteChallengeRequest(NonceOf(uint32_t(i))));
    ClientLog log;
    Client client;
    ASSERT_EQ(client.Initialize(&log), 0);
    EXPECT_EQ(ConnectOnce(client, log, s, App, "", "x"), 0);
}

// One address asks for tokens, or searches, a thousand times a second for two seconds while requests
// from 5,000 forged sources pour in (40,000 and 20,000 a second: more than the table of sources can
// hold of sources still refilling): it is answered within its own budget (its burst, then its rate),
// as without them. (A full table of sources once started afresh, and the address got a new burst
// each time: hundreds of answers a second.)
TEST(Challenge, AnAddressGetsNoMoreThanItsBudgetBesideForgedRequestsFromFiveThousandSources)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Request;
        double Burst, PerSecond;
        int ForgedPerMs;
    };
    const Case cases[] = {
        {"tokens", wire::WriteChallengeRequest(NonceOf(7)), ChallengeBurst, ChallengesPerSecond, 40},
        {"search answers", wire::WriteQuery(App, 7, NonceOf(7)), 12.0, 4.0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Session s;
        RawSocket busy;
        ulvax::test::LoopbackSources forged;
        ASSERT_TRUE(forged.Ok());
        const auto begin = std::chrono::steady_clock::now();
        uint32_t sent = 0;
        for (int ms = 0; ms < 2000; ++ms) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(ms));
            busy.Send(s.Host.Port(), c.Request);
            for (int i = 0; i < c.ForgedPerMs; ++i, ++sent)
                forged.Send(ulvax::test::LoopbackSources::Address(200, sent % 5000), s.Host.Port(), c.Request);
            forged.Drain();
        }
        const auto answers = busy.Receive(std::chrono::milliseconds(300));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_GE(answers.size(), size_t(c.Burst));
        EXPECT_LE(answers.size(), size_t(c.Burst + c.PerSecond * seconds) + 1) << "in " << seconds << " s";
    }
}

// A player that acknowledges nothing while the server sends to him: what the server queues for him
// stays within MaxQueuedPerPeer (the send past it is refused and the player dropped, reported
// gone), and another player is served all the while.
TEST(Session, WhatIsQueuedForOnePeerIsBounded)
{
    Session s;
    ClientLog honestLog;
    Client honest;
    ASSERT_EQ(honest.Initialize(&honestLog), 0);
    ASSERT_EQ(ConnectOnce(honest, honestLog, s, App, "", "honest"), 0);

    ulvax::test::RawHost mute("127.0.0.3", 1);
    ASSERT_NE(mute.Host, nullptr);
    const ENetAddress to = ulvax::test::Loopback("127.0.0.1", s.Host.Port());
    wire::ChallengeAnswer answer;
    ASSERT_TRUE(ulvax::test::FetchChallenge(mute.Host, to, answer));
    ENetPeer* peer = enet_host_connect(mute.Host, &to, SessionChannels, answer.Token);
    ASSERT_NE(peer, nullptr);
    wire::Hello h;
    h.Application = App;
    h.ConnectData = {'m'};
    const std::vector<uint8_t> hello = ulvax::test::HelloAfter(answer, h);
    bool welcomed = false;
    for (int i = 0; i < 1000 && !welcomed; ++i) {
        ENetEvent ev;
        while (enet_host_service(mute.Host, &ev, 5) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT)
                enet_peer_send(peer, ControlChannel,
                               enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE));
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                welcomed = welcomed || ev.channelID == ControlChannel;
                enet_packet_destroy(ev.packet);
            }
        }
    }
    ASSERT_TRUE(welcomed);
    PlayerId muteId = 0;
    ASSERT_TRUE(s.Log.WaitFor([&] { return s.Log.Created.size() == 2; }));
    {
        std::lock_guard<std::mutex> hold(s.Log.Lock);
        muteId = s.Log.Created[1];
    }
    // From now on the mute player acknowledges nothing.
    const std::vector<uint8_t> chunk(64 * 1024, 0x33);
    int sent = 0;
    while (sent < 200 && s.Host.SendTo(muteId, chunk.data(), chunk.size(), true))
        ++sent;
    EXPECT_LE(size_t(sent) * chunk.size(), MaxQueuedPerPeer);
    EXPECT_GE(size_t(sent + 2) * chunk.size(), MaxQueuedPerPeer / 2) << "refused long before the bound";
    EXPECT_TRUE(s.Log.WaitFor(
        [&] { return std::find(s.Log.Destroyed.begin(), s.Log.Destroyed.end(), muteId) != s.Log.Destroyed.end(); }));
    EXPECT_FALSE(s.Host.SendTo(muteId, chunk.data(), 1, true));

    const std::string line = "still served";
    EXPECT_TRUE(s.Host.SendTo(honest.OwnPlayer(), Bytes(line), line.size(), true));
    EXPECT_TRUE(honestLog.WaitFor([&] { return !honestLog.Received.empty() && honestLog.Received.back() == line; }));
}
