// The debriefing read from a mission log: objectives by kind and state, the closing text of the shown
// mission's outcome, own and enemy losses with their evacuation shares, ammunition, crew levels,
// medals and ranks; paging through the log by keys and buttons; and a modification, where only
// Enter acts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/files/in_file.h"
#include "newgui/controls/label/gui_label.h"
#include "screens/debrief/gs_debriefing.h"
#include "script/text/text_table.h"
#include "universe/campaign/statistics.h"
#include "universe/campaign/story.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

class NoModifiers : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

const char* const Texts = R"(
TEXT "Objective_7_1" 0 "Hold the gate" END
TEXT "Objective_7_1_succ" 0 "The gate held." END
TEXT "Objective_7_2" 0 "Save the tender" END
TEXT "Objective_7_2_fail" 0 "The tender was lost." END
TEXT "Objective_7_3" 0 "Scout the moon" END
TEXT "Objective_7_4" 0 "Never shown" END
TEXT "Objective_8_1" 0 "Find the wreck" END
TEXT "misendtxt_21_succ" 0 "The gate is ours." END
TEXT "misendtxt_22_fail" 0 "The wreck is lost." END
TEXT "debcap_Primary" 0 "Primary" END
TEXT "debcap_Secondary" 0 "Secondary" END
TEXT "debcap_MissionEval" 0 "Evaluation" END
TEXT "debcap_lostships" 0 "Lost ships" END
TEXT "debcap_lostboats" 0 "Lost craft" END
TEXT "debcap_destroyedenemyships" 0 "Destroyed ships" END
TEXT "debcap_destroyedenemyboats" 0 "Destroyed craft" END
TEXT "debcap_Evacuated" 0 "Evacuated" END
TEXT "debcap_ShipDest" 0 " - destroyed" END
TEXT "debcap_launchedtorpedoes" 0 "Torpedoes" END
TEXT "debcap_launchedmissiles" 0 "Missiles" END
TEXT "crewlevel_3" 0 "Veteran" END
TEXT "rank_2" 0 "Sub-Lieutenant" END
TEXT "rank_4" 0 "Lieutenant Commander" END
TEXT "medal_desc_03" 0 "For the gate" END
)";

// A lost ship record: side, name, class, destroyed flag, crew and evacuated crew.
void LostShip(MissionStatistics& s, uint8_t side, const char* name, int32_t shipClass, bool destroyed, int32_t crew,
              int32_t evacuated)
{
    uint8_t* r = s.Append(StatLostShips);
    r[0] = side;
    std::strncpy(reinterpret_cast<char*>(r + 4), name, RecordNameSize - 1);
    PutLe32(r + 56, shipClass);
    r[120] = destroyed ? 1 : 0;
    PutLe32(r + 124, crew);
    PutLe32(r + 128, evacuated);
}

// The npc part of a rank or medal record.
uint8_t* NpcStep(MissionStatistics& s, StatisticsList list, const char* name, int32_t face, int32_t rank, int32_t value)
{
    uint8_t* r = s.Append(list);
    std::strncpy(reinterpret_cast<char*>(r), name, RecordNameSize - 1);
    PutLe32(r + 52, face);
    PutLe32(r + 56, rank);
    PutLe32(r + NpcRecordSize, value);
    return r;
}

class Debriefing : public testing::Test {
protected:
    void SetUp() override
    {
        Kept = Settings;
        Settings.Misc_GameName[0] = 0;
        TextTable.Clear();
        std::unique_ptr<InFile> file = MemoryInFile("texts", Texts);
        TextTable.Read(*file, 0, false);
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        Define(3, "Tender", false);
        Define(4, "Drone", true);
        Mission(7, 2, 1, {{1, 1, 1}, {2, 1, 2}, {3, 0, 0}, {4, 0, -1}});
        Mission(8, 2, 2, {{1, 0, 1}});
    }
    void TearDown() override
    {
        Screen.reset();
        TheUniverse = nullptr;
        TextTable.Clear();
        Settings = Kept;
    }
    void Define(int32_t id, const char* name, bool noCrew)
    {
        UShipClass& c = U->ShipClasses[id];
        c.Id = id;
        std::strcpy(c.Text, name);
        c.NoCrew = noCrew ? 1 : 0;
    }
    void Mission(int32_t slot, int32_t episode, int32_t number, std::vector<MissionObjective> objectives)
    {
        auto* m = new UMission(*U);
        m->Id = slot;
        m->Title.Key = m->Title.Text = "Mission " + std::to_string(slot);
        m->StoryMission[0] = episode;
        m->StoryMission[1] = number;
        m->Objectives = std::move(objectives);
        U->Missions[slot] = m;
    }
    LogEntry& Log(int32_t mission, bool succeeded)
    {
        LogEntry entry;
        entry.Mission = mission;
        entry.MissionSucceeded = succeeded ? 1 : 0;
        U->Story->Log.push_back(entry);
        return U->Story->Log.back();
    }
    GSDebriefing& Make()
    {
        Screen = std::make_unique<GSDebriefing>(&Queue);
        Screen->Activate(false);
        return *Screen;
    }
    // The texts of a list's rows, each as "caption|detail" (headings as their text).
    static std::vector<std::string> Rows(GuiList* list)
    {
        std::vector<std::string> rows;
        for (GuiListItem* item : list->mItems) {
            if (auto* text = dynamic_cast<DebriefingTextItem*>(item))
                rows.push_back("# " + text->mText);
            else if (auto* objective = dynamic_cast<DebriefingObjectiveItem*>(item))
                rows.push_back(objective->mCaption + "|" + objective->mResult);
            else if (auto* section = dynamic_cast<DebriefingSectionItem*>(item))
                rows.push_back("== " + std::to_string(section->mSection));
            else if (auto* row = dynamic_cast<DebriefingRow*>(item))
                rows.push_back(row->mCaption + "|" + row->mDetail);
        }
        return rows;
    }

    SettingsRecord Kept;
    std::unique_ptr<Universe> U;
    NoModifiers Queue;
    std::unique_ptr<GSDebriefing> Screen;
};

TEST_F(Debriefing, ObjectivesAndTheClosingTextOfTheShownMission)
{
    Log(7, true);
    Log(8, false);
    // The newest entry: only a secondary objective, its heading with the gap; the failure text.
    GSDebriefing& s = Make();
    EXPECT_EQ(Rows(s.mObjectives),
              (std::vector<std::string>{"# Secondary", "FIND THE WRECK|", "# EVALUATION", "# The wreck is lost."}));
    EXPECT_EQ(static_cast<DebriefingTextItem*>(s.mObjectives->Item(0))->mGap, 20.0f);
    EXPECT_EQ(std::string(s.mResult->mText.Text()), TextTable.Find("debcap_Failed"));
    // The earlier one, paged to: primaries first; state -1 never listed; its own outcome's text even
    // though the last mission played failed.
    U->Story->MissionSucceeded = 0;
    EXPECT_TRUE(s.OnPress({}, 33, 0));
    EXPECT_EQ(s.mEntry, 0);
    EXPECT_EQ(
        Rows(s.mObjectives),
        (std::vector<std::string>{"# Primary", "HOLD THE GATE|The gate held.", "SAVE THE TENDER|The tender was lost.",
                                  "# Secondary", "SCOUT THE MOON|", "# EVALUATION", "# The gate is ours."}));
    EXPECT_EQ(static_cast<DebriefingTextItem*>(s.mObjectives->Item(0))->mGap, 0.0f);
    EXPECT_EQ(std::string(s.mTitle->mText.Text()), "Mission 7");
    EXPECT_EQ(std::string(s.mResult->mText.Text()), TextTable.Find("debcap_Succeeded"));
}

TEST_F(Debriefing, StatisticsAndAccomplishmentsFromTheLog)
{
    LogEntry& entry = Log(7, true);
    MissionStatistics& st = entry.Stats;
    LostShip(st, 1, "Marrow", 3, true, 40, 30);  // 75%, destroyed
    LostShip(st, 1, "Wisp", 4, true, 0, 0);  // no crew: no evacuation line
    LostShip(st, 1, "Husk", 3, false, 0, 5);  // crew 0: 0%
    LostShip(st, 0, "Raider", 3, true, 3, 1);  // 33%, cut towards zero
    st.AddLostBoat(true, 4);
    st.AddLostBoat(false, 3);
    st.AddLostBoat(false, 3);
    st.FiredTorpedoes = 12;
    st.FiredMissiles = 5;
    GSDebriefing& s = Make();
    EXPECT_EQ(Rows(s.mStats),
              (std::vector<std::string>{"== 0", "LOST SHIPS|", "MARROW|EVACUATED: 75% - DESTROYED", "WISP| - DESTROYED",
                                        "HUSK|EVACUATED: 0%", "LOST CRAFT|", "DRONE|1", "== 1", "TORPEDOES|12",
                                        "MISSILES|5", "== 2", "DESTROYED SHIPS|", "RAIDER|EVACUATED: 33% - DESTROYED",
                                        "DESTROYED CRAFT|", "TENDER|2"}));
    // No crew levels or ranks: only the medals heading.
    EXPECT_EQ(Rows(s.mAccomplishments), (std::vector<std::string>{"== 1"}));

    // Crew levels, a medal and ranks; levels, ranks and medals out of range name nothing.
    uint8_t* level = st.Append(StatCrewLevelSteps);
    std::strcpy(reinterpret_cast<char*>(level), "Marrow");
    PutLe32(level + 52, 3);
    PutLe32(level + ShipRecordSize, 3);
    level = st.Append(StatCrewLevelSteps);
    std::strcpy(reinterpret_cast<char*>(level), "Husk");
    PutLe32(level + ShipRecordSize, 99);
    NpcStep(st, StatMedals, "Tamsin Hale", 2, 2, 3);
    NpcStep(st, StatMedals, "Orrin", 500, 0, 77);
    NpcStep(st, StatRankSteps, "Tamsin Hale", 2, 2, 4);
    NpcStep(st, StatRankSteps, "Orrin", 1, 1, -5);
    s.ShowEntry();
    EXPECT_EQ(Rows(s.mAccomplishments),
              (std::vector<std::string>{"== 0", "MARROW|VETERAN", "HUSK|", "== 1",
                                        "\\H{TAMSIN HALE}\\N\\C1SUB-LIEUTENANT|For the gate", "\\H{ORRIN}\\N\\C1|",
                                        "== 2", "Tamsin Hale|Lieutenant Commander", "Orrin|"}));
    // The tabs swap the right-hand lists.
    EXPECT_EQ(s.mAccomplishments->mOpenState, GuiClosed);
    s.mTabs[1]->Click();
    EXPECT_EQ(s.mTab, 1);
    EXPECT_EQ(s.mAccomplishments->mOpenState, GuiOpen);
    EXPECT_EQ(s.mStats->mOpenState, GuiClosed);
    EXPECT_TRUE(s.mTabs[1]->IsActive());
    EXPECT_FALSE(s.mTabs[0]->IsActive());
}

TEST_F(Debriefing, PagingByKeysAndButtons)
{
    struct Case {
        uint32_t Key;
        int Modifiers;
        int Entry;  // the shown entry afterwards
        bool Taken;
    };
    Log(7, true);
    Log(8, true);
    Log(7, false);
    GSDebriefing& s = Make();
    EXPECT_EQ(s.mEntry, 2);
    EXPECT_TRUE(s.mNav[0]->IsVisible());
    EXPECT_FALSE(s.mNav[1]->IsVisible());
    const Case cases[] = {
        {33, 0, 1, true},  // Page Up
        {33, 0, 0, true},
        {33, 0, 0, true},  // nothing earlier
        {34, 0, 1, true},  // Page Down
        {32, 0, 2, true},  // Space: the newest
        {34, 0, 2, true},  // nothing later
        {33, GuiModShift, 2, false},  // a bound key with Shift is another key
        {65, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(s.OnPress({}, c.Key, c.Modifiers), c.Taken);
        EXPECT_EQ(s.mEntry, c.Entry);
        EXPECT_EQ(s.mNav[0]->IsVisible(), c.Entry > 0);
        EXPECT_EQ(s.mNav[1]->IsVisible(), c.Entry < 2);
    }
    s.mNav[0]->Click();
    EXPECT_EQ(s.mEntry, 1);
    s.mNav[1]->Click();
    EXPECT_EQ(s.mEntry, 2);
    // The log itself is never changed here.
    EXPECT_EQ(U->Story->Log.size(), 3u);
}

TEST_F(Debriefing, AnEmptyLogShowsEmptyListsAndOnlyContinue)
{
    GSDebriefing& s = Make();
    EXPECT_EQ(s.mEntry, -1);
    EXPECT_EQ(s.mObjectives->Count(), 0);
    EXPECT_EQ(s.mStats->Count(), 0);
    EXPECT_EQ(s.mTitle, nullptr);
    EXPECT_FALSE(s.mNav[0]->IsVisible());
    EXPECT_FALSE(s.mNav[1]->IsVisible());
    EXPECT_TRUE(s.OnPress({}, 33, 0));
    EXPECT_TRUE(s.OnPress({}, 32, 0));
    EXPECT_EQ(s.mEntry, -1);
}

TEST_F(Debriefing, AModificationShowsOnlyTheCurrentMission)
{
    std::strcpy(Settings.Misc_GameName, "outpost");
    Log(7, true);
    Log(8, true);
    GSDebriefing& s = Make();
    EXPECT_EQ(s.mNav[0], nullptr);
    EXPECT_EQ(s.mNav[1], nullptr);
    EXPECT_EQ(s.mNav[3], nullptr);
    ASSERT_NE(s.mNav[2], nullptr);
    EXPECT_FALSE(s.mTabs[1]->IsVisible());
    for (uint32_t key : {33u, 34u, 32u}) {
        EXPECT_TRUE(s.OnPress({}, key, 0));
        EXPECT_EQ(s.mEntry, 1);
    }
    EXPECT_TRUE(s.OnPress({}, 8, GuiModCtrl));
    s.SelectTab(1);
    EXPECT_EQ(s.mTab, 0);
    // The debriefing refuses the in-game menu's save, and only that.
    EXPECT_FALSE(s.IsCommandAvailable("SaveGame"));
    EXPECT_TRUE(s.IsCommandAvailable("resume"));
}

}  // namespace
