// The example modification of docs/modding.md, made by running the page's own commands beside the
// program, starts and plays its mission. The page's advice to copy the data set's missions into a
// modification led to one that names a gate, and a modification reads no gate network: its start
// stopped with "Object not found". Such a copy now says what is missing and why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/files/files_fixture.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "game_in_folder.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

std::string WholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The shell commands of the page's example: the first "```sh" block after the words that begin it,
// without the indentation of its fence (as the page shows it).
std::string ExampleCommands()
{
    const std::string page = WholeFile(ulvax::test::SourceDir() / "docs" / "modding.md");
    const size_t example = page.find("**An example modification**");
    if (example == std::string::npos)
        return {};
    const size_t fence = page.find("```sh\n", example);
    if (fence == std::string::npos)
        return {};
    const size_t lineStart = page.rfind('\n', fence) + 1;
    const size_t indent = fence - lineStart;
    std::string commands;
    for (size_t at = fence + 6; at < page.size();) {
        size_t end = page.find('\n', at);
        if (end == std::string::npos)
            end = page.size();
        std::string line = page.substr(at, end - at);
        // (The fence's indentation, or the blanks the line begins with where it has fewer.)
        line.erase(0, std::min({indent, line.find_first_not_of(' '), line.size()}));
        if (line.rfind("```", 0) == 0)
            return commands;
        commands += line + "\n";
        at = end + 1;
    }
    return {};
}

// A program folder with the data pack and the pack tool beside the program, the example made there by
// the page's commands (run with the folder's own home); returns the settings file they wrote to.
fs::path MadeExample(const fs::path& root)
{
    std::error_code ec;
    fs::create_hard_link(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", root / "ulvax_00.dat", ec);
    if (ec)
        fs::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", root / "ulvax_00.dat");
    fs::create_symlink(ulvax::test::BinaryDir() / "bin" / "ulvax-pack", root / "ulvax-pack");
    const fs::path settings = root / "home" / ".config" / "ulvax" / "settings.ini";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n";
    const std::string commands = ExampleCommands();
    EXPECT_NE(commands.find("ulvax-pack extract"), std::string::npos) << commands;
    std::ofstream(root / "example.sh") << commands;
    const std::string run =
        "cd '" + root.string() + "' && HOME='" + (root / "home").string() + "' XDG_CONFIG_HOME= sh -e example.sh";
    EXPECT_EQ(std::system(run.c_str()), 0) << commands;
    return settings;
}

}  // namespace

TEST(ModdingExample, TheDocsExampleModificationStartsAndPlaysItsMission)
{
    const fs::path root = ulvax::test::ScratchDir("modding_example");
    const fs::path settings = MadeExample(root);
    ASSERT_NE(WholeFile(settings).find("Misc_GameName=text:drill"), std::string::npos);
    SetSettingsPath(settings.c_str());
    GameInFolder game;
    ASSERT_TRUE(game.Start(root, "/c mission gunnery_drill"));
    // Its own title and menu entry, and its mission (the base's are not read in a modification).
    EXPECT_STREQ(TextTable.FindOrNull("drill_title"), "Drill");
    EXPECT_STREQ(TextTable.FindOrNull("drill_missions"), "Missions");
    ASSERT_NE(TheUniverse, nullptr);
    int missions = 0;
    for (const UMission* mission : TheUniverse->Missions)
        missions += mission != nullptr;
    EXPECT_EQ(missions, 1);
    ASSERT_GT(TheUniverse->FindMissionByName("gunnery_drill"), 0);
    // The console line flies into the mission's battle.
    ASSERT_NE(TheGameState, nullptr);
    for (int frame = 0; frame < 600 && TheGameState->State != StateBattle; ++frame)
        game.Running->Update(0.1f);
    EXPECT_EQ(TheGameState->State, StateBattle);
    ASSERT_NE(TheUniverse->ActiveMission, nullptr);
    EXPECT_EQ(TheUniverse->ActiveMission->Name, "gunnery_drill");
}

// The battle of Ember Reach copied into the example in its place names the Kessarine gate: the start
// stops at that line, and says that a modification reads no gate network.
TEST(ModdingExample, AMissionNamingAGateSaysAModificationReadsNoGateNetwork)
{
    const fs::path root = ulvax::test::ScratchDir("modding_example_gate");
    const fs::path settings = MadeExample(root);
    const fs::path missions = root / "mods" / "drill" / "universe" / "mod_missions";
    fs::remove(missions / "gunnery_drill.mission");
    const std::string ember =
        WholeFile(ulvax::test::SourceDir() / "data" / "universe" / "missions" / "ember_clash.mission");
    std::ofstream(missions / "ember_clash.mission", std::ios::binary) << ember;
    SetSettingsPath(settings.c_str());
    std::string report;
    {
        files_test::CatchInputErrors catcher;
        GameInFolder game;
        try {
            game.Start(root, "");
        } catch (const files_test::InputErrorThrown& e) {
            report = e.what();
        }
    }
    EXPECT_EQ(report.rfind("File: universe\\mod_missions\\ember_clash.mission\nLine: ", 0), 0u) << report;
    EXPECT_NE(report.find(">>>\"Kessarine Gate\"<<<"), std::string::npos) << report;
    EXPECT_NE(report.find("Description: Object not found: no location of that name (a modification reads no gate "
                          "network, so a mission of one names none of its gates)"),
              std::string::npos)
        << report;
}
