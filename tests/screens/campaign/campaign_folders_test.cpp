// A campaign's games stay in its own folder, through the program's screens on the data set. Browsing
// another campaign on the load screen, a load refused there (a damaged, empty, later version's or
// unreadable save, of another campaign or among the single battle's saves) and Cancel on the load and
// save screens leave the running game's profile, the campaign remembered and every file below the save
// folder byte for byte as they were; the running campaign's quick save and automatic saves then go into
// its own folder, and its lost mission is played again from its own automatic save. A campaign's game
// loaded from among the single battle's saves is saved there, not into the campaign played last. A new
// campaign cannot be named like the load screen's row of the single battle's saves.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "campaign_fixture.h"
#include "newgui/windows/message_box.h"
#include "script/text/debug_console.h"

namespace campaign_folders {

using campaign_test::CampaignRun;
namespace fs = std::filesystem;

std::vector<std::string>& Asked()
{
    static std::vector<std::string> asked;
    return asked;
}
int32_t RecordAndAnswerYes(const char* text, int32_t buttons)
{
    Asked().push_back(text ? text : "");
    return buttons == 2 ? 3 : 1;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below the save folder by its path there, with its bytes.
using Files = std::map<std::string, std::string>;

// What differs between two pictures of the save folder, one file a line; "" when nothing does.
std::string Changes(const Files& before, const Files& after)
{
    std::string text;
    for (const auto& [path, bytes] : before) {
        const auto it = after.find(path);
        if (it == after.end())
            text += "removed " + path + "\n";
        else if (it->second != bytes)
            text += "changed " + path + "\n";
    }
    for (const auto& [path, bytes] : after)
        if (!before.count(path))
            text += "added " + path + "\n";
    return text;
}

class CampaignFolders : public CampaignRun {
protected:
    void SetUp() override
    {
        CampaignRun::SetUp();
        Asked().clear();
        CampaignAsk = RecordAndAnswerYes;
    }

    fs::path SaveRoot() const { return fs::path(NativePath(game->SaveRoot.c_str())); }
    Files SaveFolderFiles() const
    {
        Files files;
        const fs::path root = SaveRoot();
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
        return files;
    }
    // The running game's profile, as the game names its folder and as the settings remember.
    void ExpectProfile(const std::string& folder, const char* remembered)
    {
        EXPECT_EQ(game->ProfileFolder, game->SaveRoot + (folder.empty() ? "" : folder + "\\"));
        EXPECT_EQ(game->SingleBattleProfile, folder.empty());
        EXPECT_STREQ(Settings.Misc_LastCampaignName, remembered);
    }

    // The in-game menu's Load game or Save game over the screen shown now.
    GSLoadSave* OpenFromTheMenu(const char* command)
    {
        auto* common = GuiCast<GSCommon>(CurrentScreen);
        EXPECT_NE(common, nullptr);
        if (!common)
            return nullptr;
        common->OnMenuCommand(command);
        return GuiCast<GSLoadSave>(CurrentScreen);
    }
    static CampaignListItem* Row(GSLoadSave* screen, const std::string& folder)
    {
        for (int i = 0; i < screen->mCampaigns->Count(); ++i)
            if (auto* row = static_cast<CampaignListItem*>(screen->mCampaigns->Item(i));
                !row->IsPlaceholder() && (folder.empty() ? row->mSingleBattle != 0 : row->mFolder == folder))
                return row;
        return nullptr;
    }
    static SaveListItem* SaveRow(GSLoadSave* screen, const std::string& name)
    {
        for (int i = 0; i < screen->mSaves->Count(); ++i)
            if (auto* save = static_cast<SaveListItem*>(screen->mSaves->Item(i)); save->mFile == name)
                return save;
        return nullptr;
    }
    // Back on the star map after a screen: a load screen still open is left with Escape, a message
    // box the game showed is answered.
    void BackToTheStarMap()
    {
        if (GuiCast<GSLoadSave>(CurrentScreen))
            CurrentScreen->OnPress({}, 27, 0);
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 100));
        for (int i = 0; i < 20; ++i)
            game->Update(0.1f);  // the star map's second without input runs out
        AnswerMessage();
    }
    // A message box the game shows on the screen now is answered.
    void AnswerMessage()
    {
        if (MessageBoxWnd* box = FindMessageBox(CurrentScreen); box && box->mOpenState == GuiOpen)
            box->Finish(MsgBoxOK);
    }
    // The running mission's battle ('M' on the star map), decided by its script; the debriefing's
    // Continue clicked.
    void FightAndContinue(const char* event)
    {
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->OnPress({}, 'M', 0));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, event, false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        for (int i = 0; i < 5; ++i)
            game->Update(0.1f);
        AnswerMessage();  // what the game kept for the next screen
        ClickContinue();
        // The notice that a lost mission is played again is answered on the star map; its briefing
        // waits for that.
        ASSERT_TRUE(
            RunUntil([&] { return State->State == StateBriefing || !campaign_test::MessageShown().empty(); }, 300))
            << "state " << State->State << ", mode " << State->Mode << "; told: " << game->LastReport;
        AnswerMessage();
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300))
            << "state " << State->State << ", mode " << State->Mode << "; told: " << game->LastReport;
    }
};

// A save of this game as a later version would write it: a section this version does not know after
// its header.
std::string LaterVersionSave()
{
    std::string text;
    OutFile out;
    if (!out.OpenMemory(&text) || !TheUniverse->WriteSave(out, nullptr, nullptr) || !out.Close())
        return "";
    const size_t line = text.find('\n');
    return line == std::string::npos ? "" : text.insert(line + 1, "FLEETCHARTER 7 { Berths 4 }\n");
}

TEST_F(CampaignFolders, BrowsingARefusedLoadAndCancelLeaveTheRunningCampaignAndEveryFileAsTheyWere)
{
    SeedRandom(20261230);
    Start();
    // The other campaign, made before this one is started.
    ASSERT_TRUE(game->SelectProfile("Other Watch", true));
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    SkipBriefing();
    if (HasFatalFailure())
        return;
    ExpectProfile("Vesk Line", "Vesk Line");
    ASSERT_TRUE(fs::exists(Campaign() / "__auto_12.sav"));

    // The other campaign holds its own automatic save of the next mission, a good save and saves that
    // cannot be loaded; the single battle's saves, saves that cannot be loaded.
    const fs::path other = SaveRoot() / "Other Watch";
    std::mt19937 random(11);
    std::string noise(400, '\0');
    for (char& c : noise)
        c = char(random() & 0xFF);
    const std::string later = LaterVersionSave();
    ASSERT_FALSE(later.empty());
    const std::pair<fs::path, std::string> placed[] = {
        {other / "__auto_13.sav", "the other campaign's own automatic save"},
        {other / "Damaged.sav", "Header 1 \"2112.01.01.\" \"\"\n" + noise},
        {other / "Empty.sav", ""},
        {other / "Later version.sav", later},
        {other / "Unreadable.sav", ReadBytes(Campaign() / "__auto_12.sav")},
        {SaveRoot() / "Damaged single.sav", "Header 1 \"2112.01.01.\" \"\"\nGarbage 1 2 3\n"},
        {SaveRoot() / "Empty single.sav", "   \n"},
    };
    for (const auto& [path, bytes] : placed)
        std::ofstream(path, std::ios::binary) << bytes;

    struct Road {
        const char* Row;  // the campaign browsed; "" the single battle's saves
        const char* Save;  // the save loaded; none: a save's row clicked, then Cancel
    };
    const Road roads[] = {
        {"Other Watch", nullptr},      {"Other Watch", "Damaged"},
        {"Other Watch", "Empty"},      {"Other Watch", "Later version"},
        {"Other Watch", "Unreadable"}, {"", "Damaged single"},
        {"", "Empty single"},          {"", nullptr},
    };
    const int32_t episode = Story()->ActMission[0], mission = Story()->ActMission[1];
    for (const Road& road : roads) {
        SCOPED_TRACE(std::string(road.Row) + ": " + (road.Save ? road.Save : "Cancel"));
        const Files before = SaveFolderFiles();
        game->LastReport.clear();
        Asked().clear();
        GSLoadSave* load = OpenFromTheMenu("loadgame");
        ASSERT_NE(load, nullptr);
        ASSERT_NE(load->mCampaign, nullptr);
        EXPECT_EQ(load->mCampaign->mFolder, "Vesk Line") << "the load screen opens on the running campaign";
        CampaignListItem* row = Row(load, road.Row);
        ASSERT_NE(row, nullptr);
        row->OnPress(GuiButtonLeft, 0);
        ASSERT_EQ(load->mCampaign, row);
        ExpectProfile("Vesk Line", "Vesk Line");
        SaveListItem* save = SaveRow(load, road.Save ? road.Save : road.Row[0] ? "Damaged" : "Damaged single");
        ASSERT_NE(save, nullptr);
        save->OnPress(GuiButtonLeft, 0);
        const bool unreadable = road.Save && std::string(road.Save) == "Unreadable";
        const fs::path file = other / "Unreadable.sav", aside = Root / "aside.sav";
        const fs::perms mode = fs::status(file).permissions();
        if (unreadable) {
            // Listed, then unreadable when OK is pressed (taken away where permissions do not keep the
            // program out).
            fs::permissions(file, fs::perms::none);
            if (geteuid() == 0)
                fs::rename(file, aside);
        }
        if (road.Save) {
            EXPECT_TRUE(load->OnPress({}, 13, 0));
        }
        if (unreadable) {
            if (geteuid() == 0)
                fs::rename(aside, file);
            fs::permissions(file, mode);
        }
        BackToTheStarMap();
        if (HasFatalFailure())
            return;
        if (road.Save) {
            const std::string told = game->LastReport + (Asked().empty() ? "" : Asked().back());
            EXPECT_NE(told.find("cannot be loaded"), std::string::npos) << "the player is told: " << told;
        }

        // The running game, its profile, the campaign remembered and every file as they were.
        EXPECT_EQ(Changes(before, SaveFolderFiles()), "");
        ExpectProfile("Vesk Line", "Vesk Line");
        EXPECT_TRUE(Story()->InCampaign());
        EXPECT_EQ(Story()->ActMission[0], episode);
        EXPECT_EQ(Story()->ActMission[1], mission);
    }

    // The save screen offers the running campaign; Cancel changes nothing.
    const Files before = SaveFolderFiles();
    GSLoadSave* save = OpenFromTheMenu("savegame");
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save->mCampaigns->Count(), 1);
    ASSERT_NE(save->mCampaign, nullptr);
    EXPECT_EQ(save->mCampaign->mFolder, "Vesk Line");
    EXPECT_TRUE(save->OnPress({}, 27, 0));
    BackToTheStarMap();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Changes(before, SaveFolderFiles()), "");

    // The quick save goes into the running campaign's folder.
    DebugConsole::Execute("savegame");
    EXPECT_EQ(Changes(before, SaveFolderFiles()), "added Vesk Line/____current.sav\n");

    // The mission lost is played again from the campaign's own automatic save; won, its automatic save
    // goes into the campaign's folder, and the other campaign's of the same name stays its own.
    const Files quick = SaveFolderFiles();
    game->LastReport.clear();
    FightAndContinue("WatchLost");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Story()->ActMission[1], 2) << "the lost mission is briefed again";
    EXPECT_EQ(game->LastReport.find("is missing"), std::string::npos) << game->LastReport;
    SkipBriefing();
    if (HasFatalFailure())
        return;
    FightAndContinue("WatchWon");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Story()->ActMission[1], 3);
    EXPECT_EQ(Changes(quick, SaveFolderFiles()), "added Vesk Line/__auto_13.sav\n");
    ExpectProfile("Vesk Line", "Vesk Line");
}

// A campaign's save copied by hand among the single battle's saves, loaded from their row while
// another campaign is the one remembered: the save screen offers the single battle's saves, its Cancel
// changes nothing, and the game's automatic save goes where it was loaded from.
TEST_F(CampaignFolders, AGameLoadedFromTheSingleBattlesSavesIsSavedAmongThem)
{
    SeedRandom(20261231);
    Start();
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    SkipBriefing();
    if (HasFatalFailure())
        return;
    fs::copy_file(Campaign() / "__auto_12.sav", SaveRoot() / "Camp copy.sav");
    // The campaign created last is another one.
    ASSERT_TRUE(game->SelectProfile("Other Watch", true));

    GSLoadSave* load = OpenFromTheMenu("loadgame");
    ASSERT_NE(load, nullptr);
    CampaignListItem* single = Row(load, "");
    ASSERT_NE(single, nullptr);
    single->OnPress(GuiButtonLeft, 0);
    SaveListItem* copy = SaveRow(load, "Camp copy");
    ASSERT_NE(copy, nullptr);
    copy->OnPress(GuiButtonLeft, 0);
    EXPECT_TRUE(load->OnPress({}, 13, 0));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    EXPECT_TRUE(Story()->InCampaign());
    EXPECT_EQ(Story()->ActMission[1], 2);
    ExpectProfile("", "Other Watch");
    SkipBriefing();
    if (HasFatalFailure())
        return;

    // The save screen is made, offers the single battle's saves and is cancelled: nothing changes.
    const Files before = SaveFolderFiles();
    GSLoadSave* save = OpenFromTheMenu("savegame");
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save->mCampaigns->Count(), 1);
    ASSERT_NE(save->mCampaign, nullptr);
    EXPECT_TRUE(save->mCampaign->mSingleBattle);
    EXPECT_NE(SaveRow(save, "Camp copy"), nullptr);
    EXPECT_TRUE(save->OnPress({}, 27, 0));
    BackToTheStarMap();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Changes(before, SaveFolderFiles()), "");
    ExpectProfile("", "Other Watch");

    // The mission won: its automatic save lies among the single battle's saves.
    FightAndContinue("WatchWon");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Changes(before, SaveFolderFiles()), "added __auto_13.sav\n");
    ExpectProfile("", "Other Watch");
}

// New campaign refuses a name that reads like the load screen's row of the single battle's saves,
// however its letters are written; a name that only looks near it makes its campaign.
TEST_F(CampaignFolders, ANewCampaignCannotBeNamedLikeTheSingleBattlesRow)
{
    Start();
    const Files before = SaveFolderFiles();
    const int item = ItemOf("startcampaign");
    ASSERT_GE(item, 0);
    for (const char* name : {"Single battles", "single BATTLES", "Single_battles", "Singlebattles", "SINGLE  BATTLES",
                             "_Single_battles_"}) {
        SCOPED_TRACE(name);
        Asked().clear();
        MainMenuScreen->OnMenuItem(item);
        auto* popup = GuiCast<StartCampaignPopup>(MainMenuScreen->mPopup);
        ASSERT_NE(popup, nullptr);
        Type(popup->mName, name);
        EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
        ASSERT_EQ(Asked().size(), 1u);
        EXPECT_EQ(Asked()[0], TextTable.Find("scacap_ErrCampaignNameSingle"));
        EXPECT_TRUE(popup->IsOpen());
        EXPECT_TRUE(MainMenuScreen->OnPress({}, 27, 0));
        EXPECT_EQ(Changes(before, SaveFolderFiles()), "");
    }
    MainMenuScreen->OnMenuItem(item);
    auto* popup = GuiCast<StartCampaignPopup>(MainMenuScreen->mPopup);
    ASSERT_NE(popup, nullptr);
    Type(popup->mName, "Single battle");
    Asked().clear();
    EXPECT_TRUE(popup->CreateCampaign());
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(fs::is_directory(SaveRoot() / "Single battle"));
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Single battle");
}

}  // namespace campaign_folders
