// The game's start-up inside the application's: the cursor exists only with a visible window, the
// save folder is made, and the application ends up active.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/game.h"
#include "support/test_paths.h"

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
        auto* game = new Game();
        ASSERT_TRUE(game->Init((root / "ulvax_dx9").c_str(), c.line, "Ulvax", ""));
        EXPECT_EQ(TheGame, game);
        EXPECT_TRUE(game->Initialized);
        EXPECT_EQ(game->Cursor != nullptr, c.cursor);
        EXPECT_EQ(game->Activity, 2);
        EXPECT_TRUE(std::filesystem::is_directory(root / "save"));
        EXPECT_EQ(std::string(game->SaveRoot), std::string(game->AppFolder) + "save\\");
        game->Shutdown();
        EXPECT_EQ(game->Cursor, nullptr);
        delete game;
        EXPECT_EQ(TheGame, nullptr);
        std::filesystem::current_path(previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
}
