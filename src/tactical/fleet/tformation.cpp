// The formation: its members, forming (maneuver, leader, orders), the frame's work with the leaving and
// arriving jumps, and the placing of members in their slots.
#include "tactical/fleet/tformation.h"

#include <algorithm>
#include <cmath>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/sefx.h"
#include "engine/wormhole/wormhole_jump.h"
#include "script/core/script.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/rule_records.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

const ManeuverDef* FindManeuver(int32_t id)
{
    // Id 0 means no maneuver, so valid ids run from 1 to ManeuverCount - 1. Callers have to expect
    // null, also while there is no universe.
    if (!TheUniverse || id < 1 || id >= ManeuverCount)
        return nullptr;
    return &TheUniverse->Maneuvers[id];
}

namespace {

// The heading, pitch and bank that face along a direction.
Vec3 AnglesFacing(const Vec3& d, float bank)
{
    // The direction has to be of unit length; the clamp keeps a y rounded just past 1 from turning
    // asin into NaN. The result holds pitch, heading, bank: (1, 0, 0) gives pitch 0 and heading
    // 1.5708.
    return Vec3{std::asin(std::clamp(d.y, -1.0f, 1.0f)), std::atan2(d.x, d.z), bank};
}

Vec3 CurrentAngles(const TShip* ship)
{
    Vec3 angles{};
    MatrixToAngles(angles, ship->Local);
    return angles;
}

}  // namespace

TFormation::TFormation() = default;

TFormation::~TFormation()
{
    // RemoveShip unlinks the first member each time, so the loop ends. It runs while the formation
    // is still whole, because RemoveShip works on the member list, the tunnels and the leader.
    while (FirstShip)
        RemoveShip(FirstShip);
    if (Scene) {
        Scene->Formations.Remove(this);
        // A colour that is merely shared belongs to another formation and must stay marked as
        // used.
        if (ColourTaken && ColorIndex >= 0 && ColorIndex < FormationColourCount)
            Scene->FormationColourUsed[ColorIndex] = 0;
        Scene->ReleaseReferences(static_cast<cScriptObject*>(this));
    }
}

// ---- script part --------------------------------------------------------------------------------------------

const char* TFormation::Name() const
{
    const ManeuverDef* m = FindManeuver(Maneuver);
    return m && m->Name[0] ? m->Name : "formation";
}

Vec3 TFormation::Position() const { return Leader ? Leader->Position() : Vec3{0.0f, 0.0f, 0.0f}; }

void TFormation::SetVar(const char* name, float value) { Vars.SetVar(name, value); }

bool TFormation::GetVar(const char* name, float& value)
{
    // The built-in properties win: a script variable called "leader" can be set, but reading that
    // name gives the leader's ID.
    if (GetProperty(name, value))
        return true;
    return Vars.GetVar(name, value);
}

void TFormation::ClearVars() { Vars.ClearVars(); }

bool TFormation::GetProperty(const char* name, float& value) const
{
    if (!name)
        return false;
    if (StrICmp(name, "formation") == 0)
        value = 1.0f;
    else if (StrICmp(name, "maneuver") == 0)
        value = float(Maneuver);  // 0 without a maneuver
    else if (StrICmp(name, "leader") == 0)
        value = Leader ? cScriptObject::IdValue(Leader) : 0.0f;
    else
        return false;
    return true;
}

// ---- scene part ---------------------------------------------------------------------------------------------

bool TFormation::Attach(TScene* scene)
{
    if (!scene || !SObject::Init(scene, nullptr, FormationNodeKind))
        return false;
    Scene = scene;
    scene->Formations.Add(this);
    // When every colour is in use the formation shares colour 0, and ColourTaken is not set here,
    // so the slot stays with its holder.
    ColorIndex = 0;
    for (int32_t i = 0; i < FormationColourCount; ++i)
        if (!scene->FormationColourUsed[i]) {
            scene->FormationColourUsed[i] = 1;
            ColorIndex = i;
            ColourTaken = 1;
            break;
        }
    return true;
}

void TFormation::SetColourSlot(int32_t c)
{
    if (!Scene || c < 0 || c >= FormationColourCount)
        return;
    // The old slot is freed before the new one is looked at. Choosing the slot already held
    // therefore keeps it: it is freed, found free and taken again. In the other order the
    // formation would find its own mark and lose the slot.
    if (ColourTaken)
        Scene->FormationColourUsed[ColorIndex] = 0;
    ColorIndex = c;
    ColourTaken = Scene->FormationColourUsed[c] ? 0 : 1;
    Scene->FormationColourUsed[c] = 1;
}

// ---- members ------------------------------------------------------------------------------------------------

bool TFormation::Contains(const TShip* ship) const { return ship && ship->Formation == this; }

// The member list runs through the ships themselves (FormPrev, FormNext), so a ship can be in one
// formation at a time and must have left the old one before this call.
void TFormation::LinkShip(TShip* ship)
{
    ship->FormPrev = LastShip;
    ship->FormNext = nullptr;
    if (LastShip)
        LastShip->FormNext = ship;
    else
        FirstShip = ship;
    LastShip = ship;
    ++ShipCount;
    ship->Formation = this;
}

// The ship has to be a member, as the count drops in any case. Its Formation pointer stays set;
// RemoveShip clears it afterwards.
void TFormation::UnlinkShip(TShip* ship)
{
    if (ship->FormPrev)
        ship->FormPrev->FormNext = ship->FormNext;
    else if (FirstShip == ship)
        FirstShip = ship->FormNext;
    if (ship->FormNext)
        ship->FormNext->FormPrev = ship->FormPrev;
    else if (LastShip == ship)
        LastShip = ship->FormPrev;
    ship->FormPrev = ship->FormNext = nullptr;
    --ShipCount;
}

void TFormation::AddShip(TShip* ship)
{
    if (!ship || ship->Formation == this)
        return;
    ship->LeaveDock();
    ship->ClearMovement();
    // The old formation forms again at once, because it may have lost its leader. If it is empty
    // now, its next Update deletes it.
    if (TFormation* old = ship->Formation) {
        old->RemoveShip(ship);
        old->Form(false);
    }
    LinkShip(ship);
    if (!ship->EngineDevice)
        ship->UpdateEnergyAndEngine();
}

// Finds the ship's pair of effects or adds an empty one. The result points into Tunnels, so it
// must not be kept across a call that adds or removes an entry.
SEfx** TFormation::Tunnel(const TShip* ship)
{
    for (MemberTunnel& t : Tunnels)
        if (t.Ship == ship)
            return t.Effects;
    Tunnels.push_back({ship, {nullptr, nullptr}});
    return Tunnels.back().Effects;
}

SEfx* TFormation::TunnelEffect(const TShip* ship, int32_t i) const
{
    for (const MemberTunnel& t : Tunnels)
        if (t.Ship == ship)
            return i >= 0 && i < 2 ? t.Effects[i] : nullptr;
    return nullptr;
}

void TFormation::EndTunnel(const TShip* ship)
{
    for (size_t i = 0; i < Tunnels.size(); ++i) {
        if (Tunnels[i].Ship != ship)
            continue;
        for (SEfx* fx : Tunnels[i].Effects)
            if (fx) {
                fx->Finish();  // the effect's own hold
                SObject::Release(fx);  // the member's
            }
        // The erase moves the later entries down, so the loop stops here. Tunnel makes no second
        // entry for a ship, so there is nothing more to find.
        Tunnels.erase(Tunnels.begin() + std::ptrdiff_t(i));
        return;
    }
}

// Undoes what membership left on the ship and drops the formation's pointers to it and its
// devices. It picks no new leader: the caller has to run Form(false) for that, since Form(true)
// counts only the removals it makes itself.
void TFormation::RemoveShip(TShip* ship)
{
    if (!ship || ship->Formation != this)
        return;
    if (ship->AIUnit)
        ship->AIUnit->ClearFormation();
    ship->State.Maneuver = 0;
    UnlinkShip(ship);
    if (ship->JumpWormhole) {
        ship->JumpWormhole->Close();
        ship->JumpWormhole = nullptr;
    }
    EndTunnel(ship);
    ship->JumpGate = nullptr;
    ship->Formation = nullptr;
    ship->FormReady = 0;
    ship->Dirty = true;
    if (ForDevice && ForDevice->Ship == ship)
        ForDevice = nullptr;
    if (ForLeader == ship)
        ForLeader = nullptr;
    if (Leader == ship)
        Leader = nullptr;
    if (Device && Device->Ship == ship)
        Device = nullptr;
}

bool TFormation::CanPerformCapable(const TShip* ship)
{
    // A ship in the middle of a gate jump or a long-range jump cannot take part.
    if (!ship || ship->JumpProgress > 0.0f || ship->LongRangeProgress > 0.0f)
        return false;
    return ship->FindDeviceByCategory(DeviceEngine, true) != nullptr;
}

// Turns the wishes (ForManeuver, ForLeader, ForDevice, ForGate) into the state in force (Maneuver,
// Leader, Device, Gate or OutGate) and gives the AI units their orders. With onlyIfChanged it
// stops after the member check unless that check removed someone, so a formation under way is not
// started over.
void TFormation::Form(bool onlyIfChanged)
{
    ArrangeTime = 2.0f;
    // 2. Members without an AI unit (and, for maneuver 4, members that cannot perform it) go.
    bool removed = false;
    for (TShip* s = FirstShip; s;) {
        // RemoveShip clears FormNext, so the next member has to be read first.
        TShip* next = s->FormNext;
        if (!s->AIUnit || (ForManeuver == ManeuverId::Capable && !CanPerformCapable(s))) {
            RemoveShip(s);
            removed = true;
        }
        s = next;
    }
    if (onlyIfChanged && !removed)
        return;
    Maneuver = ForManeuver;
    Leader = nullptr;
    Device = nullptr;
    // 5. A device that asked for the formation gives its maneuver and, working, its ship as leader.
    if (ForDevice) {
        ForLeader = nullptr;
        const UDeviceType* type = ForDevice->Type();
        // The device counts only while its ship is a member and its type names a maneuver;
        // otherwise the request is dropped. A device that is not working still sets the maneuver,
        // but the leader is then chosen below.
        if (ForDevice->Ship && ForDevice->Ship->Formation == this && type && type->Maneuver != 0) {
            Maneuver = ForManeuver = type->Maneuver;
            if (ForDevice->IsWorking()) {
                Leader = ForDevice->Ship;
                Device = ForDevice;
            }
        } else {
            ForDevice = nullptr;
        }
    }
    // 6. The leader: the wanted one, else the largest member with a device for the maneuver, else the
    // largest member.
    if (!Leader) {
        if (ForLeader && ForLeader->Formation == this) {
            Leader = ForLeader;
        } else if (ForManeuver) {
            float best = 0.0f;
            for (TShip* s = FirstShip; s; s = s->FormNext) {
                TDevice* d = s->FindDeviceByManeuver(ForManeuver, false);
                // The first match is taken whatever its radius, and later ones must be strictly
                // larger. With radii 40, 60 and 60 the second ship leads.
                if (d && (!Leader || s->Radius() > best)) {
                    Leader = s;
                    Device = d;
                    best = s->Radius();
                }
            }
            // These two maneuvers need a member with a fitting device. Without one the wish is
            // dropped, and the default maneuver takes its place below.
            if (!Leader && (ForManeuver == ManeuverId::Dropped3 || ForManeuver == ManeuverId::Capable))
                Maneuver = ForManeuver = 0;
        }
    }
    if (!Leader) {
        float best = 0.0f;
        for (TShip* s = FirstShip; s; s = s->FormNext)
            if (!Leader || s->Radius() > best) {
                Leader = s;
                best = s->Radius();
            }
        if (!Leader)
            return;
    }
    // 7. The maneuver in force; one without a shape gives no orders.
    if (!Maneuver)
        Maneuver = ManeuverId::Default;
    const ManeuverDef* m = FindManeuver(Maneuver);
    if (!m || m->FormShape == 0)
        return;
    // 8. A new start.
    ReleaseGates();
    // Only now, after ReleaseGates: it reads Formed to decide whether to raise "Unformed".
    Formed = Started = 0;
    Radius = 0.0f;
    // 9. The members take the maneuver; a leaving formation flies on its fastest engines.
    for (TShip* s = FirstShip; s; s = s->FormNext) {
        s->State.Maneuver = Maneuver;
        if (Maneuver == ManeuverId::Leave)
            s->EngageFastestEngine();
        else if (!s->EngineDevice)
            s->UpdateEnergyAndEngine();
    }
    // 10., 11. The leader's unit leads the shape; the members of its race follow.
    const int32_t type = m->FormType == 1 || m->FormType == 2 ? m->FormType : 0;
    // The leader's unit gets its shape before the others are told to follow it. Members of another
    // race stay in the formation but get no order to follow.
    if (Leader->AIUnit)
        Leader->AIUnit->SetFormation(m->FormShape, type);
    for (TShip* s = FirstShip; s; s = s->FormNext)
        if (s != Leader && s->AIUnit && s->RaceIndex() == Leader->RaceIndex())
            s->AIUnit->Follow(Leader->AIUnit, m->FormDecayRad, m->FormIntensity, Maneuver != ManeuverId::Arrive);
    // 12. Leaving: the gate asked for, else a temporary hole behind the leader (not at the hub).
    if (Maneuver == ManeuverId::Leave) {
        Gate = ForGate;
        if (!Gate && !(Scene && Scene->Hub)) {
            // The hole faces against the leader's forward axis. With the leader at the origin
            // heading along +z, the direction is (0, 0, -1) and the hole lies at (0, 0, 2000), on
            // the leader's path.
            const Vec3 forward = Vec3Normalize(Vec3TransformNormal({0.0f, 0.0f, 1.0f}, Leader->World));
            const Vec3 direction = -forward;
            Gate =
                MakeTemporaryGate(Scene, GateKind::FormationOut, Leader->Position() - direction * 2000.0f, direction);
            if (!Gate)
                return;
        }
        // The exit is noted now because UpdateLeaving needs it for the formation it makes at the
        // pipe's far end.
        if (Gate && GatePipe(Gate))
            FillTransitOrderFromPipe(Gate, PipeExit);
    }
    // 13. Arriving: the leader comes out in front of the out gate and the wings beside it.
    if (Maneuver == ManeuverId::Arrive) {
        OutGate = ForGate;
        if (OutGate) {
            // A leader of radius 400 comes out 600 units from a fleet arrival gate, and 2000 units
            // from the other kinds whatever its size.
            const float d = GateKindOf(OutGate) == GateKind::FleetArrival ? 1.5f * Leader->Radius() : 2000.0f;
            const Vec3 direction = GateDirection(OutGate);
            // The bank is 60 degrees in radians. The leader is placed before the wings, since
            // PutWings copies its angles.
            Leader->SetPosition(GatePosition(OutGate) + direction * d, AnglesFacing(direction, 1.0471976f));
            PutWings(false);
            // A time this high holds the gate shut: UpdateArriving waits until the leader's
            // FormTime is 0.5 or less, and UpdateStart sets the real time once the members are
            // ready.
            Leader->FormTime = 100.0f;
        }
    }
}

void TFormation::PutWings(bool compact)
{
    if (!Leader)
        return;
    const Vec3 angles = CurrentAngles(Leader);
    for (TShip* s = FirstShip; s; s = s->FormNext)
        if (s != Leader && s->AIUnit)
            s->SetPosition(s->AIUnit->SlotPosition(compact ? 3 : 0), angles);
}

// An opened gate is closed, a temporary one that was never opened is deleted, and a lasting one
// that was never opened is left as it is.
void TFormation::ReleaseGates()
{
    if (Gate) {
        if (GateOpen)
            CloseGate(Gate, 0.0f);
        else if (GateIsTemporary(Gate))
            DeleteGate(Gate);
    }
    if (OutGate) {
        // Read before the gate is closed or deleted, and used for both cases.
        const bool temporary = GateIsTemporary(OutGate);
        if (OutGateOpen)
            CloseGate(OutGate, temporary ? 0.0f : 3.0f);
        else if (temporary)
            DeleteGate(OutGate);
    }
    Gate = OutGate = nullptr;
    GateOpen = OutGateOpen = 0;
    if (Formed)
        RaiseLeaderEvent("Unformed");
}

void TFormation::RaiseLeaderEvent(const char* name)
{
    // Without a leader nobody can receive the event. This is so when UpdateLeaving releases the
    // gates, since it has taken out the members by then.
    if (!Scene || !Scene->ScriptEvents || !Leader)
        return;
    ScriptArgs args;
    args.SetVar("formation", cScriptObject::IdValue(this));
    RaiseShipEvent(Leader, &args, name, -1, nullptr);
}

// ---- the frame ----------------------------------------------------------------------------------------------

void TFormation::Update(float dt)
{
    // The formation deletes itself here and in both jump updates, so a caller must not use its
    // pointer after Update without finding it in Scene->Formations.
    if (!FirstShip) {
        delete this;
        return;
    }
    // Form sets this time to 2 on each call, so the members are checked again after that long.
    ArrangeTime -= dt;
    if (ArrangeTime <= 0.0f) {
        Form(true);
        if (!FirstShip) {
            delete this;
            return;
        }
    }
    if (Scene && Scene->EnergyTick)
        UpdateStart();
    Radius = 0.0f;
    // True means that the formation has been deleted, so nothing of it may be touched after this.
    if (Gate && UpdateLeaving())
        return;
    if (OutGate)
        UpdateArriving();
}

// Starts the jump once the members are ready, and reports when they are in place. Started keeps
// the start times from being drawn again on each tick; a member that is no longer ready clears it,
// and the next start draws new ones.
void TFormation::UpdateStart()
{
    bool allReady = true, allInPlace = true;
    for (TShip* s = FirstShip; s; s = s->FormNext) {
        if (!s->FormReady)
            allReady = false;
        if (s->FormTime > 0.0f)
            allInPlace = false;
    }
    allInPlace = allInPlace && allReady;
    const uint8_t wasFormed = Formed;
    Formed = 0;
    if (allReady) {
        if (!Started) {
            NumStartShips = ShipCount;
            int32_t place = 0;
            for (TShip* s = FirstShip; s; s = s->FormNext, ++place) {
                s->FormStartIndex = place;
                // The first member goes at once and the others at scattered times: a random 0.5
                // gives 0.3 + 0.35 = 0.65. With an out gate and a delay of 5 that becomes 5.65.
                s->FormTime = place == 0 ? 0.0f : 0.3f + RandUnit() * 0.7f;
                if (OutGate)
                    s->FormTime += OutDelay;
                // The progress rises for leaving and falls for arriving: UpdateLeaving waits until
                // it reaches 1, UpdateArriving until it is down to 0.
                if (Gate)
                    s->JumpProgress = -0.5f;
                else if (OutGate)
                    s->JumpProgress = 1.5f;
            }
            Started = 1;
        } else if (allInPlace) {
            // Formed cannot come on the tick that sets Started, because the start times have only
            // just been given out.
            Formed = 1;
        }
    } else {
        Started = 0;
    }
    if (Formed != wasFormed) {
        if (Formed && Leader)
            LogPrint("Formation of %d ships formed on \"%s\" (%s)\n", ShipCount, Leader->Name(), Name());
        RaiseLeaderEvent(Formed ? "Formed" : "Unformed");
    }
}

bool TFormation::UpdateLeaving()
{
    if (Started && !GateOpen) {
        GateOpen = 1;
        OpenGateForJump(Gate);
    }
    if (!GateOpen)
        return false;
    for (TShip* s = FirstShip; s; s = s->FormNext)
        if (s->JumpProgress < 1.0f)
            return false;
    // Every member has passed: they leave the battle, or come out again at the pipe's far end.
    TGate* gate = Gate;
    // Asked before the gates are released, as that may delete the gate.
    const bool piped = GatePipe(gate) != nullptr;
    PtrList passed;
    while (TShip* s = FirstShip) {
        // With a pipe the ship goes into the list and lives on; without one it is marked for
        // deletion.
        RemoveShip(s);
        if (piped) {
            passed.Add(s);
            continue;
        }
        s->MarkedForDeletion = 1;
        s->DelEvent = 1;
        const UShipClass* cls = s->Class();
        if (Scene && GateHasUniverseGate(gate) && s->IsPlayerRace() && cls && !cls->ShortRange)
            Scene->CameraGate = gate;
    }
    // These copies outlive the formation, which is deleted before the new one is made.
    TScene* scene = Scene;
    const TransitOrder exit = PipeExit;
    // The formation closes the gate it opened (a temporary one then goes once it has faded).
    ReleaseGates();
    delete this;
    if (piped && scene)
        scene->CreateFormation(passed, &exit, 0.0f, false);
    passed.RemoveAll();
    return true;
}

bool TFormation::UpdateArriving()
{
    if (!OutGateOpen) {
        // The gate opens when the leader has 0.5 or less left to wait, a little ahead of its
        // passage.
        if (!Leader || Leader->FormTime > 0.5f)
            return false;
        OpenGateForJump(OutGate);
        OutGateOpen = 1;
        if (!TacticalNet && Scene) {
            for (TShip* s = FirstShip; s; s = s->FormNext)
                for (int32_t r = 0; r < RaceCount; ++r) {
                    // The arrival is shown to the races that have ships in the battle, and to the
                    // ship's own race even when it has none there yet.
                    if (Scene->ShipsPerRace[r] <= 0 && r != s->RaceIndex())
                        continue;
                    s->LastDetected[r] = s->Detected[r] = 1;
                    s->AssignLetter(r);
                    if (r == Scene->PlayerRaceIndex) {
                        s->DetectedFade = 0.0f;
                        s->SetRaceGhost(r, false);
                    }
                }
        }
        // The gate has only just opened; the passage is checked from the next update on.
        return false;
    }
    for (TShip* s = FirstShip; s; s = s->FormNext)
        if (s->JumpProgress > 0.0f)
            return false;
    if (Scene && Scene->ScriptEvents) {
        // The events go out before the formation is deleted, because they carry its ID.
        for (TShip* s = FirstShip; s; s = s->FormNext) {
            ScriptArgs args;
            args.SetVar("formation", cScriptObject::IdValue(this));
            RaiseShipEvent(s, &args, "JumpedIn", -1, nullptr);
        }
    }
    ReleaseGates();
    delete this;
    return true;
}
