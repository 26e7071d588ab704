// Room for new connects on the server's clock, without sockets: thousands of addresses connecting in
// turn with valid tokens, as fast as tens of thousands a second, beside players whose connection
// needs a round trip before it says hello. And the counts of what each source did of late that the
// room making reads.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "budget_clock.h"
#include "platform/net/net_session.h"
#include "platform/net/room_making.h"
#include "platform/net/source_budget.h"

using platform::net::RoomMaking;
using platform::net::SourceCounts;
using platform::net::WaitingConnection;

using net_test::At;

namespace {

uint32_t FloodAddress(uint32_t n) { return htonl(0x7F150000u | (n / 250 + 1) << 8 | (n % 250 + 1)); }

}  // namespace

// Addresses connect in turn (each connect with the valid token of its address, never finishing its
// handshake: reset after 3 s) while players connect now and then, each from an address of his own
// (one of them behind the same address as another's player), each needing 150 ms (a round trip of
// 100 ms and the server's time) before his hello makes him a player. Every player's connection
// outlives that on its first try: none waits for a resend, so each joins well within 2 s.
TEST(RoomMaking, APlayersConnectionOutlivesThousandsOfAddressesConnectingInTurn)
{
    struct Case {
        const char* Name;
        uint32_t Addresses;
        double PerSecond;  // the flood's connects, all addresses together
        double FirstPlayer;  // seconds after the flood began
    };
    const Case cases[] = {
        {"5,000 addresses, 20,000 a second (each just within its budget)", 5000, 20000.0, 0.5},
        {"5,000 addresses, 40,000 a second (each past its budget)", 5000, 40000.0, 0.5},
        {"40 addresses, 20,000 a second", 40, 20000.0, 0.5},
        {"10,000 addresses, 20,000 a second", 10000, 20000.0, 1.0},
    };
    constexpr double Needs = 0.15, Seconds = 4.0, Every = 0.25;
    constexpr double HalfOpen = 3.0;
    const uint32_t shared = htonl(0x7F000001u);  // two players behind one address
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RoomMaking room({0x0123456789ABCDEFull, 0x0FEDCBA987654321ull});
        std::vector<WaitingConnection> waiting;
        std::vector<int> player;  // for each waiting connection: the player's number, or -1
        std::vector<double> began;  // the players' connects
        int joined = 0, lost = 0;
        double nextPlayer = c.FirstPlayer;
        const auto connect = [&](uint32_t from, int who, double t) {
            const RoomMaking::Decision d =
                room.Connect(from, waiting, waiting.size() < size_t(platform::net::UnintroducedPeers), At(t));
            if (d.Evict != RoomMaking::NoEviction) {
                lost += player[d.Evict] >= 0;
                waiting.erase(waiting.begin() + long(d.Evict));
                player.erase(player.begin() + long(d.Evict));
            }
            if (d.Admit) {
                waiting.push_back({from, At(t)});
                player.push_back(who);
            } else {
                lost += who >= 0;
            }
        };
        const uint64_t connects = uint64_t(Seconds * c.PerSecond);
        for (uint64_t k = 0; k < connects; ++k) {
            const double t = double(k) / c.PerSecond;
            // Players whose round trip is over say hello; half-open connections are reset.
            for (size_t i = waiting.size(); i-- > 0;) {
                const double age = std::chrono::duration<double>(At(t) - waiting[i].Since).count();
                if ((player[i] >= 0 && age >= Needs) || (player[i] < 0 && age >= HalfOpen)) {
                    joined += player[i] >= 0;
                    waiting.erase(waiting.begin() + long(i));
                    player.erase(player.begin() + long(i));
                }
            }
            if (t >= nextPlayer && t < Seconds - 1.0) {
                const int who = int(began.size());
                connect(who % 4 == 3 ? shared : htonl(0x0A000001u + uint32_t(who)), who, t);
                began.push_back(t);
                nextPlayer += Every;
            }
            connect(FloodAddress(uint32_t(k % c.Addresses)), -1, t);
        }
        EXPECT_GE(began.size(), 8u);
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(joined, int(began.size()));
    }
}

// What each source did in the last one to two generations: exact for a few sources, never below the
// truth for any number of them, and nothing once two generations are over.
TEST(SourceCounts, CountWhatEachSourceDidOfLateForAnyNumberOfSources)
{
    const auto generation = std::chrono::seconds(8);
    SourceCounts counts(generation);
    for (int i = 0; i < 5; ++i)
        counts.Add(1, At(0.1 * i));
    counts.Add(2, At(0.5));
    EXPECT_EQ(counts.Count(1, At(1.0)), 5u);
    EXPECT_EQ(counts.Count(2, At(1.0)), 1u);
    EXPECT_EQ(counts.Count(3, At(1.0)), 0u);
    counts.Add(2, At(9.0));  // the next generation
    EXPECT_EQ(counts.Count(1, At(9.0)), 5u) << "the last generation still counts";
    EXPECT_EQ(counts.Count(2, At(9.0)), 2u);
    EXPECT_EQ(counts.Count(1, At(17.5)), 0u) << "two generations over";
    EXPECT_EQ(counts.Count(2, At(17.5)), 1u);
    EXPECT_EQ(counts.Count(2, At(26.0)), 0u);

    SourceCounts many(generation);
    for (int round = 0; round < 4; ++round)
        for (uint32_t s = 1000; s < 101000; ++s)
            many.Add(s, At(30.0 + round));
    int below = 0;
    for (uint32_t s = 1000; s < 101000; s += 97)
        below += many.Count(s, At(34.0)) < 4;
    EXPECT_EQ(below, 0);
}
