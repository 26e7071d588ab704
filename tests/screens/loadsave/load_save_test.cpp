// The load/save screen on the running game (the data pack, the offscreen device): a game saved under a
// typed name loads back into the same state; overwriting and deleting ask first; a damaged save is
// listed and refused when loaded, the game left as it was; the campaigns are browsed without any
// becoming the running game's; saves are ordered newest first, automatic saves after them by name.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/files/out_file.h"
#include "basic/texture/texture.h"
#include "game/game.h"
#include "game/screen_capture.h"
#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/screen/gs_base.h"
#include "platform/system/settings_store.h"
#include "screens/factory/screen_factory.h"
#include "screens/loadsave/gs_load_save.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

struct Asked {
    std::string Text;
    int32_t Buttons = 0;
};
std::vector<Asked>& Questions()
{
    static std::vector<Asked> asked;
    return asked;
}
int32_t Reply = 3;  // the answer to yes/no questions

int32_t Answer(const char* text, int32_t buttons)
{
    Questions().push_back({text ? text : "", buttons});
    return buttons == 2 ? Reply : 1;
}

class LoadSave : public testing::Test {
protected:
    void SetUp() override
    {
        Previous = fs::current_path();
        Root = ulvax::test::ScratchDir(std::string("loadsave_") +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("XDG_DATA_HOME", (Root / "data-home").c_str(), 1);
        std::error_code ec;
        fs::create_hard_link(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat", ec);
        if (ec)
            fs::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat");
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n";
        SetSettingsPath((Root / "settings.ini").c_str());
        RegisterProgramScreens();
        game = new Game();
        ASSERT_TRUE(game->Init((Root / "ulvax_dx9").c_str(), "", "Ulvax", ""));
        State = dynamic_cast<GVSpace*>(game->State);
        ASSERT_NE(State, nullptr);
        State->BackToMainMenu();
        Questions().clear();
        Reply = 3;
        CampaignAsk = Answer;
    }
    void TearDown() override
    {
        CampaignAsk = nullptr;
        if (game) {
            game->Shutdown();
            delete game;
            game = nullptr;
        }
        SetScreenFactory(nullptr);
        fs::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
    GSLoadSave* Open(int32_t mode)
    {
        EXPECT_TRUE(State->SetMode(mode, true));
        auto* screen = GuiCast<GSLoadSave>(CurrentScreen);
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    fs::path Profile(const char* name) const { return fs::path(NativePath(game->SaveRoot.c_str())) / name; }
    static std::vector<std::string> Listed(GSLoadSave* s)
    {
        std::vector<std::string> names;
        for (GuiListItem* item : s->mSaves->mItems)
            names.push_back(static_cast<SaveListItem*>(item)->mFile);
        return names;
    }
    static void Type(GuiEditBox* box, const char* text)
    {
        box->SetText("");
        for (const char* c = text; *c; ++c)
            box->InsertChar(uint8_t(*c));
    }

    fs::path Previous, Root;
    Game* game = nullptr;
    GVSpace* State = nullptr;
};

TEST_F(LoadSave, ASavedGameLoadsBackAndOverwritingOrDeletingAsksFirst)
{
    ASSERT_TRUE(game->SelectProfile("Pilot", true));
    UStory* story = TheUniverse->Story.get();
    story->NextMission[0] = 1;
    story->NextMission[1] = 3;
    State->GoToStarmap();  // a game in play: the main menu has none to save

    GSLoadSave* s = Open(ModeSave);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->mName, nullptr);
    ASSERT_EQ(s->mCampaigns->Count(), 1);
    EXPECT_EQ(Listed(s), std::vector<std::string>{""}) << "the placeholder of an empty campaign";
    EXPECT_FALSE(s->mItems[0]->IsVisible());
    // The name rules: OK only for a name that may be saved under.
    const std::pair<const char*, bool> names[] = {
        {"", false}, {"_mine", false}, {" lead", false}, {"Run 1 ", false}, {"Run 1", true}};
    for (auto [name, accepted] : names) {
        SCOPED_TRACE(name);
        s->mName->SetText(name);
        EXPECT_EQ(s->mItems[0]->IsVisible(), accepted);
    }
    // Typing stops at 22 characters and refuses signs that would leave the folder.
    Type(s->mName, "../a:b\\c-d");
    EXPECT_STREQ(s->mName->Text().Text(), "abcd");
    Type(s->mName, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(std::string(s->mName->Text().Text()).size(), 22u);
    Type(s->mName, "Run 1");
    s->Confirm();
    ASSERT_TRUE(fs::exists(Profile("Pilot") / "Run 1.sav"));
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].Text, TextTable.Find("lscap_GameSaved"));
    EXPECT_EQ(State->Mode, ModeGalaxy) << "saving returns to where the screen was opened from";

    // The same name again: the player is asked; no keeps the file as it was.
    const auto written = fs::last_write_time(Profile("Pilot") / "Run 1.sav");
    story->NextMission[1] = 4;
    s = Open(ModeSave);
    EXPECT_EQ(Listed(s), std::vector<std::string>{"Run 1"});
    Type(s->mName, "run 1");
    Questions().clear();
    Reply = 4;
    s->Confirm();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].Text, TextTable.Find("lscap_ConfirmOverwrite"));
    EXPECT_EQ(fs::last_write_time(Profile("Pilot") / "Run 1.sav"), written);
    EXPECT_EQ(CurrentScreen, s) << "a declined overwrite stays on the screen";
    s->Cancel();

    // Loading puts the saved state back.
    story->NextMission[0] = 2;
    s = Open(ModeLoad);
    ASSERT_EQ(s->mSaves->Count(), 1);
    auto* item = static_cast<SaveListItem*>(s->mSaves->Item(0));
    item->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(s->mSave, item);
    EXPECT_TRUE(s->mItems[0]->IsVisible());
    EXPECT_TRUE(s->mItems[2]->IsVisible());
    EXPECT_NE(s->mShot, nullptr) << "the picture, or the picture of saves without one";
    s->Confirm();
    story = TheUniverse->Story.get();
    EXPECT_EQ(story->NextMission[0], 1);
    EXPECT_EQ(story->NextMission[1], 3);

    // Deleting asks; no keeps the file, yes deletes it and leaves the placeholder.
    s = Open(ModeLoad);
    ASSERT_NE(s, nullptr);
    static_cast<SaveListItem*>(s->mSaves->Item(0))->OnPress(GuiButtonLeft, 0);
    Reply = 4;
    s->DeleteSave();
    EXPECT_TRUE(fs::exists(Profile("Pilot") / "Run 1.sav"));
    Reply = 3;
    s->DeleteSave();
    EXPECT_FALSE(fs::exists(Profile("Pilot") / "Run 1.sav"));
    EXPECT_EQ(Listed(s), std::vector<std::string>{""});
    EXPECT_FALSE(s->mItems[0]->IsVisible());
    EXPECT_FALSE(s->mItems[2]->IsVisible());
    s->Cancel();
}

TEST_F(LoadSave, ADamagedSaveIsListedAndRefusedWithTheGameLeftAsItWas)
{
    ASSERT_TRUE(game->SelectProfile("Pilot", true));
    std::ofstream(Profile("Pilot") / "broken.sav") << "not a saved game";
    // Not a save of ours, or a name the game would not open: not listed.
    std::ofstream(Profile("Pilot") / "notes.txt") << "x";
    std::ofstream(Profile("Pilot") / "old.sav.bak") << "x";
    TheUniverse->Story->NextMission[1] = 7;
    GSLoadSave* s = Open(ModeLoad);
    ASSERT_EQ(Listed(s), std::vector<std::string>{"broken"});
    auto* item = static_cast<SaveListItem*>(s->mSaves->Item(0));
    EXPECT_EQ(item->mTitle, "");
    item->OnPress(GuiButtonLeft, 0);
    EXPECT_NE(s->mShot, nullptr);
    s->Confirm();
    EXPECT_EQ(TheUniverse->Story->NextMission[1], 7);
    EXPECT_TRUE(fs::exists(Profile("Pilot") / "broken.sav"));
}

TEST_F(LoadSave, ASaveWithATornThumbnailIsListedWithAPictureAndLoads)
{
    // The thumbnail is only the save's picture: one torn by signs that are no hex digits, or cut off
    // after its first bytes (the save written as plain text), still gives the list a picture of the
    // right size, and the game loads from the save. The file is left as it was.
    ASSERT_TRUE(game->SelectProfile("Pilot", true));
    const fs::path torn = Profile("Pilot") / "torn.sav";
    struct Case {
        const char* Name;
        bool Cut;  // cut after the first bytes, else two signs in the middle replaced
    };
    for (const Case c : {Case{"signs", false}, Case{"cut", true}}) {
        SCOPED_TRACE(c.Name);
        TheUniverse->Story->NextMission[0] = 1;
        TheUniverse->Story->NextMission[1] = 3;
        {
            const std::vector<uint8_t> shot(MiniShotSize, 0x5A);
            OutFile out;
            ASSERT_TRUE(out.OpenWrite(torn.c_str(), nullptr));
            ASSERT_TRUE(TheUniverse->WriteSave(out, shot.data(), nullptr));
            ASSERT_TRUE(out.Close());
        }
        std::string text;
        {
            std::ifstream in(torn, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t at = text.find("MiniShot");
        ASSERT_NE(at, std::string::npos);
        const size_t end = text.find('}', at);
        ASSERT_NE(end, std::string::npos);
        if (c.Cut)
            text.erase(at + 40, end - 1 - (at + 40));
        else
            text.replace(text.find("5A", at + 3 * MiniShotSize / 2), 2, "Q?");
        std::ofstream(torn, std::ios::binary | std::ios::trunc) << text;
        TheUniverse->Story->NextMission[1] = 2;
        GSLoadSave* s = Open(ModeLoad);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(Listed(s), std::vector<std::string>{"torn"});
        static_cast<SaveListItem*>(s->mSaves->Item(0))->OnPress(GuiButtonLeft, 0);
        ASSERT_NE(s->mShot, nullptr);
        EXPECT_NE(s->mShot, s->mAutoPicture);
        EXPECT_EQ(s->mShot->Width, 320);
        EXPECT_EQ(s->mShot->Height, 240);
        s->Confirm();
        EXPECT_EQ(TheUniverse->Story->NextMission[1], 3);
        EXPECT_NE(State->Mode, ModeLoad);
        std::ifstream again(torn, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), text)
            << "the file is left as it was";
    }
}

// A save without a picture of its own (an automatic save, written as a mission ends; a save written
// from the console) shows the plate of saves without one, and the line below it says why; so do an
// empty and a damaged file, which are no saves (it once said they were saved without a picture); a
// save with its picture shows that alone. The frames are kept as <build>/test-images/loadsave-picture-<name>.png.
TEST_F(LoadSave, ASaveWithoutAPictureSaysWhyBelowThePlate)
{
    ASSERT_TRUE(game->SelectProfile("Pilot", true));
    TheUniverse->Story->NextMission[0] = 1;
    TheUniverse->Story->NextMission[1] = 3;
    const std::vector<uint8_t> shot(MiniShotSize, 0x5A);
    for (const char* name : {"__auto_12", "console", "mine"}) {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite((Profile("Pilot") / (std::string(name) + ".sav")).c_str(), nullptr));
        ASSERT_TRUE(TheUniverse->WriteSave(out, std::string(name) == "mine" ? shot.data() : nullptr, nullptr));
        ASSERT_TRUE(out.Close());
    }
    // An empty file and a damaged one (its header cut off in its date) are listed, but are no saves.
    std::ofstream(Profile("Pilot") / "empty.sav", std::ios::binary) << "";
    std::ofstream(Profile("Pilot") / "damaged.sav", std::ios::binary) << "Header 1 \x01\x02\xF3 garbage";
    GSLoadSave* s = Open(ModeLoad);
    ASSERT_NE(s, nullptr);
    auto upper = [](std::string text) {
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const struct {
        const char* File;
        std::string Line;  // "" for a save shown by its own picture
    } cases[] = {
        {"__auto_12", upper(TextTable.Find("lscap_NoShotAutoSave"))},
        {"console", upper(TextTable.Find("lscap_NoShot"))},
        {"empty", upper(TextTable.Find("lscap_NoShotDamaged"))},
        {"damaged", upper(TextTable.Find("lscap_NoShotDamaged"))},
        {"mine", ""},
    };
    // The strip of the picture box below the plate of saves without one, where the line stands.
    const GuiRect& box = s->mShotBox;
    const float plateBottom = (box.Top + 30 + box.Bottom - 4) * 0.5f + float(s->mAutoPicture->Height) * 0.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        SaveListItem* item = nullptr;
        for (GuiListItem* row : s->mSaves->mItems)
            if (static_cast<SaveListItem*>(row)->mFile == c.File)
                item = static_cast<SaveListItem*>(row);
        ASSERT_NE(item, nullptr);
        item->OnPress(GuiButtonLeft, 0);
        EXPECT_EQ(s->mNoShotText, c.Line);
        EXPECT_EQ(s->mShot == s->mAutoPicture, !c.Line.empty());
        for (int i = 0; i < 20; ++i)
            game->Update(0.1f);  // the screen's opening
        game->RenderFrame();
        const ulvax::test::ArgbImage frame = Screen(game->DS);
        const fs::path kept = ulvax::test::BinaryDir() / "test-images";
        fs::create_directories(kept);
        ulvax::test::WritePng(kept / ("loadsave-picture-" + std::string(c.File) + ".png"), frame);
        int lettering = 0;  // the line's orange-yellow (0xD19F00) over the dark box
        for (int y = int(plateBottom) + 2; y < int(box.Bottom) - 4; ++y)
            for (int x = int(box.Left) + 8; x < int(box.Right) - 28; ++x) {
                const uint32_t p = frame.Pixels[size_t(y) * size_t(frame.Width) + size_t(x)];
                const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                lettering += r >= 120 && g >= 80 && b <= 60 && r > g;
            }
        if (c.Line.empty())
            EXPECT_EQ(lettering, 0) << "the save's own picture and no line";
        else
            EXPECT_GE(lettering, 60) << "the line below the plate is drawn";
    }
}

TEST_F(LoadSave, CampaignsAreBrowsedWithoutSwitchingTheRunningGamesProfile)
{
    ASSERT_TRUE(game->SelectProfile("Beta", true));
    ASSERT_TRUE(game->SelectProfile("alpha", true));
    // Saves of alpha: the player's newest first, then the automatic saves by name.
    const auto now = fs::file_time_type::clock::now();
    const std::pair<const char*, int> files[] = {{"__auto_12", 0}, {"older", -60},  {"__auto_110", -30},
                                                 {"newest", 0},    {"middle", -30}, {"____current", 0}};
    for (auto [name, age] : files) {
        const fs::path path = Profile("alpha") / (std::string(name) + ".sav");
        std::ofstream(path) << "x";
        fs::last_write_time(path, now + std::chrono::seconds(age));
    }
    GSLoadSave* s = Open(ModeLoad);
    ASSERT_EQ(s->mCampaigns->Count(), 3) << "the two campaigns and the single battle's saves";
    EXPECT_TRUE(static_cast<CampaignListItem*>(s->mCampaigns->Item(2))->mSingleBattle);
    EXPECT_EQ(Listed(s), (std::vector<std::string>{"newest", "middle", "older", "__auto_110", "__auto_12"}));
    // An automatic save is named by what it is, not by its file.
    std::string automatic = TextTable.Find("lscap_AutoSave");
    for (char& c : automatic)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(static_cast<SaveListItem*>(s->mSaves->Item(3))->mShown, automatic);
    EXPECT_EQ(static_cast<SaveListItem*>(s->mSaves->Item(3))->mFile, "__auto_110");

    // Another campaign's saves are shown; the running game's profile and the campaign remembered stay
    // alpha while it is browsed and after Escape.
    auto* beta = static_cast<CampaignListItem*>(s->mCampaigns->Item(1));
    EXPECT_EQ(beta->mFolder, "Beta");
    beta->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(s->mCampaign, beta);
    EXPECT_EQ(Listed(s), std::vector<std::string>{""});
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "alpha");
    EXPECT_EQ(game->ProfileFolder, game->SaveRoot + "alpha\\");
    EXPECT_TRUE(s->OnPress({}, 27, 0));
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "alpha");
    EXPECT_EQ(game->ProfileFolder, game->SaveRoot + "alpha\\");
    EXPECT_EQ(State->Mode, ModeMainMenu);

    // The save screen lists only the current campaign, without its automatic saves.
    s = Open(ModeSave);
    ASSERT_EQ(s->mCampaigns->Count(), 1);
    EXPECT_EQ(static_cast<CampaignListItem*>(s->mCampaigns->Item(0))->mFolder, "alpha");
    EXPECT_EQ(Listed(s), (std::vector<std::string>{"newest", "middle", "older"}));
    s->Cancel();
}

TEST_F(LoadSave, WithoutACampaignTheGameIsNotSavedWhereNoLoadScreenFindsIt)
{
    GSLoadSave* s = Open(ModeSave);
    ASSERT_EQ(s->mCampaigns->Count(), 1);
    EXPECT_TRUE(static_cast<CampaignListItem*>(s->mCampaigns->Item(0))->IsPlaceholder());
    Type(s->mName, "Loose");
    s->Confirm();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].Text, TextTable.Find("lscap_ErrNoCampaign"));
    EXPECT_FALSE(fs::exists(fs::path(NativePath(game->SaveRoot.c_str())) / "Loose.sav"));
    EXPECT_EQ(CurrentScreen, s);
    s->Cancel();
}

TEST_F(LoadSave, TheRunningMissionsSaveIsKeptAndASaveThatFailsLeavesThePreviousOne)
{
    ASSERT_TRUE(game->SelectProfile("Pilot", true));
    for (const char* name : {"__auto_12", "__auto_13"})
        std::ofstream(Profile("Pilot") / (std::string(name) + ".sav")) << "x";
    // The story plays mission 1 2: restarting it loads "__auto_12", which is not deleted.
    TheUniverse->Story->ActMission[0] = 1;
    TheUniverse->Story->ActMission[1] = 2;
    GSLoadSave* s = Open(ModeLoad);
    ASSERT_EQ(Listed(s), (std::vector<std::string>{"__auto_12", "__auto_13"}));
    static_cast<SaveListItem*>(s->mSaves->Item(0))->OnPress(GuiButtonLeft, 0);
    s->DeleteSave();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0].Text, TextTable.Find("lscap_ErrDeleteRunning"));
    EXPECT_TRUE(fs::exists(Profile("Pilot") / "__auto_12.sav"));
    static_cast<SaveListItem*>(s->mSaves->Item(1))->OnPress(GuiButtonLeft, 0);
    s->DeleteSave();
    EXPECT_FALSE(fs::exists(Profile("Pilot") / "__auto_13.sav"));
    EXPECT_EQ(Listed(s), std::vector<std::string>{"__auto_12"});
    s->Cancel();

    // A save that cannot be written (here its file's place is taken by a folder) is not reported as
    // saved: the screen stays open and what was there stays.
    fs::create_directories(Profile("Pilot") / "Blocked.sav" / "inside");
    Questions().clear();
    s = Open(ModeSave);
    Type(s->mName, "Blocked");
    s->Confirm();
    for (const Asked& q : Questions())
        EXPECT_NE(q.Text, TextTable.Find("lscap_GameSaved"));
    EXPECT_EQ(CurrentScreen, s);
    EXPECT_TRUE(fs::exists(Profile("Pilot") / "Blocked.sav" / "inside"));
    s->Cancel();
}

}  // namespace
