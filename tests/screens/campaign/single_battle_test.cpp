// The main menu's single battle played through the program's own flow and screens on the data set: its
// menu item clicked, the battle decided by the mission's script, won or lost, and the debriefing's
// Continue clicked. The battle belongs to no campaign, so Continue leads back to the main menu and not
// to a star map without a campaign.
#include <chrono>
#include <filesystem>

#include "campaign_fixture.h"

using campaign_test::CampaignRun;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The single battle after a campaign's mission was won (its next mission briefed, then the in-game
// menu's Main menu) has a story of its own: the campaign's outcome once ended it, won or lost, as the
// episode's last mission won, on the main menu without a debriefing. Nor does an outcome a saved game of
// an earlier version carries decide it (set by hand once the battle runs, as such a save loads it, with
// the campaign's next mission). Afterwards the campaign goes on from where it was. Its debriefing is
// titled with the battle's name on the main menu.
TEST_F(CampaignRun, TheMainMenusSingleBattleGoesBackToTheMainMenuAfterItsDebriefing)
{
    enum class Before { Nothing, CampaignWon, StaleOutcome };
    struct Case {
        const char* Event;  // what the mission's script raises to decide the battle
        bool Won;
        Before Played;
    };
    for (const Case c : {Case{"EmberWon", true, Before::Nothing}, Case{"EmberLost", false, Before::Nothing},
                         Case{"EmberWon", true, Before::CampaignWon}, Case{"EmberLost", false, Before::CampaignWon},
                         Case{"EmberLost", false, Before::StaleOutcome}}) {
        SCOPED_TRACE(std::string(c.Event) + (c.Played == Before::CampaignWon    ? " after a campaign's won mission"
                                             : c.Played == Before::StaleOutcome ? " with a stale outcome"
                                                                                : ""));
        fs::remove_all(Root / "data-home");  // no campaign of an earlier case: its name is made again
        SeedRandom(20261215);
        Start();
        if (c.Played == Before::CampaignWon) {
            PlayFirstMission();
            if (HasFatalFailure())
                return;
            SkipBriefing();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(Story()->MissionSucceeded);
            State->BackToMainMenu();
            for (int i = 0; i < 10; ++i)
                game->Update(0.1f);
            ASSERT_NE(MainMenuScreen, nullptr);
        }
        const int item = ItemOf("mission");
        ASSERT_GE(item, 0);
        ASSERT_NE(MainMenuScreen->mItems[item], nullptr);
        Click(Centre(MainMenuScreen->mItems[item]));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900));
        UMission* mission = TheUniverse->ActiveMission;
        ASSERT_NE(mission->Rules, nullptr);
        EXPECT_FALSE(Story()->InCampaign());
        if (c.Played == Before::StaleOutcome) {
            Story()->MissionSucceeded = 1;
            Story()->NextMission[0] = 1;
            Story()->NextMission[1] = 3;
        }

        mission->Rules->RaiseEvent(nullptr, c.Event, false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300))
            << "mode " << State->Mode << ", State " << State->State;
        ASSERT_NE(Story()->CurrentLog(), nullptr);
        EXPECT_EQ(Story()->CurrentLog()->MissionSucceeded != 0, c.Won) << "the debriefing's outcome";
        // The debriefing names the battle as the main menu does (it once said "Ember Clash").
        if (auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen)) {
            EXPECT_STREQ(debriefing->mTitle->mText.Text(), TextTable.Find("menu_battle"));
        } else {
            ADD_FAILURE() << "no debriefing screen";
        }
        EXPECT_FALSE(fs::exists(fs::path(NativePath(game->SaveRoot.c_str())) / "__auto_13.sav"))
            << "a battle outside the campaign writes no automatic save";
        ClickContinue();
        ASSERT_TRUE(RunUntil([&] { return State->Mode != ModeDebriefing; }, 100));
        for (int i = 0; i < 10; ++i)
            game->Update(0.1f);
        EXPECT_EQ(State->Mode, ModeMainMenu);
        EXPECT_NE(MainMenuScreen, nullptr);
        EXPECT_EQ(GuiCast<GSStarMap>(CurrentScreen), nullptr);

        if (c.Played == Before::CampaignWon && MainMenuScreen) {
            // The campaign goes on at its second mission, from its own automatic save.
            MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
            EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
            ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
            EXPECT_TRUE(Story()->InCampaign());
            EXPECT_EQ(Story()->ActMission[1], 2);
            EXPECT_TRUE(Story()->MissionSucceeded) << "the campaign's own outcome, as it was saved";
        }
        Stop();
    }
}

// Restart on a lost single battle's debriefing plays the same battle again in a new game, also when a
// campaign's mission was won before it. The restart looked for the campaign's automatic save
// "__auto_00", which no battle outside the campaign writes, and told the player it was missing.
TEST_F(CampaignRun, RestartOnTheSingleBattlesDebriefingPlaysTheSameBattleAgain)
{
    for (const bool campaignFirst : {false, true}) {
        SCOPED_TRACE(campaignFirst ? "after a campaign's won mission" : "on a fresh start");
        SeedRandom(20261216);
        Start();
        if (campaignFirst) {
            PlayFirstMission();
            if (HasFatalFailure())
                return;
            State->BackToMainMenu();
            for (int i = 0; i < 10; ++i)
                game->Update(0.1f);
            ASSERT_NE(MainMenuScreen, nullptr);
        }
        const int item = ItemOf("mission");
        ASSERT_GE(item, 0);
        Click(Centre(MainMenuScreen->mItems[item]));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900));
        const std::string name = TheUniverse->ActiveMission->Name;
        const int32_t scene = State->SceneNumber;
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "EmberLost", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        const size_t entries = Story()->Log.size();

        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        ASSERT_NE(debriefing->mNav[3], nullptr) << "the debriefing offers Restart";
        for (int i = 0; i < 5; ++i)
            game->Update(0.1f);  // the screen's opening
        game->LastReport.clear();
        Click(Centre(debriefing->mNav[3]));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900))
            << "State " << State->State << ", mode " << State->Mode << "; told: " << game->LastReport;
        EXPECT_EQ(TheUniverse->ActiveMission->Name, name);
        EXPECT_EQ(State->SceneNumber, scene);
        EXPECT_FALSE(Story()->InCampaign());
        EXPECT_EQ(Story()->State, StoryInMission);
        EXPECT_EQ(Story()->Log.size(), 1u) << "a new game with the battle's one entry (" << entries << " before)";
        EXPECT_EQ(game->LastReport, "") << "nothing is missing, and no campaign position is restored";
        Stop();
    }
}

// The single battle's saves: the game saved from the main menu's battle while a campaign is the
// current one (its automatic save written) goes among the single battle's saves, not into the
// campaign's folder; Continue campaign then goes on from the campaign's own save, passing over a
// single battle's save that an older version wrote into the campaign's folder; Load game lists the
// campaign and the single battle's saves and loads either.
class SingleBattleSaves : public CampaignRun {
protected:
    // The main menu's single battle clicked and its battle begun.
    void StartSingleBattle()
    {
        const int item = ItemOf("mission");
        ASSERT_GE(item, 0);
        Click(Centre(MainMenuScreen->mItems[item]));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900));
        ASSERT_FALSE(Story()->InCampaign()) << "mission " << TheUniverse->ActiveMission->Name << ", episode "
                                            << Story()->ActMission[0] << "." << Story()->ActMission[1];
        ASSERT_TRUE(RunUntil([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));
    }
    // The in-game menu's Save game, the name typed and Enter; the save screen it showed.
    void SaveAs(const char* name, bool* singleRow = nullptr)
    {
        GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("savegame");
        auto* save = GuiCast<GSLoadSave>(CurrentScreen);
        ASSERT_NE(save, nullptr);
        ASSERT_NE(save->mCampaign, nullptr);
        if (singleRow)
            *singleRow = save->mCampaign->mSingleBattle != 0;
        Type(save->mName, name);
        EXPECT_TRUE(save->OnPress({}, 13, 0));
    }
    // The main menu's Load game; the load screen.
    GSLoadSave* OpenLoadScreen()
    {
        MainMenuScreen->mItems[ItemOf("loadgame")]->OnClick();
        return GuiCast<GSLoadSave>(CurrentScreen);
    }
    static CampaignListItem* Row(GSLoadSave* screen, bool single, const char* folder = "")
    {
        for (int i = 0; i < screen->mCampaigns->Count(); ++i)
            if (auto* row = static_cast<CampaignListItem*>(screen->mCampaigns->Item(i));
                (row->mSingleBattle != 0) == single && (single || row->mFolder == folder))
                return row;
        return nullptr;
    }
    static SaveListItem* Save(GSLoadSave* screen, const char* name)
    {
        for (int i = 0; i < screen->mSaves->Count(); ++i)
            if (auto* save = static_cast<SaveListItem*>(screen->mSaves->Item(i)); save->mFile == name)
                return save;
        return nullptr;
    }
    fs::path SaveRoot() const { return fs::path(NativePath(game->SaveRoot.c_str())); }
};

TEST_F(SingleBattleSaves, ASingleBattleSavedWithACampaignCurrentIsNoSaveOfTheCampaign)
{
    SeedRandom(20261219);
    Start();
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(fs::exists(Campaign() / "__auto_12.sav"));
    SkipBriefing();
    if (HasFatalFailure())
        return;
    State->BackToMainMenu();
    for (int i = 0; i < 10; ++i)
        game->Update(0.1f);
    StartSingleBattle();
    if (HasFatalFailure())
        return;
    const std::string ember = TheUniverse->ActiveMission->Name;
    bool singleRow = false;
    SaveAs("Ember save", &singleRow);
    EXPECT_TRUE(singleRow) << "the save screen offers the single battle's saves";
    EXPECT_TRUE(fs::exists(SaveRoot() / "Ember save.sav"));
    EXPECT_FALSE(fs::exists(Campaign() / "Ember save.sav")) << "not in the campaign's folder";
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Vesk Line") << "the campaign stays the last one";
    // A single battle's save as an older version wrote it: into the campaign's folder, without its scene.
    ASSERT_TRUE(game->SelectProfile("Vesk Line", false));
    Story()->StandaloneScene.clear();
    ASSERT_TRUE(game->SaveGame("Old ember", false));
    fs::last_write_time(Campaign() / "Old ember.sav", fs::last_write_time(Campaign() / "__auto_12.sav") + 10s);

    // Continue campaign goes on from the campaign's automatic save and says why the newer one is not.
    Stop();
    Start();
    MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    DismissNoticeBeforeBriefing("is a single battle's");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Story()->InCampaign());
    EXPECT_EQ(Story()->ActMission[1], 2);
    EXPECT_NE(game->LastReport.find("\"Old ember\" is a single battle's"), std::string::npos) << game->LastReport;
    EXPECT_NE(game->LastReport.find("goes on from the saved game \"Automatic save - Beacon Patrol\""),
              std::string::npos)
        << game->LastReport;
    EXPECT_EQ(game->LastReport.find("cannot be loaded"), std::string::npos)
        << "neither the single battle's save nor the one the campaign goes on from is unloadable: " << game->LastReport;

    // Load game lists the campaign with its saves and the single battle's saves; each loads.
    Stop();
    Start();
    GSLoadSave* load = OpenLoadScreen();
    ASSERT_NE(load, nullptr);
    ASSERT_NE(load->mCampaign, nullptr);
    EXPECT_EQ(load->mCampaign->mFolder, "Vesk Line") << "the last campaign is chosen first";
    EXPECT_NE(Save(load, "__auto_12"), nullptr);
    EXPECT_EQ(Save(load, "Ember save"), nullptr);
    CampaignListItem* single = Row(load, true);
    ASSERT_NE(single, nullptr);
    single->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(load->mCampaign, single);
    SaveListItem* save = Save(load, "Ember save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(Save(load, "__auto_12"), nullptr);
    save->OnPress(GuiButtonLeft, 0);
    EXPECT_TRUE(load->OnPress({}, 13, 0));
    ASSERT_NE(TheUniverse->ActiveMission, nullptr);
    EXPECT_EQ(TheUniverse->ActiveMission->Name, ember);
    EXPECT_FALSE(Story()->InCampaign());
    EXPECT_TRUE(game->SingleBattleProfile);

    // The loaded battle saved again goes among the single battle's saves; a campaign's save loads
    // from the load screen's campaign row.
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));
    SaveAs("Ember again");
    EXPECT_TRUE(fs::exists(SaveRoot() / "Ember again.sav"));
    GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("loadgame");
    load = GuiCast<GSLoadSave>(CurrentScreen);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->mCampaign, Row(load, true)) << "the single battle's saves are chosen first";
    CampaignListItem* campaign = Row(load, false, "Vesk Line");
    ASSERT_NE(campaign, nullptr);
    campaign->OnPress(GuiButtonLeft, 0);
    save = Save(load, "__auto_12");
    ASSERT_NE(save, nullptr);
    save->OnPress(GuiButtonLeft, 0);
    EXPECT_TRUE(load->OnPress({}, 13, 0));
    EXPECT_TRUE(Story()->InCampaign());
    EXPECT_EQ(Story()->ActMission[1], 2);
    EXPECT_FALSE(game->SingleBattleProfile);
}

// A single battle loaded from a save is played again by its debriefing's Restart: the scene is known
// from the save, and for a save written without it, from the mission its battle was fought in. The
// restart once looked for the campaign's automatic save "__auto_00" and said it was missing.
TEST_F(SingleBattleSaves, ALoadedSingleBattlePlaysAgainOnRestart)
{
    SeedRandom(20261220);
    Start();
    StartSingleBattle();
    if (HasFatalFailure())
        return;
    const std::string ember = TheUniverse->ActiveMission->Name;
    const int32_t scene = State->SceneNumber;
    SaveAs("Ember save");
    Story()->StandaloneScene.clear();
    SaveAs("Ember without scene");
    for (const char* name : {"Ember save", "Ember without scene"}) {
        SCOPED_TRACE(name);
        Stop();
        Start();
        GSLoadSave* load = OpenLoadScreen();
        ASSERT_NE(load, nullptr);
        ASSERT_NE(load->mCampaign, nullptr);
        EXPECT_TRUE(load->mCampaign->mSingleBattle) << "no campaign: the single battle's saves are shown";
        SaveListItem* save = Save(load, name);
        ASSERT_NE(save, nullptr);
        save->OnPress(GuiButtonLeft, 0);
        EXPECT_TRUE(load->OnPress({}, 13, 0));
        ASSERT_NE(TheUniverse->ActiveMission, nullptr);
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "EmberLost", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        ASSERT_NE(debriefing->mNav[3], nullptr);
        for (int i = 0; i < 5; ++i)
            game->Update(0.1f);  // the screen's opening
        game->LastReport.clear();
        Click(Centre(debriefing->mNav[3]));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 900))
            << "told: " << game->LastReport;
        EXPECT_EQ(TheUniverse->ActiveMission->Name, ember);
        EXPECT_EQ(State->SceneNumber, scene);
        EXPECT_FALSE(Story()->InCampaign());
        EXPECT_EQ(game->LastReport, "");
    }
}

}  // namespace
