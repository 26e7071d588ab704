// The ship's energy budget: the tick that sets the group outputs, feeds the support devices, charges
// the weapons and the shield, sets the speed the engine energy allows and balances the reserve; and the
// setters of the energy level, consumption types and speed factor.
#include <algorithm>
#include <cmath>

#include "basic/core/log.h"
#include "engine/ship/shield_grid.h"
#include "tactical/device/tdevice.h"
#include "tactical/net/tactical_session.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

const EnergySystemDef& EnergyRules()
{
    // Without a universe the callers read a default set of rules, so they need no null test of
    // their own.
    static const EnergySystemDef none{};
    return TheUniverse ? TheUniverse->EnergySystem : none;
}

// The groups are 1 weapons, 2 shields, 3 engines and 4 support. Index 0 exists in the arrays but
// is refused here.
bool ValidGroup(int32_t group) { return group >= 1 && group <= 4; }

// The inner max keeps the bounds in the order std::clamp requires when MaxSpeedFactor is below
// 0.1.
float ClampSpeed(float factor) { return std::clamp(factor, 0.1f, std::max(0.1f, EnergyRules().MaxSpeedFactor)); }

}  // namespace

float TShip::GroupReserveAllowance(int32_t group, int32_t type) const
{
    if (!ValidGroup(group))
        return 0.0f;
    // The allowance follows from the group's output and consumption type, but a group is not
    // promised more than the ship has in store.
    return std::min(ReserveAllowance(Energy.GroupOutput[group], type), Energy.ReserveTotal);
}

float TShip::GroupAvailableEnergy(int32_t group) const
{
    if (!ValidGroup(group))
        return 0.0f;
    // On a class that absorbs, the weapons live on the reserve alone and leave one unit of it: a
    // total of 40 offers 39. UpdateEnergy applies the same rule to its weapon ratio, so the two
    // must change together.
    if (group == 1 && Class() && Class()->Absorb > 0.0f)
        return std::max(0.0f, Energy.ReserveTotal - 1.0f);
    return GroupReserveAllowance(group, Energy.ConsumptionType[group]) + Energy.GroupOutput[group];
}

// Empties the active devices in list order. The total drops by what was really taken, which keeps
// it in step with the devices: asking for 50 when they hold 30 and 10 takes 40.
void TShip::DrawReserve(float amount)
{
    if (amount <= 0.0f)
        return;
    float taken = 0.0f;
    for (TDevice* d = Devices.First; d && amount > 0.0f; d = d->Next) {
        if (!d->IsActive() || !d->UDev || d->UDev->Reserve <= 0.0f)
            continue;
        const float take = std::min(amount, d->UDev->Reserve);
        d->SetReserve(d->UDev->Reserve - take);
        amount -= take;
        taken += take;
    }
    Energy.ReserveTotal -= taken;
}

// Only active support devices are filled, each up to its MaxReserve, and what does not fit is
// lost. Adding 25 to two devices with room for 10 and 8 raises the total by 18.
void TShip::AddReserve(float amount)
{
    if (amount <= 0.0f)
        return;
    float given = 0.0f;
    for (TDevice* d = Devices.First; d && amount > 0.0f; d = d->Next) {
        const UDeviceType* type = d->Type();
        if (d->Category != DeviceSupport || !d->IsActive() || !type || d->UDev->Reserve >= type->Support.MaxReserve)
            continue;
        const float give = std::min(amount, type->Support.MaxReserve - d->UDev->Reserve);
        d->SetReserve(d->UDev->Reserve + give);
        amount -= give;
        given += give;
    }
    Energy.ReserveTotal += given;
}

// Moves the total by the difference, so it can end below the target when the support devices have
// no more room.
void TShip::SetReserveTotal(float target)
{
    target = std::max(0.0f, target);
    if (Energy.ReserveTotal > target)
        DrawReserve(Energy.ReserveTotal - target);
    else
        AddReserve(target - Energy.ReserveTotal);
}

// ---- setters ----------------------------------------------------------------------------------------------

void TShip::SetEnergyLevel(float level)
{
    level = std::clamp(level, 0.0f, 1.0f);
    if (Energy.FullCap == level)
        return;
    Energy.FullCap = level;
    TacticalMessage(1130, this).F32(level).ServerSend();
}

void TShip::ReduceEnergyLevel(float fraction)
{
    // The cut is relative to the current level: a fraction of 0.25 takes 0.8 to 0.6. UpdateEnergy
    // then raises the level by CrisisDecay at each tick until it is back at 1.
    if (UsesEnergy && fraction > 0.0f)
        SetEnergyLevel((1.0f - fraction) * Energy.FullCap);
}

void TShip::SetAutoConsType(int32_t group, bool flag, bool request)
{
    if (!ValidGroup(group))
        return;
    // If NetApplies says no, the local value stays and only the message goes out. If it says yes,
    // an unchanged value ends the call before anything is sent. SetConsumptionType and
    // SetSpeedFactor work in the same way.
    if (NetApplies(request)) {
        if (Energy.AutoConsType[group] == uint8_t(flag))
            return;
        Energy.AutoConsType[group] = flag;
    }
    TacticalMessage(3008, this).U8(uint8_t(group)).U8(flag).Replicate(request);
}

void TShip::SetConsumptionType(int32_t group, int32_t type, bool request)
{
    if (!ValidGroup(group) || type < ConsumeNoReserve || type > ConsumeFullReserve)
        return;
    if (NetApplies(request)) {
        if (Energy.ConsumptionType[group] == type)
            return;
        Energy.ConsumptionType[group] = type;
    }
    TacticalMessage(3010, this).U8(uint8_t(group)).U8(uint8_t(type)).Replicate(request);
}

void TShip::SetSpeedFactor(float factor, bool request)
{
    if (NetApplies(request)) {
        // The factor is clamped only where it is applied; a mere request carries the caller's
        // value as given.
        factor = ClampSpeed(factor);
        if (SpeedFactor == factor)
            return;
        SpeedFactor = factor;
    }
    TacticalMessage(3020, this).F32(factor).Replicate(request);
}

void TShip::SetAbsoluteSpeed(float speed)
{
    // The update may switch an engine on, so EngineDevice is tested once more afterwards.
    if (!EngineDevice)
        UpdateEnergyAndEngine();
    if (!EngineDevice)
        return;
    // The engine group must be automatic for the speed to last. In that mode UpdateEnergy only
    // lowers the factor when energy is short; otherwise it would replace it at the next tick with
    // the highest one the energy allows.
    if (!Energy.AutoConsType[3]) {
        Energy.AutoConsType[3] = 1;
        TacticalMessage(3008, this).U8(3).U8(1).ServerSend();
    }
    const UDeviceType* type = EngineDevice->Type();
    const float velocity = (Class() ? Class()->Velocity : 0.0f) * (type ? type->Engine.VelocityFactor : 0.0f) *
                           (Scene ? Scene->ShipSpeedFactor : 1.0f);
    // With a class velocity of 100, an engine factor of 1.5 and a scene factor of 1, full speed is
    // 150, and a wanted speed of 75 gives the factor 0.5. A velocity of zero must not reach the
    // division.
    if (velocity > 0.0f)
        SetSpeedFactor(speed / velocity, false);
}

namespace {

// The engine to switch on: among the working engines that are enabled, the fastest without a dodge value, else the
// fastest of all (when dodgers may be taken); the first found wins a tie. Jump engines are never
// picked: switching one on starts a micro jump instead of driving the ship.
TEngine* FastestEngine(const TShip& ship, bool dodgersToo)
{
    TEngine* best = nullptr;
    float bestFactor = 0.0f;
    for (int32_t pass = 0; pass < (dodgersToo ? 2 : 1) && !best; ++pass)
        for (TDevice* d = ship.Devices.First; d; d = d->Next) {
            const UDeviceType* type = d->Type();
            if (d->Category != DeviceEngine || !d->IsWorking() || !d->Enabled || !type || type->Engine.Jump)
                continue;
            if (pass == 0 && type->Engine.Dodge != 0.0f)
                continue;
            // The test for no best yet lets an engine with a velocity factor of 0 be chosen too;
            // after that only a strictly faster one replaces it.
            if (!best || type->Engine.VelocityFactor > bestFactor) {
                best = static_cast<TEngine*>(d);
                bestFactor = type->Engine.VelocityFactor;
            }
        }
    return best;
}

}  // namespace

void TShip::UpdateEnergyAndEngine()
{
    UpdateEnergy();
    if (TEngine* engine = FastestEngine(*this, true))
        engine->SetActive(true, false);
}

void TShip::EngageFastestEngine()
{
    TEngine* engine = FastestEngine(*this, false);
    if (!engine)
        return;
    engine->SetActive(true, false);
    const float most = EnergyRules().MaxSpeedFactor;
    if (SpeedFactor == most)
        return;
    SpeedFactor = std::max(most, 0.1f);
    TacticalMessage(3020, this).F32(SpeedFactor).ServerSend();
}

void TShip::UpdateAreaDemand()
{
    // A ship that is not physical takes the scene's base strength and keeps its last
    // RadiationDemand.
    if (!IsPhysical) {
        AreaValues[0] = Scene ? Scene->EffectBaseStrength : 0.0f;
        return;
    }
    for (int32_t i = 0; i < ShadowAreaCount && i < MaxShadowAreas; ++i)
        if (ShadowAreas[i])
            MoveEffectArea(ShadowAreas[i], WorldPos + ShadowAreaOffsets[i]);
    if (Race() && Scene) {
        for (int32_t kind = 1; kind <= 3; ++kind)
            AreaValues[kind - 1] = Scene->EffectStrengthAt(WorldPos, kind);
        // Kinds 1 to 3 are stored at indices 0 to 2, so this demand comes from the strength of
        // kind 2. UpdateEnergy charges it to the support group.
        Energy.RadiationDemand = AreaValues[1] * EnergyRules().RadiationSuppReq;
    } else {
        AreaValues[0] = Scene ? Scene->EffectBaseStrength : 0.0f;
    }
}

// ---- the tick ---------------------------------------------------------------------------------------------

namespace {

// Chooses the consumption type of an automatic group from its demand and output. It has to run
// before the group's allowance is worked out, because the allowance depends on the type set here.
void AutoType(TShip& ship, int32_t group, float demand)
{
    if (!ship.Energy.AutoConsType[group])
        return;
    const int32_t type = AutoConsumptionType(demand, ship.Energy.GroupOutput[group]);
    if (type == ship.Energy.ConsumptionType[group])
        return;
    ship.Energy.ConsumptionType[group] = type;
    TacticalMessage(3010, &ship).U8(uint8_t(group)).U8(uint8_t(type)).ServerSend();
}

}  // namespace

// Rebuilds outputs and reserve total from the devices, and zeroes the consumption that
// UpdateEnergy then fills in. GroupOutput[4] starts from the class's SupportOutput and is not
// scaled by the energy level.
void TShip::ComputeGroupOutputs(bool switchAutomatic)
{
    TEnergySystem& e = Energy;
    const UShipClass* cls = Class();
    // 2. Reset.
    for (int32_t g = 0; g < EnergyGroupCount; ++g)
        e.GroupOutput[g] = e.GroupConsumption[g] = 0.0f;
    e.ReserveTotal = 0.0f;
    e.GroupOutput[4] = cls ? cls->SupportOutput : 0.0f;
    ECM = 0;
    // 3. Device pass.
    for (TDevice* d = Devices.First; d; d = d->Next) {
        const UDeviceType* type = d->Type();
        if (!type)
            continue;
        // Switching on comes before the activity test, so that an automatic device already counts
        // in this pass.
        if (type->Automatic && switchAutomatic)
            d->SetActive(true, false);
        if (!d->IsActive())
            continue;
        const int32_t g = type->EnergyOutputKind;
        // The strongest generator of a group counts, not the sum: outputs of 30 and 50 give 50.
        if (ValidGroup(g))
            e.GroupOutput[g] = std::max(e.GroupOutput[g], type->EnergyOutput);
        e.ReserveTotal += d->UDev->Reserve;
        if (type->CM[2] > 0.0f || type->CM[3] > 0.0f)
            ECM = 1;
    }
    // 4. The energy level scales weapons, shields and engines.
    for (int32_t g = 1; g <= 3; ++g)
        e.GroupOutput[g] *= e.FullCap;
}

void TShip::RestoreEnergyState()
{
    if (!UsesEnergy)
        return;
    // The reserve the section holds is the one after the last tick's draws; the device pass would
    // count the devices' reserves again.
    const float reserve = Energy.ReserveTotal;
    // With false the pass leaves automatic devices as they were, so restoring switches nothing on.
    ComputeGroupOutputs(false);
    Energy.ReserveTotal = reserve;
    UpdateHullSupportDemand();
}

// One energy tick. Steps 5 to 8 measure each group against the same ReserveTotal and note its
// consumption; this method settles the difference with the reserve only in step 9, so consumption
// has to be complete by then.
void TShip::UpdateEnergy()
{
    if (!UsesEnergy)
        return;
    const EnergySystemDef& rules = EnergyRules();
    TEnergySystem& e = Energy;
    const UShipClass* cls = Class();
    const bool absorbs = cls && cls->Absorb > 0.0f;

    // 1. Recovery.
    if (e.FullCap < 1.0f)
        e.FullCap = std::min(1.0f, e.FullCap + rules.CrisisDecay);
    // 2.-4. Reset, device pass, energy level.
    ComputeGroupOutputs(true);

    // 5. Support group.
    {
        float demand = e.HullSupportDemand + e.RadiationDemand;
        for (TDevice* d = Devices.First; d; d = d->Next)
            if (d->Category == DeviceSupport && d->IsActive() && d->Type())
                demand += d->Type()->EnergyIn;
        AutoType(*this, 4, demand);
        const float available =
            e.GroupOutput[4] + std::min(ReserveAllowance(e.GroupOutput[4], e.ConsumptionType[4]), e.ReserveTotal);
        e.FreeSupport = std::max(available - (e.HullSupportDemand + e.RadiationDemand), 0.0f);
        // Hull support and radiation come first, and the devices share what is left in list order.
        float committed = e.HullSupportDemand + e.RadiationDemand;
        for (TDevice* d = Devices.First; d; d = d->Next) {
            const UDeviceType* type = d->Type();
            if (d->Category != DeviceSupport || !type || type->EnergyIn <= 0.0f)
                continue;
            const float total = committed + type->EnergyIn;
            // A device that was shut off for lack of energy returns only if it fits and the
            // reserve would last long enough, which keeps it from switching on and off at every
            // tick. With EnergyIn 5, Period 1 and a limit of 10, a reserve of 50 is needed.
            if (d->EnergyOff && total <= available && rules.Period > 0.0f &&
                e.ReserveTotal / type->EnergyIn >= rules.SupportLowReactivateLimit / rules.Period)
                d->SetActive(true, false);
            if (!d->IsActive())
                continue;
            // A refused device does not add to committed, so a smaller one may still fit: with 20
            // available and 15 committed, a need of 8 is shut off and a later need of 5 is met.
            if (total > available) {
                d->SetActive(false, false);
                if (!NetIsClient())
                    d->NoteEnergyShutdown();
            } else {
                committed = total;
            }
        }
        // Devices are admitted only within the available energy, so a shortfall arises only when
        // hull support and radiation alone exceed it. It is turned back into radiation strength: 6
        // units short at a RadiationSuppReq of 2 leave a strength of 3.
        const float shortfall = std::max(committed - available, 0.0f);
        e.GroupConsumption[4] = committed - shortfall;
        e.UnsuppressedRadiation = rules.RadiationSuppReq > 0.0f ? shortfall / rules.RadiationSuppReq : 0.0f;
    }

    // 6. Weapons group.
    {
        auto charges = [](const TDevice* d) {
            const UDeviceType* type = d->Type();
            return d->Category == DeviceWeapon && d->IsActive() && type && type->Maneuver == 0;
        };
        // The formation's shared weapon may belong to another ship. Its charge is then added
        // separately here; if it is this ship's own, the device loops already cover it, hence the
        // tests of its Ship below.
        TDevice* shared = FormationSharedWeapon && charges(FormationSharedWeapon) ? FormationSharedWeapon : nullptr;
        float demand = 0.0f;
        for (TDevice* d = Devices.First; d; d = d->Next)
            if (charges(d) && d->StoredEnergy() < d->Type()->EnergyIn)
                demand += d->Type()->Weapon.Charge;
        if (shared && shared->Ship != this && shared->StoredEnergy() < shared->Type()->EnergyIn)
            demand += shared->Type()->Weapon.Charge;
        AutoType(*this, 1, demand);
        if (demand > 0.0f && !absorbs && !NoWeaponEnergyNoted) {
            // A ship armed with weapons that charge but carrying no generator of their group: its
            // weapons are switched off at every tick and never fire. Said once, as a fault of the data.
            bool generator = false;
            for (const TDevice* d = Devices.First; d && !generator; d = d->Next)
                generator = d->Type() && d->Type()->EnergyOutputKind == 1;
            if (!generator) {
                NoWeaponEnergyNoted = 1;
                LogPrint("Ship \"%s\" carries no generator of the weapons' energy group: its weapons cannot "
                         "charge and never fire\n",
                         Name());
            }
        }
        if (demand > 0.0f) {
            float ratio = absorbs
                              ? std::max(0.0f, e.ReserveTotal - 1.0f) / demand
                              : (e.GroupOutput[1] +
                                 std::min(ReserveAllowance(e.GroupOutput[1], e.ConsumptionType[1]), e.ReserveTotal)) /
                                    demand;
            // All charging weapons are cut in the same proportion: 30 units for a demand of 40
            // give 0.75, so a weapon with Charge 20 is offered 15. A ratio of 0 switches them off
            // instead.
            ratio = std::min(ratio, 1.0f);
            for (TDevice* d = Devices.First; d; d = d->Next) {
                if (!charges(d))
                    continue;
                if (ratio > 0.0f)
                    e.GroupConsumption[1] += d->ChargeStep(ratio * d->Type()->Weapon.Charge);
                else
                    d->SetActive(false, false);
            }
            if (shared && shared->Ship != this && ratio > 0.0f)
                e.GroupConsumption[1] += shared->ChargeStep(ratio * shared->Type()->Weapon.Charge);
        }
    }

    // 7. Shield group.
    if (ShieldDevice && ShieldDevice->Type()) {
        if (!ShieldDevice->IsActive()) {
            e.GroupConsumption[2] = 0.0f;
            // An inactive shield counts as collapsed, so after being switched on it must have
            // reached ShieldBuild before UpdateShieldState can raise it.
            ShieldCollapsed = 1;
        } else {
            const float most = ShieldDevice->Type()->Shield.MaxIntegrity;
            const float integrity = ShieldDevice->Integrity;
            if (most - integrity > 0.0f) {
                // The charge is limited both by what the shield lacks and by what the group can
                // supply: with 5 missing and 20 available, only 5 are used.
                const float charge =
                    std::min(most - integrity,
                             e.GroupOutput[2] +
                                 std::min(ReserveAllowance(e.GroupOutput[2], e.ConsumptionType[2]), e.ReserveTotal));
                e.GroupConsumption[2] = charge;
                const float next = std::clamp(integrity + charge, 0.0f, most);
                if (next != integrity) {
                    ShieldDevice->Integrity = next;
                    IntegrityChanged = 1;
                }
            }
            const float ratio = most > 0.0f ? ShieldDevice->Integrity / most : 0.0f;
            // With ShieldCollapse below ShieldBuild, the state between them is kept. At limits of
            // 0.1 and 0.3, a shield that drops to 0.09 stays collapsed until it is back at 0.3.
            if (ratio < rules.ShieldCollapse)
                ShieldCollapsed = 1;
            else if (ratio >= rules.ShieldBuild)
                ShieldCollapsed = 0;
        }
    }

    // 8. Engine group.
    if (EngineDevice && EngineDevice->Type()) {
        const float need = EngineDevice->Type()->EnergyIn;
        // Engine energy grows with the square of the speed factor, and the root below reverses
        // this. With a need of 100, the factor 0.5 costs 25, and 64 available units allow 0.8.
        AutoType(*this, 3, need * SpeedFactor * SpeedFactor);
        const float energy =
            e.GroupOutput[3] + std::min(ReserveAllowance(e.GroupOutput[3], e.ConsumptionType[3]), e.ReserveTotal);
        // An engine that needs no energy runs at the highest speed factor.
        float allowed = need > 0.0f ? std::sqrt(energy / need) : rules.MaxSpeedFactor;
        allowed = std::min(allowed, rules.MaxSpeedFactor);
        float next = SpeedFactor;
        // In automatic mode the factor is the wanted speed and is only lowered when energy is
        // short. Otherwise it follows the available energy both up and down.
        if (e.AutoConsType[3]) {
            if (allowed < SpeedFactor)
                next = allowed;
        } else {
            next = allowed;
        }
        next = ClampSpeed(next);
        if (next != SpeedFactor) {
            SpeedFactor = next;
            TacticalMessage(3020, this).F32(next).ServerSend();
        }
        // Worked out from the clamped factor, so an engine held at the lower limit of 0.1 is
        // charged for that speed even when less energy was available.
        e.GroupConsumption[3] = need * SpeedFactor * SpeedFactor;
    }

    // 9. Reserve balance.
    for (int32_t g = 1; g <= 4; ++g) {
        // Consumption above the output comes out of the reserve. Only the support group's surplus
        // refills it, 8 units for an output of 30 and a use of 22; what the other groups leave
        // over is not stored.
        const float d = e.GroupConsumption[g] - e.GroupOutput[g];
        if (d > 0.0f)
            DrawReserve(d);
        else if (g == 4 && d < 0.0f && !absorbs)
            AddReserve(-d);
    }

    // 10. A raised fort shield shares its energy with the ships it encloses.
    if (Scene && ShieldDevice && ShieldDevice->Type() && ShieldGrid && ShieldGrid->Up && !ShieldCollapsed &&
        ShieldGrid->ShieldRadius > 0.0f) {
        // The ships are counted first because the share depends on their number: a Fort[1] of 60
        // gives three ships 20 each. Both walks rely on the EnclosingShieldShip set by
        // UpdateShieldState and leave out this ship, which then refers to itself.
        int32_t enclosed = 0;
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s != this && s->EnclosingShieldShip == this)
                ++enclosed;
        if (enclosed > 0) {
            const float share = ShieldDevice->Type()->Shield.Fort[1] / float(enclosed);
            for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
                if (s != this && s->EnclosingShieldShip == this)
                    s->AddReserve(share);
        }
    }
}
