// The shot's launch: the checks, the precision, the hit roll, the device choice and the aim point, the
// bookkeeping, and the launch message a client receives.
#include "basic/math/scalar.h"
#include "tactical/device/tshot.h"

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

// The mission's statistics count the player's rounds as the own ship panel names its weapon: the rounds
// of a torpedo weapon as torpedoes and those of a missile launcher as missiles, however they fly (the
// data set's shard launcher fires its missiles as projectiles). The rounds of any other weapon count
// by their flight: a projectile as a torpedo, a mecha bomb of an area weapon as a missile.
void CountLaunch(TScene* scene, const UDeviceType& type, int32_t travelKind, int32_t n)
{
    auto* stats = scene ? static_cast<MissionStatistics*>(scene->CampaignStatistics) : nullptr;
    if (!stats)
        return;
    switch (type.RoundsFired()) {
    case UDeviceType::Rounds::Torpedoes: stats->FiredTorpedoes += n; return;
    case UDeviceType::Rounds::Missiles: stats->FiredMissiles += n; return;
    case UDeviceType::Rounds::None: break;
    }
    if (travelKind == ShotKind::TravelProjectile)
        stats->FiredTorpedoes += n;
    else if (travelKind == ShotKind::TravelMecha && type.Weapon.End.A == ShotKind::EndArea)
        stats->FiredMissiles += n;
}

}  // namespace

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
        // 1. Reserve energy: a ship short of it cannot launch. It is drawn only once the shot is on its
        // way (below): a launch refused by a later check (out of reach, no line of fire, no arc) costs
        // nothing, as the weapon, still charged, tries again on every energy tick.
        if (w.ReserveCons > 0.0f && ship->Energy.ReserveTotal < w.ReserveCons)
            return false;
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
                const Vec3 toShooter = ShipLocalPoint(Target, ship->Position());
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
                const Vec3 shooterLocal = ShipLocalPoint(Target, ship->Position());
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
    // The launch happens: the reserve it needs is drawn now (a client's replay draws none).
    if (!message && w.ReserveCons > 0.0f)
        ship->DrawReserve(w.ReserveCons);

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
        CountLaunch(SceneOf, type, Travel.A, n);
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
