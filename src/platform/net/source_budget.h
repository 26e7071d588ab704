#pragma once
// A budget per source address (IPv4, network order): a burst, then a rate a second, as a token bucket
// refilled on the time things arrive. The session uses it for what strangers may ask of it before
// they are players (enumeration answers, challenge tokens, new connections). The table of sources
// is bounded: once it holds MaxSources, sources whose bucket is full again are forgotten, and a table
// still that full is emptied (requests from forged addresses by the thousand must not leave a new
// honest source without answers; they cost an answer each, never more than their bytes).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

namespace platform::net {

class SourceBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t MaxSources = 4096;

    SourceBudget(double perSecond, double burst) : PerSecond(perSecond), Burst(burst) { }
    // Takes one from the source's budget; false (and nothing taken) when less than one is left.
    bool Take(uint32_t source, Clock::time_point now);
    // What the source has left now (the whole burst for a source not in the table).
    double Left(uint32_t source, Clock::time_point now) const;

private:
    struct Bucket {
        double Tokens = 0.0;
        Clock::time_point Stamp{};
    };
    double Refilled(const Bucket& b, Clock::time_point now) const;

    double PerSecond, Burst;
    std::map<uint32_t, Bucket> Sources;
};

}  // namespace platform::net
