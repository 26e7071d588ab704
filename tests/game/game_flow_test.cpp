// The game's flow end to end on the data set: "/c mission NAME" flies from the galaxy map into the
// mission's system and into its battle, quitting the battle ends the mission and leads to the
// debriefing; a console line that names no mission is refused; the modal loop runs frames until a
// message box answers, and posted texts wait in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "astron/views/system_scene.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/app/game_screen.h"
#include "game/flow/real_views.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "platform/audio/wave_capture.h"
#include "platform/system/key_codes.h"
#include "platform/window/window_message.h"
#include "screen_capture.h"
#include "support/test_paths.h"
#include "universe/campaign/story.h"
#include "universe/entities/entity.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

class GameFlow : public testing::Test {
protected:
    Game* StartGame(const char* commandLine, const char* briefing = nullptr)
    {
        wavecap::Enable();
        Previous = std::filesystem::current_path();
        Root = ulvax::test::ScratchDir(std::string("game_flow_") +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
        // A loose briefing file beside the pack (loose files override packed ones).
        if (briefing) {
            std::filesystem::create_directories(Root / "universe" / "story" / "briefings");
            std::ofstream(Root / "universe" / "story" / "briefings" / (std::string(briefing) + ".brief"))
                << "System \"sys_kessarine\"\nWait 1\n";
        }
        std::error_code ec;
        std::filesystem::create_hard_link(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat", ec);
        if (ec)
            std::filesystem::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat");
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
        std::filesystem::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
    std::string Log() const
    {
        std::ifstream in(Root / "ulvax_dx9.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Frames of 0.1 s (each drawn every tenth frame) until the State is the given one, at most 600.
    bool RunUntil(int32_t state)
    {
        for (int frame = 0; frame < 600; ++frame) {
            if (TheGameState->State == state)
                return true;
            game->Update(0.1f);
            if (frame % 10 == 0)
                game->RenderFrame();
        }
        return TheGameState->State == state;
    }

    Game* game = nullptr;
    std::filesystem::path Root, Previous;
};

}  // namespace

TEST_F(GameFlow, AConsoleMissionFliesIntoItsBattleAndQuittingEndsIt)
{
    StartGame("/c mission gunnery_drill");
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_NE(TheUniverse, nullptr);
    const int32_t slot = TheUniverse->FindMissionByName("gunnery_drill");
    ASSERT_GT(slot, 0);
    UEntity* place = TheUniverse->FindObjectByName("Bastion Kest");
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(TheGameState->ViewTarget, place) << "the views fly to the mission's place";
    EXPECT_TRUE(TheGameState->EnterOnArrival);

    // Escape while the battle's opening runs (a scene exists, its mode has not come yet) skips it;
    // a second Escape changes nothing, and the battle's mode ends the skipping.
    for (int frame = 0; frame < 600 && !TheGameState->Battle; ++frame)
        game->Update(0.1f);
    ASSERT_NE(TheGameState->Battle, nullptr);
    ASSERT_NE(TheGameState->Mode, ModeTactical);
    EXPECT_TRUE(game->OnWindowMessage(msg::KeyDown, key::Escape, 0));
    EXPECT_TRUE(game->Skipping);
    EXPECT_TRUE(game->OnWindowMessage(msg::KeyDown, key::Escape, 0));
    EXPECT_TRUE(game->Skipping);

    ASSERT_TRUE(RunUntil(StateBattle)) << "State " << TheGameState->State;
    EXPECT_FALSE(game->Skipping);
    ASSERT_NE(TheGameState->Battle, nullptr);
    EXPECT_EQ(TheGameState->SceneNumber, slot);
    EXPECT_EQ(TheGameState->SceneObjects.front(), place);
    ASSERT_NE(TheUniverse->ActiveMission, nullptr);
    EXPECT_EQ(TheUniverse->ActiveMission->Name, "gunnery_drill");
    EXPECT_EQ(TheGameState->Mode, ModeTactical);
    ASSERT_NE(TheUniverse->Story, nullptr);
    EXPECT_EQ(TheUniverse->Story->State, StoryInMission);
    for (int frame = 0; frame < 10; ++frame)
        game->Update(0.1f);
    game->RenderFrame();

    // Quitting flies out of the battle, ends the scene and the mission, and opens the debriefing.
    TheGameState->QuitMission();
    ASSERT_TRUE(RunUntil(StateSystem)) << "State " << TheGameState->State;
    EXPECT_EQ(TheGameState->Battle, nullptr);
    EXPECT_EQ(TheUniverse->ActiveMission, nullptr);
    EXPECT_EQ(TheGameState->Mode, ModeDebriefing);
    const std::string log = Log();
    EXPECT_NE(log.find("The screen 3 of mode 3 does not exist yet"), std::string::npos) << log;
    EXPECT_NE(log.find("The screen 4 of mode 4 does not exist yet"), std::string::npos) << log;
}

// After a battle the star-system view is seen from its own camera again. The battle draws the view
// from its own eye; the view kept that eye afterwards, so that the sky around the camera was seen from
// outside, as a huge ball. The frame after the battle shows the system under its sky (looked at by
// eye; before the change it showed the ball).
TEST_F(GameFlow, AfterABattleTheSystemViewIsSeenFromItsOwnCameraAgain)
{
    SeedRandom(20);
    StartGame("/c mission gunnery_drill");
    ASSERT_NE(TheGameState, nullptr);
    ASSERT_TRUE(RunUntil(StateBattle)) << "State " << TheGameState->State;
    ASystemScene* view = SceneOf(TheGameState->SystemView);
    ASSERT_NE(view, nullptr);
    for (int frame = 0; frame < 10; ++frame)
        game->Update(0.1f);
    game->RenderFrame();
    EXPECT_TRUE(view->ExternalView) << "the battle draws the view from its eye";

    TheGameState->QuitMission();
    ASSERT_TRUE(RunUntil(StateSystem)) << "State " << TheGameState->State;
    ASSERT_EQ(SceneOf(TheGameState->SystemView), view);
    EXPECT_FALSE(view->ExternalView);
    for (int frame = 0; frame < 30; ++frame)
        game->Update(0.1f);
    Matrix own;
    view->Camera.GetViewMatrix(own);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(view->View.m[row][column], own.m[row][column]) << row << ", " << column;
    // The view alone (the debriefing has no screen here, and the frame between modes is dark).
    DSpace* ds = game->DS;
    ds->Device->Clear(0, nullptr, gfx::ClearFlags::Target | gfx::ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    ds->BeginScene(false);
    TheGameState->SystemView->Render();
    ds->EndScene();
    const ulvax::test::ArgbImage image = Screen(ds);
    ASSERT_EQ(image.Width, 320);
    const std::string result = ulvax::test::CompareWithReference(
        ulvax::test::SourceDir() / "tests/game/reference/system_after_battle.png", image, 24, 800);
    EXPECT_TRUE(result.empty()) << result;
}

TEST_F(GameFlow, AConsoleMissionWithABriefingPlaysItBeforeItsBattle)
{
    StartGame("/c mission gunnery_drill", "drill_intro");
    ASSERT_NE(TheGameState, nullptr);
    EXPECT_EQ(TheGameState->State, StateBriefing);
    EXPECT_NE(TheGameState->Briefing, nullptr);
    EXPECT_EQ(TheGameState->ViewTarget, nullptr) << "no flight while the briefing plays";
    ASSERT_TRUE(RunUntil(StateBattle)) << "State " << TheGameState->State;
    EXPECT_EQ(TheGameState->Briefing, nullptr);
    ASSERT_NE(TheUniverse->ActiveMission, nullptr);
    EXPECT_EQ(TheUniverse->ActiveMission->Name, "gunnery_drill");
}

TEST_F(GameFlow, AConsoleLineThatNamesNoMissionIsRefused)
{
    StartGame("/c mission 300");
    ASSERT_NE(TheGameState, nullptr);
    EXPECT_EQ(TheGameState->State, StateGalaxy);
    EXPECT_EQ(TheGameState->ViewTarget, nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("Invalid mission ID"), std::string::npos) << log;
}

namespace {

// A common screen whose message box answers with 7 after three frames.
struct BoxScreen final : GameScreen {
    int Frames = -1;
    std::string Text;
    std::string Hidden;
    bool OnHiddenCommand(const char* text) override
    {
        Hidden = text;
        return true;
    }
    void Update(float) override
    {
        if (Frames > 0 && --Frames == 0)
            TheGame->EndModal(7);
    }
    void Draw() override { }
    bool OnWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
    void Close() override { }
    bool ShowMessageBox(const char* text, int) override
    {
        Text = text;
        Frames = 3;
        return true;
    }
};

struct BoxFactory final : ScreenFactory {
    BoxScreen Box;
    GameScreen* CreateScreen(int) override { return nullptr; }
    GameScreen* CreateNamedScreen(const char*) override { return nullptr; }
    GameScreen* CurrentScreen() override { return &Box; }
};

}  // namespace

TEST_F(GameFlow, TheModalLoopRunsFramesUntilTheMessageBoxAnswers)
{
    StartGame("starmap");
    BoxFactory factory;
    SetScreenFactory(&factory);
    EXPECT_EQ(game->ShowModalText("Carry on?", 2), 7);
    EXPECT_EQ(factory.Box.Text, "Carry on?");
    EXPECT_EQ(game->ModalDepth, 0);

    // A text posted to the window waits in the box too.
    const char* posted = "The session is full";
    EXPECT_FALSE(game->OnWindowMessage(msg::User, 0, int64_t(reinterpret_cast<intptr_t>(posted))));
    EXPECT_EQ(factory.Box.Text, posted);

    // The text of a key capture goes to the current screen's hidden command.
    EXPECT_TRUE(game->OnKeyText("IP"));
    EXPECT_EQ(factory.Box.Hidden, "IP");

    // Without a screen to show it the text goes to the log and nothing waits.
    SetScreenFactory(nullptr);
    EXPECT_EQ(game->ShowModalText("Nobody sees this", 0), -1);
    EXPECT_NE(Log().find("Message: Nobody sees this"), std::string::npos);

    // The quit path inside a modal loop ends the loop first, then the window.
    SetScreenFactory(&factory);
    factory.Box.Frames = -1;
    game->Quit();
    EXPECT_EQ(game->RunModal(), 0);
    EXPECT_TRUE(game->QuitRequested);
}
