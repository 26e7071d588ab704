// The camera's special views: the followed weapon (its craft in flight or its shot nearest to the
// target), the view that rides behind a shot, the screens of the three-screen mode and the left
// screen's frame around every ship the player's side sees.
#include <algorithm>
#include <cmath>

#include "basic/device/dspace.h"
#include "basic/math/matrix.h"
#include "engine/fx/engine_fx.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/entities/ship.h"

namespace {

// How far behind its shot the shot view's eye rides: half of the length we give every shot.
constexpr float ShotViewBack = 10.0f;

// The right screen's eye stands this far behind the target ship's point.
constexpr float TargetViewBack = 300.0f;

bool LaunchesCraft(int32_t kind) { return kind == 4 || kind == 5 || kind == 8 || kind == 11; }

// The view of a rotation (the view matrix's upper 3 x 3) from an eye.
Matrix ViewFrom(const Matrix& rotation, const Vec3& eye)
{
    Matrix view = rotation;
    view.m[3][0] = view.m[3][1] = view.m[3][2] = 0.0f;
    const Vec3 t = Vec3TransformNormal(eye, view);
    view.m[3][0] = -t.x;
    view.m[3][1] = -t.y;
    view.m[3][2] = -t.z;
    return view;
}

// The world direction a view looks along (its third column).
Vec3 Forward(const Matrix& view) { return Vec3{view.m[0][2], view.m[1][2], view.m[2][2]}; }

}  // namespace

void TScene::UpdateFollowedWeapon()
{
    if (!FollowedWeapon) {
        FollowedShot = nullptr;
        return;
    }
    if (FollowedShot && FollowedShot->Weapon != FollowedWeapon)
        FollowedShot = nullptr;
    if (LaunchesCraft(FollowedWeapon->WeaponKind())) {
        for (TShot* shot = FollowedWeapon->Shots.First; shot; shot = shot->Next) {
            TShip* craft = shot->Body;
            if (craft && craft->SObject::Enabled && craft->State.Docking == 0) {
                FollowedShip = craft;
                FocusedShip = shot->Target;
                return;
            }
        }
        FollowedWeapon = nullptr;
        return;
    }
    if (!FollowedWeapon->Target)
        return;
    const Vec3 target = FollowedWeapon->Target->Position();
    TShot* nearest = nullptr;
    float best = 0.0f;
    for (TShot* shot = FollowedWeapon->Shots.First; shot; shot = shot->Next) {
        if (!shot->SObject::Enabled || shot->Ending)
            continue;
        const float d = Vec3LengthSq(shot->WorldPos - target);
        if (!nearest || d < best) {
            nearest = shot;
            best = d;
        }
    }
    if (nearest)
        FollowedShot = nearest;
}

bool TScene::ShotView(TShot& shot, Vec3& eye, Matrix& view) const
{
    Vec3 direction = shot.WVelocity;
    if (Vec3IsZero(direction))
        direction = shot.GetTargetPos() - shot.WorldPos;
    if (Vec3IsZero(direction) || !std::isfinite(Vec3LengthSq(direction)))
        return false;
    direction = Vec3Normalize(direction);
    // The shot's frame has its flight along its Y axis; the view turns that into the viewing axis.
    const Vec3 up = std::fabs(direction.y) > 0.99f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{0.0f, 1.0f, 0.0f};
    eye = shot.WorldPos - direction * ShotViewBack;
    view = MatrixLookAtLH(eye, eye + direction, up);
    return true;
}

void TScene::ArrangeScreens(bool special, bool threeScreens)
{
    if (!threeScreens) {
        if (special) {
            ViewEyes[0] = ViewEyes[3];
            ViewMatrices[0] = ViewMatrices[3];
            ShakeEnabled = false;
        } else {
            KeepCameraClear(ViewEyes[0], ViewMatrices[0]);
        }
        return;
    }
    ViewEyes[2] = ViewEyes[0];
    ViewMatrices[2] = ViewMatrices[0];
    if (TripleMode == 0) {
        if (special) {
            ViewEyes[2] = ViewEyes[3];
            ViewMatrices[2] = ViewMatrices[3];
        } else {
            KeepCameraClear(ViewEyes[2], ViewMatrices[2]);
        }
        // The side screens look past the centre's edges: turned by the full horizontal angle.
        const float fov = Projection.m[0][0] != 0.0f ? 2.0f * std::atan(1.0f / Projection.m[0][0]) : 1.5707963f;
        ViewEyes[1] = ViewEyes[3] = ViewEyes[2];
        ViewMatrices[1] = MatrixMultiply(ViewMatrices[2], MatrixRotationY(fov));
        ViewMatrices[3] = MatrixMultiply(ViewMatrices[2], MatrixRotationY(-fov));
    } else if (TripleMode == 1) {
        // Left: the whole battle as the player's side sees it; right: the chase or shot view, or the
        // target ship.
        ViewEyes[1] = ViewEyes[2];
        ViewMatrices[1] = ViewMatrices[2];
        FrameDetectedShips(ViewEyes[1], ViewMatrices[1], Owner ? Owner->FOV[0] : 1.2f);
        KeepCameraClear(ViewEyes[1], ViewMatrices[1]);
        if (special) {
            KeepCameraClear(ViewEyes[2], ViewMatrices[2]);
        } else if (TargetShip) {
            const Vec3 shift = TargetShip->Position() - Camera.FocusMover.Pos;
            const Vec3 eye = ViewEyes[2] + shift - Vec3Normalize(Forward(ViewMatrices[2])) * TargetViewBack;
            ViewEyes[3] = eye;
            ViewMatrices[3] = ViewFrom(ViewMatrices[2], eye);
            KeepCameraClear(ViewEyes[2], ViewMatrices[2]);
            KeepCameraClear(ViewEyes[3], ViewMatrices[3]);
        } else {
            KeepCameraClear(ViewEyes[2], ViewMatrices[2]);
            ViewEyes[3] = ViewEyes[2];
            ViewMatrices[3] = ViewMatrices[2];
        }
    }
    ViewEyes[0] = ViewEyes[2];
    ViewMatrices[0] = ViewMatrices[2];
}

void TScene::FrameDetectedShips(Vec3& eye, Matrix& view, float fov) const
{
    const int32_t race = PlayerRaceIndex;
    Vec3 sum{};
    int32_t count = 0;
    for (TShip* s = ActiveShips.First; s; s = s->ListNext)
        if (s->UShipPtr && s->UShipPtr->Behaviour == 0 && s->IsDetectedBy(race)) {
            sum += Vec3TransformCoord(s->Position(), view);
            ++count;
        }
    float d = 100.0f;
    Vec3 mean{};
    if (count > 0) {
        mean = sum / float(count);
        const float t = std::tan(std::clamp(fov, 0.01f, 3.1f) / 2.0f);
        for (TShip* s = ActiveShips.First; s; s = s->ListNext) {
            if (!(s->UShipPtr && s->UShipPtr->Behaviour == 0 && s->IsDetectedBy(race)))
                continue;
            const Vec3 p = Vec3TransformCoord(s->Position(), view);
            const float across = std::sqrt((p.x - mean.x) * (p.x - mean.x) + (p.y - mean.y) * (p.y - mean.y));
            d = std::max(d, (across + s->Radius()) / t + (mean.z - p.z));
        }
    } else {
        mean = Vec3TransformCoord(eye, view);
    }
    // The new eye: d back from the mean along the view's axis, in world space.
    const Vec3 local{mean.x, mean.y, mean.z - d};
    const Vec3 moved = Vec3TransformCoord(local, MatrixInverse(view));
    if (!std::isfinite(Vec3LengthSq(moved)))
        return;
    eye = moved;
    view = ViewFrom(view, eye);
}
