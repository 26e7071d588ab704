// Games loaded over whatever a fought battle leaves behind, through the program's own screens: the
// gate's battle fought with the flagship's crafts out, ships and crafts destroyed and the battle lost,
// then played again (Continue or Restart on its debriefing), left on its debriefing or left while it
// still runs; over each of these a game saved inside an earlier battle is loaded from the in-game
// menu's load screen, and the loaded battle takes selections and right-click orders and plays on.
// Run under the sanitizers, a pointer of the fought battle kept past the load is a report here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "basic/core/text.h"
#include "campaign_fixture.h"
#include "hud/enemy/enemy_ship_list.h"
#include "hud/enemy/enemy_ship_row.h"
#include "hud/ownship/own_ship_list.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "newgui/windows/message_box.h"
#include "tactical/save/ship_block_runs.h"
#include "universe/entities/mission.h"

namespace {

using campaign_test::CampaignRun;

// How a fought battle is left before the battle save is loaded over it.
enum class Leave {
    Continue,  // lost; Enter on the debriefing plays it again, its briefing is skipped, the star map's menu loads
    Watched,  // lost; Enter on the debriefing plays it again, its briefing plays to its end, as above
    Restart,  // lost; Restart on the debriefing plays it again, then as above
    Debriefing,  // lost; the debriefing's own in-game menu loads
    Battle,  // still running, crafts out and ships destroyed; the battle's in-game menu loads
};

class LoadOverBattle : public CampaignRun {
protected:
    float Step = 0.1f;  // the game time of a frame
    bool DrawAll = false;  // every frame drawn, also those of loads, briefings and the star map
    void Frame(bool draw)
    {
        game->Update(Step);
        if (draw || DrawAll)
            game->RenderFrame();
    }
    // Frames until the condition holds (at most limit frames); whether it did.
    template <class F> bool Until(F done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Frame(false);
        return done();
    }
    void Frames(int n, bool draw)
    {
        for (int i = 0; i < n; ++i)
            Frame(draw);
    }
    // A key pressed and released as the window delivers it, a frame after.
    void Key(uint32_t code)
    {
        game->HandleMessage(msg::KeyDown, code, 0);
        game->HandleMessage(msg::KeyUp, code, msg::KeyReleaseFlag);
        Frame(true);
    }
    // A press of either button at the point as the window delivers it: the pointer moves there, the
    // button goes down and up, a drawn frame between each.
    void Press(GuiPoint p, bool right)
    {
        const int64_t at = MakePointParam(int(p.X), int(p.Y));
        game->HandleMessage(msg::MouseMove, 0, at);
        Frame(true);
        game->HandleMessage(right ? msg::RButtonDown : msg::LButtonDown, right ? 2 : 1, at);
        Frame(true);
        game->HandleMessage(right ? msg::RButtonUp : msg::LButtonUp, 0, at);
        Frame(true);
    }
    static GuiPoint Middle(const GuiRect& r) { return {(r.Left + r.Right) / 2.0f, (r.Top + r.Bottom) / 2.0f}; }

    static TScene* Battle()
    {
        return TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    }
    static TShip* Fighting(const char* name)
    {
        if (TScene* scene = Battle())
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
                if (s->UShipPtr && StrICmp(s->UShipPtr->Name(), name) == 0)
                    return s;
        return nullptr;
    }
    static int CraftsOut()
    {
        int n = 0;
        if (TScene* scene = Battle())
            for (TShip* s = scene->ActiveShips.First; s; s = s->ListNext)
                n += s->CarrierShot ? 1 : 0;
        return n;
    }
    // The shown row of the ship in the own or the enemy list, once the lists have one.
    GuiListItem* RowOf(TShip* ship)
    {
        GuiListItem* row = nullptr;
        for (int i = 0; i < 50 && ship && TacticalScreen; ++i) {
            if (TacticalScreen->mOwnShipList && TacticalScreen->mOwnShipList->mListBox)
                row = TacticalScreen->mOwnShipList->mListBox->FindShipRow(ship);
            if (!row && TacticalScreen->mEnemyList && TacticalScreen->mEnemyList->mList)
                row = TacticalScreen->mEnemyList->mList->FindShipRow(ship);
            if (row && row->mShown && row->mRect.Right > row->mRect.Left)
                return row;
            Frame(true);
        }
        return nullptr;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The mission's script declares the battle won; the debriefing's Continue leads to the next
    // mission's briefing.
    void WinTheBattle()
    {
        TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchWon", false);
        ASSERT_TRUE(Until([&] { return State->Mode == ModeDebriefing; }, 300));
        ClickContinue();
        ASSERT_TRUE(Until([&] { return State->State == StateBriefing; }, 300));
    }
    // The in-game menu's Save game over the running battle, under the name.
    void SaveTheBattle(const char* name)
    {
        ASSERT_TRUE(Until([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));
        GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("savegame");
        auto* save = GuiCast<GSLoadSave>(CurrentScreen);
        ASSERT_NE(save, nullptr);
        Type(save->mName, name);
        EXPECT_TRUE(save->OnPress({}, 13, 0));
        ASSERT_EQ(State->Mode, ModeTactical);
    }
    // The in-game menu of the common screen shown now (Escape), its Load game, the save's row clicked
    // and Enter.
    void LoadFromTheMenu(const char* name)
    {
        auto* common = GuiCast<GSCommon>(CurrentScreen);
        ASSERT_NE(common, nullptr);
        Key(key::Escape);
        ASSERT_EQ(common->mIngameMenu->mOpenState, GuiOpen) << "Escape opens the in-game menu";
        IngameMenuButton* load = nullptr;
        for (IngameMenuButton* b : common->mIngameMenu->mButtons)
            if (b && b->mCaptionId == "IGM_LoadGame")
                load = b;
        ASSERT_NE(load, nullptr);
        Frames(5, true);
        Click(Centre(load));
        auto* screen = GuiCast<GSLoadSave>(CurrentScreen);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->Loading());
        SaveListItem* row = nullptr;
        for (int i = 0; i < screen->mSaves->Count(); ++i)
            if (auto* item = static_cast<SaveListItem*>(screen->mSaves->Item(i)); item->mFile == name)
                row = item;
        ASSERT_NE(row, nullptr) << name;
        Frame(true);
        Press(Middle(row->mRect), false);
        Key(key::Enter);
    }

    // The gate's battle, begun from its automatic save through the load screen when the game is
    // elsewhere.
    void EnterTheGate()
    {
        if (TheUniverse->ActiveMission && TheUniverse->ActiveMission->Id == 14 && State->State == StateBattle)
            return;
        LoadFromTheMenu("__auto_14");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Until([&] { return State->State == StateBriefing; }, 300));
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(TheUniverse->ActiveMission->Id, 14);
    }

    // The gate fought as a player would: every ship ordered at a raider with 'A' and a right click on
    // its row, the squadrons ('S') sent after it with their Attack (F5) and a right click, the battle
    // played until the flagship's crafts are out; then two escorts and a craft in flight are destroyed.
    void FightTheGate()
    {
        ASSERT_TRUE(Until([&] { return TacticalScreen && GuiCast<GSTactical>(CurrentScreen); }, 100));
        Frames(50, false);  // the greeting and the opening
        Key(key::Enter);
        TShip* spur = Fighting("Ash Spur");
        ASSERT_NE(spur, nullptr);
        Key('A');
        GuiListItem* row = RowOf(spur);
        ASSERT_NE(row, nullptr) << "Ash Spur has no row in the enemy list";
        Press(Middle(row->mRect), true);
        Key('S');
        Key(key::F1 + 4);
        if ((row = RowOf(spur)) != nullptr)
            Press(Middle(row->mRect), true);
        // Up to a minute of battle for the crafts to fly.
        for (int i = 0; i < int(60.0f / Step) && CraftsOut() < 2; ++i)
            Frame(i % 10 == 0);
        ASSERT_GE(CraftsOut(), 1) << "the Hearthward's crafts never left it";
        UShip* lost[2] = {};
        const char* const escorts[] = {"Reedlance", "Flintwake"};
        for (int k = 0; k < 2; ++k) {
            // With the probe's long frames the fight may have taken an escort already.
            TShip* t = Fighting(escorts[k]);
            if (!t && Step > 0.1f)
                continue;
            ASSERT_NE(t, nullptr) << escorts[k];
            lost[k] = t->UShipPtr;
            t->DamageToMax();
        }
        for (TShip* s = Battle()->ActiveShips.First; s; s = s->ListNext)
            if (s->CarrierShot) {
                s->DamageToMax();
                break;
            }
        ASSERT_TRUE(Until([&] { return (!lost[0] || lost[0]->Destroyed) && (!lost[1] || lost[1]->Destroyed); }, 300));
        Frames(10, true);
    }
    // The fight goes on to its loss: the Watch is down to two ships, the script's tally ends it.
    void LoseTheGate()
    {
        for (int i = 0; i < 400 && State->Mode != ModeDebriefing; ++i)
            Frame(i % 10 == 0);
        ASSERT_EQ(State->Mode, ModeDebriefing);
        EXPECT_FALSE(Story()->MissionSucceeded);
        Frames(5, true);
    }

    // In the patrol's battle loaded from "Mid patrol": a row clicked, Run away (F4) and a right click
    // on a raider's row; every ship ('A') and a right click; the squadrons and a right click; a few
    // seconds of the battle drawn between and after.
    void OrderTheLoadedBattle(const std::string& road)
    {
        ASSERT_TRUE(Until([&] { return State->State == StateBattle && TacticalScreen; }, 300)) << road;
        ASSERT_NE(TheUniverse->ActiveMission, nullptr);
        EXPECT_EQ(TheUniverse->ActiveMission->Id, 12) << road;
        for (const char* gone : {"Hearthward", "Ash Spur", "Scorch Tusk"})
            EXPECT_EQ(Fighting(gone), nullptr) << road << ": " << gone << " of the gate is in the loaded battle";
        EXPECT_EQ(CraftsOut(), 0) << road;
        TShip* reed = Fighting("Swift Reed");
        TShip* sentry = Fighting("Ash Sentry");
        ASSERT_TRUE(reed && sentry) << road;
        for (int i = 0; HudState.Selection.mOwn && i < HudState.Selection.Count(); ++i)
            EXPECT_TRUE(Battle()->ActiveShips.Contains(HudState.Selection.ShipAt(i))) << road;
        Frames(10, true);
        const size_t logged = Log().size();
        Key(key::Space);  // paused, as the player did
        GuiListItem* own = RowOf(reed);
        ASSERT_NE(own, nullptr) << road;
        Press(Middle(own->mRect), false);
        Key(key::F1 + 3);
        GuiListItem* target = RowOf(sentry);
        ASSERT_NE(target, nullptr) << road;
        Press(Middle(target->mRect), true);
        Key('A');
        if ((target = RowOf(sentry)) != nullptr)
            Press(Middle(target->mRect), true);
        Key(key::Space);
        Frames(10, true);
        if ((own = RowOf(Fighting("Flintwake"))) != nullptr)
            Press(Middle(own->mRect), false);
        if ((target = RowOf(Fighting("Ash Sentry"))) != nullptr)
            Press(Middle(target->mRect), true);
        Frames(50, true);
        const std::string log = Log().substr(logged);
        EXPECT_NE(log.find("Order \"RunAway\" given to 1 unit(s) on \"Ash Sentry\""), std::string::npos)
            << road << ":\n"
            << log;
        EXPECT_NE(log.find("Order \"Close\" given to 4 unit(s) on \"Ash Sentry\""), std::string::npos) << road << ":\n"
                                                                                                       << log;
        EXPECT_EQ(State->State, StateBattle) << road;
    }

    // Fights the gate and leaves it the road's way, loads "Mid patrol" over it and orders the loaded
    // battle.
    void Road(Leave leave, const std::string& road)
    {
        EnterTheGate();
        if (HasFatalFailure())
            return;
        FightTheGate();
        if (HasFatalFailure())
            return;
        if (leave != Leave::Battle) {
            LoseTheGate();
            if (HasFatalFailure())
                return;
            auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
            ASSERT_NE(debriefing, nullptr) << road;
            if (leave == Leave::Continue || leave == Leave::Watched)
                Key(key::Enter);
            else if (leave == Leave::Restart)
                Click(Centre(debriefing->mNav[3]));
            if (leave != Leave::Debriefing) {
                DismissReplayNotice(road);
                if (HasFatalFailure())
                    return;
                ASSERT_TRUE(Until([&] { return State->State == StateBriefing; }, 300)) << road;
                EXPECT_EQ(Story()->ActMission[1], 4) << road;
                if (leave == Leave::Watched)
                    WatchBriefing(road);
                else
                    SkipBriefing();
                if (HasFatalFailure())
                    return;
            }
        } else if (Step <= 0.1f) {
            // (With the probe's long frames the crafts may be back aboard or lost by now.)
            ASSERT_GE(CraftsOut(), 1) << road;
        }
        LoadFromTheMenu("Mid patrol");
        if (HasFatalFailure())
            return;
        OrderTheLoadedBattle(road);
    }

    // The notice that the mission is played again from before its briefing waits on the star map, and
    // the briefing with it, until the player dismisses it.
    void DismissReplayNotice(const std::string& road)
    {
        MessageBoxWnd* box = nullptr;
        auto shown = [&] {
            box = CurrentScreen ? FindMessageBox(CurrentScreen) : nullptr;
            return box && box->IsVisible() && box->mOpenState == GuiOpen && box->mText.Text();
        };
        ASSERT_TRUE(Until(shown, 300)) << road << ": no notice on the star map";
        EXPECT_NE(GuiCast<GSStarMap>(CurrentScreen), nullptr) << road;
        EXPECT_NE(State->State, StateBriefing) << road << ": the briefing began under the notice";
        EXPECT_NE(std::string(box->mText.Text()).find("played again"), std::string::npos) << road;
        Key(key::Enter);
        box = CurrentScreen ? FindMessageBox(CurrentScreen) : nullptr;
        EXPECT_FALSE(box && box->IsVisible() && box->mOpenState == GuiOpen) << road << ": Enter left the notice";
    }

    // The briefing plays to its end with every frame drawn, then the star map's first seconds pass.
    void WatchBriefing(const std::string& road)
    {
        auto ended = [&] { return State->State != StateBriefing && Story()->State == StoryIdle; };
        for (int i = 0; i < 1200 && !ended(); ++i)
            Frame(true);
        ASSERT_TRUE(ended()) << road << ": the briefing never ended";
        EXPECT_FALSE(State->BriefingSkipped) << road;
        for (int i = 0; i < 30; ++i)
            Frame(true);
        ASSERT_NE(GuiCast<GSStarMap>(CurrentScreen), nullptr) << road;
    }

    // The campaign played to the gate's battle, with "Mid patrol" saved inside the patrol's battle.
    void PlayToTheGate()
    {
        PlayToTheSecondBattle();
        if (HasFatalFailure())
            return;
        // Forty seconds in, the raiders are on the enemy list.
        for (int i = 0; i < 400; ++i)
            Frame(i % 20 == 0);
        SaveTheBattle("Mid patrol");
        if (HasFatalFailure())
            return;
        WinTheBattle();
        if (HasFatalFailure())
            return;
        SkipBriefingAndEnter(false);
        if (HasFatalFailure())
            return;
        WinTheBattle();
        if (HasFatalFailure())
            return;
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(TheUniverse->ActiveMission->Id, 14);
    }
};

// The player's road of the crash, in a program run of its own: the gate lost by fighting, Continue,
// the briefing watched to its end with every frame drawn, Load game.
TEST_F(LoadOverBattle, ABattleSaveLoadsOverTheGateLostContinuedAndBriefedAndTakesOrders)
{
    SeedRandom(20261218);
    Start();
    PlayToTheGate();
    if (HasFatalFailure())
        return;
    Road(Leave::Watched, "lost, Continue, the briefing watched to its end, Load game");
}

// Every other way a fought battle is left, one after another in one program run, with the battle
// save loaded over each and ordered.
TEST_F(LoadOverBattle, ABattleSaveLoadsOverEveryOtherStateAFoughtBattleLeavesAndTakesOrders)
{
    SeedRandom(20261218);
    Start();
    PlayToTheGate();
    if (HasFatalFailure())
        return;
    const struct {
        Leave How;
        const char* Road;
    } roads[] = {
        {Leave::Continue, "lost, Continue, the briefing skipped, Load game"},
        {Leave::Restart, "lost, Restart, the briefing skipped, Load game"},
        {Leave::Debriefing, "lost, Load game on the debriefing"},
        {Leave::Battle, "Load game in the fought battle"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        Road(road.How, road.Road);
        if (HasFatalFailure())
            return;
    }
}

// The probe: loads over fought battles repeated many times (ULVAX_LOAD_PROBE_ROUNDS rounds of the
// roads, 10 by default), each road's end printed; at 1280 x 1024 with the statistics line on and every
// frame drawn, each frame ULVAX_FRAME_STEP seconds of game time (0.1 by default). With
// ULVAX_LOAD_PROBE_SAVES naming a save folder that holds "Vesk Line" with "Mid patrol" (the folder a
// run of this suite leaves under test-tmp), the campaign is not played first: the program starts on
// those saves and goes on with Continue campaign to the gate, as a player who comes back to it does:
// minutes instead of the campaign's hour under slow checkers (ThreadSanitizer). Run by hand under the sanitizers, with a quarantine large
// enough that memory freed by one battle is not handed out again within the next:
//   ASAN_OPTIONS=quarantine_size_mb=4096 test_screens_campaign
//       --gtest_also_run_disabled_tests --gtest_filter='*LoadProbe*'
TEST_F(LoadOverBattle, DISABLED_LoadProbe)
{
    const char* rounds = std::getenv("ULVAX_LOAD_PROBE_ROUNDS");
    const int count = rounds ? std::atoi(rounds) : 10;
    // At the player's size of the crash, 1280 x 1024.
    std::ofstream(Root / "settings.ini")
        << "Display_Width=dword:1280\nDisplay_Height=dword:1024\nDisplay_Mode=dword:2\n";
    if (const char* step = std::getenv("ULVAX_FRAME_STEP"); step && std::atof(step) > 0 && std::atof(step) <= 1)
        Step = float(std::atof(step));
    DrawAll = true;
    SeedRandom(20261219);
    if (const char* saves = std::getenv("ULVAX_LOAD_PROBE_SAVES"); saves && *saves) {
        const std::filesystem::path to = Root / "data-home" / "ulvax" / "save";
        std::filesystem::create_directories(to);
        std::filesystem::copy(saves, to, std::filesystem::copy_options::recursive);
        // The gate's automatic save is the newest: Continue campaign goes on from it.
        const std::filesystem::path gate = to / "Vesk Line" / "__auto_14.sav";
        ASSERT_TRUE(std::filesystem::exists(gate)) << gate;
        std::filesystem::last_write_time(gate, std::filesystem::file_time_type::clock::now());
        Start();
        game->ShowStats = true;
        MainMenuScreen->OnMenuItem(ItemOf("continuecampaign"));
        EXPECT_TRUE(MainMenuScreen->OnPress({}, 13, 0));
        ASSERT_TRUE(Until([&] { return State->State == StateBriefing; }, 300));
        WatchBriefing("Continue campaign");
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(GuiCast<GSStarMap>(CurrentScreen)->OnPress({}, 'M', 0));
        ASSERT_TRUE(Until([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
        ASSERT_EQ(TheUniverse->ActiveMission->Id, 14);
    } else {
        Start();
        game->ShowStats = true;
        PlayToTheGate();
        if (HasFatalFailure())
            return;
    }
    const Leave order[] = {Leave::Watched, Leave::Continue, Leave::Restart, Leave::Debriefing, Leave::Battle};
    for (int round = 0; round < count; ++round)
        for (const Leave how : order) {
            const std::string road = "round " + std::to_string(round) + ", road " + std::to_string(int(how));
            SCOPED_TRACE(road);
            SeedRandom(uint32_t(20261219 + round * 5 + int(how)));
            const uint64_t pooled = tsave::ShipBlocksReadOnThePool();
            Road(how, road);
            if (HasFatalFailure())
                return;
            // The progress, and whether the loads read their ship blocks on the worker pool.
            std::printf("%s: loaded and ordered (%llu ship blocks read on the worker pool)\n", road.c_str(),
                        static_cast<unsigned long long>(tsave::ShipBlocksReadOnThePool() - pooled));
            std::fflush(stdout);
        }
}

}  // namespace
