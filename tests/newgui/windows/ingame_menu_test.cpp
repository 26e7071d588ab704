// The in-game menu: its layout, the commands a screen offers, clicks handing commands to the screen,
// Escape and "resume" closing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newgui/gui_fixture.h"
#include "newgui/screen/gs_common.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/windows/ingame_menu.h"

namespace {

class MenuScreen : public GSCommon {
public:
    MenuScreen() : GSCommon(nullptr, "menu")
    {
        mWidth = 800;
        mHeight = 600;
    }
    bool IsCommandAvailable(const char* command) override { return Refused != command; }
    void OnMenuCommand(const char* command) override
    {
        Commands.emplace_back(command);
        GSCommon::OnMenuCommand(command);
    }
    void RestoreDialog() override { ++Restored; }

    std::string Refused;
    std::vector<std::string> Commands;
    int Restored = 0;
};

class IngameMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen = new MenuScreen;
        Screen->Show();
        Screen->SetCursor(0);
        // The menu is made with the screen's size at construction: make it again at 800 x 600.
        delete Screen->mIngameMenu;
        Screen->mIngameMenu = new IngameMenuWnd(Screen, IngameMenuCommands, Screen);
        Menu = Screen->mIngameMenu;
    }
    void TearDown() override
    {
        delete Screen;
        EXPECT_EQ(CurrentScreen, nullptr);
    }
    void Send(const GuiEvent& e) { Screen->HandleEvent(e); }
    void Key(uint32_t code)
    {
        GuiEvent e;
        e.InitPress(code, 0);
        Send(e);
    }
    void Click(const GuiWidget* w)
    {
        GuiEvent e;
        e.InitMouseMove({(w->mAbsRect.Left + w->mAbsRect.Right) / 2, (w->mAbsRect.Top + w->mAbsRect.Bottom) / 2}, 0);
        Send(e);
        e.InitPress(1, 1);
        Send(e);
        e.InitRelease(1, 0);
        Send(e);
    }

    MenuScreen* Screen = nullptr;
    IngameMenuWnd* Menu = nullptr;
};

TEST_F(IngameMenuTest, SixCommandsMakeACentredColumnInsideItsFrame)
{
    ASSERT_EQ(Menu->mCount, 6);
    ASSERT_EQ(Menu->mButtons.size(), 6u);
    const GuiRect first = Menu->mButtons[0]->mAbsRect;
    const float h = first.Bottom - first.Top, w = first.Right - first.Left;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Menu->mButtons[i]->mAbsRect.Top, first.Top + i * (h + 10)) << i;
        EXPECT_EQ(Menu->mButtons[i]->mAbsRect.Left, 400 - w / 2) << i;
    }
    // No frame textures here: the frame is the column and 32 pixels of border.
    EXPECT_EQ(Menu->mFrameBox.Bottom - Menu->mFrameBox.Top, 6 * h + 50 + 32);
    EXPECT_EQ(Menu->mFrameBox.Right - Menu->mFrameBox.Left, w + 32);
    EXPECT_EQ((Menu->mFrameBox.Top + Menu->mFrameBox.Bottom) / 2, 300);
    EXPECT_EQ(Menu->mOpenState, GuiClosed);
}

TEST_F(IngameMenuTest, EscapeOpensThroughTheGameViewAndClosesTheMenuRestoringTheDialog)
{
    ASSERT_TRUE(Screen->GameView()->OpenIngameMenu());
    EXPECT_EQ(Menu->mOpenState, GuiOpen);
    Key(27);
    EXPECT_EQ(Menu->mOpenState, GuiClosed);
    EXPECT_EQ(Screen->Restored, 1);
    // "Resume" in any case closes it too; on a closed menu it does nothing.
    Screen->OpenIngameMenu();
    Screen->OnMenuCommand("Resume");
    EXPECT_EQ(Menu->mOpenState, GuiClosed);
    EXPECT_EQ(Screen->Restored, 2);
    Menu->Resume();
    EXPECT_EQ(Screen->Restored, 2);
}

TEST_F(IngameMenuTest, ClicksHandTheCommandToTheScreenAndARefusedCommandIsDimmedInPlace)
{
    Screen->Refused = "savegame";
    Screen->OpenIngameMenu();
    EXPECT_FALSE(Menu->mButtons[1]->IsVisible());
    const GuiRect saveRect = Menu->mButtons[1]->mAbsRect;
    Click(Menu->mButtons[1]);
    EXPECT_TRUE(Screen->Commands.empty());
    EXPECT_EQ(Menu->mButtons[1]->mAbsRect.Top, saveRect.Top);
    EXPECT_EQ(Menu->mButtons[1]->mStates[0].mFrameColour, 0x80FFFFFFu);

    // Without a game, the commands that switch modes or ask first do nothing; the menu stays open.
    for (int i : {2, 3, 4, 5})
        Click(Menu->mButtons[i]);
    EXPECT_EQ(Screen->Commands, (std::vector<std::string>{"loadgame", "restartmission", "options", "mainmenu"}));
    EXPECT_EQ(Menu->mOpenState, GuiOpen);
    Screen->OnMenuCommand("unknown");
    EXPECT_EQ(Menu->mOpenState, GuiOpen);
    Click(Menu->mButtons[0]);
    EXPECT_EQ(Screen->Commands.back(), "resume");
    EXPECT_EQ(Menu->mOpenState, GuiClosed);
}

}  // namespace
