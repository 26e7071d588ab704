// The loading picture of the running game: shown during the start-up, ended by the first frame
// update, shown again by ShowLoading and kept moving by the loaders' DrawScreen calls, one picture
// every ten draws and a present only when the picture changes. The presented screen is compared with
// a reference image that was looked at by eye.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "game/game.h"
#include "game/loading_animation.h"
#include "platform/gfx/gfx_image.h"
#include "screen_capture.h"
#include "support/png_image.h"
#include "support/test_paths.h"

TEST(LoadingPicture, ShowsDuringStartUpAndAdvancesEveryTenDraws)
{
    const auto previous = std::filesystem::current_path();
    const auto root = ulvax::test::ScratchDir("game_loading_picture");
    std::ofstream(root / "settings.ini") << "Display_Width=dword:320\nDisplay_Height=dword:240\nDisplay_Mode=dword:2\n";
    SetSettingsPath((root / "settings.ini").c_str());
    const auto pack = ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat";
    ASSERT_TRUE(std::filesystem::exists(pack));
    std::error_code ec;
    std::filesystem::create_hard_link(pack, root / "ulvax_00.dat", ec);
    if (ec)
        std::filesystem::copy_file(pack, root / "ulvax_00.dat");

    auto* game = new Game();
    ASSERT_TRUE(game->Init((root / "ulvax_dx9").c_str(), "starmap", "Ulvax", ""));
    GLoadingAnimation* loading = game->Loading;
    ASSERT_NE(loading, nullptr);
    // The start-up showed the picture and its loaders (textures, the universe's files) kept it moving.
    EXPECT_TRUE(loading->Active);
    EXPECT_GE(loading->Presented, 1);
    EXPECT_GT(loading->Total, 1u);

    // The first frame update ends it; DrawScreen then draws nothing.
    game->Update(0.0f);
    EXPECT_FALSE(loading->Active);
    const uint32_t total = loading->Total;
    game->DrawScreen();
    EXPECT_EQ(loading->Total, total);

    // ShowLoading draws and presents at once, restarts the count and the frame timer.
    game->DS->ResetTiming = false;
    game->ShowLoading(false);
    EXPECT_TRUE(loading->Active);
    EXPECT_EQ(loading->Count, 0u);
    EXPECT_EQ(loading->Total, total + 1);
    EXPECT_TRUE(game->DS->ResetTiming);

    // Draws until the picture number has just changed twice: every change presents once, the draws
    // in between present nothing.
    const int presented = loading->Presented;
    const int first = loading->Picture();
    int changes = 0;
    for (int i = 0; i < 40 && changes < 2; ++i) {
        const int before = loading->Picture();
        game->DrawScreen();
        if (loading->Picture() != before)
            ++changes;
    }
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(loading->Presented, presented + 2);
    EXPECT_EQ(loading->Picture(), (first + 2) % LoadingPictureCount);
    EXPECT_EQ(loading->Count, loading->Total - total - 1);

    // A loader called while a frame is being drawn (a texture the renderer meets first) draws nothing:
    // the frame is in its scene, and a second scene would be refused by the device.
    {
        const int before = loading->Presented;
        game->DS->BeginScene(false);
        for (int i = 0; i < LoadingPictureCount * 10; ++i)
            game->DrawScreen();
        EXPECT_TRUE(game->DS->InScene);
        game->DS->EndScene();
        EXPECT_EQ(loading->Presented, before);
    }

    // Drive the count to picture 3 and compare the screen: the picture in the top left corner on a
    // cleared screen.
    while (loading->Picture() != 3)
        game->DrawScreen();
    const ulvax::test::ArgbImage image = Screen(game->DS);
    ASSERT_EQ(image.Width, 320);
    const std::string result = ulvax::test::CompareWithReference(
        ulvax::test::SourceDir() / "tests/game/reference/loading_picture.png", image, 8, 0);
    EXPECT_TRUE(result.empty()) << result;

    game->Shutdown();
    EXPECT_EQ(game->Loading, nullptr);
    delete game;
    std::filesystem::current_path(previous);
    SetSettingsPath(nullptr);
    LogSetPath("");
    LogEnabled = false;
}
