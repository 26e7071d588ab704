// What changes how a ship moves outside its movement step: its movement orders, docking at another
// ship and launching from it, drifting, its behaviour with the capability flags, a craft becoming a
// unit of its own, and the preparation of the model before the first frame.
#include <algorithm>
#include <cmath>

#include "astron/bodies/star_node.h"
#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/mesh/mesh.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/tformation.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

bool FiniteOrderPoint(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The draws of a ship's shield points (0..32767), a small sequence of their own.
uint32_t ShieldPointState = 0;
int ShieldPointDraw()
{
    ShieldPointState = ShieldPointState * 1103515245u + 12345u;
    return int((ShieldPointState >> 16) & 0x7FFF);
}

}  // namespace

// ---- movement orders ---------------------------------------------------------------------------------

bool TShip::LeadsFormationToGate() const
{
    const TFormation* f = Formation;
    return f && (f->Leader == this || f->ForLeader == this) && (f->Gate || f->ForGate);
}

void TShip::LeaveFormation(bool membersOnly)
{
    TFormation* f = Formation;
    if (!f || (membersOnly && (f->Leader == this || f->ForLeader == this)))
        return;
    f->RemoveShip(this);
    f->Form(false);
}

bool TShip::MoveTo(const Vec3& point, bool fromClient, int32_t mark)
{
    // A point that is not finite would put a NaN into the integrator and from there into the model.
    if (!FiniteOrderPoint(point)) {
        LogPrint("Ship \"%s\": a move to a point that is not finite is refused", Name());
        return false;
    }
    if (fromClient && NetIsClient()) {
        TacticalMessage(3040, this).F32(point.x).F32(point.y).F32(point.z).Replicate(true);
        return true;
    }
    // A leader bound for a jump gate keeps its course; a member given an order of its own leaves its
    // formation, which forms again without it.
    if (LeadsFormationToGate())
        return true;
    LeaveDock();
    LeaveFormation(true);
    State.ClosingCount = 0;
    ClosingRule& c = State.Closings[State.ClosingCount++];
    c = ClosingRule{};
    c.Mode = 5;
    c.Strength = 1.0f;
    c.AbsPos = point;
    c.Mark = mark;
    if (!EngineInUse())
        UpdateEnergyAndEngine();
    if (NetIsServer())
        TacticalMessage(3040, this).F32(point.x).F32(point.y).F32(point.z).ServerSend();
    return true;
}

bool TShip::CloseShip(TShip* target, int32_t range, int32_t mode, bool fromClient)
{
    range = std::clamp(range, 1, 5);
    if (target == this) {
        LogPrint("Ship \"%s\": an order to close on itself is refused", Name());
        return false;
    }
    if (fromClient && NetIsClient()) {
        TacticalMessage(3030, this).Object(target).U8(uint8_t(range)).U8(uint8_t(mode)).Replicate(true);
        return true;
    }
    if (LeadsFormationToGate())
        return true;
    LeaveDock();
    LeaveFormation(true);
    State.ClosingCount = 0;
    ClosingRule& c = State.Closings[State.ClosingCount++];
    c = ClosingRule{};
    c.Mode = mode;
    c.Strength = 1.0f;
    c.Ship = target;
    c.Range = range;
    if (!EngineInUse())
        UpdateEnergyAndEngine();
    if (NetIsServer())
        TacticalMessage(3030, this).Object(target).U8(uint8_t(range)).U8(uint8_t(mode)).ServerSend();
    return true;
}

bool TShip::ResetMotion(bool request)
{
    if (NetApplies(request)) {
        if (State.ClosingCount == 0)
            return false;
        for (ClosingRule& rule : State.Closings)
            rule = ClosingRule{};
        State.ClosingCount = 0;
    }
    TacticalMessage(3050, this).Replicate(request);
    return true;
}

void TShip::ClearMovement()
{
    LeaveDock();
    State.ClosingCount = 0;
    State.Maneuver = 0;
    LeaveFormation(false);
}

bool TShip::EngineInUse() const
{
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->Category == DeviceEngine && d->IsActive())
            return true;
    return false;
}

bool TShip::LeaveDock()
{
    if (!State.Docking && !State.DockTarget)
        return false;
    CmdAttackedDev = nullptr;
    TShip* target = State.DockTarget;
    if (State.Docking != 1 && target) {
        // The ship hung below the target's model: it takes its place in the world again.
        const Matrix world = World;
        SObject::SetParent(nullptr);
        Vec3 angles;
        MatrixToAngles(angles, world);
        const Vec3 at{world.m[3][0], world.m[3][1], world.m[3][2]};
        UShipPtr->Position = at;
        UShipPtr->Orientation[0] = angles.x;
        UShipPtr->Orientation[1] = angles.y;
        UShipPtr->Orientation[2] = angles.z;
        AttPos.Position = at;
        MvPos.Set(at, target->Velocity, target->Acceleration);
        MvRotOrg.Set(angles);
        MvRotDev.Set({});
        Local = world;
        Dirty = true;
        Enabled = true;
    }
    if (target && State.DockGuide >= 0 && State.DockGuide < target->GuideCount) {
        ShipGuide& guide = target->Guides[State.DockGuide];
        if (guide.Ship == this) {
            guide.Ship = nullptr;
            guide.Breached = 0;
        }
    }
    State.DockTarget = nullptr;
    State.DockGuide = 0;
    State.Docking = 0;
    return true;
}

// ---- docking --------------------------------------------------------------------------------------------

void TShip::AttachToPoint(TShip* target, int32_t guideIndex)
{
    if (!target || target == this || !Enabled || State.Docking != 0)
        return;
    int32_t index = -1;
    if (guideIndex >= 0 && guideIndex < target->GuideCount) {
        ShipGuide& guide = target->Guides[guideIndex];
        if (guide.Ship && guide.Ship != this)
            guide.Ship->LeaveDock();
        guide.Ship = this;
        index = guideIndex;
    } else {
        // The target hands out a free guide: a dock to its own side's ships and boats, a breach point
        // to others, a shield point to a drain craft.
        const bool friendly =
            RaceIndex() == target->RaceIndex() || (Scene && Scene->AreFriends(RaceIndex(), target->RaceIndex()));
        const int32_t type = CraftKind == 8                                 ? GuideShield
                             : (!CarrierShot || CraftKind == 6) && friendly ? GuideDock
                                                                            : GuideBreach;
        ShipGuide* guide = target->TakeGuide(this, type);
        if (!guide)
            return;
        index = int32_t(guide - target->Guides);
    }
    ClearMovement();
    State.DockTarget = target;
    State.DockGuide = index;
    State.Docking = 1;
    TacticalMessage(1290, this).Object(target).U8(uint8_t(index)).ServerSend();
}

void TShip::AttachToDockTarget()
{
    TShip* target = State.DockTarget;
    if (!target)
        return;
    if (Scene && Scene->FollowedShip == this)
        Scene->SetLookedShip(target, false, 0.5f);
    const Matrix inverse = MatrixInverse(target->World);
    const Vec3 at = Vec3TransformCoord(Position(), inverse);
    const Vec3 vel = Vec3TransformNormal(MvPos.GetVelocity(), inverse);
    const Vec3 acc = Vec3TransformNormal(MvPos.GetAcceleration(), inverse);
    SObject::SetParent(target);
    MvPos.Set(at, vel, acc);
    if (State.DockGuide >= 0 && State.DockGuide < target->GuideCount)
        MvPos.MoveTo(0.0f, target->Guides[State.DockGuide].Outer);
    Vec3 angles;
    MatrixToAngles(angles, MatrixMultiply(World, inverse));
    MvRotOrg.Set(angles);
    MvRotDev.Set({});
    Dirty = true;
    State.Docking = 2;
    TacticalMessage(1300, this).ServerSend();
}

// ---- drifting and behaviour -------------------------------------------------------------------------------

void TShip::SetDrifting(bool on)
{
    if (bool(State.Drifting) == on)
        return;
    UShip& u = *UShipPtr;
    if (on) {
        ClearMovement();
        Vec3 angles;
        MatrixToAngles(angles, World);
        u.Position = {World.m[3][0], World.m[3][1], World.m[3][2]};
        u.Orientation[0] = angles.x;
        u.Orientation[1] = angles.y;
        u.Orientation[2] = angles.z;
        u.ConstVel = {};
        if (MainShip) {
            const Vec3 back = -Vec3Normalize(Vec3{World.m[2][0], World.m[2][1], World.m[2][2]});
            u.ConstVel = back * ((0.1f + 0.03f * RandUnit()) * MainShip->Radius());
        }
        const Vec3 spin = MvRotOrg.GetVelocity() + MvRotDev.GetVelocity();
        const float r = Radius();
        u.ConstRot[0] = spin.x + (2.0f * RandUnit() - 1.0f) * 34.906586f / r;
        u.ConstRot[1] = spin.y + (2.0f * RandUnit() - 1.0f) * 34.906586f / r;
        u.ConstRot[2] = spin.z + (2.0f * RandUnit() - 1.0f) * 34.906586f / r;
        MaxAccel = 0.0f;
        AttPos.Speed = Vec3Length(u.ConstVel);
    } else {
        SetPosition(u.Position, {u.Orientation[0], u.Orientation[1], u.Orientation[2]});
    }
    State.Drifting = on ? 1 : 0;
    // Switched off, the message keeps its size with zero motion values.
    const float k = on ? 1.0f : 0.0f;
    TacticalMessage(1120, this)
        .U8(State.Drifting)
        .F32(k * u.ConstVel.x)
        .F32(k * u.ConstVel.y)
        .F32(k * u.ConstVel.z)
        .F32(k * u.ConstRot[0])
        .F32(k * u.ConstRot[1])
        .F32(k * u.ConstRot[2])
        .ServerSend();
}

void TShip::SetBehaviour(int32_t b)
{
    UShipPtr->Behaviour = b;
    // The twelve capability flags in their order, by behaviour.
    static const uint8_t Flags[6][12] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 0 ship
        {1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1},  // 1
        {1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1},  // 2 wreck
        {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 3
        {0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0},  // 4 asteroid
        {1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 5 navigation point
    };
    if (b >= 0 && b <= 5) {
        uint8_t* flags[12] = {&CanBePicked, &CanBeSelected, &CanBeTargeted, &CanBePlaced,
                              &IsPhysical,  &UsesEnergy,    &CanJump,       &EighthFlag,
                              &CanDetect,   &CanBeDetected, &CanBeScanned,  &CountsAsUnit};
        for (int i = 0; i < 12; ++i)
            *flags[i] = Flags[b][i];
        if (b == 1 || b == 2)
            SwitchAllDevicesOff();
        if (b == 2)
            WreckKeepMark = 1;
        SetDrifting(b == 2 || b == 4);
        // Wrecks and rocks are solid bodies the AI may hide behind.
        Cover = b == 2 || b == 4 ? 1 : 0;
        SyncWarningQueue();
    }
    UpdateCrewBonus();
    if (Scene) {
        if (!CanBePicked && Scene->PickedShip == this)
            Scene->PickedShip = nullptr;
        if (!CanBeSelected && Selected)
            SetSelected(false);
        if (!CanBeTargeted && Scene->TargetShip == this)
            Scene->TargetShip = nullptr;
    }
    UpdateDamageMarks();
    if (b != 0)
        DropCarriedGate();
    TacticalMessage(1110, this).U8(uint8_t(b)).ServerSend();
}

void TShip::SetSelected(bool on)
{
    if (!Scene || bool(Selected) == on)
        return;
    // In a network game only the local player's own ships can be selected.
    if (on && (!CanBeSelected || (TacticalNet && !LocalPlayerShip)))
        return;
    Selected = on ? 1 : 0;
    if (on)
        Scene->Selection.Append(this);
    else
        Scene->Selection.Unlink(this);
    if (Scene->ScriptEvents && Scene->GUIEnable[2]) {
        ScriptArgs args;
        RaiseShipEvent(this, &args, on ? "Selected" : "Deselected", -1, nullptr);
    }
}

bool TShip::MakeMainShip(const char* name)
{
    if (RaceIndex() < 0)
        return false;
    if (AIUnitIndex != 0)
        return true;
    CarrierShot = nullptr;
    SetBehaviour(State.Damage >= 0.9f ? 2 : 0);
    if (name && *name)
        UShipPtr->SetKey(name);
    if (!Scene)
        return false;
    const int32_t index = Scene->TakeAIUnitIndex();
    if (index == 0)
        return false;
    AIUnitIndex = index;
    if (EnterRaceAI())
        return true;
    // The index goes back, so that a failed unit does not use up one of the 29.
    Scene->FreeAIUnitIndex(index);
    AIUnitIndex = 0;
    return false;
}

// ---- preparation ----------------------------------------------------------------------------------------

bool TShip::Prepare()
{
    // The model's own preparation: its box and pick volume.
    SShipModel::Prepare();
    const UShipClass* cls = Class();
    // The model's radius: the largest extent of its mesh (100 without one).
    float radius = Mesh ? Mesh->MaxExtent(MatrixIdentity()) : 0.0f;
    if (!(radius > 0.0f) || !std::isfinite(radius))
        radius = 100.0f;
    ModelRadius = radius;
    // The model's nodes (shield grid, cloak bubble, long-range glow) size themselves by the extent in
    // the units of the model's box.
    const float boxExtent = Mesh ? Mesh->MaxExtent(InvBoxMatrix) : 0.0f;
    ExtentRadius = boxExtent > 0.0f && std::isfinite(boxExtent) ? boxExtent : 1.0f;
    const float entrench = TheUniverse ? TheUniverse->Scanning.EntrenchMinRad : 0.0f;
    IsLarge = entrench > 0.0f && radius >= entrench ? 1 : 0;
    (void)cls;
    // Ten shield points on the bounding sphere, each from a random point of the sphere outward at a
    // slant of half the ship's radius. They are drawn from a sequence of the ship's own (seeded by its
    // class), so that every machine makes the same points and neither shared sequence moves.
    // A ship prepared again (the scene's restore after a lost device) keeps the points it has.
    const float bounding = 1.2f * radius;
    ShieldPointState = 0x9E3779B9u ^ uint32_t(cls ? cls->Id : 0);
    bool hasShieldPoints = false;
    for (int32_t i = 0; i < GuideCount; ++i)
        hasShieldPoints = hasShieldPoints || Guides[i].Type == GuideShield;
    for (int32_t i = 0; i < (hasShieldPoints ? 0 : 10); ++i) {
        Vec3 out, across;
        RandomUnitVector(out, ShieldPointDraw);
        RandomPerpendicular(across, out, ShieldPointDraw);
        const Vec3 inner = out * bounding;
        AddAttachPoint(GuideShield, inner, inner + Vec3Normalize(out + across) * (0.5f * radius));
    }
    // The ship starts at its universe position and angles unless it drifts.
    State.Drifting = 1;
    SetBehaviour(UShipPtr->Behaviour);
    RestoreHullDamage();
    if (!State.Drifting) {
        const UShip& u = *UShipPtr;
        SetPosition(u.Position, {u.Orientation[0], u.Orientation[1], u.Orientation[2]});
    }
    CreateDeviceModels(true);
    CreateShadowAreas();
    if (Scene)
        Scene->CountShipsPerRace();
    return true;
}

void TShip::CreateShadowAreas()
{
    const UShipClass* cls = Class();
    if (!IsLarge || !cls || !cls->Shadow || !Scene || !Scene->SystemView || ShadowAreaCount > 0)
        return;
    // A large ship of a shadow-casting class darkens its surroundings: for each star, an area that
    // takes that star's light away, full within 0.8 of the ship's radius and gone at its radius. The
    // area moves with the ship (UpdateAreaDemand). Each machine makes its own.
    const float radius = Radius();
    for (const AStarNode* star = Scene->SystemView->Stars; star && ShadowAreaCount < MaxShadowAreas;
         star = star->NextStar) {
        auto* area = new UEffect();
        area->InitKind();
        area->Category = 1;
        area->DecayType = DecayLinear;
        area->Radius = 0.8f * radius;
        area->DecayRad = radius;
        area->Strength = -star->Brightness;
        area->Center = WorldPos;
        area->Excluded = 1;
        Scene->EffectAreas.Add(area);
        ShadowAreaOffsets[ShadowAreaCount] = {};
        ShadowAreas[ShadowAreaCount++] = area;
    }
}

void TShip::DeleteShadowAreas()
{
    for (int32_t i = 0; i < ShadowAreaCount && i < MaxShadowAreas; ++i) {
        UEntity* area = ShadowAreas[i];
        ShadowAreas[i] = nullptr;
        if (!area)
            continue;
        if (Scene)
            Scene->EffectAreas.Remove(area);
        delete area;
    }
    ShadowAreaCount = 0;
}
