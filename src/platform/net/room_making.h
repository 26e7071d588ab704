#pragma once
// Room for a new connect among the connections that are not players yet (their handshake or hello
// still to come), on the server's clock. The limits are UnintroducedPeers and UnintroducedPerAddress
// (net_session.h); past them a connect takes the place of a waiting connection:
// - past its own address's share, of its address's oldest;
// - else of the address that holds the most, among those of the address that made the most new
//   connects of late (counted for any number of addresses, see SourceCounts), and among those the
//   oldest connection. An address that holds one connection and came once, a player's, keeps it
//   while other addresses hold more or keep connecting, however many addresses they are; a young
//   connection outlives old ones of the same standing;
// - a connect past its address's budget of new connects (ConnectBurst, then ConnectsPerSecond)
//   takes only free room or its own address's place.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/net/room.h"
#include "platform/net/source_budget.h"

namespace platform::net {

// A waiting connection: its address (IPv4, network order) and when it began.
using WaitingConnection = RoomHolder;

class RoomMaking {
public:
    using Clock = std::chrono::steady_clock;
    // The new connects an address made of late are those of the last one or two of these.
    static constexpr std::chrono::seconds RecentGeneration{8};
    static constexpr size_t NoEviction = SIZE_MAX;
    struct Decision {
        bool Admit = false;
        size_t Evict = NoEviction;  // the index in waiting whose connection goes first
    };

    RoomMaking() = default;
    // With the key of the counts of late (a test that must know which addresses share counters).
    explicit RoomMaking(const std::array<uint64_t, 2>& key) : RecentConnects(RecentGeneration, key) { }

    // A new connect from the address, with the connections waiting now; freeRoom when the
    // transport's table has a free place at all. Counts the connect against its address.
    Decision Connect(uint32_t from, const std::vector<WaitingConnection>& waiting, bool freeRoom,
                     Clock::time_point now);

private:
    SourceBudget Connects{ConnectsPerSecond, ConnectBurst};
    SourceCounts RecentConnects{RecentGeneration};
    // The addresses that hold waiting connections (a few dozen at most: a flat list). Kept from one
    // connect to the next: their room, and the counts of late read then (at Period), which hold for
    // every address but the connecting one while the period does.
    struct Holder {
        uint32_t Address = 0;
        int Waiting = 0;
        uint32_t Recent = 0;  // new connects of late
    };
    std::vector<Holder> Holders, LastHolders;
    uint64_t Period = 0;
};

}  // namespace platform::net
