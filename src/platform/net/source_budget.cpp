/*
 * Limits and counts what sources do, on the time the caller passes in. Buckets have no timer: each
 * read works out the refill since the last stamp, and only a take stores it. SourcePortBudget
 * joins two SourceBudgets, one by port and address and one by address, and a SourceBudget may draw
 * on a SharedBudget for sources it does not hold. SourceCounts stands apart: Add moves its
 * generations on, while Count and Period only work out where they would be.
 */
#include "platform/net/source_budget.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "platform/net/net_challenge.h"

namespace platform::net {

bool SharedBudget::Take(Clock::time_point now)
{
    if (Stamp == Clock::time_point{})
        Stamp = now;
    Tokens = Left(now);
    // The stamp never moves back: an earlier time would let the same seconds refill the bucket
    // twice.
    Stamp = std::max(Stamp, now);
    if (Tokens < 1.0)
        return false;
    Tokens -= 1.0;
    return true;
}

double SharedBudget::Left(Clock::time_point now) const
{
    if (Stamp == Clock::time_point{})
        return Tokens;
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - Stamp).count());
    return std::min(Burst, Tokens + seconds * PerSecond);
}

double SourceBudget::Refilled(const Bucket& b, Clock::time_point now, double perSecond, double burst)
{
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - b.Stamp).count());
    return std::min(burst, b.Tokens + seconds * perSecond);
}

void SourceBudget::MakeRoom(Clock::time_point now)
{
    std::vector<std::pair<double, uint64_t>> left;  // what each source has left, for the sources kept so far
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
    // With 4096 sources and a share of 512, 3584 may stay. If 600 full buckets were erased above,
    // 3496 remain and nobody else has to go.
    const size_t keep = MaxSources - FreedShare;
    if (left.size() <= keep)
        return;
    // The sources with the most left go: those that spent the least.
    std::nth_element(left.begin(), left.begin() + long(keep), left.end());
    for (auto it = left.begin() + long(keep); it != left.end(); ++it)
        Sources.erase(it->second);
}

bool SourceBudget::Take(uint64_t source, Clock::time_point now)
{
    auto it = Sources.find(source);
    if (it == Sources.end()) {
        // A burst below one could never pay for a take, so such a stranger is refused before it
        // draws on the shared bucket or enters the table.
        if (StrangersPerSecond > 0.0 && (Burst < 1.0 || !Strangers.Take(now)))
            return false;
        // Room is made before the insert: the new bucket is full and MakeRoom would erase it,
        // leaving the iterator dangling.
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

double SourceBudget::Left(uint64_t source, Clock::time_point now) const
{
    const auto it = Sources.find(source);
    return it == Sources.end() ? Burst : Refilled(it->second, now);
}

bool SourcePortBudget::Take(uint32_t address, uint16_t port, Clock::time_point now)
{
    const uint64_t source = uint64_t(port) << 32 | address;
    // The port is only looked at first, so a port with nothing left costs its address nothing.
    // Once the address has paid, the port's take at the same time finds the token just seen.
    if (Ports.Left(source, now) < 1.0 || !Addresses.Take(address, now))
        return false;
    return Ports.Take(source, now);
}

double SourcePortBudget::Left(uint32_t address, uint16_t port, Clock::time_point now) const
{
    return std::min(Ports.Left(uint64_t(port) << 32 | address, now), Addresses.Left(address, now));
}

SourceCounts::SourceCounts(Clock::duration generation, const std::array<uint64_t, 2>& key)
    : Generation(generation), Key(key)
{ }

SourceCounts::SourceCounts(Clock::duration generation) : SourceCounts(generation, {})
{
    std::random_device random;
    for (uint64_t& k : Key)
        k = (uint64_t(random()) << 32) ^ random();
}

std::array<size_t, SourceCounts::Rows> SourceCounts::Cells(uint32_t source) const
{
    uint8_t bytes[4];
    std::memcpy(bytes, &source, sizeof bytes);
    const uint64_t hash = SipHash24(Key, bytes, sizeof bytes);
    std::array<size_t, Rows> cells{};
    // Row r uses its own 16 bits of the hash and its own stretch of the table: the value 5 means
    // cell 5 in row 0 and cell 65541 in row 1.
    for (size_t r = 0; r < Rows; ++r)
        cells[r] = r * Width + size_t(hash >> (16 * r) & (Width - 1));
    return cells;
}

void SourceCounts::Age(Clock::time_point now)
{
    if (Began == Clock::time_point{})
        Began = now;
    if (now - Began < Generation)
        return;
    // With generations of 8 s, an Add after 10 s turns the current counts into the last ones;
    // after 17 s both start from zero.
    const bool lastCounts = now - Began < 2 * Generation;
    for (Cell& c : Counters)
        c = Cell{0, lastCounts ? c.Current : uint16_t(0)};
    Began = now;
}

void SourceCounts::Add(uint32_t source, Clock::time_point now)
{
    // The counters are made at the first count (Count reads none before): a server nobody connects
    // to holds none.
    if (Counters.empty())
        Counters.resize(Rows * Width);
    // Ageing comes first, so that this event counts in the new generation.
    Age(now);
    for (size_t cell : Cells(source))
        if (Counters[cell].Current < std::numeric_limits<uint16_t>::max())
            ++Counters[cell].Current;
}

uint64_t SourceCounts::Period(Clock::time_point now) const
{
    // Phases 0, 1 and 2 match the three cases of Count: both generations, the current one alone,
    // nothing. Multiplying the start by 4 leaves room for the phase beside it.
    const uint64_t phase =
        Began == Clock::time_point{} ? 3 : uint64_t(std::min<int64_t>((now - Began) / Generation, 2));
    return uint64_t(Began.time_since_epoch().count()) * 4 + phase;
}

uint32_t SourceCounts::Count(uint32_t source, Clock::time_point now) const
{
    // What Age would do by now: a generation over no longer counts as the current one, one over
    // twice not at all.
    if (Began == Clock::time_point{} || now - Began >= 2 * Generation)
        return 0;
    const bool currentOver = now - Began >= Generation;
    // Collisions only add, so the smallest sum is the closest: rows giving 5, 9, 6 and 7 count as
    // 5.
    uint32_t least = std::numeric_limits<uint32_t>::max();
    for (size_t cell : Cells(source)) {
        const Cell& c = Counters[cell];
        least = std::min<uint32_t>(least, currentOver ? c.Current : uint32_t(c.Current) + c.Last);
    }
    return least;
}

}  // namespace platform::net
