// The debriefing read from a mission log: objectives by kind and state, the closing text of the shown
// mission's outcome, own and enemy losses with their evacuation shares, ammunition, crew levels,
// medals and ranks; paging through the log by keys and buttons; and a modification, where only
// Enter acts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "debriefing_fixture.h"
#include "newgui/controls/label/gui_label.h"
#include "screens/debrief/gs_debriefing.h"
#include "script/text/text_table.h"
#include "support/debriefing_rows.h"
#include "universe/campaign/statistics.h"
#include "universe/campaign/story.h"

namespace {

using debriefing_test::LostShip;
using debriefing_test::NpcStep;

class Debriefing : public testing::Test, public debriefing_test::DebriefingLog {
protected:
    void SetUp() override { MakeLog(); }
    void TearDown() override { FreeLog(); }
    static std::vector<std::string> Rows(const GuiList* list) { return ulvax::test::DebriefingListRows(list); }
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
    LostShip(st, 1, "Wisp", 4, true, 0, 0);  // a class without crew says so in the evacuation's column
    LostShip(st, 1, "Husk", 3, false, 0, 5);  // crew 0: 0%
    LostShip(st, 0, "Raider", 3, true, 3, 1);  // 33%, cut towards zero
    st.AddLostBoat(true, 4);
    st.AddLostBoat(false, 3);
    st.AddLostBoat(false, 3);
    st.FiredTorpedoes = 12;
    st.FiredMissiles = 5;
    GSDebriefing& s = Make();
    EXPECT_EQ(Rows(s.mStats),
              (std::vector<std::string>{"== 0", "LOST SHIPS|", "MARROW|EVACUATED: 75% - DESTROYED",
                                        "WISP|NO CREW - DESTROYED", "HUSK|EVACUATED: 0%", "LOST CRAFT|", "DRONE|1",
                                        "== 1", "TORPEDOES|12", "MISSILES|5", "== 2", "DESTROYED SHIPS|",
                                        "RAIDER|EVACUATED: 33% - DESTROYED", "DESTROYED CRAFT|", "TENDER|2"}));
    // No crew levels, medals or ranks: no heading either.
    EXPECT_EQ(Rows(s.mAccomplishments), std::vector<std::string>{});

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

// A section is shown only with rows under it, and only the list's first section has no gap above it.
TEST_F(Debriefing, EachSectionIsShownWithItsRowsOnly)
{
    struct Case {
        const char* What;
        void (*Fill)(MissionStatistics&);
        std::vector<int> Stats, Accomplishments;  // the sections shown, in order
    };
    const Case cases[] = {
        {"nothing lost, nothing gained", [](MissionStatistics&) {}, {1}, {}},
        {"own ships lost", [](MissionStatistics& s) { LostShip(s, 1, "Marrow", 3, true, 4, 0); }, {0, 1}, {}},
        {"own craft lost", [](MissionStatistics& s) { s.AddLostBoat(true, 4); }, {0, 1}, {}},
        {"enemy ships destroyed", [](MissionStatistics& s) { LostShip(s, 0, "Raider", 3, true, 4, 0); }, {1, 2}, {}},
        {"enemy craft destroyed", [](MissionStatistics& s) { s.AddLostBoat(false, 4); }, {1, 2}, {}},
        {"a medal", [](MissionStatistics& s) { NpcStep(s, StatMedals, "Tamsin Hale", 2, 2, 3); }, {1}, {1}},
        {"a rank step", [](MissionStatistics& s) { NpcStep(s, StatRankSteps, "Orrin", 1, 1, 2); }, {1}, {2}},
        {"a crew level and a rank step",
         [](MissionStatistics& s) {
             std::strcpy(reinterpret_cast<char*>(s.Append(StatCrewLevelSteps)), "Husk");
             NpcStep(s, StatRankSteps, "Orrin", 1, 1, 2);
         },
         {1},
         {0, 2}},
    };
    auto sections = [](GuiList* list) {
        std::vector<int> shown;
        for (GuiListItem* item : list->mItems)
            if (auto* section = dynamic_cast<DebriefingSectionItem*>(item)) {
                EXPECT_EQ(section->mGap, shown.empty() ? 0.0f : 20.0f) << "section " << section->mSection;
                shown.push_back(section->mSection);
            }
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        U->Story->Log.clear();
        c.Fill(Log(7, true).Stats);
        GSDebriefing& s = Make();
        EXPECT_EQ(sections(s.mStats), c.Stats);
        EXPECT_EQ(sections(s.mAccomplishments), c.Accomplishments);
        // Every section is followed by a row of its own.
        for (GuiList* list : {s.mStats, s.mAccomplishments})
            for (int i = 0; i < list->Count(); ++i)
                if (dynamic_cast<DebriefingSectionItem*>(list->Item(i))) {
                    ASSERT_LT(i + 1, list->Count());
                    EXPECT_NE(dynamic_cast<DebriefingRow*>(list->Item(i + 1)), nullptr);
                }
    }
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
