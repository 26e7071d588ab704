// The campaign played through the program's own flow and screens on the data set: a new campaign is
// made from the main menu, its first mission is briefed (the briefing skipped), entered from the star
// map that waits after the briefing, fought (won by the mission's script) and debriefed; the next
// mission follows; a game saved from the save screen in the middle of its battle is what Continue
// resumes after the program has been started again, and what the main menu's Load game loads after a
// further start. Between the two missions the fleet screen, opened from the star map's command bar,
// refits a ship of the player's fleet, and the next battle's ship carries the new device, also after
// a saved game is continued.
#include <chrono>
#include <iterator>
#include <string>

#include "basic/core/text.h"
#include "campaign_fixture.h"
#include "game/screen_capture.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/windows/message_box.h"
#include "platform/window/message_source.h"
#include "support/debriefing_rows.h"

using campaign_test::CampaignRun;
using campaign_test::MessageShown;

namespace {
namespace fs = std::filesystem;
}  // namespace

TEST_F(CampaignRun, ANewCampaignIsBriefedFoughtDebriefedSavedAndContinuedAfterARestart)
{
    SeedRandom(20261213);
    Start();
    // The main menu's "New campaign": the name is typed and Enter makes and starts the campaign.
    StartNewCampaign();
    if (HasFatalFailure())
        return;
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

    // The screen answers the mouse: the Accomplishments tab, clicked, shows the commander's medal, and
    // the statistics tab comes back; Escape opens the in-game menu over it, whose Resume, clicked,
    // closes it.
    for (int i = 0; i < 5; ++i)
        game->Update(0.1f);
    Click(Centre(debriefing->mTabs[1]));
    EXPECT_EQ(debriefing->mTab, 1);
    EXPECT_EQ(debriefing->mAccomplishments->mOpenState, GuiOpen);
    EXPECT_GE(debriefing->mAccomplishments->Count(), 2) << "the medals' heading and the commander's medal";
    // The medal row is drawn as rich text: the name and rank as glyphs without their mark-up, the
    // medal's text with its picture from the medals' folder.
    debriefing->PrepareFrame();
    game->RenderFrame();
    DebriefingRow* medal = nullptr;
    for (int i = 0; i < debriefing->mAccomplishments->Count() && !medal; ++i)
        if (auto* row = dynamic_cast<DebriefingRow*>(debriefing->mAccomplishments->Item(i)); row && row->mTwoText)
            medal = row;
    ASSERT_NE(medal, nullptr);
    DTexture* picture = GuiTexture("GUI\\Fleet\\Medals\\01");
    ASSERT_NE(picture, nullptr);
    auto glyphs = [&](GuiQuadList* list) {
        int n = 0;
        for (int i = 0; i < list->Count(); ++i)
            if (list->At(i)->mTexture != picture)
                n += list->At(i)->mIndexCount / 6;
        return n;
    };
    auto pictures = [&](GuiQuadList* list) {
        int n = 0;
        for (int i = 0; i < list->Count(); ++i)
            if (list->At(i)->mTexture == picture)
                ++n;
        return n;
    };
    size_t letters = 0;
    for (const char c : std::string("Corvin Ashe") + TextTable.Find("rank_4"))
        letters += c != ' ' ? 1 : 0;
    EXPECT_EQ(glyphs(medal->mRich[0]), int(letters)) << "the name and the rank, no mark-up";
    EXPECT_EQ(pictures(medal->mRich[1]), 1) << "the medal's picture";
    EXPECT_GT(glyphs(medal->mRich[1]), 20) << "the medal's text";
    EXPECT_EQ(medal->mDetail.find("MEDAL_DESC"), std::string::npos);
    Click(Centre(debriefing->mTabs[0]));
    EXPECT_EQ(debriefing->mTab, 0);
    game->HandleMessage(msg::KeyDown, key::Escape, 0);
    game->Update(0.1f);
    ASSERT_NE(debriefing->mIngameMenu, nullptr);
    EXPECT_EQ(debriefing->mIngameMenu->mOpenState, GuiOpen);
    IngameMenuButton* resumeButton = nullptr;
    for (IngameMenuButton* b : debriefing->mIngameMenu->mButtons)
        if (b && b->mCaptionId == "IGM_Resume")
            resumeButton = b;
    ASSERT_NE(resumeButton, nullptr);
    for (int i = 0; i < 5; ++i)
        game->Update(0.1f);
    Click(Centre(resumeButton));
    EXPECT_NE(debriefing->mIngameMenu->mOpenState, GuiOpen);
    EXPECT_EQ(CurrentScreen, debriefing);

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
    Type(save->mName, "Beacon run");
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
    // The second mission is briefed; while the star map waits for it, the Reed that fights it is in
    // the player's fleet, and the command bar's fleet button, clicked, opens the fleet screen on it.
    SkipBriefing();
    if (HasFatalFailure())
        return;
    UShip* reed = dynamic_cast<UShip*>(TheUniverse->FindObjectByName("Swift Reed"));
    ASSERT_NE(reed, nullptr);
    ASSERT_EQ(reed->Parent(), static_cast<UEntity*>(Story()->PlayersFleet));
    const int32_t launchers = Story()->DevTypeStock[3];
    ASSERT_GE(launchers, 1);
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->mCmdBar, nullptr);
    ASSERT_NE(map->mCmdBar->mButtons[5], nullptr);
    Click(Centre(map->mCmdBar->mButtons[5]));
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

    // Back returns to the star map, whose 'M' begins the second mission's battle: the Reed fights it
    // with its launcher.
    fleet->mBack->OnClick();
    EXPECT_EQ(State->Mode, ModeStarMap);
    for (int i = 0; i < 20; ++i)
        game->Update(0.1f);  // the star map's second without input runs out
    map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->OnPress({}, 'M', 0));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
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
    Type(save->mName, "Refit run");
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

// The whole episode from the main menu: the four missions in their order, a lost battle with ships
// destroyed played again from where it began, the commander's medal and rank in the debriefings, and
// the end of the story: the last diary entry, the star map open, the won last battle not entered
// again, and that end kept: Continue campaign after a restart resumes there.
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

    // The mission's script ends the battle; the debriefing's Continue, clicked, leads on.
    auto fight = [&](const char* outcome) {
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, outcome, false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        ClickContinue();
        RunUntil([&] { return State->State == StateBriefing; }, 100);
    };
    const char* const watch[] = {"Reedlance", "Harbourward", "Flintwake"};
    // The battle's ship of that name (every mission makes its own ships of the Watch).
    auto fighting = [this](const char* name) -> TShip* {
        TScene* scene = State->Battle ? State->Battle->TacticalScene() : nullptr;
        if (scene)
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
                if (s->UShipPtr && StrICmp(s->UShipPtr->Name(), name) == 0)
                    return s;
        return nullptr;
    };
    double lastDay = 0.0;  // the muster's day, the first of the episode
    for (int mission = 2; mission <= 4; ++mission) {
        SCOPED_TRACE(mission);
        ASSERT_EQ(State->State, StateBriefing);
        EXPECT_EQ(Story()->ActMission[1], mission);
        // The calendar moves on with the episode: each mission is days after the one before.
        EXPECT_GT(TheUniverse->Calendar.GameTime, lastDay) << "the star map's date stands still";
        lastDay = TheUniverse->Calendar.GameTime;
        SkipBriefingAndEnter(mission % 2 == 0);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(TheUniverse->ActiveMission->Id, 10 + mission);
        if (mission == 3) {
            // Two of the Watch's ships are destroyed and the battle is lost.
            UShip* lost[2] = {};
            for (int k = 0; k < 2; ++k) {
                TShip* t = fighting(k == 0 ? "Reedlance" : "Flintwake");
                ASSERT_NE(t, nullptr) << k;
                lost[k] = t->UShipPtr;
                t->DamageToMax();
            }
            ASSERT_TRUE(RunUntil([&] { return lost[0]->Destroyed && lost[1]->Destroyed; }, 300));
            fight("WatchLost");
            if (HasFatalFailure())
                return;
            // Continue plays it again from where it began: briefed again, and fought with every ship.
            // The player dismisses the notice that says so (Enter: the box takes every other key)
            // before the briefing.
            DismissNoticeBeforeBriefing("played again from where it began");
            if (HasFatalFailure())
                return;
            EXPECT_EQ(Story()->ActMission[1], 3);
            SkipBriefingAndEnter(false);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(TheUniverse->ActiveMission->Id, 13);
            for (const char* name : watch) {
                TShip* t = fighting(name);
                ASSERT_NE(t, nullptr) << name << " fights the replay";
                EXPECT_FALSE(t->UShipPtr->Destroyed) << name;
            }
        }
        if (mission == 2) {
            // The patrol comes home whole: its second objective is met.
            TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
            ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
            const DebriefingObjectiveItem* home = ulvax::test::ObjectiveShown(2);
            ASSERT_NE(home, nullptr);
            EXPECT_EQ(home->mState, 1);
            EXPECT_EQ(home->mResult, "Every ship came home.");
            ClickContinue();
            RunUntil([&] { return State->State == StateBriefing; }, 100);
            continue;
        }
        fight("WatchWon");
        if (HasFatalFailure())
            return;
    }

    // The end: no next mission, the star map open with the closing diary entry, the rank in the log.
    EXPECT_EQ(Story()->NextMission[1], 0);
    // The lost battle's replay loaded its automatic save: the commander is found again.
    commander = dynamic_cast<UNpc*>(TheUniverse->FindObjectByName("npc_corvin_ashe"));
    ASSERT_NE(commander, nullptr);
    EXPECT_EQ(commander->Rank, rank + 1);
    EXPECT_EQ(Story()->FindDiaryEntry("diary_watch_held")->Enabled, 1);
    EXPECT_EQ(Story()->FindDiaryEntry("diary_watch_gate")->Enabled, 1);
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(State->Mode, ModeStarMap);
    // The star map says that the episode is over.
    ASSERT_NE(map->mMessageBox, nullptr);
    EXPECT_EQ(map->mMessageBox->mOpenState, GuiOpen) << "the episode's end is told";
    EXPECT_STREQ(map->mMessageBox->mText.Text(), TextTable.Find("smmsg_EpisodeOver"));
    map->mCmdBar->OnCommand(6);
    for (int i = 0; i < 30; ++i)
        game->Update(0.1f);
    EXPECT_NE(State->State, StateBattle) << "the won last battle is not entered again";
    EXPECT_EQ(GuiCast<GSStarMap>(CurrentScreen), map);
    EXPECT_FALSE(map->mCmdBar->mButtons[6]->IsVisible()) << "no mission to start";

    // The end is kept: after a restart Continue campaign opens the star map at the episode's end, not
    // the last mission's briefing.
    EXPECT_TRUE(fs::exists(Campaign() / "__auto_15.sav"));
    // The load list names that save as the episode's end, not as the save that begins the gate.
    int32_t header = 0;
    double date = 0.0;
    std::string title;
    ASSERT_TRUE(game->ReadSaveInfo("__auto_15", header, date, title));
    EXPECT_EQ(title, "End of the episode") << "the episode's last automatic save has a title of its own";
    ASSERT_TRUE(game->ReadSaveInfo("__auto_14", header, date, title));
    ASSERT_NE(TheUniverse->Missions[14], nullptr);
    EXPECT_EQ(title, TheUniverse->Missions[14]->Title.Text);
    EXPECT_EQ(game->SaveNameShown(game->ProfileFolder, "__auto_15"), "Automatic save - End of the episode");
    Stop();
    Start();
    MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    for (int i = 0; i < 30; ++i)
        game->Update(0.1f);
    EXPECT_NE(State->State, StateBriefing);
    EXPECT_EQ(State->Mode, ModeStarMap);
    EXPECT_EQ(Story()->FindDiaryEntry("diary_watch_held")->Enabled, 1);
    EXPECT_EQ(Story()->NextMission[1], 0);
    EXPECT_EQ(dynamic_cast<UNpc*>(TheUniverse->FindObjectByName("npc_corvin_ashe"))->Rank, rank + 1);
}

// The patrol won with one of its ships lost, the Swift Reed that the player's fleet sends beside the
// three of the mission: the debriefing does not say that every ship came home.
TEST_F(CampaignRun, ThePatrolWonWithALostShipDoesNotSayEveryShipCameHome)
{
    SeedRandom(20261215);
    Start();
    PlayToTheSecondBattle();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(TheUniverse->ActiveMission->Id, 12);
    TScene* scene = State->Battle ? State->Battle->TacticalScene() : nullptr;
    ASSERT_NE(scene, nullptr);
    TShip* reed = nullptr;
    int watch = 0;
    for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
        if (s->UShipPtr && s->RaceIndex() == 0) {
            ++watch;
            if (StrICmp(s->UShipPtr->Name(), "Swift Reed") == 0)
                reed = s;
        }
    ASSERT_NE(reed, nullptr) << "the fleet's ship fights the patrol";
    EXPECT_EQ(watch, 4);
    UShip* lost = reed->UShipPtr;
    reed->DamageToMax();
    ASSERT_TRUE(RunUntil([&] { return lost->Destroyed != 0; }, 300));
    // The wreck counts among the battle's ships until it has left the scene.
    ASSERT_TRUE(RunUntil(
        [&] {
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
                if (s->UShipPtr == lost)
                    return false;
            return true;
        },
        600));
    TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    EXPECT_TRUE(Story()->MissionSucceeded);
    const DebriefingObjectiveItem* home = ulvax::test::ObjectiveShown(2);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->mState, 2);
    EXPECT_EQ(home->mResult, "Not every ship came home.");
}

namespace {

// The frame drawn after a step of the given seconds, read back from the screen.
ulvax::test::ArgbImage DrawnFrame(Game* game, float step = 0.1f)
{
    game->Update(step);
    game->RenderFrame();
    return Screen(game->DS);
}

// Whether the frame shows a message box: the top edge of its frame, a row of at least 300 cyan pixels
// (the frame's colour 0x00B6ED, brightened where the scene's glow lies under it) without a break,
// between the screen's top and bottom eighths. The frame is kept as
// <build>/test-images/replay-notice-<name>.png to be looked at.
bool ShowsMessageBox(const ulvax::test::ArgbImage& image, const std::string& name)
{
    const fs::path kept = ulvax::test::BinaryDir() / "test-images";
    fs::create_directories(kept);
    ulvax::test::WritePng(kept / ("replay-notice-" + name + ".png"), image);
    auto cyan = [](uint32_t p) {
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        return b >= 200 && g >= 150 && r + 100 <= g;
    };
    for (int y = image.Height / 8; y < image.Height * 7 / 8; ++y) {
        int run = 0;
        for (int x = 0; x < image.Width; ++x) {
            run = cyan(image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)]) ? run + 1 : 0;
            if (run >= 300)
                return true;
        }
    }
    return false;
}

}  // namespace

// Continue campaign goes on from the newest save that loads: a damaged newest save and an empty one
// are passed over (the player told of both, by name), and the campaign's automatic save is loaded.
TEST_F(CampaignRun, ContinueCampaignGoesOnFromTheNewestSaveThatLoads)
{
    SeedRandom(20261216);
    Start();
    PlayFirstMission();
    if (HasFatalFailure())
        return;
    const fs::path folder = Campaign();
    Stop();
    const fs::path automatic = folder / "__auto_12.sav";
    ASSERT_TRUE(fs::exists(automatic));
    std::string bytes;
    {
        std::ifstream in(automatic, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(folder / "Later.sav", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder / "Empty.sav", std::ios::binary);
    const auto now = fs::last_write_time(automatic);
    fs::last_write_time(folder / "Later.sav", now + std::chrono::seconds(10));
    fs::last_write_time(folder / "Empty.sav", now + std::chrono::seconds(20));

    Start();
    MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    // The message waits on the star map; the second mission is briefed once it is dismissed.
    ASSERT_TRUE(RunUntil([&] { return !MessageShown().empty(); }, 300));
    const std::string shown = MessageShown();
    EXPECT_NE(shown.find("\"Empty\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"Later\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("goes on from the saved game \"Automatic save - Beacon Patrol\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("Vesk Line/Later.sav"), std::string::npos) << shown;
    DismissNoticeBeforeBriefing("passed over");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Story()->ActMission[0], 1);
    EXPECT_EQ(Story()->ActMission[1], 2);
    EXPECT_TRUE(fs::exists(folder / "Later.sav")) << "a refused save is left as it is";
}

// The first mission played again (the in-game menu's Restart mission, answered Yes) starts from a new
// game, with no screen to tell it on until the briefing's star map: the notice that the mission is
// played again is shown there, over the briefing, and goes with the briefing; the star map after it
// takes its keys ('M' enters the battle).
TEST_F(CampaignRun, TheFirstMissionPlayedAgainTellsSoWithItsBriefingAndNotAfter)
{
    SeedRandom(20261220);
    Start();
    StartNewCampaign();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    SkipBriefing();
    if (HasFatalFailure())
        return;
    // Yes, waiting in the window's queue for the question's modal loop.
    WindowMessage yes;
    yes.Message = msg::KeyDown;
    yes.WParam = key::Enter;
    game->Messages()->InjectInput(yes);
    yes.Message = msg::KeyUp;
    yes.LParam = msg::KeyReleaseFlag;
    game->Messages()->InjectInput(yes);
    GuiCast<GSStarMap>(CurrentScreen)->OnMenuCommand("restartmission");
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 600));
    EXPECT_EQ(Story()->ActMission[1], 1);
    ASSERT_TRUE(RunUntil([&] { return !MessageShown().empty(); }, 20)) << "the notice is not lost";
    EXPECT_NE(MessageShown().find("played again from where it began"), std::string::npos) << MessageShown();
    // Escape as the player presses it, through the game's handling of the window's keys: it answers
    // the notice, and a second one skips the briefing; neither opens the in-game menu over the map.
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    for (int press = 0; press < 2 && State->State == StateBriefing; ++press) {
        game->HandleMessage(msg::KeyDown, key::Escape, 0);
        game->HandleMessage(msg::KeyUp, key::Escape, msg::KeyReleaseFlag);
        game->Update(0.1f);
        if (press == 0) {
            EXPECT_EQ(MessageShown(), "") << "Escape leaves the notice open";
        }
    }
    ASSERT_TRUE(RunUntil([&] { return Story()->State == StoryIdle; }, 100));
    for (int i = 0; i < 20; ++i)
        game->Update(0.1f);  // the star map's second without input runs out
    ASSERT_EQ(CurrentScreen, map);
    EXPECT_EQ(map->mBriefing, 0);
    EXPECT_EQ(MessageShown(), "") << "the notice stays after the briefing";
    ASSERT_NE(map->mIngameMenu, nullptr);
    EXPECT_NE(map->mIngameMenu->mOpenState, GuiOpen) << "Escape opened the in-game menu over the briefing";
    game->HandleMessage(msg::KeyDown, 'M', 0);
    game->HandleMessage(msg::KeyUp, 'M', msg::KeyReleaseFlag);
    EXPECT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300))
        << "'M' enters the battle";
}

// A lost mission played again from its automatic save tells the player that the refit made before it
// is undone with the battle's losses: on the star map the player sees next, drawn in the frame (the
// long top edge of the box's frame), before the briefing, which waits until the player dismisses it;
// neither the briefing nor the star map after it shows the box, and 'M' goes through. Every way of
// playing it again is a case of its own, each from a new campaign: the debriefing's Continue clicked
// or taken by Enter, and its Restart. The patrol is briefed in the system its automatic save was
// written in; the gate's briefing moves the star map to another system, and the gate is played again
// at one and at four frames a second, as a loaded machine draws them.
class LostMissionPlayedAgain : public CampaignRun {
protected:
    enum class Way { ClickContinue, EnterContinue, ClickRestart };

    // Full screen at 1024 x 768, as a player without a settings file has it.
    void StartFullScreen()
    {
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:1024\nDisplay_Height=dword:768\nDisplay_Mode=dword:1\n";
        SeedRandom(20261217);
        Start();
    }
    // The mission's script loses the battle.
    void Lose()
    {
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchLost", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    }
    // The lost mission's debriefing left the way given, then frames of `step` seconds: the notice is
    // drawn on the star map the load opens and the briefing waits for it; Enter dismisses it, and the
    // briefing and the star map after it are drawn without it.
    void PlayAgain(int mission, Way way, float step, const std::string& name)
    {
        SCOPED_TRACE(name);
        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        for (int i = 0; i < 5; ++i)
            game->Update(0.1f);  // the screen's opening
        if (way == Way::EnterContinue) {
            game->HandleMessage(msg::KeyDown, key::Enter, 0);
            game->HandleMessage(msg::KeyUp, key::Enter, msg::KeyReleaseFlag);
        } else {
            // The button pressed and released within one frame, as a quick click comes.
            const GuiPoint centre = Centre(debriefing->mNav[way == Way::ClickRestart ? 3 : 2]);
            const int64_t at = MakePointParam(int(centre.X), int(centre.Y));
            game->HandleMessage(msg::MouseMove, 0, at);
            game->Update(step);
            game->HandleMessage(msg::LButtonDown, 1, at);
            game->HandleMessage(msg::LButtonUp, 0, at);
        }
        for (int i = 0; i < 100 && MessageShown().empty(); ++i)
            DrawnFrame(game, step);
        const std::string shown = MessageShown();
        EXPECT_NE(shown.find("played again from where it began"), std::string::npos) << shown;
        EXPECT_NE(shown.find("refits"), std::string::npos) << shown;
        EXPECT_EQ(Story()->ActMission[1], mission) << "the lost mission is played again";
        // A second on, and three frames at least: the star map is drawn with the box, and no briefing
        // has begun under it.
        for (int frame = 0; frame < 3 || float(frame) * step < 1.0f; ++frame)
            DrawnFrame(game, step);
        EXPECT_NE(GuiCast<GSStarMap>(CurrentScreen), nullptr);
        EXPECT_NE(State->State, StateBriefing) << "the briefing waits for the notice";
        EXPECT_TRUE(ShowsMessageBox(DrawnFrame(game, step), name + "-starmap")) << "no box drawn on the star map";
        // Enter dismisses it, and the mission is briefed again.
        game->HandleMessage(msg::KeyDown, key::Enter, 0);
        game->HandleMessage(msg::KeyUp, key::Enter, msg::KeyReleaseFlag);
        for (int i = 0; i < 100 && State->State != StateBriefing; ++i)
            DrawnFrame(game, step);
        ASSERT_EQ(State->State, StateBriefing);
        EXPECT_EQ(MessageShown(), "");
        // A second into the briefing, and three frames at least: the star map made anew as the briefing
        // moves to another system is drawn a frame or two after it opens.
        for (int frame = 0; frame < 3 || float(frame) * step < 1.0f; ++frame)
            DrawnFrame(game, step);
        EXPECT_FALSE(ShowsMessageBox(DrawnFrame(game, step), name + "-briefing")) << "a box drawn on the briefing";
        // The briefing plays to its end by itself; the star map follows, free of the box.
        for (int i = 0; i < 600 && Story()->State != StoryIdle; ++i)
            DrawnFrame(game, step);
        ASSERT_EQ(Story()->State, StoryIdle);
        for (float t = 0; t < 2.0f; t += step)
            DrawnFrame(game, step);
        EXPECT_NE(GuiCast<GSStarMap>(CurrentScreen), nullptr);
        EXPECT_FALSE(ShowsMessageBox(DrawnFrame(game, step), name + "-after")) << "a box drawn after the briefing";
        EXPECT_EQ(MessageShown(), "");
    }
    // The patrol, the campaign's second mission, lost and played again the way given.
    void LoseThePatrolAndPlayItAgain(Way way, const std::string& name)
    {
        StartFullScreen();
        PlayToTheSecondBattle();
        if (HasFatalFailure())
            return;
        Lose();
        if (HasFatalFailure())
            return;
        PlayAgain(2, way, 0.1f, name);
    }
};

TEST_F(LostMissionPlayedAgain, ThePatrolContinuedFromItsDebriefingSaysWhatItUndid)
{
    LoseThePatrolAndPlayItAgain(Way::ClickContinue, "continue");
}

TEST_F(LostMissionPlayedAgain, ThePatrolRestartedFromItsDebriefingSaysWhatItUndid)
{
    LoseThePatrolAndPlayItAgain(Way::ClickRestart, "restart");
}

// The gate: the patrol and the convoy won, the gate lost; Enter on its debriefing plays it again, 'M'
// enters it once the notice is dismissed, and lost again its Restart plays it again.
TEST_F(LostMissionPlayedAgain, TheGateContinuedByEnterAndRestartedAtFewFramesASecondSaysWhatItUndid)
{
    StartFullScreen();
    PlayToTheSecondBattle();
    for (int mission = 2; mission <= 3 && !HasFatalFailure(); ++mission) {
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        ClickContinue();
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
        SkipBriefingAndEnter(mission == 3);
    }
    if (HasFatalFailure())
        return;
    ASSERT_EQ(TheUniverse->ActiveMission->Id, 14);
    Lose();
    if (HasFatalFailure())
        return;
    PlayAgain(4, Way::EnterContinue, 1.0f, "gate-enter");
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 20; ++i)
        game->Update(0.1f);
    game->HandleMessage(msg::KeyDown, 'M', 0);
    game->HandleMessage(msg::KeyUp, 'M', msg::KeyReleaseFlag);
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300))
        << "'M' enters the gate once the notice is dismissed";
    Lose();
    if (HasFatalFailure())
        return;
    PlayAgain(4, Way::ClickRestart, 0.25f, "gate-restart");
}
