// A mission's slot, and so the texts of its objectives and its debriefing ("Objective_<slot>_<n>"),
// belong to the mission: the data set's missions loaded from its pack take the same slots when loose
// copies of their files lie beside the program, changed or not, whatever the case of their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/text/dialog_manager.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"
#include "universe/universe_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    const files_test::Bytes bytes = files_test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The pack node of a disk folder and everything below it.
files_test::Node PackNodeOf(const fs::path& dir, const std::string& name)
{
    std::vector<files_test::Node> children;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string child = entry.path().filename().string();
        if (entry.is_directory())
            children.push_back(PackNodeOf(entry.path(), child));
        else
            children.push_back(files_test::File(child, ReadText(entry.path())));
    }
    return files_test::Folder(name, std::move(children));
}

// Every mission by its slot: its name (or number) and the texts of its objectives as the objectives
// panel and the debriefing look them up.
struct MissionTexts {
    std::string Name;
    std::vector<std::string> Objectives;
    bool operator==(const MissionTexts&) const = default;
};

void PrintTo(const MissionTexts& texts, std::ostream* out)
{
    *out << (texts.Name.empty() ? "(numbered)" : texts.Name);
    for (const std::string& objective : texts.Objectives)
        *out << " / " << objective;
}

std::map<int32_t, MissionTexts> LoadMissions(const fs::path& folder)
{
    PackFile pack;
    EXPECT_TRUE(pack.Open((folder / "ulvax_00.dat").string().c_str(), "ulvax"));
    pack.Folder = folder.string() + "/";
    PackFile* previous = PackChain;
    PackChain = &pack;
    StartUpScripts();
    Constants::Clear();
    cDialogManager::ClearDefinitions();
    FixedRockSizes rockSizes;
    files_test::CatchInputErrors catcher;
    auto u = std::make_unique<Universe>();
    TheUniverse = u.get();
    EXPECT_TRUE(u->Load());
    TextTable.Clear();
    LoadTextFolders(0);
    std::map<int32_t, MissionTexts> missions;
    for (const UMission* mission : u->Missions) {
        if (!mission)
            continue;
        MissionTexts& texts = missions[mission->Id];
        texts.Name = mission->Name;
        for (const MissionObjective& objective : mission->Objectives) {
            const std::string key = "Objective_" + std::to_string(mission->Id) + "_" + std::to_string(objective.Id);
            texts.Objectives.push_back(TextTable.Find(key.c_str()));
        }
    }
    TextTable.Clear();
    u.reset();
    TheUniverse = nullptr;
    Constants::Clear();
    PackChain = previous;
    return missions;
}

}  // namespace

TEST(MissionSlots, LooseCopiesOfMissionFilesKeepEveryMissionsSlotAndObjectiveTexts)
{
    const fs::path folder = ulvax::test::ScratchDir("mission_slots");
    const fs::path data = ulvax::test::SourceDir() / "data";
    files_test::WriteBytes(folder / "ulvax_00.dat", files_test::BuildPack(PackNodeOf(data, "")));
    const std::map<int32_t, MissionTexts> packed = LoadMissions(folder);
    ASSERT_GE(packed.size(), 8u);
    int named = 0;
    for (const auto& [slot, texts] : packed)
        named += !texts.Name.empty();
    EXPECT_GE(named, 4);

    // An unchanged copy, a changed one and one whose name is written in another case.
    const fs::path packedMissions = data / "universe" / "missions", loose = folder / "universe" / "missions";
    fs::create_directories(loose);
    fs::copy_file(packedMissions / "tolvane_crossing.mission", loose / "tolvane_crossing.mission");
    files_test::WriteText(loose / "ember_clash.mission",
                          "// A modder's copy.\n" + ReadText(packedMissions / "ember_clash.mission"));
    fs::copy_file(packedMissions / "verdant_haze.mission", loose / "Verdant_Haze.mission");
    fs::copy_file(packedMissions / "watch_patrol.mission", loose / "watch_patrol.mission");
    EXPECT_EQ(LoadMissions(folder), packed);
}

// A modder's new mission file whose name sorts before the data set's (the gunnery drill under a new
// identifier): the data set's missions keep their slots, and so their objective texts and debriefings,
// and the new mission takes the first slot left free after them. It took the first slot, and the Battle
// of Ember Reach showed the drill's objective.
TEST(MissionSlots, ANewLooseMissionThatSortsFirstTakesNoSlotOfTheDataSets)
{
    const fs::path folder = ulvax::test::ScratchDir("mission_slots_new");
    const fs::path data = ulvax::test::SourceDir() / "data";
    files_test::WriteBytes(folder / "ulvax_00.dat", files_test::BuildPack(PackNodeOf(data, "")));
    const std::map<int32_t, MissionTexts> packed = LoadMissions(folder);
    std::string drill = ReadText(data / "universe" / "missions" / "gunnery_drill.mission");
    const size_t header = drill.find("MISSION gunnery_drill");
    ASSERT_NE(header, std::string::npos);
    drill.replace(header, std::string("MISSION gunnery_drill").size(), "MISSION aaa_skirmish");
    files_test::WriteText(folder / "universe" / "missions" / "aaa_skirmish.mission", drill);

    std::map<int32_t, MissionTexts> added = LoadMissions(folder);
    int32_t newSlot = 0;
    for (const auto& [slot, texts] : added)
        if (texts.Name == "aaa_skirmish")
            newSlot = slot;
    ASSERT_NE(newSlot, 0);
    EXPECT_EQ(packed.count(newSlot), 0u) << "the new mission took the data set's slot " << newSlot;
    added.erase(newSlot);
    EXPECT_EQ(added, packed);
}

// An empty loose copy of one of the data set's mission files (the gunnery drill) takes the drill away
// and leaves its slot empty: the missions after it keep their slots and objective texts. The crossing
// took the drill's slot and showed its objectives.
TEST(MissionSlots, AnEmptyLooseCopyTakesItsMissionAwayAndTheOthersKeepTheirSlots)
{
    const fs::path folder = ulvax::test::ScratchDir("mission_slots_empty");
    const fs::path data = ulvax::test::SourceDir() / "data";
    files_test::WriteBytes(folder / "ulvax_00.dat", files_test::BuildPack(PackNodeOf(data, "")));
    const std::map<int32_t, MissionTexts> packed = LoadMissions(folder);
    int32_t drillSlot = 0;
    for (const auto& [slot, texts] : packed)
        if (texts.Name == "gunnery_drill")
            drillSlot = slot;
    ASSERT_NE(drillSlot, 0);
    files_test::WriteText(folder / "universe" / "missions" / "gunnery_drill.mission", "");

    std::map<int32_t, MissionTexts> expected = packed;
    expected.erase(drillSlot);
    EXPECT_EQ(LoadMissions(folder), expected);
}
