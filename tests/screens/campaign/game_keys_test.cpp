// The game's keys through the program's own flow and screens, pressed as the window delivers them: the
// in-game menu opens only over a game in play (Escape on the main menu opens nothing and nothing can
// be saved there), Ctrl+F11 shows and takes away the statistics line, and a key pressed in the frames
// right after a click, a load or a briefing's end reaches the screen that is up when it arrives.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign_fixture.h"
#include "gui/text_printer.h"
#include "hud/screen/gs_tactical.h"
#include "hud/selection/hud_state.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/windows/message_box.h"
#include "universe/entities/mission.h"

namespace {

using campaign_test::CampaignRun;
namespace fs = std::filesystem;

class GameKeys : public CampaignRun {
protected:
    // A key as the window gives it (Ctrl held around it when asked), no frame after.
    void Key(uint32_t code, bool ctrl = false)
    {
        auto send = [this](uint32_t message, uint64_t k) {
            WindowMessage m;
            m.Message = message;
            m.WParam = k;
            m.LParam = message == msg::KeyUp ? msg::KeyReleaseFlag : 0;
            game->DispatchInput(m);
        };
        if (ctrl)
            send(msg::KeyDown, key::Control);
        send(msg::KeyDown, code);
        send(msg::KeyUp, code);
        if (ctrl)
            send(msg::KeyUp, key::Control);
        // Each message was handled as it came: none waits in the screens' event queue, to be taken
        // in place of a later one.
        EXPECT_EQ(GuiGameQueue()->Count(), 0);
    }
    // The in-game menu of the screen that is up, open or not.
    static bool MenuOpen()
    {
        auto* common = GuiCast<GSCommon>(CurrentScreen);
        return common && common->mIngameMenu && common->mIngameMenu->mOpenState != GuiClosed;
    }
    // Every saved game under the save folder.
    std::vector<fs::path> Saves() const
    {
        std::vector<fs::path> found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(NativePath(game->SaveRoot.c_str()), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".sav")
                found.push_back(it->path());
        return found;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            game->Update(0.1f);
    }
    static TScene* Scene()
    {
        return TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    }
};

// Escape on the main menu of a fresh start (with a campaign played before, whose folder a save of no
// game went into) opens no in-game menu, and no save of no game can be written; a game begun from the
// menu has its menu again, and back on the main menu Escape opens nothing once more.
TEST_F(GameKeys, TheInGameMenuOpensOverAGameInPlayAndNeverOverTheMainMenu)
{
    Start();
    ASSERT_TRUE(game->SelectProfile("Vesk Line", true)) << "the campaign played before";
    const std::vector<fs::path> before = Saves();
    Frames(5);
    for (int press = 0; press < 2; ++press) {
        Key(key::Escape);
        Frames(3);
        EXPECT_EQ(CurrentScreen, MainMenuScreen);
        EXPECT_FALSE(MenuOpen()) << "press " << press;
        ASSERT_NE(MainMenuScreen->mIngameMenu, nullptr);
        EXPECT_EQ(MainMenuScreen->mIngameMenu->mOpenState, GuiClosed);
    }
    EXPECT_FALSE(State->GameInPlay());
    EXPECT_FALSE(game->SaveGame("Phantom", false)) << "a save of no game";
    EXPECT_NE(game->LastReport.find("no game"), std::string::npos) << game->LastReport;
    EXPECT_EQ(Saves(), before) << "no file was written";
    // The refusal is told in the main menu's message box, which Enter closes.
    ASSERT_NE(MainMenuScreen->mMessageBox, nullptr);
    EXPECT_EQ(MainMenuScreen->mMessageBox->mOpenState, GuiOpen);
    Key(key::Enter);
    Frames(5);
    EXPECT_EQ(MainMenuScreen->mMessageBox->mOpenState, GuiClosed);

    // The single battle, begun by a click: Escape in it opens its menu.
    const int item = ItemOf("mission");
    ASSERT_GE(item, 0);
    Click(Centre(MainMenuScreen->mItems[item]));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && State->Mode == ModeTactical; }, 900))
        << State->State << " " << State->Mode;
    EXPECT_TRUE(State->GameInPlay());
    Key(key::Escape);
    Frames(1);
    EXPECT_TRUE(MenuOpen()) << "Escape in the battle";

    // Back on the main menu (the universe still holds the battle's game) Escape opens nothing again.
    State->BackToMainMenu();
    Frames(3);
    ASSERT_EQ(CurrentScreen, MainMenuScreen);
    Key(key::Escape);
    Frames(1);
    EXPECT_FALSE(MenuOpen());
    EXPECT_FALSE(game->SaveGame("Phantom", false));
    EXPECT_EQ(Saves(), before);
}

// Ctrl+F11 switches the statistics line on, off and on again, on the main menu and in a battle: the
// frame drawn after each press shows the line, then none (at once, not only at the next second), then
// the line again. Switched off, the line stayed on every later screen, frozen at its last values.
TEST_F(GameKeys, CtrlF11ShowsAndTakesAwayTheStatisticsLineOnEveryScreen)
{
    Start();
    auto lineGlyphs = [&] {
        size_t n = 0;
        for (const TextPrinter::Glyph& g : game->StatsPrinter->Visible())
            n += g.Id == 10000 ? 1 : 0;
        return n;
    };
    // A press, then a frame drawn: secondBegins makes it the first frame of a new second, when the
    // line takes the last second's values.
    auto pressAndDraw = [&](bool secondBegins) {
        Key(key::Function(11), true);
        game->FramesLastSecond = secondBegins ? 30 : 0;
        game->Update(0.1f);
        game->RenderFrame();
        game->FramesLastSecond = 0;
    };
    auto onOffOn = [&](const char* where) {
        SCOPED_TRACE(where);
        ASSERT_NE(game->StatsPrinter, nullptr);
        ASSERT_FALSE(game->ShowStats);
        EXPECT_EQ(lineGlyphs(), 0u);
        pressAndDraw(true);
        EXPECT_TRUE(game->ShowStats);
        EXPECT_GT(lineGlyphs(), 0u) << "switched on";
        pressAndDraw(false);
        EXPECT_FALSE(game->ShowStats);
        EXPECT_EQ(lineGlyphs(), 0u) << "switched off";
        // Later seconds draw no line while it is off.
        game->FramesLastSecond = 30;
        Frames(1);
        game->FramesLastSecond = 0;
        EXPECT_EQ(lineGlyphs(), 0u) << "still off a second later";
        pressAndDraw(true);
        EXPECT_GT(lineGlyphs(), 0u) << "switched on again";
        pressAndDraw(false);
        EXPECT_EQ(lineGlyphs(), 0u) << "and off again";
    };
    Frames(5);
    onOffOn("the main menu");
    const int item = ItemOf("mission");
    ASSERT_GE(item, 0);
    Click(Centre(MainMenuScreen->mItems[item]));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && State->Mode == ModeTactical; }, 900));
    onOffOn("the battle");
}

// A key pressed in the frames right after a click, a load or a briefing's end reaches the screen that
// is up when it arrives: Space pauses the battle begun by a click on the main menu, and the battle
// loaded a moment later (a key pressed while the load took its time arrives before the next frame);
// 'D' opens the star map's diary at once after the briefing ends, and again after the fleet screen.
TEST_F(GameKeys, AKeyRightAfterAClickALoadOrABriefingsEndReachesItsScreen)
{
    Start();
    const int item = ItemOf("mission");
    ASSERT_GE(item, 0);
    Click(Centre(MainMenuScreen->mItems[item]));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && State->Mode == ModeTactical; }, 900));
    ASSERT_NE(Scene(), nullptr);
    ASSERT_EQ(Scene()->Pause, 0);
    Key(key::Space);
    EXPECT_EQ(Scene()->Pause, 1) << "the first Space in the battle begun by a click";
    Frames(1);
    Key(key::Space);
    EXPECT_EQ(Scene()->Pause, 0);
    Frames(10);
    // A click on the battle, then Space in the same frame and in the next.
    for (int framesAfter = 0; framesAfter < 2; ++framesAfter) {
        const int64_t at = MakePointParam(320, 300);
        game->HandleMessage(msg::MouseMove, 0, at);
        game->HandleMessage(msg::LButtonDown, 1, at);
        game->HandleMessage(msg::LButtonUp, 0, at);
        Frames(framesAfter);
        const int paused = Scene()->Pause;
        Key(key::Space);
        EXPECT_NE(Scene()->Pause, paused) << "Space " << framesAfter << " frames after a click";
        Frames(1);
    }

    // Saved and loaded: the key goes to the loaded battle before its first frame, and in each of the
    // frames after it.
    game->SelectSingleBattleProfile();
    ASSERT_TRUE(game->SaveGame("Ember mid", false));
    for (int framesAfter = 0; framesAfter < 4; ++framesAfter) {
        SCOPED_TRACE(framesAfter);
        ASSERT_TRUE(game->LoadGame("Ember mid", false));
        Frames(framesAfter);
        ASSERT_NE(Scene(), nullptr);
        const int paused = Scene()->Pause;
        Key(key::Space);
        EXPECT_NE(Scene()->Pause, paused) << "Space after the load";
        Frames(1);
    }
    Stop();

    // The campaign's first briefing ended with Escape: 'D' at once opens the star map's diary.
    Start();
    StartNewCampaign();
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    Frames(5);
    Key(key::Escape);
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    for (int framesAfter = 0; framesAfter < 3 && map->mBriefing; ++framesAfter)
        Frames(1);
    ASSERT_EQ(map->mBriefing, 0) << "the briefing ended";
    EXPECT_FALSE(map->DiaryOpen());
    Key('D');
    EXPECT_TRUE(map->DiaryOpen()) << "'D' right after the briefing's end";
    Frames(1);
    Key('D');
    EXPECT_FALSE(map->DiaryOpen());

    // The fleet screen and back: the map's keys work at once again.
    Key('F');
    Frames(1);
    ASSERT_EQ(State->Mode, ModeFleet);
    Frames(10);
    Key(key::Back);
    Frames(1);
    ASSERT_EQ(State->Mode, ModeStarMap);
    map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    Key('D');
    EXPECT_TRUE(map->DiaryOpen()) << "'D' right after the fleet screen";
    Frames(1);
    Key('D');
    Frames(1);
    EXPECT_FALSE(map->DiaryOpen());
    Key(key::Escape);
    Frames(1);
    EXPECT_TRUE(MenuOpen()) << "Escape on the star map after the fleet screen";
}

// The battle's keys that open or switch something work both ways: each pressed twice, a frame after
// each, leaves the battle as it was, with what it opened shown between the presses.
TEST_F(GameKeys, TheBattlesSwitchingKeysSwitchBackWhenPressedAgain)
{
    Start();
    const int item = ItemOf("mission");
    ASSERT_GE(item, 0);
    Click(Centre(MainMenuScreen->mItems[item]));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && State->Mode == ModeTactical; }, 900));
    auto* battle = GuiCast<GSTactical>(CurrentScreen);
    ASSERT_NE(battle, nullptr);
    TScene* scene = Scene();
    ASSERT_NE(scene, nullptr);
    // One own ship selected, as the manual panel and the device sections need; an enemy targeted, as
    // Insert needs.
    TShip* own = nullptr;
    TShip* enemy = nullptr;
    for (TShip* ship = scene->ActiveShips.First; ship; ship = ship->ListNext) {
        if (!own && battle->IsPlayerSide(ship))
            own = ship;
        if (!enemy && !battle->IsPlayerSide(ship) && ship->IsDetectedBy(scene->PlayerRaceIndex))
            enemy = ship;
    }
    ASSERT_NE(own, nullptr);
    ASSERT_NE(enemy, nullptr);
    battle->PickObject(enemy, false);
    battle->PickObject(own, false);
    Frames(1);
    ASSERT_EQ(scene->TargetShip, enemy);

    struct Case {
        const char* Name;
        uint32_t Code;
        std::function<int()> Shown;  // what the key switches: 0 before, something else after one press
    };
    const Case cases[] = {
        {"O, the objectives", 'O', [&] { return battle->ObjectivesOpen() ? 1 : 0; }},
        {"M, the manual panel", 'M', [&] { return HudState.OwnPanelState == 1 ? 1 : 0; }},
        {"R, the device sections", 'R', [&] { return HudState.OwnPanelState == 2 ? 1 : 0; }},
        {"Insert, the camera following the target", key::Insert, [&] { return scene->FollowedShip == enemy ? 1 : 0; }},
        {"Space, the pause", key::Space, [&] { return int(scene->Pause); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Shown(), 0);
        Key(c.Code);
        Frames(1);
        EXPECT_NE(c.Shown(), 0) << "the first press";
        Key(c.Code);
        Frames(1);
        EXPECT_EQ(c.Shown(), 0) << "the second press";
    }
}

}  // namespace
