// What a server gives strangers, on the gate's own clock without sockets: a server with a key answers
// every request with its source's cookie and signs only for a request that gives that cookie back,
// within bounds per address and port, per address and in all, and a short queue; forged requests by
// the hundred thousand buy no signature and leave nothing behind. A server without a key answers at
// once within its budgets.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <random>

#include "budget_clock.h"
#include "platform/net/net_challenge.h"
#include "platform/net/net_session.h"
#include "platform/net/server_gate.h"

using platform::net::ChallengeKey;
using platform::net::ChallengePeriod;
using platform::net::ServerGate;

using net_test::At;

namespace {

const ChallengeKey Secret({0x1111222233334444ull, 0x5555666677778888ull});
const std::array<uint64_t, 2> RoomKey = {1, 2};

ServerGate::Request RequestFrom(uint32_t address, uint16_t port, uint32_t cookie,
                                ServerGate::Kind kind = ServerGate::Kind::Token)
{
    ServerGate::Request r;
    r.What = kind;
    r.Address = address;
    r.Port = port;
    r.Cookie = cookie;
    r.ClientNonce[0] = uint8_t(port);
    return r;
}

// Takes every signed answer that waits; how many there were.
int Drain(ServerGate& gate)
{
    int n = 0;
    ServerGate::Request r;
    while (gate.NextSigned(r))
        ++n;
    return n;
}

}  // namespace

// The cookie is the source's token of now: a request that gives back its own (of now or of the period
// before) waits for its signature, with its nonce; any other cookie, or none, is answered with the
// cookie again, whatever kind the request is.
TEST(ServerGate, OnlyARequestThatGivesItsCookieBackIsSignedFor)
{
    const uint32_t address = htonl(0x7F000032u);
    const uint16_t port = 40001;
    const auto t = At(100.0);
    const uint32_t own = Secret.Token(address, port, t);
    struct Case {
        const char* Name;
        uint32_t Cookie;
        std::chrono::steady_clock::time_point When;
        ServerGate::Reply Reply;
    };
    const Case cases[] = {
        {"no cookie", 0, t, ServerGate::Reply::Cookie},
        {"a guessed cookie", own ^ 0x100u, t, ServerGate::Reply::Cookie},
        {"another port's cookie", Secret.Token(address, port + 1, t), t, ServerGate::Reply::Cookie},
        {"another address's cookie", Secret.Token(address + 1, port, t), t, ServerGate::Reply::Cookie},
        {"its cookie, two periods later", own, t + 2 * ChallengePeriod, ServerGate::Reply::Cookie},
        {"its cookie", own, t, ServerGate::Reply::Queued},
        {"its cookie, a period later", own, t + ChallengePeriod, ServerGate::Reply::Queued},
    };
    for (const ServerGate::Kind kind : {ServerGate::Kind::Token, ServerGate::Kind::Search}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            ServerGate gate(true, Secret, RoomKey);
            const ServerGate::Request request = RequestFrom(address, port, c.Cookie, kind);
            EXPECT_EQ(gate.Take(request, c.When), c.Reply);
            ServerGate::Request waiting;
            ASSERT_EQ(gate.NextSigned(waiting), c.Reply == ServerGate::Reply::Queued);
            if (c.Reply == ServerGate::Reply::Queued) {
                EXPECT_EQ(waiting.ClientNonce, request.ClientNonce);
                EXPECT_EQ(waiting.What, kind);
            }
            EXPECT_EQ(gate.Token(address, port, t), own) << "the cookie given is the token of now";
        }
    }
}

// 200,000 forged requests (random sources, random cookies or none): every one is answered with a
// cookie, none is signed for, and the gate keeps nothing for them.
TEST(ServerGate, ForgedRequestsBuyNoSignatureAndLeaveNothingBehind)
{
    ServerGate gate(true, Secret, RoomKey);
    std::mt19937 rng(77);
    int cookies = 0;
    for (int i = 0; i < 200000; ++i) {
        const uint32_t cookie = i % 2 ? uint32_t(rng()) : 0;
        const auto kind = i % 3 ? ServerGate::Kind::Token : ServerGate::Kind::Search;
        cookies += gate.Take(RequestFrom(uint32_t(rng()), uint16_t(rng()), cookie, kind), At(i / 40000.0)) ==
                   ServerGate::Reply::Cookie;
    }
    EXPECT_EQ(cookies, 200000);
    EXPECT_EQ(gate.SignedWaiting(), 0u);
    EXPECT_EQ(gate.SignedAnswers().KnownPorts(), 0u);
    EXPECT_EQ(gate.SignedAnswers().KnownAddresses(), 0u);
}

// Sources that give their cookies back, asking far past their budgets for ten seconds (the queue
// drained every millisecond, as the network thread's passes do): one port gets its burst and its
// rate; an address asking from a thousand ports SignedPortsPerAddress ports' worth; ten thousand
// addresses together SignaturesPerSecond (and as much for a burst). A port of another address asking
// beside them is served at its own rate (the total bound aside).
TEST(ServerGate, WhatSourcesThatReceiveGetSignedIsBoundedPerPortPerAddressAndInAll)
{
    struct Case {
        const char* Name;
        uint32_t Addresses, PortsEach;
        double Bound;  // in ten seconds
    };
    constexpr double Seconds = 10.0;
    const Case cases[] = {
        {"one port", 1, 1, platform::net::SignedBurst + platform::net::SignedPerSecond * Seconds},
        {"one address, a thousand ports", 1, 1000,
         platform::net::SignedPortsPerAddress *
             (platform::net::SignedBurst + platform::net::SignedPerSecond * Seconds)},
        {"ten thousand addresses", 10000, 1, platform::net::SignaturesPerSecond * (1.0 + Seconds)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ServerGate gate(true, Secret, RoomKey);
        const uint32_t other = htonl(0x0A000001u);
        int signed_ = 0, otherSigned = 0, otherAsked = 0;
        uint32_t next = 0;
        for (int ms = 0; ms < int(Seconds * 1000); ++ms) {
            const auto now = At(ms / 1000.0);
            for (int i = 0; i < 20; ++i, ++next) {
                const uint32_t address = htonl(0x7F000000u + 1 + next % c.Addresses);
                const uint16_t port = uint16_t(2000 + next / c.Addresses % c.PortsEach);
                gate.Take(RequestFrom(address, port, gate.Token(address, port, now)), now);
            }
            signed_ += Drain(gate);
            if (ms % 250 == 0) {
                ++otherAsked;
                const bool queued =
                    gate.Take(RequestFrom(other, 9, gate.Token(other, 9, now)), now) == ServerGate::Reply::Queued;
                otherSigned += queued;
                Drain(gate);
            }
        }
        EXPECT_LE(signed_, int(c.Bound) + 1);
        EXPECT_GE(signed_, int(c.Bound * 0.9));
        if (c.Addresses == 1) {
            EXPECT_EQ(otherSigned, otherAsked) << "a port of another address";
        }
        EXPECT_LE(gate.SignedAnswers().KnownPorts(), platform::net::SourceBudget::MaxSources);
    }
}

// Signed answers nobody takes wait in a queue of SignaturesWaiting; a request past it is dropped
// without spending its source's budget, and is signed for once the queue has room.
TEST(ServerGate, SignedAnswersWaitInABoundedQueue)
{
    ServerGate gate(true, Secret, RoomKey);
    const auto now = At(5.0);
    int queued = 0;
    for (uint32_t a = 1; a <= 2 * platform::net::SignaturesWaiting; ++a)
        queued += gate.Take(RequestFrom(a, 7, gate.Token(a, 7, now)), now) == ServerGate::Reply::Queued;
    EXPECT_EQ(size_t(queued), platform::net::SignaturesWaiting);
    EXPECT_EQ(gate.SignedWaiting(), platform::net::SignaturesWaiting);
    ServerGate::Request first;
    ASSERT_TRUE(gate.NextSigned(first));
    EXPECT_EQ(first.Address, 1u) << "oldest first";
    Drain(gate);
    const uint32_t dropped = 2 * platform::net::SignaturesWaiting;
    EXPECT_EQ(gate.Take(RequestFrom(dropped, 7, gate.Token(dropped, 7, now)), now), ServerGate::Reply::Queued);
}

// A server without a key answers every request at once, unsigned, within its budget per address and
// port (tokens: ChallengeBurst, then ChallengesPerSecond; searches their own), and never hands out a
// cookie.
TEST(ServerGate, AServerWithoutAKeyAnswersAtOnceWithinItsBudgets)
{
    struct Case {
        const char* Name;
        ServerGate::Kind Kind;
        double Burst, PerSecond;
    };
    const Case cases[] = {
        {"tokens", ServerGate::Kind::Token, platform::net::ChallengeBurst, platform::net::ChallengesPerSecond},
        {"searches", ServerGate::Kind::Search, platform::net::SearchAnswerBurst, platform::net::SearchAnswersPerSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ServerGate gate(false, Secret, RoomKey);
        int answered = 0;
        constexpr double Seconds = 5.0;
        for (int i = 0; i < int(Seconds * 100); ++i) {
            const ServerGate::Reply reply = gate.Take(RequestFrom(9, 9, 0, c.Kind), At(i / 100.0));
            EXPECT_NE(reply, ServerGate::Reply::Cookie);
            EXPECT_NE(reply, ServerGate::Reply::Queued);
            answered += reply == ServerGate::Reply::Answer;
        }
        EXPECT_LE(answered, int(c.Burst + c.PerSecond * Seconds) + 1);
        EXPECT_GE(answered, int(c.Burst + c.PerSecond * Seconds) - 1);
        EXPECT_EQ(gate.SignedWaiting(), 0u);
    }
}
