// The main menu's campaign pop-ups on profile folders of a scratch save folder: a new campaign made
// from the typed name (or refused with its message, the difficulty left as it was), and the list of
// existing campaigns, the last one played preselected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/core/text.h"
#include "basic/files/pack_file.h"
#include "game/game.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/option/gui_check_box.h"
#include "platform/system/settings_store.h"
#include "screens/menu/gsmp_menu.h"
#include "screens/popups/campaign_popups.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string>& Told()
{
    static std::vector<std::string> texts;
    return texts;
}

int32_t Answer(const char* text, int32_t)
{
    Told().push_back(text ? text : "");
    return 1;
}

class NoModifiers : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class CampaignPopups : public testing::Test {
protected:
    void SetUp() override
    {
        Told().clear();
        Kept = Settings;
        Root = ulvax::test::ScratchDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        SetSettingsPath((Root / "settings.ini").c_str());
        fs::create_directories(Root / "save");
        game = std::make_unique<Game>();
        TheGame = game.get();
        game->SaveRoot = (Root / "save").string() + "\\";
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        // The campaign's first mission: the story's episode 1, mission 1.
        auto* first = new UMission(*U);
        first->Id = 11;
        first->StoryMission[0] = first->StoryMission[1] = 1;
        U->Missions[11] = first;
        CampaignAsk = Answer;
        Menu = std::make_unique<GSMP_Menu>(&Queue);
        Menu->Activate(false);
    }
    void TearDown() override
    {
        Menu.reset();
        CampaignAsk = nullptr;
        TheUniverse = nullptr;
        TheGame = nullptr;
        game.reset();
        SetSettingsPath(nullptr);
        Settings = Kept;
    }
    StartCampaignPopup& Start()
    {
        GSMP_Menu::OpenStartCampaign();
        auto* popup = GuiCast<StartCampaignPopup>(Menu->mPopup);
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    ContinueCampaignPopup& Continue()
    {
        GSMP_Menu::OpenContinueCampaign();
        auto* popup = GuiCast<ContinueCampaignPopup>(Menu->mPopup);
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    static void Type(GuiEditBox* box, const std::string& text)
    {
        for (char c : text)
            box->InsertChar(uint8_t(c));
    }
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root / "save"))
            if (entry.is_directory())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    int32_t HeaderDifficulty(const char* name)
    {
        int32_t d = 0;
        game->ReadProfileHeader(name, d);
        return d;
    }

    SettingsRecord Kept;
    fs::path Root;
    std::unique_ptr<Game> game;
    std::unique_ptr<Universe> U;
    NoModifiers Queue;
    std::unique_ptr<GSMP_Menu> Menu;
};

TEST_F(CampaignPopups, ANewCampaignIsMadeFromTheTypedNameOrRefusedWithItsMessage)
{
    struct Case {
        const char* Typed;  // typed key by key; a name set past the typing rules starts with '='
        int Difficulty;  // selector entry
        const char* Folder;  // the folder made, or none
        const char* Message;  // the text shown, or none
    };
    const Case cases[] = {
        {"Vesk Line", 1, "Vesk Line", nullptr},
        {"vesk LINE", 0, nullptr, "scacap_ErrCampaignAlreadyExists"},
        {"", 0, nullptr, "scacap_ErrCampaignNameEmpty"},
        // Typing stops at 20 characters; digits and other signs cannot be typed.
        {"Abcdefghijklmnopqrstuvw", 2, "Abcdefghijklmnopqrst", nullptr},
        {"Kes1-8 Run_2", 0, "Kes Run_", nullptr},
        // A name that would leave the save folder is refused whole.
        {"=..\\..\\outside", 2, nullptr, "scacap_ErrCampaignNameInvalid"},
        {"=a/b", 2, nullptr, "scacap_ErrCampaignNameInvalid"},
        {"=....", 2, nullptr, "scacap_ErrCampaignNameInvalid"},
        // The field's own rules: blanks only, a blank first or last.
        {"   ", 0, nullptr, "scacap_ErrCampaignNameInvalid"},
        {"Vesk ", 0, nullptr, "scacap_ErrCampaignNameInvalid"},
        {"= Vesk", 0, nullptr, "scacap_ErrCampaignNameInvalid"},
        {"=   ", 0, nullptr, "scacap_ErrCampaignNameInvalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Told().clear();
        Settings.Misc_DifficultyLevel = 1;
        const std::vector<std::string> before = Folders();
        StartCampaignPopup& popup = Start();
        if (c.Typed[0] == '=')
            popup.mName->SetText(c.Typed + 1);
        else
            Type(popup.mName, c.Typed);
        popup.mDifficulty->SetSelected(c.Difficulty);
        EXPECT_TRUE(popup.CreateCampaign() == (c.Folder != nullptr));
        if (c.Folder) {
            EXPECT_TRUE(Told().empty());
            EXPECT_TRUE(fs::is_directory(Root / "save" / c.Folder));
            EXPECT_EQ(HeaderDifficulty(c.Folder), c.Difficulty + 1);
            EXPECT_STREQ(Settings.Misc_LastCampaignName, c.Folder);
            EXPECT_EQ(Settings.Misc_DifficultyLevel, c.Difficulty + 1);
        } else {
            ASSERT_EQ(Told().size(), 1u);
            EXPECT_EQ(Told()[0], TextTable.Find(c.Message));
            EXPECT_EQ(Folders(), before);
            EXPECT_EQ(Settings.Misc_DifficultyLevel, 1) << "a refused campaign leaves the difficulty as it was";
            EXPECT_TRUE(popup.IsOpen());
        }
        // Cancel closes the pop-up and brings the menu back.
        EXPECT_TRUE(Menu->OnPress({}, 27, 0));
        EXPECT_EQ(Menu->mPopup, nullptr);
    }
    EXPECT_FALSE(fs::exists(Root / "outside"));
    EXPECT_FALSE(fs::exists(Root / "save" / "a"));
}

TEST_F(CampaignPopups, ContinuingListsTheCampaignsInNameOrderWithTheLastOnePlayedSelected)
{
    // Without campaigns: the placeholder and no OK.
    {
        ContinueCampaignPopup& popup = Continue();
        ASSERT_EQ(popup.mList->Count(), 1);
        auto* only = static_cast<CampaignListItem*>(popup.mList->Item(0));
        EXPECT_TRUE(only->IsPlaceholder());
        EXPECT_EQ(only->mShown, TextTable.Get("lscap_NoCampaignsCreatedYet"));
        EXPECT_EQ(popup.mSelected, nullptr);
        EXPECT_FALSE(popup.mBar->mOk->IsVisible());
        // Clicking the placeholder does nothing; OK without a selection is not taken.
        only->OnPress(GuiButtonLeft, 0);
        EXPECT_EQ(popup.mSelected, nullptr);
        EXPECT_FALSE(popup.OnNotify(popup.mBar, PopupOkEvent(), 0));
        EXPECT_TRUE(Menu->OnPress({}, 27, 0));
    }
    game->SetDifficulty(3);
    ASSERT_TRUE(game->SelectProfile("Alpha", true));
    game->SetDifficulty(1);
    fs::create_directories(Root / "save" / "beta");
    fs::create_directories(Root / "save" / "gamma long name beyond twenty");
    // A header from elsewhere with a difficulty out of range counts as 1; a file is no campaign.
    std::ofstream(Root / "save" / "beta" / "____header.ini") << "garbage";
    std::ofstream(Root / "save" / "notes.txt") << "not a campaign";

    struct Case {
        const char* Last;
        int Selected;
    };
    for (const Case& c : {Case{"BETA", 1}, Case{"missing", 0}}) {
        SCOPED_TRACE(c.Last);
        StrCopy(Settings.Misc_LastCampaignName, sizeof Settings.Misc_LastCampaignName, c.Last);
        ContinueCampaignPopup& popup = Continue();
        ASSERT_EQ(popup.mList->Count(), 3);
        std::vector<std::string> shown;
        std::vector<int32_t> difficulties;
        for (int i = 0; i < 3; ++i) {
            auto* item = static_cast<CampaignListItem*>(popup.mList->Item(i));
            shown.push_back(item->mShown);
            difficulties.push_back(item->mDifficulty);
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"ALPHA", "BETA", "GAMMA LONG NAME BEYO..."}));
        EXPECT_EQ(difficulties, (std::vector<int32_t>{3, 1, 1}));
        EXPECT_EQ(popup.mSelected, popup.mList->Item(c.Selected));
        EXPECT_TRUE(popup.mBar->mOk->IsVisible());
        // A click on a row selects it through the menu; only one row is selected.
        auto* last = static_cast<CampaignListItem*>(popup.mList->Item(2));
        last->OnPress(GuiButtonLeft, 0);
        EXPECT_EQ(popup.mSelected, last);
        int selected = 0;
        for (int i = 0; i < 3; ++i)
            selected += popup.mList->Item(i)->mSelected;
        EXPECT_EQ(selected, 1);
        EXPECT_TRUE(Menu->OnPress({}, 27, 0));
        Menu->OnUpdate(0.01f, true);
    }
}

// Without a campaign, New campaign and Continue campaign say so before they ask anything, open no
// pop-up and make no folder: in a modification (its story reads no rules of its own, whatever its
// missions), in its own words, and in a game none of whose missions begins one.
TEST_F(CampaignPopups, WithoutACampaignNeitherPopUpOpensAndNoFolderIsMade)
{
    fs::create_directories(Root / "save" / "Old");
    PackFile* const chain = PackChain;
    PackFile modded;  // a modification's pack chain: its pack is searched before the game's
    modded.Mod = new PackFile;
    struct Case {
        const char* What;
        bool Modification;
        int32_t FirstMission;  // the mission number of slot 11's story pair (1: the campaign's first)
        void (*Open)();
        const char* Message;
    };
    const Case cases[] = {
        {"a modification, New campaign", true, 1, GSMP_Menu::OpenStartCampaign, "scacap_ErrModNoCampaign"},
        {"a modification, Continue campaign", true, 1, GSMP_Menu::OpenContinueCampaign, "scacap_ErrModNoCampaign"},
        {"no mission begins a campaign", false, 2, GSMP_Menu::OpenStartCampaign, "scacap_ErrNoCampaign"},
        {"no mission begins a campaign, Continue", false, 2, GSMP_Menu::OpenContinueCampaign, "scacap_ErrNoCampaign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PackChain = c.Modification ? &modded : nullptr;
        StrCopy(Settings.Misc_GameName, sizeof Settings.Misc_GameName, c.Modification ? "honest" : "");
        U->Missions[11]->StoryMission[1] = c.FirstMission;
        Told().clear();
        c.Open();
        EXPECT_EQ(Menu->mPopup, nullptr);
        EXPECT_EQ(Told(), std::vector<std::string>{TextTable.Find(c.Message)});
        EXPECT_EQ(Folders(), std::vector<std::string>{"Old"});
    }
    PackChain = chain;
    // With the campaign's first mission, outside a modification, New campaign asks for the name.
    Settings.Misc_GameName[0] = 0;
    U->Missions[11]->StoryMission[1] = 1;
    Told().clear();
    Start();
    EXPECT_TRUE(Told().empty());
}

TEST_F(CampaignPopups, ACampaignWhoseFolderWentIsNotResumedInAnotherProfile)
{
    ASSERT_TRUE(game->SelectProfile("Home", true));
    const std::string before = game->ProfileFolder;
    EXPECT_FALSE(ResumeCampaign("Gone", 2));
    EXPECT_EQ(game->ProfileFolder, before);
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Home");
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0], TextTable.Find("ccacap_ErrCantOpenCampaign"));
}

}  // namespace
