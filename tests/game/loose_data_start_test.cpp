// Starts of the game on the data pack with loose files beside it or in a modification. A loose copy of
// a file of every folder the start reads stopped every start ("Duplicate text ID", "Duplicate dialog
// ID", "NPC ID already used", "Duplicated script name"); now it starts and is the file read. In a
// modification, one container or text file of its own hid all of the base's (the strategy map lacked
// its parts, a page could not use a base container, every caption showed its key); now its files join
// the base's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/files/files_fixture.h"
#include "game/game.h"
#include "game_in_folder.h"
#include "gui/gc_desktop.h"
#include "platform/system/settings_store.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A program folder with the data pack beside the program and the settings given.
fs::path ProgramFolder(const char* name, const std::string& settings)
{
    const fs::path root = ulvax::test::ScratchDir(name);
    WriteFile(root / "settings.ini",
              "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n" + settings);
    SetSettingsPath((root / "settings.ini").c_str());
    const fs::path pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
    std::error_code ec;
    fs::create_hard_link(pack, root / "ulvax_00.dat", ec);
    if (ec)
        fs::copy_file(pack, root / "ulvax_00.dat");
    return root;
}

// The first file (by name) of every folder the start reads its files from, as the data set has it:
// texts, dialogs, story objects and rules, star systems, the gate network, AI tactics, commands,
// subroutines, network games, containers, missions, particles, and a page.
std::vector<std::string> OneFileOfEveryFolder()
{
    const fs::path data = ulvax::test::SourceDir() / "data";
    const struct {
        const char* folder;
        const char* extension;
    } folders[] = {
        {"universe/texts/systexts", ".ini"},
        {"universe/texts/texts", ".ini"},
        {"universe/texts/dialogs", ".ini"},
        {"universe/story/objects", ".sobj"},
        {"universe/story/rules", ".rules"},
        {"universe/systems", ".system"},
        {"universe/ulvaxii", ".ulvax"},
        {"universe/tactics/aitactics", ".tactic"},
        {"universe/tactics/commands", ".command"},
        {"universe/tactics/subroutines", ".ini"},
        {"universe/strategy/subroutines", ".ini"},
        {"universe/multiplayer", ".mpgame"},
        {"gui/containers", ".cont"},
        {"universe/missions", ".mission"},
        {"universe/engine/particles", ".prt"},
        {"gui", ".gui"},
    };
    std::vector<std::string> files;
    for (const auto& f : folders) {
        std::string first;
        for (const fs::directory_entry& e : fs::directory_iterator(data / f.folder)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && e.path().extension() == f.extension && (first.empty() || name < first))
                first = name;
        }
        EXPECT_FALSE(first.empty()) << f.folder;
        files.push_back(std::string(f.folder) + "/" + first);
    }
    return files;
}

}  // namespace

TEST(LooseDataStart, ALooseCopyOfAFileOfEveryFolderStartsAndIsTheOneRead)
{
    const fs::path root = ProgramFolder("loose_data_copies", "");
    const fs::path data = ulvax::test::SourceDir() / "data";
    std::string textFile;
    for (const std::string& file : OneFileOfEveryFolder()) {
        std::string text = ReadText(data / file);
        // The copy of the text file says a text of its own: the one read at start.
        if (file.rfind("universe/texts/texts/", 0) == 0) {
            text += "\r\nTEXT \"loose_copy_probe\" 0 \"read from the loose copy\" END\r\n";
            textFile = file;
        }
        WriteFile(root / file, text);
    }
    ASSERT_FALSE(textFile.empty());
    GameInFolder game;
    ASSERT_TRUE(game.Start(root));
    EXPECT_STREQ(TextTable.Find("loose_copy_probe"), "read from the loose copy");
    // The rest of the data set's texts, missions and containers are all there.
    EXPECT_STREQ(TextTable.FindOrNull("menu_battle"), "Battle of Ember Reach");
    ASSERT_NE(TheUniverse, nullptr);
    int missions = 0;
    for (const UMission* mission : TheUniverse->Missions)
        missions += mission != nullptr;
    EXPECT_EQ(missions, 8);
    ASSERT_NE(TheDesktop, nullptr);
    EXPECT_NE(TheDesktop->FindContainer("location_icon"), nullptr);
}

TEST(LooseDataStart, AModificationsFilesJoinTheBases)
{
    const fs::path root = ProgramFolder("loose_data_modification", "Misc_GameName=text:honest\n");
    const fs::path data = ulvax::test::SourceDir() / "data", mod = root / "mods" / "honest";
    // One container of its own, one text file of its own, its own title page using a base container,
    // and one mission of its own.
    WriteFile(mod / "gui" / "containers" / "honest_badge.cont",
              ReadText(data / "gui" / "containers" / "location_icon.cont"));
    WriteFile(mod / "universe" / "texts" / "texts" / "honest.ini",
              "TEXT \"honest_probe\" 0 \"the modification's own text\" END\r\n");
    WriteFile(mod / "gui" / "Title.gui", ReadText(data / "gui" / "Title.gui") +
                                             "\r\nCONTAINER \"usesbase\" 0 0 40 22 PreDefined \"location_icon\"\r\n");
    std::string mission = ReadText(data / "universe" / "missions" / "gunnery_drill.mission");
    const size_t header = mission.find("MISSION gunnery_drill");
    ASSERT_NE(header, std::string::npos);
    mission.replace(header, std::string("MISSION gunnery_drill").size(), "MISSION honest_drill");
    WriteFile(mod / "universe" / "mod_missions" / "honest_drill.mission", mission);

    GameInFolder game;
    ASSERT_TRUE(game.Start(root));
    EXPECT_STREQ(TextTable.Find("honest_probe"), "the modification's own text");
    EXPECT_STREQ(TextTable.FindOrNull("menu_battle"), "Battle of Ember Reach") << "the base's texts are read too";
    ASSERT_NE(TheDesktop, nullptr);
    EXPECT_NE(TheDesktop->FindContainer("honest_badge"), nullptr);
    EXPECT_NE(TheDesktop->FindContainer("location_icon"), nullptr);
    ASSERT_NE(TheUniverse, nullptr);
    int own = 0;
    for (const UMission* mission : TheUniverse->Missions)
        own += mission && mission->Name == "honest_drill";
    EXPECT_EQ(own, 1);
}

// Empty loose copies of the files whose readers take an empty file (the texts, dialogs, story, tactics,
// commands, subroutines, network games and missions) start, with the rest of the data set read. A
// broken copy of any file (cut in the middle, or bytes that are no text) stops the start with an input
// error that names the copy and a line of it; nothing reads the packed file in its place, and nothing
// crashes.
TEST(LooseDataStart, EmptyCopiesStartAndBrokenCopiesAreInputErrorsNamingThem)
{
    const fs::path data = ulvax::test::SourceDir() / "data";
    const std::vector<std::string> files = OneFileOfEveryFolder();
    {
        const fs::path root = ProgramFolder("loose_data_empty", "");
        for (const std::string& file : files)
            if (file.rfind("universe/texts/", 0) == 0 || file.rfind("universe/story/", 0) == 0 ||
                file.rfind("universe/tactics/", 0) == 0 || file.rfind("universe/strategy/", 0) == 0 ||
                file.rfind("universe/multiplayer/", 0) == 0 || file.rfind("universe/missions/", 0) == 0)
                WriteFile(root / file, "");
        GameInFolder game;
        ASSERT_TRUE(game.Start(root));
        EXPECT_STREQ(TextTable.FindOrNull("menu_battle"), "Battle of Ember Reach");
        ASSERT_NE(TheDesktop, nullptr);
        EXPECT_NE(TheDesktop->FindContainer("location_icon"), nullptr);
    }
    // Each kind of break on a few readers of their own kinds: a text, a story rule, a command, a
    // container, a particle, a page; the first half of the file, and bytes that are no text at all.
    const std::string noText("\x01\xfe\x80\x7f{}\"\xc3\x28\x00\xff;;\x9d", 14);
    for (const std::string& file : files) {
        if (file.rfind("universe/texts/texts/", 0) != 0 && file.rfind("universe/story/rules/", 0) != 0 &&
            file.rfind("universe/tactics/commands/", 0) != 0 && file.rfind("gui/containers/", 0) != 0 &&
            file.rfind("universe/engine/particles/", 0) != 0 && file != "gui/" + fs::path(file).filename().string())
            continue;
        const std::string whole = ReadText(data / file);
        for (const auto& [what, text] :
             {std::pair<const char*, std::string>{"cut in half", whole.substr(0, whole.size() / 2)},
              std::pair<const char*, std::string>{"no text", noText}}) {
            SCOPED_TRACE(file + ", " + what);
            const fs::path root = ProgramFolder("loose_data_broken", "");
            fs::remove_all(root / "universe");
            fs::remove_all(root / "gui");
            WriteFile(root / file, text);
            std::string gamePath = file;
            for (char& c : gamePath)
                if (c == '/')
                    c = '\\';
            std::string report;
            {
                files_test::CatchInputErrors catcher;
                GameInFolder game;
                try {
                    game.Start(root);
                } catch (const files_test::InputErrorThrown& e) {
                    report = e.what();
                }
            }
            const std::string head = "File: " + gamePath + "\nLine: ";
            ASSERT_EQ(report.rfind(head, 0), 0u) << report;
            const int line = std::atoi(report.c_str() + head.size());
            EXPECT_GE(line, 1) << report;
            EXPECT_LE(line, 1 + int(std::count(text.begin(), text.end(), '\n'))) << report;
        }
    }
}
