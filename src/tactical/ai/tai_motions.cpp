// A decision maker's weighing of where its ship should go: the weight of a point against the
// territory and the guarded ship, the motion table its danger assessment and orders fill, and the
// danger each hostile unit poses, judged from that unit's damage-rate table.
#include <algorithm>

#include "tactical/ai/tai_race.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// These bits are tested against Forbid by origin. ForbidOwnMotions stops origin 0 in all three Add
// methods, while the next two each stop it in one. Motions with an origin other than 0 or 1 pass
// whatever is set.
constexpr uint32_t ForbidOwnMotions = 0x2;
constexpr uint32_t ForbidOwnApproach = 0x4;
constexpr uint32_t ForbidOwnKeepAway = 0x8;
constexpr uint32_t ForbidTerritoryMotions = 0x10;

// The factor of a value at a distance from a zone: 1 inside it (d not above 0), none beyond the
// decay width, and in between the linear fall-off, none when the fallen value is below the intensity.
float Falloff(float outside, float width, float value, float intensity)
{
    if (!(outside > 0.0f))
        return 1.0f;
    if (!(width > 0.0f) || outside >= width)
        return 0.0f;
    // At 25 outside a width of 100, t is 0.75. A value of 0.8 falls to 0.6, which passes an
    // intensity of 0.5 but gives 0 for one of 0.7.
    const float t = 1.0f - outside / width;
    return t < 1.0f && t * value < intensity ? 0.0f : t;
}

// The best speed of a unit's ship: the class's velocity times its fastest engine's factor.
float BestSpeed(const TAIUnit& u)
{
    const UShipClass* cls = u.Ship ? u.Ship->Class() : nullptr;
    // A ship without a known class or engine type counts as having speed 0.
    if (!cls || !u.FastestEngine || !u.FastestEngine->Type())
        return 0.0f;
    return cls->Velocity * u.FastestEngine->Type()->Engine.VelocityFactor;
}

}  // namespace

// Multiplies the value by one factor for each restriction in force, so a single 0 rules the point
// out. Each fall-off tests the original value against its intensity, not the product reached so
// far.
float TAIDecisionMaker::Weight(const Vec3& at, float value) const
{
    float f = 1.0f;
    if (Territory.Center) {
        const float d = Vec3Distance(at, Territory.Center->Position());
        float outside = 0.0f;
        if (d < Territory.MinRadius)
            outside = Territory.MinRadius - d;
        else if (d > Territory.MaxRadius)
            outside = d - Territory.MaxRadius;
        // The territory is a ring, and the width beyond MaxRadius serves for its inner edge as
        // well. With MaxRadius 1000 and DecayRadius 1500, a point 250 outside either edge gets
        // 0.5. If DecayRadius is not above MaxRadius, the edges are hard.
        if (outside > 0.0f)
            f *= Territory.DecayRadius > Territory.MaxRadius
                     ? Falloff(outside, Territory.DecayRadius - Territory.MaxRadius, value, Territory.Intensity)
                     : 0.0f;
    }
    if (Command.GuardActive && Command.Guard) {
        const float radius = Command.GuardValue[0];
        const float e = Vec3Distance(at, Command.Guard->Position());
        // There is no zone of full weight around the guarded ship: the factor drops from its very
        // position, to 0.75 at a quarter of the radius.
        f *= e >= radius ? 0.0f : Falloff(e, radius, value, Command.GuardValue[1]);
    }
    // A follower weighs points by their distance from where its slot will be.
    if (LeaderUnit && LeaderUnit->DecisionMaker && Unit) {
        const float g = Vec3Distance(at, Unit->SlotPosition(2));
        f *= g >= FormDecayRadius ? 0.0f : Falloff(g, FormDecayRadius, value, FormIntensity);
    }
    return value * f;
}

// Converts the share v of the support group's energy, less what is already used, into the strength
// it can meet. With v 0.5, 100 available, output 20, hull demand 10 and a requirement of 4, that
// is (50 - 20 - 10) / 4 = 5. A deficit gives 0.
float TAIDecisionMaker::SpareEnergy(float v) const
{
    const TShip* ship = Unit ? Unit->Ship : nullptr;
    const float required = TheUniverse ? TheUniverse->EnergySystem.RadiationSuppReq : 0.0f;
    if (!ship || !(required > 0.0f))
        return 0.0f;
    const float spare = (v * ship->GroupAvailableEnergy(DeviceSupport) - ship->Energy.GroupOutput[DeviceSupport] -
                         ship->Energy.HullSupportDemand) /
                        required;
    return spare > 0.0f ? spare : 0.0f;
}

bool TAIDecisionMaker::AddApproach(TShip* ship, int32_t range, float value, int32_t origin, bool checkEnergy)
{
    if (!ship || !(value > 0.0f))
        return false;
    if (origin == 0 && (Forbid & (ForbidOwnMotions | ForbidOwnApproach)))
        return false;
    if (origin == 1 && (Forbid & ForbidTerritoryMotions))
        return false;
    // Weighted before the table is searched, so values are compared as they are stored.
    value = Weight(ship->Position(), value);
    if (!(value > 0.0f))
        return false;
    if (checkEnergy && range == 2 && SpareEnergy(value) < ship->AreaValues[1])
        return false;
    for (int32_t i = 0; i < MotionCount; ++i) {
        TAIMotion& m = Motions[i];
        // The first entry that approaches any ship, or keeps away from this one, decides. A higher
        // value there wins. On a tie, an approach stays if its range is no larger than the new
        // one, while a keep-away is replaced.
        if (m.Kind == 2 || (m.Kind == 3 && m.Ship == ship)) {
            if (m.Value > value || (m.Kind == 2 && m.Value == value && m.Range <= range))
                return false;
            m = TAIMotion{0, 2, ship, range, {}, value, origin};
            return true;
        }
    }
    if (MotionCount >= MaxMotions)
        return false;
    Motions[MotionCount++] = TAIMotion{0, 2, ship, range, {}, value, origin};
    return true;
}

// Unlike the other two Add methods, this stores the value unweighted, so neither territory, guard
// nor slot lessens it.
bool TAIDecisionMaker::AddKeepAway(TShip* ship, int32_t range, float value, int32_t origin)
{
    if (!ship || !(value > 0.0f))
        return false;
    if (origin == 0 && (Forbid & (ForbidOwnMotions | ForbidOwnKeepAway)))
        return false;
    if (origin == 1 && (Forbid & ForbidTerritoryMotions))
        return false;
    for (int32_t i = 0; i < MotionCount; ++i) {
        TAIMotion& m = Motions[i];
        if ((m.Kind == 2 || m.Kind == 3) && m.Ship == ship) {
            // An approach to the same ship survives if it is worth at least as much. Otherwise the
            // entry becomes a keep-away with the larger range and value of both: 0.9 at range 2
            // joined by 0.4 at range 3 gives 0.9 at range 3.
            if (m.Kind == 2 && m.Value >= value)
                return false;
            m.Kind = 3;
            m.Range = std::max(m.Range, range);
            m.Value = std::max(m.Value, value);
            m.Origin = origin;
            return true;
        }
    }
    // Tested after the search, so a full table can still take a merge.
    if (MotionCount >= MaxMotions)
        return false;
    Motions[MotionCount++] = TAIMotion{0, 3, ship, range, {}, value, origin};
    return true;
}

bool TAIDecisionMaker::AddPosition(const Vec3& at, float value, int32_t origin, bool checkAreas)
{
    // Points are never merged, so a full table can refuse at once.
    if (!(value > 0.0f) || MotionCount >= MaxMotions)
        return false;
    if (origin == 0 && (Forbid & ForbidOwnMotions))
        return false;
    if (origin == 1 && (Forbid & ForbidTerritoryMotions))
        return false;
    const float w = Weight(at, value);
    if (!(w > 0.0f))
        return false;
    // The energy is judged with the weighted value: a point that matters less may draw on less of
    // it. Without a unit or scene the test is skipped.
    if (checkAreas && Unit && Unit->Scene && SpareEnergy(w) < Unit->Scene->EffectStrengthAt(at, 2))
        return false;
    Motions[MotionCount++] = TAIMotion{0, 5, nullptr, 0, at, w, origin};
    return true;
}

// Rates how dangerous one hostile unit is to this ship for each gun class: the expected losses
// pick a base danger, and the hostile's conduct multiplies it. Unit must be set, and the hostile's
// index must lie from 1 to UnitSlots - 1, as it selects the row of the danger tables.
void TAIDecisionMaker::EvaluateDanger(const TAIUnit& hostile, int32_t currentClass)
{
    const TAIUnit& u = *Unit;
    if (!TheUniverse || !u.Ship || !hostile.Ship || hostile.Index < 1 || hostile.Index >= UnitSlots)
        return;
    const AISystem& ai = TheUniverse->AI;
    // 1.-4. How the hostile ship attacks.
    float b = 1.0f;
    if (hostile.WeaponCount > 0) {
        bool atThis = false, elsewhere = false;
        for (int32_t w = 0; w < hostile.WeaponCount; ++w) {
            const TWeapon* weapon = hostile.Weapons[w]->AsWeapon();
            const UDeviceType* type = hostile.Weapons[w]->Type();
            TShip* target = weapon && weapon->Target ? weapon->Target->AsShip() : nullptr;
            if (!target || !type || type->Weapon.Purpose[5])
                continue;
            (target == u.Ship ? atThis : elsewhere) = true;
        }
        // Both factors apply when its weapons are split between this ship and others.
        if (atThis)
            b = ai.DangerAttack;
        if (elsewhere)
            b *= ai.DangerMultiAtt;
    }
    const ShipState& st = hostile.Ship->State;
    // Only the first closing is looked at, and the count is tested first so that an empty list is
    // not read.
    if (st.ClosingCount > 0 && st.Closings[0].Mode == 2 && st.Closings[0].Ship == u.Ship && st.Closings[0].Range == 2)
        b *= ai.DangerClosing;
    // A ship without engines counts as slower than any hostile.
    if (u.EngineCount == 0 || BestSpeed(hostile) > BestSpeed(u))
        b *= ai.DangerFaster;
    if (u.Ship->PlayerCommand)
        b *= ai.DangerBehav[std::clamp(u.Ship->PlayerCommandBehaviour, 0, 2)];
    // 5. The losses within the danger period at range classes 2 and 3.
    const float period = TheUniverse->EnergySystem.Period;
    // Scales the table's rates to the danger period: with DangerPeriod 10 and Period 0.5 the
    // factor is 20, so a hull rate of 3 means 60 points, or 0.3 of a remaining 200. A period of 0
    // makes all losses 0.
    const float e = period > 0.0f ? ai.DangerPeriod / period : 0.0f;
    const UShipClass* cls = u.Ship->Class();
    const float hullLeft = cls && u.Ship->UShipPtr ? cls->HPmax - u.Ship->UShipPtr->HullDamage : 0.0f;
    float worst = 0.0f;
    for (int32_t c = 0; c < GunClasses; ++c) {
        const float* rate = hostile.DamageRate[u.Index][c];
        const float m = hullLeft > 0.0f ? e * rate[DamageHull] / hullLeft : 0.0f;
        const float l = u.AverageDeviceHP > 0.0f ? e * rate[DamageDevice] / u.AverageDeviceHP : 0.0f;
        float o = 0.0f;
        // The highest danger among the limits passed counts; they are not added up. If hull loss
        // reaches a danger of 0.4 and device loss one of 0.7, the result is 0.7.
        if (m > ai.HullHPLimits[0])
            o = ai.HullHPDangers[0];
        if (m > ai.HullHPLimits[1])
            o = std::max(o, ai.HullHPDangers[1]);
        if (l > ai.DevLossLimits[0])
            o = std::max(o, ai.DevLossDangers[0]);
        if (l > ai.DevLossLimits[1])
            o = std::max(o, ai.DevLossDangers[1]);
        // Conduct alone is no danger: with no limit passed the base is 0 and stays 0, whatever the
        // multiplier.
        const float t = std::min(b * o, 2.0f);
        // Written for every class even when 0, so results of an earlier call do not linger.
        DangerHull[hostile.Index][c] = m;
        DangerDevice[hostile.Index][c] = l;
        Danger[hostile.Index][c] = t;
        worst = std::max(worst, t);
    }
    // 6. A danger makes the ship keep its distance.
    if (worst > 0.0f)
        AddKeepAway(hostile.Ship, std::clamp(currentClass, 1, 5), worst, 0);
}
