#pragma once
// The program's own game with its screens, started in a scratch folder of the suite's own on the data
// pack with "/c mission ember_clash" (or another mission or start line) at 640 x 480 (or another size),
// and shut down after the test: the base of the tests that play the data set's battle mission
// in-process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "platform/system/settings_store.h"
#include "screens/factory/screen_factory.h"
#include "support/test_paths.h"
#include "tactical/scene/tscene.h"

class BattleGameTest : public testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        Previous = fs::current_path();
        Root = ulvax::test::ScratchDir(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
        setenv("XDG_DATA_HOME", (Root / "data-home").c_str(), 1);
        std::error_code ec;
        fs::create_hard_link(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat", ec);
        if (ec)
            fs::copy_file(ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat", Root / "ulvax_00.dat");
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:" << Width << "\nDisplay_Height=dword:" << Height << "\nDisplay_Mode=dword:2\n";
        SetSettingsPath((Root / "settings.ini").c_str());
        // Loose files beside the pack are read before its entries (a test's own mission, say).
        for (const auto& [path, text] : LooseFiles) {
            fs::create_directories((Root / path).parent_path());
            std::ofstream(Root / path) << text;
        }
        RegisterProgramScreens();
        game = new Game();
        const std::string line = StartLine ? StartLine : std::string("/c mission ") + Mission;
        ASSERT_TRUE(game->Init((Root / "ulvax_dx9").c_str(), line.c_str(), "Ulvax", ""));
    }
    void TearDown() override
    {
        if (game) {
            game->Shutdown();
            delete game;
            game = nullptr;
        }
        SetScreenFactory(nullptr);
        std::filesystem::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
    // The menu and the briefing run (steps of 0.1 s) from the seed until the battle shows.
    void EnterBattle(uint32_t seed)
    {
        SeedRandom(seed);
        for (int frame = 0; frame < 900 && TheGameState->State != StateBattle; ++frame)
            game->Update(0.1f);
        ASSERT_EQ(TheGameState->State, StateBattle);
        ASSERT_NE(Scene(), nullptr);
    }
    // The battle's scene while the game shows one.
    static TScene* Scene()
    {
        return TheGameState && TheGameState->Battle ? TheGameState->Battle->TacticalScene() : nullptr;
    }

    std::filesystem::path Previous, Root;
    Game* game = nullptr;
    // The mission the game starts with (a derived fixture names another in its constructor).
    const char* Mission = "ember_clash";
    // Another start command line instead of the mission's (a derived fixture sets it in its constructor).
    const char* StartLine = nullptr;
    // The window's size (a derived fixture that plays through the HUD's panels sets a larger one in its
    // constructor: at 640 x 480 the lists scroll and the panels overlap).
    int Width = 640, Height = 480;
    // Files placed in the game's folder before it starts: the path below it and the text.
    std::vector<std::pair<std::string, std::string>> LooseFiles;
};
