#pragma once
// A budget per source (an IPv4 address in network order, or an address and a port: see
// SourcePortBudget): a burst, then a rate a second, as a token bucket refilled on the time things
// arrive. The session uses it for what strangers may ask of it before they are players (enumeration
// answers, challenge tokens, new connections).
//
// The table of sources is bounded (MaxSources). When it is full, a new source makes room: the
// sources whose bucket is full again are forgotten (they owe nothing), and if that is not enough
// for a share of the table, those with the most left, that is the ones that spent the least, until
// the share is free. A forgotten source reads as a full bucket, the most any source has, so
// forgetting never gives a source more than it had; the busiest sources stay, however many others
// come and go (forged addresses by the thousand reset nobody's spending).
//
// A source the table does not hold is a stranger. Beside its own burst, a stranger's first take also
// draws on one bucket shared by all strangers (strangersPerSecond, as much again for a burst; none
// when 0): sources by the thousand that each ask once, or that the table keeps forgetting, get that
// much in all, whatever their number.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace platform::net {

// One budget for everything it bounds together: a burst, then a rate a second (full at the start).
class SharedBudget {
public:
    using Clock = std::chrono::steady_clock;
    SharedBudget(double perSecond, double burst) : PerSecond(perSecond), Burst(burst), Tokens(burst) { }
    // Takes one; false, with nothing taken, when less than one is left.
    bool Take(Clock::time_point now);
    double Left(Clock::time_point now) const;

private:
    double PerSecond, Burst;
    double Tokens;
    Clock::time_point Stamp{};  // of the first take, then of the latest
};

class SourceBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t MaxSources = 4096;
    // What a full table frees at once (amortises the look at every source over that many).
    static constexpr size_t FreedShare = MaxSources / 8;

    SourceBudget(double perSecond, double burst, double strangersPerSecond = 0.0)
        : PerSecond(perSecond), Burst(burst), StrangersPerSecond(strangersPerSecond),
          Strangers(strangersPerSecond, strangersPerSecond)
    { }
    // Takes one from the source's budget (and, for a stranger, from the strangers' one); false, with
    // nothing taken and nothing recorded, when less than one is left.
    bool Take(uint64_t source, Clock::time_point now);
    // What the source has left now (the whole burst for a source not in the table).
    double Left(uint64_t source, Clock::time_point now) const;
    // The sources the table holds.
    size_t Known() const { return Sources.size(); }

private:
    struct Bucket {
        double Tokens = 0.0;
        Clock::time_point Stamp{};
    };
    static double Refilled(const Bucket& b, Clock::time_point now, double perSecond, double burst);
    double Refilled(const Bucket& b, Clock::time_point now) const { return Refilled(b, now, PerSecond, Burst); }
    // Frees FreedShare of a full table: full buckets first, then those with the most left.
    void MakeRoom(Clock::time_point now);

    double PerSecond, Burst, StrangersPerSecond;
    SharedBudget Strangers;
    std::map<uint64_t, Bucket> Sources;
};

// A budget per source address and port, within a larger one per address. A client asks from one
// port: requests that carry its address from other ports (forged ones, or other machines behind the
// same address) spend their own ports' budgets and the address's, never the client's port's. The
// address's bound is portsPerAddress ports' worth (of the burst and of the rate; PortsPerAddress
// unless given): only a sender that outruns it (thousands of requests a second with the client's
// address) can leave the client's request unanswered, and then only as often as it outruns it. The
// strangers' bound is the address's: an address the table does not hold is a stranger, a new port
// of a known address is not.
class SourcePortBudget {
public:
    using Clock = SourceBudget::Clock;
    static constexpr double PortsPerAddress = 256.0;

    SourcePortBudget(double perSecond, double burst, double strangersPerSecond = 0.0,
                     double portsPerAddress = PortsPerAddress)
        : Ports(perSecond, burst), Addresses(perSecond * portsPerAddress, burst * portsPerAddress, strangersPerSecond)
    { }
    // Takes one from the budget of the address and port and from the address's; false, with
    // nothing taken, when either has less than one left (or the address is a stranger past the
    // strangers' bound).
    bool Take(uint32_t address, uint16_t port, Clock::time_point now);
    // What the address and port could take now: the least of its port's and its address's.
    double Left(uint32_t address, uint16_t port, Clock::time_point now) const;
    // The sources the tables hold (each at most SourceBudget::MaxSources).
    size_t KnownPorts() const { return Ports.Known(); }
    size_t KnownAddresses() const { return Addresses.Known(); }

private:
    SourceBudget Ports;  // by port << 32 | address
    SourceBudget Addresses;
};

// How many times each source did something of late, for any number of sources in bounded room: a
// count-min sketch. Each source is counted in one counter of each of Rows rows, chosen by a keyed
// hash (a sender cannot choose whom it collides with); its count is the least of its counters, never
// below the truth and above it only where every row collides. Counts are of the current generation
// and the one before (each Generation long): a source's count is what it did in the last one to two
// generations. Where a budget's bucket reads full again after a few calm seconds, this still tells
// an address that keeps coming at its rate from one that came once.
class SourceCounts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t Rows = 4;
    static constexpr size_t Width = size_t(1) << 16;  // 16 bits of the hash for each row

    explicit SourceCounts(Clock::duration generation);  // a random key
    SourceCounts(Clock::duration generation, const std::array<uint64_t, 2>& key);
    void Add(uint32_t source, Clock::time_point now);
    uint32_t Count(uint32_t source, Clock::time_point now) const;
    // Changes whenever a count may have changed other than by Add (a generation ended): a count
    // read at the same period is still right for a source not added to since.
    uint64_t Period(Clock::time_point now) const;

private:
    struct Cell {
        uint16_t Current = 0, Last = 0;  // saturating
    };
    std::array<size_t, Rows> Cells(uint32_t source) const;
    // Starts a new generation when the current one is over (both are cleared after a long calm).
    void Age(Clock::time_point now);

    Clock::duration Generation;
    std::array<uint64_t, 2> Key{};
    std::vector<Cell> Counters;  // Rows x Width, from the first Add
    Clock::time_point Began{};
};

}  // namespace platform::net
