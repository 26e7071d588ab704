#include "platform/net/room.h"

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
        if (mine != theirs) {
            if (mine > theirs)
                victim = i;
        } else if (h.Address != v.Address && budgetLeft) {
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
    std::unordered_map<uint32_t, int> perAddress;
    for (const StandingHolder& h : holders)
        ++perAddress[h.Address];
    const int own = perAddress[newcomer];
    size_t victim = SIZE_MAX;
    for (size_t i = 0; i < holders.size(); ++i) {
        const StandingHolder& h = holders[i];
        if (perAddress[h.Address] <= own + (h.Settled ? 1 : 0))
            continue;
        if (victim == SIZE_MAX) {
            victim = i;
            continue;
        }
        const StandingHolder& v = holders[victim];
        const int mine = perAddress[h.Address], theirs = perAddress[v.Address];
        if (h.Settled != v.Settled) {
            if (!h.Settled)
                victim = i;
        } else if (!h.Settled && mine != theirs) {
            if (mine > theirs)
                victim = i;
        } else if (h.Arrival > v.Arrival) {
            victim = i;
        }
    }
    return victim;
}

}  // namespace platform::net
