/*
 * Glides a vector from one position, velocity and acceleration to another over a given duration.
 * MoveTo records both ends and Recompute turns them into polynomial coefficients; Advance then
 * evaluates the position at each step. Velocity and acceleration of a curved move are evaluated
 * only when asked for, so Vel and Acc can lag behind until their getters are called. A running
 * move needs a Duration above 0, since Recompute divides by it.
 */
#include "engine/scene/smooth_mover.h"

#include <cmath>

#include "basic/core/log.h"
#include "basic/math/random.h"

namespace {

constexpr float Pi = 3.1415927f;

// The polynomial with n coefficients (t^0 first) at t, by Horner's rule.
Vec3 Evaluate(const Vec3* coeffs, int n, float t)
{
    Vec3 v = coeffs[n - 1];
    for (int k = n - 2; k >= 0; --k)
        v = v * t + coeffs[k];
    return v;
}

}  // namespace

// At most one turn is corrected, which is enough for the sum or difference of two wrapped angles:
// 3.5 becomes about -2.78, but 10 only comes down to about 3.72.
float WrapAngle(float angle)
{
    if (angle < -Pi)
        return angle + 2.0f * Pi;
    if (angle >= Pi)
        return angle - 2.0f * Pi;
    return angle;
}

Vec3& AddAngles(Vec3& out, const Vec3& a, const Vec3& b)
{
    out = {a.x + b.x, WrapAngle(a.y + b.y), WrapAngle(a.z + b.z)};
    return out;
}

void SmoothMover::Set(const Vec3& pos, const Vec3& vel, const Vec3& acc)
{
    Moving = false;
    StartPos = TargetPos = Pos = pos;
    StartVel = TargetVel = Vel = vel;
    StartAcc = TargetAcc = Acc = Linear ? Vec3{} : acc;
    Duration = 0.0f;
}

void SmoothMover::MoveTo(float duration, const Vec3& pos, const Vec3& vel, const Vec3& acc)
{
    // The time to speed up at Accel over half the way and brake over the other half: distance 4 at
    // Accel 1 gives 2 * sqrt(4) = 4.
    if (duration <= 0.0f && Accel > 0.0f)
        duration = 2.0f * std::sqrt(Vec3Length(pos - Pos) / Accel);
    if (!(duration > 0.0f)) {
        Set(pos, vel, acc);
        return;
    }
    StartPos = Pos;
    // A move in progress is read from its old curve at its old Time, so this has to come before
    // Recompute replaces the coefficients.
    StartVel = GetVelocity();
    StartAcc = GetAcceleration();
    TargetPos = pos;
    TargetVel = vel;
    TargetAcc = Linear ? Vec3{} : acc;
    Duration = duration;
    Recompute();
    // A duration so short that its powers leave the float range gives a curve of infinities: such a
    // move is a jump, like one of no duration.
    if (!CurveIsFinite()) {
        Set(pos, vel, acc);
        return;
    }
    Time = 0.0f;
    Moving = true;
    WrapAngles = false;
}

// With a duration of 1e-10 the fifth power is 1e-50, which a float holds as 0, so the last
// division in Recompute gives no finite number.
bool SmoothMover::CurveIsFinite() const
{
    auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (Linear)
        return finite(Vel);
    for (const Vec3& c : PosCoeffs)
        if (!finite(c))
            return false;
    for (const Vec3& c : VelCoeffs)
        if (!finite(c))
            return false;
    for (const Vec3& c : AccCoeffs)
        if (!finite(c))
            return false;
    return true;
}

void SmoothMover::TurnTo(float duration, const Vec3& angles, const Vec3& vel, const Vec3& acc)
{
    const float dy = WrapAngle(angles.y - Pos.y);
    const float dz = WrapAngle(angles.z - Pos.z);
    // From yaw 3.0 to -3.0 the difference of -6.0 wraps to about 0.28, so the target becomes 3.28
    // and the turn crosses pi instead of going back through 0.
    MoveTo(duration, {angles.x, Pos.y + dy, Pos.z + dz}, vel, acc);
    // Set after MoveTo, which clears it.
    WrapAngles = true;
}

void SmoothMover::Recompute()
{
    const float T = Duration;
    if (Linear) {
        Vel = (TargetPos - StartPos) / T;
        return;
    }
    // Solved over t / T, which runs from 0 to 1, hence velocities times T and accelerations times
    // T squared. A move from 0 to 1 at rest at both ends gives c3 = 10, c4 = -15 and c5 = 6.
    const Vec3 p0 = StartPos, v0 = StartVel * T, a0 = StartAcc * (T * T);
    const Vec3 p1 = TargetPos, v1 = TargetVel * T, a1 = TargetAcc * (T * T);
    const Vec3 c0 = p0, c1 = v0, c2 = a0 * 0.5f;
    const Vec3 c5 = p1 * 6.0f - v1 * 3.0f + a1 * 0.5f - a0 * 0.5f - v0 * 3.0f - p0 * 6.0f;
    const Vec3 c4 = (a1 - c5 * 14.0f + c2 * 4.0f) / 6.0f + v0 + p0 - p1;
    const Vec3 c3 = p1 - c5 - c4 - c2 - c1 - c0;
    const Vec3 c[6] = {c0, c1, c2, c3, c4, c5};
    // Dividing c[k] by T^k lets the curve take t itself: with T = 2, a c3 of 10 becomes 1.25.
    float tk = 1.0f;
    for (int k = 0; k < 6; ++k) {
        PosCoeffs[k] = c[k] / tk;
        tk *= T;
    }
    for (int k = 0; k < 5; ++k)
        VelCoeffs[k] = PosCoeffs[k + 1] * float(k + 1);
    for (int k = 0; k < 4; ++k)
        AccCoeffs[k] = VelCoeffs[k + 1] * float(k + 1);
}

void SmoothMover::Advance(float dt)
{
    if (!Moving)
        return;
    Time += dt;
    if (Time >= Duration) {
        Pos = TargetPos;
        Vel = TargetVel;
        Acc = TargetAcc;
        Moving = false;
    } else if (Linear) {
        Pos = StartPos + Vel * Time;
    } else {
        float t = Time;
        // Easing bends time but keeps both ends fixed: with exponent 2, half the duration reads
        // the curve at a quarter.
        if (EaseExponent > 0.0f)
            t = std::pow(t / Duration, EaseExponent) * Duration;
        Pos = Evaluate(PosCoeffs, 6, t);
    }
    if (WrapAngles) {
        Pos.y = WrapAngle(Pos.y);
        Pos.z = WrapAngle(Pos.z);
    }
}

const Vec3& SmoothMover::GetVelocity()
{
    if (!Linear && Moving)
        Vel = Evaluate(VelCoeffs, 5, Time);
    return Vel;
}

const Vec3& SmoothMover::GetAcceleration()
{
    if (!Linear && Moving)
        Acc = Evaluate(AccCoeffs, 4, Time);
    return Acc;
}

void SmoothMover::Shift(const Vec3& offset)
{
    Pos += offset;
    StartPos += offset;
    TargetPos += offset;
    PosCoeffs[0] += offset;
}

void SmoothMover::SetState(const Vec3* startPos, const Vec3* startVel, const Vec3* startAcc, const Vec3* targetPos,
                           const Vec3* targetVel, const Vec3* targetAcc)
{
    if (targetPos)
        TargetPos = *targetPos;
    if (targetVel)
        TargetVel = *targetVel;
    if (targetAcc)
        TargetAcc = *targetAcc;
    if (!Moving) {
        const Vec3 pos = TargetPos, vel = TargetVel, acc = TargetAcc;
        Set(pos, vel, acc);
        return;
    }
    if (startPos)
        StartPos = *startPos;
    if (startVel)
        StartVel = *startVel;
    if (startAcc)
        StartAcc = *startAcc;
    Recompute();
}

void SmoothMover::SetLinear(bool flag)
{
    if (Linear == flag)
        return;
    // Read before Linear flips, because the getters evaluate the curve only when Linear is off.
    const Vec3 pos = Pos, vel = GetVelocity(), acc = GetAcceleration();
    Linear = flag;
    Set(pos, vel, acc);
}

void MoverState::Capture(const SmoothMover& mover)
{
    StartPos = mover.StartPos;
    StartVel = mover.StartVel;
    StartAcc = mover.StartAcc;
    TargetPos = mover.TargetPos;
    Duration = mover.Duration;
    Time = mover.Time;
    Moving = mover.Moving;
}

void SmoothMover::Restore(const MoverState& state)
{
    Moving = state.Moving;
    Duration = state.Duration;
    Time = state.Time;
    // A moving snapshot without a positive duration (a damaged save) cannot be continued: the mover
    // rests at its target instead of computing a polynomial of infinities.
    if (Moving && !(Duration > 0.0f)) {
        LogPrint("SmoothMover::Restore: a moving state with duration %g rests at its target instead", Duration);
        Moving = false;
    }
    SetState(&state.StartPos, &state.StartVel, &state.StartAcc, &state.TargetPos, nullptr, nullptr);
    // The snapshot holds no Pos; a step of 0 computes it for a running move from the restored
    // Time.
    Advance(0.0f);
}

void SmoothMover::Wander(float dt, SmoothMover& mover, float low, float high, float minSpeed, float maxSpeed)
{
    mover.Advance(dt);
    // The next move starts before this one ends, so the value changes course while still moving
    // instead of stopping at its target, where the velocity is 0.
    if (mover.Moving && mover.Time < 0.9f * mover.Duration)
        return;
    const float range = high - low;
    const float speed = (minSpeed + float(VisualRand()) * (maxSpeed - minSpeed) / 32768.0f) * range;
    const float r1 = float(VisualRand()), r2 = float(VisualRand()), r3 = float(VisualRand());
    const Vec3 target{low + r1 * range / 32768.0f, low + r2 * range / 32768.0f, low + r3 * range / 32768.0f};
    // A speed of 0 (an empty range or no speed) jumps instead of dividing by zero.
    const float duration = speed > 0.0f ? Vec3Length(target - mover.TargetPos) / speed : 0.0f;
    mover.MoveTo(duration, target, {}, {});
}
