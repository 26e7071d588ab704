// The shot: its pool, its positions, its start, travel and end phases and area explosions. The launch
// is in tshot_launch.cpp, the save record in tshot_save.cpp.
#include "tactical/device/tshot.h"
#include "basic/math/scalar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/object_set.h"
#include "engine/fx/sefx.h"
#include "engine/ship/shield_grid.h"
#include "engine/sound/sound_table.h"
#include "script/core/script.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/save_args.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// A phase without an effect of its own lasts this long, so that it is seen for a moment.
constexpr float BareBeamTime = 0.25f;

Vec3 ToWorld(const TShip* ship, const Vec3& local) { return Vec3TransformCoord(local, ship->World); }

// Where the segment a..b first meets the sphere (centre c, radius r), as the fraction t of the way;
// false when it does not meet it or starts inside it.
bool SegmentSphere(const Vec3& a, const Vec3& b, const Vec3& c, float r, float& t)
{
    const Vec3 d = b - a;
    const Vec3 f = a - c;
    const float A = Vec3Dot(d, d);
    const float B = 2.0f * Vec3Dot(f, d);
    const float C = Vec3Dot(f, f) - r * r;
    // The test for a positive A also turns away a segment of no length, and with it the division
    // by zero below. C is the squared distance of a from the centre less r squared, so zero or
    // less means a lies on or inside the sphere.
    if (!(A > 0.0f) || C <= 0.0f)
        return false;
    const float disc = B * B - 4.0f * A * C;
    if (disc < 0.0f)
        return false;
    // The smaller root is the entry point. With a at 0, b at 10 and the centre at 6 on one axis
    // and r = 2: A = 100, B = -120, C = 32, disc = 1600, so t = (120 - 40) / 200 = 0.4, which is
    // the point 4.
    t = (-B - std::sqrt(disc)) / (2.0f * A);
    // A negative t means the sphere lies behind a, and one above 1 that it is first met beyond b.
    return t >= 0.0f && t <= 1.0f;
}

}  // namespace

// The inverse of ToWorld for the same ship pose. ComputeTargetPoint stores its aim points through
// this, and GetTargetPos takes them back to the world with the pose of the moment.
Vec3 ShipLocalPoint(const TShip* ship, const Vec3& world)
{
    return Vec3TransformCoord(world, MatrixInverse(ship->World));
}

// ---- the pool ------------------------------------------------------------------------------------------------

TShotPool::~TShotPool()
{
    for (TShot* s : Live) {
        // Cleanup needs SceneOf, Weapon and Target as they are, so it runs before the link to the
        // scene is cut.
        s->Cleanup();
        // Without a scene the shot's destructor leaves the Live list alone; otherwise it would
        // erase from the vector this loop is walking.
        s->SceneOf = nullptr;
        delete s;
    }
    for (TShot* s : Free)
        delete s;
}

// The shot handed out is in neither list. It joins Live only in AttachToScene, so until then the
// caller is the one who holds it.
TShot* TShotPool::Get()
{
    if (!Free.empty()) {
        TShot* s = Free.back();
        Free.pop_back();
        return s;
    }
    return new TShot();
}

void TShotPool::Put(TShot* shot)
{
    if (!shot)
        return;
    // This has to come before the fields are reset: it reads the target's count, the craft, the
    // weapon and the unspent rounds from them. A shot that was never attached passes through as
    // well, since the erase below then finds nothing.
    shot->Cleanup();
    Live.erase(std::remove(Live.begin(), Live.end(), shot), Live.end());
    if (shot->Scene && shot->Scene->Nodes.Contains(shot)) {
        shot->Scene->Nodes.Remove(shot);
        shot->Scene->ListChanged = true;
    }
    shot->Enabled = false;
    // Every field of the shot starts again from its default; a shot taken from the pool again is
    // moved in the frame it is fired like a new one (its mark of the last frame's walk goes too).
    shot->UpdatePass = 0;
    shot->SceneOf = nullptr;
    shot->Ship = nullptr;
    shot->Weapon = nullptr;
    shot->Prev = shot->Next = nullptr;
    shot->Substance = 0;
    shot->DamageShield = shot->PenetrateShield = shot->DamageHull = shot->MaxHullDam = shot->DamageEnergy = 0.0f;
    shot->DamageDevice = shot->IonizeDevice = shot->CrisisOut = shot->ReserveConsOut = 0.0f;
    shot->Start = shot->Travel = shot->WEnd = ShotPhase{};
    shot->Target = nullptr;
    shot->TargetDev = nullptr;
    shot->TargetPoint = {};
    shot->Precision = 0.0f;
    shot->Hit = 0;
    shot->DamBonus = shot->DamFact = 1.0f;
    shot->Count = 0;
    shot->Initialized = shot->NoSDel = shot->TargetInced = 0;
    shot->Starting = shot->Travelling = shot->Ending = shot->Travelled = 0;
    shot->StartPos = {};
    shot->StartPosFixed = shot->BeamMid = shot->Intersected = 0;
    shot->BeamMeet = {};
    shot->RamRoll = 0.0f;
    shot->Cannon = shot->ModelPoint = 0;
    shot->TravelDur = shot->TravelTime = shot->PhaseTime = 0.0f;
    shot->WVelocity = {};
    // -1 is the field's default in the class. The resets here have to be kept in step with the
    // defaults in the header, because a reused shot does not run its constructor again.
    shot->LastMode = -1;
    shot->Body = nullptr;
    shot->PrimWeapon = shot->SecWeapon = shot->FlakWeapon = nullptr;
    shot->LastTarget = nullptr;
    shot->FightTime = shot->FlakTime = shot->RadioTime = 0.0f;
    shot->FlakDisabled = shot->Cancelling = 0;
    // From here Get may hand the object out again, so a caller must not use its pointer after Put,
    // and must put each shot back only once.
    Free.push_back(shot);
}

// The pool is made on first use, so the result is null only for a null scene. Code that merely
// wants to look at the shots tests Shots itself and creates nothing.
TShotPool* ShotPoolOf(TScene* scene)
{
    if (!scene)
        return nullptr;
    if (!scene->Shots)
        scene->Shots = new TShotPool();
    return scene->Shots;
}

void ReleaseSceneShots(TScene* scene)
{
    if (!scene || !scene->Shots)
        return;
    TShotPool* pool = scene->Shots;
    // Put takes the shot out of Live, which is what ends this loop. Once it is done the pool's
    // destructor has only the free shots left to delete.
    while (!pool->Live.empty())
        pool->Put(pool->Live.back());
    scene->Shots = nullptr;
    delete pool;
}

void ShotsForget(TScene* scene, cScriptObject* object)
{
    if (!scene || !scene->Shots || !object)
        return;
    // Forget compares plain addresses. A ship or device is therefore passed as a pointer to its
    // own type, since its cScriptObject part need not start at the same address as the whole
    // object.
    for (TShot* s : scene->Shots->Live)
        s->Forget(object->AsShip()     ? static_cast<const void*>(object->AsShip())
                  : object->AsDevice() ? static_cast<const void*>(object->AsDevice())
                                       : static_cast<const void*>(object));
}

// ---- the node ---------------------------------------------------------------------------------------------------

TShot::~TShot()
{
    // For a shot deleted other than by its pool: it leaves Live, so that no later walk over the
    // list meets a dead pointer. Shots deleted by the pool have SceneOf cleared before and skip
    // this.
    if (SceneOf && SceneOf->Shots) {
        auto& live = SceneOf->Shots->Live;
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
}

bool TShot::AttachToScene(TScene* scene)
{
    if (!scene || !SObject::Init(scene, nullptr, NodeKind::Shot))
        return false;
    // Set only after Init has succeeded, so a shot that failed to attach has no scene and Finish
    // does nothing for it.
    SceneOf = scene;
    RefCount = 1;
    ShotPoolOf(scene)->Live.push_back(this);
    return true;
}

// Afterwards the object lies in the free list with its fields reset, which is why Update returns
// at once after each call. A shot without a scene or pool is left as it is.
void TShot::Finish()
{
    if (SceneOf && SceneOf->Shots)
        SceneOf->Shots->Put(this);
}

void TShot::Forget(const void* object)
{
    if (object && object == Body)
        ForgetCraft();
    if (object == LastTarget)
        LastTarget = nullptr;
    for (TWeapon** w : {&PrimWeapon, &SecWeapon, &FlakWeapon})
        if (object == static_cast<const void*>(*w))
            *w = nullptr;
    if (object == Ship)
        Ship = nullptr;
    if (object == Target) {
        Target = nullptr;
        // The count in the ship is not lowered, because the ship itself is what is being
        // forgotten. The mark is cleared so that neither Cleanup nor SetTarget later takes one off
        // another ship's count.
        TargetInced = 0;
    }
    if (object == TargetDev)
        TargetDev = nullptr;
    if (object == static_cast<const void*>(Weapon)) {
        // The shot must leave the weapon's list while the pointer is still there; Cleanup will no
        // longer see the weapon and so cannot do it.
        if (Weapon)
            Weapon->Shots.Remove(this);
        Weapon = nullptr;
    }
}

void TShot::SetTarget(TShip* ship)
{
    if (ship == Target)
        return;
    // TargetInced says that this shot holds one count in the target's Targeted. Only then is one
    // taken off, and never below zero.
    if (TargetInced && Target && Target->Targeted > 0)
        --Target->Targeted;
    Target = ship;
    // The mark goes along with the target: a counted shot moved from one ship to another lowers
    // the first by one and raises the second by one. Aimed at nothing it loses the mark, so a ship
    // it is given after that is not counted.
    if (TargetInced && Target)
        ++Target->Targeted;
    else
        TargetInced = 0;
}

void TShot::Cleanup()
{
    Drop(StartEffect);
    Drop(TravelEffect);
    Drop(TravelEffect2);
    Drop(FlashEffect);
    Drop(EndEffect);
    if (TargetInced && Target && Target->Targeted > 0)
        --Target->Targeted;
    // Together with the zeroing of Count at the end, this makes a second Cleanup give nothing back
    // twice.
    TargetInced = 0;
    // The craft: one still flying is destroyed; one docked (or never launched) goes without a word.
    if (TShip* craft = Body) {
        // The craft is unlinked first and handled through the local pointer from here on, as Body
        // is no longer to be relied on.
        ForgetCraft();
        // In a scene that is itself being torn down the craft is only unlinked and not destroyed
        // or marked for deletion.
        if (SceneOf && !SceneOf->Dying) {
            const bool flying = craft->SObject::Enabled && craft->State.Docking != 4;
            if (flying && craft->State.Condition < 2) {
                craft->DamageToMax();
            } else if (!flying) {
                craft->DelEvent = -1;
                craft->MarkedForDeletion = 1;
                craft->SObject::Enabled = false;
            }
        }
    }
    if (Weapon) {
        // A launcher's rounds that were not spent come back (saturating: the count is bounded, the
        // ammunition may not be).
        if (Count > 0)
            Weapon->SetAmmo(int32_t(std::min<int64_t>(int64_t(Weapon->Ammo()) + Count, INT32_MAX)));
        Weapon->Shots.Remove(this);
    }
    Count = 0;
}

// Null stands both for no effect wanted and for one that could not be made. Callers that must tell
// them apart test the effect number and the scene's Owner first, so that a null can only mean
// failure.
SEfx* TShot::Spawn(int32_t effect, float scale, const Vec3& at, bool hold)
{
    if (effect == 0 || !SceneOf || !SceneOf->Owner)
        return nullptr;
    SEfx* fx = SceneOf->AddEffect(effect, scale, &at, nullptr);
    if (!fx)
        return nullptr;
    if (Ship) {
        std::copy(Ship->CivColors[0], Ship->CivColors[0] + 4, fx->TintA);
        std::copy(Ship->CivColors[1], Ship->CivColors[1] + 4, fx->TintB);
    }
    // With hold the shot keeps a reference of its own and must give it up through Drop. The phase
    // updates rely on it: a count of 1 or less means that nobody but the shot still holds the
    // effect. Without hold the effect plays on by itself and the shot must not keep the pointer.
    if (hold)
        ++fx->RefCount;
    return fx;
}

void TShot::Drop(SEfx*& effect)
{
    // The pointer is taken by reference and cleared, so Drop can be called again on the same
    // member without releasing twice.
    if (effect) {
        SObject::Release(effect);
        effect = nullptr;
    }
}

// ---- positions ----------------------------------------------------------------------------------------------

Vec3 TShot::GetStartPos()
{
    // Each call below stores its result, so when the ship is gone the shot goes on from the last
    // muzzle position that was worked out. With StartPosFixed set the stored point no longer
    // follows the ship at all.
    if (StartPosFixed || !Ship)
        return StartPos;
    // The start is looked for from the most exact to the least: the muzzle of the chosen turret,
    // then the first matrix of the weapon's mount, then the ship's own position.
    if (const TTurret* turret = Weapon ? Weapon->Cannon(Cannon) : nullptr) {
        StartPos = turret->Muzzle(Ship);
    } else if (Weapon && Weapon->Mount && Weapon->Mount->MatrixCount > 0) {
        // The fourth row of the matrix holds its translation, here the mount's place in the ship's
        // frame.
        const Matrix& m = Weapon->Mount->Matrices[0];
        StartPos = Vec3TransformCoord(Vec3{m.m[3][0], m.m[3][1], m.m[3][2]}, Ship->World);
    } else {
        StartPos = Ship->Position();
    }
    return StartPos;
}

Vec3 TShot::GetTargetPos()
{
    // TargetPoint is kept in the target's frame and converted at each call, so the aim moves and
    // turns with the ship. Without a target the shot aims at where it is.
    if (Target)
        return ToWorld(Target, TargetPoint);
    return WorldPos;
}

Vec3 TShot::GetDirection()
{
    const Vec3 d = GetTargetPos() - GetStartPos();
    // When start and aim coincide there is nothing to normalize, so the direction falls back to
    // the z axis and callers always get a usable vector.
    return Vec3IsZero(d) ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(d);
}

void TShot::ComputeTargetPoint(const Vec3* modelPoint)
{
    if (!Target)
        return;
    if (Hit) {
        // A model point is already in the target's frame and is stored as it is, while the random
        // hull point has to be converted from the world first.
        if (modelPoint)
            TargetPoint = *modelPoint;
        else
            TargetPoint = ShipLocalPoint(Target, Target->RandomHullPoint());
        return;
    }
    // A miss passes beside the target, across the line of fire, nearer for a higher precision.
    const Vec3 centre = Target->Position();
    Vec3 line = centre - GetStartPos();
    line = Vec3IsZero(line) ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(line);
    // The helper axis must not run along the line of fire, or the cross product would vanish. The
    // y axis serves until the line is nearly vertical: for a line of (0, 1, 0) the x axis is taken
    // instead.
    Vec3 side = Vec3Cross(line, std::fabs(line.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f});
    side = Vec3Normalize(side);
    const Vec3 up = Vec3Cross(side, line);
    Vec3 rel = Target->Velocity - (Ship ? Ship->Velocity : Vec3{});
    // Takes away the part of the relative velocity along the line of fire and leaves only the
    // movement across it.
    rel = rel - line * Vec3Dot(rel, line);
    float angle;
    // A target that crosses the line of fire is missed on the side it is moving toward, within 40
    // degrees either way. If it hardly moves across, the direction means nothing and any angle
    // around the line is drawn.
    if (Vec3Length(rel) > 1e-4f)
        angle = std::atan2(Vec3Dot(rel, up), Vec3Dot(rel, side)) + (RandUnit() * 80.0f - 40.0f) * kPi / 180.0f;
    else
        angle = RandUnit() * 2.0f * kPi;
    const float p = std::clamp(Precision, 0.0f, 1.0f);
    // u lies between the precision and 1, so the distance runs from 1.5 radii down to 1.1 and a
    // miss stays outside the target's radius. Precision 0.5 and a draw of 0.5 give u = 0.75 and r
    // = 1.2 radii, or 120 for a radius of 100.
    const float u = p + (1.0f - p) * RandUnit();
    const float r = Target->Radius() * (1.5f - 0.4f * u);
    const Vec3 point = centre + (side * std::cos(angle) + up * std::sin(angle)) * r;
    TargetPoint = ShipLocalPoint(Target, point);
}

void TShot::PlaceBeam(const Vec3& from, const Vec3& to, const Vec3& meet)
{
    // Each part is drawn over its share of the beam's range (the Travel value).
    const float range = Travel.B > 0.0f ? Travel.B : 0.0f;
    // A part 100 long out of a range of 400 gets a share of 0.25. Without a positive range each
    // part is drawn with its whole strip.
    const auto share = [range](float distance) { return range > 0.0f ? distance / range : 1.0f; };
    if (TravelEffect) {
        TravelEffect->WorldPos = from;
        TravelEffect->EndPos = meet;
        TravelEffect->StripFrom = 0.0f;
        TravelEffect->StripTo = share(Vec3Distance(from, meet));
    }
    if (TravelEffect2) {
        TravelEffect2->WorldPos = meet;
        TravelEffect2->EndPos = to;
        TravelEffect2->StripFrom = 0.0f;
        TravelEffect2->StripTo = share(Vec3Distance(meet, to));
    }
    if (FlashEffect)
        FlashEffect->WorldPos = meet;
}

TShip* TShot::ShieldOnLine(const Vec3& a, const Vec3& b, Vec3& point)
{
    if (!Target)
        return nullptr;
    // An enclosing shield goes before the target's own. The target's own shield counts only for a
    // shot that is to hit, since a miss is aimed past the ship.
    TShip* shielder = Target->EnclosingShieldShip;
    if (!shielder && Hit && Target->ShieldRaised())
        shielder = Target;
    if (!shielder || !shielder->ShieldRaised())
        return nullptr;
    const float r = shielder->ShieldRadius();
    if (!(r > 0.0f)) {
        // A shield that hugs the hull is met where the shot reaches the hull.
        if (shielder != Target)
            return nullptr;
        point = b;
        return shielder;
    }
    float t = 0.0f;
    // SegmentSphere refuses a start inside the sphere, so a shot fired from within the shield is
    // not stopped by it on its way out.
    if (!SegmentSphere(a, b, shielder->Position(), r, t))
        return nullptr;
    point = a + (b - a) * t;
    return shielder;
}

// ---- explosions -----------------------------------------------------------------------------------------------

bool TShot::InitExplosion(TScene* scene, const Vec3& position, int32_t effect, float scale, int32_t substance,
                          float radius, float damageShield, float penetrateShield, float damageHull, float damageDevice)
{
    // The shot joins the scene before its values are checked. After a failure further down it is
    // still in Live and has to go back through the pool.
    if (!AttachToScene(scene))
        return false;
    const float values[] = {scale, radius, damageShield, penetrateShield, damageHull, damageDevice};
    for (float v : values)
        if (!std::isfinite(v)) {
            LogPrint("TShot::InitExplosion: a value that is not a number; no explosion\n");
            return false;
        }
    Travel.A = WEnd.A = ShotKind::EndArea;
    WEnd.B = radius;
    WEnd.C = effect;
    WEnd.D = scale;
    Substance = substance;
    DamageShield = damageShield;
    PenetrateShield = penetrateShield;
    DamageHull = damageHull;
    DamageDevice = damageDevice;
    Precision = DamBonus = DamFact = 1.0f;
    WorldPos = StartPos = position;
    StartPosFixed = 1;
    Travelled = 1;
    // Start and travel are skipped and the damage is dealt within this call; only the end effect
    // is left for later frames. Initialized stays 0, so Update does not end the shot for lacking a
    // ship or a target.
    return Arrive();
}

bool TShot::InitShipExplosion(TShip* ship)
{
    if (!ship || !ship->Scene || !ship->Class() || !AttachToScene(ship->Scene))
        return false;
    const UShipClass& cls = *ship->Class();
    Substance = 2;
    PenetrateShield = 500.0f;
    // Nine hundredths of the class's full hit points, and a quarter of that against shields: 1000
    // points give 90 for hull and devices and 22.5 for shields. A ship without a race does no
    // damage.
    DamageHull = DamageDevice = ship->RaceIndex() >= 0 ? 0.09f * cls.HPmax : 0.0f;
    DamageShield = DamageHull * 0.25f;
    Travel.A = WEnd.A = ShotKind::EndArea;
    WEnd.B = 2.0f * ship->Radius();
    Precision = DamBonus = DamFact = 1.0f;
    WorldPos = StartPos = ship->Position();
    StartPosFixed = 1;
    Travelled = 1;
    // The blast must not hit the exploding ship itself as a shooter of its own.
    Ship = nullptr;
    if (cls.FinalEfx.Id != 0 && SceneOf->Owner) {
        EndEffect = Spawn(cls.FinalEfx.Id, std::max(0.1f, cls.FinalEfx.Param) * ship->Radius() * 0.01f, WorldPos, true);
        if (!EndEffect)
            return false;
        // Spawn takes its tints from Ship, which is null here, so the exploding ship's colours are
        // copied by hand.
        std::copy(ship->CivColors[0], ship->CivColors[0] + 4, EndEffect->TintA);
        std::copy(ship->CivColors[1], ship->CivColors[1] + 4, EndEffect->TintB);
        // Arrive leaves a drift in a ship destroyed by its own ramming; such a blast moves with
        // that instead of with the ship's velocity.
        EndEffect->Velocity = !Vec3IsZero(ship->ExplosionDrift) ? ship->ExplosionDrift : ship->Velocity;
    }
    const int32_t effect = WEnd.C;
    // Arrive would otherwise spawn a second effect and overwrite the held EndEffect. The number is
    // put back afterwards.
    WEnd.C = 0;  // the blast's effect is spawned above
    const bool ok = Arrive();
    WEnd.C = effect;
    return ok;
}

// ---- phases ---------------------------------------------------------------------------------------------------

bool TShot::StartPhase()
{
    if (Starting)
        return true;
    WorldPos = GetStartPos();
    if (Body) {
        if (Start.A == ShotKind::StartDock) {
            // The craft waits in the bay: it leaves through a dock guide (the start update).
            if (Body->State.Docking == 0) {
                Body->SetPosition(Ship ? Ship->Position() : WorldPos, Vec3{});
                // Switched off until it has left the bay; StartUpdate reads this flag to see
                // whether the craft still has to be sent out.
                Body->SObject::Enabled = false;
            }
        } else if (Start.A == ShotKind::StartMecha) {
            // The craft comes out of the ship's mecha emitter: 50 units above its origin, its items
            // drawn from the emitter's, which lights up and picks new ones.
            SObjectSet* emitter = Ship ? Ship->Ufo : nullptr;
            if (!Body->Ufo || !emitter)
                return false;
            Body->SetPosition(Vec3TransformCoord(Vec3{0.0f, 50.0f, 0.0f}, emitter->World), Vec3{});
            emitter->MarkUsed();
            Body->Ufo->Randomize(&emitter, 1);
            if (SceneOf && SceneOf->ScriptEvents && ActiveMissionScript) {
                ScriptArgs args;
                args.SetVar("ship", cScriptObject::IdValue(Body));
                args.SetVar("location", cScriptObject::IdValue(Ship));
                ActiveMissionScript->RaiseEvent(&args, "Launched", true);
            }
        } else {
            // Facing along the shot's direction, at a random roll in -pi..pi (angles in radians: pitch,
            // yaw, roll).
            float pitch = 0.0f, yaw = 0.0f;
            VecToAngles(GetDirection(), pitch, yaw);
            Body->SetPosition(WorldPos, Vec3{pitch, yaw, RandUnit() * 2.0f * kPi - kPi});
            Body->State.Launching = 1;
            Body->LaunchDirection = GetDirection();
        }
    }
    // Only a ship marked Distant goes without the start effect; a shot that has no ship still
    // shows one.
    if (!(Ship && Ship->UShipPtr && Ship->UShipPtr->Distant) && Start.C != 0)
        StartEffect = Spawn(Start.C, Start.D, WorldPos, true);
    Starting = 1;
    PhaseTime = 0.0f;
    // The phases chain within one call: without a start effect to wait for, the shot enters its
    // travel here, and a beam that hits even reaches its target before the launch returns.
    return StartUpdate(0.0f);
}

bool TShot::StartUpdate(float dt)
{
    (void)dt;
    if (StartEffect && (StartEffect->Finished || StartEffect->RefCount <= 1))
        Drop(StartEffect);
    if (Start.A == ShotKind::StartDock &&
        (Body || WEnd.A == ShotKind::EndTransport || (Weapon && Weapon->IsLauncher()))) {
        // A client goes no further than this: neither the undocking nor the start of the travel is
        // decided on its side.
        if (NetIsClient() || !Starting)
            return true;
        if (!Body)
            return false;
        // The craft is out once it is enabled and no longer docking. Until then the lines below
        // ask for the undocking again each frame while it is still switched off.
        if (Body->SObject::Enabled && Body->State.Docking == 0) {
            Starting = 0;
            if (WEnd.A == ShotKind::EndTransport) {
                // A transport cuts itself loose from the ship that sent it. NoSDel must be set
                // with it, or Update would end the shot for having no ship.
                Ship = nullptr;
                NoSDel = 1;
            }
            return Travelled ? true : StartTravel();
        }
        if (!Body->SObject::Enabled && Initialized && Ship)
            Body->DockOut(Ship, nullptr);
        return true;
    }
    // Travel begins while the start effect is still playing, so both phases can run at once.
    // Travelled keeps the travel from beginning a second time in later frames.
    if (!Travelled && !StartTravel())
        return false;
    if (StartEffect)
        StartEffect->WorldPos = GetStartPos();
    else
        Starting = 0;
    return true;
}

bool TShot::StartTravel()
{
    if (Travelling)
        return true;
    PhaseTime = 0.0f;
    if (Travel.A == ShotKind::TravelBeam) {
        BeamMid = 0;
        Vec3 meet{};
        const Vec3 from = GetStartPos();
        const Vec3 to = GetTargetPos();
        if (TShip* shielder = ShieldOnLine(from, to, meet)) {
            // ShieldHit lowers DamFact by what the shield takes, and the drop tells whether it
            // took anything. From 1.0 to 0.4 the flash gets 0.6 of the end scale and the second
            // beam 0.4 of the travel scale.
            const float before = DamFact;
            shielder->ShieldHit(this, &meet);
            if (DamFact < before)
                BeamMid = 1;
        }
        if (BeamMid) {
            BeamMeet = meet;
            if (WEnd.C != 0 && SceneOf->Owner) {
                FlashEffect = Spawn(WEnd.C, (1.0f - DamFact) * WEnd.D, meet, true);
                if (!FlashEffect)
                    return false;
            }
            // What the shield let through goes on to the target as a second, thinner beam.
            if (DamFact > 0.0f && Travel.C != 0 && SceneOf->Owner) {
                TravelEffect2 = Spawn(Travel.C, DamFact * Travel.D, meet, true);
                if (!TravelEffect2)
                    return false;
                TravelEffect2->StripAlongAxis = true;
                if (Travel.B > 0.0f)
                    TravelEffect2->Def.Strip.Length = Travel.B;
            }
            PlaceBeam(from, to, meet);
        }
        // The flags must be set before the calls below, since TravelUpdate does nothing while
        // Travelling is 0.
        Travelled = Travelling = 1;
        // A beam that hits does its damage now, while it is only beginning to be seen. One that
        // misses arrives in TravelUpdate, when it has faded.
        if (Hit && !Arrive())
            return false;
        return TravelUpdate(0.0f);
    }
    if (Body && (Travel.A == ShotKind::TravelMecha || Travel.A == ShotKind::TravelCraft)) {
        const int32_t k = WEnd.A;
        const int32_t value = k == ShotKind::EndDirect || k == ShotKind::EndArea ? 1 : 2;
        // The server alone gives the order. A mecha gets it at once, other crafts only if their
        // weapon is in the close mode.
        if (!NetIsClient() && Target &&
            (Travel.A == ShotKind::TravelMecha || (Weapon && Weapon->Mode == SquadCode::Close)))
            SetCraftTarget(Target, value);
        Travelled = Travelling = 1;
        return TravelUpdate(0.0f);
    }
    if (Travel.A == ShotKind::TravelRam) {
        StartPos = Ship ? Ship->Position() : StartPos;
        // The ramming ship is itself what moves. Without a fixed start point the path would begin
        // anew at the ship's place each frame.
        StartPosFixed = 1;
        RamRoll = (RandUnit() * 2.0f - 1.0f) * kPi;
    }
    if (Travel.A == ShotKind::TravelProjectile || Travel.A == ShotKind::TravelRam) {
        TravelTime = 0.0f;
        const float speed = Travel.B;
        const float d = Vec3Distance(GetStartPos(), GetTargetPos());
        // The duration is set once: 500 units at speed 250 take 2, however the target moves later.
        // A speed that is zero, negative or not finite gives 0, and the shot then arrives in the
        // TravelUpdate call below.
        TravelDur = speed > 0.0f && std::isfinite(speed) ? d / speed : 0.0f;
    }
    Travelled = Travelling = 1;
    return TravelUpdate(0.0f);
}

bool TShot::TravelUpdate(float dt)
{
    if (!Travelling)
        return true;
    PhaseTime += dt;
    if (Travel.A == ShotKind::TravelBeam) {
        WorldPos = GetStartPos();
        const Vec3 to = GetTargetPos();
        if (BeamMid) {
            // The beam's break follows the shield as the ships move.
            Vec3 meet{};
            // If the line no longer meets a shield, the last meeting point is kept, so the beam
            // does not lose its break.
            if (ShieldOnLine(WorldPos, to, meet))
                BeamMeet = meet;
            PlaceBeam(WorldPos, to, BeamMeet);
        } else if (TravelEffect) {
            TravelEffect->WorldPos = WorldPos;
            TravelEffect->EndPos = to;
        }
        // The beam lasts as long as its main effect, and the other two are dropped with it.
        // Without that effect PhaseTime decides.
        if (TravelEffect) {
            if (TravelEffect->Finished || TravelEffect->RefCount <= 1) {
                Drop(TravelEffect);
                Drop(TravelEffect2);
                Drop(FlashEffect);
                Travelling = 0;
            }
        } else if (PhaseTime >= BareBeamTime) {
            Drop(TravelEffect2);
            Drop(FlashEffect);
            Travelling = 0;
        }
        // For a miss only; a hit has already arrived in StartTravel and must not arrive again.
        if (!Travelling && !Hit && !Ending)
            return Arrive();
        return true;
    }
    if (Travel.A == ShotKind::TravelProjectile || Travel.A == ShotKind::TravelRam) {
        TravelTime += dt;
        const Vec3 from = GetStartPos();
        const Vec3 to = GetTargetPos();
        // The position is a fraction of the way between two points that may both move. After 0.5
        // of a duration of 2 the shot is a quarter along the present line, so it reaches a moving
        // target exactly when the time is up.
        const float f = TravelDur > 0.0f ? std::min(1.0f, TravelTime / TravelDur) : 1.0f;
        const Vec3 before = WorldPos;
        const Vec3 now = from + (to - from) * f;
        Vec3 stoppedAt{};
        bool stopped = false;
        // Taken from the distance really covered, so it includes the movement of both end points.
        // The call with no time passed must skip it because of the division.
        if (dt > 0.0f)
            WVelocity = (now - before) / dt;
        // A shot deals with a shield once in its flight. Only the step of this frame is tested, so
        // even a fast shot cannot jump over the shield between two frames.
        if (!Intersected && dt > 0.0f) {
            Vec3 meet{};
            if (TShip* shielder = ShieldOnLine(before, now, meet)) {
                Intersected = 1;
                if (WEnd.A == ShotKind::EndDirect) {
                    const float was = DamFact;
                    shielder->ShieldHit(this, &meet);
                    if (DamFact < was && WEnd.C != 0 && SceneOf->Owner) {
                        if (TravelEffect)
                            TravelEffect->Scale = Travel.D * DamFact;
                        if (SEfx* fx = Spawn(WEnd.C, (1.0f - DamFact) * WEnd.D, meet, false))
                            fx->Velocity = shielder->Velocity;
                    }
                    if (DamFact <= 0.0f) {
                        WorldPos = meet;
                        // The shield took everything: the shot ends at the meeting point and
                        // Arrive is not reached, so the target takes no hit.
                        return false;
                    }
                } else {
                    // An area or blinding shot bursts where it meets the shield; a tenth of a unit back
                    // along its flight, so that rounding never puts the burst inside the shield.
                    TravelTime = TravelDur;
                    const Vec3 move = now - before;
                    stoppedAt = Vec3IsZero(move) ? meet : meet - Vec3Normalize(move) * 0.1f;
                    stopped = true;
                }
            }
        }
        // On arrival the exact aim point is used instead of the interpolated one, unless a shield
        // stopped the shot before it.
        WorldPos = stopped ? stoppedAt : TravelTime >= TravelDur ? to : now;
        if (Travel.A == ShotKind::TravelRam && Ship) {
            // The ramming ship flies nose first along its flight, at the roll it set off with.
            float pitch = 0.0f, yaw = 0.0f;
            VecToAngles(GetDirection(), pitch, yaw);
            Ship->SetPosition(WorldPos, Vec3{pitch, yaw, RamRoll});
        }
        if (TravelEffect) {
            TravelEffect->WorldPos = WorldPos;
            TravelEffect->Velocity = WVelocity;
        }
        if (TravelTime >= TravelDur) {
            Drop(TravelEffect);
            Travelling = 0;
            return Arrive();
        }
        return true;
    }
    if (Body && Travel.A == ShotKind::TravelCraft)
        return CraftTravelUpdate(dt);
    if (Body && Travel.A == ShotKind::TravelMecha)
        return CraftStrikeUpdate();
    // A shot of a craft kind without its craft ends its travel here.
    Travelling = 0;
    return Arrive();
}

bool TShot::Arrive()
{
    // Keeps the hit or blast from being applied twice while the end phase is running.
    if (Ending)
        return true;
    PhaseTime = 0.0f;
    const int32_t kind = WEnd.A;
    // A projectile strikes along its last movement, which takes in how shooter and target moved.
    // The others use the line from start to aim.
    const Vec3 flight =
        Travel.A == ShotKind::TravelProjectile && !Vec3IsZero(WVelocity) ? Vec3Normalize(WVelocity) : GetDirection();
    const Vec3 aim = GetTargetPos();
    // 1. The end effect.
    if (WEnd.C != 0 && Travel.A != ShotKind::TravelMecha && SceneOf->Owner) {
        const Vec3 at = Hit || kind == ShotKind::EndDirect ? aim : WorldPos;
        // The effect shrinks with the damage that is left: at a DamFact of 0.4 it has 0.4 of its
        // full scale.
        EndEffect = Spawn(WEnd.C, DamFact * WEnd.D, at, true);
        if (!EndEffect)
            return false;
        if (Hit && Target) {
            EndEffect->Velocity = Travel.A == ShotKind::TravelProjectile ? Target->Velocity : Vec3{};
        } else if (Travel.A == ShotKind::TravelProjectile && kind == ShotKind::EndDirect) {
            EndEffect->Velocity = flight;
        }
    }
    // 2. By weapon kind.
    if (kind == ShotKind::EndDirect) {
        if (Hit && Target) {
            // Only beams and projectiles pass on a direction; for other kinds the target is told
            // where it was hit but not from which side.
            const bool withDirection = Travel.A == ShotKind::TravelBeam || Travel.A == ShotKind::TravelProjectile;
            Target->ShotHit(this, &aim, withDirection ? &flight : nullptr);
        }
    } else if (kind == ShotKind::EndArea) {
        AreaDamage(SceneOf, this);
    } else if (kind == ShotKind::EndBoarding) {
        const int32_t race = Ship ? Ship->RaceIndex() : -1;
        // The race index is checked on both sides before it picks an element of the array; a shot
        // without a ship counts as -1 and records nothing.
        if (Target && race >= 0 && race < RaceCount)
            Target->ShotByRaces[race] = SceneOf->Time;
    } else if (kind == ShotKind::EndBlind) {
        AreaBlind(SceneOf, this);
    }
    // 3. A ram that hit destroys the ramming ship.
    if (Travel.A == ShotKind::TravelRam && Hit && Ship) {
        // InitShipExplosion reads this, so the wreck's blast drifts along with the ship it struck
        // at three quarters of its speed.
        if (Target)
            Ship->ExplosionDrift = Target->Velocity * 0.75f;
        Ship->DamageToMax();
        // False is handed up through the phase functions and ends the shot, so a successful ram
        // has no end phase.
        return false;
    }
    // Set only after the damage has been dealt, and before EndUpdate, which does nothing without
    // it.
    Ending = 1;
    return EndUpdate(0.0f);
}

bool TShot::EndUpdate(float dt)
{
    if (!Ending)
        return true;
    PhaseTime += dt;
    if (EndEffect && (EndEffect->Finished || EndEffect->RefCount <= 1))
        Drop(EndEffect);
    // Boarding and drain crafts stay in the end phase, docked at their target, while they live.
    if (WEnd.A == ShotKind::EndBoarding || WEnd.A == ShotKind::EndDrain) {
        if (!CraftEndUpdate(dt))
            return false;
        if (EndEffect && Target)
            EndEffect->WorldPos = GetTargetPos();
        return true;
    }
    // With no effect left the end phase is over, in the very call from Arrive if there was none to
    // begin with.
    if (!EndEffect) {
        Ending = 0;
        return true;
    }
    if (Hit && Target)
        EndEffect->WorldPos = GetTargetPos();
    return true;
}

void TShot::Update(float dt)
{
    // 1. and 2. A shot without ship ends; crafts follow their squadron's order; other shots end
    // without a target.
    const int32_t kind = WEnd.A;
    const bool squadron = kind == ShotKind::EndBoarding || kind == ShotKind::EndDrain || kind == ShotKind::EndFighter ||
                          kind == ShotKind::EndStation;
    // Initialized guards this and the next two checks, so a shot that is still being set up, or an
    // explosion that never had a ship, is not ended by them.
    if (!Ship && !NoSDel && Initialized) {
        Finish();
        return;
    }
    if (squadron && Initialized && !UpdateCraft(dt)) {
        Finish();
        return;
    }
    // A shot that flies without a craft follows its target's point; once the target is gone it has
    // nowhere to go, so it ends where it is (an area shot would otherwise fall back on its own muzzle).
    if (!squadron && !Body && !Target && !Ending && Initialized) {
        Finish();
        return;
    }
    // 4. The shot is where its craft is; the local player's crafts talk on the radio now and then.
    if (Body) {
        // Done before the phases run, since they and GetTargetPos of a shot without a target work
        // from WorldPos.
        WorldPos = Body->WorldPos;
        if (kind != ShotKind::EndArea && Body->IsPlayerRace()) {
            RadioTime -= dt;
            if (RadioTime <= 0.0f) {
                // The radio chatter: one of the sounds 22..25 at the craft.
                if (SceneOf->Owner && SceneOf->Owner->Sounds)
                    SceneOf->Owner->Sounds->Play3D(WorldPos, 22, 25, 0.7f + 0.1f * VisualRandUnit());
                // The next call comes after 5 to 10, in the unit of dt. RadioTime starts at 0, so
                // a craft is heard in its first frame.
                RadioTime = 5.0f + 5.0f * VisualRandUnit();
            }
        }
    }
    // The order lets a shot pass from one phase into the next within a frame. The first false
    // stops the chain, and the later steps are not run on a shot that is about to be given back.
    if (!StartUpdate(dt) || !TravelUpdate(dt) || !EndUpdate(dt) || !UpdateCancel(false)) {
        Finish();
        return;
    }
    // A shot lives as long as one of its phases or the cancelling of its craft is still going on.
    if (!Starting && !Travelling && !Ending && !Cancelling)
        Finish();
}
