/*
 * Builds the world a debriefing screen needs and takes it down again, for test classes that
 * inherit DebriefingLog. MakeLog comes first and sets the process-wide Settings, TextTable and
 * TheUniverse. Log then adds entries whose statistics LostShip and NpcStep fill as raw records,
 * and Make opens the screen over them. FreeLog must end each test, as it puts the globals back.
 */
#pragma once
// The debriefing's tests: a small universe with a mission log, the texts the screen reads, and
// records of the log's statistics.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/files/in_file.h"
#include "screens/debrief/gs_debriefing.h"
#include "script/text/text_table.h"
#include "universe/campaign/statistics.h"
#include "universe/campaign/story.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace debriefing_test {

// Holds no modifier down, whatever the keyboard does; a test that wants Shift or Ctrl passes it to
// OnPress.
class NoModifiers : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

// Objective keys hold the mission's slot and the objective's number, closing texts its episode and
// number: slot 7 is episode 2, number 1, hence misendtxt_21_succ. Objective_8_1 has no result
// text, so its row ends empty.
inline const char* const Texts = R"(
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
TEXT "debcap_NoCrew" 0 "No crew" END
TEXT "debcap_ShipDest" 0 " - destroyed" END
TEXT "debcap_launchedtorpedoes" 0 "Torpedoes" END
TEXT "debcap_launchedmissiles" 0 "Missiles" END
TEXT "crewlevel_3" 0 "Veteran" END
TEXT "rank_2" 0 "Sub-Lieutenant" END
TEXT "rank_4" 0 "Lieutenant Commander" END
TEXT "medal_desc_03" 0 "For the gate" END
)";

// A lost ship record: side, name, class, destroyed flag, crew and evacuated crew.
inline void LostShip(MissionStatistics& s, uint8_t side, const char* name, int32_t shipClass, bool destroyed,
                     int32_t crew, int32_t evacuated)
{
    uint8_t* r = s.Append(StatLostShips);
    r[0] = side;
    std::strncpy(reinterpret_cast<char*>(r + 4), name, RecordNameSize - 1);
    PutLe32(r + 56, shipClass);
    r[LostShipDestroyed] = destroyed ? 1 : 0;
    // The row's share comes from these two: 30 of 40 gives 75%, 1 of 3 gives 33%, and a crew of 0
    // gives 0%.
    PutLe32(r + LostShipBoatsStarted, crew);
    PutLe32(r + LostShipBoatsHome, evacuated);
}

// The npc part of a rank or medal record.
inline uint8_t* NpcStep(MissionStatistics& s, StatisticsList list, const char* name, int32_t face, int32_t rank,
                        int32_t value)
{
    uint8_t* r = s.Append(list);
    std::strncpy(reinterpret_cast<char*>(r), name, RecordNameSize - 1);
    PutLe32(r + 52, face);
    PutLe32(r + 56, rank);
    // The value follows the npc part: the medal's number in a medal record, the new rank in a rank
    // step, while the rank at 56 stays the npc's own.
    PutLe32(r + NpcRecordSize, value);
    return r;
}

// A universe of two missions of episode 2 and two ship classes, the texts the debriefing reads, and a
// mission log to fill; the debriefing screen made over it.
class DebriefingLog {
protected:
    void MakeLog()
    {
        Kept = Settings;
        // A test of a modification sets the name after this and before Make.
        Settings.Misc_GameName[0] = 0;
        TextTable.Clear();
        std::unique_ptr<InFile> file = MemoryInFile("texts", Texts);
        TextTable.Read(*file, 0, false);
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        Define(3, "Tender", false);
        Define(4, "Drone", true);
        // Each objective is its number, 1 for primary or 0 for secondary, and its state: 1
        // succeeded, 2 failed, 0 open, -1 not listed.
        Mission(7, 2, 1, {{1, 1, 1}, {2, 1, 2}, {3, 0, 0}, {4, 0, -1}});
        Mission(8, 2, 2, {{1, 0, 1}});
    }
    void FreeLog()
    {
        // The screen goes first, while the universe and texts it was made over still stand.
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
        // Refers to the entry inside the story's log, so statistics added through it reach the
        // screen.
        return U->Story->Log.back();
    }
    GSDebriefing& Make()
    {
        // The screen opens on the newest entry; after later changes to the log, call ShowEntry or
        // Make again.
        Screen = std::make_unique<GSDebriefing>(&Queue);
        Screen->Activate(false);
        return *Screen;
    }
    SettingsRecord Kept;
    std::unique_ptr<Universe> U;
    NoModifiers Queue;
    std::unique_ptr<GSDebriefing> Screen;
};

}  // namespace debriefing_test
