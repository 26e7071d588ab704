// Fuzzes the debriefing's use of the campaign's statistics: a mission log entry's STATISTICS block, as a
// saved game's story gives it (MissionStatistics::Read: lists of records of fixed sizes in hexadecimal,
// the fired torpedoes and missiles), shown by the debriefing screen (its statistics and
// accomplishments lists read each record's fields by their offsets: names, ship classes, crew, faces,
// ranks and medals). The first byte picks the entry's mission (one of the universe's two, or none)
// and whether it succeeded; the rest is the block's text. The screen and a universe of two missions
// and two ship classes are made once. A bad block must be refused as an input error, never crash or
// hang; a block that reads is shown with one row for each lost ship of either side.
#include <cstdint>
#include <cstring>
#include <memory>

#include "basic/files/in_file.h"
#include "fuzz_memory.h"
#include "newgui/input/gui_event.h"
#include "screens/debrief/debriefing_items.h"
#include "screens/debrief/gs_debriefing.h"
#include "universe/campaign/statistics.h"
#include "universe/campaign/story.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

class NullQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

constexpr int32_t MissionSlots[3] = {7, 8, 0};

struct Setup {
    std::unique_ptr<Universe> U = std::make_unique<Universe>();
    NullQueue Queue;
    std::unique_ptr<GSDebriefing> Screen;

    Setup()
    {
        TheUniverse = U.get();
        const struct {
            int32_t Id;
            const char* Name;
            bool NoCrew;
        } classes[] = {{3, "Tender", false}, {4, "Drone", true}};
        for (const auto& c : classes) {
            UShipClass& shipClass = U->ShipClasses[c.Id];
            shipClass.Id = c.Id;
            std::strcpy(shipClass.Text, c.Name);
            shipClass.NoCrew = c.NoCrew ? 1 : 0;
        }
        for (int i = 0; i < 2; ++i) {
            auto* m = new UMission(*U);
            m->Id = MissionSlots[i];
            m->Title.Key = m->Title.Text = "Mission";
            m->StoryMission[0] = 2;
            m->StoryMission[1] = i + 1;
            m->Objectives = {{1, 1, 1}, {2, 0, 2}};
            U->Missions[MissionSlots[i]] = m;
        }
        Screen = std::make_unique<GSDebriefing>(&Queue);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size == 0 || size > (1u << 20))
        return 0;
    LogEntry entry;
    entry.Mission = MissionSlots[data[0] % 3];
    entry.MissionSucceeded = (data[0] & 4) ? 1 : 0;
    InFile file;
    if (!OpenInMemory(file, "statistics.txt", data + 1, size - 1))
        return 0;
    SetInputErrorHandler(ThrowFuzzInputError);
    bool read = true;
    try {
        entry.Stats.Read(file);
    } catch (const FuzzInputError&) {
        read = false;
    }
    SetInputErrorHandler(nullptr);
    if (!read)
        return 0;
    UStory& story = *setup.U->Story;
    story.Log.assign(1, entry);
    GSDebriefing& screen = *setup.Screen;
    screen.mEntry = 0;
    screen.ShowEntry();
    screen.SelectTab(1);
    screen.SelectTab(0);
    // Each lost ship of either side has its row.
    size_t ships = 0;
    for (size_t i = 0; i < entry.Stats.Count(StatLostShips); ++i)
        ships += entry.Stats.Record(StatLostShips, i)[0] <= 1;
    size_t rows = 0;
    for (GuiListItem* item : screen.mStats->mItems)
        if (auto* row = dynamic_cast<DebriefingRow*>(item); row && row->mDetailAt < 0)
            ++rows;
    if (rows != ships)
        __builtin_trap();
    story.Log.clear();
    screen.ShowEntry();
    return 0;
}
