// Repair, rebuilding and the settled refit of persistent ships between battles (see ship.h).
#include <algorithm>
#include <cmath>

#include "basic/core/settings.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

// The difficulty level 1..3 that indexes the per-difficulty repair rules: the game's setting, held to
// the three levels the tables have.
int32_t DifficultyIndex() { return std::clamp(Settings.Misc_DifficultyLevel, 1, 3) - 1; }

bool RegeneratesHull(const UShip& ship) { return ship.Class && ship.Class->HPregen > 0.0f; }

}  // namespace

int32_t UShip::GetBestCrewSkill(int32_t n) const
{
    // The best of the crew aboard, in the order of the children; a skill outside 1..3 has no value.
    int32_t best = int32_t(StartingResourcePoints);
    if (n < 1 || n > SkillCount)
        return best;
    for (UEntity* child = FirstChild(); child; child = child->NextSibling())
        if (child->IsKind(KindNpc))
            best = std::max(best, static_cast<UNpc*>(child)->Skill[n]);
    return best;
}

namespace {

// The repair steps a hull repair takes and the hull damage one step repairs (0: none is taken).
struct HullRepairSteps {
    double Steps = 0.0;
    float Step = 0.0f;
};

HullRepairSteps RepairStepsOf(const UShip& ship)
{
    HullRepairSteps result;
    if ((ship.Behaviour != BehaviourShip && ship.Behaviour != BehaviourWreck) || ship.Destroyed || ship.RepairDone ||
        ship.HullDamage <= 0.0f || RegeneratesHull(ship))
        return result;
    result.Step = TheUniverse ? TheUniverse->EnergySystem.ResourcePointRepair[DifficultyIndex()] : 0.0f;
    // A rule that repairs nothing per point would spend the points for nothing. The steps are
    // counted, not taken one by one: the points may run to the billions, and a large damage would
    // not even change by one step's repair in a float.
    if (!ship.HasResourcePoints() || result.Step <= 0.0f)
        return result;
    const double pointSteps = std::ceil(double(ship.AvailResourcePoints) / double(ResourcePointStep));
    const double damageSteps = std::ceil(double(ship.HullDamage) / double(result.Step));
    result.Steps = std::min(pointSteps, damageSteps);
    return result;
}

}  // namespace

void UShip::SettleRefit()
{
    for (UEntity* child = FirstChild(); child; child = child->NextSibling())
        if (child->Kind == KindDevice)
            static_cast<UDevice*>(child)->RefitPaid = 0;
}

uint32_t UShip::HullRepairCharge() const
{
    const double spent = RepairStepsOf(*this).Steps * double(ResourcePointStep);
    return spent >= double(AvailResourcePoints) ? AvailResourcePoints : uint32_t(spent);
}

void UShip::UpdateRepair()
{
    if ((Behaviour != BehaviourShip && Behaviour != BehaviourWreck) || Destroyed || RepairDone)
        return;
    const HullRepairSteps repair = RepairStepsOf(*this);
    const uint32_t charge = HullRepairCharge();
    Behaviour = BehaviourShip;
    const float before = HullDamage;
    if (before > 0.0f) {
        if (RegeneratesHull(*this)) {
            HullDamage = 0.0f;
        } else if (repair.Steps > 0.0) {
            HullDamage = float(double(HullDamage) - repair.Steps * double(repair.Step));
            AvailResourcePoints -= charge;
        }
        if (HullDamage <= 0.0f) {
            HullDamage = 0.0f;
            HullDamLevels.clear();
        } else {
            const float scale = HullDamage / before;
            for (float& level : HullDamLevels)
                level *= scale;
        }
    }
    RepairDone = 1;
}

void UShip::RepairAll()
{
    if (Behaviour != BehaviourShip && Behaviour != BehaviourWreck)
        return;
    if (HasResourcePoints() || RegeneratesHull(*this)) {
        const int32_t points = TheUniverse ? TheUniverse->EnergySystem.EngineerResourcePoints[DifficultyIndex()] : 0;
        AvailResourcePoints += uint32_t(std::max(0, points * GetBestCrewSkill(2)));
    }
    RepairDone = 1;
    if ((!RegeneratesHull(*this) && !HasResourcePoints()) || Destroyed)
        return;
    if (HullDamage > 0.0f) {
        RepairDone = 0;
        if (RegeneratesHull(*this))
            UpdateRepair();
    }
    for (UEntity* e = FirstChild(); e; e = e->NextSibling()) {
        if (e->Kind != KindDevice)
            continue;
        auto* d = static_cast<UDevice*>(e);
        if (d->FromShipType || d->Damage < d->HPmax() || RegeneratesHull(*this))
            d->Refill();
    }
}

void UShip::Resurrect()
{
    if (!Destroyed)
        return;
    ++Rebuild;
    Destroyed = 0;
    SetKey(EntityName.Key.c_str());
    HullDamage = 0.0f;
    Behaviour = 0;
    HullDamLevels.clear();
    const int32_t rebuildAs = RebuildShipType;
    RebuildShipType = 0;
    if (rebuildAs >= 1 && rebuildAs < ShipTypeCount) {
        SetShipTypeById(rebuildAs, true);
    } else {
        DeleteDevices();
        if (ShipType)
            ApplyShipType(ShipType, true);
    }
    AvailResourcePoints = StartingResourcePoints;
}
