// The per-source budget on its own clock: a burst then a rate for each source, a bounded table that
// forgets only what costs nothing to forget (and never the spending of the sources that spent the
// most) however many sources come, and a bound on all the strangers together.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "budget_clock.h"
#include "platform/net/net_session.h"
#include "platform/net/source_budget.h"

using platform::net::SourceBudget;

using net_test::At;

namespace {

const SourceBudget::Clock::time_point T0 = At(0.0);

}  // namespace

// A source's budget: its burst, then its rate, and no other source's use costs it anything. Sources by
// the thousand (forged ones among them) never leave a new source without its burst.
TEST(SourceBudget, ABurstThenTheRateForEachSourceAndRoomForNewOnes)
{
    SourceBudget budget(4.0, 3.0);
    const auto t0 = SourceBudget::Clock::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(budget.Take(1, t0)) << i;
    EXPECT_FALSE(budget.Take(1, t0));
    EXPECT_TRUE(budget.Take(2, t0)) << "another source";
    EXPECT_LT(budget.Left(1, t0), 1.0);
    EXPECT_EQ(budget.Left(99, t0), 3.0);
    EXPECT_FALSE(budget.Take(1, t0 + std::chrono::milliseconds(200)));  // 0.8 refilled
    EXPECT_TRUE(budget.Take(1, t0 + std::chrono::milliseconds(260)));
    EXPECT_FALSE(budget.Take(1, t0 + std::chrono::milliseconds(260)));

    for (uint32_t s = 1000; s < 1000 + 3 * SourceBudget::MaxSources; ++s)
        budget.Take(s, t0 + std::chrono::seconds(1));
    EXPECT_TRUE(budget.Take(7, t0 + std::chrono::seconds(1))) << "a new source after thousands";
    EXPECT_LE(budget.Known(), SourceBudget::MaxSources);
}

// One address asks a thousand times a second for ten seconds while thousands of other sources ask
// too (forged ones, or real ones in turn): it gets its own budget, its burst and its rate, no more
// (a full table once started afresh and gave it a new burst each time) and no less.
TEST(SourceBudget, ABusySourceGetsItsOwnBudgetBesideThousandsOfOthers)
{
    struct Case {
        const char* Name;
        double PerSecond, Burst, Strangers;  // the budget
        uint32_t Others;  // sources asking in turn (0: a new one every time)
        double OthersRate;  // their requests a second, together
    };
    const Case cases[] = {
        {"tokens beside forged requests from 5,000 sources", platform::net::ChallengesPerSecond,
         platform::net::ChallengeBurst, platform::net::ChallengeStrangersPerSecond, 5000, 40000.0},
        {"tokens beside a new forged source every time", platform::net::ChallengesPerSecond,
         platform::net::ChallengeBurst, platform::net::ChallengeStrangersPerSecond, 0, 40000.0},
        {"connects beside 5,000 addresses in turn", platform::net::ConnectsPerSecond, platform::net::ConnectBurst, 0.0,
         5000, 20000.0},
        {"search answers beside 20,000 sources in turn, no strangers' bound", 4.0, 12.0, 0.0, 20000, 25000.0},
    };
    constexpr uint32_t Busy = 0x0100007F;
    constexpr double Seconds = 10.0, BusyRate = 1000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SourceBudget budget(c.PerSecond, c.Burst, c.Strangers);
        int got = 0;
        uint32_t other = 0;
        double othersDue = 0.0;
        for (int i = 0; i < int(Seconds * BusyRate); ++i) {
            const double t = i / BusyRate;
            for (othersDue += c.OthersRate / BusyRate; othersDue >= 1.0; othersDue -= 1.0) {
                budget.Take(0x80000000u + 2 * (c.Others ? other % c.Others : other), At(t));  // never Busy
                ++other;
            }
            got += budget.Take(Busy, At(t));
        }
        const double due = c.Burst + c.PerSecond * Seconds;
        EXPECT_LE(got, int(due) + 1);
        EXPECT_GE(got, int(due) - 1);
        EXPECT_LE(budget.Known(), SourceBudget::MaxSources);
    }
}

// Two thousand sources spend their whole burst, then thousands of new ones come at the same instant:
// the spent ones still have nothing left (the sources that spent the most are the last forgotten).
TEST(SourceBudget, AFullTableForgetsTheSourcesThatSpentTheLeast)
{
    SourceBudget budget(1.0, 4.0);
    for (uint32_t s = 1; s <= 2048; ++s)
        while (budget.Take(s, T0)) { }
    for (uint32_t s = 100000; s < 100000 + 5 * SourceBudget::MaxSources; ++s)
        ASSERT_TRUE(budget.Take(s, T0)) << "a new source has its burst";
    int refilled = 0;
    for (uint32_t s = 1; s <= 2048; ++s)
        refilled += budget.Take(s, T0);
    EXPECT_EQ(refilled, 0);
    EXPECT_LE(budget.Known(), SourceBudget::MaxSources);
}

// Sources that each ask once (a new one every time, 5,000 a second) get the strangers' bound in all,
// while a source the table holds asks at its own rate and is answered every time.
TEST(SourceBudget, StrangersShareOneBoundAndKnownSourcesKeepTheirOwn)
{
    constexpr double Strangers = 1000.0, Seconds = 5.0;
    SourceBudget budget(8.0, 32.0, Strangers);
    constexpr uint32_t Known = 77;
    ASSERT_TRUE(budget.Take(Known, At(0.0)));
    int strangersAnswered = 0, knownAnswered = 0, knownAsked = 0;
    uint32_t next = 1000;
    for (int ms = 1; ms <= int(Seconds * 1000); ++ms) {
        for (int i = 0; i < 5; ++i)
            strangersAnswered += budget.Take(next++, At(ms / 1000.0));
        if (ms % 125 == 0) {
            ++knownAsked;
            knownAnswered += budget.Take(Known, At(ms / 1000.0));
        }
    }
    EXPECT_LE(strangersAnswered, int(Strangers * (Seconds + 1)) + 1);
    EXPECT_GE(strangersAnswered, int(Strangers * Seconds));
    EXPECT_EQ(knownAnswered, knownAsked);
}

// A player asks for a token from his port four times a second (as the client does until answered)
// while requests that carry his address pour in from other ports at 1,000 a second for ten seconds:
// every one of his is answered, whether the forged ones come from one port, from 200 ports in turn
// or from a new port each time; the one forged port gets no more than a port's budget.
TEST(SourcePortBudget, RequestsWithAPlayersAddressFromOtherPortsLeaveHisPortItsBudget)
{
    using platform::net::SourcePortBudget;
    struct Case {
        const char* Name;
        uint32_t Ports;  // forged ports in turn (0: a new one every time)
    };
    constexpr uint32_t Player = 0x3200007F;  // 127.0.0.50
    constexpr uint16_t PlayerPort = 40001;
    constexpr double Seconds = 10.0, ForgedRate = 1000.0;
    for (const Case c : {Case{"one other port", 1}, Case{"200 ports in turn", 200}, Case{"a new port each time", 0}}) {
        SCOPED_TRACE(c.Name);
        SourcePortBudget budget(platform::net::ChallengesPerSecond, platform::net::ChallengeBurst,
                                platform::net::ChallengeStrangersPerSecond);
        int forgedAnswered = 0, asked = 0, answered = 0;
        for (int i = 0; i < int(Seconds * ForgedRate); ++i) {
            const double t = i / ForgedRate;
            const uint32_t n = c.Ports ? uint32_t(i) % c.Ports : uint32_t(i);
            forgedAnswered += budget.Take(Player, uint16_t(1024 + n % 60000), At(t));
            if (i % 250 == 0) {
                ++asked;
                answered += budget.Take(Player, PlayerPort, At(t));
            }
        }
        EXPECT_EQ(answered, asked);
        if (c.Ports == 1) {
            EXPECT_LE(forgedAnswered,
                      int(platform::net::ChallengeBurst + platform::net::ChallengesPerSecond * Seconds) + 1);
        }
    }
}

// One address asks from a new port every time, 10,000 times a second for five seconds: it gets
// PortsPerAddress ports' worth of answers in all (burst and rate), no more; another address asking
// from one port meanwhile gets its port's budget, as alone.
TEST(SourcePortBudget, AllThePortsOfAnAddressShareItsLargerBound)
{
    using platform::net::SourcePortBudget;
    constexpr double PerSecond = 8.0, Burst = 32.0, Seconds = 5.0, Rate = 10000.0;
    SourcePortBudget budget(PerSecond, Burst, 100000.0);
    int many = 0, one = 0;
    for (int i = 0; i < int(Seconds * Rate); ++i) {
        const double t = i / Rate;
        many += budget.Take(1, uint16_t(1 + i % 65000), At(t));
        if (i % 10 == 0)
            one += budget.Take(2, 5000, At(t));
    }
    const double bound = SourcePortBudget::PortsPerAddress * (Burst + PerSecond * Seconds);
    EXPECT_LE(many, int(bound) + 1);
    EXPECT_GE(many, int(bound) - 1);
    EXPECT_LE(one, int(Burst + PerSecond * Seconds) + 1);
    EXPECT_GE(one, int(Burst + PerSecond * Seconds) - 1);
}
