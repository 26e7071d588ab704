// The campaign played through the program's own flow and screens on the data set: a new campaign is
// made from the main menu, its first mission is briefed (the briefing skipped), entered from the star
// map that waits after the briefing, fought (won by the mission's script) and debriefed; the next
// mission follows; a game saved from the save screen in the middle of its battle is what Continue
// resumes after the program has been started again, and what the main menu's Load game loads after a
// further start. Between the two missions the fleet screen, opened from the star map's command bar,
// refits a ship of the player's fleet, and the next battle's ship carries the new device, also after
// a saved game is continued.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "basic/core/folders.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/screen/gs_base.h"
#include "newgui/screen/gs_common.h"
#include "platform/system/settings_store.h"
#include "screens/debrief/gs_debriefing.h"
#include "screens/factory/screen_factory.h"
#include "screens/fleet/fleet_ship_list.h"
#include "screens/fleet/fleet_slot_panel.h"
#include "screens/fleet/fleet_slot_window.h"
#include "screens/fleet/fleet_stock_panel.h"
#include "screens/fleet/gs_fleet.h"
#include "screens/loadsave/gs_load_save.h"
#include "screens/menu/gsmp_menu.h"
#include "screens/popups/campaign_popups.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/starmap_cmd_bar.h"
#include "screens/starmap/starmap_object_list.h"
#include "script/core/script.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"
#include "tactical/scene/tscene.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/entities/device.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/mission.h"
#include "universe/entities/ship.h"
#include "universe/universe.h"

namespace {

namespace fs = std::filesystem;

int32_t AnswerYes(const char*, int32_t buttons) { return buttons == 2 ? 3 : 1; }

class CampaignRun : public testing::Test {
protected:
    void SetUp() override
    {
        Previous = fs::current_path();
        Root = ulvax::test::ScratchDir("campaign_run");
        setenv("XDG_DATA_HOME", (Root / "data-home").c_str(), 1);
        std::error_code ec;
        fs::create_hard_link(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat", ec);
        if (ec)
            fs::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat");
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:800\nDisplay_Height=dword:600\nDisplay_Mode=dword:2\n";
        SetSettingsPath((Root / "settings.ini").c_str());
        CampaignAsk = AnswerYes;
    }
    void TearDown() override
    {
        Stop();
        CampaignAsk = nullptr;
        fs::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
    // The program's start as "./run.sh" makes it, then the main menu.
    void Start()
    {
        RegisterProgramScreens();
        game = new Game();
        ASSERT_TRUE(game->Init((Root / "ulvax_dx9").c_str(), "", "Ulvax", ""));
        State = dynamic_cast<GVSpace*>(game->State);
        ASSERT_NE(State, nullptr);
        State->BackToMainMenu();
        ASSERT_NE(MainMenuScreen, nullptr);
    }
    void Stop()
    {
        if (!game)
            return;
        game->Shutdown();
        delete game;
        game = nullptr;
        SetScreenFactory(nullptr);
    }
    // Frames of 0.1 s until the condition holds (at most limit frames); whether it did.
    template <class F> bool RunUntil(F done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            game->Update(0.1f);
        return done();
    }
    // The main menu's item whose console line is the word.
    int ItemOf(const char* word) const
    {
        for (int i = 0; i < MainMenuScreen->mItemCount; ++i)
            if (const MainMenuEntry* entry = GSMP_Menu::EntryOf(i);
                entry && entry->Line.find(word) != std::string::npos)
                return i;
        return -1;
    }
    UStory* Story() const { return TheUniverse->Story.get(); }
    fs::path Campaign() const { return fs::path(NativePath(game->SaveRoot.c_str())) / "Vesk Line"; }

    // Escape ends the briefing; the star map then waits for the player with its panels open (no battle
    // begins by itself), and 'M' (byKey) or the command bar's mission button begins the battle.
    void SkipBriefingAndEnter(bool byKey)
    {
        EXPECT_TRUE(State->PlayKey(27));
        ASSERT_TRUE(RunUntil([&] { return Story()->State == StoryIdle; }, 100));
        for (int i = 0; i < 20; ++i)
            game->Update(0.1f);  // the star map's second without input runs out
        ASSERT_NE(State->State, StateBattle) << "the battle waits for the player";
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(State->Mode, ModeStarMap);
        EXPECT_EQ(map->mBriefing, 0);
        EXPECT_EQ(map->mCmdBar->mOpenState, GuiOpen);
        EXPECT_EQ(map->mObjectPanel->mOpenState, GuiOpen);
        if (byKey)
            EXPECT_TRUE(map->OnPress({}, 'M', 0));
        else
            map->mCmdBar->OnCommand(6);
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
    }

    // Starts a new campaign and plays its first mission to the briefing of the second.
    void PlayFirstMission()
    {
        const int newItem = ItemOf("startcampaign");
        ASSERT_GE(newItem, 0);
        MainMenuScreen->OnMenuItem(newItem);
        auto* popup = GuiCast<StartCampaignPopup>(MainMenuScreen->mPopup);
        ASSERT_NE(popup, nullptr);
        for (const char* c = "Vesk Line"; *c; ++c)
            popup->mName->InsertChar(uint8_t(*c));
        EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        EXPECT_TRUE(debriefing->OnPress({}, 13, 0));
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    }
    void Mouse(GSBase* screen, int type, GuiPoint p, uint32_t code = 0)
    {
        GuiEvent e;
        if (type == 0)
            e.InitMouseMove(p, code ? GuiModLeft : 0);
        else if (type == 1)
            e.InitPress(GuiButtonLeft, GuiModLeft);
        else
            e.InitRelease(GuiButtonLeft, 0);
        screen->HandleEvent(e);
    }

    fs::path Previous, Root;
    Game* game = nullptr;
    GVSpace* State = nullptr;
};

}  // namespace

TEST_F(CampaignRun, ANewCampaignIsBriefedFoughtDebriefedSavedAndContinuedAfterARestart)
{
    SeedRandom(20261213);
    Start();
    // The main menu's "New campaign": the name is typed and Enter makes and starts the campaign.
    const int newItem = ItemOf("startcampaign");
    ASSERT_GE(newItem, 0);
    MainMenuScreen->OnMenuItem(newItem);
    auto* popup = GuiCast<StartCampaignPopup>(MainMenuScreen->mPopup);
    ASSERT_NE(popup, nullptr);
    for (const char* c = "Vesk Line"; *c; ++c)
        popup->mName->InsertChar(uint8_t(*c));
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    EXPECT_TRUE(fs::is_directory(Campaign()));
    EXPECT_STREQ(Settings.Misc_LastCampaignName, "Vesk Line");

    // The first mission's briefing, skipped with Escape, then the star map, whose 'M' begins its battle.
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    EXPECT_EQ(Story()->ActMission[0], 1);
    EXPECT_EQ(Story()->ActMission[1], 1);
    SkipBriefingAndEnter(true);
    if (HasFatalFailure())
        return;
    UMission* mission = TheUniverse->ActiveMission;
    EXPECT_EQ(mission->Id, 11);

    // The mission's script declares the battle won; the debriefing follows.
    ASSERT_NE(mission->Rules, nullptr);
    mission->Rules->RaiseEvent(nullptr, "WatchWon", false);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
    ASSERT_NE(debriefing, nullptr);
    EXPECT_EQ(std::string(debriefing->mTitle->mText.Text()), TextTable.Find("m_watch_muster"));
    EXPECT_EQ(std::string(debriefing->mResult->mText.Text()), TextTable.Find("debcap_Succeeded"));
    ASSERT_GE(debriefing->mObjectives->Count(), 2);
    auto* first = dynamic_cast<DebriefingObjectiveItem*>(debriefing->mObjectives->Item(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mState, 1);
    EXPECT_EQ(first->mResult, TextTable.Find("Objective_11_1_succ"));
    // A won mission is saved automatically for the next one.
    EXPECT_TRUE(fs::exists(Campaign() / "__auto_12.sav"));

    // Continue: the next mission is briefed and, from the star map's command bar, fought.
    EXPECT_TRUE(debriefing->OnPress({}, 13, 0));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    EXPECT_EQ(Story()->ActMission[1], 2);
    SkipBriefingAndEnter(false);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(TheUniverse->ActiveMission->Id, 12);
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));

    // The in-game menu's "Save game" opens the save screen over the battle; the game is saved there.
    GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("savegame");
    auto* save = GuiCast<GSLoadSave>(CurrentScreen);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->Loading());
    for (const char* c = "Beacon run"; *c; ++c)
        save->mName->InsertChar(uint8_t(*c));
    EXPECT_TRUE(save->OnPress({}, 13, 0));
    EXPECT_TRUE(fs::exists(Campaign() / "Beacon run.sav"));
    EXPECT_EQ(State->Mode, ModeTactical) << "saving returns to the battle";

    // Quit, start again: the main menu's Continue resumes the campaign where it was saved.
    Stop();
    Start();
    EXPECT_EQ(TheUniverse->ActiveMission, nullptr);
    const int continueItem = ItemOf("continuecampaign");
    ASSERT_GE(continueItem, 0);
    MainMenuScreen->OnMenuItem(continueItem);
    auto* resume = GuiCast<ContinueCampaignPopup>(MainMenuScreen->mPopup);
    ASSERT_NE(resume, nullptr);
    ASSERT_NE(resume->mSelected, nullptr);
    EXPECT_EQ(resume->mSelected->mFolder, "Vesk Line");
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    EXPECT_EQ(Story()->ActMission[0], 1);
    EXPECT_EQ(Story()->ActMission[1], 2);
    ASSERT_NE(TheUniverse->ActiveMission, nullptr);
    EXPECT_EQ(TheUniverse->ActiveMission->Id, 12);
    EXPECT_EQ(Story()->Log.size(), 2u);
    EXPECT_TRUE(RunUntil([&] { return State->State == StateBattle; }, 100)) << "the battle goes on";

    // Quit, start again: the main menu's "Load game" opens the load screen over the menu, and Escape
    // there comes back to the menu; opened again, the campaign's save is chosen and loads the battle.
    Stop();
    Start();
    const int loadItem = ItemOf("loadgame");
    ASSERT_GE(loadItem, 0);
    ASSERT_NE(MainMenuScreen->mItems[loadItem], nullptr);
    EXPECT_STREQ(MainMenuScreen->mItems[loadItem]->mLabel.Text(), "LOAD GAME");
    MainMenuScreen->mItems[loadItem]->OnClick();
    auto* load = GuiCast<GSLoadSave>(CurrentScreen);
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->Loading());
    EXPECT_EQ(State->Mode, ModeLoad);
    EXPECT_TRUE(load->OnPress({}, 27, 0));
    EXPECT_EQ(State->Mode, ModeMainMenu);
    ASSERT_NE(MainMenuScreen, nullptr);
    EXPECT_EQ(CurrentScreen, MainMenuScreen);
    EXPECT_TRUE(State->ModeStack.empty());
    EXPECT_EQ(TheUniverse->ActiveMission, nullptr);

    MainMenuScreen->mItems[loadItem]->OnClick();
    load = GuiCast<GSLoadSave>(CurrentScreen);
    ASSERT_NE(load, nullptr);
    ASSERT_NE(load->mCampaign, nullptr);
    EXPECT_EQ(load->mCampaign->mFolder, "Vesk Line");
    // The player's own save comes first, the automatic ones after it.
    ASSERT_GE(load->mSaves->Count(), 2);
    auto* beacon = static_cast<SaveListItem*>(load->mSaves->Item(0));
    EXPECT_EQ(beacon->mFile, "Beacon run");
    beacon->OnPress(GuiButtonLeft, 0);
    EXPECT_TRUE(load->OnPress({}, 13, 0));
    EXPECT_EQ(Story()->ActMission[0], 1);
    EXPECT_EQ(Story()->ActMission[1], 2);
    ASSERT_NE(TheUniverse->ActiveMission, nullptr);
    EXPECT_EQ(TheUniverse->ActiveMission->Id, 12);
    EXPECT_EQ(Story()->Log.size(), 2u);
    EXPECT_TRUE(RunUntil([&] { return State->State == StateBattle; }, 100)) << "the loaded battle goes on";
}

TEST_F(CampaignRun, AShipRefitOnTheFleetScreenBetweenMissionsFightsTheNextBattleWithItsNewDevice)
{
    SeedRandom(20261213);
    Start();
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    UShip* reed = dynamic_cast<UShip*>(TheUniverse->FindObjectByName("Swift Reed"));
    ASSERT_NE(reed, nullptr);
    ASSERT_EQ(reed->Parent(), static_cast<UEntity*>(Story()->PlayersFleet));
    const int32_t launchers = Story()->DevTypeStock[3];
    ASSERT_GE(launchers, 1);

    // The star map's command bar opens the fleet screen on the player's fleet.
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->mCmdBar, nullptr);
    map->mCmdBar->OnCommand(5);
    auto* fleet = GuiCast<GSFleet>(CurrentScreen);
    ASSERT_NE(fleet, nullptr);
    EXPECT_EQ(State->Mode, ModeFleet);
    fleet->ShowCursor();
    game->Update(0.1f);
    ASSERT_EQ(fleet->mShip, reed);
    fleet->SetPage(1);
    game->Update(0.1f);
    fleet->PrepareFrame();  // the lists lay their rows out

    // A missile launcher is dragged from the stock onto the free light mount and paid.
    FleetSlotWindow* slots = fleet->mSlots;
    StockDeviceRow* row = nullptr;
    for (int i = 0; i < slots->mStock->mDevices->Count() && !row; ++i)
        if (auto* r = static_cast<StockDeviceRow*>(slots->mStock->mDevices->Item(i)); r->mType && r->mType->Id == 3)
            row = r;
    ASSERT_NE(row, nullptr);
    SlotCard* card = nullptr;
    for (int i = 0; i < slots->mSlotPanel->mSlots->Count() && !card; ++i)
        if (auto* c = static_cast<SlotCard*>(slots->mSlotPanel->mSlots->Item(i));
            !c->mDevice && reed->FitsSlot(3, c->mSlot))
            card = c;
    ASSERT_NE(card, nullptr);
    const uint32_t slot = card->mSlot;
    const uint32_t points = reed->AvailResourcePoints;
    const GuiPoint from{(row->mRect.Left + row->mRect.Right) / 2.0f, (row->mRect.Top + row->mRect.Bottom) / 2.0f};
    const GuiPoint to{(card->mRect.Left + card->mRect.Right) / 2.0f, (card->mRect.Top + card->mRect.Bottom) / 2.0f};
    Mouse(fleet, 0, from);
    Mouse(fleet, 1, from);
    Mouse(fleet, 0, {from.X + 8.0f, from.Y}, 1);
    Mouse(fleet, 0, {(from.X + to.X) / 2.0f, (from.Y + to.Y) / 2.0f}, 1);
    Mouse(fleet, 0, to, 1);
    Mouse(fleet, 2, to);
    ASSERT_NE(reed->SlotDevice(slot), nullptr);
    EXPECT_EQ(reed->SlotDevice(slot)->Type->Id, 3);
    EXPECT_EQ(reed->AvailResourcePoints, points - uint32_t(TheUniverse->DeviceType(3)->InstallRP));
    EXPECT_EQ(Story()->DevTypeStock[3], launchers - 1);
    slots->Accept();
    game->Update(0.1f);

    // Back returns to the star map; the second mission's battle has the Reed with its launcher.
    fleet->mBack->OnClick();
    EXPECT_EQ(State->Mode, ModeStarMap);
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    SkipBriefingAndEnter(false);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(TheUniverse->ActiveMission->Id, 12);
    ASSERT_NE(State->Battle, nullptr);
    TScene* scene = State->Battle->TacticalScene();
    ASSERT_NE(scene, nullptr);
    TShip* ship = scene->FindShipByUShip(reed, false);
    ASSERT_NE(ship, nullptr) << "the Reed fights at the Orrin beacon";
    EXPECT_NE(ship->FindDeviceByType(3, false), nullptr);

    // A game saved in that battle and continued after a restart keeps the refit.
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));
    GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("savegame");
    auto* save = GuiCast<GSLoadSave>(CurrentScreen);
    ASSERT_NE(save, nullptr);
    for (const char* c = "Refit run"; *c; ++c)
        save->mName->InsertChar(uint8_t(*c));
    EXPECT_TRUE(save->OnPress({}, 13, 0));
    Stop();
    Start();
    MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    reed = dynamic_cast<UShip*>(TheUniverse->FindObjectByName("Swift Reed"));
    ASSERT_NE(reed, nullptr);
    ASSERT_NE(reed->SlotDevice(slot), nullptr);
    EXPECT_EQ(reed->SlotDevice(slot)->Type->Id, 3);
    EXPECT_EQ(reed->AvailResourcePoints, points - uint32_t(TheUniverse->DeviceType(3)->InstallRP));
    EXPECT_EQ(Story()->DevTypeStock[3], launchers - 1);
}

// The whole episode from the main menu: the four missions in their order, a lost battle played again
// from the star map, the commander's medal and rank in the debriefings, and the end of the story: the
// last diary entry, the star map open, and the won last battle not entered again.
TEST_F(CampaignRun, TheEpisodeIsPlayedToItsEndWithALostBattlePlayedAgain)
{
    SeedRandom(20261213);
    Start();
    ASSERT_NE(Story()->FindDiaryEntry("diary_watch_held"), nullptr);
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    auto* commander = dynamic_cast<UNpc*>(TheUniverse->FindObjectByName("npc_corvin_ashe"));
    ASSERT_NE(commander, nullptr);
    EXPECT_TRUE(commander->HasMedal(1)) << "the anchorage's defence";
    const int32_t rank = commander->Rank;
    EXPECT_EQ(Story()->FindDiaryEntry("diary_watch_gate")->Enabled, 0) << "no entry before its mission";

    // The mission's script ends the battle; the debriefing's Continue leads on. Whether the battle was won.
    auto fight = [&](const char* outcome) {
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, outcome, false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        EXPECT_TRUE(debriefing->OnPress({}, 13, 0));
        RunUntil([&] { return State->State == StateBriefing; }, 100);
    };
    for (int mission = 2; mission <= 4; ++mission) {
        SCOPED_TRACE(mission);
        ASSERT_EQ(State->State, StateBriefing);
        EXPECT_EQ(Story()->ActMission[1], mission);
        SkipBriefingAndEnter(mission % 2 == 0);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(TheUniverse->ActiveMission->Id, 10 + mission);
        if (mission == 3) {
            // Lost: back on the star map with the same mission, whose Enter fights it again.
            fight("WatchLost");
            if (HasFatalFailure())
                return;
            auto* map = GuiCast<GSStarMap>(CurrentScreen);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(Story()->ActMission[1], 3);
            map->mCmdBar->OnCommand(6);
            ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
            EXPECT_EQ(TheUniverse->ActiveMission->Id, 13);
        }
        fight("WatchWon");
        if (HasFatalFailure())
            return;
    }

    // The end: no next mission, the star map open with the closing diary entry, the rank in the log.
    EXPECT_EQ(Story()->NextMission[1], 0);
    EXPECT_EQ(commander->Rank, rank + 1);
    EXPECT_EQ(Story()->FindDiaryEntry("diary_watch_held")->Enabled, 1);
    EXPECT_EQ(Story()->FindDiaryEntry("diary_watch_gate")->Enabled, 1);
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(State->Mode, ModeStarMap);
    map->mCmdBar->OnCommand(6);
    for (int i = 0; i < 30; ++i)
        game->Update(0.1f);
    EXPECT_NE(State->State, StateBattle) << "the won last battle is not entered again";
    EXPECT_EQ(GuiCast<GSStarMap>(CurrentScreen), map);
}
