// Whose connection a newcomer pushes out of a full table (platform/net/room.h), the rule the
// session's room for connections that are not players yet and the master server's room share.
#include <gtest/gtest.h>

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
