// The mission camera's script functions: a cut scene inside a battle looks at ships, orbits, rolls,
// turns toward objects, flies to positions and ships, places the camera at angles around a ship or
// relative to two objects, and follows a weapon's shot or a launched boat. Angles are given in degrees;
// a roll is passed on negated.
#include "tactical/script/camera_functions.h"

#include <cmath>

#include "basic/device/dspace.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"

namespace {

// One degree in radians, pi / 180: 90 degrees times this gives about 1.5708.
constexpr float RadiansPerDegree = 0.017453292f;

// Null comes back both when the argument names no object and when the object is not a tactical
// one, so callers can't tell the two apart. camTurnTo and camMoveAndTurn refuse the call on null,
// while camTargetView stores it.
cScriptObject* TacticalObjectArg(const cExprNode* call, int i, cScriptObject* context)
{
    cScriptObject* o = ObjectArg(call, i, context);
    return o ? o->AsTacticalObject() : nullptr;
}

// A roll argument in degrees as the camera takes it.
float RollArg(const cExprNode* call, int i, cScriptObject* context)
{
    // An argument of 90 becomes about -1.5708. Callers hand the result on as it is, so negating it
    // again would roll the wrong way.
    return -(FiniteArg(call, i, context) * RadiansPerDegree);
}

// The next camera move takes the linear flag that "camLinear" left; the move clears it.
bool TakeLinear(TScene* scene) { return scene->CamNextLinear != 0; }

// Turns the camera's roll to the angle over the time, the short way round, after a move that kept
// it: the move has left the roll mover holding the absolute roll (a following camera has its own).
void TurnRoll(SCamera& camera, float time, float roll)
{
    // A following camera is turned through its own mover and RollMover stays untouched. The follow
    // mover gets the wanted roll unchanged; the reduction to a half turn below applies only to the
    // other case.
    if (camera.Follow) {
        camera.FollowRollMover.TurnTo(time, {0.0f, 0.0f, roll});
        return;
    }
    // The base is the mover's target, not the roll reached so far, so this must run after the
    // scene's move has set that target and before MoveTo replaces it.
    const float now = camera.RollMover.TargetPos.z;
    // std::remainder brings the difference into -pi to pi, so the new target shows the same angle
    // as roll but lies at most half a turn from now. With now = 3.0 and roll = -3.0 the difference
    // is -6.0, the remainder about 0.283 and the target about 3.283: a small step forward instead
    // of almost a full turn back. The target may therefore lie outside -pi to pi.
    camera.RollMover.MoveTo(time, {0.0f, 0.0f, now + std::remainder(roll - now, 2.0f * 3.14159265f)});
}

SCRIPT_FUNCTION(FnTripleHead, "tripleHead", 0);
// This needs the device object and no scene; without a device the script reads 0.
float FnTripleHead::Call(const cExprNode*, cScriptObject*) { return DS ? float(DS->TripleHead) : 0.0f; }

SCRIPT_FUNCTION(FnCamTripleMode, "camTripleMode", 1, ArgNumeric);
float FnCamTripleMode::Call(const cExprNode* call, cScriptObject* context)
{
    // As in the other functions here that take arguments, these are read before the scene is
    // looked up, so they are evaluated even when there is no scene and the call returns 0.
    const int32_t mode = IntArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // The conversion to unsigned wraps: -1 is stored as 4294967295. No range is checked here.
    scene->TripleMode = uint32_t(mode);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamGoRound, "camGoRound", 1, ArgNumeric);
float FnCamGoRound::Call(const cExprNode* call, cScriptObject* context)
{
    const int32_t value = IntArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    scene->CamGoRound = uint32_t(value);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamLinear, "camLinear", 0);
float FnCamLinear::Call(const cExprNode* call, cScriptObject*)
{
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // The flag stays set until a move that calls TakeLinear uses it: camMoveTo, camMoveToShip, the
    // three camOrient functions or camLocate. A camShift, camRoll, camTurnTo or camMoveAndTurn in
    // between is not given the flag.
    scene->CamNextLinear = 1;
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamLookAt, "camLookAt", 2, ArgNumeric, ArgNumeric);
float FnCamLookAt::Call(const cExprNode* call, cScriptObject* context)
{
    // The ship is optional: null is not refused and goes on to SetLookedShip.
    TShip* ship = OptionalShipArg(call, 0, context);
    const float time = FiniteArg(call, 1, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    scene->SetLookedShip(ship, false, time);
    // Looking at a ship drops the object set by camTargetView and the focus set by camBoatView.
    // The followed weapon and followed boat are not reset here.
    scene->TargetViewObj = nullptr;
    scene->FocusedShip = nullptr;
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamShift, "camShift", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnCamShift::Call(const cExprNode* call, cScriptObject* context)
{
    // Only x and y of the rotation are used. The third argument is the distance, which is read by
    // itself through FiniteArg so that it is not taken as an angle.
    const Vec3 stored = RotationAt(call, 0, context);
    const float distance = FiniteArg(call, 2, context);
    const float time = FiniteArg(call, 3, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    scene->Camera.Orbit(time, {-stored.x, -stored.y, distance});
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamRoll, "camRoll", 2, ArgNumeric, ArgNumeric);
float FnCamRoll::Call(const cExprNode* call, cScriptObject* context)
{
    const float roll = RollArg(call, 0, context);
    const float time = FiniteArg(call, 1, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // The roll goes straight to the camera, without the short-way reduction that TurnRoll makes.
    scene->Camera.Roll(time, roll);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamTurnTo, "camTurnTo", 2, ArgNumeric, ArgNumeric);
float FnCamTurnTo::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* object = TacticalObjectArg(call, 0, context);
    const float time = FiniteArg(call, 1, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // The scene is checked first, so a call without one returns 0 before it can be refused for its
    // object.
    if (!object)
        return RefuseCall(call, "argument 1 names no object of the battle");
    // The camera gets the position the object has at this call, not the object itself.
    scene->CameraPick(object->Position(), time);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamMoveTo, "camMoveTo", 8, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric);
float FnCamMoveTo::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 eye = VectorAt(call, 0, context);
    const Vec3 target = VectorAt(call, 3, context);
    const float roll = RollArg(call, 6, context);
    const float time = FiniteArg(call, 7, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // The move has to come before TurnRoll, which reads the follow state and the roll target that
    // the move leaves behind.
    scene->CameraMoveTo(eye, target, time, TakeLinear(scene));
    TurnRoll(scene->Camera, time, roll);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamMoveToShip, "camMoveToShip", 6, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
float FnCamMoveToShip::Call(const cExprNode* call, cScriptObject* context)
{
    const Vec3 eye = VectorAt(call, 0, context);
    TShip* ship = ShipArg(call, 3, context);
    const float roll = RollArg(call, 4, context);
    const float time = FiniteArg(call, 5, context);
    TScene* scene = SceneFor(call);
    if (!scene || !ship)
        return 0.0f;
    // A failed move returns before TurnRoll, so the roll is not turned for a move that did not
    // take place.
    if (!scene->CameraMoveToShip(eye, ship, time, TakeLinear(scene)))
        return RefuseCall(call, "the ship is not in the battle");
    TurnRoll(scene->Camera, time, roll);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamMoveAndTurn, "camMoveAndTurn", 5, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnCamMoveAndTurn::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const float value = FiniteArg(call, 1, context);
    cScriptObject* object = TacticalObjectArg(call, 2, context);
    const float roll = RollArg(call, 3, context);
    const float time = FiniteArg(call, 4, context);
    TScene* scene = SceneFor(call);
    if (!scene || !ship)
        return 0.0f;
    if (!object)
        return RefuseCall(call, "argument 3 names no object of the battle");
    // The roll is part of this move, so no TurnRoll follows. The linear flag is not passed either,
    // and one left by camLinear is not taken here.
    if (!scene->CameraMoveAndTurn(ship, value, object->Position(), roll, time))
        return RefuseCall(call, "the ship is not in the battle");
    return 1.0f;
}

// camOrient, camOrientRoll and camOrientAbs: the ship, its orientation at places 2 to 4, then the
// distance (camOrient: place 4 itself) and the time.
float Orient(const cExprNode* call, cScriptObject* context, int distancePlace, bool withRoll, bool absolute)
{
    TShip* ship = ShipArg(call, 0, context);
    const Vec3 stored = RotationAt(call, 1, context);
    // The place counts from 0 and the time comes right after it. For camOrient it is 3, so the
    // fourth argument is the distance and the fifth the time; for the other two it is 4, which
    // leaves the fourth argument free for the roll.
    const float distance = FiniteArg(call, distancePlace, context);
    const float time = FiniteArg(call, distancePlace + 1, context);
    TScene* scene = SceneFor(call);
    if (!scene || !ship)
        return 0.0f;
    if (!scene->CameraOrient(ship, -stored.x, -stored.y, distance, time, TakeLinear(scene), absolute))
        return RefuseCall(call, "the ship is not in the battle");
    // The roll is used with the sign RotationAt gives it, while x and y are negated above. Without
    // withRoll, z is ignored, because in camOrient that place holds the distance.
    if (withRoll)
        TurnRoll(scene->Camera, time, stored.z);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamOrient, "camOrient", 5, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnCamOrient::Call(const cExprNode* call, cScriptObject* context)
{
    return Orient(call, context, 3, false, false);
}

SCRIPT_FUNCTION(FnCamOrientRoll, "camOrientRoll", 6, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
float FnCamOrientRoll::Call(const cExprNode* call, cScriptObject* context)
{
    return Orient(call, context, 4, true, false);
}

SCRIPT_FUNCTION(FnCamOrientAbs, "camOrientAbs", 6, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
float FnCamOrientAbs::Call(const cExprNode* call, cScriptObject* context)
{
    // The arguments lie as in camOrientRoll; only the absolute flag handed to CameraOrient
    // differs.
    return Orient(call, context, 4, true, true);
}

SCRIPT_FUNCTION(FnCamTargetView, "camTargetView", 1, ArgNumeric);
float FnCamTargetView::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* object = TacticalObjectArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // An argument that names no tactical object is not refused: it stores null and so clears the
    // target view, as camLookAt does.
    scene->TargetViewObj = object;
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamLocate, "camLocate", 12, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnCamLocate::Call(const cExprNode* call, cScriptObject* context)
{
    // Each of the two groups takes five places: object, mode and a point of three numbers, at 0 to
    // 4 and 5 to 9 counted from 0. The objects are not narrowed to tactical ones, and a null is
    // passed on to CameraLocate.
    cScriptObject* first = ObjectArg(call, 0, context);
    const int32_t firstMode = IntArg(call, 1, context);
    const Vec3 firstPoint = VectorAt(call, 2, context);
    cScriptObject* second = ObjectArg(call, 5, context);
    const int32_t secondMode = IntArg(call, 6, context);
    const Vec3 secondPoint = VectorAt(call, 7, context);
    const float roll = RollArg(call, 10, context);
    const float time = FiniteArg(call, 11, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    scene->CameraLocate(first, firstMode, firstPoint, second, secondMode, secondPoint, time, TakeLinear(scene));
    // The placed camera follows the two points; its roll is turned to the one asked over the same time.
    TurnRoll(scene->Camera, time, roll);
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamWeaponView, "camWeaponView", 1, ArgNumeric);
float FnCamWeaponView::Call(const cExprNode* call, cScriptObject* context)
{
    cScriptObject* object = ObjectArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // When the argument names no object this stores null, and camViewedWeapon then returns 0. The
    // followed boat is left as it was.
    scene->FollowedWeapon = object ? object->AsWeapon() : nullptr;
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamViewedWeapon, "camViewedWeapon", 0);
float FnCamViewedWeapon::Call(const cExprNode*, cScriptObject*)
{
    TScene* scene = ScriptScene();
    // The script gets 0 both when there is no scene and when no weapon is followed.
    return scene && scene->FollowedWeapon ? cScriptObject::IdValue(scene->FollowedWeapon) : 0.0f;
}

SCRIPT_FUNCTION(FnCamBoatView, "camBoatView", 1, ArgNumeric);
float FnCamBoatView::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* boat = OptionalShipArg(call, 0, context);
    TScene* scene = SceneFor(call);
    if (!scene)
        return 0.0f;
    // Following a boat ends the following of a weapon, even when the boat is null.
    scene->FollowedWeapon = nullptr;
    scene->FollowedShip = boat;
    // The focus goes to the target of the shot that carries the boat. It is cleared when there is
    // no boat or the boat has no such shot, so a focus from an earlier call does not remain.
    scene->FocusedShip = boat && boat->CarrierShot ? boat->CarrierShot->Target : nullptr;
    return 1.0f;
}

SCRIPT_FUNCTION(FnCamViewedBoat, "camViewedBoat", 0);
float FnCamViewedBoat::Call(const cExprNode*, cScriptObject*)
{
    TScene* scene = ScriptScene();
    return scene && scene->FollowedShip ? cScriptObject::IdValue(scene->FollowedShip) : 0.0f;
}

}  // namespace

// The function classes sit in the unnamed namespace, so they can be registered only from this
// file. A new script function needs its line here as well as its definition above.
void RegisterCameraFunctions()
{
    REGISTER_SCRIPT_FUNCTION(FnTripleHead);
    REGISTER_SCRIPT_FUNCTION(FnCamTripleMode);
    REGISTER_SCRIPT_FUNCTION(FnCamGoRound);
    REGISTER_SCRIPT_FUNCTION(FnCamLinear);
    REGISTER_SCRIPT_FUNCTION(FnCamLookAt);
    REGISTER_SCRIPT_FUNCTION(FnCamShift);
    REGISTER_SCRIPT_FUNCTION(FnCamRoll);
    REGISTER_SCRIPT_FUNCTION(FnCamTurnTo);
    REGISTER_SCRIPT_FUNCTION(FnCamMoveTo);
    REGISTER_SCRIPT_FUNCTION(FnCamMoveToShip);
    REGISTER_SCRIPT_FUNCTION(FnCamMoveAndTurn);
    REGISTER_SCRIPT_FUNCTION(FnCamOrient);
    REGISTER_SCRIPT_FUNCTION(FnCamOrientRoll);
    REGISTER_SCRIPT_FUNCTION(FnCamOrientAbs);
    REGISTER_SCRIPT_FUNCTION(FnCamTargetView);
    REGISTER_SCRIPT_FUNCTION(FnCamLocate);
    REGISTER_SCRIPT_FUNCTION(FnCamWeaponView);
    REGISTER_SCRIPT_FUNCTION(FnCamViewedWeapon);
    REGISTER_SCRIPT_FUNCTION(FnCamBoatView);
    REGISTER_SCRIPT_FUNCTION(FnCamViewedBoat);
}
