// The game's start-up inside the application's: the cursor exists only with a visible window, the
// save folder is made, the text printers have their font, the default colours and the universe's
// definitions are read from the data set, and the application ends up active.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "astron/intro/intro.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "engine/scene/env_cube_map.h"
#include "engine/scene/shadow_map.h"
#include "game/flow/real_views.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "gui/text_printer.h"
#include "platform/system/key_codes.h"
#include "platform/system/settings_store.h"
#include "platform/window/window_message.h"
#include "support/test_paths.h"
#include "universe/definitions/ship_class.h"
#include "universe/universe.h"

TEST(GameStartup, DedicatedServerHasNoCursorAndTheWindowedGameHasOne)
{
    struct Case {
        const char* line;
        bool cursor;
    };
    const Case cases[] = {{"dedicated", false}, {"", true}};
    const auto previous = std::filesystem::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto root = ulvax::test::ScratchDir("game_startup");
        std::ofstream(root / "settings.ini")
            << "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n";
        SetSettingsPath((root / "settings.ini").c_str());
        // The data set beside the game: every start-up reads the universe's definition files from it
        // (the game's end empties the named constants they define). The full build makes it.
        const auto pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
        ASSERT_TRUE(std::filesystem::exists(pack));
        std::error_code ec;
        std::filesystem::create_hard_link(pack, root / "ulvax_00.dat", ec);
        if (ec)
            std::filesystem::copy_file(pack, root / "ulvax_00.dat");
        DefaultColors[78][3] = 0;
        auto* game = new Game();
        ASSERT_TRUE(game->Init((root / "ulvax_dx9").c_str(), c.line, "Ulvax", ""));
        EXPECT_EQ(TheGame, game);
        EXPECT_TRUE(game->Initialized);
        EXPECT_EQ(game->Cursor != nullptr, c.cursor);
        EXPECT_EQ(game->Activity, 2);
        ASSERT_NE(game->Printer, nullptr);
        ASSERT_NE(game->StatsPrinter, nullptr);
        EXPECT_EQ(game->Printer->FontCount(), 1);
        EXPECT_EQ(game->StatsPrinter->FontCount(), 1);
        EXPECT_GT(DefaultColors[78][3], 0.0f);  // the orbit rings' colour of the data set
        ASSERT_NE(TheUniverse, nullptr);
        EXPECT_NE(TheUniverse->Race(1), nullptr);
        // The shared maps exist where the adapter can draw them.
        EXPECT_EQ(EnvCubeMap::Shared != nullptr, game->DS->BumpMapping);
        if (!game->DS->ShadowMaps) {
            EXPECT_EQ(SShadowMap::Shared, nullptr);
        }
        // The windowed game's normal start plays the intro; Escape skips it (frames then step 0.1 s
        // without being drawn) and its end clears the skipping again. The video after it is missing
        // from the data set, so the main menu follows at once. The dedicated server waits in the
        // start-server menus.
        ASSERT_NE(TheGameState, nullptr);
        ASSERT_EQ(TheGameState->Intro != nullptr, c.cursor);
        if (TheGameState->Intro) {
            EXPECT_EQ(TheGameState->State, StateIntro);
            EXPECT_EQ(TheGameState->Mode, ModeMovie);
            game->Update(0.01f);
            EXPECT_TRUE(game->CursorHidden) << "no pointer over the intro";
            EXPECT_EQ(IntroOf(TheGameState->Intro)->Owner, game->Fx)
                << "the intro plays its music and flashes through the engine";
            EXPECT_TRUE(game->OnWindowMessage(msg::KeyDown, key::Escape, 0));
            EXPECT_TRUE(game->Skipping);
            for (int frame = 0; frame < 600 && TheGameState->Intro; ++frame)
                game->Update(0.1f);
            EXPECT_EQ(TheGameState->Intro, nullptr) << "the intro ends within its 54 seconds";
            EXPECT_FALSE(game->Skipping);
            EXPECT_EQ(TheGameState->State, StateMenus);
            EXPECT_EQ(TheGameState->Mode, ModeMainMenu);
            EXPECT_FALSE(game->CursorHidden);
            EXPECT_EQ(TheGameState->Video, nullptr);
        } else {
            EXPECT_EQ(TheGameState->State, StateNetMenus);
        }
        // The save folder lies in the player's data folder; the normal start leaves the universe as
        // loaded there as "____initial".
        EXPECT_EQ(std::string(game->SaveRoot), platform::DefaultDataFolder() + "save\\");
        EXPECT_TRUE(std::filesystem::is_directory(platform::DefaultDataFolder() + "save"));
        if (c.cursor) {
            EXPECT_TRUE(std::filesystem::exists(platform::DefaultDataFolder() + "save/____initial.sav"));
        }
        game->Shutdown();
        EXPECT_EQ(EnvCubeMap::Shared, nullptr);
        EXPECT_EQ(SShadowMap::Shared, nullptr);
        EXPECT_EQ(game->Cursor, nullptr);
        EXPECT_EQ(game->Printer, nullptr);
        delete game;
        EXPECT_EQ(TheGame, nullptr);
        std::filesystem::current_path(previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
}

// The universe goes before the drawing device at the game's end: a ship class's icon texture is
// released while its device still stands.
TEST(GameStartup, TheUniverseGoesBeforeTheDeviceThatHoldsItsIcons)
{
    const auto previous = std::filesystem::current_path();
    const auto root = ulvax::test::ScratchDir("game_startup_icons");
    std::ofstream(root / "settings.ini") << "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n";
    SetSettingsPath((root / "settings.ini").c_str());
    const auto pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
    ASSERT_TRUE(std::filesystem::exists(pack));
    std::error_code ec;
    std::filesystem::create_hard_link(pack, root / "ulvax_00.dat", ec);
    if (ec)
        std::filesystem::copy_file(pack, root / "ulvax_00.dat");
    auto* game = new Game();
    ASSERT_TRUE(game->Init((root / "ulvax_dx9").c_str(), "nothing.else", "Ulvax", ""));
    ASSERT_NE(TheUniverse, nullptr);
    UShipClass* shipClass = TheUniverse->ShipClass(2);
    ASSERT_NE(shipClass, nullptr);
    if (!shipClass->GUIIcon)
        shipClass->GUIIcon = game->DS->GetTexture("fx\\expring");  // the class's own reference
    ASSERT_NE(shipClass->GUIIcon, nullptr);
    game->Shutdown();
    EXPECT_EQ(TheUniverse, nullptr);
    delete game;
    std::filesystem::current_path(previous);
    SetSettingsPath(nullptr);
    LogSetPath("");
    LogEnabled = false;
}
