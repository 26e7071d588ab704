#include <gtest/gtest.h>

#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "math_expect.h"

TEST(Random, SequenceIsSeededAndInRange)
{
    // The well-known start of this linear congruential sequence for seed 1.
    SeedRandom(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    EXPECT_EQ(Rand(), 26500);
    SeedRandom(12345);
    int first[8];
    for (int& v : first)
        v = Rand();
    SeedRandom(12345);
    for (int v : first)
        EXPECT_EQ(Rand(), v);
    int lo = 99999, hi = -1;
    for (int i = 0; i < 100000; ++i) {
        int r = Rand();
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, kRandMax);
    for (int i = 0; i < 1000; ++i) {
        float u = RandUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

TEST(Random, VisualDrawsLeaveTheSimulationSequenceWhereItStands)
{
    SeedRandom(99);
    const int simFirst = Rand();
    SeedRandom(99);
    // Seeding restarts both sequences alike.
    EXPECT_EQ(VisualRand(), simFirst);
    SeedRandom(99);
    for (int i = 0; i < 500; ++i)
        VisualRand();
    Vec3 v;
    RandomUnitVector(v, VisualRand);
    EXPECT_EQ(Rand(), simFirst) << "visual draws do not move the simulation's sequence";
    // A saved state comes back for the simulation alone.
    const uint32_t state = RandomState();
    const int simNext = Rand();
    const int visualNext = VisualRand();
    RestoreRandomState(state);
    EXPECT_EQ(Rand(), simNext);
    EXPECT_NE(VisualRand(), visualNext) << "the visual sequence went on";
}

TEST(Random, SkippingVisualDrawsLeavesTheSequenceWhereTheDrawsWouldHave)
{
    // Counts of every bit length up to all 32 bits (a skip of 2^32 steps is the whole period: no move).
    const uint32_t counts[] = {0, 1, 2, 3, 7, 70, 255, 1000, 65537};
    for (uint32_t count : counts) {
        SeedRandom(77);
        for (uint32_t i = 0; i < count; ++i)
            VisualRand();
        int drawn[3];
        for (int& v : drawn)
            v = VisualRand();
        SeedRandom(77);
        const int sim = Rand();
        SeedRandom(77);
        SkipVisualRand(count);
        for (int v : drawn)
            EXPECT_EQ(VisualRand(), v) << "after skipping " << count;
        EXPECT_EQ(Rand(), sim) << "a skip leaves the simulation's sequence alone";
    }
    SeedRandom(5);
    const int first = VisualRand();
    SeedRandom(5);
    SkipVisualRand(0xFFFFFFFFu);
    VisualRand();
    EXPECT_EQ(VisualRand(), first) << "2^32 steps come round to the start";
}

TEST(Random, UnitAndPerpendicularVectors)
{
    SeedRandom(7);
    Vec3 sum{0, 0, 0};
    for (int i = 0; i < 2000; ++i) {
        Vec3 v;
        RandomUnitVector(v);
        ASSERT_NEAR(Vec3Length(v), 1.0f, 1e-5f);
        sum += v;
        Vec3 axis{0.3f, -1.0f, 2.0f};
        Vec3 p;
        RandomPerpendicular(p, axis);
        ASSERT_NEAR(Vec3Length(p), 1.0f, 1e-5f);
        ASSERT_NEAR(Vec3Dot(p, axis), 0.0f, 1e-5f);
    }
    // Spread over the sphere, not bunched to one side.
    EXPECT_LT(Vec3Length(sum) / 2000, 0.1f);
    Vec3 p;
    RandomPerpendicular(p, {0, 0, 0});
    EXPECT_EQ(p, (Vec3{0, 0, 0}));
}

TEST(Random, DriftMovesTowardsTargetsAndPicksNewOnes)
{
    SeedRandom(3);
    float value = 0, target = 0, speed = 0;
    // The first call starts the value at random and picks a target and a speed within the range.
    DriftValue(0.1f, value, target, speed, 2, 4, 0.5f, 1.0f, false, true);
    EXPECT_GE(value, 2);
    EXPECT_LE(value, 4);
    EXPECT_GE(target, 2);
    EXPECT_LE(target, 4);
    EXPECT_GE(speed, 1.0f);  // (hi - lo) x [0.5, 1]
    EXPECT_LE(speed, 2.0f);
    // Then it moves by speed x dt and stops exactly at the target, which it reaches within a bounded time.
    for (int step = 0; step < 1000; ++step) {
        float before = value, t = target, s = speed;
        DriftValue(0.01f, value, target, speed, 2, 4, 0.5f, 1.0f, false, true);
        if (target == t && speed == s) {
            ASSERT_NEAR(std::fabs(value - before), s * 0.01f, 1e-5f);
        } else {
            ASSERT_EQ(value, t);  // reached: new target and speed
            ASSERT_GE(value, 2);
            ASSERT_LE(value, 4);
        }
    }
    // Alternating drift goes between the ends; without randomStart the value starts where it is.
    float v = 3, tg = 0, sp = 0;
    DriftValue(0.0f, v, tg, sp, 0, 1, 2, 2, true, false);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(tg, 1);  // the old target was lo, so hi
    EXPECT_EQ(sp, 2);  // (hi - lo) x 2
    DriftValue(0.5f, v, tg, sp, 0, 1, 2, 2, true, false);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(tg, 1);
    DriftValue(0.75f, v, tg, sp, 0, 1, 2, 2, true, false);  // would pass the target: stops on it
    EXPECT_EQ(v, 1);
    EXPECT_EQ(tg, 0);
    DriftValue(0.5f, v, tg, sp, 0, 1, 2, 2, true, false);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(tg, 1);
    Vec3 vv{0, 0, 0}, vt{0, 0, 0}, vs{0, 0, 0};
    DriftVec3(0.0f, vv, vt, vs, 0, 1, 2, 2, true, false);
    EXPECT_EQ(vt, (Vec3{1, 1, 1}));
    EXPECT_EQ(vs, (Vec3{2, 2, 2}));
}
