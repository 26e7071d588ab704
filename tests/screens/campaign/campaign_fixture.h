#pragma once
// The program as "./run.sh" starts it, on the data set, in a scratch folder of its own: the main menu,
// the frames stepped by the game's clock, clicks delivered as the window delivers them, and the
// campaign's first mission played to the briefing of the second.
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
#include "newgui/windows/ingame_menu.h"
#include "newgui/windows/message_box.h"
#include "platform/system/key_codes.h"
#include "platform/system/settings_store.h"
#include "platform/window/window_message.h"
#include "screens/debrief/debriefing_items.h"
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

namespace campaign_test {

namespace fs = std::filesystem;

inline int32_t AnswerYes(const char*, int32_t buttons) { return buttons == 2 ? 3 : 1; }

// The text of the message box the current screen shows; "" when it shows none.
inline std::string MessageShown()
{
    MessageBoxWnd* box = CurrentScreen ? FindMessageBox(CurrentScreen) : nullptr;
    if (!box || !box->IsVisible() || box->mOpenState != GuiOpen || !box->mText.Text())
        return "";
    return box->mText.Text();
}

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
        SkipBriefing();
        if (HasFatalFailure())
            return;
        auto* map = GuiCast<GSStarMap>(CurrentScreen);
        if (byKey)
            EXPECT_TRUE(map->OnPress({}, 'M', 0));
        else
            map->mCmdBar->OnCommand(6);
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
    }
    void SkipBriefing()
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
        EXPECT_TRUE(map->mCmdBar->mButtons[6]->IsVisible()) << "the mission waits to be entered";
    }

    // A notice on the star map (that the lost mission is played again, that Continue campaign passed
    // saves over) is read before the mission's briefing: the briefing waits until Enter dismisses it,
    // then plays without it.
    void DismissNoticeBeforeBriefing(const char* says)
    {
        ASSERT_TRUE(RunUntil([&] { return !MessageShown().empty(); }, 300)) << "no notice";
        EXPECT_NE(MessageShown().find(says), std::string::npos) << MessageShown();
        ASSERT_NE(GuiCast<GSStarMap>(CurrentScreen), nullptr);
        for (int i = 0; i < 20; ++i)
            game->Update(0.1f);
        EXPECT_NE(State->State, StateBriefing) << "the briefing waits for the notice";
        EXPECT_NE(MessageShown(), "");
        game->HandleMessage(msg::KeyDown, key::Enter, 0);
        game->HandleMessage(msg::KeyUp, key::Enter, msg::KeyReleaseFlag);
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 100)) << "the briefing follows";
        EXPECT_EQ(MessageShown(), "");
    }

    // The main menu's "New campaign": the name "Vesk Line" is typed and Enter makes and starts the
    // campaign.
    void StartNewCampaign()
    {
        const int newItem = ItemOf("startcampaign");
        ASSERT_GE(newItem, 0);
        MainMenuScreen->OnMenuItem(newItem);
        auto* popup = GuiCast<StartCampaignPopup>(MainMenuScreen->mPopup);
        ASSERT_NE(popup, nullptr);
        Type(popup->mName, "Vesk Line");
        EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
    }
    // The text typed into the box, a character at a time.
    static void Type(GuiEditBox* box, const char* text)
    {
        for (const char* c = text; *c; ++c)
            box->InsertChar(uint8_t(*c));
    }

    // Starts a new campaign and plays its first mission to the briefing of the second.
    void PlayFirstMission()
    {
        StartNewCampaign();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        WinAndGoOn();
    }
    // The battle's mission declared won by its script; the debriefing's Continue leads to the next
    // mission's briefing.
    void WinAndGoOn()
    {
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
        ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
        ClickContinue();
        ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    }
    // The first mission played, the second's briefing skipped and its battle begun with 'M'.
    void PlayToTheSecondBattle()
    {
        PlayFirstMission();
        if (HasFatalFailure())
            return;
        SkipBriefingAndEnter(true);
    }
    // A left click as the window delivers it to the program: the pointer moves there, the button goes
    // down and up, a frame between each.
    void Click(GuiPoint p)
    {
        const int64_t at = MakePointParam(int(p.X), int(p.Y));
        game->HandleMessage(msg::MouseMove, 0, at);
        game->Update(0.1f);
        game->HandleMessage(msg::LButtonDown, 1, at);
        game->Update(0.1f);
        game->HandleMessage(msg::LButtonUp, 0, at);
        game->Update(0.1f);
    }
    static GuiPoint Centre(const GuiWidget* w)
    {
        return {(w->mAbsRect.Left + w->mAbsRect.Right) / 2.0f, (w->mAbsRect.Top + w->mAbsRect.Bottom) / 2.0f};
    }
    // The debriefing's Continue, clicked.
    void ClickContinue()
    {
        auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
        ASSERT_NE(debriefing, nullptr);
        ASSERT_NE(debriefing->mNav[2], nullptr);
        for (int i = 0; i < 5; ++i)
            game->Update(0.1f);  // the screen's opening
        Click(Centre(debriefing->mNav[2]));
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

}  // namespace campaign_test
