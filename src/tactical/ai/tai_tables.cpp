// The numeric tables of an AI unit, rebuilt every condition turn: the countermeasures the ship holds
// against each opponent, the damage each listed gun can expect to deal to each opponent at the close
// and medium range classes, the damage the ship deals within its weapon energy, and the hostile
// squadrons around it. The decision makers choose targets and judge dangers from them.
#include <algorithm>
#include <cmath>

#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/hit_chance_table.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Every device the unit listed, in list order.
template <typename F> void ForListed(const TAIUnit& u, F&& f)
{
    // The weapon, engine and other lists are passed on without a null test, so each must hold
    // valid devices up to its count. Only the shield may be absent.
    for (int32_t i = 0; i < u.WeaponCount; ++i)
        f(u.Weapons[i]);
    if (u.Shield)
        f(u.Shield);
    for (int32_t i = 0; i < u.EngineCount; ++i)
        f(u.Engines[i]);
    for (int32_t i = 0; i < u.OtherCount; ++i)
        f(u.Others[i]);
}

// The squadron type slot of a craft kind (0: not counted).
int32_t SquadronSlot(int32_t kind)
{
    // Slots 1 to 4 are columns of the Squadrons table, whose column 0 holds the row's total. A
    // kind that maps to 0 must therefore be skipped by the caller, or it would be added to the
    // total twice.
    switch (kind) {
    case 3: return 1;
    case 4:
    case 8: return 2;
    case 5: return 3;
    case 6: return 4;
    default: return 0;
    }
}

// The part of a hit that passes a shield of strength b: none below the energy system's shield limit,
// all from 1 on.
float Penetration(const WeaponFields& f, float b)
{
    // The strength b is a divisor here, so callers test it against 0.001 first. A PenetrateShield
    // of 30 against a strength of 40 gives 0.75. Against 100 it gives 0.3, which becomes 0 if the
    // shield limit is 0.5.
    const float shieldLimit = TheUniverse ? TheUniverse->EnergySystem.ShieldLimit : 0.0f;
    const float d = f.PenetrateShield / b;
    return d < shieldLimit ? 0.0f : std::min(d, 1.0f);
}

// The length of the segment from a to b inside the sphere around c of radius r.
float LengthInside(const Vec3& a, const Vec3& b, const Vec3& c, float r)
{
    // Solves for the two distances along the line at which it crosses the sphere, then cuts both
    // to the segment. From (0,0,0) to (10,0,0) with a sphere at (12,0,0) of radius 5, bq is -12,
    // cq 119 and disc 25. The crossings are at 7 and 17, the second is cut to 10, and 3 is
    // returned.
    const Vec3 d = b - a;
    const float len = Vec3Length(d);
    // A segment without length has no direction, and the division below would fail on it. The
    // negated comparisons also turn away NaN.
    if (!(len > 0.0f) || !(r > 0.0f))
        return 0.0f;
    const Vec3 u = d * (1.0f / len);
    const Vec3 m = a - c;
    const float bq = Vec3Dot(m, u);
    const float cq = Vec3Dot(m, m) - r * r;
    const float disc = bq * bq - cq;
    // The line misses the sphere or only touches it.
    if (disc <= 0.0f)
        return 0.0f;
    const float s = std::sqrt(disc);
    // When the sphere lies wholly behind the start or beyond the end, both crossings are clamped
    // to the same end and the length comes out as 0.
    const float t0 = std::clamp(-bq - s, 0.0f, len), t1 = std::clamp(-bq + s, 0.0f, len);
    return t1 - t0;
}

// A craft class's speed: its "Velocity" times the "VelocityFactor" of the first engine among its
// default devices.
float CraftVelocity(const UShipClass& craft)
{
    // The search stops at the first engine; further engines add nothing. A class without one keeps
    // its plain Velocity. TheUniverse must be set, which EvaluateLaunchers checks before any call.
    for (int32_t i = 0; i < craft.DefDeviceCount; ++i) {
        const UDeviceType* d = TheUniverse->DeviceType(craft.DefDevices[i].Type);
        if (d && d->Category == DeviceEngine)
            return craft.Velocity * d->Engine.VelocityFactor;
    }
    return craft.Velocity;
}

// The seconds a weapon needs to fire a count of shots at its charge rate, times four.
float StayFor(const UDeviceType& type, float count, float period)
{
    const WeaponFields& f = type.Weapon;
    // With 12 rounds, a Charge of 3, an EnergyIn of 1.5 and a period of 2, the result is 12 / 3 *
    // 1.5 * 2 * 4 = 48. A weapon without Charge gives 0, and as EvaluateSquadron takes the minimum
    // over the weapons, that 0 becomes the whole squadron's stay.
    return f.Charge > 0.0f ? count / f.Charge * type.EnergyIn * period * 4.0f : 0.0f;
}

// A craft weapon that counts for a squadron's stay and ammunition: a weapon that uses ammunition and
// is no flak.
bool CountsForStay(const UDeviceType* type)
{
    return type && type->Category == DeviceWeapon && type->Weapon.CountDec != 0 && !type->Weapon.Purpose[5];
}

}  // namespace

// Scales one weapon's damage by p, which callers use in different ways: a hit chance for guns, a
// falloff with distance for blasts, and a number of hits for squadrons, so it may exceed 1. With
// allPurposes false, a kind of damage is filled only if the weapon has the matching purpose.
void TAIUnit::DamageVector(const UDeviceType* type, const TAIUnit& o, float p, bool allPurposes,
                           float out[DamageKinds]) const
{
    // Cleared before any test, so callers may pass an uninitialised array and still read zeros
    // after an early return.
    out[DamageDrain] = out[DamageHull] = out[DamageDevice] = 0.0f;
    if (!type || !o.Ship || !(type->EnergyIn > 0.0f) || !(p > 0.0f))
        return;
    const WeaponFields& f = type->Weapon;
    const TShip* ship = o.Ship;
    const UShip* hull = ship->UShipPtr;
    const float charge = f.Charge / type->EnergyIn * p;
    // A Substance outside 1 to 3 meets no shield: b stays 0 and the full hit reaches the armour.
    // The strengths come from the opponent's last Recalc.
    const float b = f.Substance >= 1 && f.Substance <= 3 ? o.ShieldBySubstance[f.Substance] : 0.0f;
    float d = 1.0f;
    // A shield this weak counts as down, which also keeps the division in Penetration away from
    // zero.
    if (b > 0.001f) {
        d = Penetration(f, b);
        // The drain is estimated only when the opponent's devices are known, since its shield's
        // protection is read from them. Unlike the hull and device damage, it is not reduced by
        // the penetrating part d.
        if ((allPurposes || f.Purpose[1]) && o.DevicesKnown) {
            float protect = 0.0f;
            const TDevice* shield = ship->ShieldDevice;
            if (shield && shield->Type() && shield->UDev && shield->UDev->ShieldComponents[5])
                protect = shield->Type()->Shield.IntegrityProtect * ship->ShieldLevel;
            out[DamageDrain] = std::max(0.0f, charge * (f.DamageShield - protect));
        }
    }
    const float armour = hull ? hull->Armor : 0.0f;
    const float devArmour = hull ? hull->DevArmor : 0.0f;
    // Armour is taken off after the shield has reduced the hit. With d 0.5, DamageHull 40, armour
    // 8 and charge 2, the result is 2 * (20 - 8) = 24. Armour of 20 or more gives 0, never a
    // negative damage that would lower a sum.
    if (allPurposes || f.Purpose[2])
        out[DamageHull] = std::max(0.0f, charge * (d * f.DamageHull - armour));
    if (allPurposes || f.Purpose[3])
        out[DamageDevice] = std::max(0.0f, charge * (d * f.DamageDevice - devArmour) * f.DeviceHitChance);
}

// Sums the flak weapons' expected hull damage against one target type and turns it into a rate by
// dividing by the energy period. Exposure multiplies this by seconds of flight, and
// EvaluateSquadron uses it for the stay at the target.
float TAIUnit::FlakStrength(int32_t targetType) const
{
    // Unknown devices count as very strong flak, so routes past such a unit look costly instead of
    // free. This test comes first and holds whatever the target type is.
    if (!DevicesKnown)
        return 1000.0f;
    const float period = TheUniverse ? TheUniverse->EnergySystem.Period : 0.0f;
    if (!TheUniverse || !(period > 0.0f) || targetType < 0 || targetType >= TargetTypeCount)
        return 0.0f;
    float sum = 0.0f;
    for (int32_t w = 0; w < WeaponCount; ++w) {
        const UDeviceType* type = Weapons[w]->Type();
        if (!type || !type->Weapon.Purpose[5] || !(type->EnergyIn > 0.0f))
            continue;
        const int32_t cat = type->Weapon.HitChanceCat;
        // A category outside the table gives a chance of 0, so the weapon adds nothing and the
        // array is not read out of bounds.
        const float chance =
            cat >= 0 && cat < HitChanceCategoryCount ? TheUniverse->HitChances[cat].Chance[targetType][2] : 0.0f;
        sum += type->Weapon.Charge / type->EnergyIn * chance * type->Weapon.DamageHull;
    }
    // The hostile squadrons at range class 2 of this unit share its flak, each adding half a part
    // to the divisor. A sum of 12 with a period of 2 gives 6 with none there and 3 with two. The
    // count is the one from this unit's own last BuildTables.
    return sum / period / (1.0f + 0.5f * float(Squadrons[2][0]));
}

// For each hostile unit, the time spent within its flak radius times its strength is added up. A
// stretch of 300 at speed 60 takes 5 seconds, and a strength of 4 then costs 20. Where spheres
// overlap, both units count in full. Callers divide the result by a hull to get a fraction lost.
float TAIUnit::Exposure(const Vec3& from, const Vec3& to, int32_t targetType, float speed) const
{
    if (!RaceAI || !(speed > 0.0f) || !TheUniverse)
        return 0.0f;
    const float radius = TheUniverse->Cats.Ranges[2].Upper;
    float sum = 0.0f;
    for (int32_t i = 1; i < UnitSlots; ++i) {
        const TAIUnit* u = RaceAI->Units[i];
        if (!u || !u->Ship || RaceAI->RelationTo(u->Ship->RaceIndex()) != RelationHostile)
            continue;
        const float inside = LengthInside(from, to, u->Ship->Position(), radius);
        if (inside > 0.0f)
            sum += inside / speed * u->FlakStrength(targetType);
    }
    return sum;
}

// The short estimate for launchers whose shots do not end as fighters: only ammunition, speed,
// hull and the flight to each hostile are filled. Attackable and the gains keep the values
// EvaluateLaunchers reset them to. That method has also checked Ship, RaceAI and TheUniverse,
// which are used here without a test.
void TAIUnit::EstimateSquadron(int32_t w, const TWeapon& launcher, const UDeviceType& type)
{
    TAILauncher& rec = Launchers[w];
    rec.Ammo = launcher.GetAmmoCount();
    const UShipClass* craft = TheUniverse->ShipClass(type.Weapon.Travel.C);
    if (!craft)
        return;
    // The craft's speed with its class's first engine, and its hull.
    float factor = 1.0f;
    for (int32_t i = 0; i < craft->DefDeviceCount; ++i) {
        const UDeviceType* d = TheUniverse->DeviceType(craft->DefDevices[i].Type);
        if (d && d->Category == DeviceEngine) {
            factor = d->Engine.VelocityFactor;
            break;
        }
    }
    rec.Velocity = craft->Velocity * factor;
    rec.MaxHull = craft->HPmax;
    // Both values are divisors below.
    if (!(rec.Velocity > 0.0f) || !(rec.MaxHull > 0.0f))
        return;
    // The flight to each hostile unit: its time and the part of the hull the flak on the way takes.
    for (int32_t j = 1; j < UnitSlots; ++j) {
        const TAIUnit* target = RaceAI->Units[j];
        if (!target || target->Mode != UnitHostile || !target->Ship)
            continue;
        TAILauncherEval& e = Evals[w][j];
        e.TravelTime = Vec3Distance(Ship->Position(), target->Ship->Position()) / rec.Velocity;
        // A fraction of one craft's hull: at 1 the flak on the way would take all of it.
        e.TravelLoss =
            Exposure(Ship->Position(), target->Ship->Position(), craft->TargetType, rec.Velocity) / rec.MaxHull;
    }
}

// Resets all launcher records, then sends each loaded weapon down one of three paths: the squadron
// evaluation, the short launcher estimate, or the blast estimate for missiles below. FlakStrength
// reads Squadrons, so BuildTables counts these before calling here.
void TAIUnit::EvaluateLaunchers()
{
    // Reset before the early return, so a unit that has become inactive does not keep last turn's
    // targets.
    for (TAILauncher& l : Launchers)
        l = TAILauncher{};
    for (auto& row : Evals)
        for (TAILauncherEval& e : row)
            e = TAILauncherEval{};
    if (!Active || !Ship || !RaceAI || !TheUniverse)
        return;
    const AISystem& ai = TheUniverse->AI;
    const EnergySystemDef& energy = TheUniverse->EnergySystem;
    // The mean of the two area amounts, used as the expected number of area hits: 2 and 4 give 3.
    const float m = float(energy.AreaRndAmount[0] + energy.AreaRndAmount[1]) * 0.5f;
    for (int32_t w = 0; w < WeaponCount; ++w) {
        const TWeapon* weapon = Weapons[w]->AsWeapon();
        const UDeviceType* type = Weapons[w]->Type();
        if (!weapon || !type || weapon->GetAmmoCount() == 0)
            continue;
        // Tested before IsLauncher, so a weapon that meets both conditions gets the full squadron
        // evaluation.
        if (type->Weapon.End.A == ShotKind::EndFighter) {
            EvaluateSquadron(w);
            continue;
        }
        if (weapon->IsLauncher()) {
            EstimateSquadron(w, *weapon, *type);
            continue;
        }
        if (type->Weapon.End.A != 3)
            continue;
        const WeaponFields& f = type->Weapon;
        TAILauncher& rec = Launchers[w];
        rec.Ammo = weapon->GetAmmoCount();
        // 5. A missile that flies as a craft: the craft class's speed and hull.
        const bool crafted = f.Travel.A == 3;
        const UShipClass* craft = crafted ? TheUniverse->ShipClass(f.Travel.C) : nullptr;
        int32_t craftType = 0;
        if (craft) {
            rec.Velocity = CraftVelocity(*craft);
            rec.MaxHull = craft->HPmax;
            craftType = craft->TargetType;
        }
        const float blast = f.End.B;
        // 6. Each hostile unit as a target.
        for (int32_t j = 1; j < UnitSlots; ++j) {
            const TAIUnit* target = RaceAI->Units[j];
            if (!target || target->Mode != UnitHostile || !target->Ship)
                continue;
            TAILauncherEval& e = Evals[w][j];
            // Only missiles that fly as crafts have a travel time and can be shot at on the way.
            // The others go straight to the blast estimate.
            if (crafted) {
                if (!(rec.Velocity > 0.0f) || !(rec.MaxHull > 0.0f))
                    continue;
                const float dist = Vec3Distance(Ship->Position(), target->Ship->Position());
                e.TravelTime = dist / rec.Velocity;
                e.TravelLoss =
                    Exposure(Ship->Position(), target->Ship->Position(), craftType, rec.Velocity) / rec.MaxHull;
                // Too much of the missile would be lost on the way, so the target is left without
                // gains and is not marked attackable.
                if (e.TravelLoss > ai.MissileHPLimit)
                    continue;
            }
            // The blast around the target: enemies in it are the gain, own and friendly ships the loss.
            for (int32_t i = 1; i < UnitSlots; ++i) {
                const TAIUnit* u = RaceAI->Units[i];
                if (!u || !u->Ship)
                    continue;
                // Distance is measured in blast radii and raised to at least 1, so a unit within
                // the radius takes the full hit and one outside takes the inverse square. At 2
                // radii that is 0.25; beyond about 3.2 radii it falls below 0.1 and is ignored.
                float x = blast > 0.0f ? Vec3Distance(target->Ship->Position(), u->Ship->Position()) / blast : 1.0f;
                x = std::max(x, 1.0f);
                const float hit = 1.0f / (x * x);
                if (hit < 0.1f)
                    continue;
                float v[DamageKinds];
                DamageVector(type, *u, hit, true, v);
                // Only hull and device damage are multiplied by the area hits; the drain is taken
                // once.
                v[DamageHull] *= m;
                v[DamageDevice] *= m;
                // Units that are neither own, friendly nor hostile count on neither side.
                float* sink = u->Mode == UnitOwn || u->Mode == UnitFriendly ? e.Loss
                              : u->Mode == UnitHostile                      ? e.Gain
                                                                            : nullptr;
                if (sink)
                    for (int32_t k = 0; k < DamageKinds; ++k)
                        sink[k] += v[k];
            }
            // The yardstick for the ratios below: the damage to the target alone, less its armour
            // but without its shield. Gain and Loss do take shields into account through
            // DamageVector.
            const UShip* hull = target->Ship->UShipPtr;
            e.MGain[DamageDrain] = f.DamageShield;
            e.MGain[DamageHull] = std::max(0.0f, m * (f.DamageHull - (hull ? hull->Armor : 0.0f)));
            e.MGain[DamageDevice] =
                std::max(0.0f, m * (f.DamageDevice - (hull ? hull->DevArmor : 0.0f)) * f.DeviceHitChance);
            bool lossTooHigh = false, gainEnough = false;
            for (int32_t k = 0; k < DamageKinds; ++k) {
                // The floor keeps the ratio finite for a kind of damage the missile does not do.
                const float g = std::max(e.MGain[k], 0.001f);
                // One kind of damage with too high a loss forbids the shot, while one kind with
                // enough gain is sufficient. With an MGain of 50, a Gain of 120 and a Loss of 20,
                // the ratios are 2.4 and 0.4; limits of 2 and 0.5 would allow it.
                lossTooHigh = lossTooHigh || e.Loss[k] / g > ai.MissileLossLimit;
                gainEnough = gainEnough || e.Gain[k] / g >= ai.MissileGainLimit;
            }
            e.Attackable = !lossTooHigh && gainEnough;
        }
    }
}

// Fills CM and ShieldBySubstance, which other units read from this one when they estimate damage
// to it. All units should therefore have been recalculated before any of them runs BuildTables, or
// the estimates mix old and new values.
void TAIUnit::Recalc()
{
    std::fill(&CM[0][0], &CM[0][0] + UnitSlots * GunClasses, 0.0f);
    if (Active && RaceAI && Ship) {
        for (int32_t j = 1; j < UnitSlots; ++j) {
            const TAIUnit* o = Opponents[j] ? RaceAI->Units[j] : nullptr;
            if (!o)
                continue;
            ForListed(*this, [&](const TDevice* d) {
                const UDeviceType* type = d->Type();
                if (!type || !d->IsActive())
                    return;
                // The two gun classes stand for range classes 2 and 3, the same offset that
                // BuildDamageTable uses when it asks for the hit chance.
                float v[GunClasses] = {type->CM[2], type->CM[3]};
                // A shield's countermeasures work only while it is raised, and in proportion to
                // its level.
                if (d->Category == DeviceShield) {
                    if (!Ship->ShieldRaised())
                        return;
                    v[0] *= Ship->ShieldLevel;
                    v[1] *= Ship->ShieldLevel;
                }
                // The opponent's switched-on devices counter this device's type.
                ForListed(*o, [&](const TDevice* a) {
                    const UDeviceType* counter = a->Type();
                    // The Id indexes the counter table, so it is checked against the table's range
                    // first.
                    if (counter && a->IsActive() && type->Id > 0 && type->Id < DeviceTypeCount)
                        for (float& x : v)
                            x -= counter->Support.CCM[type->Id];
                });
                // What remains is judged device by device. A value of 10 countered by 12 adds
                // nothing, instead of taking 2 away from what the other devices hold.
                for (int32_t c = 0; c < GunClasses; ++c)
                    if (v[c] > 0.0f)
                        CM[j][c] += v[c];
            });
        }
    }
    // Runs for inactive units too, because others may still aim at them. Without a ship the
    // strengths are 0.
    for (int32_t s = 1; s <= 3; ++s)
        ShieldBySubstance[s] = Ship ? Ship->ShieldStrength(s) : 0.0f;
}

// The steps build on each other: the rates need the damage table and the energy budget, and the
// launchers need the squadron counts. CM and the shield strengths must already be there from
// Recalc.
void TAIUnit::BuildTables()
{
    // 1. Hostile squadrons around the ship.
    std::fill(&Squadrons[0][0], &Squadrons[0][0] + 6 * 5, 0);
    if (Scene && Ship)
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
            if (!s->CarrierShot || !s->SObject::Enabled || s->State.Condition >= 2 || s->State.Launching ||
                !Ship->IsEnemyOf(s))
                continue;
            const int32_t slot = SquadronSlot(s->CraftKind);
            if (slot == 0)
                continue;
            // Clamped because it is used as a row index; row 0 stays empty. Each squadron craft is
            // counted in its type's column and in the total that FlakStrength reads.
            const int32_t c = std::clamp(Ship->RangeCategoryTo(s), 1, 5);
            ++Squadrons[c][slot];
            ++Squadrons[c][0];
        }
    std::fill(&Damage[0][0][0][0], &Damage[0][0][0][0] + UnitMaxWeapons * UnitSlots * GunClasses * DamageKinds, 0.0f);
    std::fill(&Usable[0][0], &Usable[0][0] + UnitMaxWeapons * GunClasses, uint8_t(0));
    std::fill(&DamageRate[0][0][0], &DamageRate[0][0][0] + UnitSlots * GunClasses * DamageKinds, 0.0f);
    std::fill(&AmmoRate[0][0][0], &AmmoRate[0][0][0] + UnitSlots * GunClasses * DamageKinds, 0.0f);
    WeaponBudget = 0.0f;
    // The tables are cleared above this test, so an inactive unit shows no damage and no budget
    // instead of old figures.
    if (!Active || !Ship || !RaceAI)
        return;
    // 2. The damage table.
    TShip* fireTarget = DecisionMaker && DecisionMaker->Command.FireActive ? DecisionMaker->Command.FireTo : nullptr;
    BuildDamageTable(fireTarget);
    // 3. The weapon energy budget.
    WeaponBudget = Ship->GroupAvailableEnergy(DeviceWeapon);
    // 4. The damage within the budget.
    BuildDamageRates();
    // 5.-6. The launchers.
    EvaluateLaunchers();
}

// Fills Damage only for weapons with End.A equal to 1 that are no flak. Opponents are covered, and
// also the ship the decision maker has ordered fire on, even if it is not listed as an opponent.
void TAIUnit::BuildDamageTable(TShip* fireTarget)
{
    // Index 0 means no target, as the unit loops begin at 1.
    const int32_t targetIndex = fireTarget ? fireTarget->AIUnitIndex : 0;
    for (int32_t w = 0; w < WeaponCount; ++w) {
        const TDevice* weapon = Weapons[w];
        const UDeviceType* type = weapon->Type();
        if (!type || type->Weapon.End.A != 1 || type->Weapon.Purpose[5])
            continue;
        // A weapon that needs ammunition and has none stays unusable, which keeps it out of the
        // damage rates.
        if (type->Weapon.CountDec != 0 && !(weapon->UDev && weapon->UDev->Count > 0))
            continue;
        const WeaponFields& f = type->Weapon;
        Usable[w][0] = Usable[w][1] = 1;
        if (!(type->EnergyIn > 0.0f))
            continue;
        for (int32_t j = 1; j < UnitSlots; ++j) {
            const TAIUnit* o = RaceAI->Units[j];
            const bool target = j == targetIndex && DecisionMaker;
            if (!o || !o->Ship || (!Opponents[j] && !target))
                continue;
            const TShip* ship = o->Ship;
            for (int32_t c = 0; c < GunClasses; ++c) {
                // The target's CM row for this unit is subtracted from the base hit chance: 0.6
                // against countermeasures of 0.25 leaves 0.35. At zero or less the entry keeps its
                // cleared 0.
                const float p = ship->BaseHitChance(f.HitChanceCat, c + 2) - o->CM[Index][c];
                if (!(p > 0.0f))
                    continue;
                float* out = Damage[w][j][c];
                DamageVector(type, *o, p, false, out);
                // The fire order's target with a shield also loses the energy the hits drain.
                const float b = f.Substance >= 1 && f.Substance <= 3 ? o->ShieldBySubstance[f.Substance] : 0.0f;
                if (target && f.Purpose[1] && b > 0.001f)
                    out[DamageDrain] += f.Charge / type->EnergyIn * p * Penetration(f, b) * f.DamageEnergy;
            }
        }
    }
}

// For every opponent, range class and damage kind, picks the strongest weapons the budget can
// charge and sums their damage.
void TAIUnit::BuildDamageRates()
{
    int32_t order[UnitMaxWeapons];
    // The weapon list never holds more than its table.
    const int32_t weapons = std::min(WeaponCount, UnitMaxWeapons);
    for (int32_t j = 1; j < UnitSlots; ++j) {
        if (!Opponents[j])
            continue;
        for (int32_t c = 0; c < GunClasses; ++c)
            for (int32_t k = 0; k < DamageKinds; ++k) {
                // The weapons that do this damage, highest value first; an equal value keeps its list
                // order (each weapon goes in behind every one of at least its value).
                int32_t n = 0;
                for (int32_t w = 0; w < weapons; ++w) {
                    const float value = Damage[w][j][c][k];
                    if (!Usable[w][c] || !(value > 0.0f))
                        continue;
                    int32_t at = n++;
                    for (; at > 0 && Damage[order[at - 1]][j][c][k] < value; --at)
                        order[at] = order[at - 1];
                    order[at] = w;
                }
                // The budget starts anew for each cell, as if all the energy went to that one
                // opponent, range and kind. Cells are alternatives and must not be added together.
                float budget = WeaponBudget;
                for (int32_t i = 0; i < n; ++i) {
                    const UDeviceType* type = Weapons[order[i]]->Type();
                    budget -= type->Weapon.Charge;
                    // The count ends at the first weapon that does not fit; cheaper ones behind it
                    // are not tried. With a budget of 100 and charges of 60, 50 and 30, only the
                    // first counts. A budget used up to exactly 0 still fits.
                    if (budget < 0.0f)
                        break;
                    DamageRate[j][c][k] += Damage[order[i]][j][c][k];
                    if (type->Weapon.CountDec != 0 && type->EnergyIn > 0.0f) {
                        // The ammunition rate uses the weapon's plain damage, without hit chance,
                        // shield or armour, so it can be higher than the DamageRate beside it.
                        const float base = k == DamageDrain  ? type->Weapon.DamageShield
                                           : k == DamageHull ? type->Weapon.DamageHull
                                                             : type->Weapon.DamageDevice;
                        AmmoRate[j][c][k] += base / type->EnergyIn * type->Weapon.Charge;
                    }
                }
            }
    }
}

// Gathers the state of the whole squadron, in the bay and in space, then weighs for each hostile
// the losses of flight, stay and return against the time its crafts could fight there.
// EvaluateLaunchers has already made sure that the weapon, its type, RaceAI and TheUniverse exist.
void TAIUnit::EvaluateSquadron(int32_t w)
{
    TWeapon* weapon = Weapons[w]->AsWeapon();
    const UDeviceType* type = Weapons[w]->Type();
    const UShipClass* craft = TheUniverse->ShipClass(type->Weapon.Travel.C);
    const int32_t count = weapon->GetAmmoCount();
    if (!craft || count == 0)
        return;
    const AISystem& ai = TheUniverse->AI;
    const float period = TheUniverse->EnergySystem.Period;
    const float hp = craft->HPmax;
    TAILauncher& rec = Launchers[w];
    rec.Velocity = CraftVelocity(*craft);
    // The unit the squadron is free for: its own while home, the attacked ship's while attacking.
    if (weapon->Mode == SquadCode::Home) {
        rec.AttackState = this;
    } else if (weapon->Mode == SquadCode::Attack && weapon->Target && weapon->Target->AsShip()) {
        const int32_t i = weapon->Target->AsShip()->AIUnitIndex;
        rec.AttackState = i >= 1 && i < UnitSlots ? RaceAI->Units[i] : nullptr;
    }
    // The crafts in the bay sit at the carrier and are whole; those out in space count where they are.
    const int32_t bay = weapon->Ammo();
    Vec3 sum = Ship->Position() * float(bay);
    rec.Hull = float(bay) * hp;
    // The limit is only the starting value; the weapon that runs dry first sets the stay.
    rec.IdealStay = ai.BomberStayLimit;
    for (int32_t i = 0; i < craft->DefDeviceCount; ++i) {
        const UDeviceType* d = TheUniverse->DeviceType(craft->DefDevices[i].Type);
        if (!CountsForStay(d))
            continue;
        rec.Ammo += bay * craft->DefDevices[i].Count;
        rec.IdealStay = std::min(rec.IdealStay, StayFor(*d, float(craft->DefDevices[i].Count), period));
    }
    // Must follow the loop above, so that it starts from the full load's stay. The crafts in space
    // then lower it by the rounds they have left.
    rec.EffectiveStay = rec.IdealStay;
    for (const TShot* s = weapon->Shots.First; s; s = s->Next) {
        const TShip* c = s->Body;
        if (!c)
            continue;
        // A craft whose body is not enabled is counted at the carrier's position.
        sum += c->SObject::Enabled ? c->Position() : Ship->Position();
        // A single craft that is not yet attacking, or is out while the squadron is not in attack
        // mode, makes the whole squadron count as not free.
        if (weapon->Mode != SquadCode::Attack || c->State.RBehavCount < 2)
            rec.AttackState = nullptr;
        rec.Hull += hp - (c->UShipPtr ? c->UShipPtr->HullDamage : 0.0f);
        for (const TDevice* d = c->Devices.First; d; d = d->Next) {
            const UDeviceType* dt = d->Type();
            if (!CountsForStay(dt) || !d->UDev)
                continue;
            rec.Ammo += d->UDev->Count;
            rec.EffectiveStay = std::min(rec.EffectiveStay, StayFor(*dt, float(d->UDev->Count), period));
        }
    }
    // The sum holds one position per craft in the bay and in space, so count must cover the same
    // crafts for this to be their mean.
    rec.MeanPosition = sum * (1.0f / float(count));
    // The hull of a full squadron, not of the crafts left, so the losses below and rec.Hull are
    // fractions of the same whole.
    rec.MaxHull = float(weapon->UDev ? weapon->UDev->FullCount : 0) * hp;
    if (!(rec.Velocity > 0.0f) || !(rec.MaxHull > 0.0f) || !(rec.IdealStay > 0.0f))
        return;
    const int32_t craftType = craft->TargetType;
    for (int32_t j = 1; j < UnitSlots; ++j) {
        const TAIUnit* target = RaceAI->Units[j];
        if (!target || target->Mode != UnitHostile || !target->Ship)
            continue;
        const int32_t c = Index >= 1 && Scene ? Scene->DistanceCategory[Index][j] : Ship->RangeCategoryTo(target->Ship);
        // Targets outside range classes 2 to 4 keep their reset evaluation.
        if (c < 2 || c > 4)
            continue;
        TAILauncherEval& e = Evals[w][j];
        const Vec3 at = target->Ship->Position();
        e.TravelTime = Vec3Distance(rec.MeanPosition, at) / rec.Velocity;
        // The way out starts where the crafts are now, the way back is measured to the carrier, so
        // the two can differ for a squadron already in space.
        e.TravelLoss = Exposure(rec.MeanPosition, at, craftType, rec.Velocity) / rec.MaxHull;
        e.ReturnLoss = Exposure(Ship->Position(), at, craftType, rec.Velocity) / rec.MaxHull;
        // The flak of the hostile ships close around the target while the crafts stay.
        float flak = 0.0f;
        for (int32_t i = 1; i < UnitSlots; ++i) {
            const TAIUnit* u = RaceAI->Units[i];
            if (!u || !u->Ship || RaceAI->RelationTo(u->Ship->RaceIndex()) != RelationHostile)
                continue;
            // The target always counts as close to itself, so its own flak is included.
            const int32_t near = i == j  ? 1
                                 : Scene ? Scene->DistanceCategory[j][i]
                                         : target->Ship->RangeCategoryTo(u->Ship);
            if (near == 1 || near == 2)
                flak += u->FlakStrength(craftType);
        }
        e.StayingLoss = flak / rec.MaxHull;
        // The hull that may be spent on the stay. With 0.9 left, 0.1 and 0.15 lost in flight and a
        // limit of 0.25, 0.4 remains; a StayingLoss of 0.02 allows 20 before ammunition is
        // considered. Without flak, ammunition alone limits the stay.
        const float spare = rec.Hull / rec.MaxHull - e.TravelLoss - e.ReturnLoss - ai.BomberHPLimit;
        e.MaxStay = e.StayingLoss > 0.0f ? std::min(spare / e.StayingLoss, rec.EffectiveStay) : rec.EffectiveStay;
        if (!(e.MaxStay > 0.0f))
            continue;
        // What the crafts' guns deal while they stay, by the launcher's own purposes.
        const int32_t targetType = target->Ship->Class() ? target->Ship->Class()->TargetType : 0;
        for (int32_t i = 0; i < craft->DefDeviceCount; ++i) {
            const UDeviceType* d = TheUniverse->DeviceType(craft->DefDevices[i].Type);
            if (!d || d->Category != DeviceWeapon || d->Weapon.Purpose[5] || !(period > 0.0f))
                continue;
            const int32_t cat = d->Weapon.HitChanceCat;
            const float chance =
                cat >= 0 && cat < HitChanceCategoryCount && targetType >= 0 && targetType < TargetTypeCount
                    ? TheUniverse->HitChances[cat].Chance[targetType][2]
                    : 0.0f;
            // The factor 0.25 undoes the times four of StayFor. For a stay set by a weapon's full
            // load, DamageVector's Charge / EnergyIn cancels the rest, leaving crafts times chance
            // times rounds per craft.
            const float hits = float(count) * (chance / period) * e.MaxStay * 0.25f;
            if (!(hits > 0.0f))
                continue;
            float v[DamageKinds];
            DamageVector(d, *target, hits, true, v);
            // Relies on the damage kinds being numbered in the order of purposes 1 to 3.
            for (int32_t k = 0; k < DamageKinds; ++k)
                if (type->Weapon.Purpose[k + 1])
                    e.Gain[k] += v[k];
        }
        // Compares the possible stay with the ideal one: 20 out of 48 is about 0.42, enough for a
        // limit of 0.4. The gains themselves do not enter this decision.
        e.Attackable = e.MaxStay / rec.IdealStay >= ai.BomberGainLimit;
    }
}
