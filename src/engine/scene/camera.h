#pragma once
// SCamera: the orbit camera of the 3-D views. The eye sits on a sphere around a focus point at a given
// distance, placed by pitch, yaw and roll; all five degrees of freedom glide through smooth movers, so
// every command becomes a smooth move that blends from the current motion. Finished rotations are
// folded into Base unless FixedUp keeps the angles absolute. In follow mode the eye is a point of its
// own that moves directly (cameras that chase an object). The owner scene advances the camera once per
// frame and takes its view matrix from it.
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/smooth_mover.h"

class SCamera {
public:
    // The largest float: MoveView keeps the roll.
    static constexpr float KeepRoll = 3.4028235e38f;

    // Advances the movers and rebuilds Eye.
    void Update(float dt);
    Matrix& GetViewMatrix(Matrix& out) const;
    // (pitch, yaw, roll) of the current view.
    Vec3& ViewAngles(Vec3& out) const;
    bool IsMoving() const;
    // Switches between orbit and follow mode without moving the eye.
    void SetFollow(bool flag);
    // SetLinear of all five movers.
    void StopAll(bool linear);
    // Sets the view at once. An eye equal to the focus keeps the previous angles and distance.
    void LookAt(const Vec3& eye, const Vec3& focus, float roll);
    // A smooth move to the view (roll KeepRoll keeps the roll). An eye equal to the focus keeps the
    // previous angles and distance.
    void MoveView(float duration, const Vec3& eye, const Vec3& focus, float roll, bool moveFocus, bool moveEye);
    void MoveToAngles(float duration, const Vec3& focus, float distance, const Vec3& angles, bool moveFocus);
    // Looks at the point from beyond it as seen from `from`, 20 degrees higher and 25 to the side.
    void LookFromTo(float duration, const Vec3& point, float distance, const Vec3& from, float roll, bool moveFocus);
    // Glides the focus to the point.
    void MoveSecond(float duration, const Vec3& point);
    // Relative orbit (pitch, yaw) and multiplicative zoom (z), within the distance limits.
    void Orbit(float duration, const Vec3& delta);
    void ZoomTo(float duration, float distance);
    // Moves the orbit distance by the amount (in the orbit mover's measure: logarithmic with LogZoom)
    // within the distance limits.
    void Dolly(float duration, float amount);
    void Roll(float duration, float delta);
    // Swings the eye to the far side of the focus from the point.
    void FocusPoint(float duration, const Vec3& point);
    // Moves the focus to the distance in front of the eye; the eye stays.
    void PlaceAtDistance(float distance);
    void ResetDistance();
    void ScaleDistance(float factor);
    // Folds the current angles into Base.
    void Rebase();

    bool Follow = false;
    float MinDistance = 0.0f;
    float MaxDistance = 0.0f;
    bool FreeLook = false;
    bool FixedUp = false;
    bool LogZoom = false;
    SmoothMover OrbitMover;
    SmoothMover FocusMover;
    SmoothMover RollMover;
    Matrix Base = MatrixIdentity();
    Matrix Rot = MatrixIdentity();
    SmoothMover EyeMover;
    SmoothMover FollowRollMover;
    Vec3 Eye{};

private:
    float Log(float distance) const;
    float Unlog(float value) const;
    // Rebase, then make the movers hold absolute angles again; returns those angles.
    Vec3 AbsoluteAngles();
    // The orbit angles and distance of the eye around the focus; false (and a log line naming the
    // operation) when the two points coincide.
    bool OrbitOf(const Vec3& eye, const Vec3& focus, float& pitch, float& yaw, float& distance, const char* what) const;
};
