#include "platform/net/room_making.h"

#include <algorithm>

namespace platform::net {

RoomMaking::Decision RoomMaking::Connect(uint32_t from, const std::vector<WaitingConnection>& waiting, bool freeRoom,
                                         Clock::time_point now)
{
    std::vector<Holder>& holders = Holders;
    std::vector<size_t>& holderOf = HolderOf;
    holders.clear();
    holderOf.assign(waiting.size(), 0);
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
        holderOf[i] = h;
    }
    RecentConnects.Add(from, now);
    LastHolders.erase(
        std::remove_if(LastHolders.begin(), LastHolders.end(), [&](const Holder& l) { return l.Address == from; }),
        LastHolders.end());
    const bool inBudget = Connects.Take(from, now);
    const size_t own = find(from);
    const bool addressFull = own < holders.size() && holders[own].Waiting >= UnintroducedPerAddress;
    if (!addressFull && waiting.size() < size_t(UnintroducedPeers) && freeRoom)
        return {true, NoEviction};
    const bool ownOnly = addressFull || !inBudget;
    const uint64_t period = RecentConnects.Period(now);
    for (Holder& h : holders) {
        const auto known = std::find_if(LastHolders.begin(), LastHolders.end(),
                                        [&](const Holder& l) { return l.Address == h.Address; });
        h.Recent =
            period == Period && known != LastHolders.end() ? known->Recent : RecentConnects.Count(h.Address, now);
    }
    Period = period;
    LastHolders = holders;
    size_t victim = NoEviction;
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (ownOnly && waiting[i].Address != from)
            continue;
        if (victim == NoEviction) {
            victim = i;
            continue;
        }
        const Holder& mine = holders[holderOf[i]];
        const Holder& theirs = holders[holderOf[victim]];
        if (mine.Waiting != theirs.Waiting) {
            if (mine.Waiting > theirs.Waiting)
                victim = i;
        } else if (mine.Recent != theirs.Recent) {
            if (mine.Recent > theirs.Recent)
                victim = i;
        } else if (waiting[i].Since < waiting[victim].Since) {
            victim = i;
        }
    }
    return {victim != NoEviction, victim};
}

}  // namespace platform::net
