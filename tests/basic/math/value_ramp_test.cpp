/*
 * Checks values that move over time between two ends, from a plain float ramp up to the types
 * built on it. ValueRamp writes through the pointer given to Init, moving the value by speed x
 * step and treating the ends by its mode. ColorRamp and PointRamp blend two colours or points by
 * such a ramp, and KeyTrack interpolates between keys sorted by time, with a ramp that can run
 * that time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "basic/math/key_track.h"
#include "basic/math/value_ramp.h"
#include "math_expect.h"

namespace {

struct RampCase {
    const char* name;
    int32_t state, mode;
    float min, max, speed, start, step;
    float value;
    int32_t stateAfter;
};

}  // namespace

TEST(ValueRamp, UpdateAtTheEnds)
{
    // Rising bounces: 0 + 2 x 0.75 = 1.5 folds back over max to 0.5 and then falls. A rise to 5
    // folds to -3, past min, so it is held at 0. Wrapping drops the overshoot when rising (1.1
    // gives 0) but keeps it when falling (-0.25 gives 0.75).
    const RampCase cases[] = {
        {"rising inside", RampRising, RampStop, 0, 1, 2, 0, 0.25f, 0.5f, RampRising},
        {"rising stops at max", RampRising, RampStop, 0, 1, 2, 0, 1.0f, 1.0f, RampStopped},
        {"rising wraps to min", RampRising, RampWrap, 0, 1, 1, 0.9f, 0.2f, 0.0f, RampRising},
        {"rising bounces", RampRising, RampBounce, 0, 1, 2, 0, 0.75f, 0.5f, RampFalling},
        {"bounce past the other end", RampRising, RampBounce, 0, 1, 1, 0, 5.0f, 0.0f, RampFalling},
        {"falling stops at min", RampFalling, RampStop, 0, 1, 1, 0.5f, 1.0f, 0.0f, RampStopped},
        {"falling bounces", RampFalling, RampBounce, 0, 1, 1, 0.1f, 0.3f, 0.2f, RampRising},
        // The overshoot past min carries over to the max end and stays in range.
        {"falling wraps", RampFalling, RampWrap, 0, 1, 1, 0.1f, 0.35f, 0.75f, RampFalling},
        {"falling wraps past the whole range", RampFalling, RampWrap, 0, 1, 1, 0.1f, 5.0f, 1.0f, RampFalling},
        {"stopped stays", RampStopped, RampBounce, 0, 1, 1, 0.3f, 1.0f, 0.3f, RampStopped},
        // A negative speed takes the ends the other way round: rising moves down towards Max.
        {"negative speed rising", RampRising, RampStop, 1, 0, -1, 0.5f, 0.25f, 0.25f, RampRising},
        {"negative speed stops at max", RampRising, RampStop, 1, 0, -1, 0.5f, 0.75f, 0.0f, RampStopped},
        {"negative speed falling bounces", RampFalling, RampBounce, 1, 0, -1, 0.5f, 0.75f, 0.75f, RampRising},
    };
    for (const RampCase& c : cases) {
        float v = c.start;
        ValueRamp r;
        // Init leaves Speed at 1, so the case's own values have to be set after it.
        r.Init(&v);
        EXPECT_EQ(r.Speed, 1.0f);
        r.State = c.state;
        r.Mode = c.mode;
        r.Min = c.min;
        r.Max = c.max;
        r.Speed = c.speed;
        r.Update(c.step);
        EXPECT_NEAR(v, c.value, 1e-6f) << c.name;
        EXPECT_EQ(r.State, c.stateAfter) << c.name;
    }
}

TEST(ValueRamp, SetClampsToTheRange)
{
    struct Case {
        int32_t how;
        float amount, start, speed, min, max, value;
    };
    // RampBy adds the amount as given, whatever the sign of the speed: 0.5 - 5 = -4.5 is held at
    // 0, which is Max in the reversed row. RampFromMax counts back from the end: 1 - 0.25 = 0.75.
    const Case cases[] = {
        {RampFromMax, 0.25f, 0, 1, 0, 1, 0.75f}, {RampFromMin, 0.25f, 0, 1, 0, 1, 0.25f},
        {RampFromMin, 5, 0, 1, 0, 1, 1},         {RampBy, -3, 0.5f, 1, 0, 1, 0},
        {RampBy, 0.25f, 0.5f, 1, 0, 1, 0.75f},   {99, 0, 7, 1, 0, 1, 1},  // an unknown how only clamps
        {RampBy, -5, 0.5f, -1, 1, 0, 0},  // reversed ends for a negative speed
        {RampBy, 5, 0.5f, -1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        float v = c.start;
        ValueRamp r;
        r.Init(&v);
        r.Speed = c.speed;
        r.Min = c.min;
        r.Max = c.max;
        r.Set(c.how, c.amount);
        EXPECT_FLOAT_EQ(v, c.value) << c.how << " " << c.amount;
    }
    ValueRamp none;  // zero-filled, never initialised: nothing to drive
    none.State = RampRising;
    none.Update(1.0f);
    none.Set(RampBy, 1.0f);
    EXPECT_EQ(none.Target, nullptr);
}

TEST(ColorRamp, BouncesBetweenTheColours)
{
    ColorF out{9, 9, 9, 9};
    ColorRamp r;
    // Init alone starts the ramp rising and bouncing. At speed 2 the first step of 0.25 gives T =
    // 0.5, halfway on all four channels, alpha included.
    r.Init(&out, {0, 0, 0, 1}, {1, 0.5f, 0.2f, 0}, 2.0f);
    r.Update(0.25f);
    ExpectColorNear(out, {0.5f, 0.25f, 0.1f, 0.5f});
    r.Update(0.6f);  // T = 1.7 bounces back to 0.3
    ExpectColorNear(out, {0.3f, 0.15f, 0.06f, 0.7f}, 1e-5f);
    EXPECT_EQ(r.Ramp.State, RampFalling);
}

TEST(PointRamp, MovesOnceAndStops)
{
    Vec2 out{9, 9};
    PointRamp r;
    r.Init(&out, 10, 20, 30, -20, 0.5f);
    // T = 0.5 x 1 is halfway from (10, 20) to (30, -20); the step of 10 would take T to 5.5, so it
    // is held at 1.
    r.Update(1.0f);
    EXPECT_FLOAT_EQ(out.x, 20);
    EXPECT_FLOAT_EQ(out.y, 0);
    r.Update(10.0f);
    EXPECT_FLOAT_EQ(out.x, 30);
    EXPECT_FLOAT_EQ(out.y, -20);
    EXPECT_EQ(r.Ramp.State, RampStopped);
}

TEST(KeyTrack, InterpolatesAndHoldsTheEnds)
{
    float out = -1;
    KeyTrack t;
    t.Init(&out);
    EXPECT_FALSE(t.Update(1.0f));  // empty: output untouched
    EXPECT_EQ(out, -1);
    ASSERT_TRUE(t.AddKey(2, 20));
    EXPECT_TRUE(t.Update(7.0f));  // a single key holds everywhere
    EXPECT_EQ(out, 20);
    ASSERT_TRUE(t.AddKey(0, 10));  // inserted before the later key
    EXPECT_FALSE(t.AddKey(2, 99));  // same time
    // NaN compares false with every time, so it would have no place in the sorted keys.
    EXPECT_FALSE(t.AddKey(NAN, 1));
    ASSERT_EQ(t.Keys.size(), 2u);
    EXPECT_EQ(t.Ramp.Min, 0);
    EXPECT_EQ(t.Ramp.Max, 2);
    struct Case {
        float time, value;
    };
    // Between the keys the value is linear: 10 + 10 x 0.5 / 2 = 12.5. Time 0.5 has to come last,
    // because the check after the loop repeats it to see no change.
    for (Case c : {Case{1, 15}, Case{-1, 10}, Case{3, 20}, Case{0, 10}, Case{2, 20}, Case{0.5f, 12.5f}}) {
        t.Update(c.time);
        EXPECT_FLOAT_EQ(out, c.value) << c.time;
    }
    EXPECT_FALSE(t.Update(0.5f));  // unchanged
    ASSERT_TRUE(t.AddKey(1, 0));
    t.Update(1.5f);
    EXPECT_FLOAT_EQ(out, 10);
    // With keys (1, 0) and (2, 20), time 1.5 gave 10; raising the last key to 40 makes it 20. A
    // time that has no key gives null.
    ASSERT_NE(t.SetKeyValue(2, 40), nullptr);
    t.Update(1.5f);
    EXPECT_FLOAT_EQ(out, 20);
    EXPECT_EQ(t.SetKeyValue(3, 1), nullptr);
    EXPECT_EQ(t.SetKeyValue(-1, 1), nullptr);
    EXPECT_EQ(t.Ramp.Max, 2);
}

TEST(KeyTrack, RampDrivesTheTime)
{
    float out = 0;
    KeyTrack t;
    t.Init(&out);
    t.AddKey(0, 10);
    t.AddKey(2, 20);
    t.State = RampRising;
    t.Mode = RampStop;
    // The ramp runs over the key times 0 to 2: a step of 1 reaches Time 1, and 5 more stop it at
    // 2. Once stopped, an update returns false.
    EXPECT_TRUE(t.UpdateRamp(1.0f));
    EXPECT_FLOAT_EQ(t.Time, 1);
    EXPECT_FLOAT_EQ(out, 15);
    EXPECT_TRUE(t.UpdateRamp(5.0f));
    EXPECT_FLOAT_EQ(out, 20);
    EXPECT_EQ(t.State, RampStopped);
    EXPECT_FALSE(t.UpdateRamp(1.0f));
    t.SetRamp(RampFromMin, 0.5f);
    EXPECT_FLOAT_EQ(t.Time, 0.5f);
    // 0.5 - 9 = -8.5 is held at the first key's time.
    t.SetRamp(RampBy, -9.0f);
    EXPECT_FLOAT_EQ(t.Time, 0.0f);
}
