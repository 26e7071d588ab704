#include "platform/net/source_budget.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::net {

double SourceBudget::Refilled(const Bucket& b, Clock::time_point now, double perSecond, double burst)
{
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - b.Stamp).count());
    return std::min(burst, b.Tokens + seconds * perSecond);
}

void SourceBudget::MakeRoom(Clock::time_point now)
{
    std::vector<std::pair<double, uint32_t>> left;  // what each source has left, for the sources kept so far
    left.reserve(Sources.size());
    for (auto s = Sources.begin(); s != Sources.end();) {
        const double l = Refilled(s->second, now);
        if (l >= Burst) {
            s = Sources.erase(s);
        } else {
            left.emplace_back(l, s->first);
            ++s;
        }
    }
    const size_t keep = MaxSources - FreedShare;
    if (left.size() <= keep)
        return;
    // The sources with the most left go: those that spent the least.
    std::nth_element(left.begin(), left.begin() + long(keep), left.end());
    for (auto it = left.begin() + long(keep); it != left.end(); ++it)
        Sources.erase(it->second);
}

bool SourceBudget::Take(uint32_t source, Clock::time_point now)
{
    auto it = Sources.find(source);
    if (it == Sources.end()) {
        if (StrangersPerSecond > 0.0) {
            if (Strangers.Stamp == Clock::time_point{})
                Strangers.Stamp = now;
            Strangers.Tokens = Refilled(Strangers, now, StrangersPerSecond, StrangersPerSecond);
            Strangers.Stamp = std::max(Strangers.Stamp, now);
            if (Strangers.Tokens < 1.0 || Burst < 1.0)
                return false;
            Strangers.Tokens -= 1.0;
        }
        if (Sources.size() >= MaxSources)
            MakeRoom(now);
        it = Sources.emplace(source, Bucket{Burst, now}).first;
    }
    Bucket& b = it->second;
    b.Tokens = Refilled(b, now);
    b.Stamp = std::max(b.Stamp, now);
    if (b.Tokens < 1.0)
        return false;
    b.Tokens -= 1.0;
    return true;
}

double SourceBudget::Left(uint32_t source, Clock::time_point now) const
{
    const auto it = Sources.find(source);
    return it == Sources.end() ? Burst : Refilled(it->second, now);
}

}  // namespace platform::net
