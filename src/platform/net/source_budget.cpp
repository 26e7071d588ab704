#include "platform/net/source_budget.h"

#include <algorithm>
#include <iterator>

namespace platform::net {

double SourceBudget::Refilled(const Bucket& b, Clock::time_point now) const
{
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - b.Stamp).count());
    return std::min(Burst, b.Tokens + seconds * PerSecond);
}

bool SourceBudget::Take(uint32_t source, Clock::time_point now)
{
    auto it = Sources.find(source);
    if (it == Sources.end()) {
        if (Sources.size() >= MaxSources)
            for (auto s = Sources.begin(); s != Sources.end();)
                s = Refilled(s->second, now) >= Burst ? Sources.erase(s) : std::next(s);
        // Still that full (sources by the thousand at once, forged ones among them): a fresh start
        // for all rather than none for a new one.
        if (Sources.size() >= MaxSources)
            Sources.clear();
        it = Sources.emplace(source, Bucket{Burst, now}).first;
    }
    Bucket& b = it->second;
    b.Tokens = Refilled(b, now);
    b.Stamp = now;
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
