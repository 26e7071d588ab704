// The shot: its pool, the launch (checks, precision, the hit roll, the device choice and the aim
// point, bookkeeping), its start, travel and end phases, area explosions and its save record.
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

Vec3 ToLocal(const TShip* ship, const Vec3& world) { return Vec3TransformCoord(world, MatrixInverse(ship->World)); }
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
    if (!(A > 0.0f) || C <= 0.0f)
        return false;
    const float disc = B * B - 4.0f * A * C;
    if (disc < 0.0f)
        return false;
    t = (-B - std::sqrt(disc)) / (2.0f * A);
    return t >= 0.0f && t <= 1.0f;
}

// An AI ship that fires gives itself away to the race it fires at, when that race can detect at all:
// it is detected and identified, each unless that race's view of the ship is frozen or held off, or
// the ship is blinded against it. The firing weapon is left to the scanning pass: marking it scanned
// here turned the AI's device targeting against it and left whole battles undecided.
void RevealShooter(TShip* ship, const TShip* target)
{
    if (!ship || !target || ship->AIUnitIndex <= 0 || !target->CanDetect)
        return;
    const int32_t race = target->RaceIndex();
    if (race < 0 || race >= RaceCount || race == ship->RaceIndex() || ship->ScanFrozen[race])
        return;
    if (!ship->DetectDisabled[race] && !(ship->DetectBlindTime > 0.0f))
        ship->Detected[race] = 1;
    if (!ship->IdentDisabled[race] && !(ship->IdentBlindTime > 0.0f))
        ship->Identified[race] = 1;
}

// The mission's statistics count the player's projectiles and mecha bombs.
void CountLaunch(TScene* scene, int32_t travelKind, int32_t weaponKind, int32_t n)
{
    auto* stats = scene ? static_cast<MissionStatistics*>(scene->CampaignStatistics) : nullptr;
    if (!stats)
        return;
    if (travelKind == ShotKind::TravelProjectile)
        stats->FiredTorpedoes += n;
    else if (travelKind == ShotKind::TravelMecha && weaponKind == ShotKind::EndArea)
        stats->FiredMissiles += n;
}

}  // namespace

// ---- the pool ------------------------------------------------------------------------------------------------

TShotPool::~TShotPool()
{
    for (TShot* s : Live) {
        s->Cleanup();
        s->SceneOf = nullptr;
        delete s;
    }
    for (TShot* s : Free)
        delete s;
}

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
    shot->LastMode = -1;
    shot->Body = nullptr;
    shot->PrimWeapon = shot->SecWeapon = shot->FlakWeapon = nullptr;
    shot->LastTarget = nullptr;
    shot->FightTime = shot->FlakTime = shot->RadioTime = 0.0f;
    shot->FlakDisabled = shot->Cancelling = 0;
    Free.push_back(shot);
}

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
    while (!pool->Live.empty())
        pool->Put(pool->Live.back());
    scene->Shots = nullptr;
    delete pool;
}

void ShotsForget(TScene* scene, cScriptObject* object)
{
    if (!scene || !scene->Shots || !object)
        return;
    for (TShot* s : scene->Shots->Live)
        s->Forget(object->AsShip()     ? static_cast<const void*>(object->AsShip())
                  : object->AsDevice() ? static_cast<const void*>(object->AsDevice())
                                       : static_cast<const void*>(object));
}

// ---- the node ---------------------------------------------------------------------------------------------------

TShot::~TShot()
{
    if (SceneOf && SceneOf->Shots) {
        auto& live = SceneOf->Shots->Live;
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
}

bool TShot::AttachToScene(TScene* scene)
{
    if (!scene || !SObject::Init(scene, nullptr, NodeKind::Shot))
        return false;
    SceneOf = scene;
    RefCount = 1;
    ShotPoolOf(scene)->Live.push_back(this);
    return true;
}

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
        TargetInced = 0;
    }
    if (object == TargetDev)
        TargetDev = nullptr;
    if (object == static_cast<const void*>(Weapon)) {
        if (Weapon)
            Weapon->Shots.Remove(this);
        Weapon = nullptr;
    }
}

void TShot::SetTarget(TShip* ship)
{
    if (ship == Target)
        return;
    if (TargetInced && Target && Target->Targeted > 0)
        --Target->Targeted;
    Target = ship;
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
    TargetInced = 0;
    // The craft: one still flying is destroyed; one docked (or never launched) goes without a word.
    if (TShip* craft = Body) {
        ForgetCraft();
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
    if (hold)
        ++fx->RefCount;
    return fx;
}

void TShot::Drop(SEfx*& effect)
{
    if (effect) {
        SObject::Release(effect);
        effect = nullptr;
    }
}

// ---- positions ----------------------------------------------------------------------------------------------

Vec3 TShot::GetStartPos()
{
    if (StartPosFixed || !Ship)
        return StartPos;
    if (const TTurret* turret = Weapon ? Weapon->Cannon(Cannon) : nullptr) {
        StartPos = turret->Muzzle(Ship);
    } else if (Weapon && Weapon->Mount && Weapon->Mount->MatrixCount > 0) {
        const Matrix& m = Weapon->Mount->Matrices[0];
        StartPos = Vec3TransformCoord(Vec3{m.m[3][0], m.m[3][1], m.m[3][2]}, Ship->World);
    } else {
        StartPos = Ship->Position();
    }
    return StartPos;
}

Vec3 TShot::GetTargetPos()
{
    if (Target)
        return ToWorld(Target, TargetPoint);
    return WorldPos;
}

Vec3 TShot::GetDirection()
{
    const Vec3 d = GetTargetPos() - GetStartPos();
    return Vec3IsZero(d) ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(d);
}

void TShot::ComputeTargetPoint(const Vec3* modelPoint)
{
    if (!Target)
        return;
    if (Hit) {
        if (modelPoint)
            TargetPoint = *modelPoint;
        else
            TargetPoint = ToLocal(Target, Target->RandomHullPoint());
        return;
    }
    // A miss passes beside the target, across the line of fire, nearer for a higher precision.
    const Vec3 centre = Target->Position();
    Vec3 line = centre - GetStartPos();
    line = Vec3IsZero(line) ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(line);
    Vec3 side = Vec3Cross(line, std::fabs(line.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f});
    side = Vec3Normalize(side);
    const Vec3 up = Vec3Cross(side, line);
    Vec3 rel = Target->Velocity - (Ship ? Ship->Velocity : Vec3{});
    rel = rel - line * Vec3Dot(rel, line);
    float angle;
    if (Vec3Length(rel) > 1e-4f)
        angle = std::atan2(Vec3Dot(rel, up), Vec3Dot(rel, side)) + (RandUnit() * 80.0f - 40.0f) * kPi / 180.0f;
    else
        angle = RandUnit() * 2.0f * kPi;
    const float p = std::clamp(Precision, 0.0f, 1.0f);
    const float u = p + (1.0f - p) * RandUnit();
    const float r = Target->Radius() * (1.5f - 0.4f * u);
    const Vec3 point = centre + (side * std::cos(angle) + up * std::sin(angle)) * r;
    TargetPoint = ToLocal(Target, point);
}

void TShot::PlaceBeam(const Vec3& from, const Vec3& to, const Vec3& meet)
{
    // Each part is drawn over its share of the beam's range (the Travel value).
    const float range = Travel.B > 0.0f ? Travel.B : 0.0f;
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
    if (!SegmentSphere(a, b, shielder->Position(), r, t))
        return nullptr;
    point = a + (b - a) * t;
    return shielder;
}

// ---- launch ---------------------------------------------------------------------------------------------------

bool TShot::Launch(TWeapon* weapon, const uint8_t* message, size_t size)
{
    if (!weapon || !weapon->Ship || !weapon->Scene || !weapon->Type())
        return false;
    TShip* ship = weapon->Ship;
    const UDeviceType& type = *weapon->Type();
    const WeaponFields& w = type.Weapon;
    if (!AttachToScene(weapon->Scene))
        return false;
    Ship = ship;
    Weapon = weapon;
    weapon->Shots.Append(this);
    Substance = w.Substance;
    DamageShield = w.DamageShield;
    PenetrateShield = w.PenetrateShield;
    DamageHull = w.DamageHull;
    MaxHullDam = w.MaxHullDam;
    DamageEnergy = w.DamageEnergy;
    DamageDevice = w.DamageDevice;
    IonizeDevice = w.IonizeDevice;
    CrisisOut = w.CrisisOut;
    ReserveConsOut = w.ReserveConsOut;
    Start = w.Start;
    Travel = w.Travel;
    WEnd = w.End;
    Target = weapon->EngagedTarget ? weapon->EngagedTarget->AsShip() : nullptr;
    LastMode = -1;
    const int32_t kind = WEnd.A;

    // A client replays the server's launch with the server's decisions.
    if (message) {
        if (!ReadLaunchMessage(message, size))
            return false;
    } else {
        // 1. Reserve energy.
        if (w.ReserveCons > 0.0f) {
            if (ship->Energy.ReserveTotal < w.ReserveCons)
                return false;
            ship->DrawReserve(w.ReserveCons);
        }
        // 2. Mecha bombs reach range category 4 at most.
        if (kind == ShotKind::EndArea && weapon->RangeClass > 4)
            return false;
        // 3. The line of fire.
        if (ship->GoRound && !ship->CarrierShot && Target &&
            (Travel.A == ShotKind::TravelBeam || Travel.A == ShotKind::TravelProjectile ||
             Travel.A == ShotKind::TravelRam)) {
            const Vec3 from = ship->Position();
            const Vec3 to = Target->Position();
            PickVolume* volume = nullptr;
            float t = 0.0f;
            if (SceneOf->Pick(from, to - from, volume, t, 0) && t < 0.99f && t > 0.0f) {
                // A hit on another node than the target blocks the shot.
                if (Vec3Distance(from + (to - from) * t, to) > Target->Radius())
                    return false;
            }
        }
        // 4. The start point; a beam does not reach beyond its range.
        if (ship->UShipPtr && ship->UShipPtr->Distant && Target) {
            StartPos = ship->Position() + Target->Position();
            StartPosFixed = 1;
        } else if (Travel.A == ShotKind::TravelBeam && Target &&
                   !(Vec3Distance(GetStartPos(), Target->Position()) <= Travel.B)) {
            return false;
        }
        // 5. Precision.
        Precision = 1.0f;
        if (Target && Travel.A != ShotKind::TravelMecha && Travel.A != ShotKind::TravelCraft &&
            kind != ShotKind::EndArea) {
            if (weapon->HasPrecision) {
                Precision = weapon->Precision;
            } else {
                Precision = Target->BaseHitChance(w.HitChanceCat, weapon->RangeClass);
                if (!(Precision > 0.0f))
                    return false;
            }
            if (Target->CarrierShot) {
                const TShot* craftShot = Target->CarrierShot;
                const TWeapon* launcher = craftShot->Weapon;
                const bool attacksShooter =
                    launcher && (launcher->EngagedTarget == ship ||
                                 (ship->CarrierShot && ship->CarrierShot->Weapon == launcher->EngagedTarget));
                if (attacksShooter && TheUniverse)
                    Precision *= TheUniverse->EnergySystem.TargetProtect;
            } else {
                Precision -= Target->CountermeasureAgainst(ship, weapon->RangeClass);
            }
            Precision = std::max(0.0f, Precision);
        }
        // 6. to 8. Direct hits: surprise, crew, the hit roll and the device.
        DamBonus = 1.0f;
        Vec3 modelPoint{};
        bool haveModelPoint = false;
        if (kind == ShotKind::EndDirect) {
            // A craft reaches a drain craft attached to a shield only from within 30 degrees of its top.
            if (ship->CarrierShot && Target && Target->CarrierShot && Target->CraftKind == ShotKind::EndDrain &&
                Target->State.Docking == 4) {
                const Vec3 toShooter = ToLocal(Target, ship->Position());
                if (Vec3IsZero(toShooter) || Vec3Normalize(toShooter).y < 0.866f) {
                    weapon->Suspend = 0.5f;
                    return false;
                }
            }
            const int32_t race = Target ? Target->RaceIndex() : -1;
            if (!w.Purpose[5] && race >= 0 && race < RaceCount && ship->SurpriseTime[race] > 0.0f && TheUniverse) {
                Precision += TheUniverse->Scanning.SurpriseBonus;
                DamBonus = TheUniverse->Scanning.SurpriseDamage;
            }
            // The crew's weapon skill strengthens the hit.
            DamBonus *= ship->CrewFactor[0];
            Hit = RandUnit() < Precision;
            // A target that resists scanning (its mask factor above 1) is harder to hit in a device.
            if (Hit && Target && Target->IsPhysical && RandUnit() < w.DeviceHitChance - (Target->MaskFactor - 1.0f)) {
                const int32_t race = ship->RaceIndex();
                const bool validRace = race >= 0 && race < RaceCount;
                // The damage set of the type (the first one it names) and its share.
                int32_t damageSet = 0;
                for (int32_t k = 1; k < DeviceSetCount && !damageSet; ++k)
                    if (w.DamageSet[k] > 0.0f)
                        damageSet = k;
                // Devices the shooter's race has marked as targets.
                bool marked = false;
                if (validRace && w.Purpose[3])
                    for (TDevice* d = Target->Devices.First; d && !marked; d = d->Next)
                        marked = d->IsTargetedBy(ship);
                // Every device with points that face the shooter, each with one of those points; devices
                // the shooter's race has scanned are also candidates (the marked ones, or those of the
                // damage set that are weapons or active).
                TDevice* all[50];
                Vec3 allPoints[50];
                TDevice* candidates[50];
                Vec3 candidatePoints[50];
                int32_t n = 0, c = 0;
                const Vec3 shooterLocal = ToLocal(Target, ship->Position());
                for (TDevice* d = Target->Devices.First; d && n < 50; d = d->Next) {
                    const ModelSlot* m = d->Mount;
                    if (!m || m->PointCount <= 0)
                        continue;
                    int32_t facing[20];
                    int32_t f = 0;
                    for (int32_t i = 0; i < m->PointCount && i < MaxSlotPoints && f < 20; ++i) {
                        const Vec3 to = shooterLocal - m->Points[i].Position;
                        if (!Vec3IsZero(to) && Vec3Dot(m->Points[i].Direction, Vec3Normalize(to)) >= m->ArcCos)
                            facing[f++] = i;
                    }
                    if (f == 0)
                        continue;
                    const Vec3 point = m->Points[facing[Rand() * f / 32768]].Position;
                    all[n] = d;
                    allPoints[n++] = point;
                    if (!validRace || !d->Scanned[race] || c >= 50)
                        continue;
                    const UDeviceType* dt = d->Type();
                    const bool inSet =
                        damageSet && dt && dt->Sets[damageSet] && (d->Category == DeviceWeapon || d->IsActive());
                    if (marked ? d->IsTargetedBy(ship) : inSet) {
                        candidates[c] = d;
                        candidatePoints[c++] = point;
                    }
                }
                if (marked || (damageSet && RandUnit() < w.DamageSet[damageSet])) {
                    if (c > 0) {
                        const int32_t pick = Rand() * c / 32768;
                        TargetDev = candidates[pick];
                        modelPoint = candidatePoints[pick];
                        haveModelPoint = true;
                    } else if (marked) {
                        weapon->Suspend = 1.0f;
                        return false;
                    }
                } else if (n > 0) {
                    const int32_t pick = Rand() * n / 32768;
                    TargetDev = all[pick];
                    if (w.Purpose[3]) {
                        modelPoint = allPoints[pick];
                        haveModelPoint = true;
                    }
                }
            }
        }
        // 9. The aim point.
        if (Target && (kind == ShotKind::EndDirect || kind == ShotKind::EndArea || kind == ShotKind::EndBlind))
            ComputeTargetPoint(haveModelPoint ? &modelPoint : nullptr);
        // 10. The firing arc: a gun leaves from the turret that faces the aim point, or, without turrets,
        // within its angle of the ship's heading.
        if (Start.A == ShotKind::StartArc && Target && !CheckFireArc())
            return false;
        // The model point of the chosen device, for the clients' replay.
        if (haveModelPoint && TargetDev && TargetDev->Mount)
            for (int32_t i = 0; i < TargetDev->Mount->PointCount && i < MaxSlotPoints; ++i)
                if (TargetDev->Mount->Points[i].Position == modelPoint) {
                    ModelPoint = i + 1;
                    break;
                }
    }
    // The travel effect.
    WorldPos = GetStartPos();
    if (Travel.A != ShotKind::TravelMecha && Travel.A != ShotKind::TravelCraft && Travel.C != 0 && SceneOf->Owner) {
        TravelEffect = Spawn(Travel.C, Travel.D, WorldPos, true);
        if (!TravelEffect)
            return false;
        if (Travel.A == ShotKind::TravelBeam) {
            // A beam is drawn over its whole range, toward its aim point.
            TravelEffect->EndPos = GetTargetPos();
            TravelEffect->StripAlongAxis = true;
            if (Travel.B > 0.0f)
                TravelEffect->Def.Strip.Length = Travel.B;
        }
    }
    DamFact = 1.0f;
    // A launcher's shot flies a craft of the class its Travel record names.
    const bool craftShot =
        weapon->IsLauncher() || kind == ShotKind::EndTransport || (Travel.A == ShotKind::TravelMecha && Travel.C > 0);
    if (craftShot) {
        // A client makes the craft too, under the number the server gave it (a number that is none or
        // taken already fails the launch: the craft would be a second one).
        const uint16_t number = message ? uint16_t(message[19] | message[20] << 8) : 0;
        if (message && (number == 0 || ReplicaObjectByNet(SceneOf, number)))
            return false;
        if (!CreateCraft())
            return false;
        if (message)
            Body->AssignObjectId(number);
    }
    RadioTime = 3.0f + 3.0f * VisualRandUnit();
    if (!StartPhase())
        return false;

    // Bookkeeping.
    if (Target && (kind == ShotKind::EndDirect || kind == ShotKind::EndArea)) {
        if (!Target->TargetedBy)
            Target->TargetedBy = ship;
        ++Target->Targeted;
        TargetInced = 1;
    }
    if (Target && (kind == ShotKind::EndDirect || kind == ShotKind::EndArea || kind == ShotKind::EndBlind)) {
        ship->LastShot = SceneOf->Time;
        const int32_t race = ship->RaceIndex();
        if (race >= 0 && race < RaceCount)
            Target->ShotByRaces[race] = SceneOf->Time;
        const int32_t unit = ship->AIUnitIndex;
        if (unit > 0 && unit < AIUnitCount) {
            if (SceneOf->ScriptEvents && Target->AIUnitIndex > 0 && Target->ShotByUnits[unit] == 0.0) {
                ScriptArgs args;
                args.SetVar("shooter", cScriptObject::IdValue(ship));
                RaiseShipEvent(Target, &args, "FirstShot", Target->RaceIndex(), nullptr);
            }
            Target->ShotByUnits[unit] = SceneOf->Time;
        }
        if (kind != ShotKind::EndArea && Target->IsPlayerRace()) {
            if (const TShot* carrier = Target->CarrierShot) {
                // A craft under fire: a squadron's warns its launcher's ship, a transport its destination.
                if (Target->CraftKind == 5 && carrier->Weapon)
                    RaiseShipWarning(carrier->Weapon->Ship, 33, carrier->Weapon);
                else if (Target->CraftKind == 6 && carrier->Target)
                    RaiseShipWarning(carrier->Target, 5);
            } else {
                RaiseShipWarning(Target, Target->Cloaking > 0.0f ? 24 : 15);
            }
        }
    }
    if (!message)
        RevealShooter(ship, Target);
    // A client replaying the server's launch took the ammunition and the count from the message.
    const int32_t n = message ? 0 : std::min(weapon->Ammo(), std::max(0, w.CountDec));
    weapon->SetAmmo(weapon->Ammo() - n);
    if (n > 0 && ship->IsPhysical && ship->IsPlayerRace())
        CountLaunch(SceneOf, Travel.A, kind, n);
    if (weapon->IsLauncher() && !message)
        Count = uint32_t(n);
    else if (weapon->Ammo() == 0 && ship->AIUnitIndex > 0 && SceneOf->ScriptEvents) {
        ScriptArgs args;
        args.SetVar("location", cScriptObject::IdValue(weapon));
        RaiseShipEvent(ship, &args, "WeaponEmpty", ship->RaceIndex(), nullptr);
    }
    if (NetIsServer() && weapon->ReplicateLaunch) {
        TacticalMessage(1270, weapon)
            .U8(uint8_t(Cannon))
            .Object(Target)
            .Object(TargetDev)
            .U8(uint8_t(ModelPoint))
            .F32(Precision)
            .U8(Hit)
            .F32(DamBonus)
            .Object(Body)
            .U32(uint32_t(weapon->Ammo()))
            .U32(Count)
            .ServerSend(0, weapon->ReliableLaunch);
        // The clients learn the new craft's devices, in list order.
        int32_t index = 0;
        for (const TDevice* d = Body ? Body->Devices.First : nullptr; d; d = d->Next, ++index)
            TacticalMessage(1090, Body).U8(uint8_t(index)).Object(d).ServerSend();
    }
    if (kind == ShotKind::EndDirect && weapon->Ammo() == 0 && ship->IsPlayerRace())
        RaiseShipWarning(ship, 25);
    weapon->EnergyStored = 0.0f;
    if (type.Crisis > 0.0f)
        ship->ReduceEnergyLevel(type.Crisis);
    Initialized = 1;
    return true;
}

bool TShot::CheckFireArc()
{
    if (!Weapon || !Ship || !Weapon->Type())
        return false;
    if (Weapon->CannonCount > 0) {
        TTurret* turret = Weapon->ChooseCannon(GetTargetPos());
        Cannon = turret ? turret->Number : 0;
        return turret != nullptr;
    }
    const float most = Weapon->Type()->Weapon.ShipMaxFireAng;
    if (!(most > 0.0f))
        return true;
    const Vec3 heading = Vec3Normalize(Vec3{Ship->World.m[2][0], Ship->World.m[2][1], Ship->World.m[2][2]});
    const float c = std::clamp(Vec3Dot(heading, GetDirection()), -1.0f, 1.0f);
    return std::acos(c) <= most;
}

namespace {

// The ship of the list, or a device of one of its ships, with that network number.
cScriptObject* ObjectInListByNet(const ShipList& ships, uint16_t number)
{
    for (TShip* s = ships.First; s; s = s->ListNext) {
        if (NetNumber(s) == number)
            return s;
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            if (NetNumber(d) == number)
                return d;
    }
    return nullptr;
}

}  // namespace

cScriptObject* SceneObjectByNet(TScene* scene, uint16_t number)
{
    // The battle's ships and their devices.
    return number == 0 || !scene ? nullptr : ObjectInListByNet(scene->ActiveShips, number);
}

cScriptObject* ReplicaObjectByNet(TScene* scene, uint16_t number)
{
    if (number == 0 || !scene)
        return nullptr;
    cScriptObject* o = ObjectInListByNet(scene->ActiveShips, number);
    return o ? o : ObjectInListByNet(scene->ParkedShips, number);
}

bool TShot::ReadLaunchMessage(const uint8_t* m, size_t size)
{
    if (size != LaunchMessageSize) {
        LogPrint("TShot: a launch message of %zu bytes is refused (%zu expected)\n", size, LaunchMessageSize);
        return false;
    }
    const int32_t cannon = m[4];
    const uint16_t target = WireU16(m, 5);
    const uint16_t device = WireU16(m, 7);
    const int32_t point = m[9];
    float precision = 0.0f, bonus = 0.0f;
    if (!WireFloat(m, 10, precision) || !WireFloat(m, 15, bonus)) {
        LogPrint("TShot: a launch message with a value that is not a number is refused\n");
        return false;
    }
    if (cannon < 0 || cannon > Weapon->CannonCount)
        return false;
    // A server's shot holds the rounds one launch takes (a launcher's, at most its type's CountDec) and
    // none for any other weapon; a count beyond that is not the server's.
    const uint32_t count = WireU32(m, 25);
    const uint32_t mostCount = Weapon->IsLauncher() ? uint32_t(std::max(0, Weapon->Type()->Weapon.CountDec)) : 0u;
    if (count > mostCount) {
        LogPrint("TShot: a launch message with a count of %u is refused (at most %u)\n", count, mostCount);
        return false;
    }
    cScriptObject* t = SceneObjectByNet(SceneOf, target);
    cScriptObject* d = SceneObjectByNet(SceneOf, device);
    if ((target && !(t && t->AsShip())) || (device && !(d && d->AsDevice())))
        return false;
    Target = t ? t->AsShip() : nullptr;
    TargetDev = d ? d->AsDevice() : nullptr;
    const ModelSlot* mount = TargetDev ? TargetDev->Mount : nullptr;
    if (point != 0 && (!mount || point > mount->PointCount || point > MaxSlotPoints))
        return false;
    Cannon = cannon;
    ModelPoint = point;
    Precision = precision;
    Hit = m[14] != 0;
    DamBonus = bonus;
    Weapon->SetAmmo(int32_t(std::min<uint32_t>(WireU32(m, 21), 0x7FFFFFFF)));
    Count = count;
    if (Target && (WEnd.A == ShotKind::EndDirect || WEnd.A == ShotKind::EndArea || WEnd.A == ShotKind::EndBlind)) {
        if (point != 0) {
            const Vec3 p = mount->Points[point - 1].Position;
            ComputeTargetPoint(&p);
        } else {
            ComputeTargetPoint(nullptr);
        }
    }
    return true;
}

bool TShot::ReceiveLaunch(TScene* scene, const uint8_t* message, size_t size)
{
    if (!scene || !message || size != LaunchMessageSize) {
        LogPrint("TShot: a launch message of %zu bytes is refused\n", size);
        return false;
    }
    cScriptObject* o = SceneObjectByNet(scene, WireU16(message, 2));
    TWeapon* weapon = o ? o->AsWeapon() : nullptr;
    if (!weapon)
        return false;
    TShotPool* pool = ShotPoolOf(scene);
    TShot* shot = pool->Get();
    if (!shot->Launch(weapon, message, size)) {
        pool->Put(shot);
        return false;
    }
    return true;
}

// ---- explosions -----------------------------------------------------------------------------------------------

bool TShot::InitExplosion(TScene* scene, const Vec3& position, int32_t effect, float scale, int32_t substance,
                          float radius, float damageShield, float penetrateShield, float damageHull, float damageDevice)
{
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
    return Arrive();
}

bool TShot::InitShipExplosion(TShip* ship)
{
    if (!ship || !ship->Scene || !ship->Class() || !AttachToScene(ship->Scene))
        return false;
    const UShipClass& cls = *ship->Class();
    Substance = 2;
    PenetrateShield = 500.0f;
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
        std::copy(ship->CivColors[0], ship->CivColors[0] + 4, EndEffect->TintA);
        std::copy(ship->CivColors[1], ship->CivColors[1] + 4, EndEffect->TintB);
        EndEffect->Velocity = !Vec3IsZero(ship->ExplosionDrift) ? ship->ExplosionDrift : ship->Velocity;
    }
    const int32_t effect = WEnd.C;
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
    if (!(Ship && Ship->UShipPtr && Ship->UShipPtr->Distant) && Start.C != 0)
        StartEffect = Spawn(Start.C, Start.D, WorldPos, true);
    Starting = 1;
    PhaseTime = 0.0f;
    return StartUpdate(0.0f);
}

bool TShot::StartUpdate(float dt)
{
    (void)dt;
    if (StartEffect && (StartEffect->Finished || StartEffect->RefCount <= 1))
        Drop(StartEffect);
    if (Start.A == ShotKind::StartDock &&
        (Body || WEnd.A == ShotKind::EndTransport || (Weapon && Weapon->IsLauncher()))) {
        if (NetIsClient() || !Starting)
            return true;
        if (!Body)
            return false;
        if (Body->SObject::Enabled && Body->State.Docking == 0) {
            Starting = 0;
            if (WEnd.A == ShotKind::EndTransport) {
                Ship = nullptr;
                NoSDel = 1;
            }
            return Travelled ? true : StartTravel();
        }
        if (!Body->SObject::Enabled && Initialized && Ship)
            Body->DockOut(Ship, nullptr);
        return true;
    }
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
        Travelled = Travelling = 1;
        if (Hit && !Arrive())
            return false;
        return TravelUpdate(0.0f);
    }
    if (Body && (Travel.A == ShotKind::TravelMecha || Travel.A == ShotKind::TravelCraft)) {
        const int32_t k = WEnd.A;
        const int32_t value = k == ShotKind::EndDirect || k == ShotKind::EndArea ? 1 : 2;
        if (!NetIsClient() && Target &&
            (Travel.A == ShotKind::TravelMecha || (Weapon && Weapon->Mode == SquadCode::Close)))
            SetCraftTarget(Target, value);
        Travelled = Travelling = 1;
        return TravelUpdate(0.0f);
    }
    if (Travel.A == ShotKind::TravelRam) {
        StartPos = Ship ? Ship->Position() : StartPos;
        StartPosFixed = 1;
        RamRoll = (RandUnit() * 2.0f - 1.0f) * kPi;
    }
    if (Travel.A == ShotKind::TravelProjectile || Travel.A == ShotKind::TravelRam) {
        TravelTime = 0.0f;
        const float speed = Travel.B;
        const float d = Vec3Distance(GetStartPos(), GetTargetPos());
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
            if (ShieldOnLine(WorldPos, to, meet))
                BeamMeet = meet;
            PlaceBeam(WorldPos, to, BeamMeet);
        } else if (TravelEffect) {
            TravelEffect->WorldPos = WorldPos;
            TravelEffect->EndPos = to;
        }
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
        if (!Travelling && !Hit && !Ending)
            return Arrive();
        return true;
    }
    if (Travel.A == ShotKind::TravelProjectile || Travel.A == ShotKind::TravelRam) {
        TravelTime += dt;
        const Vec3 from = GetStartPos();
        const Vec3 to = GetTargetPos();
        const float f = TravelDur > 0.0f ? std::min(1.0f, TravelTime / TravelDur) : 1.0f;
        const Vec3 before = WorldPos;
        const Vec3 now = from + (to - from) * f;
        Vec3 stoppedAt{};
        bool stopped = false;
        if (dt > 0.0f)
            WVelocity = (now - before) / dt;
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
    if (Ending)
        return true;
    PhaseTime = 0.0f;
    const int32_t kind = WEnd.A;
    const Vec3 flight =
        Travel.A == ShotKind::TravelProjectile && !Vec3IsZero(WVelocity) ? Vec3Normalize(WVelocity) : GetDirection();
    const Vec3 aim = GetTargetPos();
    // 1. The end effect.
    if (WEnd.C != 0 && Travel.A != ShotKind::TravelMecha && SceneOf->Owner) {
        const Vec3 at = Hit || kind == ShotKind::EndDirect ? aim : WorldPos;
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
            const bool withDirection = Travel.A == ShotKind::TravelBeam || Travel.A == ShotKind::TravelProjectile;
            Target->ShotHit(this, &aim, withDirection ? &flight : nullptr);
        }
    } else if (kind == ShotKind::EndArea) {
        AreaDamage(SceneOf, this);
    } else if (kind == ShotKind::EndBoarding) {
        const int32_t race = Ship ? Ship->RaceIndex() : -1;
        if (Target && race >= 0 && race < RaceCount)
            Target->ShotByRaces[race] = SceneOf->Time;
    } else if (kind == ShotKind::EndBlind) {
        AreaBlind(SceneOf, this);
    }
    // 3. A ram that hit destroys the ramming ship.
    if (Travel.A == ShotKind::TravelRam && Hit && Ship) {
        if (Target)
            Ship->ExplosionDrift = Target->Velocity * 0.75f;
        Ship->DamageToMax();
        return false;
    }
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
        WorldPos = Body->WorldPos;
        if (kind != ShotKind::EndArea && Body->IsPlayerRace()) {
            RadioTime -= dt;
            if (RadioTime <= 0.0f) {
                // The radio chatter: one of the sounds 22..25 at the craft.
                if (SceneOf->Owner && SceneOf->Owner->Sounds)
                    SceneOf->Owner->Sounds->Play3D(WorldPos, 22, 25, 0.7f + 0.1f * VisualRandUnit());
                RadioTime = 5.0f + 5.0f * VisualRandUnit();
            }
        }
    }
    if (!StartUpdate(dt) || !TravelUpdate(dt) || !EndUpdate(dt) || !UpdateCancel(false)) {
        Finish();
        return;
    }
    if (!Starting && !Travelling && !Ending && !Cancelling)
        Finish();
}

// ---- the save record ------------------------------------------------------------------------------------------

void TShot::Write(OutFile& out, const char* indent) const
{
    auto id = [](const cScriptObject* o) { return o ? o->Id() : 0u; };
    out.Printf("\n%s%s\n", indent, "TSHOT");
    const std::string inner = std::string(indent) + "\t";
    const char* i = inner.c_str();
    out.Printf("%sShip 0x%08X\n", i, id(Ship));
    out.Printf("%sWeapon 0x%08X\n", i, id(Weapon));
    out.Printf("%sSubstance %u\n", i, unsigned(Substance));
    out.Printf("%sDamageShield %.9G\n", i, double(DamageShield));
    out.Printf("%sPenetrateShield %.9G\n", i, double(PenetrateShield));
    out.Printf("%sDamageHull %.9G\n", i, double(DamageHull));
    out.Printf("%sMaxHullDam %.9G\n", i, double(MaxHullDam));
    out.Printf("%sDamageEnergy %.9G\n", i, double(DamageEnergy));
    out.Printf("%sDamageDevice %.9G\n", i, double(DamageDevice));
    out.Printf("%sIonizeDevice %.9G\n", i, double(IonizeDevice));
    out.Printf("%sCrisisOut %.9G\n", i, double(CrisisOut));
    const ShotPhase* phases[] = {&Start, &Travel, &WEnd};
    const char* names[] = {"Start", "Travel", "WEnd"};
    for (int k = 0; k < 3; ++k) {
        out.Printf("%s%s ", i, names[k]);
        out.PrintHex(phases[k], sizeof(ShotPhase));
        out.Printf("\n");
    }
    out.Printf("%sTarget 0x%08X\n", i, id(Target));
    out.Printf("%sTargetDev 0x%08X\n", i, id(TargetDev));
    // Points and motions keep every digit: the loaded shot flies on exactly as the saved one would.
    auto vector = [&](const char* key, const Vec3& v) {
        out.Printf("%s%s %.9G %.9G %.9G\n", i, key, double(v.x), double(v.y), double(v.z));
    };
    vector("TargetPoint", TargetPoint);
    out.Printf("%sPrecision %.9G\n", i, double(Precision));
    if (Hit)
        out.Printf("%sHit\n", i);
    out.Printf("%sBody 0x%08X\n", i, id(Body));
    out.Printf("%sPrimWeapon 0x%08X\n", i, id(PrimWeapon));
    out.Printf("%sSecWeapon 0x%08X\n", i, id(SecWeapon));
    out.Printf("%sFlakWeapon 0x%08X\n", i, id(FlakWeapon));
    out.Printf("%sDamBonus %.9G\n", i, double(DamBonus));
    out.Printf("%sDamFact %.9G\n", i, double(DamFact));
    out.Printf("%sCount %u\n", i, Count);
    const std::pair<uint8_t, const char*> flags[] = {
        {FlakDisabled, "FlakDisabled"}, {Initialized, "Initialized"}, {NoSDel, "NoSDel"}, {TargetInced, "TargetInced"},
        {Starting, "Starting"},         {Travelling, "Travelling"},   {Ending, "Ending"}, {Cancelling, "Cancelling"},
        {Travelled, "Travelled"}};
    for (const auto& f : flags)
        if (f.first)
            out.Printf("%s%s\n", i, f.second);
    if (Cannon)
        out.Printf("%sCannon %u\n", i, unsigned(Cannon));
    if (BeamMid)
        out.Printf("%sBeamMid\n", i);
    out.Printf("%sTravelDur %.9G\n", i, double(TravelDur));
    out.Printf("%sTravelTime %.9G\n", i, double(TravelTime));
    vector("WVelocity", WVelocity);
    // Where the shot is (the next step measures its way from there) and the fixed point it left from.
    vector("WorldPos", WorldPos);
    if (StartPosFixed)
        vector("StartPos", StartPos);
    if (Intersected)
        out.Printf("%sIntersected\n", i);
    out.Printf("%sLastMode %d\n", i, int(LastMode));
    out.Printf("%sLastTarget 0x%08X\n", i, id(LastTarget));
    out.Printf("%sFightTime %.9G\n", i, double(FightTime));
    out.Printf("%sFlakTime %.9G\n", i, double(FlakTime));
    out.Printf("%sRadioTime %.9G\n", i, double(RadioTime));
    out.Printf("%sEND\n", indent);
}

namespace {

bool Is(const char* a, const char* b) { return StrICmp(a, b) == 0; }

float FiniteOr(InFile& in, float otherwise)
{
    const float v = in.ReadFloat();
    return std::isfinite(v) ? v : otherwise;
}

}  // namespace

void TShot::Read(InFile& in)
{
    char word[TokenBufferSize];
    for (;;) {
        in.ReadIdent(word, sizeof word, nullptr, true);
        if (!word[0] || Is(word, "END"))
            break;
        float* floats = nullptr;
        uint8_t* flag = nullptr;
        if (Is(word, "Ship")) {
            Ship = ReadShipArg(in, true);
        } else if (Is(word, "Weapon")) {
            Weapon = ReadWeaponArg(in, true);
        } else if (Is(word, "Substance")) {
            Substance = std::clamp(in.ReadInt(), 0, 3);
        } else if (Is(word, "DamageShield")) {
            floats = &DamageShield;
        } else if (Is(word, "PenetrateShield")) {
            floats = &PenetrateShield;
        } else if (Is(word, "DamageHull")) {
            floats = &DamageHull;
        } else if (Is(word, "MaxHullDam")) {
            floats = &MaxHullDam;
        } else if (Is(word, "DamageEnergy")) {
            floats = &DamageEnergy;
        } else if (Is(word, "DamageDevice")) {
            floats = &DamageDevice;
        } else if (Is(word, "IonizeDevice")) {
            floats = &IonizeDevice;
        } else if (Is(word, "CrisisOut")) {
            floats = &CrisisOut;
        } else if (Is(word, "Start") || Is(word, "Travel") || Is(word, "WEnd")) {
            ShotPhase& phase = Is(word, "Start") ? Start : Is(word, "Travel") ? Travel : WEnd;
            in.ReadHex(reinterpret_cast<uint8_t*>(&phase), sizeof(ShotPhase));
            if (!std::isfinite(phase.B) || !std::isfinite(phase.D))
                in.InputError("Invalid value");
        } else if (Is(word, "Target")) {
            Target = ReadShipArg(in, true);
        } else if (Is(word, "TargetDev")) {
            cScriptObject* o = ReadObjectArg(in, true);
            TargetDev = o ? o->AsDevice() : nullptr;
            if (o && !TargetDev)
                in.InputError("Not a device");
        } else if (Is(word, "Body")) {
            Body = ReadShipArg(in, true);
        } else if (Is(word, "LastTarget")) {
            LastTarget = ReadShipArg(in, true);
        } else if (Is(word, "PrimWeapon") || Is(word, "SecWeapon") || Is(word, "FlakWeapon")) {
            TWeapon* w = ReadWeaponArg(in, true);
            (Is(word, "PrimWeapon") ? PrimWeapon : Is(word, "SecWeapon") ? SecWeapon : FlakWeapon) = w;
        } else if (Is(word, "TargetPoint") || Is(word, "WVelocity") || Is(word, "WorldPos") || Is(word, "StartPos")) {
            Vec3 v{};
            in.ReadVector(&v.x, false, false);  // refuses values that are not finite
            if (Is(word, "TargetPoint")) {
                TargetPoint = v;
            } else if (Is(word, "WVelocity")) {
                WVelocity = v;
            } else if (Is(word, "WorldPos")) {
                WorldPos = v;
            } else {
                StartPos = v;
                StartPosFixed = 1;
            }
        } else if (Is(word, "Precision")) {
            floats = &Precision;
        } else if (Is(word, "DamBonus")) {
            floats = &DamBonus;
        } else if (Is(word, "DamFact")) {
            floats = &DamFact;
        } else if (Is(word, "TravelDur")) {
            floats = &TravelDur;
        } else if (Is(word, "TravelTime")) {
            floats = &TravelTime;
        } else if (Is(word, "FightTime")) {
            floats = &FightTime;
        } else if (Is(word, "FlakTime")) {
            floats = &FlakTime;
        } else if (Is(word, "RadioTime")) {
            floats = &RadioTime;
        } else if (Is(word, "Count")) {
            Count = uint32_t(std::max(0, in.ReadInt()));
        } else if (Is(word, "LastMode")) {
            LastMode = in.ReadInt();
        } else if (Is(word, "Hit")) {
            flag = &Hit;
        } else if (Is(word, "FlakDisabled")) {
            flag = &FlakDisabled;
        } else if (Is(word, "Cancelling")) {
            flag = &Cancelling;
        } else if (Is(word, "Initialized")) {
            flag = &Initialized;
        } else if (Is(word, "NoSDel")) {
            flag = &NoSDel;
        } else if (Is(word, "TargetInced")) {
            flag = &TargetInced;
        } else if (Is(word, "Starting")) {
            flag = &Starting;
        } else if (Is(word, "Travelling")) {
            flag = &Travelling;
        } else if (Is(word, "Ending")) {
            flag = &Ending;
        } else if (Is(word, "Travelled")) {
            flag = &Travelled;
        } else if (Is(word, "BeamMid")) {
            flag = &BeamMid;
        } else if (Is(word, "Intersected")) {
            flag = &Intersected;
        } else if (Is(word, "Cannon")) {
            if (!Weapon)
                in.InputError("No weapon");
            const int32_t n = in.ReadInt();
            if (n < 1 || n > Weapon->CannonCount)
                in.InputError("Invalid cannon index");
            Cannon = n;
        } else {
            in.InputError("Invalid keyword");
        }
        if (floats)
            *floats = FiniteOr(in, 0.0f);
        if (flag)
            *flag = 1;
    }
    // A shot that counted in its target's count counts again; it joins its weapon's shots.
    if (TargetInced && Target)
        ++Target->Targeted;
    else
        TargetInced = 0;
    if (Weapon)
        Weapon->Shots.Append(this);
    // A craft takes this shot as its carrier shot; a craft of another shot is refused.
    if (Body) {
        if (Body->CarrierShot && Body->CarrierShot != this)
            in.InputError("Craft of another shot");
        Body->CarrierShot = this;
        Body->CraftKind = WEnd.A;
        // The craft keeps the launcher mode it last took: its weapons' nodes are switched as that mode
        // switched them (a craft made again has them on), and its point-defence weapon stays as the
        // craft's own block switched it. Taking the mode afresh would pick new targets and the battle
        // would go on otherwise than it would have.
        if (LastMode >= 0)
            SwitchCraftWeapons(LastMode, false);
    } else if (Starting) {
        Starting = 0;
        StartPhase();
    }
}

TShot* TShot::ReadFromScene(TScene* scene, InFile& in)
{
    TShotPool* pool = ShotPoolOf(scene);
    if (!pool)
        return nullptr;
    TShot* shot = pool->Get();
    if (!shot->AttachToScene(scene)) {
        pool->Put(shot);
        return nullptr;
    }
    shot->Read(in);
    return shot;
}
