/*
 * Picks which connection of a full table makes way for a newcomer. Both functions count the
 * connections of each address, then scan the list once, keeping the best victim so far and
 * replacing it only when a later entry is strictly a better choice. They only return an index;
 * removing the connection is left to the caller.
 */
#include "platform/net/room.h"

#include <algorithm>
#include <unordered_map>

namespace platform::net {

size_t ConnectionToPushOut(const std::vector<RoomHolder>& holders, uint32_t newcomer, bool ownOnly,
                           const std::function<double(uint32_t)>& budgetLeft)
{
    std::unordered_map<uint32_t, int> perAddress;
    for (const RoomHolder& h : holders)
        ++perAddress[h.Address];
    size_t victim = SIZE_MAX;
    for (size_t i = 0; i < holders.size(); ++i) {
        const RoomHolder& h = holders[i];
        if (ownOnly && h.Address != newcomer)
            continue;
        if (victim == SIZE_MAX) {
            victim = i;
            continue;
        }
        const RoomHolder& v = holders[victim];
        const int mine = perAddress[h.Address], theirs = perAddress[v.Address];
        // Holding more decides first: if one address holds three and another one, the oldest of
        // the three goes, whatever the budgets say.
        if (mine != theirs) {
            if (mine > theirs)
                victim = i;
        } else if (h.Address != v.Address && budgetLeft) {
            // Asked only for two different addresses that hold equally many. Without budgetLeft,
            // or within one address, age alone decides.
            const double mineLeft = budgetLeft(h.Address), theirsLeft = budgetLeft(v.Address);
            if (mineLeft < theirsLeft || (mineLeft == theirsLeft && h.Since < v.Since))
                victim = i;
        } else if (h.Since < v.Since) {
            victim = i;
        }
    }
    return victim;
}

size_t StandingToPushOut(const std::vector<StandingHolder>& holders, uint32_t newcomer)
{
    struct Standing {
        int Held = 0;
        uint64_t First = UINT64_MAX;  // the arrival of its oldest connection
    };
    std::unordered_map<uint32_t, Standing> perAddress;
    for (const StandingHolder& h : holders) {
        Standing& a = perAddress[h.Address];
        ++a.Held;
        a.First = std::min(a.First, h.Arrival);
    }
    // Looking up an address that holds nothing adds an empty entry, so own is then 0.
    const int own = perAddress[newcomer].Held;
    const auto first = [&](const StandingHolder& h) { return perAddress[h.Address].First == h.Arrival; };
    size_t victim = SIZE_MAX;
    for (size_t i = 0; i < holders.size(); ++i) {
        const StandingHolder& h = holders[i];
        // For a newcomer that holds one, an unsettled connection qualifies when its address holds
        // two or more, a settled one from three.
        if (perAddress[h.Address].Held <= own + (h.Settled ? 1 : 0))
            continue;
        if (victim == SIZE_MAX) {
            victim = i;
            continue;
        }
        const StandingHolder& v = holders[victim];
        if (h.Settled != v.Settled) {
            if (!h.Settled)
                victim = i;
        } else if (!h.Settled && first(h) != first(v)) {
            // Of two unsettled connections, the one that is not its address's oldest goes.
            if (!first(h))
                victim = i;
        } else if (h.Arrival > v.Arrival) {
            victim = i;
        }
    }
    return victim;
}

}  // namespace platform::net
