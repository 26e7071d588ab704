// Smooth movers on quintic curves (jumps, derived durations, blending moves, the short way round,
// linear mode, snapshots, wandering) and flight paths.
#include <gtest/gtest.h>

#include <cmath>

#include "basic/math/random.h"
#include "engine/scene/flight_path.h"
#include "engine/scene/smooth_mover.h"
#include "engine/scene_fixture.h"

namespace {

void ExpectVecNear(const Vec3& a, const Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(SmoothMoverTest, DurationsJumpsAndExactEnds)
{
    SmoothMover m;
    m.Set({1, 2, 3});
    m.MoveTo(0.0f, {5, 5, 5});  // no duration, no acceleration: a jump
    EXPECT_FALSE(m.Moving);
    EXPECT_EQ(m.Pos, (Vec3{5, 5, 5}));

    m.Set({0, 0, 0});
    m.Accel = 2.0f;
    m.MoveTo(0.0f, {8, 0, 0});
    EXPECT_TRUE(m.Moving);
    EXPECT_FLOAT_EQ(m.Duration, 4.0f);

    // The curve starts and ends at rest with the given end state, and the end is exact.
    m.Accel = 0.0f;
    m.Set({0, 0, 0});
    m.MoveTo(2.0f, {10, -4, 1}, {1, 0, 0}, {0, 0.5f, 0});
    m.Advance(1.0f);
    EXPECT_GT(m.Pos.x, 0.0f);
    EXPECT_LT(m.Pos.x, 10.0f);
    m.Advance(1.5f);
    EXPECT_FALSE(m.Moving);
    EXPECT_EQ(m.Pos, (Vec3{10, -4, 1}));
    EXPECT_EQ(m.Vel, (Vec3{1, 0, 0}));
    EXPECT_EQ(m.Acc, (Vec3{0, 0.5f, 0}));
}

TEST(SmoothMoverTest, ThePolynomialMeetsBothEndStates)
{
    SmoothMover m;
    m.Set({1, 0, 0}, {2, 0, 0}, {0, 3, 0});
    m.MoveTo(2.5f, {7, 1, -2}, {0, 1, 0}, {1, 0, 0});
    m.Time = 2.5f;  // the polynomial itself at the end, not the exact end of Advance
    ExpectVecNear(m.GetVelocity(), {0, 1, 0}, 1e-3f);
    ExpectVecNear(m.GetAcceleration(), {1, 0, 0}, 1e-3f);
    float t = 2.5f;
    Vec3 p = m.PosCoeffs[5];
    for (int k = 4; k >= 0; --k)
        p = p * t + m.PosCoeffs[k];
    ExpectVecNear(p, {7, 1, -2}, 1e-3f);
}

TEST(SmoothMoverTest, ANewMoveBlendsFromTheCurrentMotion)
{
    SmoothMover m;
    m.Set({0, 0, 0});
    m.MoveTo(2.0f, {10, 0, 0});
    m.Advance(0.6f);
    const Vec3 pos = m.Pos, vel = m.GetVelocity(), acc = m.GetAcceleration();
    ASSERT_GT(vel.x, 0.0f);
    m.MoveTo(3.0f, {0, 5, 0});
    EXPECT_EQ(m.StartPos, pos);
    EXPECT_EQ(m.StartVel, vel);
    EXPECT_EQ(m.StartAcc, acc);
    // No jump in position, velocity or acceleration just after the switch.
    m.Advance(0.001f);
    ExpectVecNear(m.Pos, pos + vel * 0.001f, 1e-3f);
    ExpectVecNear(m.GetVelocity(), vel, 0.02f);
    ExpectVecNear(m.GetAcceleration(), acc, 0.1f);
}

TEST(SmoothMoverTest, TurnsTakeTheShortWayAndStayWrapped)
{
    SmoothMover m;
    m.Set({0, 3.0f, 0});
    m.TurnTo(1.0f, {0, -3.0f, 0});
    EXPECT_NEAR(m.TargetPos.y - 3.0f, 0.2831853f, 1e-5f);
    for (int i = 0; i < 10; ++i) {
        m.Advance(0.1f);
        EXPECT_GE(m.Pos.y, -3.1415927f);
        EXPECT_LT(m.Pos.y, 3.1415927f);
        EXPECT_TRUE(m.Pos.y >= 3.0f || m.Pos.y <= -3.0f) << m.Pos.y;  // never through 0
    }
    Vec3 sum{};
    AddAngles(sum, {1.0f, 3.0f, -3.0f}, {1.0f, 0.5f, -0.5f});
    EXPECT_FLOAT_EQ(sum.x, 2.0f);
    EXPECT_NEAR(sum.y, 3.5f - 6.2831853f, 1e-5f);
    EXPECT_NEAR(sum.z, -3.5f + 6.2831853f, 1e-5f);
}

TEST(SmoothMoverTest, LinearModeAndSwitchingModes)
{
    SmoothMover m;
    m.SetLinear(true);
    m.Set({0, 0, 0}, {0, 0, 0}, {5, 5, 5});
    EXPECT_EQ(m.Acc, (Vec3{0, 0, 0}));
    m.MoveTo(4.0f, {8, 0, 0});
    m.Advance(1.0f);
    EXPECT_FLOAT_EQ(m.Pos.x, 2.0f);
    EXPECT_FLOAT_EQ(m.GetVelocity().x, 2.0f);
    m.SetLinear(true);  // the same mode: the move goes on
    EXPECT_TRUE(m.Moving);
    m.SetLinear(false);  // a new mode: the mover stops where it is
    EXPECT_FALSE(m.Moving);
    EXPECT_FLOAT_EQ(m.Pos.x, 2.0f);

    // An ease exponent warps the time of the curve.
    SmoothMover eased, plain;
    eased.EaseExponent = 2.0f;
    eased.MoveTo(2.0f, {10, 0, 0});
    plain.MoveTo(2.0f, {10, 0, 0});
    eased.Advance(1.0f);
    plain.Advance(0.5f);  // (1/2)^2 x 2
    EXPECT_FLOAT_EQ(eased.Pos.x, plain.Pos.x);
}

TEST(SmoothMoverTest, SnapshotsContinueTheMoveAndDamagedOnesRest)
{
    LogCapture log("mover_restore");
    SmoothMover m;
    m.Set({1, 1, 1});
    m.MoveTo(3.0f, {4, -2, 9}, {1, 0, 0});
    m.Advance(1.2f);
    MoverState s;
    s.Capture(m);
    SmoothMover copy;
    copy.TargetVel = {1, 0, 0};  // not part of the snapshot: the owner keeps it
    copy.Restore(s);
    EXPECT_TRUE(copy.Moving);
    ExpectVecNear(copy.Pos, m.Pos, 1e-4f);
    m.Advance(0.7f);
    copy.Advance(0.7f);
    ExpectVecNear(copy.Pos, m.Pos, 1e-4f);

    // At rest: the mover sits at the target.
    MoverState rest = s;
    rest.Moving = false;
    SmoothMover r;
    r.Restore(rest);
    EXPECT_EQ(r.Pos, (Vec3{4, -2, 9}));

    // Moving without a duration cannot be continued: no NaN, a log line.
    MoverState bad = s;
    bad.Duration = 0.0f;
    SmoothMover b;
    b.Restore(bad);
    EXPECT_FALSE(b.Moving);
    EXPECT_EQ(b.Pos, (Vec3{4, -2, 9}));
    EXPECT_NE(log.Text().find("SmoothMover::Restore"), std::string::npos);
}

TEST(SmoothMoverTest, WanderStartsTheNextMoveInTheLastTenth)
{
    SeedRandom(3);
    SmoothMover m;
    SmoothMover::Wander(0.0f, m, -10.0f, 10.0f, 0.1f, 0.2f);
    ASSERT_TRUE(m.Moving);
    const float duration = m.Duration;
    const Vec3 target = m.TargetPos;
    EXPECT_GE(target.x, -10.0f);
    EXPECT_LT(target.x, 10.0f);
    SmoothMover::Wander(0.85f * duration, m, -10.0f, 10.0f, 0.1f, 0.2f);
    EXPECT_EQ(m.TargetPos, target);  // still the first move
    SmoothMover::Wander(0.06f * duration, m, -10.0f, 10.0f, 0.1f, 0.2f);
    EXPECT_NE(m.TargetPos, target);  // 91 %: the next one has started
    EXPECT_TRUE(m.Moving);
    EXPECT_EQ(m.Time, 0.0f);

    // No speed at all jumps instead of dividing by zero.
    SmoothMover still;
    SmoothMover::Wander(0.1f, still, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(std::isnan(still.Pos.x));
}

TEST(FlightPathTest, StepsSteerAtConstantSpeedAndAdvancePredictsWithoutMoving)
{
    FlightPath path;
    path.Speed = 2.0f;
    path.Count = 2;
    path.Points[0] = {true, false, {100, 0, 0}, 1000.0f, 0.0f, 10.0f, 1.0f, 0.0f};
    path.Points[1] = {true, true, {10, 0, 0}, 0.0f, 2.0f, 8.0f, 1.0f, 0.5f};
    path.Position = {0, 0, 0};
    path.Step(1.0f);
    EXPECT_FLOAT_EQ(Vec3Length(path.Velocity), 2.0f);
    EXPECT_FLOAT_EQ(path.Position.x, 2.0f);  // the repeller at 10 is still beyond its reach

    const Vec3 pos = path.Position, vel = path.Velocity;
    Vec3 ahead{}, aheadVel{};
    path.Advance(5.5f, ahead, aheadVel);
    EXPECT_EQ(path.Position, pos);
    EXPECT_EQ(path.Velocity, vel);
    // 11 units flown at speed 2, bent sideways by the repeller's swirl instead of through it.
    EXPECT_LT(Vec3Length(ahead - pos), 11.0f);
    EXPECT_GT(Vec3Length(ahead - pos), 8.0f);
    EXPECT_GT(std::fabs(ahead.y) + std::fabs(ahead.z), 0.5f);

    // No active point and no base velocity: the path stands still.
    FlightPath idle;
    idle.Speed = 3.0f;
    idle.Step(1.0f);
    EXPECT_EQ(idle.Position, (Vec3{0, 0, 0}));
}

// A move too short for its polynomial (its coefficients divide by the fifth power of the duration) is a
// jump: the mover never holds a position or velocity that is not a number.
TEST(SmoothMoverTest, AMoveTooShortForItsCurveJumps)
{
    for (float duration : {3e-8f, 1e-9f, 1e-30f}) {
        SmoothMover m;
        m.Set({100000, -50000, 7}, {3, 0, 0}, {0, 1, 0});
        m.MoveTo(duration, {200000, 1, 2}, {0, 0, 5}, {0, 0, 0});
        const Vec3 v = m.GetVelocity();
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << duration;
        m.Advance(duration * 0.5f);
        m.Shift({-1000, 0, 0});  // a camera rebase
        const Vec3 p = m.Pos, w = m.GetVelocity(), a = m.GetAcceleration();
        for (float c : {p.x, p.y, p.z, w.x, w.y, w.z, a.x, a.y, a.z})
            EXPECT_TRUE(std::isfinite(c)) << duration;
        m.Advance(0.02f);
        EXPECT_FALSE(m.Moving);
        ExpectVecNear(m.Pos, {199000, 1, 2}, 0.0f);
    }
}

// A prediction over a time no float step can shorten any more, or over no finite time, still returns.
TEST(FlightPathTest, AdvanceReturnsForVeryLongAndEndlessTimes)
{
    FlightPath path;
    path.BaseVelocity = {1, 0, 0};
    path.Speed = 2.0f;
    path.Position = {5, 0, 0};
    Vec3 at{}, v{};
    path.Advance(16777216.0f, at, v);
    EXPECT_NEAR(at.x, 5.0f + 2.0f * 16777216.0f, 64.0f);
    EXPECT_EQ(v, (Vec3{2, 0, 0}));
    for (float endless : {INFINITY, NAN, -1.0f}) {
        path.Advance(endless, at, v);
        EXPECT_EQ(at, path.Position) << endless;
        EXPECT_EQ(v, path.Velocity) << endless;
    }
}
