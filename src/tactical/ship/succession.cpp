// A ship's crew and what a ship leaves behind in the campaign: the crew level and crew factors from the
// NPCs aboard, the experience a surviving captain earns, the lost ships and craft that the mission's
// statistics count, a boat's load handed to the ship it docks at, and a successor ship taking over the
// identity, sensor state and motion of the ship it replaces.
#include <algorithm>
#include <cmath>
#include <string>

#include "tactical/scene/tscene.h"
#include "tactical/services/hud_link.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/ship_class.h"
#include "universe/definitions/ship_type.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

MissionStatistics* StatisticsOf(const TScene* scene)
{
    return scene ? static_cast<MissionStatistics*>(scene->CampaignStatistics) : nullptr;
}

template <class T, size_t N> void CopyTable(T (&to)[N], const T (&from)[N]) { std::copy(from, from + N, to); }

}  // namespace

bool TShip::TakeOverState(TShip* old, const Vec3& offset)
{
    if (!old || old == this || !UShipPtr || !old->UShipPtr)
        return false;
    UShip& u = *UShipPtr;
    const UShip& o = *old->UShipPtr;
    const std::string key = o.EntityName.Key;
    u.SetKey(key.c_str());
    u.FromMission = o.FromMission;
    Undamageable = old->Undamageable;
    Index = old->Index;
    // The old letters pass on; the successor's own go back to the scene first, so no slot is lost.
    ReleaseLetters();
    for (int32_t r = 0; r < RaceCount; ++r) {
        Letters[r] = old->Letters[r];
        old->Letters[r] = 0;
    }
    CopyTable(ScanFrozen, old->ScanFrozen);
    CopyTable(DetectDisabled, old->DetectDisabled);
    CopyTable(IdentDisabled, old->IdentDisabled);
    CopyTable(ScanDisabled, old->ScanDisabled);
    Misidentify = old->Misidentify;
    DetectBlindTime = old->DetectBlindTime;
    IdentBlindTime = old->IdentBlindTime;
    ScanBlindTime = old->ScanBlindTime;
    CopyTable(Detected, old->Detected);
    CopyTable(LastDetected, old->LastDetected);
    CopyTable(DetectedTime, old->DetectedTime);
    DetectedFade = old->DetectedFade;
    CopyTable(SurpriseTime, old->SurpriseTime);
    CopyTable(Identified, old->Identified);
    CopyTable(LastIdentified, old->LastIdentified);
    UpdateEnergyAndEngine();
    SetPosition(o.Position, Vec3{o.Orientation[0], o.Orientation[1], o.Orientation[2]});
    AttPos = old->AttPos;
    MvPos = old->MvPos;
    MvRotOrg = old->MvRotOrg;
    MvRotDev = old->MvRotDev;
    RotOrgZ = old->RotOrgZ;
    ShiftPosition(offset);
    return true;
}

void TShip::UpdateCrewBonus()
{
    if (TacticalHud && TacticalHud->IsCurrentScreen())
        TacticalHud->RefreshSelection(this);
    CrewLevel = 1;
    for (float& f : CrewFactor)
        f = 1.0f;
    if (UShipPtr && UShipPtr->Behaviour == 0 && UShipPtr->Captain) {
        if (UShipPtr->Captain->IsKind(KindNpc))
            CrewLevel = static_cast<const UNpc*>(UShipPtr->Captain)->CrewLevel;
        int32_t best[SkillCount + 1] = {};
        EntityList crew;
        UShipPtr->CollectChildrenOfKind(KindNpc, crew);
        for (UEntity* e : crew)
            for (int32_t k = 1; k <= SkillCount; ++k)
                best[k] = std::max(best[k], static_cast<const UNpc*>(e)->Skill[k]);
        const float bonus = TheUniverse ? TheUniverse->Crew.SkillBonus : 0.0f;
        for (int32_t k = 1; k <= SkillCount; ++k)
            CrewFactor[k - 1] = 1.0f + float(best[k]) * bonus;
    }
    // The factors by what they serve: repair (skill 2) and the sensors (skill 3).
    CrewRepairBonus = CrewFactor[1];
    SensorRangeFactor = CrewFactor[2];
}

int32_t TShip::CrewLevelSum() const
{
    if (!Scene)
        return 0;
    const UShipType* type = UShipPtr ? UShipPtr->ShipType : nullptr;
    float sum = 0.0f;
    for (int32_t skill = 1; skill <= SkillCount; ++skill) {
        // Levels 1..5 are reached at the skill's five experience thresholds, columns 1..5 of its row.
        int32_t level = 0;
        for (int32_t n = 1; n <= 5; ++n)
            if (float(Scene->XPCategories[skill * 6 + n]) <= CrewPoints[skill])
                level = n;
        sum += float(level) * (type ? type->XPFactor[skill] : 1.0f);
    }
    return int32_t(sum);
}

void TShip::ProcessStatistics()
{
    if (StatisticsProcessed)
        return;
    StatisticsProcessed = 1;
    if (Preloaded || !UShipPtr || !UShipPtr->Race)
        return;
    const int32_t behaviour = UShipPtr->Behaviour;
    if (behaviour != 0 && behaviour != 2 && behaviour != 3)
        return;
    if (Class() && Class()->CollapseTo != 0)
        return;
    MissionStatistics* stats = StatisticsOf(Scene);
    if (stats && UShipPtr->Destroyed) {
        const bool friendly = IsPlayerRace() || IsFriendOfPlayer();
        if (IsPhysical) {
            stats->AddLostShip(*UShipPtr, friendly);
            LostShip = int32_t(stats->Count(StatLostShips)) - 1;
        } else if (!Ufo && CraftKind != 1 && CraftKind != 3 && CraftKind != 6 && Class()) {
            stats->AddLostBoat(friendly, Class()->Id);
        }
        return;
    }
    if (UShipPtr->Captain && UShipPtr->Captain->IsKind(KindNpc)) {
        auto* captain = static_cast<UNpc*>(UShipPtr->Captain);
        captain->XP += uint32_t(std::max(0, CrewLevelSum()));
        captain->CheckCrewLevel();
    }
}

uint8_t* TShip::LostShipRecord(int32_t index) const
{
    MissionStatistics* stats = StatisticsOf(Scene);
    if (!stats || index < 0 || size_t(index) >= stats->Count(StatLostShips))
        return nullptr;
    return stats->Lists[StatLostShips].data() + size_t(index) * MissionStatistics::RecordSizes[StatLostShips];
}

void TShip::ReceiveBoat(TShip* boat)
{
    if (!boat || boat == this || !UShipPtr)
        return;
    if (boat->TransportedCaptain && boat->TransportedCaptain->IsKind(KindNpc))
        static_cast<UNpc*>(boat->TransportedCaptain)->XP += uint32_t(std::max(0, boat->TransportedXP));
    if (uint8_t* record = LostShipRecord(boat->TransportedLostShip))
        PutLe32(record + LostShipBoatsHome, GetLe32(record + LostShipBoatsHome) + 1);
    // Handed over once: a boat that docks again carries nothing more.
    boat->TransportedCaptain = nullptr;
    boat->TransportedXP = 0;
    boat->TransportedLostShip = -1;
    if (boat->UShipPtr) {
        EntityList crew;
        boat->UShipPtr->CollectDescendantsByKindCode(KindNpc, crew);
        for (UEntity* npc : crew)
            npc->SetParent(UShipPtr, 0);
        if (!crew.empty())
            UpdateCrewBonus();
        if (boat->CraftKind == 6)
            CrewPoints[2] += boat->UShipPtr->HullDamage;
    }
}
