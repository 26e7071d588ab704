// The ship movement script functions (see movement_functions.h). A reference that names no tactical
// ship, or a missing scene, changes nothing and yields 0.
#include "tactical/script/movement_functions.h"

#include <cmath>
#include <string>

#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "script/core/expr_node.h"
#include "script/core/script_object.h"
#include "script/functions/function_args.h"
#include "script/functions/script_function.h"
#include "tactical/fleet/tformation.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/script/formation_functions.h"
#include "tactical/script/script_args.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/ship_attach.h"
#include "tactical/ship/tship.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// True only when none of the three components is NaN or infinite. The functions below test a
// vector with it before the value reaches a ship, a fleet entry or an attach point.
bool FiniteArg(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// "getNavigPoint"(ship, race): the script value of the object that the ship's Ghosts array holds
// for that race.
SCRIPT_FUNCTION(FnGetNavigPoint, "getNavigPoint", 2, ArgNumeric, ArgNumeric);
float FnGetNavigPoint::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t race = IntArg(call, 1, context);
    // The race indexes Ghosts directly, so it must lie in 0..RaceCount - 1; RaceCount itself is
    // already outside.
    if (!ship || race < 0 || race >= RaceCount)
        return 0.0f;
    return cScriptObject::IdValue(ship->Ghosts[race]);
}

// "addDockPoint" / "addBreachPoint"(ship, point, second point).
float AddAttachPoint(const cExprNode* call, cScriptObject* context, int32_t type)
{
    // A vector takes three argument slots: the ship is slot 0, the first point slots 1..3 and the
    // second point slots 4..6, which is why both registrations below declare seven arguments.
    TShip* ship = ShipArg(call, 0, context);
    const Vec3 inner = VectorAt(call, 1, context);
    const Vec3 outer = VectorAt(call, 4, context);
    if (!ship || !FiniteArg(inner) || !FiniteArg(outer))
        return 0.0f;
    // The ship itself decides whether the point is taken; its answer becomes 1 or 0.
    return ship->AddAttachPoint(type, inner, outer) ? 1.0f : 0.0f;
}
SCRIPT_FUNCTION(FnAddDockPoint, "addDockPoint", 7, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric);
float FnAddDockPoint::Call(const cExprNode* call, cScriptObject* context)
{
    return AddAttachPoint(call, context, GuideDock);
}
SCRIPT_FUNCTION(FnAddBreachPoint, "addBreachPoint", 7, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric);
float FnAddBreachPoint::Call(const cExprNode* call, cScriptObject* context)
{
    AddAttachPoint(call, context, GuideBreach);
    return 1.0f;
}

// "numDockPoints"(ship): GuideCount is also the upper bound that "getDockPoint" accepts, so a
// script can loop from 1 to this result.
SCRIPT_FUNCTION(FnNumDockPoints, "numDockPoints", 1, ArgNumeric);
float FnNumDockPoints::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    return ship ? float(ship->GuideCount) : 0.0f;
}

// "numBreachPoints"(ship, free only, race): the ship does the counting, limited to GuideBreach
// points; the flag and the race go to it as given.
SCRIPT_FUNCTION(FnNumBreachPoints, "numBreachPoints", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnNumBreachPoints::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const bool freeOnly = FlagArg(call, 1, context);
    const int32_t race = IntArg(call, 2, context);
    return ship ? float(ship->CountAttachPoints(GuideBreach, freeOnly, race)) : 0.0f;
}

// "getDockPoint"(ship, number from 1, second): a new vector value of the point or its second point.
SCRIPT_FUNCTION(FnGetDockPoint, "getDockPoint", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnGetDockPoint::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const int32_t number = IntArg(call, 1, context);
    const bool second = FlagArg(call, 2, context);
    if (!ship || number < 1 || number > ship->GuideCount)
        return 0.0f;
    // Scripts count from 1 and the array from 0, so number 3 reads Guides[2]. The check above
    // keeps 0 and GuideCount + 1 out of the array.
    const ShipGuide& g = ship->Guides[number - 1];
    // Inner is the first point and Outer the second, the same order in which "addDockPoint" takes
    // them.
    return NewVector(second ? g.Outer : g.Inner);
}

// "dockOut"(ship, carrier): the ship is put into a dock of the carrier and starts its launch out of
// it (told to the clients); its scene-object tree takes the new place at once.
SCRIPT_FUNCTION(FnDockOut, "dockOut", 2, ArgNumeric, ArgNumeric);
float FnDockOut::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    TShip* carrier = ShipArg(call, 1, context);
    if (!ship || !carrier)
        return 0.0f;
    // Checked before DockOut, because both references may name the same ship and the launch needs
    // two different ones.
    if (ship == carrier)
        return RefuseCall(call, "a ship cannot dock out of itself");
    if (!ship->DockOut(carrier, nullptr))
        RefuseCall(call, "the carrier has no free dock");
    ship->UpdateTree(0.0f);
    return 1.0f;
}

// "putShip"(ship, position, rotation): position and angles at once. A place that is not finite is
// refused, so that no ship is lost to a point the simulation cannot handle.
SCRIPT_FUNCTION(FnPutShip, "putShip", 7, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
float FnPutShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const Vec3 position = VectorAt(call, 1, context);
    const Vec3 rotation = RotationAt(call, 4, context);
    if (!ship || !FiniteArg(position) || !FiniteArg(rotation))
        return 0.0f;
    ship->SetPosition(position, rotation);
    // Only the server sends the move on. The message holds six floats, position x, y, z and then
    // rotation x, y, z, with the same values that SetPosition got; a reader must take them in this
    // order.
    if (NetIsServer())
        TacticalMessage(1112, ship)
            .F32(position.x)
            .F32(position.y)
            .F32(position.z)
            .F32(rotation.x)
            .F32(rotation.y)
            .F32(rotation.z)
            .ServerSend();
    return 1.0f;
}

// "putShipRel"(ship, reference, offset, mode): the offset taken in the reference's own frame; mode 1
// faces the reference, mode 2 faces away, any other takes the reference's orientation (roll 0).
SCRIPT_FUNCTION(FnPutShipRel, "putShipRel", 6, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnPutShipRel::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    TShip* reference = ShipArg(call, 1, context);
    const Vec3 offset = VectorAt(call, 2, context);
    const int32_t mode = IntArg(call, 5, context);
    if (!ship || !reference || !FiniteArg(offset))
        return 0.0f;
    // The transform applies the reference's rotation and its place together. With a reference at
    // (100, 0, 0) that is not rotated, the offset (0, 0, 50) gives the position (100, 0, 50).
    const Vec3 position = Vec3TransformCoord(offset, reference->Local);
    const Vec3 target = reference->Position();
    Vec3 angles{};
    if (mode == 1 || mode == 2) {
        // The vector runs from the new place to the reference for mode 1 and the other way for
        // mode 2. With the reference at (100, 0, 0) and the ship put at (100, 0, 50), mode 1 gives
        // (0, 0, -50) and mode 2 gives (0, 0, 50).
        const Vec3 d = mode == 1 ? target - position : position - target;
        // An offset of zero puts the ship right on the reference, and a vector of length zero has
        // no direction to normalise; the angles then stay 0.
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)
            VecToAngles(Vec3Normalize(d), angles.x, angles.y);
    } else if (reference->UShipPtr) {
        // Only the first two angles are taken over. A reference without a universe ship has no
        // orientation to copy, so the angles stay 0.
        angles = Vec3{reference->UShipPtr->Orientation[0], reference->UShipPtr->Orientation[1], 0.0f};
    }
    angles.z = 0.0f;
    // A finite offset is not enough: very large values can overflow to infinity in the transform,
    // so the result is tested again before the ship is moved.
    if (!FiniteArg(position))
        return 0.0f;
    ship->SetPosition(position, angles);
    return 1.0f;
}

// The formation and jump functions from here to "putFormationWings" only hand the call and its
// context on; the arguments are read in the functions they forward to.
SCRIPT_FUNCTION(FnStartFormation, "startFormation", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnStartFormation::Call(const cExprNode* call, cScriptObject* context) { return StartFormation(call, context); }
SCRIPT_FUNCTION(FnStartJump, "startJump", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnStartJump::Call(const cExprNode* call, cScriptObject* context) { return StartJump(call, context, false); }
// Shares StartJump with "startJump"; the flag is true for this form, which is registered with five
// arguments instead of four.
SCRIPT_FUNCTION(FnStartJumpEx, "startJumpEx", 5, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnStartJumpEx::Call(const cExprNode* call, cScriptObject* context) { return StartJump(call, context, true); }
SCRIPT_FUNCTION(FnEndFormation, "endFormation", 1, ArgNumeric);
float FnEndFormation::Call(const cExprNode* call, cScriptObject* context) { return EndFormation(call, context); }
SCRIPT_FUNCTION(FnPutFormationWings, "putFormationWings", 1, ArgNumeric);
float FnPutFormationWings::Call(const cExprNode* call, cScriptObject* context)
{
    return PutFormationWings(call, context);
}

// The current mission's fleet entry of argument 0 (1..5), or none (logged).
FleetEntry* FleetEntryArg(const cExprNode* call, cScriptObject* context)
{
    const int32_t entry = IntArg(call, 0, context);
    // Without a universe there is no mission either, so both cases end in the same refusal.
    UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
    if (!mission) {
        RefuseCall(call, "no mission is running");
        return nullptr;
    }
    // Entry 0 of the Fleets array cannot be reached from a script, and FleetEntryCount is one past
    // its last usable index; the log line therefore names FleetEntryCount - 1 as the upper limit.
    if (entry < 1 || entry >= FleetEntryCount) {
        RefuseCall(call, "fleet entry %d is outside 1..%d", entry, FleetEntryCount - 1);
        return nullptr;
    }
    // The pointer leads into the mission's own array: the caller changes the entry in place and
    // must not free it.
    return &mission->Fleets[entry];
}

// "setFleetEntry"(entry, position, direction): the entry is used, with that place and facing.
SCRIPT_FUNCTION(FnSetFleetEntry, "setFleetEntry", 7, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric);
float FnSetFleetEntry::Call(const cExprNode* call, cScriptObject* context)
{
    FleetEntry* fleet = FleetEntryArg(call, context);
    const Vec3 position = VectorAt(call, 1, context);
    const Vec3 direction = VectorAt(call, 4, context);
    // FleetEntryArg has already logged the reason, so the call ends here without a second log
    // line.
    if (!fleet)
        return 0.0f;
    if (!FiniteArg(position) || !FiniteArg(direction))
        return RefuseCall(call, "the place or direction is not a finite number");
    // The flags are set only after every check has passed, so a refused call leaves the entry as
    // it was.
    fleet->Defined = 1;
    fleet->GateGiven = 1;
    // Row 0 of Gate is the position and row 1 the direction; Gate[1][2], for example, receives
    // direction.z.
    const float values[2][3] = {{position.x, position.y, position.z}, {direction.x, direction.y, direction.z}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            fleet->Gate[i][k] = values[i][k];
    return 1.0f;
}

// "playerFleetEntry"(entry): marks one of the mission's fleet entries as the player's for the
// running battle.
SCRIPT_FUNCTION(FnPlayerFleetEntry, "playerFleetEntry", 1, ArgNumeric);
float FnPlayerFleetEntry::Call(const cExprNode* call, cScriptObject* context)
{
    FleetEntry* fleet = FleetEntryArg(call, context);
    TScene* scene = ScriptScene();
    if (!fleet)
        return 0.0f;
    if (!scene)
        return RefuseCall(call, "no battle is running");
    // The scene keeps a pointer to the mission's entry and no copy, so a later "setFleetEntry" on
    // the same number also changes what the scene sees here.
    scene->PlayerFleetEntry = fleet;
    return 1.0f;
}

// Before a script's move: a ship that leads a formation bound for a gate keeps its course (true);
// any other member of a formation leaves it.
bool KeepsFormationCourse(TShip* ship)
{
    // This is more than a query, since it can take the ship out of its formation. Call it once,
    // after the other arguments have been checked and right before the move order, otherwise a
    // refused call would still break up the formation.
    TFormation* f = ship->Formation;
    if (!f)
        return false;
    // Both leader fields count as leading. A leader with a gate keeps its course and the caller
    // drops the order; a leader without a gate yields false, so it gets the order and stays in its
    // formation.
    if (f->Leader == ship || f->ForLeader == ship)
        return f->ForGate != nullptr;
    // The member leaves first and false is returned after that, so the caller's order goes to a
    // ship that no longer belongs to this formation.
    f->RemoveShip(ship);
    return false;
}

// "closeShip"(ship, target, value): orders the ship to close on the target. A formation leader
// bound for a gate ignores the order, and the script still gets 1.
SCRIPT_FUNCTION(FnCloseShip, "closeShip", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnCloseShip::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    TShip* target = ShipArg(call, 1, context);
    const int32_t value = IntArg(call, 2, context);
    if (!ship || !target)
        return 0.0f;
    if (ship == target)
        return RefuseCall(call, "a ship cannot close on itself");
    if (!KeepsFormationCourse(ship))
        ship->CloseShip(target, value, 2, false);
    return 1.0f;
}

// "closeAbs"(ship, point): the counterpart of "closeShip" for a fixed point, with the same
// treatment of formations.
SCRIPT_FUNCTION(FnCloseAbs, "closeAbs", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnCloseAbs::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const Vec3 point = VectorAt(call, 1, context);
    if (!ship)
        return 0.0f;
    // Tested before KeepsFormationCourse, so that a bad point does not cost the ship its place in
    // the formation.
    if (!FiniteArg(point))
        return RefuseCall(call, "the point is not a finite number");
    if (!KeepsFormationCourse(ship))
        ship->MoveTo(point, false);
    return 1.0f;
}

// "closeOff"(ship): ends the ship's current movement. Unlike "closeShip" and "closeAbs" it does
// not go through KeepsFormationCourse, so it applies to a leader bound for a gate as well.
SCRIPT_FUNCTION(FnCloseOff, "closeOff", 1, ArgNumeric);
float FnCloseOff::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    // The orders' reset reaches the clients; the dock and maneuver state go with it here.
    ship->ResetMotion(false);
    ship->ClearMovement();
    return 1.0f;
}

// "setGlobalSpeedFactor"(factor): one factor held by the scene, not by a ship. It is a plain
// factor and no percentage: half is written 0.5 here, but 50 in "setSpeedFactor".
SCRIPT_FUNCTION(FnSetGlobalSpeedFactor, "setGlobalSpeedFactor", 1, ArgNumeric);
float FnSetGlobalSpeedFactor::Call(const cExprNode* call, cScriptObject* context)
{
    const float factor = EvalArg(call->Arg(0), context);
    TScene* scene = ScriptScene();
    if (!scene)
        return 0.0f;
    if (!std::isfinite(factor))
        return RefuseCall(call, "the speed factor is not a finite number");
    scene->ShipSpeedFactor = factor;
    return 1.0f;
}

// "setSpeedFactor"(ship, percent): the speed of one ship in percent.
SCRIPT_FUNCTION(FnSetSpeedFactor, "setSpeedFactor", 2, ArgNumeric, ArgNumeric);
float FnSetSpeedFactor::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const float percent = EvalArg(call->Arg(1), context);
    if (!ship)
        return 0.0f;
    if (!std::isfinite(percent))
        return RefuseCall(call, "the speed is not a finite number");
    // The ship leaves the absolute-speed mode (told to the clients).
    ship->SetAutoConsType(3, false, false);
    // Percent becomes a factor: 75 gives 0.75 and 150 gives 1.5, as nothing is clamped at this
    // point. It follows the change of mode above, so the factor is set once the ship has left
    // absolute speed.
    ship->SetSpeedFactor(percent * 0.01f, false);
    return 1.0f;
}

// "setAbsSpeed"(ship, speed): the value is handed on as a speed and not scaled like the percentage
// of "setSpeedFactor", which also takes the ship out of this mode again.
SCRIPT_FUNCTION(FnSetAbsSpeed, "setAbsSpeed", 2, ArgNumeric, ArgNumeric);
float FnSetAbsSpeed::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const float speed = EvalArg(call->Arg(1), context);
    if (!ship)
        return 0.0f;
    ship->SetAbsoluteSpeed(speed);
    return 1.0f;
}

// "setLongRangeDir"(ship, direction): the vector is passed on with the length the script gave it;
// "clearLongRangeDir" is the way back.
SCRIPT_FUNCTION(FnSetLongRangeDir, "setLongRangeDir", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnSetLongRangeDir::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const Vec3 direction = VectorAt(call, 1, context);
    if (!ship)
        return 0.0f;
    ship->SetLongRangeDir(direction);
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearLongRangeDir, "clearLongRangeDir", 1, ArgNumeric);
float FnClearLongRangeDir::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    ship->ClearLongRangeDir();
    return 1.0f;
}

// "setMicroJumpArea"(ship, centre, inner, outer): the centre fills slots 1..3, so the two radii
// are slots 4 and 5. The call only stores the area on the ship and starts no jump.
SCRIPT_FUNCTION(FnSetMicroJumpArea, "setMicroJumpArea", 6, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric);
float FnSetMicroJumpArea::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const Vec3 centre = VectorAt(call, 1, context);
    const float inner = EvalArg(call->Arg(4), context);
    const float outer = EvalArg(call->Arg(5), context);
    if (!ship)
        return 0.0f;
    ship->MicroJumpArea = centre;
    ship->MicroJumpInner = inner;
    ship->MicroJumpOuter = outer;
    return 1.0f;
}

// "shipGoRound"(ship, on): sets a flag on the ship and gives no order by itself.
SCRIPT_FUNCTION(FnShipGoRound, "shipGoRound", 2, ArgNumeric, ArgNumeric);
float FnShipGoRound::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!ship)
        return 0.0f;
    ship->GoRound = on ? 1 : 0;
    return 1.0f;
}

// "enableDodge"(ship, on): switches the ship's DodgeEnabled flag, stored as 1 or 0.
SCRIPT_FUNCTION(FnEnableDodge, "enableDodge", 2, ArgNumeric, ArgNumeric);
float FnEnableDodge::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const bool on = FlagArg(call, 1, context);
    if (!ship)
        return 0.0f;
    ship->DodgeEnabled = on ? 1 : 0;
    return 1.0f;
}

// "forceOrient"(ship, rotation): this script name is registered twice, with four arguments here
// and with three below. Both forms fill the same two fields, so the later call replaces the
// earlier one.
SCRIPT_FUNCTION(FnForceOrient, "forceOrient", 4, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric);
float FnForceOrient::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    const Vec3 rotation = RotationAt(call, 1, context);
    if (!ship)
        return 0.0f;
    ship->ForcedRot = rotation;
    // The angles count only together with this flag, which also lets a forced rotation of (0, 0,
    // 0) be told from none at all.
    ship->ForcedRotSet = 1;
    return 1.0f;
}

// "forceOrient"(ship, target, roll): facing the target, with the roll in degrees as a bank.
SCRIPT_FUNCTION(FnForceOrientAt, "forceOrient", 3, ArgNumeric, ArgNumeric, ArgNumeric);
float FnForceOrientAt::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    cScriptObject* o = ObjectArg(call, 1, context);
    // The target may be any tactical object and need not be a ship; a reference to anything else
    // ends in 0.
    cScriptObject* target = o ? o->AsTacticalObject() : nullptr;
    const float roll = EvalArg(call->Arg(2), context);
    if (!ship || !target)
        return 0.0f;
    // The direction is worked out once, from the places at the time of the call. The ship does not
    // follow a target that moves on; the script has to call again for that.
    const Vec3 d = target->Position() - ship->Position();
    Vec3 angles{};
    // With both at the same place there is no direction to face, so the first two angles stay 0
    // and only the roll is applied.
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)
        VecToAngles(Vec3Normalize(d), angles.x, angles.y);
    // Degrees become radians (the factor is pi / 180) with the sign turned: a roll of 90 is stored
    // as about -1.5708. VecToAngles fills only x and y, so it does not touch this value.
    angles.z = -roll * 0.017453292f;
    ship->ForcedRot = angles;
    ship->ForcedRotSet = 1;
    return 1.0f;
}

SCRIPT_FUNCTION(FnClearOrient, "clearOrient", 1, ArgNumeric);
float FnClearOrient::Call(const cExprNode* call, cScriptObject* context)
{
    TShip* ship = ShipArg(call, 0, context);
    if (!ship)
        return 0.0f;
    // Only the flag is dropped. ForcedRot keeps its old angles, which do not matter until
    // "forceOrient" writes new ones and sets the flag again.
    ship->ForcedRotSet = 0;
    return 1.0f;
}

// "addNavigPoint"(caption, position, colour[, race]): a navigation marker; race slot -1 makes it known
// to every race.
float AddNavigPoint(const cExprNode* call, cScriptObject* context, bool withRace)
{
    // The caption is slot 0, the position slots 1..3 and the colour slots 4..6, so the optional
    // race comes last as slot 7.
    const std::string caption = TextArg(call->Arg(0), context);
    const Vec3 position = VectorAt(call, 1, context);
    const ColorF colour = ColorAt(call, 4, context);
    int32_t slot = SpawnSlotAllRaces;
    if (withRace) {
        slot = IntArg(call, 7, context);
        // The race form accepts real races only: a script that passes -1 gets 0 and no marker. A
        // marker for all races needs the form with seven arguments.
        if (slot < 0 || slot >= RaceCount)
            return 0.0f;
    }
    TScene* scene = ScriptScene();
    if (!scene)
        return 0.0f;
    // The script gives three colour parts; the fourth value is always 1.
    const float rgba[4] = {colour.r, colour.g, colour.b, 1.0f};
    // The marker is created through the scene's SpawnShip, and its ID goes back to the script,
    // which can refer to the marker by it later.
    return cScriptObject::IdValue(scene->SpawnShip(caption.c_str(), position, rgba, slot, 0, 0, false));
}
SCRIPT_FUNCTION(FnAddNavigPoint, "addNavigPoint", 7, ArgText, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric);
float FnAddNavigPoint::Call(const cExprNode* call, cScriptObject* context)
{
    return AddNavigPoint(call, context, false);
}
SCRIPT_FUNCTION(FnAddNavigPointRace, "addNavigPoint", 8, ArgText, ArgNumeric, ArgNumeric, ArgNumeric, ArgNumeric,
                ArgNumeric, ArgNumeric, ArgNumeric);
float FnAddNavigPointRace::Call(const cExprNode* call, cScriptObject* context)
{
    return AddNavigPoint(call, context, true);
}

}  // namespace

// The static flag makes a second call do nothing; without it each function would be registered
// again.
void RegisterMovementFunctions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    REGISTER_SCRIPT_FUNCTION(FnGetNavigPoint);
    REGISTER_SCRIPT_FUNCTION(FnAddDockPoint);
    REGISTER_SCRIPT_FUNCTION(FnAddBreachPoint);
    REGISTER_SCRIPT_FUNCTION(FnNumDockPoints);
    REGISTER_SCRIPT_FUNCTION(FnNumBreachPoints);
    REGISTER_SCRIPT_FUNCTION(FnGetDockPoint);
    REGISTER_SCRIPT_FUNCTION(FnDockOut);
    REGISTER_SCRIPT_FUNCTION(FnPutShip);
    REGISTER_SCRIPT_FUNCTION(FnPutShipRel);
    REGISTER_SCRIPT_FUNCTION(FnCloseShip);
    REGISTER_SCRIPT_FUNCTION(FnCloseAbs);
    REGISTER_SCRIPT_FUNCTION(FnCloseOff);
    REGISTER_SCRIPT_FUNCTION(FnSetGlobalSpeedFactor);
    REGISTER_SCRIPT_FUNCTION(FnSetSpeedFactor);
    REGISTER_SCRIPT_FUNCTION(FnSetAbsSpeed);
    REGISTER_SCRIPT_FUNCTION(FnSetLongRangeDir);
    REGISTER_SCRIPT_FUNCTION(FnClearLongRangeDir);
    REGISTER_SCRIPT_FUNCTION(FnSetMicroJumpArea);
    REGISTER_SCRIPT_FUNCTION(FnStartFormation);
    REGISTER_SCRIPT_FUNCTION(FnStartJump);
    REGISTER_SCRIPT_FUNCTION(FnStartJumpEx);
    REGISTER_SCRIPT_FUNCTION(FnEndFormation);
    REGISTER_SCRIPT_FUNCTION(FnPutFormationWings);
    REGISTER_SCRIPT_FUNCTION(FnSetFleetEntry);
    REGISTER_SCRIPT_FUNCTION(FnPlayerFleetEntry);
    REGISTER_SCRIPT_FUNCTION(FnShipGoRound);
    REGISTER_SCRIPT_FUNCTION(FnEnableDodge);
    REGISTER_SCRIPT_FUNCTION(FnForceOrient);
    REGISTER_SCRIPT_FUNCTION(FnForceOrientAt);
    REGISTER_SCRIPT_FUNCTION(FnClearOrient);
    REGISTER_SCRIPT_FUNCTION(FnAddNavigPoint);
    REGISTER_SCRIPT_FUNCTION(FnAddNavigPointRace);
}
