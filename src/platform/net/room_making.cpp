/*
 * Decides whether a new connect gets in and which waiting connection, if any, gives up its place.
 * Each call tallies the waiting connections by address, charges the connect to the recent counts
 * and the budget, and returns early while there is room. Otherwise the tally, completed with
 * recent counts, ranks the addresses for the push-out choice. Those counts stay in LastHolders for
 * later calls.
 */
#include "platform/net/room_making.h"

#include <algorithm>

namespace platform::net {

RoomMaking::Decision RoomMaking::Connect(uint32_t from, const std::vector<WaitingConnection>& waiting, bool freeRoom,
                                         Clock::time_point now)
{
    std::vector<Holder>& holders = Holders;
    holders.clear();
    const auto find = [&](uint32_t address) {
        return size_t(
            std::find_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.Address == address; }) -
            holders.begin());
    };
    for (size_t i = 0; i < waiting.size(); ++i) {
        size_t h = find(waiting[i].Address);
        if (h == holders.size())
            holders.push_back({waiting[i].Address, 0, 0});
        ++holders[h].Waiting;
    }
    RecentConnects.Add(from, now);
    // The Add above changed this address's count, so its kept entry must go, even if the connect
    // then finds free room.
    LastHolders.erase(
        std::remove_if(LastHolders.begin(), LastHolders.end(), [&](const Holder& l) { return l.Address == from; }),
        LastHolders.end());
    // Taken before the free-room check, so connects admitted to free room spend the budget too.
    const bool inBudget = Connects.Take(from, now);
    const size_t own = find(from);
    const bool addressFull = own < holders.size() && holders[own].Waiting >= UnintroducedPerAddress;
    if (!addressFull && waiting.size() < size_t(UnintroducedPeers) && freeRoom)
        return {true, NoEviction};
    const bool ownOnly = addressFull || !inBudget;
    // Read after Add, which may begin a new generation and so outdate the kept counts.
    const uint64_t period = RecentConnects.Period(now);
    for (Holder& h : holders) {
        const auto known = std::find_if(LastHolders.begin(), LastHolders.end(),
                                        [&](const Holder& l) { return l.Address == h.Address; });
        h.Recent =
            period == Period && known != LastHolders.end() ? known->Recent : RecentConnects.Count(h.Address, now);
    }
    Period = period;
    LastHolders = holders;
    // The shared rule (room.h), its tie between addresses that hold as many broken by their new
    // connects of late: the address that made the most goes first.
    const size_t victim = ConnectionToPushOut(waiting, from, ownOnly, [&](uint32_t address) {
        const size_t h = find(address);
        return h < holders.size() ? -double(holders[h].Recent) : 0.0;
    });
    return {victim != NoEviction, victim};
}

}  // namespace platform::net
