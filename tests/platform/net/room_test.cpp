// Whose connection a newcomer pushes out of a full table (platform/net/room.h), the rule the
// session's room for connections that are not players yet and the master server's room share.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/net/room.h"

namespace {

using platform::net::ConnectionToPushOut;
using platform::net::RoomHolder;

RoomHolder Held(uint32_t address, int second)
{
    return {address, std::chrono::steady_clock::time_point{} + std::chrono::seconds(second)};
}

}  // namespace

TEST(Room, TheOldestOfTheAddressThatHoldsTheMostGoes)
{
    const std::map<uint32_t, double> budget = {{1, 5.0}, {2, 3.0}, {3, 3.0}, {9, 16.0}};
    const std::function<double(uint32_t)> left = [&](uint32_t a) { return budget.at(a); };
    struct Case {
        const char* What;
        std::vector<RoomHolder> Holders;
        uint32_t Newcomer;
        bool OwnOnly;
        bool Budget;
        size_t Expected;
    } cases[] = {
        {"the busiest address's oldest, not the oldest of all",
         {Held(9, 0), Held(1, 5), Held(1, 3), Held(1, 4)},
         2,
         false,
         false,
         2},
        {"the newcomer's own address when it is the busiest", {Held(9, 0), Held(2, 5), Held(2, 4)}, 2, false, false, 2},
        {"as many: the oldest of all", {Held(1, 2), Held(9, 1), Held(2, 3)}, 3, false, false, 1},
        {"as many: the least budget left, then the oldest",
         {Held(9, 0), Held(1, 1), Held(3, 4), Held(2, 3)},
         3,
         false,
         true,
         3},
        {"only its own address", {Held(1, 0), Held(1, 1), Held(2, 5), Held(2, 4)}, 2, true, true, 3},
        {"only its own address, none held", {Held(1, 0), Held(1, 1)}, 2, true, true, SIZE_MAX},
        {"an empty table", {}, 2, false, true, SIZE_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ConnectionToPushOut(c.Holders, c.Newcomer, c.OwnOnly, c.Budget ? left : std::function<double(uint32_t)>{}),
            c.Expected)
            << c.What;
}

// A host's one connection beside 140 addresses that fill the rest: every newcomer from a flooding
// address pushes out one of the flood's, whatever their ages.
TEST(Room, AnAddressWithOneConnectionOutlastsAddressesThatHoldMore)
{
    std::vector<RoomHolder> table = {Held(7, 0)};  // the honest one, the oldest of all
    for (int i = 0; i < 2047; ++i)
        table.push_back(Held(uint32_t(100 + i % 140), 1 + i));
    for (int i = 0; i < 5000; ++i) {
        const uint32_t newcomer = uint32_t(100 + (i * 37) % 140);
        const size_t out = ConnectionToPushOut(table, newcomer, false);
        ASSERT_NE(out, SIZE_MAX);
        ASSERT_NE(table[out].Address, 7u) << "after " << i << " newcomers";
        table[out] = Held(newcomer, 3000 + i);
    }
}

namespace {

using platform::net::StandingHolder;
using platform::net::StandingToPushOut;

StandingHolder Standing(uint32_t address, uint64_t arrival, bool settled = false)
{
    return {address, arrival, settled};
}

}  // namespace

TEST(MasterRoom, OfAnAddressThatHoldsMoreTheNewestGoesItsFirstAndSettledHostsLast)
{
    struct Case {
        const char* What;
        std::vector<StandingHolder> Holders;
        uint32_t Newcomer;
        size_t Expected;
    } cases[] = {
        {"the newest, not of the address that holds the most",
         {Standing(1, 1), Standing(1, 2), Standing(1, 3), Standing(2, 4), Standing(2, 5)},
         3,
         4},
        {"an address's first connection after the others, though it came last",
         {Standing(1, 1), Standing(1, 2), Standing(2, 3)},
         3,
         1},
        {"settled hosts after all others, whatever their address holds",
         {Standing(1, 1, true), Standing(1, 2, true), Standing(1, 3, true), Standing(2, 4), Standing(2, 5)},
         3,
         4},
        {"among settled hosts, the newest, not of the address that holds the most",
         {Standing(1, 1, true), Standing(1, 2, true), Standing(1, 3, true), Standing(2, 4, true), Standing(2, 5, true)},
         3,
         4},
        {"only of an address that holds more than the newcomer's",
         {Standing(1, 1), Standing(1, 2), Standing(1, 3), Standing(2, 4), Standing(2, 5)},
         2,
         2},
        {"a settled host only of an address that holds two more than the newcomer's",
         {Standing(1, 1, true), Standing(1, 2, true), Standing(1, 3, true), Standing(2, 4), Standing(2, 5)},
         2,
         SIZE_MAX},
        {"a settled host of an address that holds two more",
         {Standing(1, 1, true), Standing(1, 2, true), Standing(1, 3, true), Standing(2, 4), Standing(3, 5, true)},
         2,
         2},
        {"never of the newcomer's own address", {Standing(2, 1), Standing(2, 2), Standing(1, 3)}, 2, SIZE_MAX},
        {"none holds more than the newcomer's",
         {Standing(1, 1), Standing(1, 2), Standing(2, 3), Standing(2, 4)},
         2,
         SIZE_MAX},
        {"an empty table", {}, 2, SIZE_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandingToPushOut(c.Holders, c.Newcomer), c.Expected) << c.What;
}

// A full table of 2,048 under floods that keep coming back for the places they lose: honest hosts
// (address 7) are never pushed out, whether three of one address came before a thousand addresses
// that want two or three places each (listed for a while, or not yet, as after a restart of the
// master), or one came after 140 addresses had filled the table with sixteen each; the flood only
// takes places of its own.
TEST(MasterRoom, ListedHostsKeepTheirPlacesWhileFloodsComeBack)
{
    struct Case {
        const char* What;
        int Hosts;  // of address 7
        bool HostsFirst;  // they came before the flood, else after it filled the table
        uint32_t FloodAddresses;
        int FloodEach;
        bool Churns;  // the flood's newcomers find room among its own (else each has its share)
        bool Settled = true;  // the hosts that came first have been listed for a while
    } cases[] = {
        {"three hosts of one address beside 1,030 addresses with two each", 3, true, 1030, 2, true},
        {"three hosts of one address beside 1,030 addresses that ask for a third", 3, true, 1030, 3, false},
        {"three hosts of one address, not settled, before 1,030 addresses with two each", 3, true, 1030, 2, true,
         false},
        {"a host after 140 addresses with sixteen each", 1, false, 140, 16, true},
    };
    constexpr size_t Places = 2048;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<StandingHolder> table;
        uint64_t arrival = 0;
        std::deque<uint32_t> outside;  // the flood's connections not in the table, in the order they retry
        for (int each = 0; each < c.FloodEach; ++each)
            for (uint32_t a = 0; a < c.FloodAddresses; ++a)
                outside.push_back(100 + a);
        auto comeIn = [&](uint32_t address) {
            if (table.size() < Places) {
                table.push_back(Standing(address, ++arrival));
                return true;
            }
            const size_t out = StandingToPushOut(table, address);
            if (out == SIZE_MAX)
                return false;
            if (table[out].Address != 7)
                outside.push_back(table[out].Address);
            else
                ADD_FAILURE() << "an honest host pushed out after " << arrival << " arrivals";
            table[out] = Standing(address, ++arrival);
            return true;
        };
        auto flood = [&](size_t tries) {
            for (size_t i = 0; i < tries && !outside.empty(); ++i) {
                const uint32_t next = outside.front();
                outside.pop_front();
                if (!comeIn(next))
                    outside.push_back(next);
            }
        };
        for (int round = 0; round < 2; ++round) {
            if (c.HostsFirst == (round == 0)) {
                for (int h = 0; h < c.Hosts; ++h)
                    ASSERT_TRUE(comeIn(7));
                for (StandingHolder& h : table)
                    h.Settled = c.HostsFirst && c.Settled && h.Address == 7;
            } else {
                flood(outside.size());
            }
        }
        const uint64_t before = arrival;
        flood(1500);
        if (c.Churns) {
            EXPECT_GT(arrival - before, 500u) << "the flood made no room for itself";
        }
        EXPECT_EQ(table.size(), Places);
        EXPECT_EQ(std::count_if(table.begin(), table.end(), [](const StandingHolder& h) { return h.Address == 7; }),
                  c.Hosts);
    }
}
