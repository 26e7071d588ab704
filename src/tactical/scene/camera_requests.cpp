// The camera requests of the HUD, the scripts and the game flow: move, turn, orbit, fly, follow a
// relative point, look at a ship; each brings the camera into a known state first. The scene's update
// carries them out.
#include <algorithm>
#include <cmath>

#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "astron/views/universe_view.h"
#include "basic/core/log.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/math/scalar.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/gate_hub.h"
#include "universe/universe.h"

namespace {

bool FinitePoint(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The direction from the star-system view's first body to the view's first other celestial body of a
// radius over 100 km (a planet the long-range flights take their bearing from). False when the view
// has no such body or the two stand at one point.
bool DirectionToLargeBody(const ASystemScene* view, Vec3& direction)
{
    const ABody* first = view ? view->Bodies : nullptr;
    if (!first || !first->Owner)
        return false;
    // The walk starts at the second body because the first is the reference point. The negated
    // comparison also skips a radius that is not a number.
    for (const ABody* b = first->NextBody; b; b = b->NextBody) {
        if (!b->Owner || !uview::IsKind(*b->Owner, KindCelestial) || !(uview::RadiusKm(*b->Owner) > 100.0f))
            continue;
        const Vec3 d = uview::Position(*b->Owner) - uview::Position(*first->Owner);
        if (!FinitePoint(d) || !(Vec3LengthSq(d) > 0.0f))
            return false;
        direction = Vec3Normalize(d);
        return true;
    }
    return false;
}

}  // namespace

// ---- relative points -------------------------------------------------------------------------------

void CamRelPoint::Set(cScriptObject* object, int32_t mode, const Vec3& vector)
{
    // A mode of zero or more is stored as given. A negative mode keeps the present point and is
    // stored with its sign removed, so -3 becomes 3.
    if (mode >= 0) {
        Object = object;
        Mode = mode;
        Vector = vector;
        return;
    }
    // Relative to the object's present place: the point stays where it resolves now.
    const Vec3 current = Resolve();
    // The present point had to be resolved before this, since the fields that describe it are
    // overwritten from here on.
    Object = object;
    Mode = -mode;
    Vector = vector;
    if (!object) {
        Vector = current + vector;
        return;
    }
    // Modes -3 and -2 bring the present point into the ship's own coordinates by the inverse of
    // World or Local. Otherwise, and for objects that are not ships, the offset is a plain
    // difference: a point at (150,0,0) and an object at (100,0,0) store (50,0,0) plus the vector.
    TShip* ship = object->AsShip();
    if (ship && mode == -3)
        Vector = Vec3TransformCoord(current, MatrixInverse(ship->World)) + vector;
    else if (ship && mode == -2)
        Vector = Vec3TransformCoord(current, MatrixInverse(ship->Local)) + vector;
    else
        Vector = current - object->Position() + vector;
}

// ---- the known state ---------------------------------------------------------------------------------

void TScene::StopCamera(bool linear)
{
    Camera.StopAll(linear);
    CamNextLinear = 0;
}

// CamNextLinear is an input here: a request that wants linear motion sets it just before the call,
// and StopCamera clears it again, so it holds for one request only. With keepTargets the followed
// and focused objects survive. LookedShip is left to the caller in both cases.
void TScene::PrepareCameraRequest(bool keepTargets)
{
    Camera.SetFollow(false);
    CamRelMode = 0;
    StopCamera(CamNextLinear != 0);
    if (!keepTargets) {
        TargetViewObj = nullptr;
        FollowedShip = nullptr;
        FocusedShip = nullptr;
        FollowedWeapon = nullptr;
    }
}

void TScene::ChangeLookedShip(TShip* ship)
{
    // The old ship counts as the previous one only if the focus is at rest; while the focus is
    // still moving, null is stored instead.
    PrevLookedShip = Camera.FocusMover.Moving ? nullptr : LookedShip;
    LookedShip = ship;
}

// ---- requests ------------------------------------------------------------------------------------------

void TScene::CameraOrbit(const Vec3& point, float time)
{
    PrepareCameraRequest(false);
    ChangeLookedShip(nullptr);
    Camera.FocusMover.MoveTo(time, point);
    Camera.ZoomTo(time, 2000.0f);
}

void TScene::CameraPick(const Vec3& point, float time)
{
    // Unlike an orbit, a pick keeps the followed objects and leaves LookedShip as it is.
    PrepareCameraRequest(true);
    Camera.FocusPoint(time, point);
}

void TScene::CameraMoveTo(const Vec3& eye, const Vec3& target, float time, bool linear)
{
    // Tested before any state changes, so a point with an infinite or undefined coordinate leaves
    // the running motion and the targets untouched.
    if (!FinitePoint(eye) || !FinitePoint(target))
        return;
    CamNextLinear = linear ? 1 : 0;
    PrepareCameraRequest(false);
    ChangeLookedShip(nullptr);
    Camera.MoveView(time, eye, target, SCamera::KeepRoll, true, true);
    // InitCamera reads this flag to learn whether a request has already placed the camera.
    CameraMoved = 1;
}

bool TScene::CameraMoveToShip(const Vec3& eye, TShip* ship, float time, bool linear)
{
    if (!ship || !ActiveShips.Contains(ship) || !FinitePoint(eye)) {
        LogPrint("Camera: a move to a ship that is not in the battle is refused");
        return false;
    }
    CamNextLinear = linear ? 1 : 0;
    PrepareCameraRequest(false);
    const bool moveTarget = ship != PrevLookedShip;
    ChangeLookedShip(ship);
    Camera.MoveView(time, eye, ship->Position(), SCamera::KeepRoll, moveTarget, true);
    CameraMoved = 1;
    return true;
}

bool TScene::CameraMoveAndTurn(TShip* ship, float distance, const Vec3& point, float angle, float time)
{
    if (!ship || !ActiveShips.Contains(ship)) {
        LogPrint("Camera: a turn around a ship that is not in the battle is refused");
        return false;
    }
    PrepareCameraRequest(false);
    ChangeLookedShip(ship);
    Camera.LookFromTo(time, ship->Position(), distance, point, angle, true);
    CameraMoved = 1;
    return true;
}

bool TScene::CameraOrient(TShip* ship, float a1, float a2, float distance, float time, bool linear, bool absolute)
{
    if (!ship || !ActiveShips.Contains(ship))
        return false;
    // A unit vector from two angles in radians: a1 raises it, a2 turns it about the Y axis. Both
    // zero give (0,0,1); a1 of a quarter turn gives (0,1,0).
    const Vec3 dir{std::cos(a1) * std::sin(a2), std::sin(a1), std::cos(a1) * std::cos(a2)};
    // An absolute offset keeps the world's axes; otherwise World turns it along with the ship.
    const Vec3 eye = absolute ? ship->Position() + dir * distance : Vec3TransformCoord(dir * distance, ship->World);
    return CameraMoveToShip(eye, ship, time, linear);
}

void TScene::SetLookedShip(TShip* ship, bool close, float time)
{
    // A ship outside the battle is handled like null: the look is dropped and the distance reset.
    if (ship && !ActiveShips.Contains(ship))
        ship = nullptr;
    PrepareCameraRequest(false);
    // Read before ChangeLookedShip overwrites it. Asking again for the same ship then changes only
    // the zoom and starts no new focus move.
    const TShip* before = LookedShip;
    ChangeLookedShip(ship);
    if (ship) {
        if (ship != before)
            Camera.FocusMover.MoveTo(time, ship->LookPoint());
        // For a radius of 100 the distance becomes 110 when close, else 250.
        Camera.ZoomTo(time, ship->Radius() * (close ? 1.1f : 2.5f));
    } else {
        Camera.ResetDistance();
        PrevLookedShip = nullptr;
    }
}

void TScene::FlyToViewPoints(const Vec3& point, const Vec3& direction, Vec3& eye, Vec3& target) const
{
    const Vec3 dir = Vec3IsZero(direction) ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(direction);
    // With the point at the origin and direction +Z, the eye is (0,0,2000). If the present eye is
    // at (5000,0,0) and the random side is (1,0,0), the dot product is 5000, the side flips and
    // the target is (-3500,0,2000).
    eye = point + dir * 2000.0f;
    Vec3 side;
    RandomPerpendicular(side, dir, VisualRand);
    // Not back toward the present eye.
    if (Vec3Dot(side, Camera.Eye - eye) > 0.0f)
        side = -side;
    target = eye + side * 3500.0f;
}

void TScene::CameraFlyTo(const Vec3& point, const Vec3& direction, float time, bool linear)
{
    Vec3 eye, target;
    FlyToViewPoints(point, direction, eye, target);
    CameraMoveTo(eye, target, time, linear);
}

void TScene::CameraLocate(cScriptObject* eyeObject, int32_t eyeMode, const Vec3& eyeVector, cScriptObject* targetObject,
                          int32_t targetMode, const Vec3& targetVector, float time, bool linear)
{
    // PrepareCameraRequest is not used here, as it would end the follow mode whose points are
    // compared below.
    const bool wasFollow = Camera.Follow;
    if (wasFollow) {
        PrevCamRelPos = CamRelPos;
        PrevCamRelAt = CamRelAt;
    }
    // Copies of the stored points, because a negative mode in Set resolves the old point before
    // replacing it.
    CamRelPoint eye = CamRelPos, at = CamRelAt;
    eye.Set(eyeObject, eyeMode, eyeVector);
    at.Set(targetObject, targetMode, targetVector);
    CamNextLinear = linear ? 1 : 0;
    Camera.StopAll(linear);
    CamNextLinear = 0;
    // Without an earlier follow, the camera's present eye and focus serve as fixed points to
    // compare with.
    if (!wasFollow) {
        PrevCamRelPos = {nullptr, 1, Camera.Eye};
        PrevCamRelAt = {nullptr, 1, Camera.FocusMover.Pos};
    }
    // Only an end that differs from before gets a timed move; an unchanged one starts none.
    const bool eyeChanged = !eye.SameAs(PrevCamRelPos);
    const bool targetChanged = !at.SameAs(PrevCamRelAt);
    CamRelPos = eye;
    CamRelAt = at;
    Camera.SetFollow(true);
    CamRelMode = 1;
    if (eyeChanged)
        Camera.EyeMover.MoveTo(time, CamRelPos.Resolve());
    if (targetChanged)
        Camera.FocusMover.MoveTo(time, CamRelAt.Resolve());
    LookedShip = PrevLookedShip = nullptr;
    TargetViewObj = nullptr;
    FollowedShip = FocusedShip = nullptr;
    FollowedWeapon = nullptr;
    CameraMoved = 1;
}

void TScene::ResetView()
{
    Freeze = 0;
    CamGoRound = 0;
    PrepareCameraRequest(false);
    LookedShip = PrevLookedShip = nullptr;
    Camera.ResetDistance();
    Camera.ZoomTo(3.0f, 50000.0f);
}

void TScene::InitCamera()
{
    // Cleared first so that, after the zero-time update, the flag shows whether a request made
    // during it moved the camera. If so, the default opening view below is skipped.
    CameraMoved = 0;
    Update(0.0f);
    const bool moved = CameraMoved != 0;
    if (SystemView) {
        SystemOffset = SystemView->Camera.FocusMover.Pos;
    }
    Camera.MinDistance = 1.0f;
    Camera.MaxDistance = 30000.0f;
    const Vec3 centre = LookedShip ? LookedShip->LookPoint() : Vec3{};
    if (!moved) {
        Camera.LookAt(centre + Vec3{0.0f, 0.0f, -(Hub ? 100000.0f : 50000.0f)}, centre, 0.0f);
        Camera.Update(0.0f);
        if (CameraGate) {
            // The battle opens on the gate a ship of the player's race has just left through.
            SetLookedShip(nullptr, false, 0.5f);
            Vec3 eye, target;
            FlyToViewPoints(GatePosition(CameraGate), GateDirection(CameraGate), eye, target);
            CameraMoveTo(eye, target, 0.5f, false);
            // Cleared once used, so a later call does not open on this gate again.
            CameraGate = nullptr;
        } else {
            Camera.ZoomTo(0.5f, LookedShip ? 3.0f * LookedShip->Radius() : 2000.0f);
        }
    }
}

void TScene::SyncCameraView()
{
    if (!SystemView)
        return;
    Matrix view;
    Camera.GetViewMatrix(view);
    SystemView->View = view;
}

// ---- long-range directions ----------------------------------------------------------------------------

void TScene::SetLongRangeDir(int32_t race, const Vec3* direction)
{
    if (race < 0 || race >= RaceCount)
        return;
    if (direction) {
        // Stored as given, without normalizing. A null direction instead keeps an existing one and
        // draws a new one only while the stored vector is zero.
        LongRangeDir[race] = *direction;
    } else if (Vec3IsZero(LongRangeDir[race])) {
        if (Mist) {
            LongRangeDir[race] = {0.0f, RandUnit() < 0.5f ? 1.0f : -1.0f, 0.0f};
        } else {
            const float a = RandUnit() * 2.0f * kPi;
            Vec3 base{std::cos(a), 0.0f, std::sin(a)};
            // The result can be ignored: on failure base keeps the random horizontal direction.
            DirectionToLargeBody(SystemView, base);
            // A draw of 0.25 gives 0.25 * 80 - 40 = -20 degrees.
            const float pitch = (RandUnit() * 80.0f - 40.0f) * kPi / 180.0f;
            const float yaw = (RandUnit() * 80.0f - 40.0f) * kPi / 180.0f;
            const Matrix turn = MatrixRotationYawPitchRoll(yaw, pitch, 0.0f);
            LongRangeDir[race] = Vec3Normalize(Vec3TransformNormal(base, turn));
        }
    }
    // Drawn anew on each call with a valid race, even when the main direction stays.
    LongRangeDir1[race] = RandomDirectionAround(LongRangeDir[race]);
}

Vec3 TScene::RandomDirectionAround(const Vec3& base) const
{
    // The sign is drawn apart from the size, which starts at 50 degrees, so the result keeps clear
    // of the base direction. A draw of 0.5 gives 57.5 degrees either way.
    const float pitch = (50.0f + 15.0f * RandUnit()) * (RandUnit() < 0.5f ? -1.0f : 1.0f) * kPi / 180.0f;
    const float yaw = (50.0f + 15.0f * RandUnit()) * (RandUnit() < 0.5f ? -1.0f : 1.0f) * kPi / 180.0f;
    Matrix frame;
    MatrixLookDirection(frame, Vec3IsZero(base) ? Vec3{0.0f, 0.0f, 1.0f} : base);
    const Matrix turn = MatrixRotationYawPitchRoll(yaw, pitch, 0.0f);
    // The turn acts on +Z first, then the frame carries the result over to the base direction.
    return Vec3Normalize(Vec3TransformNormal({0.0f, 0.0f, 1.0f}, MatrixMultiply(turn, frame)));
}
