// The numeric tables of an AI unit, rebuilt every condition turn: the countermeasures the ship holds
// against each opponent, the damage each listed gun can expect to deal to each opponent at the close
// and medium range classes, the damage the ship deals within its weapon energy, and the hostile
// squadrons around it. The decision makers choose targets and judge dangers from them.
#include <algorithm>
#include <cmath>

#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// Every device the unit listed, in list order.
template <typename F> void ForListed(const TAIUnit& u, F&& f)
{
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
    switch (kind) {
    case 3: return 1;
    case 4:
    case 8: return 2;
    case 5: return 3;
    case 6: return 4;
    default: return 0;
    }
}

}  // namespace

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
                float v[GunClasses] = {type->CM[2], type->CM[3]};
                if (d->Category == DeviceShield) {
                    if (!Ship->ShieldRaised())
                        return;
                    v[0] *= Ship->ShieldLevel;
                    v[1] *= Ship->ShieldLevel;
                }
                // The opponent's switched-on devices counter this device's type.
                ForListed(*o, [&](const TDevice* a) {
                    const UDeviceType* counter = a->Type();
                    if (counter && a->IsActive() && type->Id > 0 && type->Id < DeviceTypeCount)
                        for (float& x : v)
                            x -= counter->Support.CCM[type->Id];
                });
                for (int32_t c = 0; c < GunClasses; ++c)
                    if (v[c] > 0.0f)
                        CM[j][c] += v[c];
            });
        }
    }
    for (int32_t s = 1; s <= 3; ++s)
        ShieldBySubstance[s] = Ship ? Ship->ShieldStrength(s) : 0.0f;
}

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
            const int32_t c = std::clamp(Ship->RangeCategoryTo(s), 1, 5);
            ++Squadrons[c][slot];
            ++Squadrons[c][0];
        }
    std::fill(&Damage[0][0][0][0], &Damage[0][0][0][0] + UnitMaxWeapons * UnitSlots * GunClasses * DamageKinds, 0.0f);
    std::fill(&Usable[0][0], &Usable[0][0] + UnitMaxWeapons * GunClasses, uint8_t(0));
    std::fill(&DamageRate[0][0][0], &DamageRate[0][0][0] + UnitSlots * GunClasses * DamageKinds, 0.0f);
    std::fill(&AmmoRate[0][0][0], &AmmoRate[0][0][0] + UnitSlots * GunClasses * DamageKinds, 0.0f);
    WeaponBudget = 0.0f;
    if (!Active || !Ship || !RaceAI)
        return;
    // 2. The damage table.
    TShip* fireTarget = DecisionMaker && DecisionMaker->Command.FireActive ? DecisionMaker->Command.FireTo : nullptr;
    BuildDamageTable(fireTarget);
    // 3. The weapon energy budget.
    WeaponBudget = Ship->GroupAvailableEnergy(DeviceWeapon);
    // 4. The damage within the budget.
    BuildDamageRates();
}

void TAIUnit::BuildDamageTable(TShip* fireTarget)
{
    const float shieldLimit = TheUniverse ? TheUniverse->EnergySystem.ShieldLimit : 0.0f;
    const int32_t targetIndex = fireTarget ? fireTarget->AIUnitIndex : 0;
    for (int32_t w = 0; w < WeaponCount; ++w) {
        const TDevice* weapon = Weapons[w];
        const UDeviceType* type = weapon->Type();
        if (!type || type->Weapon.End.A != 1 || type->Weapon.Purpose[5])
            continue;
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
            const UShip* hull = ship->UShipPtr;
            for (int32_t c = 0; c < GunClasses; ++c) {
                const float p = ship->BaseHitChance(f.HitChanceCat, c + 2) - o->CM[Index][c];
                if (!(p > 0.0f))
                    continue;
                const float charge = f.Charge / type->EnergyIn * p;
                const float b = f.Substance >= 1 && f.Substance <= 3 ? o->ShieldBySubstance[f.Substance] : 0.0f;
                float* out = Damage[w][j][c];
                float d = 1.0f;
                if (b > 0.001f) {
                    d = f.PenetrateShield / b;
                    if (d < shieldLimit)
                        d = 0.0f;
                    else if (d >= 1.0f)
                        d = 1.0f;
                    if (f.Purpose[1] && o->DevicesKnown) {
                        float protect = 0.0f;
                        const TDevice* shield = ship->ShieldDevice;
                        if (shield && shield->Type() && shield->UDev && shield->UDev->ShieldComponents[5])
                            protect = shield->Type()->Shield.IntegrityProtect * ship->ShieldLevel;
                        out[DamageDrain] = std::max(0.0f, charge * (f.DamageShield - protect));
                    }
                    if (target && f.Purpose[1])
                        out[DamageDrain] += charge * d * f.DamageEnergy;
                }
                const float armour = hull ? hull->Armor : 0.0f;
                const float devArmour = hull ? hull->DevArmor : 0.0f;
                if (f.Purpose[2])
                    out[DamageHull] = std::max(0.0f, charge * (d * f.DamageHull - armour));
                if (f.Purpose[3])
                    out[DamageDevice] = std::max(0.0f, charge * (d * f.DamageDevice - devArmour) * f.DeviceHitChance);
            }
        }
    }
}

void TAIUnit::BuildDamageRates()
{
    int32_t order[UnitMaxWeapons];
    for (int32_t j = 1; j < UnitSlots; ++j) {
        if (!Opponents[j])
            continue;
        for (int32_t c = 0; c < GunClasses; ++c)
            for (int32_t k = 0; k < DamageKinds; ++k) {
                int32_t n = 0;
                for (int32_t w = 0; w < WeaponCount; ++w)
                    if (Usable[w][c] && Damage[w][j][c][k] > 0.0f)
                        order[n++] = w;
                // Highest value first; an equal value keeps its list order.
                std::stable_sort(order, order + n,
                                 [&](int32_t a, int32_t b) { return Damage[a][j][c][k] > Damage[b][j][c][k]; });
                float budget = WeaponBudget;
                for (int32_t i = 0; i < n; ++i) {
                    const UDeviceType* type = Weapons[order[i]]->Type();
                    budget -= type->Weapon.Charge;
                    if (budget < 0.0f)
                        break;
                    DamageRate[j][c][k] += Damage[order[i]][j][c][k];
                    if (type->Weapon.CountDec != 0 && type->EnergyIn > 0.0f) {
                        const float base = k == DamageDrain  ? type->Weapon.DamageShield
                                           : k == DamageHull ? type->Weapon.DamageHull
                                                             : type->Weapon.DamageDevice;
                        AmmoRate[j][c][k] += base / type->EnergyIn * type->Weapon.Charge;
                    }
                }
            }
    }
}
