// The ship's damage setters, the hit chance and countermeasures that shots meet, crew points, the
// shield state of each energy tick, the repair step and the ionizing step.
#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/core/log.h"
#include "basic/math/random.h"
#include "engine/fx/sefx.h"
#include "engine/ship/shield_grid.h"
#include "script/core/script.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

// ---- setters ------------------------------------------------------------------------------------------------------

void TShip::SetDamage(float points)
{
    const UShipClass* cls = Class();
    if (!cls || !UShipPtr)
        return;
    // The test must come before the clamp: comparisons with a NaN are false, so std::clamp would
    // hand it through and it would be stored as the hull's damage.
    if (!std::isfinite(points)) {
        LogPrint("TShip::SetDamage: a hull damage that is not a number is refused\n");
        return;
    }
    // A negative HPmax is raised to 0, because std::clamp requires that its lower bound does not
    // exceed the upper one.
    const float v = std::clamp(points, 0.0f, std::max(0.0f, cls->HPmax));
    if (v != UShipPtr->HullDamage) {
        UShipPtr->HullDamage = v;
        DamageChanged = 1;
    }
}

// Ionization alone brings the hull to at most 99% of HPmax. With HPmax 1000 and damage 985, adding
// 20 gives min(1005, 990) = 990. The outer max keeps a hull that is already at 995 from being
// repaired by the limit.
void TShip::AddIonizationDamage(float points)
{
    const UShipClass* cls = Class();
    if (!cls || !UShipPtr)
        return;
    const float current = UShipPtr->HullDamage;
    SetDamage(std::max(current, std::min(current + points, 0.99f * cls->HPmax)));
}

void TShip::DamageToMax()
{
    if (Class())
        SetDamage(Class()->HPmax);
}

void TShip::SetShieldIntegrity(float value)
{
    if (!ShieldDevice || !ShieldDevice->Type())
        return;
    if (!std::isfinite(value)) {
        LogPrint("TShip::SetShieldIntegrity: an integrity that is not a number is refused\n");
        return;
    }
    const float v = std::clamp(value, 0.0f, ShieldDevice->Type()->Shield.MaxIntegrity);
    if (v != ShieldDevice->Integrity) {
        ShieldDevice->Integrity = v;
        IntegrityChanged = 1;
    }
}

// ---- what shots meet ---------------------------------------------------------------------------------------------

float TShip::BaseHitChance(int32_t category, int32_t range) const
{
    const UShipClass* cls = Class();
    if (!TheUniverse || !cls || category < 0 || category >= HitChanceCategoryCount || range < 0 || range > 5)
        return 0.0f;
    // The target type is forced into the table, while a category or range outside it has already
    // returned 0.
    const int32_t target = std::clamp(cls->TargetType, 0, TargetTypeCount - 1);
    const float v = TheUniverse->HitChances[category].Chance[target][range];
    // A zero in the table must be answered before the rule for ships at rest, or a shot with no
    // chance at all would become a certain hit on a ship that stands still.
    if (v == 0.0f)
        return 0.0f;
    // A ship that is not under way is hit with certainty. The rule reads the booster's current level;
    // the ship's model keeps no such level (its boosters show the thrust it measures), so the ship's
    // measured speed below 0.05 stands for a booster at rest.
    if (Vec3Length(Velocity) < 0.05f && v <= 1.0f)
        return 1.0f;
    // Table values above 1 arrive here even for a ship at rest, since that rule only replaces
    // values up to 1.
    return v;
}

// Sums the countermeasures of the active devices at this range, each reduced by the attacker's
// active support devices. Each device is floored at 0 by itself: one with 0.3 against a reduction
// of 0.5 adds nothing, and another with 0.2 and no reduction still counts in full.
float TShip::CountermeasureAgainst(const TShip* attacker, int32_t range) const
{
    if (!IsPhysical || range < 1 || range > 5)
        return 0.0f;
    float sum = 0.0f;
    for (const TDevice* d = Devices.First; d; d = d->Next) {
        const UDeviceType* type = d->Type();
        if (!type || !d->IsActive() || type->CM[range] == 0.0f)
            continue;
        float v = type->CM[range];
        if (d->Category == DeviceShield) {
            // A shield device counts only while its component 4 is switched on, and then in
            // proportion to the ShieldLevel that UpdateShieldState sets.
            if (!d->UDev || !d->UDev->ShieldComponents[4])
                continue;
            v *= ShieldLevel;
        }
        if (attacker)
            for (const TDevice* a = attacker->Devices.First; a; a = a->Next)
                if (a->Category == DeviceSupport && a->IsActive() && a->Type() && type->Id > 0 &&
                    type->Id < DeviceTypeCount)
                    v -= a->Type()->Support.CCM[type->Id];
        if (v > 0.0f)
            sum += v;
    }
    return sum;
}

void TShip::AddCrewPoints(float points)
{
    // Points are added to a running total, which a single NaN would spoil for good.
    if (!std::isfinite(points))
        return;
    // A server keeps the score in the owning player's records; single play in the crew's points.
    if (NetIsServer()) {
        TacticalNet->AddScore(NetPlayer, points, 0);
        return;
    }
    CrewPoints[1] += points;
}

float TShip::ShieldStrength(int32_t substance) const
{
    if (!ShieldRaised() || substance < 1 || substance > 3)
        return 0.0f;
    // The substance number is also the facing's index. The values are those of the last
    // UpdateShieldState, already scaled by the shield level.
    return FacingDefense[substance];
}

float TShip::ShieldRadius() const { return ShieldGrid ? ShieldGrid->ShieldRadius : 0.0f; }

// ---- the shield state of an energy tick -------------------------------------------------------------------------

void TShip::UpdateShieldState()
{
    if (!IsPhysical || !Scene)
        return;
    // 1. The first active ship whose raised shield encloses this one. Only ships whose grid has a
    // radius can enclose: the scene keeps them in the list's order.
    EnclosingShieldShip = nullptr;
    // Index 0 stands for a ship without a usable AI unit. The scene's distance table is read only
    // when both ships have a valid index; otherwise the distance is worked out from the positions.
    const int32_t a = AIUnitIndex > 0 && AIUnitIndex < AIUnitCount ? AIUnitIndex : 0;
    for (TShip* s : Scene->ShieldBubbleShips()) {
        if (s == this || !s->ShieldRaised() || !(s->ShieldRadius() > 0.0f))
            continue;
        const int32_t b = s->AIUnitIndex > 0 && s->AIUnitIndex < AIUnitCount ? s->AIUnitIndex : 0;
        const float dist = a && b ? Scene->Distance[a][b] : Vec3Distance(Position(), s->Position());
        // The test compares centres with a margin for the ship's size: a ship of radius 10 is
        // enclosed by a shield of radius 100 up to a distance of 115.
        if (dist <= 1.5f * Radius() + s->ShieldRadius()) {
            EnclosingShieldShip = s;
            break;
        }
    }
    // 2. and 3.
    if (!ShieldDevice)
        return;
    // The old state is kept because the defences and ShieldUp are rebuilt from zero below, and
    // step 5 compares the two to find the moment of a change.
    const uint8_t was = ShieldUp;
    FacingDefense[1] = FacingDefense[2] = FacingDefense[3] = 0.0f;
    ShieldUp = 0;
    const UDevice* udev = ShieldDevice->UDev;
    const UDeviceType* type = ShieldDevice->Type();
    int32_t n = 0;
    // 4. The shield can be up.
    const bool still =
        Vec3IsZero(Velocity) || !ShieldGrid || !(ShieldGrid->ShieldRadius > 0.0f) || ShieldGrid->Collapse >= 1.0f;
    // Inside another ship's shield this one stays down. A grid with a radius also needs the ship
    // at rest or the grid's Collapse at 1 or more; a hull shield may be up under way.
    if (!EnclosingShieldShip && udev && udev->Active && !ShieldCollapsed && LongRangeProgress <= 0.0f && still &&
        type) {
        for (int32_t c = 1; c <= 5; ++c) {
            // The grid's three sections (its hit layers) shimmer for the facings that are switched on.
            if (c <= 3 && ShieldGrid && c <= ShieldGrid->LayerCount)
                ShieldGrid->Layers[c - 1].Weight = udev->ShieldComponents[c] ? 0.5f : 0.0f;
            if (!udev->ShieldComponents[c])
                continue;
            // Components 4 and 5 raise the shield and count towards its level, but they have no
            // facing defence of their own.
            ++n;
            if (c <= 3)
                FacingDefense[c] = type->Shield.Defense;
            ShieldUp = 1;
        }
    }
    if (ShieldGrid)
        ShieldGrid->Up = ShieldUp != 0;
    // 5. The shield went up or down.
    if (ShieldUp != was && type) {
        const EffectRef& efx = ShieldUp ? type->OnEfx : type->OffEfx;
        if (efx.Id != 0 && Scene->Owner)
            Scene->AddEffect(efx.Id, std::max(efx.Param, 0.1f), &WorldPos, nullptr);
        // A shield that falls while its device is still active was not simply switched off, so the
        // player is warned: for a ship of the own race, or for an identified ship of a friendly
        // race.
        if (!ShieldUp && udev && udev->Active) {
            if (IsPlayerRace())
                RaiseShipWarning(this, 18);
            else if (Scene->PlayerRaceIndex >= 0 && Scene->PlayerRaceIndex < RaceCount &&
                     Identified[Scene->PlayerRaceIndex] > 0 && Race() && TheUniverse &&
                     Scene->AreFriends(Scene->PlayerRaceIndex, RaceIndex()))
                RaiseShipWarning(this, 72);
        }
        if (Scene->ScriptEvents) {
            ScriptArgs args;
            args.SetVar("shield", cScriptObject::IdValue(ShieldDevice));
            RaiseShipEvent(this, &args, ShieldUp ? "ShieldUp" : "ShieldDown", -1, nullptr);
        }
    }
    // 6. The level of a raised shield.
    if (ShieldUp) {
        // The ship lies within its own raised bubble. This can be set only now, because step 4
        // requires that no enclosing ship was found; the next call clears it again in step 1.
        if (ShieldRadius() > 0.0f)
            EnclosingShieldShip = this;
        // At least one component is on here, so n starts at 1. Four or five components share the
        // table entry for three.
        ShieldLevel = TheUniverse ? TheUniverse->EnergySystem.ShieldFactor[std::min(n, 3)] : 1.0f;
        for (int32_t c = 1; c <= 3; ++c)
            FacingDefense[c] *= ShieldLevel;
        // A hull shield pushes off the ships of other races, not friends, from its docks and breaches.
        if (!NetIsClient() && !(ShieldRadius() > 0.0f))
            for (int32_t i = 0; i < GuideCount && i < MaxShipGuides; ++i) {
                TShip* other = Guides[i].Ship;
                // Type 2 is GuideShield: a ship fastened to the hull shield itself stays where it
                // is.
                if (Guides[i].Type != 2 && other && other != this && other->RaceIndex() != RaceIndex() &&
                    !other->IsFriendOf(this))
                    other->Undock();
            }
    }
}

// ---- repair --------------------------------------------------------------------------------------------------------

void TShip::UpdateCarrierCapacity()
{
    const UShipClass* cls = Class();
    if (NetIsClient() || !cls || !Scene || Scene->ParkedShips.Contains(this))
        return;
    float carried = 0.0f;
    for (TDevice* d = Devices.First; d; d = d->Next) {
        TWeapon* w = d->AsWeapon();
        const UDeviceType* type = w ? w->Type() : nullptr;
        if (!type || !w->IsLauncher() || !(type->Weapon.Carried > 0.0f))
            continue;
        const float size = type->Weapon.Carried;
        // Room is given out in device order. With Carrier 10 and squadron sizes 4, 4, 4 and 2, all
        // within MaxCarried, the first two fill 8, the third does not fit and is sent out if its
        // launcher is in Home mode, and the fourth still fits.
        if (size <= cls->MaxCarried && carried + size <= cls->Carrier)
            carried += size;
        else if (w->Mode == SquadCode::Home)
            w->SetMode(SquadCode::Close, this, false);
    }
}

void TShip::UpdateRepair()
{
    if (!UShipPtr || UShipPtr->Behaviour != 0 || !TheUniverse)
        return;
    const EnergySystemDef& rules = TheUniverse->EnergySystem;
    // 1. The repair pause after heavy damage.
    const int32_t level = std::clamp(CrewLevel, 1, 4);
    // Damage above the limit for the crew level starts the pause and clears the tally. Otherwise
    // the tally is dropped whenever RepairDisabPeriod has passed, so only damage within one such
    // period adds up.
    if (RecentDamage > rules.RepairDisabDam[level]) {
        RepairDisabTime = rules.RepairDisabTime;
        RecentDamage = RepairClock = 0.0f;
    } else {
        RepairClock += rules.Period;
        if (RepairClock >= rules.RepairDisabPeriod)
            RecentDamage = RepairClock = 0.0f;
    }
    // 2.
    if (RepairDisabTime > 0.0f) {
        // The pause is already counted down in the tick that starts it. With a pause of 3 and a
        // Period of 1, two ticks return here and the third reaches 0 and repairs.
        RepairDisabTime -= rules.Period;
        if (RepairDisabTime > 0.0f)
            return;
    }
    // 3. The capacity.
    float K = CrewRepairBonus * UShipPtr->DeviceRepairHP;
    // This return comes before the support devices are added, so their AddRepairHP cannot start
    // repairs on a ship whose own capacity is zero.
    if (!(K > 0.0f)) {
        RepairCapacity = 0.0f;
        return;
    }
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->Category == DeviceSupport && d->IsActive() && d->Type())
            K += d->Type()->AddRepairHP;
    // 4. The bays hold only the squadrons the class can carry; the others are sent out to keep close.
    UpdateCarrierCapacity();
    // 5. The ranking.
    bool disabledWaiting = false;
    for (TDevice* d = Devices.First; d; d = d->Next)
        if (d->Condition == DeviceDisabled && d->CanRepair())
            disabledWaiting = true;
    struct Ranked {
        TDevice* Device;
        float Rank;
    };
    std::vector<Ranked> ranked;
    for (TDevice* d = Devices.First; d; d = d->Next) {
        if (!d->CanRepair() || !d->UDev)
            continue;
        const float most = d->UDev->HPmax();
        const float fraction = most > 0.0f ? d->UDev->Damage / most : 0.0f;
        // While a disabled device waits for repair, other devices damaged beyond
        // DevReactivateLimit are passed over, so that they take no capacity from it. Those with
        // less damage stay in the ranking.
        if (disabledWaiting && fraction > rules.DevReactivateLimit && d->Condition != DeviceDisabled)
            continue;
        // Priority outweighs the rest: priority 2 at half damage ranks 200.5, or 210.5 if its
        // repair is under way. Among equals the less damaged device comes first, and the stable
        // sort leaves exact ties in device order.
        float rank = float(d->UDev->RepairPriority) * 100.0f + (1.0f - fraction);
        if (d->Repairing > 0)
            rank += 10.0f;
        ranked.push_back({d, rank});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.Rank > b.Rank; });
    // 6. The capacity is spent in rank order.
    RepairCapacity = K;
    for (const Ranked& r : ranked) {
        if (!(K > 0.0f))
            break;
        const float rate = CrewRepairBonus * r.Device->Type()->RepairHP;
        const float share = std::min(K, rate);
        r.Device->Repair(share * rules.Period);
        // The full rate is subtracted even if the share was smaller, which ends the loop. A
        // capacity of 10 and two rates of 6 give shares of 6 and 4 and leave K at -2.
        K -= rate;
    }
}

// ---- ionization --------------------------------------------------------------------------------------------------

void TShip::UpdateIonizing()
{
    const float L = Ionization;
    if (!IsPhysical || !(L > 0.0f) || !TheUniverse || !Class())
        return;
    const EnergySystemDef& rules = TheUniverse->EnergySystem;
    if (!NetIsClient()) {
        for (TDevice* d = Devices.First; d; d = d->Next) {
            if (!(RandUnit() < L) || !d->UDev)
                continue;
            const float most = d->UDev->HPmax();
            if (RandUnit() < rules.IonizingDestroyFactor) {
                d->SetDamage(most);
            } else {
                const float hit = (0.7f + 0.2f * RandUnit()) * most;
                // A device that is not destroyed is set to 70 to 90% of its maximum damage, but
                // only upwards, so that one in a worse state is not repaired.
                if (hit > d->UDev->Damage)
                    d->SetDamage(hit);
            }
            // The hull is hit once for each device struck, so a ship with many devices suffers
            // more.
            AddIonizationDamage((0.7f + 0.6f * RandUnit()) * rules.IonizingHPDamage);
        }
    }
    // The spark draws from the visual random source, apart from the RandUnit rolls that decide
    // damage. Its chance is certain from an ionization of 0.002 upwards, since 500 * 0.002 = 1.
    if (Scene && Scene->Owner && VisualRandUnit() < std::min(1.0f, 500.0f * L)) {
        const Vec3 at = RandomHullPoint(VisualRand);
        // The spark takes the ship's own light colours, as its hits' effects do.
        if (SEfx* fx = Scene->AddEffect(20, (0.5f + VisualRandUnit() / 2.0f) * Radius() * L, &at, nullptr)) {
            std::copy(CivColors[0], CivColors[0] + 4, fx->TintA);
            std::copy(CivColors[1], CivColors[1] + 4, fx->TintB);
        }
    }
}
