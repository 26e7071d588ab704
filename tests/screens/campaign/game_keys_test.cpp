// The game's keys through the program's own flow and screens, pressed as the window delivers them: the
// in-game menu opens only over a game in play (Escape on the main menu opens nothing and nothing can
// be saved there), Ctrl+F11 shows and takes away the statistics line, and a key pressed in the frames
// right after a click, a load or a briefing's end reaches the screen that is up when it arrives.
#include <filesystem>
#include <string>
#include <vector>

#include "campaign_fixture.h"
#include "gui/text_printer.h"
#include "hud/screen/gs_tactical.h"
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

}  // namespace
