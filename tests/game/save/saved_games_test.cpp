// Saved games and profiles on a running game: profile folders and their header, the save frame with
// its first block and thumbnail, a save cut short at many byte positions (the previous save stays
// and still loads), damaged saves refused with the game left as it was, and a battle saved mid-fight
// that goes on as it would have.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/files/background_removal.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "basic/texture/texture.h"
#include "game/app/game_screen.h"
#include "game/flow/views.h"
#include "game/game.h"
#include "game/save/save_names.h"
#include "game/state/gvspace.h"
#include "platform/system/settings_store.h"
#include "script/core/script.h"
#include "script/core/script_timer.h"
#include "script/text/dialog_manager.h"
#include "support/test_paths.h"
#include "tactical/ai/tai_race.h"
#include "tactical/device/tdevice.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/story.h"
#include "universe/entities/location.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SavedGames : public testing::Test {
protected:
    Game* StartGame(const char* commandLine)
    {
        Previous = fs::current_path();
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        Root = ulvax::test::ScratchDir("saved_games_" + name);
        // Each case has a data folder of its own (as deep as the case asks).
        DataHome = Root / "data-home" / DataDepth;
        setenv("XDG_DATA_HOME", DataHome.c_str(), 1);
        std::error_code ec;
        fs::create_hard_link(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat", ec);
        if (ec)
            fs::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat");
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n";
        SetSettingsPath((Root / "settings.ini").c_str());
        game = new Game();
        EXPECT_TRUE(game->Init((Root / "ulvax_dx9").c_str(), commandLine, "Ulvax", ""));
        return game;
    }
    void TearDown() override
    {
        SetScreenFactory(nullptr);
        if (game) {
            game->Shutdown();
            delete game;
        }
        fs::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
    fs::path SaveFolder() const { return fs::path(platform::DefaultDataFolder()) / "save"; }
    // The text of a save's first compressed block (its title cut off).
    static std::string FirstBlock(const fs::path& path)
    {
        OutFile in;
        if (!in.OpenRead(path.c_str(), SaveTitle, {.Scrambled = true, .Compressed = true, .BlockLimit = 1}))
            return "(unreadable)";
        std::string text(in.Size - std::strlen(SaveTitle), 0);
        text.resize(in.ReadBytes(text.data(), uint32_t(text.size())));
        return text;
    }

    // Every universe object below the universe.
    static size_t EntityCount()
    {
        EntityList all;
        if (TheUniverse)
            TheUniverse->CollectDescendants(all);
        return all.size();
    }
    // The universe as a save writes it (without the game state's part).
    static std::string UniverseText()
    {
        std::string text;
        OutFile out;
        if (!TheUniverse || !out.OpenMemory(&text) || !TheUniverse->WriteSave(out, nullptr, nullptr))
            return "(not written)";
        out.Close();
        return text;
    }

    Game* game = nullptr;
    fs::path Root, Previous, DataHome;
    fs::path DataDepth;  // folders between the case's folder and the data folder
};

}  // namespace

TEST_F(SavedGames, ProfilesAreMadeOnceAndKeepTheirDifficulty)
{
    StartGame("starmap");
    ASSERT_NE(TheUniverse, nullptr);
    TheUniverse->Story->SetDifficultyLevel(3);
    EXPECT_TRUE(game->SelectProfile("Ann Campaign", true));
    EXPECT_EQ(std::string(game->ProfileFolder), std::string(game->SaveRoot) + "Ann Campaign\\");
    EXPECT_EQ(std::string(game->RelProfileFolder), "save\\Ann Campaign\\");
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Ann Campaign");
    int32_t difficulty = 0;
    game->ReadProfileHeader("Ann Campaign", difficulty);
    EXPECT_EQ(difficulty, 3);
    // The header file is the scrambled title and the difficulty, nothing more.
    const std::string header = ReadAll(SaveFolder() / "Ann Campaign" / "____header.ini");
    ASSERT_EQ(header.size(), std::strlen(SaveTitle) + 4);
    for (size_t i = 0; i < header.size(); ++i) {
        const uint8_t plain = uint8_t(header[i]) ^ ScrambleKeyAt(uint32_t(i));
        const uint8_t expected = i < std::strlen(SaveTitle)    ? uint8_t(SaveTitle[i])
                                 : i == std::strlen(SaveTitle) ? 3
                                                               : 0;
        EXPECT_EQ(plain, expected) << "byte " << i;
    }

    struct Case {
        const char* name;
        bool create;
        bool ok;
    } cases[] = {
        {"Ann Campaign", true, false},  // exists already: nothing changes
        {"Bob", false, false},  // does not exist
        {"Ann Campaign", false, true},
        {"../escape", true, false},
        {"a/b", true, false},
        {"C:drive", true, false},
        {"", true, false},
        {"twenty_one_letters_xy", true, false},
        {"twenty_letters_xyzab", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheUniverse->Story->SetDifficultyLevel(1);
        EXPECT_EQ(game->SelectProfile(c.name, c.create), c.ok);
    }
    game->ReadProfileHeader("Ann Campaign", difficulty);
    EXPECT_EQ(difficulty, 3) << "a failed create leaves the profile's header alone";
    EXPECT_FALSE(fs::exists(SaveFolder().parent_path() / "escape"));

    // Missing, foreign and out-of-range headers give difficulty 1.
    game->ReadProfileHeader("Nobody", difficulty);
    EXPECT_EQ(difficulty, 1);
    fs::create_directories(SaveFolder() / "Foreign");
    std::ofstream(SaveFolder() / "Foreign" / "____header.ini") << "some other file";
    game->ReadProfileHeader("Foreign", difficulty);
    EXPECT_EQ(difficulty, 1);
    fs::create_directories(SaveFolder() / "Crafted");
    {
        OutFile out;
        ASSERT_TRUE(
            out.OpenWrite((SaveFolder() / "Crafted" / "____header.ini").c_str(), SaveTitle, {.Scrambled = true}));
        const uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        out.Write(bytes, 4);
        ASSERT_TRUE(out.Close());
    }
    game->ReadProfileHeader("Crafted", difficulty);
    EXPECT_EQ(difficulty, 1);
}

TEST_F(SavedGames, TheFrameHoldsHeaderAndThumbnailInItsFirstBlockAndLoadsBack)
{
    StartGame("starmap");
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_TRUE(game->SelectProfile("Frames", true));
    TheUniverse->Story->SetDifficultyLevel(2);
    TheUniverse->Calendar.GameTime = TheUniverse->Calendar.DaysOf(2113, 3, 4);

    // Without a thumbnail: the first block is the header line alone, and there is no shot to read.
    ASSERT_TRUE(game->SaveGame("plain", false));
    const fs::path plain = SaveFolder() / "Frames" / "plain.sav";
    ASSERT_TRUE(fs::exists(plain));
    const std::string first = FirstBlock(plain);
    EXPECT_EQ(first.rfind("Header 2 \"", 0), 0u) << first;
    EXPECT_EQ(first.find('\n'), first.size() - 1) << "one line: " << first;
    int32_t number = 0;
    double date = -1;
    std::string title;
    ASSERT_TRUE(game->ReadSaveInfo("plain", number, date, title));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(date, TheUniverse->Calendar.DaysOf(2113, 3, 4));
    EXPECT_EQ(game->ReadSaveShot("plain"), nullptr);

    // With a thumbnail taken from a drawn frame: the "MiniShot" line ends the first block, and the
    // load screen's texture is made from it.
    game->TakeMiniShot();
    ASSERT_EQ(game->MiniShot.size(), MiniShotSize);
    ASSERT_TRUE(game->SaveGame("shot", false));
    const std::string withShot = FirstBlock(SaveFolder() / "Frames" / "shot.sav");
    const size_t at = withShot.find("MiniShot");
    ASSERT_NE(at, std::string::npos);
    // "MiniShot {", the bytes, " }" and the line end close the block.
    EXPECT_EQ(withShot.size(), at + 10 + 3 * MiniShotSize + 4) << "the first block ends with the thumbnail";
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", game->MiniShot[100]);
    EXPECT_EQ(withShot.substr(at + 10 + 300, 3), hex);
    DTexture* texture = game->ReadSaveShot("shot");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width, 320);
    EXPECT_EQ(texture->Height, 240);
    texture->Release();

    // Loading gives back the universe as it was saved; a file that is no save reads as none.
    TheUniverse->Story->SetDifficultyLevel(3);
    ASSERT_TRUE(game->LoadGame("plain", false));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 2);
    EXPECT_FALSE(game->LoadGame("missing", false));
    std::ofstream(SaveFolder() / "Frames" / "foreign.sav") << "Nothing 1 \"a\" \"b\"\n";
    EXPECT_FALSE(game->ReadSaveInfo("foreign", number, date, title));
    EXPECT_EQ(game->ReadSaveShot("foreign"), nullptr);

    // The same content written as plain text (neither scrambled nor compressed) loads too.
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite((SaveFolder() / "Frames" / "text.sav").c_str(), nullptr));
        TheUniverse->Story->SetDifficultyLevel(1);
        ASSERT_TRUE(TheUniverse->WriteSave(out, nullptr, nullptr));
        ASSERT_TRUE(out.Close());
    }
    TheUniverse->Story->SetDifficultyLevel(3);
    ASSERT_TRUE(game->LoadGame("text", false));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 1);

    // Names that would leave the folder are refused; deleting removes the file.
    EXPECT_FALSE(game->SaveGame("../outside", false));
    EXPECT_FALSE(game->SaveGame("a\\b", false));
    EXPECT_FALSE(fs::exists(SaveFolder() / "outside.sav"));
    game->DeleteSave("plain");
    EXPECT_FALSE(fs::exists(plain));
}

TEST_F(SavedGames, ASaveCutShortAtAnyByteKeepsThePreviousSave)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Cuts", true));
    TheUniverse->Story->SetDifficultyLevel(2);
    ASSERT_TRUE(game->SaveGame("slot", false));
    const fs::path slot = SaveFolder() / "Cuts" / "slot.sav";
    const std::string good = ReadAll(slot);
    ASSERT_GT(good.size(), 200u);

    // The disk refuses every byte past a limit (as a full disk does): the save fails, says so, and
    // the previous file is untouched and still loads.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const fs::path probe = SaveFolder() / "Cuts" / "probe.sav";
    for (int k = 0; k < 8; ++k) {
        TheUniverse->Story->SetDifficultyLevel(3);
        // The save about to be cut is as long as the same game saved whole just before it (a loaded game
        // need not save to the length of the first save).
        ASSERT_TRUE(game->SaveGame("probe", false));
        const size_t size = ReadAll(probe).size();
        const size_t limits[] = {0, 1, 12, 16, 100, size / 3, size / 2, size - 1};
        const size_t limit = limits[k];
        SCOPED_TRACE(limit);
        rlimit cut = old;
        cut.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        const bool saved = game->SaveGame("slot", false);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(saved);
        // The player is told which save failed, by its name under the save folder, without the
        // machine's folders and without backslashes (which a message box reads as mark-up).
        EXPECT_NE(game->LastReport.find("Cuts/slot.sav"), std::string::npos) << game->LastReport;
        EXPECT_EQ(game->LastReport.find('\\'), std::string::npos) << game->LastReport;
        EXPECT_EQ(game->LastReport.find(SaveFolder().string()), std::string::npos) << game->LastReport;
        EXPECT_EQ(ReadAll(slot), good);
        ASSERT_TRUE(game->LoadGame("slot", false));
        EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 2);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    // No temporary file is left behind (once the replaced versions are removed in the background).
    WaitForBackgroundRemovals();
    for (const auto& entry : fs::directory_iterator(SaveFolder() / "Cuts"))
        EXPECT_EQ(entry.path().extension(), entry.path().filename() == "____header.ini" ? ".ini" : ".sav")
            << entry.path();
}

TEST_F(SavedGames, ADamagedSaveIsRefusedAndTheGameGoesOnAsItWas)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Damage", true));
    TheUniverse->Story->SetDifficultyLevel(2);
    ASSERT_TRUE(game->SaveGame("good", false));
    // A plain-text copy whose body can be damaged line by line.
    std::string text;
    {
        OutFile out;
        const fs::path path = Root / "body.txt";
        ASSERT_TRUE(out.OpenWrite(path.c_str(), nullptr));
        ASSERT_TRUE(TheUniverse->WriteSave(out, nullptr, nullptr));
        ASSERT_TRUE(out.Close());
        text = ReadAll(path);
    }
    const fs::path bad = SaveFolder() / "Damage" / "bad.sav";
    const std::string damages[] = {
        text.substr(0, text.size() / 2) + "\nNoSuchKeyword 1\n",
        text + "\nRACE 99\nEND\n",
        "Header 1 \"2112.01.01.\" \"\"\nSTORY\n" + std::string(200, '{'),
    };
    TheUniverse->Story->SetDifficultyLevel(3);
    for (const std::string& damaged : damages) {
        std::ofstream(bad, std::ios::binary) << damaged;
        EXPECT_FALSE(game->LoadGame("bad", false));
        EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 3) << "the game is as it was before the load";
        ASSERT_NE(TheGameState, nullptr);
    }
    // The compressed save with bits flipped in its body.
    std::string bytes = ReadAll(SaveFolder() / "Damage" / "good.sav");
    for (size_t i = bytes.size() / 2; i < bytes.size(); i += 97)
        bytes[i] = char(bytes[i] ^ 0x5A);
    std::ofstream(bad, std::ios::binary) << bytes;
    EXPECT_FALSE(game->LoadGame("bad", false));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 3);
    // The good save still loads after all that.
    ASSERT_TRUE(game->LoadGame("good", false));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 2);
}

// A file in the save folder that holds no saved game (empty, blanks only, a save frame with nothing
// in it, a header without the game, a game without its story, another file) is refused with its name
// before anything is read, and the running game, its universe and its state, stay as they were.
TEST_F(SavedGames, ASaveWithoutAGameIsRefusedByNameAndTheRunningGameStays)
{
    StartGame("starmap");
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_TRUE(game->SelectProfile("Shelf", true));
    TheUniverse->Story->SetDifficultyLevel(2);
    std::string body;
    {
        OutFile out;
        const fs::path path = Root / "body.txt";
        ASSERT_TRUE(out.OpenWrite(path.c_str(), nullptr));
        ASSERT_TRUE(TheUniverse->WriteSave(out, nullptr, nullptr));
        ASSERT_TRUE(out.Close());
        body = ReadAll(path);
    }
    const size_t story = body.find("\nSTORY");
    ASSERT_NE(story, std::string::npos);
    const fs::path file = SaveFolder() / "Shelf" / "Empty.sav";
    struct Case {
        const char* What;
        std::string Text;  // written as it stands; "(frame)" for an empty save frame
    };
    const Case cases[] = {
        {"an empty file", ""},
        {"blanks only", "  \r\n\t \n\n   "},
        {"an empty save frame", "(frame)"},
        {"a header line alone", "Header 1 \"2112.01.01.\" \"\"\n"},
        {"a game without its story", body.substr(0, story) + "\n"},
        {"another file", "Nothing 1 \"a\" \"b\"\n"},
    };
    const int32_t mode = TheGameState->Mode, state = TheGameState->State;
    const size_t entities = EntityCount();
    const std::string before = UniverseText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Text == "(frame)") {
            OutFile out;
            ASSERT_TRUE(out.OpenWrite(file.c_str(), SaveTitle, {.Scrambled = true, .Compressed = true}));
            ASSERT_TRUE(out.Close());
        } else {
            std::ofstream(file, std::ios::binary) << c.Text;
        }
        game->LastReport.clear();
        EXPECT_FALSE(game->LoadGame("Empty", false));
        EXPECT_NE(game->LastReport.find("Shelf/Empty.sav"), std::string::npos) << game->LastReport;
        EXPECT_EQ(EntityCount(), entities);
        EXPECT_EQ(UniverseText(), before) << "the universe is as it was";
        ASSERT_NE(TheGameState, nullptr);
        EXPECT_EQ(TheGameState->Mode, mode);
        EXPECT_EQ(TheGameState->State, state);
    }
}

// A save that fails on a full disk says the previous save is kept only when there was one.
TEST_F(SavedGames, AFailedSaveSaysThePreviousIsKeptOnlyWhenThereWasOne)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Full", true));
    ASSERT_TRUE(game->SaveGame("older", false));
    const size_t size = ReadAll(SaveFolder() / "Full" / "older.sav").size();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    for (const size_t limit : {size_t(0), size_t(100), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        rlimit cut = old;
        cut.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        const bool fresh = game->SaveGame("newone", false);
        const std::string freshReport = game->LastReport;
        const bool again = game->SaveGame("older", false);
        const std::string againReport = game->LastReport;
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(fresh);
        EXPECT_FALSE(again);
        EXPECT_EQ(freshReport.find("kept"), std::string::npos) << freshReport;
        EXPECT_FALSE(fs::exists(SaveFolder() / "Full" / "newone.sav"));
        if (againReport.find("could not be written (") != std::string::npos) {
            EXPECT_NE(againReport.find("(the previous save is kept)"), std::string::npos) << againReport;
        }
    }
    signal(SIGXFSZ, SIG_DFL);
}

TEST_F(SavedGames, AWonMissionIsSavedAutomaticallyAndRestartingLoadsItAndGoesOn)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Story", true));
    UStory& story = *TheUniverse->Story;
    story.SetDifficultyLevel(2);
    story.ActMission[0] = 2;
    story.ActMission[1] = 2;
    story.NextMission[0] = 2;
    story.NextMission[1] = 3;
    story.MissionSucceeded = 1;
    // Quitting the won mission writes the automatic save named after the next mission.
    story.QuitMission();
    const fs::path automatic = SaveFolder() / "Story" / "__auto_23.sav";
    ASSERT_TRUE(fs::exists(automatic));
    int32_t number = 0;
    double date = 0;
    std::string title;
    ASSERT_TRUE(game->ReadSaveInfo("__auto_23", number, date, title));
    EXPECT_EQ(number, 2);

    // Mission 2.3 runs on at another difficulty; "Restart mission" loads the automatic save, whose
    // story goes on at once: mission 2.3 starts again from the position it was saved in.
    story.StartMission(2, 3, true, false);
    story.SetDifficultyLevel(3);
    story.MissionSucceeded = 0;
    Settings.Misc_DifficultyLevel = 1;
    const size_t logBefore = story.Log.size();
    story.RestartMission();
    UStory& loaded = *TheUniverse->Story;
    EXPECT_EQ(loaded.DifficultyLevel, 2) << "the automatic save was loaded";
    EXPECT_EQ(loaded.ActMission[0], 2);
    EXPECT_EQ(loaded.ActMission[1], 3);
    EXPECT_EQ(loaded.NextMission[1], 0) << "the next mission was started";
    EXPECT_EQ(loaded.State, StoryPlayingMovie);
    EXPECT_EQ(loaded.Log.size(), logBefore) << "the saved log and the restarted mission's entry";
    // The loaded difficulty is the settings' too, for the next new game.
    EXPECT_EQ(Settings.Misc_DifficultyLevel, 2);

    // A mission quit without success saves nothing.
    fs::remove(automatic);
    story.StartMission(2, 4, true, false);
    story.NextMission[0] = 2;
    story.NextMission[1] = 5;
    story.MissionSucceeded = 0;
    TheUniverse->Story->QuitMission();
    EXPECT_FALSE(fs::exists(SaveFolder() / "Story" / "__auto_25.sav"));

    // On a full disk the automatic save of a won mission fails: what failed is kept for the screen
    // that opens next (the debriefing shows it).
    UStory& s2 = *TheUniverse->Story;
    s2.StartMission(2, 4, true, false);
    s2.NextMission[0] = 2;
    s2.NextMission[1] = 5;
    s2.MissionSucceeded = 1;
    game->PendingReport.clear();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    s2.QuitMission();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(fs::exists(SaveFolder() / "Story" / "__auto_25.sav"));
    EXPECT_NE(game->PendingReport.find("__auto_25"), std::string::npos) << game->PendingReport;

    // Restarting a mission whose automatic save is missing is refused, and the player told why.
    s2.StartMission(2, 5, true, false);
    game->LastReport.clear();
    EXPECT_FALSE(s2.RestartMission());
    EXPECT_NE(game->LastReport.find("the saved game \"Automatic save\" is missing"), std::string::npos)
        << game->LastReport;
    EXPECT_EQ(TheUniverse->Story->ActMission[1], 5) << "the game goes on as it was";
}

// Every message that names a save names it as the load screen lists it: a player's save by its name,
// an automatic save as "Automatic save" with the mission it begins (read from its header, or found by
// the numbers in its name when the file cannot be read or is missing), the quick save by what it is;
// never by a file name the player does not see.
TEST_F(SavedGames, MessagesNameASaveAsTheLoadScreenListsIt)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Names", true));
    UStory& story = *TheUniverse->Story;
    const fs::path folder = SaveFolder() / "Names";
    // The episode's last automatic save: no mission 1.5 exists, it is named as the episode's end.
    story.ActMission[0] = 1;
    story.ActMission[1] = 4;
    story.NextMission[0] = story.NextMission[1] = 0;
    ASSERT_TRUE(game->AutoSave("__auto_15"));
    ASSERT_TRUE(game->SaveGame("Evening", false));
    ASSERT_TRUE(game->SaveGame(CurrentSaveName, false));
    // Their bodies damaged (the header left whole), and an automatic save that holds no game at all.
    for (const char* name : {"__auto_15", "Evening", CurrentSaveName}) {
        const fs::path file = folder / (std::string(name) + ".sav");
        std::string bytes = ReadAll(file);
        for (size_t i = bytes.size() / 2; i < bytes.size(); i += 97)
            bytes[i] = char(bytes[i] ^ 0x5A);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::ofstream(folder / "__auto_12.sav", std::ios::binary) << "";
    const struct {
        const char* File;
        const char* Shown;
    } cases[] = {
        {"__auto_15", "Automatic save - End of the episode"},
        {"__auto_12", "Automatic save - Beacon Patrol"},
        {"Evening", "Evening"},
        {CurrentSaveName, "Quick save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        game->LastReport.clear();
        EXPECT_FALSE(game->LoadGame(c.File, false));
        const std::string told = game->LastReport;
        EXPECT_EQ(told.find("The saved game \"" + std::string(c.Shown) + "\" cannot be loaded: "), 0u) << told;
        // A save the player did not name is not quoted by its file's name.
        if (std::string(c.File) != c.Shown) {
            EXPECT_EQ(told.find(std::string("\"") + c.File), std::string::npos) << told;
        }
    }

    // Playing a mission again whose automatic save is missing, and an automatic save that cannot be
    // written, name the save by its mission.
    fs::remove(folder / "__auto_12.sav");
    story.ActMission[0] = 1;
    story.ActMission[1] = 2;
    game->LastReport.clear();
    EXPECT_FALSE(story.RestartMission());
    EXPECT_NE(game->LastReport.find("the saved game \"Automatic save - Beacon Patrol\" is missing"), std::string::npos)
        << game->LastReport;
    fs::create_directory(folder / "__auto_13.sav");
    game->LastReport.clear();
    EXPECT_FALSE(game->AutoSave("__auto_13"));
    EXPECT_EQ(game->LastReport.find("The game cannot be saved as \"Automatic save - The Drift Passage\": "), 0u)
        << game->LastReport;
}

TEST_F(SavedGames, ANewGameNeedsTheInitialSaveAndRestartingTheFirstMissionMakesOne)
{
    // A "starmap" start writes no initial save: a new game is refused and the campaign stays.
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Fresh", true));
    UStory& story = *TheUniverse->Story;
    story.StartMission(3, 4, true, false);
    story.MissionSucceeded = 1;
    ASSERT_FALSE(fs::exists(SaveFolder() / "____initial.sav"));
    EXPECT_FALSE(game->NewGame());
    EXPECT_EQ(story.ActMission[0], 3);
    EXPECT_EQ(story.ActMission[1], 4);
    EXPECT_EQ(story.MissionSucceeded, 1);
    EXPECT_NE(TheGameState, nullptr);

    // With the initial save (written before the campaign began), restarting mission 1.1 starts a new
    // game from it at the settings' difficulty, and the first mission again.
    story.EndEpisode();
    story.SetDifficultyLevel(1);
    const double start = TheUniverse->Calendar.GameTime;
    ASSERT_TRUE(game->SaveGame(InitialSaveName, true));
    story.StartMission(1, 1, true, false);
    TheUniverse->Calendar.SetTime(start + 40.0);
    Settings.Misc_DifficultyLevel = 3;
    story.RestartMission();
    EXPECT_NEAR(TheUniverse->Calendar.GameTime, start, 1.0) << "the initial save was loaded";
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 3);
    EXPECT_EQ(TheUniverse->Story->ActMission[0], 1);
    EXPECT_EQ(TheUniverse->Story->ActMission[1], 1);
    EXPECT_EQ(TheUniverse->Story->State, StoryPlayingMovie);
}

TEST_F(SavedGames, ALoadNeedsNeitherATemporaryFolderNorRoomOnTheDisk)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Room", true));
    TheUniverse->Story->SetDifficultyLevel(2);
    ASSERT_TRUE(game->SaveGame("good", false));
    // A copy of the save cut in half: the load fails late in the file.
    const std::string good = ReadAll(SaveFolder() / "Room" / "good.sav");
    {
        OutFile out;
        const fs::path path = Root / "body.txt";
        ASSERT_TRUE(out.OpenWrite(path.c_str(), nullptr));
        ASSERT_TRUE(TheUniverse->WriteSave(out, nullptr, nullptr));
        ASSERT_TRUE(out.Close());
        const std::string text = ReadAll(path);
        std::ofstream(SaveFolder() / "Room" / "half.sav", std::ios::binary)
            << text.substr(0, text.size() / 2) << "\nNoSuchKeyword 1\n";
    }

    // TMPDIR names a folder that does not exist: a good save loads, a bad one is refused.
    const char* tmp = std::getenv("TMPDIR");
    const std::string previousTmp = tmp ? tmp : "";
    setenv("TMPDIR", (Root / "no-such-folder").c_str(), 1);
    TheUniverse->Story->SetDifficultyLevel(3);
    EXPECT_TRUE(game->LoadGame("good", false));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 2);
    EXPECT_FALSE(game->LoadGame("half", false));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 2);

    // Nothing can be written (as on a full disk): the bad save is refused and the universe is the one
    // before it, whole.
    TheUniverse->Story->SetDifficultyLevel(3);
    const size_t entities = EntityCount();
    ASSERT_GT(entities, 100u);
    const std::string before = UniverseText();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit full = old;
    full.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const bool loaded = game->LoadGame("half", false);
    const bool saved = game->SaveGame("good", false);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    if (previousTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", previousTmp.c_str(), 1);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(SaveFolder() / "Room" / "good.sav"), good) << "the save that failed kept the old file";
    EXPECT_EQ(EntityCount(), entities);
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 3);
    EXPECT_EQ(UniverseText(), before);
    ASSERT_NE(TheGameState, nullptr);
}

TEST_F(SavedGames, AProfileUnderADeepDataFolderKeepsItsWholePath)
{
    // A data folder about 300 characters deep, in folders of 50.
    for (int i = 0; i < 6; ++i)
        DataDepth /= std::string(49, char('a' + i));
    StartGame("starmap");
    ASSERT_GT(std::string(game->SaveRoot).size(), 300u);
    ASSERT_TRUE(game->SelectProfile("twenty_letters_xyzab", true));
    EXPECT_EQ(game->ProfileFolder, game->SaveRoot + "twenty_letters_xyzab\\");
    TheUniverse->Story->SetDifficultyLevel(2);
    ASSERT_TRUE(game->SaveGame("slot", false));
    EXPECT_TRUE(fs::exists(SaveFolder() / "twenty_letters_xyzab" / "slot.sav"));
    TheUniverse->Story->SetDifficultyLevel(3);
    ASSERT_TRUE(game->LoadGame("slot", false));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 2);
    for (const auto& entry : fs::directory_iterator(SaveFolder()))
        EXPECT_TRUE(entry.is_directory()) << "nothing lands beside the profile: " << entry.path();
}

// A save of another profile's folder (another campaign's, or the single battle's in the save folder
// itself) is loaded or written without that profile becoming the running game's until it has loaded
// or been written: a refused load or save leaves the running profile, the campaign remembered and
// every file as they were.
TEST_F(SavedGames, AnotherProfilesSaveSwitchesToItOnlyWhenItLoadsOrIsWritten)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Other", true));
    ASSERT_TRUE(game->SelectProfile("Home", true));
    TheUniverse->Story->SetDifficultyLevel(2);
    ASSERT_TRUE(game->SaveGame("good", false));
    const std::string good = ReadAll(SaveFolder() / "Home" / "good.sav");
    std::ofstream(SaveFolder() / "Other" / "good.sav", std::ios::binary) << good;
    std::ofstream(SaveFolder() / "Other" / "bad.sav", std::ios::binary) << "Header 1 \"2112.01.01.\" \"\"\nRACE 99\n";
    std::ofstream(SaveFolder() / "Other" / "empty.sav", std::ios::binary) << "";
    std::ofstream(SaveFolder() / "single.sav", std::ios::binary) << good;
    auto files = [&] {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(SaveFolder()))
            if (entry.is_regular_file())
                all[entry.path().string()] = ReadAll(entry.path());
        return all;
    };
    const auto before = files();
    const std::string home = game->SaveRoot + "Home\\";
    TheUniverse->Story->SetDifficultyLevel(3);
    const std::pair<const char*, const char*> refused[] = {
        {"Other", "bad"}, {"Other", "empty"},          {"Other", "missing"}, {"Gone", "good"},
        {"..", "good"},   {"Home\\..\\Other", "good"}, {"", "bad"},          {"Other", "../single"},
    };
    for (const auto& [campaign, name] : refused) {
        SCOPED_TRACE(std::string(campaign) + " / " + name);
        EXPECT_FALSE(game->LoadGameOf(campaign, name));
        EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 3) << "the running game stays";
        EXPECT_EQ(game->ProfileFolder, home);
        EXPECT_FALSE(game->SingleBattleProfile);
        EXPECT_STREQ(Settings.Misc_LastCampaignName, "Home");
    }
    for (const auto& [campaign, name] :
         {std::pair{"Gone", "new"}, std::pair{"..", "new"}, std::pair{"Other", "_x/y"}}) {
        SCOPED_TRACE(std::string(campaign) + " / " + name);
        EXPECT_FALSE(game->SaveGameOf(campaign, name));
        EXPECT_EQ(game->ProfileFolder, home);
        EXPECT_STREQ(Settings.Misc_LastCampaignName, "Home");
    }
    EXPECT_TRUE(files() == before) << "no file added, changed or removed";

    // Loaded: the profile it came from is the running game's; the single battle's keeps the campaign
    // remembered. Written: the same.
    ASSERT_TRUE(game->LoadGameOf("Other", "good"));
    EXPECT_EQ(TheUniverse->Story->DifficultyLevel, 2);
    EXPECT_EQ(game->ProfileFolder, game->SaveRoot + "Other\\");
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Other");
    ASSERT_TRUE(game->LoadGameOf("", "single"));
    EXPECT_EQ(game->ProfileFolder, game->SaveRoot);
    EXPECT_TRUE(game->SingleBattleProfile);
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Other");
    ASSERT_TRUE(game->SaveGameOf("Home", "back"));
    EXPECT_TRUE(fs::exists(SaveFolder() / "Home" / "back.sav"));
    EXPECT_EQ(game->ProfileFolder, home);
    EXPECT_FALSE(game->SingleBattleProfile);
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Home");
}

TEST_F(SavedGames, OpeningAProfileRemovesWhatAKilledSaveLeftBehind)
{
    StartGame("starmap");
    ASSERT_TRUE(game->SelectProfile("Killed", true));
    ASSERT_TRUE(game->SaveGame("slot", false));
    // A process that has ended, and this one (still writing, as far as the profile can tell).
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    const fs::path folder = SaveFolder() / "Killed";
    const fs::path abandoned = folder / ("slot.sav." + std::to_string(child) + "-7.tmp");
    const fs::path running = folder / ("other.sav." + std::to_string(getpid()) + "-8.tmp");
    const fs::path unrelated = folder / "notes.tmp";
    for (const fs::path& path : {abandoned, running, unrelated})
        std::ofstream(path) << "";
    ASSERT_TRUE(game->SelectProfile("Killed", false));
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_TRUE(fs::exists(folder / "slot.sav"));
}

namespace {

// Where every ship of the battle is, by name, with its hull damage, its devices' damage, its order and
// its AI unit index (the race AIs walk their units in its order, and a ship's hits are kept by it).
struct ShipSnapshot {
    std::string Name;
    Vec3 Position;
    float Damage;
    std::vector<float> DeviceDamage;
    std::string Order;
    int32_t Unit;
};

std::vector<ShipSnapshot> Snapshot()
{
    std::vector<ShipSnapshot> ships;
    TScene* scene = TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    if (!scene)
        return ships;
    // The named ships (crafts in flight have no name of their own).
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (s->Name() && s->Name()[0]) {
            ShipSnapshot shot{s->Name(),     s->Position(), s->State.Damage, {}, s->Order ? s->Order->Name : "",
                              s->AIUnitIndex};
            for (TDevice* d = s->Devices.First; d; d = d->Next)
                shot.DeviceDamage.push_back(d->Damage);
            ships.push_back(std::move(shot));
        }
    // In the order of their names (crafts, which have none, by place).
    std::sort(ships.begin(), ships.end(), [](const ShipSnapshot& a, const ShipSnapshot& b) {
        return a.Name != b.Name ? a.Name < b.Name
                                : std::tie(a.Position.x, a.Position.y, a.Position.z) <
                                      std::tie(b.Position.x, b.Position.y, b.Position.z);
    });
    return ships;
}

// The first field in which two snapshots of the battle differ, "" when none does. Places may differ
// by `reach` units (a ship at rest can differ in the last bits of a float after a load), damage by a
// millionth of the hull or device.
std::string FirstDifference(const std::vector<ShipSnapshot>& expected, const std::vector<ShipSnapshot>& actual,
                            float reach)
{
    if (expected.size() != actual.size())
        return "ships: " + std::to_string(expected.size()) + " became " + std::to_string(actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ShipSnapshot& e = expected[i];
        const ShipSnapshot& a = actual[i];
        const std::string ship = "ship " + e.Name + ": ";
        if (a.Name != e.Name)
            return ship + "became " + a.Name;
        if (!(Vec3Distance(a.Position, e.Position) < reach))
            return ship + "position off by " + std::to_string(Vec3Distance(a.Position, e.Position));
        if (!(std::fabs(a.Damage - e.Damage) <= 1e-6f))
            return ship + "hull damage " + std::to_string(e.Damage) + " became " + std::to_string(a.Damage);
        if (a.DeviceDamage.size() != e.DeviceDamage.size())
            return ship + "device count";
        for (size_t d = 0; d < e.DeviceDamage.size(); ++d)
            if (!(std::fabs(a.DeviceDamage[d] - e.DeviceDamage[d]) <= 1e-6f))
                return ship + "device " + std::to_string(d) + " damage " + std::to_string(e.DeviceDamage[d]) +
                       " became " + std::to_string(a.DeviceDamage[d]);
        if (a.Order != e.Order)
            return ship + "order \"" + e.Order + "\" became \"" + a.Order + "\"";
        if (a.Unit != e.Unit)
            return ship + "AI unit " + std::to_string(e.Unit) + " became " + std::to_string(a.Unit);
    }
    return "";
}

float TotalDamage(const std::vector<ShipSnapshot>& ships)
{
    float damage = 0.0f;
    for (const ShipSnapshot& s : ships)
        damage += s.Damage;
    return damage;
}

// The ships of the battle's active list, and how many of them are crafts out of their carriers.
std::pair<int, int> ActiveCounts()
{
    std::pair<int, int> counts{0, 0};
    TScene* scene = TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    if (scene)
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext) {
            ++counts.first;
            counts.second += s->CarrierShot ? 1 : 0;
        }
    return counts;
}

// Thirty seconds of the battle after the save: the fight's timers run out and start again many
// times, crafts fly and fire, and what is shown draws from the visual random sequence meanwhile.
constexpr int FramesAfterSave = 300;

}  // namespace

TEST_F(SavedGames, ABattleSavedMidFightGoesOnAsItWouldHave)
{
    StartGame("/c mission ember_clash");
    ASSERT_NE(TheGameState, nullptr);
    SeedRandom(20261212);  // a fixed seed: the same battle in every run
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    // Fifty seconds into the battle the line cruisers' squadrons are out; then on to the first hits.
    for (int frame = 0; frame < 500; ++frame)
        game->Update(0.1f);
    for (int frame = 0; frame < 2000 && TotalDamage(Snapshot()) <= 0.0f; ++frame)
        game->Update(0.1f);
    ASSERT_GT(TotalDamage(Snapshot()), 0.0f) << "ships are hit before the save";
    ASSERT_TRUE(game->SelectProfile("Battle", true));
    ASSERT_TRUE(game->SaveGame("mid", false));
    const std::vector<ShipSnapshot> atSave = Snapshot();
    ASSERT_GT(atSave.size(), 4u);
    const std::pair<int, int> countsAtSave = ActiveCounts();
    ASSERT_GT(countsAtSave.second, 0) << "crafts are out at the save";

    // The battle as it goes on without the load.
    std::vector<std::vector<ShipSnapshot>> unsaved;
    std::vector<std::pair<int, int>> unsavedCounts;
    for (int frame = 0; frame < FramesAfterSave; ++frame) {
        game->Update(0.1f);
        unsaved.push_back(Snapshot());
        unsavedCounts.push_back(ActiveCounts());
    }
    // The fight goes on after the save: the ships take more damage, or are lost (and their damage with
    // them, each counted as a whole hull).
    const float lost = float(atSave.size()) - float(unsaved.back().size());
    EXPECT_GT(TotalDamage(unsaved.back()) + std::max(lost, 0.0f), TotalDamage(atSave))
        << "the fight goes on after the save";

    // Loaded again: the same ships where they were at the save, and the same next frames.
    ASSERT_TRUE(game->LoadGame("mid", false));
    ASSERT_EQ(TheGameState->State, StateBattle);
    // What is only shown draws differently after the load (other effects, another face frame): the
    // battle must not notice.
    for (int i = 0; i < 777; ++i)
        VisualRand();
    // Each craft in flight comes back once, with its shot. The universe keeps the ships' places in six
    // digits; the battle's own movers hold them exactly.
    EXPECT_EQ(ActiveCounts(), countsAtSave);
    EXPECT_EQ(FirstDifference(atSave, Snapshot(), 1.0f), "");
    for (int frame = 0; frame < FramesAfterSave; ++frame) {
        game->Update(0.1f);
        // Within a tenth of a unit of the unsaved battle (ships stand about a thousand units apart).
        const std::string difference = FirstDifference(unsaved[size_t(frame)], Snapshot(), 0.1f);
        ASSERT_EQ(difference, "") << "frame " << frame + 1 << " after the load";
        ASSERT_EQ(ActiveCounts(), unsavedCounts[size_t(frame)]) << "frame " << frame + 1 << " after the load";
    }
}

TEST_F(SavedGames, ABattleSavedLateInTheFightLoadsWithItsArrivalsOrders)
{
    StartGame("/c mission ember_clash");
    ASSERT_NE(TheGameState, nullptr);
    SeedRandom(20261212);
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    // Past the long-range arrivals (which take their AI units and orders during the battle) and into
    // the exchange of hits, before the battle is decided.
    for (int frame = 0; frame < 800; ++frame)
        game->Update(0.1f);
    const std::vector<ShipSnapshot> atSave = Snapshot();
    ASSERT_GT(TotalDamage(atSave), 0.0f) << "ships are hit before the save";
    const std::vector<int32_t> indices(std::begin(TheGameState->Battle->TacticalScene()->ShipIndices),
                                       std::end(TheGameState->Battle->TacticalScene()->ShipIndices));
    ASSERT_TRUE(game->SelectProfile("Battle", true));
    ASSERT_TRUE(game->SaveGame("late", false));
    // Ten seconds of the battle without the load.
    std::vector<std::vector<ShipSnapshot>> unsaved;
    for (int frame = 0; frame < 100; ++frame) {
        game->Update(0.1f);
        unsaved.push_back(Snapshot());
    }
    ASSERT_TRUE(game->LoadGame("late", false));
    ASSERT_EQ(TheGameState->State, StateBattle);
    EXPECT_EQ(FirstDifference(atSave, Snapshot(), 1.0f), "");
    // The arrivals the load makes again do not count again: the next ship of a race gets the index it
    // would have got.
    const TScene* scene = TheGameState->Battle->TacticalScene();
    EXPECT_EQ(std::vector<int32_t>(std::begin(scene->ShipIndices), std::end(scene->ShipIndices)), indices);
    // The hull and device damage the universe keeps go on from their exact values.
    for (size_t frame = 0; frame < unsaved.size(); ++frame) {
        game->Update(0.1f);
        ASSERT_EQ(FirstDifference(unsaved[frame], Snapshot(), 0.1f), "") << "frame " << frame + 1 << " after the load";
    }
}

// What the battle's scripts hold: the mission's variables and the timers of the mission and of the
// races' tactics, each timer by its name and the time it has left.
std::string ScriptState()
{
    std::string text;
    auto timers = [&](const char* owner, cScriptObject* object) {
        if (!object)
            return;
        std::vector<std::string> lines;
        for (const auto& t : object->Timers()) {
            char line[160];
            std::snprintf(line, sizeof line, "%s timer %s %.4f%s\n", owner, t->Name.c_str(), double(t->Time),
                          t->Killed ? " killed" : "");
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        for (const std::string& l : lines)
            text += l;
    };
    UMission* mission = TheUniverse ? TheUniverse->ActiveMission : nullptr;
    if (mission && mission->Vars) {
        timers("mission", mission->Vars.get());
        for (const char* name : {"over", "freeholders", "korrath"})
            text += std::string("M.") + name + " " + std::to_string(mission->Vars->GetVal(name)) + "\n";
    }
    TScene* scene = TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    if (scene)
        for (TAIRace* race : scene->RaceAI)
            if (race && race->Tactics)
                timers(("race " + std::to_string(race->RaceIndex)).c_str(), race->Tactics->Owner);
    return text;
}

TEST_F(SavedGames, ALoadedBattleRunsItsScriptsAndTimersAsTheSavedOneWould)
{
    StartGame("/c mission ember_clash");
    ASSERT_NE(TheGameState, nullptr);
    SeedRandom(20261212);
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    // Twenty seconds in: the mission counts the ships every five seconds and its count-down runs.
    for (int frame = 0; frame < 200; ++frame)
        game->Update(0.1f);
    const std::string atSave = ScriptState();
    ASSERT_NE(atSave.find("mission timer EmberTally"), std::string::npos) << atSave;
    ASSERT_TRUE(game->SelectProfile("Scripts", true));
    ASSERT_TRUE(game->SaveGame("scripts", false));
    // Fifteen seconds without the load: the tally fires three times and starts again each time.
    std::vector<std::string> unsaved;
    for (int frame = 0; frame < 150; ++frame) {
        game->Update(0.1f);
        unsaved.push_back(ScriptState());
    }
    ASSERT_NE(unsaved.back(), atSave) << "the timers run";

    // Loaded, and loaded again from a save of the loaded game: the scripts go on as they would have,
    // each timer once.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        ASSERT_TRUE(game->LoadGame("scripts", false));
        ASSERT_EQ(TheGameState->State, StateBattle);
        EXPECT_EQ(ScriptState(), atSave);
        for (size_t frame = 0; frame < unsaved.size(); ++frame) {
            game->Update(0.1f);
            ASSERT_EQ(ScriptState(), unsaved[frame]) << "frame " << frame + 1 << " after the load";
        }
        // Loaded and saved again at once: the next load gives the same battle.
        ASSERT_TRUE(game->LoadGame("scripts", false));
        ASSERT_TRUE(game->SaveGame("scripts", false));
    }
}

// The battle's ships of a formation that are passing their gate (progress between 0 and 1) or
// waiting at it (below 0).
static int JumpingShips(bool passing)
{
    int n = 0;
    TScene* scene = TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    if (scene)
        for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
            if (s->Formation && (passing ? s->JumpProgress > 0.0f && s->JumpProgress < 1.0f : s->JumpProgress < 0.0f))
                ++n;
    return n;
}

TEST_F(SavedGames, ABattleSavedWhileShipsJumpGoesOnAsItWouldHave)
{
    StartGame("/c mission ember_clash");
    ASSERT_NE(TheGameState, nullptr);
    SeedRandom(20261212);
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    ASSERT_TRUE(game->SelectProfile("Jump", true));
    // Saved twice: once while a ship waits at the scripted gate, once while one passes it.
    for (const bool passing : {false, true}) {
        SCOPED_TRACE(passing ? "passing the gate" : "waiting at the gate");
        // The ships have left by the end of the first comparison: back to where they waited.
        if (passing) {
            ASSERT_TRUE(game->LoadGame("waiting", false));
        }
        for (int frame = 0; frame < 900 && JumpingShips(passing) == 0; ++frame)
            game->Update(0.1f);
        ASSERT_GT(JumpingShips(passing), 0);
        const std::string name = passing ? "passing" : "waiting";
        ASSERT_TRUE(game->SaveGame(name.c_str(), false));
        std::vector<std::vector<ShipSnapshot>> unsaved;
        for (int frame = 0; frame < 30; ++frame) {
            game->Update(0.1f);
            unsaved.push_back(Snapshot());
        }
        ASSERT_TRUE(game->LoadGame(name.c_str(), false));
        ASSERT_EQ(TheGameState->State, StateBattle);
        for (size_t frame = 0; frame < unsaved.size(); ++frame) {
            game->Update(0.1f);
            ASSERT_EQ(FirstDifference(unsaved[frame], Snapshot(), 0.1f), "")
                << "frame " << frame + 1 << " after the load";
        }
    }
}

TEST_F(SavedGames, TheEndOfAMissionsBattleEndsItsDialogsAndShowsWhatItHid)
{
    StartGame("/c mission ember_clash");
    ASSERT_NE(TheGameState, nullptr);
    for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->State, StateBattle);
    // A location the mission hides ("hidelocation") is not shown while its battle runs.
    ULocation* hidden = nullptr;
    EntityList all;
    TheUniverse->CollectDescendants(all);
    for (UEntity* entity : all)
        if (entity->IsKind(KindLocation) && static_cast<ULocation*>(entity)->IsVisible()) {
            hidden = static_cast<ULocation*>(entity);
            break;
        }
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(TheUniverse->Story->Host, nullptr);
    TheUniverse->Story->Host->HideSceneObject(hidden);
    EXPECT_FALSE(hidden->IsVisible());
    // The mission's greeting speaks a few seconds in.
    for (int frame = 0; frame < 300 && !MissionDialogs.Current(); ++frame)
        game->Update(0.1f);
    ASSERT_NE(MissionDialogs.Current(), nullptr) << "the greeting speaks";
    TheGameState->QuitMission();
    for (int frame = 0; frame < 300 && TheGameState->Battle; ++frame)
        game->Update(0.1f);
    ASSERT_EQ(TheGameState->Battle, nullptr);
    EXPECT_EQ(MissionDialogs.Current(), nullptr);
    EXPECT_TRUE(MissionDialogs.PendingList().empty());
    EXPECT_TRUE(hidden->IsVisible());
    for (int frame = 0; frame < 150; ++frame) {
        game->Update(0.1f);
        ASSERT_EQ(MissionDialogs.Current(), nullptr) << "no dialog of the mission starts " << frame + 1 << " frames on";
    }
}
