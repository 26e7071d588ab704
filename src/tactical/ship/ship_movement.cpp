// The ship's frame step and its movement step: where it wants to be (weighted points fed to its
// steering integrator on every energy tick), what it faces, its jinks and wobble, and the three movers
// that carry the model between ticks.
#include <algorithm>
#include <cmath>

#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/math/scalar.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/engine_fx.h"
#include "script/core/script.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/fleet/tformation.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/ptr_items.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

constexpr float FarAway = 3.4028235e38f;

float MovementEnergyPeriod() { return TheUniverse ? TheUniverse->EnergySystem.Period : 0.0f; }

const RangeCategory& Range(int32_t r)
{
    static const RangeCategory none{};
    if (!TheUniverse)
        return none;
    return TheUniverse->Cats.Ranges[std::clamp(r, 1, 5)];
}
// The bounds of a range category; beyond category 5 the limit of category 5 stands in.
float Lower(int32_t r) { return Range(r).Lower; }
float Mid(int32_t r) { return r > 5 ? Range(5).Upper : Range(r).Middle; }
float Upper(int32_t r) { return Range(r).Upper; }

bool FiniteVector(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The point records of the integrator, filled in order; the integrator never takes more than its 100.
struct PointWriter {
    FlightPath& Path;
    int32_t Count = 0;

    FlightPath::PathPoint* Add(bool repel, const Vec3& point, float d1, float d2, float d3, float weight, float side)
    {
        if (Count >= FlightPath::MaxPoints)
            return nullptr;
        FlightPath::PathPoint& p = Path.Points[Count++];
        p = {true, repel, point, d1, d2, d3, weight, side};
        return &p;
    }
    void Drop() { --Count; }
    bool Full() const { return Count >= FlightPath::MaxPoints; }
};

}  // namespace

// ---- the frame step ----------------------------------------------------------------------------------

void TShip::UpdateFrame(float dt)
{
    TScene* scene = Scene;
    if (!scene || !UShipPtr)
        return;
    const bool aiOn = !(TheUniverse && TheUniverse->AI.Inactive);
    if (Order && aiOn)
        Order->Tick(dt);
    // A jump engine that was switched on asked for a micro jump.
    if (MicroJumpRequested) {
        MicroJumpRequested = 0;
        MicroJumpToArea();
    }

    // The pull of a gate-network hub drifts every ship whose engine does not hold against gravity.
    Vec3 drift{};
    const TEngine* engine = LatestEngine ? LatestEngine : EngineDevice;
    const bool gravityEngine = engine && engine->Type() && engine->Type()->Engine.Gravity;
    if (scene->Hub && !CarrierShot && !gravityEngine)
        drift = HubPullVec * dt;

    if (!State.Drifting && !MainShip) {
        // A client's movers close the gap to the server's last motion state.
        const bool correcting = CorrectionTime > 0.0f;
        StepMotionCorrection(this, dt);
        const bool movedBefore = correcting || MvPos.Moving || MvRotOrg.Moving || MvRotDev.Moving;
        if (drift != Vec3{}) {
            AttPos.Position += drift;
            MvPos.Shift(drift);
        }
        MvPos.Advance(dt);
        MvRotOrg.Advance(dt);
        MvRotDev.Advance(dt);
        Update();
        const bool movedAfter = MvPos.Moving || MvRotOrg.Moving || MvRotDev.Moving;
        if (movedBefore || movedAfter || drift != Vec3{})
            ApplyMovers();
    } else if (MainShip && Block) {
        Local = MatrixMultiply(Block->Frame, MainShip->World);
        Dirty = true;
    } else if (State.Drifting) {
        UShip& u = *UShipPtr;
        u.Position += (u.ConstVel * dt) + drift;
        for (int i = 0; i < 3; ++i)
            u.Orientation[i] += u.ConstRot[i] * dt;
        MatrixFromPosAngles(Local, u.Position, {u.Orientation[0], u.Orientation[1], u.Orientation[2]});
        Dirty = true;
        MvPos.Set(u.Position);
        Update();
    }

    // The model's motion, as its boosters see it.
    if (State.Drifting) {
        Velocity = UShipPtr->ConstVel;
        Acceleration = {};
    } else {
        Velocity = MvPos.GetVelocity() - HubPullVec;
        Acceleration = MvPos.GetAcceleration();
    }

    // The engine's look: boosters glow while the ship is free or approaching a dock, and an undocked
    // ship shows its engine's effect.
    BoosterScale = State.Docking <= 1 && engine && engine->IsWorking() ? 1.0f : 0.0f;
    if (engine && engine->Type() && State.Docking != 4) {
        const EffectRef& efx = engine->Type()->Engine.Efx;
        EngineFx* fx = scene->Owner;
        EngineDef = fx && efx.Id >= 1 && efx.Id < EfxDefCount ? &fx->Defs[efx.Id] : nullptr;
        EngineScale = efx.Param;
    }

    // A server tells the clients of changed movement orders, and once a second of the rest.
    if (NetIsServer()) {
        SendShipClosings(this, 0);
        if (scene->CursorTick)
            RefreshShipState(this);
    }

    if (SObject::Scene)
        SShipModel::Update(dt);
    else
        World = Local;  // a ship without a model in the scene graph
    UpdateAttachments(dt);
    EmitBoosterSparks(dt);
    if (scene->EnergyTick)
        UpdateAreaDemand();

    if (RaceIndex() >= 0) {
        if (scene->EnergyTick) {
            // The hull first: the energy tick budgets with this tick's hull support demand.
            if (State.Condition < 2)
                UpdateHull();
            UpdateEnergy();
            if (scene->Hub && Class() && Class()->Behaviour != BehaviourAsteroid) {
                Vec3 pull{};
                const float s = scene->HubPull(Position(), &pull);
                HubPullVec = pull;
                // The hub's tides tear at a ship without a gravity engine, the more the nearer.
                if (!gravityEngine && State.Condition < 2 && RandUnit() < s)
                    HitRandom(s * s * Radius() * 0.002f);
            }
        }
        // The targeting memory: 15 seconds after the last time the ship was targeted.
        if (Targeted) {
            TargetedTime = 15.0f;
        } else if (TargetedTime > 0.0f) {
            TargetedTime -= dt;
            if (TargetedTime <= 0.0f)
                TargetedBy = nullptr;
        }
    }
    if (Warnings)
        Warnings->Update(dt);
    if (scene->COExpired && RaceIndex() >= 0)
        UpdateCraftWarnings();
    // How the ship shows to the local player; its cover near large ships on energy ticks.
    if (scene->EnergyTick) {
        UpdateEntrenchment();
        UpdateAreas();
    }
    if (State.Condition < 2)
        UpdateLongRange(dt);
    UpdateVisibility(dt);
    UpdateHitWaves(dt);
    // Shield state, hull, repair and radiation on energy ticks; a wreck's explosion every frame.
    UpdateCombat(dt);
}

void TShip::ApplyMovers()
{
    UShip& u = *UShipPtr;
    u.Position = MvPos.Pos;
    u.Orientation[0] = MvRotOrg.Pos.x;
    u.Orientation[1] = MvRotOrg.Pos.y;
    u.Orientation[2] = MvRotOrg.Pos.z;
    Matrix orientation;
    MatrixFromPosAngles(orientation, MvPos.Pos, MvRotOrg.Pos);
    Matrix deviation;
    MatrixFromPosAngles(deviation, {}, MvRotDev.Pos);
    Local = MatrixMultiply(deviation, orientation);
    Dirty = true;
}

float TShip::Radius() const
{
    // A ship that was never prepared (a test's ship without a model) may carry its radius in the
    // model's extent.
    return ModelRadius > 0.0f ? ModelRadius : ExtentRadius > 0.0f ? ExtentRadius : 100.0f;
}

Vec3 TShip::LookPoint() const { return Position() - Velocity * (Radius() * 0.0025f * 0.3f); }

// ---- the movement step ---------------------------------------------------------------------------------

const TShip* TShip::FormationWeaponTarget() const
{
    if (!Formation || Formation->Leader != this || !Formation->Device)
        return nullptr;
    TWeapon* weapon = Formation->Device->AsWeapon();
    if (!weapon || !weapon->Type() || !weapon->Target)
        return nullptr;
    return weapon->Target->AsShip();
}

float TShip::FormationSpeedFactor(float base)
{
    float sf = SpeedFactor;
    const TAIDecisionMaker* d = AIUnit ? AIUnit->DecisionMaker.get() : nullptr;
    // Another ship's speed as a factor of this ship's base speed.
    auto speedOf = [&](const TShip* other) {
        const UShipClass* c = other->Class();
        const UDeviceType* t = other->EngineDevice ? other->EngineDevice->Type() : nullptr;
        const float otherBase =
            (c ? c->Velocity : 0.0f) * (t ? t->Engine.VelocityFactor : 0.0f) * (Scene ? Scene->ShipSpeedFactor : 1.0f);
        return base > 0.0f ? other->SpeedFactor / base * otherBase : other->SpeedFactor;
    };
    if (d && d->FormLeader && d->FollowerCount > 0) {
        // A group flies at the pace of its slowest member.
        LeaderSpeed = 0;
        for (int32_t i = 0; i < d->FollowerCount && i < FormationMaxFollowers; ++i) {
            const TAIUnit* member = d->Followers[i];
            if (member && member->Ship && member->Ship->EngineDevice)
                sf = std::min(sf, speedOf(member->Ship));
        }
    } else if (d && d->LeaderUnit && d->LeaderUnit->Ship) {
        // A follower near its place keeps to its leader's pace (a little faster, to close up); far
        // from it, it flies at its own speed to catch up.
        if (d->PositionDistance < 200.0f)
            LeaderSpeed = 1;
        else if (d->PositionDistance > 500.0f)
            LeaderSpeed = 0;
        const TShip* leader = d->LeaderUnit->Ship;
        if (LeaderSpeed && leader->EngineDevice)
            sf = std::min(sf, speedOf(leader) * 1.2f);
    } else {
        LeaderSpeed = 0;
    }
    return std::isfinite(sf) ? sf : SpeedFactor;
}

void TShip::Update()
{
    TScene* scene = Scene;
    if (!scene || !UShipPtr || !TheUniverse)
        return;
    const float P = MovementEnergyPeriod();
    const bool client = NetIsClient();

    // 1. Ships in a long-range jump and docked ships do not steer; without an engine the ship stands.
    if (LongRangeProgress >= 10.0f) {
        if (!EngineInUse())
            UpdateEnergyAndEngine();
        Hidden = 1;
        return;
    }
    Hidden = 0;
    if (State.Docking == 4)
        return;
    const TEngine* working = LatestEngine ? LatestEngine : EngineDevice;
    if (!working || !working->Type()) {
        AttPos.Speed = 0.0f;
        return;
    }
    if (!scene->EnergyTick || !(P > 0.0f))
        return;

    // 2. Speed and turn rate.
    const UShipClass* cls = Class();
    const UDeviceType* et = working->Type();
    const float base = (cls ? cls->Velocity : 0.0f) * et->Engine.VelocityFactor * scene->ShipSpeedFactor;
    const float sf = FormationSpeedFactor(base);
    MaxAccel = std::max(base * 0.1f * 1.5f, 0.001f);
    float v = std::max(sf * base * 0.1f, 0.001f);
    const float w = std::max(et->Engine.RotVelFact * (cls ? cls->RotVelFact : 1.0f), 0.001f);
    if (RBehTime > 0.0f)
        RBehTime -= P;
    const float radius = Radius();

    // 3. Release from a formation slot and evasion.
    if (!client && ReleaseTimer > 0.0f) {
        ReleaseTimer -= P * 0.5f;
        if (ReleaseTimer <= 0.0f && Vec3Distance(MvPos.Pos, ReleasePoint) <= 1400.0f)
            AttPos.Position = ReleasePoint;
    }
    bool jinking = false, wobbling = false;
    float J = 0.0f, W = 0.0f;
    if (ReleaseTimer > 0.0f) {
        jinking = wobbling = true;
        J = W = ReleaseTimer;
    } else if (LongRangeProgress <= 0.0f && EngineDevice && DodgeEnabled &&
               (State.Docking == 0 || State.Docking == 1) && !CarrierShot && TargetedBy && !State.Formed) {
        const UDeviceType* own = EngineDevice->Type();
        J = own ? own->Engine.Dodge : 0.0f;
        W = own ? own->Engine.DodgeRot : 0.0f;
        if (J > 0.0f) {
            jinking = true;
            if (!client)
                JinkTimer -= P;
        }
        wobbling = W > 0.0f;
    }

    // 4. Docking stages; the dock moves carry the ship and it does not steer while they run.
    if (!UpdateDockingStage())
        return;

    // 5., 6. Launch direction, jinks and the speed multiplier.
    float m = 1.0f;
    const TShip* carrier = CarrierShot ? CarrierShot->Ship : nullptr;
    if (State.Launching && carrier && Vec3Distance(Position(), carrier->Position()) <= 1.5f * carrier->Radius()) {
        // A craft leaving its carrier flies out along the launch direction, carried along with the
        // carrier's own motion, until it is clear of the carrier.
        const Vec3 out =
            Vec3IsZero(LaunchDirection) ? Vec3{World.m[2][0], World.m[2][1], World.m[2][2]} : LaunchDirection;
        AttPos.BaseVelocity = Vec3Normalize(out) + carrier->Velocity;
    } else if (State.Launching) {
        State.Launching = 0;  // clear of the carrier, or without one: the craft flies on its own
        AttPos.BaseVelocity = {};
    } else if (jinking) {
        if (!client && JinkTimer <= 0.0f) {
            JinkPhase = JinkPhase ? 0 : 1;
            Vec3 u;
            RandomUnitVector(u);
            AttPos.BaseVelocity = u * 1.5f;
            JinkTimer = JinkPhase ? 0.8f + 0.4f * RandUnit() : 0.5f + 0.5f * RandUnit();
            TacticalMessage(1201, this)
                .U8(JinkPhase)
                .F32(AttPos.BaseVelocity.x)
                .F32(AttPos.BaseVelocity.y)
                .F32(AttPos.BaseVelocity.z)
                .ServerSend();
        }
        if (JinkPhase == 0)
            m = 1.0f / (J * 10.0f + 1.0f);
    } else {
        AttPos.BaseVelocity = {};
    }

    // 7. The integrator's speed: slower when moving sideways, by the engine's side factor.
    if (EngineDevice && EngineDevice->Type()) {
        const float s = EngineDevice->Type()->Engine.SideVelFact;
        float k = s;
        if (AttPos.Speed > 0.0f) {
            const Vec3 forward = Vec3Normalize(Vec3{World.m[2][0], World.m[2][1], World.m[2][2]});
            const float c = Vec3Dot(AttPos.Velocity / AttPos.Speed, forward);
            k = c >= 0.0f ? (1.0f - s) * c + s : s - (1.0f - s) * c * 0.5f;
        }
        AttPos.Speed = base * sf;
        m *= k;
    } else {
        AttPos.Speed = 0.0f;
    }
    v *= m;
    AttPos.Speed *= m;

    // 8. Steering points.
    PointWriter points{AttPos};
    const Vec3 here = AttPos.Position;

    // a. The formation: a leader bound for a gate flies to the gate's mouth and is formed once it is
    // there; a member is formed once it is near its slot.
    bool leadsToGate = false;
    State.Formed = 0;
    if (Formation) {
        const TAIDecisionMaker* d = AIUnit ? AIUnit->DecisionMaker.get() : nullptr;
        const bool followsSlot = d && d->LeaderUnit;
        if (Formation->Leader == this) {
            if (!Formation->Gate || followsSlot) {
                State.Formed = 1;
            } else {
                const Vec3 mouth = GatePosition(Formation->Gate) + GateDirection(Formation->Gate) * 2000.0f;
                points.Add(false, mouth, FarAway, 0.0f, 2.0f * radius, 2.0f, 0.0f);
                State.Formed = Vec3Distance(Position(), mouth) <= radius ? 1 : 0;
                leadsToGate = true;
            }
        } else if (followsSlot) {
            // The member's own place, as its AI's condition turn measured it: the distance from the
            // ship to where its slot will be. The integrator's point runs ahead of a ship that lags
            // behind and hovers at the slot, so it would let the formation form and break by turns.
            State.Formed = d->PositionDistance < 2.0f * radius ? 1 : 0;
        }
    }

    // b. Other ships, shields and obstacles.
    const int32_t ownRace = RaceIndex();
    if (ownRace >= 0 && GoRound) {
        // What this ship does not steer clear of: its carrier while it launches, the target its
        // squadron guards or evades with (squad codes 1 and 3), and the ships that follow it.
        const TShip* linkTarget = nullptr;
        if (CarrierShot && CarrierShot->Weapon &&
            (CarrierShot->Weapon->Mode == SquadCode::Evade || CarrierShot->Weapon->Mode == SquadCode::Guard))
            linkTarget = CarrierShot->Target;
        const TAIUnit* ownUnit = AIUnit;
        const TFormation* ownFormation =
            Formation && Formation->Leader == this && Formation->Radius > 0.0f ? Formation : nullptr;
        for (TShip* o = scene->ActiveShips.First; o && !points.Full(); o = o->ListNext) {
            if (o == this || !o->IsPhysical || o->Ufo || (!TacticalNet && o->Visibility <= 0.5f))
                continue;
            if (o->State.DockTarget == this && o->State.Docking != 0)
                continue;
            if ((State.Launching && o == carrier) || (linkTarget && o == linkTarget))
                continue;
            if (ownUnit && o->AIUnit && o->AIUnit->DecisionMaker && o->AIUnit->DecisionMaker->LeaderUnit == ownUnit)
                continue;
            const Vec3 at = o->Position();
            const float oRadius = o->Radius();
            float d2, d3, side;
            if (o->State.Condition == 2) {
                d2 = 10.0f * oRadius;
                d3 = 1.2f * d2;
                side = 0.0f;
            } else {
                d2 = radius + oRadius;
                d3 = 1.2f * d2;
                side = 2.0f;
                // A formation keeps its room: its leader and the ships outside it stay a formation's
                // radius apart.
                if (ownFormation && o->Formation != ownFormation)
                    d2 = std::max(d2, oRadius + ownFormation->Radius);
                const TFormation* theirs = o->Formation;
                if (theirs && theirs->Leader == o && theirs->Radius > 0.0f && theirs != Formation)
                    d2 = std::max(d2, theirs->Radius + radius);
            }
            points.Add(true, at, 0.0f, d2, d3, 20.0f, side);
            if (Vec3LengthSq(at - here) > (d3 + 1000.0f) * (d3 + 1000.0f))
                points.Drop();
            // A fort's shield keeps out ships of races that are not its friends (and ships whose
            // script forbids them to pass): repelled outside it, drawn away from its surface inside.
            const float R = o->IsShielded() ? o->ShieldRadius() : 0.0f;
            if (R > 0.0f && !points.Full() &&
                (FortPassDisabled || (o->RaceIndex() != ownRace && !scene->AreFriends(o->RaceIndex(), ownRace)))) {
                const float outer = R + radius;
                points.Add(true, at, R - 10.0f, outer, 1.05f * outer, 20.0f, 2.0f);
                if (!points.Full()) {
                    const float inner = R - radius;
                    points.Add(false, at, R + 10.0f, 0.952381f * inner, inner, 20.0f, 2.0f);
                }
            }
        }
        for (void* item : PtrItems{scene->Obstacles}) {
            auto* obstacle = static_cast<UObstacle*>(item);
            if (points.Full())
                break;
            if (!obstacle->Blocks(ownRace, cls ? cls->TargetType : 0))
                continue;
            points.Add(true, obstacle->Center, 0.0f, obstacle->Radius, 1.1f * obstacle->Radius, 20.0f, 2.0f);
        }
    }

    // c. Approaching a dock: the guide's outer point.
    bool dockApproach = false;
    if (State.Docking == 1 && State.ClosingCount == 0 && State.DockTarget && State.DockGuide >= 0 &&
        State.DockGuide < State.DockTarget->GuideCount) {
        const ShipGuide& guide = State.DockTarget->Guides[State.DockGuide];
        const Vec3 outer = Vec3TransformCoord(guide.Outer, State.DockTarget->World);
        if (Vec3Distance(here, outer) <= 70.0f) {
            AttachToDockTarget();
            return;
        }
        points.Add(false, outer, FarAway, 0.0f, radius, 40.0f, 0.0f);
        dockApproach = true;
    }

    // d. The movement orders.
    int32_t behaviourOrder = -1;
    int32_t behaviourFirstPoint = -1;
    if (!dockApproach && !State.Launching && !leadsToGate) {
        for (int32_t i = 0; i < State.ClosingCount && i < MaxClosingRules; ++i) {
            ClosingRule& c = State.Closings[i];
            const float strength = c.Strength;
            const int32_t r = std::clamp(c.Range, 1, 5);
            switch (c.Mode) {
            case 1:
                if (c.TerrCenter) {
                    const Vec3 at = c.TerrCenter->Position();
                    const float half = (c.TerrMinRad + c.TerrMaxRad) * 0.5f;
                    points.Add(true, at, 0.0f, c.TerrMinRad, half, strength, 0.5f);
                    points.Add(false, at, FarAway, half, c.TerrMaxRad, strength, 0.0f);
                }
                break;
            case 2:
                if (c.Ship) {
                    const Vec3 at = c.Ship->Position();
                    const int32_t first = points.Count;
                    points.Add(true, at, 0.0f, Lower(r), Mid(r), strength, 0.5f);
                    points.Add(false, at, FarAway, Mid(r), Upper(r), strength, 0.0f);
                    if (behaviourOrder < 0 || strength > State.Closings[behaviourOrder].Strength) {
                        behaviourOrder = i;
                        behaviourFirstPoint = first;
                    }
                }
                break;
            case 3:
                if (c.Ship)
                    points.Add(true, c.Ship->Position(), 0.0f, Upper(r), Mid(r + 1), 1.01f * strength, 0.5f);
                break;
            case 4:
                if (c.Ship) {
                    const Vec3 at = c.Ship->Position();
                    if (r < 5)
                        points.Add(true, at, Mid(r) - 10.0f, Upper(r), Mid(r + 1), 1.01f * strength, 0.5f);
                    if (r > 2)
                        points.Add(false, at, Mid(r), Mid(r - 1), Lower(r), strength, 0.0f);
                }
                break;
            case 5:
                points.Add(false, c.AbsPos, FarAway, 0.0f, 2.0f * radius, strength, 0.0f);
                if (c.Mark != 3 && Vec3Distance(MvPos.Pos, c.AbsPos) <= 200.0f && !c.Reached) {
                    c.Reached = 1;
                    if (Warnings && IsPlayerRace())
                        RaiseWarning(44);
                }
                break;
            case 6:
                if (c.TerrCenter)
                    points.Add(true, c.TerrCenter->Position(), 0.0f, c.TerrMaxRad, 1.2f * c.TerrMaxRad, strength, 2.0f);
                break;
            default: break;
            }
        }

        // e. The range behaviour of the strongest band-holding order.
        if (!client) {
            if (behaviourOrder < 0) {
                if (RBehav != 0) {
                    RBehav = 0;
                    RBehShip = nullptr;
                    State.RBehavCount = 0;
                    SendRangeBehaviour(this);
                }
            } else {
                ChooseRangeBehaviour(State.Closings[behaviourOrder]);
            }
        }
        if (behaviourOrder >= 0 && RBehav != 0 && RBehShip && behaviourFirstPoint >= 0 &&
            behaviourFirstPoint + 1 < points.Count) {
            FlightPath::PathPoint& first = AttPos.Points[behaviourFirstPoint];
            first = {true, false, RangeBehaviourPoint(), FarAway, 0.0f, 4.0f * radius, first.Weight, 0.0f};
            AttPos.Points[behaviourFirstPoint + 1].Active = false;
        }

        // f. The edge of the battle area.
        if (IsPhysical && scene->SceneRadius > 0.0f)
            points.Add(false, {}, FarAway, scene->SceneRadius, scene->SceneRadius + 1000.0f, 3.0f, 2.0f);
    }

    // 9. Integration.
    AttPos.Count = points.Count;
    AttPos.Step(P);
    if (!FiniteVector(AttPos.Position))
        AttPos.Position = MvPos.Pos;

    // 10. The position mover follows the integrator.
    const bool slowEnough = Vec3Length(MvPos.GetVelocity()) <= 1.2f * AttPos.Speed;
    if (slowEnough)
        LatestEngine = nullptr;
    const float D = Vec3Distance(MvPos.Pos, AttPos.Position);
    if (D > 1500.0f) {
        MvPos.Set(AttPos.Position);
    } else if (D > std::min(radius, 100.0f)) {
        if (slowEnough)
            MvPos.Accel = v * v * 0.2f;
        MvPos.MoveTo(0.0f, AttPos.Position);
    }

    // 11. What the ship faces.
    MvRotOrg.Accel = v * w * 0.001f;
    bool face = false;
    Vec3 facePoint{};
    if (LongRangeProgress > 0.0f && LongRangeDevice && LongRangeDevice->IsWorking()) {
        face = true;
        facePoint = MvPos.Pos + LongRangeDir;
    } else if (State.Formed && Formation && Formation->Gate) {
        // A formed formation faces the gate it is bound for.
        face = true;
        facePoint = GatePosition(Formation->Gate);
    } else if (Vec3Distance(MvPos.TargetPos, MvPos.Pos) > 0.1f * radius) {
        face = true;
        facePoint = MvPos.TargetPos;
        if (State.Docking == 2 || State.Docking == 3)
            RotOrgZ = 0.0f;
    } else if (HForcedRotSet || ForcedRotSet) {
        MvRotOrg.TurnTo(0.0f, HForcedRotSet ? HForcedRot : ForcedRot);
    } else if (const TShip* target = FormationWeaponTarget()) {
        // A formation's leader turns toward its formation weapon's target once that is clearly out of
        // the weapon's arc.
        const Vec3 to = target->Position() - MvPos.Pos;
        const Vec3 forward = Vec3Normalize(Vec3{World.m[2][0], World.m[2][1], World.m[2][2]});
        const TWeapon* weapon = Formation->Device->AsWeapon();
        if (!Vec3IsZero(to) && !Vec3IsZero(forward)) {
            const float angle = std::acos(std::clamp(Vec3Dot(forward, Vec3Normalize(to)), -1.0f, 1.0f));
            if (angle > 0.8f * weapon->Type()->Weapon.CannonMaxFireAng) {
                face = true;
                facePoint = target->Position();
            }
        }
    }
    if (face) {
        const Vec3 dir = facePoint - MvPos.Pos;
        if (!Vec3IsZero(dir)) {
            float pitch = 0.0f, yaw = 0.0f;
            VecToAngles(dir, pitch, yaw);
            MvRotOrg.TurnTo(0.0f, {pitch, yaw, RotOrgZ});
        }
    }

    // 12. Wobble. A client's copy turns as the server's turn messages say (its own random pick would
    // differ from the server's).
    const bool busy = MvRotDev.Moving && MvRotDev.Time <= 10.0f && MvRotDev.Time < 0.7f * MvRotDev.Duration;
    if (!busy && !client) {
        if (wobbling) {
            MvRotDev.Accel = W * v * 0.005f;
            const Vec3 target{(RandUnit() * 20.0f - 10.0f) * kDegToRad, (RandUnit() * 20.0f - 10.0f) * kDegToRad,
                              MvRotDev.Pos.z - 50.0f * kDegToRad + 250.0f * kDegToRad * RandUnit()};
            MvRotDev.MoveTo(0.0f, target);
            TacticalMessage(1220, this)
                .U8(1)
                .F32(MvRotDev.Accel)
                .F32(target.x)
                .F32(target.y)
                .F32(target.z)
                .ServerSend();
        } else if (MvRotDev.Pos != Vec3{}) {
            MvRotDev.Accel = v * w * 0.005f;
            SettleDeviation(MvRotDev);
            TacticalMessage(1220, this).U8(0).F32(MvRotDev.Accel).F32(0.0f).F32(0.0f).F32(0.0f).ServerSend();
        }
    }
}

namespace {

// The devices of a target that a ship's race has scanned and marked as targets and that sit in a model
// slot with mount points: what a ship with a device-hunting weapon aimed at the target approaches.
int32_t MarkedDevices(const TShip& ship, const TShip& target, TDevice* out[], int32_t capacity)
{
    const int32_t race = ship.RaceIndex();
    int32_t n = 0;
    for (TDevice* d = target.Devices.First; d && n < capacity; d = d->Next)
        if (race >= 0 && race < RaceCount && d->Scanned[race] && d->IsTargetedBy(&ship) && d->Mount &&
            d->Mount->PointCount > 0)
            out[n++] = d;
    return n;
}

// The first weapon of the ship whose type hunts devices (purpose 3) and that is aimed at the target.
bool HuntsDevicesOf(const TShip& ship, const TShip& target)
{
    for (TDevice* d = ship.Devices.First; d; d = d->Next) {
        const TWeapon* w = d->AsWeapon();
        const UDeviceType* type = w ? d->Type() : nullptr;
        if (type && type->Weapon.Purpose[3])
            return w->Target == static_cast<const cScriptObject*>(&target);
    }
    return false;
}

// A random unit vector whose angle to the axis has a cosine uniform in [cosLow, 1], turned about the
// axis by a uniform angle.
Vec3 RandomInCone(const Vec3& axis, float cosLow)
{
    Vec3 side;
    RandomPerpendicular(side, axis);
    const Vec3 up = Vec3Cross(axis, side);
    const float c = cosLow + (1.0f - cosLow) * RandUnit();
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float turn = RandUnit() * 2.0f * kPi - kPi;
    return axis * c + (side * std::cos(turn) + up * std::sin(turn)) * s;
}

}  // namespace

void TShip::ChooseRangeBehaviour(const ClosingRule& order)
{
    TShip* target = order.Ship;
    const int32_t r = std::clamp(order.Range, 1, 5);
    const UShipClass* cls = Class();
    // Close in, a ship of a race sits above a docked drain craft or goes for the devices its weapons hunt.
    constexpr int32_t MaxMarked = 64;
    TDevice* marked[MaxMarked];
    int32_t markedCount = 0;
    int32_t kind = 0;
    if (RaceIndex() >= 0 && r == 2) {
        if (target->CraftKind == 8 && target->State.Docking == 4) {
            kind = 11;
        } else if (HuntsDevicesOf(*this, *target)) {
            markedCount = MarkedDevices(*this, *target, marked, MaxMarked);
            if (markedCount > 0)
                kind = 10;
        }
    }
    if (kind == 0)
        kind = cls ? cls->RangeBehav[r] : 0;
    if (kind != 1 && kind != 2 && kind != 10 && kind != 11) {
        // Kinds without a direction of their own act like no behaviour.
        if (RBehav != 0) {
            RBehav = 0;
            RBehShip = nullptr;
            State.RBehavCount = 0;
            SendRangeBehaviour(this);
        }
        return;
    }
    const float radius = Radius();
    if (kind == RBehav && target == RBehShip && r == RBehRange && RBehTime > 0.0f &&
        Vec3Distance(AttPos.Position, RangeBehaviourPoint()) >= 2.0f * radius)
        return;
    if (kind != RBehav || target != RBehShip || r != RBehRange)
        State.RBehavCount = 0;
    RBehav = kind;
    RBehShip = target;
    RBehRange = r;
    float lo = (Lower(r) + Mid(r)) * 0.5f;
    float hi = (Mid(r) + Upper(r)) * 0.5f;
    const float n = (target->Radius() + radius) * 1.2f;
    if (lo < n)
        lo = n;
    if (hi <= n)
        hi = Upper(r);
    float d = lo + (hi - lo) * RandUnit();
    if (!target->IsPhysical)
        d *= 0.1f;
    Vec3 direction;
    const Vec3 at = target->Position();
    if (kind == 1) {
        Vec3 bearing = AttPos.Position - at;
        bearing.y = 0.0f;
        if (Vec3IsZero(bearing))
            bearing = {0.0f, 0.0f, 1.0f};
        bearing = Vec3Normalize(bearing);
        const float turn = (20.0f + 20.0f * RandUnit()) * kDegToRad;
        direction = {bearing.x * std::cos(turn) + bearing.z * std::sin(turn), 0.0f,
                     -bearing.x * std::sin(turn) + bearing.z * std::cos(turn)};
    } else if (kind == 2) {
        direction = at - AttPos.Position;
        direction = Vec3IsZero(direction) ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(direction);
        if (target->IsLarge)
            d = Upper(r);
    }
    if (kind == 10 || kind == 11) {
        // An offset in the target's own frame.
        const Matrix inverse = MatrixInverse(target->World);
        const Vec3 own = Vec3TransformCoord(AttPos.Position, inverse);
        const bool carrierFar =
            CarrierShot && Vec3Distance(AttPos.Position, at) > (kind == 10 ? 1.4f * target->Radius() : 500.0f);
        if (kind == 10) {
            const ModelSlot* slot = marked[int32_t(RandUnit() * float(markedCount)) % markedCount]->Mount;
            const Vec3 seen = Vec3IsZero(own) ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(own);
            int32_t best = 0;
            for (int32_t i = 1; i < slot->PointCount && i < MaxSlotPoints; ++i)
                if (Vec3Dot(slot->Points[i].Direction, seen) > Vec3Dot(slot->Points[best].Direction, seen))
                    best = i;
            const Vec3 axis = slot->Points[best].Direction;
            direction = RandomInCone(Vec3IsZero(axis) ? Vec3{0.0f, 1.0f, 0.0f} : Vec3Normalize(axis), slot->ArcCos);
            if (carrierFar)
                d = 1.2f * target->Radius();
            else if (target->IsLarge)
                d = Upper(r);
        } else {
            direction = RandomInCone({0.0f, 1.0f, 0.0f}, 0.9397f);
            d = carrierFar ? 100.0f : 1500.0f;
        }
    }
    RBehCenter = direction * d;
    RotOrgZ = RandUnit() * 2.0f * kPi - kPi;
    ++State.RBehavCount;
    const float speed = AttPos.Speed;
    RBehTime = speed > 0.0f ? Vec3Distance(AttPos.Position, RangeBehaviourPoint()) / speed : 0.0f;
    SendRangeBehaviour(this);
}
