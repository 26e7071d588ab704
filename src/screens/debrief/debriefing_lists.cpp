// The debriefing's lists built from the shown log entry: the objectives with the closing text, the
// statistics (losses with their evacuation shares, ammunition) and the accomplishments (crew levels,
// medals, ranks), read from the statistics records of the mission log.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "newgui/controls/range/gui_range_ctrl.h"
#include "screens/debrief/debriefing_look.h"
#include "screens/debrief/gs_debriefing.h"
#include "script/text/text_table.h"
#include "universe/campaign/statistics.h"
#include "universe/campaign/story.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

// A record's name field: at most 51 characters, ended by the first zero.
std::string NameField(const uint8_t* p)
{
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), RecordNameSize - 1));
}

const UShipClass* ClassOf(int32_t id)
{
    if (!TheUniverse || id <= 0 || id >= ShipClassCount || !TheUniverse->ShipClasses[id].Defined())
        return nullptr;
    return &TheUniverse->ShipClasses[id];
}

std::string ClassName(int32_t id)
{
    const UShipClass* c = ClassOf(id);
    return c ? c->Text : "";
}

DTexture* ClassIcon(int32_t id)
{
    const UShipClass* c = ClassOf(id);
    return c ? c->GUIIcon : nullptr;
}

// The name of a crew level (1 to 4) or hero rank (1 to 10); empty out of range.
std::string LevelName(const char* format, int32_t value, int32_t highest)
{
    if (value < 1 || value > highest)
        return "";
    char id[32];
    std::snprintf(id, sizeof id, format, unsigned(value));
    return TextTable.Find(id);
}

// A section heading of a tab's list: a gap above it unless it opens the list.
void AddSection(GuiList* list, int index, const char* icon, const char* caption)
{
    list->AddItem(new DebriefingSectionItem(index, icon, TextTable.Find(caption), list->Count() > 0 ? 20.0f : 0.0f));
}

// Whether the statistics hold a ship or craft record of that side.
bool HasLosses(const MissionStatistics& stats, uint8_t side)
{
    for (const StatisticsList list : {StatLostShips, StatLostBoats})
        for (size_t i = 0; i < stats.Count(list); ++i)
            if (stats.Record(list, i)[0] == side)
                return true;
    return false;
}

// A lost ship's line below its name: how much of its crew got away ("no crew" for a class that
// carries none, so that every ship's line has that column), then whether it was destroyed.
std::string LostShipDetail(const uint8_t* record)
{
    const UShipClass* c = ClassOf(GetLe32(record + 4 + 52));
    std::string detail;
    if (c && c->NoCrew) {
        detail = TextTable.Find("debcap_NoCrew");
    } else {
        const int32_t crew = GetLe32(record + LostShipBoatsStarted), evacuated = GetLe32(record + LostShipBoatsHome);
        const long long share = crew < 1 ? 0 : std::clamp<long long>(100LL * evacuated / crew, 0, 100);
        char text[96];
        std::snprintf(text, sizeof text, "%s: %u%%", TextTable.Find("debcap_Evacuated"), unsigned(share));
        detail = text;
    }
    if (record[LostShipDestroyed])
        detail += TextTable.Find("debcap_ShipDest");
    return debriefing::Upper(detail);
}

}  // namespace

void GSDebriefing::BuildObjectives()
{
    mObjectives->Clear();
    const LogEntry* entry = Entry();
    UMission* mission = Mission();
    if (!entry || !mission)
        return;
    for (int pass = 0; pass < 2; ++pass) {
        const bool primary = pass == 0;
        bool headed = false;
        for (const MissionObjective& objective : mission->Objectives) {
            if ((objective.Primary != 0) != primary || objective.State == -1)
                continue;
            if (!headed) {
                mObjectives->AddItem(
                    new DebriefingTextItem(TextTable.Find(primary ? "debcap_Primary" : "debcap_Secondary"),
                                           debriefing::Large(), debriefing::White, primary ? 0.0f : 20.0f, false));
                headed = true;
            }
            mObjectives->AddItem(new DebriefingObjectiveItem(mission->Id, objective.Id, objective.State));
        }
    }
    // The closing text of the shown mission's own outcome.
    char id[96];
    std::snprintf(id, sizeof id, "misendtxt_%i%i_%s", int(mission->StoryMission[0]), int(mission->StoryMission[1]),
                  entry->MissionSucceeded ? "succ" : "fail");
    const char* text = TextTable.Find(id);
    if (text && strcasecmp(text, id) != 0) {
        mObjectives->AddItem(new DebriefingTextItem(debriefing::Upper(TextTable.Find("debcap_MissionEval")),
                                                    debriefing::Large(), debriefing::White, 20, false));
        mObjectives->AddItem(new DebriefingTextItem(text, debriefing::Half(), debriefing::White, 0, true));
    }
}

void GSDebriefing::BuildStatistics()
{
    mStats->Clear();
    const LogEntry* entry = Entry();
    if (!entry)
        return;
    const MissionStatistics& stats = entry->Stats;
    auto heading = [this](const char* caption, float indent) {
        mStats->AddItem(
            new DebriefingRow(0, nullptr, debriefing::Upper(TextTable.Find(caption)), "", 0, debriefing::Gold, indent));
    };
    auto ships = [&](uint8_t side, const char* caption) {
        bool headed = false;
        for (size_t i = 0; i < stats.Count(StatLostShips); ++i) {
            const uint8_t* r = stats.Record(StatLostShips, i);
            if (r[0] != side)
                continue;
            if (!headed) {
                heading(caption, 0);
                headed = true;
            }
            mStats->AddItem(new DebriefingRow(0, ClassIcon(GetLe32(r + 4 + 52)), debriefing::Upper(NameField(r + 4)),
                                              LostShipDetail(r), -1, 0xCCFFFFFF, 0));
        }
    };
    auto boats = [&](uint8_t side, const char* caption) {
        bool headed = false;
        for (size_t i = 0; i < stats.Count(StatLostBoats); ++i) {
            const uint8_t* r = stats.Record(StatLostBoats, i);
            if (r[0] != side)
                continue;
            if (!headed) {
                heading(caption, 10);
                headed = true;
            }
            const int32_t shipClass = GetLe32(r + 4);
            mStats->AddItem(new DebriefingRow(0, ClassIcon(shipClass), debriefing::Upper(ClassName(shipClass)),
                                              std::to_string(uint32_t(GetLe32(r + 8))), 0.6f, 0xCCFFFFFF, 0));
        }
    };
    // A section is shown with its rows only: the losses of a side that lost nothing are left out.
    if (HasLosses(stats, 1)) {
        AddSection(mStats, 0, "Gui\\Debriefing\\icon_own_losses", "debcap_ownlosses");
        ships(1, "debcap_lostships");
        boats(1, "debcap_lostboats");
    }
    AddSection(mStats, 1, "Gui\\Debriefing\\icon_spent_ammunition", "debcap_spentammo");
    mStats->AddItem(new DebriefingRow(1, nullptr, debriefing::Upper(TextTable.Find("debcap_launchedtorpedoes")),
                                      std::to_string(uint32_t(stats.FiredTorpedoes)), 0.6f, 0xCCFFFFFF, 0));
    mStats->AddItem(new DebriefingRow(1, nullptr, debriefing::Upper(TextTable.Find("debcap_launchedmissiles")),
                                      std::to_string(uint32_t(stats.FiredMissiles)), 0.6f, 0xCCFFFFFF, 0));
    if (HasLosses(stats, 0)) {
        AddSection(mStats, 2, "Gui\\Debriefing\\icon_enemy_losses", "debcap_enemylosses");
        ships(0, "debcap_destroyedenemyships");
        boats(0, "debcap_destroyedenemyboats");
    }
    // The ship rows share one name column, wide enough for the widest of their texts.
    float widest = 0;
    for (GuiListItem* item : mStats->mItems)
        if (auto* row = dynamic_cast<DebriefingRow*>(item); row && row->mDetailAt < 0)
            widest = std::max({widest, debriefing::WidthOf(debriefing::Small(), row->mCaption),
                               debriefing::WidthOf(debriefing::Small(), row->mDetail)});
    for (GuiListItem* item : mStats->mItems)
        if (auto* row = dynamic_cast<DebriefingRow*>(item); row && row->mDetailAt < 0)
            row->mColumnText = widest;
}

void GSDebriefing::BuildAccomplishments()
{
    mAccomplishments->Clear();
    const LogEntry* entry = Entry();
    if (!entry)
        return;
    const MissionStatistics& stats = entry->Stats;
    // Each section only with its rows: a mission without crew level steps, medals or rank steps shows
    // no heading for them.
    if (stats.Count(StatCrewLevelSteps) > 0) {
        AddSection(mAccomplishments, 0, "Gui\\Debriefing\\icon_crew_level_upgrades", "debcap_CREW_LEVEL_UPGRADES");
        for (size_t i = 0; i < stats.Count(StatCrewLevelSteps); ++i) {
            const uint8_t* r = stats.Record(StatCrewLevelSteps, i);
            const int32_t shipClass = GetLe32(r + 52);
            mAccomplishments->AddItem(new DebriefingRow(
                0, ClassIcon(shipClass), debriefing::Upper(NameField(r)),
                debriefing::Upper(LevelName("crewlevel_%u", GetLe32(r + ShipRecordSize), 4)), 0.6f, 0xCCFFFFFF, 0));
        }
    }
    if (stats.Count(StatMedals) > 0)
        AddSection(mAccomplishments, 1, "Gui\\Debriefing\\icon_medals", "debcap_MEDALS");
    for (size_t i = 0; i < stats.Count(StatMedals); ++i) {
        const uint8_t* r = stats.Record(StatMedals, i);
        char face[32];
        std::snprintf(face, sizeof face, "..\\NPC\\%03i\\000", int(std::clamp(GetLe32(r + 52), 0, 999)));
        const std::string first =
            debriefing::Upper("\\h{" + NameField(r) + "}\\n\\c1" + LevelName("rank_%u", GetLe32(r + 56), 10));
        const int32_t medal = GetLe32(r + NpcRecordSize);
        std::string second;
        if (medal >= 0 && medal <= 20) {
            char id[32];
            std::snprintf(id, sizeof id, "medal_desc_%02u", unsigned(medal));
            second = TextTable.Find(id);
        }
        auto* row = new DebriefingRow(1, GuiTexture(face), first, second, 0, 0xCCFFFFFF, 0);
        row->mTwoText = 1;
        mAccomplishments->AddItem(row);
    }
    if (stats.Count(StatRankSteps) > 0) {
        AddSection(mAccomplishments, 2, "Gui\\Debriefing\\icon_hero_rank_upgrades", "debcap_HERO RANK UPGRADES");
        DTexture* icon = GuiTexture("Gui\\Debriefing\\icon_hero_rank_upgrades");
        for (size_t i = 0; i < stats.Count(StatRankSteps); ++i) {
            const uint8_t* r = stats.Record(StatRankSteps, i);
            mAccomplishments->AddItem(new DebriefingRow(
                2, icon, NameField(r), LevelName("rank_%u", GetLe32(r + NpcRecordSize), 10), 0, 0xCCFFFFFF, 0));
        }
    }
}
