/*
 * Turns camera commands into targets for smooth movers and, in Update, turns the movers' positions
 * into Rot and Eye, from which the view matrix is made. In orbit mode the rotation is the movers'
 * angles times Base, so angles can pass between the two without changing the view. In follow mode
 * the eye has its own mover and the orbit movers rest. OrbitMover.z holds the distance, or its
 * logarithm with LogZoom, so values go in through Log and come out through Unlog. Commands change
 * the movers; Eye and Rot catch up at the next Update.
 */
#include "engine/scene/camera.h"

#include <cmath>

#include "basic/core/log.h"
#include "basic/math/scalar.h"

namespace {

// Kept short of 90 degrees, where yaw and roll would turn about the same axis.
constexpr float FixedUpPitchLimit = 1.553343f;  // 89 degrees
constexpr float SwingPitch = 0.34906587f;  // 20 degrees
constexpr float SwingYaw = 0.43633232f;  // 25 degrees
// Below this distance the eye and the focus count as one point: no direction can be taken from them.
constexpr float MinEyeDistance = 1e-6f;

// The position is zero, so the result is a pure rotation and its transpose serves as its inverse
// elsewhere.
Matrix RotationOf(float pitch, float yaw, float roll)
{
    Matrix m;
    MatrixFromPosAngles(m, {0, 0, 0}, {pitch, yaw, roll});
    return m;
}

}  // namespace

float SCamera::Log(float distance) const
{
    if (!LogZoom)
        return distance;
    // The logarithm of a distance of 0 or less would put an infinity into the orbit mover.
    return std::log(distance > MinEyeDistance ? distance : MinEyeDistance);
}

float SCamera::Unlog(float value) const { return LogZoom ? std::exp(value) : value; }

bool SCamera::OrbitOf(const Vec3& eye, const Vec3& focus, float& pitch, float& yaw, float& distance,
                      const char* what) const
{
    const Vec3 v = eye - focus;
    distance = Vec3Length(v);
    // Written as a negation so that a NaN distance fails as well. On failure pitch and yaw are
    // untouched, and callers must not use the distance.
    if (!(distance >= MinEyeDistance)) {
        LogPrint("SCamera::%s: the eye equals the focus; the camera keeps its angles and distance", what);
        return false;
    }
    VecToAngles(v / distance, pitch, yaw);
    return true;
}

void SCamera::Update(float dt)
{
    FocusMover.Advance(dt);
    if (Follow) {
        EyeMover.Advance(dt);
        FollowRollMover.Advance(dt);
        Eye = EyeMover.Pos;
        return;
    }
    // Remembered before the movers advance, so that the fold below happens in the step in which
    // the last of the two comes to rest.
    const bool wasMoving = OrbitMover.Moving || RollMover.Moving;
    OrbitMover.Advance(dt);
    RollMover.Advance(dt);
    Rot = RotationOf(OrbitMover.Pos.x, OrbitMover.Pos.y, RollMover.Pos.z) * Base;
    // Folding a finished rotation leaves the view where it is: Base takes the value of Rot and the
    // angles become 0, so the next product is the same. The distance in z is kept.
    if (!FixedUp && wasMoving && !OrbitMover.Moving && !RollMover.Moving) {
        Base = Rot;
        OrbitMover.Set({0, 0, OrbitMover.Pos.z});
        RollMover.Set({0, 0, 0});
    }
    // The lower limit applies to the distance used for Eye, not to the mover. FreeLook is exempt
    // because it works with a distance of 0.1.
    float d = Unlog(OrbitMover.Pos.z);
    if (!FreeLook && d < MinDistance)
        d = MinDistance;
    Eye = FocusMover.Pos + Vec3TransformNormal({0, 0, d}, Rot);
}

Matrix& SCamera::GetViewMatrix(Matrix& out) const
{
    if (Follow) {
        MatrixLookAt(out, Eye, FocusMover.Pos, {0, 1, 0}, -FollowRollMover.Pos.z);
        return out;
    }
    // Undoes the eye's position, then its rotation. The eye sits on the local +z side of the
    // focus, which therefore lies towards -z; the half turn about y brings it to +z.
    out = MatrixTranslation(-Eye) * MatrixTranspose(Rot) * MatrixRotY(-kPi);
    return out;
}

Vec3& SCamera::ViewAngles(Vec3& out) const
{
    if (Follow) {
        VecToAngles(Vec3Normalize(Eye - FocusMover.Pos), out.x, out.y);
        out.z = -FollowRollMover.Pos.z;
        return out;
    }
    MatrixToAngles(out, Rot);
    return out;
}

bool SCamera::IsMoving() const
{
    if (Follow)
        return EyeMover.Moving || FocusMover.Moving || FollowRollMover.Moving;
    return OrbitMover.Moving || FocusMover.Moving || RollMover.Moving;
}

// Update(0) first brings Eye and Rot in line with the movers, since the new mode starts from them.
void SCamera::SetFollow(bool flag)
{
    if (Follow == flag)
        return;
    Update(0.0f);
    if (flag) {
        // The angles must be read before Follow is set, because ViewAngles takes another branch in
        // follow mode.
        Vec3 angles{};
        ViewAngles(angles);
        EyeMover.Set(Eye);
        FollowRollMover.Set({0, 0, angles.z});
        Follow = true;
        return;
    }
    // The angles derived from Eye are absolute, so Base must not add a rotation of its own.
    Base = MatrixIdentity();
    float p = 0.0f, y = 0.0f, r = 0.0f;
    if (OrbitOf(Eye, FocusMover.Pos, p, y, r, "SetFollow"))
        OrbitMover.Set({p, y, Log(r)});
    RollMover.Set(FollowRollMover.Pos);
    FreeLook = false;
    Follow = false;
}

void SCamera::StopAll(bool linear)
{
    OrbitMover.SetLinear(linear);
    FocusMover.SetLinear(linear);
    RollMover.SetLinear(linear);
    EyeMover.SetLinear(linear);
    FollowRollMover.SetLinear(linear);
}

void SCamera::LookAt(const Vec3& eye, const Vec3& focus, float roll)
{
    if (Follow) {
        EyeMover.Set(eye);
        FollowRollMover.Set({0, 0, roll});
    } else {
        // Absolute angles go into the movers with Base as identity; Rebase then moves them into
        // Base unless FixedUp keeps them in the movers.
        float p = 0.0f, y = 0.0f, r = 0.0f;
        if (OrbitOf(eye, focus, p, y, r, "LookAt")) {
            OrbitMover.Set({p, y, Log(r)});
            RollMover.Set({0, 0, roll});
            Base = MatrixIdentity();
            Rebase();
        }
        FreeLook = false;
    }
    FocusMover.Set(focus);
}

// Moves the rotation reached so far into Base and takes the same angles off the movers, which
// leaves the product formed in Update unchanged. Later angles are then relative to the present
// view.
void SCamera::Rebase()
{
    if (FixedUp)
        return;
    Base = RotationOf(OrbitMover.Pos.x, OrbitMover.Pos.y, RollMover.Pos.z) * Base;
    OrbitMover.Shift({-OrbitMover.Pos.x, -OrbitMover.Pos.y, 0});
    RollMover.Shift({0, 0, -RollMover.Pos.z});
}

Vec3 SCamera::AbsoluteAngles()
{
    // With FixedUp the movers already hold absolute angles and Base stays the identity: shifting them
    // by the angles of Base would throw the view back to angle 0 at the start of every move.
    if (FixedUp)
        return {OrbitMover.Pos.x, OrbitMover.Pos.y, RollMover.Pos.z};
    // Rebase gathers the whole rotation in Base, whose angles are then handed back to the movers
    // while Base becomes the identity. Callers can now give targets as absolute angles.
    Rebase();
    Vec3 a{};
    MatrixToAngles(a, Base);
    Base = MatrixIdentity();
    OrbitMover.Shift({a.x - OrbitMover.Pos.x, a.y - OrbitMover.Pos.y, 0});
    RollMover.Shift({0, 0, a.z - RollMover.Pos.z});
    return a;
}

// In orbit mode moveEye has no effect, and the eye gets there through angles and distance. In
// follow mode the eye and roll movers are driven directly.
void SCamera::MoveView(float duration, const Vec3& eye, const Vec3& focus, float roll, bool moveFocus, bool moveEye)
{
    if (Follow) {
        if (moveEye)
            EyeMover.MoveTo(duration, eye);
        if (roll != KeepRoll)
            FollowRollMover.TurnTo(duration, {0, 0, roll});
    } else {
        float p = 0.0f, y = 0.0f, r = 0.0f;
        if (OrbitOf(eye, focus, p, y, r, "MoveView")) {
            const Vec3 a = AbsoluteAngles();
            // Adding the wrapped difference to the current yaw takes the short way round: from 3.0
            // to -3.0 the target becomes about 3.28, a turn of 0.28 instead of 6.
            OrbitMover.MoveTo(duration, {p, a.y + WrapAngle(y - a.y), Log(r)});
            if (roll != KeepRoll)
                RollMover.MoveTo(duration, {0, 0, a.z + WrapAngle(roll - a.z)});
        }
        FreeLook = false;
    }
    if (moveFocus)
        FocusMover.MoveTo(duration, focus);
}

void SCamera::MoveToAngles(float duration, const Vec3& focus, float distance, const Vec3& angles, bool moveFocus)
{
    SetFollow(false);
    const Vec3 a = AbsoluteAngles();
    OrbitMover.MoveTo(duration, {angles.x, a.y + WrapAngle(angles.y - a.y), Log(distance)});
    RollMover.MoveTo(duration, {0, 0, a.z + WrapAngle(angles.z - a.z)});
    if (moveFocus)
        FocusMover.MoveTo(duration, focus);
    FreeLook = false;
}

// The eye goes on the line from `from` through the point, past the point, then is swung. For from
// (0,0,0) and point (0,0,10) the offset is about (-0.40, 0.34, 0.85) times the distance. If the
// two points coincide nothing moves, though follow mode has already ended.
void SCamera::LookFromTo(float duration, const Vec3& point, float distance, const Vec3& from, float roll,
                         bool moveFocus)
{
    SetFollow(false);
    const Vec3 v = point - from;
    if (Vec3IsZero(v))
        return;
    float p = 0.0f, y = 0.0f;
    VecToAngles(Vec3Normalize(v), p, y);
    const float p2 = p + SwingPitch, y2 = y - SwingYaw;
    const Vec3 eye = point + Vec3{std::cos(p2) * std::sin(y2), std::sin(p2), std::cos(p2) * std::cos(y2)} * distance;
    MoveView(duration, eye, point, roll, moveFocus, true);
}

void SCamera::MoveSecond(float duration, const Vec3& point)
{
    SetFollow(false);
    FocusMover.MoveTo(duration, point);
    FreeLook = false;
}

void SCamera::Orbit(float duration, const Vec3& delta)
{
    SetFollow(false);
    Rebase();
    // Deltas add to the target, not to the current position, so quick successive commands
    // accumulate.
    float pitch = OrbitMover.TargetPos.x + delta.x;
    if (FixedUp)
        pitch = pitch < -FixedUpPitchLimit ? -FixedUpPitchLimit : pitch > FixedUpPitchLimit ? FixedUpPitchLimit : pitch;
    const float yaw = OrbitMover.TargetPos.y + delta.y;
    float z = 0.0f;
    if (FreeLook) {
        // With FreeLook the distance stays tiny and zooming moves the focus along the line of
        // sight instead: a delta.z of 0.05 draws it back by 50 units.
        z = Log(0.1f);
        const Vec3 v = Vec3Normalize(FocusMover.Pos - Eye);
        FocusMover.MoveTo(duration, FocusMover.TargetPos - v * (1000.0f * delta.z));
    } else {
        // Both forms multiply the distance by exp(delta.z): at 100, a delta.z of 0.693 gives about
        // 200 with or without LogZoom.
        z = LogZoom ? OrbitMover.TargetPos.z + delta.z : OrbitMover.TargetPos.z * std::exp(delta.z);
        if (z < Log(MinDistance))
            z = Log(MinDistance);
        // The upper limit comes last and wins if the two conflict. MaxDistance starts at 0 and
        // must be set before zooming, or this pulls the distance down to nothing.
        if (z > Log(MaxDistance))
            z = Log(MaxDistance);
    }
    OrbitMover.MoveTo(duration, {pitch, yaw, z});
}

// The distance limits are not applied to the target here; Update still holds the eye at
// MinDistance or beyond unless FreeLook is on.
void SCamera::ZoomTo(float duration, float distance)
{
    SetFollow(false);
    OrbitMover.MoveTo(duration, {OrbitMover.TargetPos.x, OrbitMover.TargetPos.y, Log(distance)});
}

void SCamera::Dolly(float duration, float amount)
{
    SetFollow(false);
    float z = OrbitMover.TargetPos.z + amount;
    if (z < Log(MinDistance))
        z = Log(MinDistance);
    if (z > Log(MaxDistance))
        z = Log(MaxDistance);
    OrbitMover.MoveTo(duration, {OrbitMover.TargetPos.x, OrbitMover.TargetPos.y, z});
}

void SCamera::Roll(float duration, float delta)
{
    SetFollow(false);
    RollMover.MoveTo(duration, {0, 0, RollMover.TargetPos.z + delta});
}

void SCamera::FocusPoint(float duration, const Vec3& point)
{
    SetFollow(false);
    Rebase();
    Vec3 v = FocusMover.Pos - point;
    if (Vec3IsZero(v))
        return;
    // The mover's angles are relative to Base, so the direction is first turned into Base's frame
    // by the inverse rotation.
    v = Vec3Normalize(Vec3TransformNormal(v, MatrixTranspose(Base)));
    float p = 0.0f, y = 0.0f;
    VecToAngles(v, p, y);
    OrbitMover.MoveTo(duration, {p + SwingPitch, y - SwingYaw, OrbitMover.TargetPos.z});
}

void SCamera::PlaceAtDistance(float distance)
{
    SetFollow(false);
    // Eye may lag behind the movers, and it is the fixed point from which the new focus is
    // measured.
    Update(0.0f);
    const Vec3 v = Vec3Normalize(FocusMover.Pos - Eye);
    FocusMover.Set(Eye + v * distance);
    OrbitMover.Set({OrbitMover.Pos.x, OrbitMover.Pos.y, Log(distance)});
    Rebase();
}

void SCamera::ResetDistance()
{
    PlaceAtDistance(0.1f);
    // Set after the call, since leaving follow mode there clears FreeLook. Without the flag Update
    // would raise 0.1 to MinDistance.
    FreeLook = true;
}

void SCamera::ScaleDistance(float factor)
{
    SetFollow(false);
    if (!(factor > 0.0f)) {
        LogPrint("SCamera::ScaleDistance: the factor %g is not positive; the distance stays", factor);
        return;
    }
    // Scales the current distance to match: adding log(factor) multiplies it under LogZoom, and
    // otherwise a factor of 2 at distance 50 shifts it by 50 to 100.
    MinDistance *= factor;
    if (LogZoom)
        OrbitMover.Shift({0, 0, std::log(factor)});
    else
        OrbitMover.Shift({0, 0, (factor - 1.0f) * OrbitMover.Pos.z});
}
