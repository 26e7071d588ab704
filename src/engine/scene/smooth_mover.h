#pragma once
// SmoothMover: a three-component value that glides from its current state to a target state along a
// quintic polynomial in time, so that position, velocity and acceleration stay continuous when a new
// move starts in the middle of another. In linear mode it moves at constant velocity instead. Owners
// embed movers (the camera's angles, distance, focus and roll, view transitions, ships' turns,
// wandering lights) and advance them once per frame.
//
// Angles in movers are (pitch, yaw, roll) in radians; the second and third components are the ones
// wrapped into [-pi, pi).
#include <cstdint>

#include "basic/math/vector.h"

struct MoverState;

struct SmoothMover {
    // Stops any move and takes the state at once (the acceleration is 0 in linear mode).
    void Set(const Vec3& pos, const Vec3& vel = {}, const Vec3& acc = {});
    // Starts a move from the current state (with the velocity and acceleration of a move in progress).
    // A duration of 0 or less is derived from Accel when that is above 0; otherwise the mover jumps.
    void MoveTo(float duration, const Vec3& pos, const Vec3& vel = {}, const Vec3& acc = {});
    // A move whose yaw and roll take the shorter way round; the angles stay wrapped while it runs.
    void TurnTo(float duration, const Vec3& angles, const Vec3& vel = {}, const Vec3& acc = {});
    void Advance(float dt);
    // The velocity and acceleration of the move at its current time (the constant ones at rest).
    const Vec3& GetVelocity();
    const Vec3& GetAcceleration();
    // Displaces the whole move by the vector: it continues, shifted.
    void Shift(const Vec3& offset);
    // Stores the given target members; at rest the mover is Set to the target, while moving the given
    // start members are stored too and the polynomial is recomputed (Time stays).
    void SetState(const Vec3* startPos, const Vec3* startVel, const Vec3* startAcc, const Vec3* targetPos,
                  const Vec3* targetVel, const Vec3* targetAcc);
    // Switching the mode stops the mover where it is.
    void SetLinear(bool flag);
    // Continues the move of the snapshot (or rests at its target).
    void Restore(const MoverState& state);
    // Advances the mover and, once 90 % of its move has passed (or at rest), starts a move to a random
    // point of the cube [low, high]^3 at a random speed between minSpeed and maxSpeed times the range.
    static void Wander(float dt, SmoothMover& mover, float low, float high, float minSpeed, float maxSpeed);

    bool Linear = false;
    float Accel = 0.0f;
    float EaseExponent = 0.0f;
    bool Moving = false;
    Vec3 StartPos{}, StartVel{}, StartAcc{};
    Vec3 TargetPos{}, TargetVel{}, TargetAcc{};
    float Duration = 0.0f;
    Vec3 Pos{};
    float Time = 0.0f;
    bool WrapAngles = false;
    Vec3 Vel{};
    Vec3 Acc{};
    Vec3 PosCoeffs[6] = {};
    Vec3 VelCoeffs[5] = {};
    Vec3 AccCoeffs[4] = {};

private:
    void Recompute();
    // Whether the curve of the current move has only finite coefficients.
    bool CurveIsFinite() const;
};

// The snapshot of a mover that a save keeps (the target velocity and acceleration are not part of it).
struct MoverState {
    void Capture(const SmoothMover& mover);

    Vec3 StartPos{}, StartVel{}, StartAcc{}, TargetPos{};
    float Duration = 0.0f;
    float Time = 0.0f;
    bool Moving = false;
};

// out = a + b, with the second and third components wrapped once into [-pi, pi). Returns out.
Vec3& AddAngles(Vec3& out, const Vec3& a, const Vec3& b);
// The angle difference wrapped once into [-pi, pi): below -pi 2 pi is added, at or above pi taken off.
float WrapAngle(float angle);
