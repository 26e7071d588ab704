// The main menu: its items are the universe's main-menu entries, each running its console line;
// the campaign words whose pop-ups are not built leave the menu as it was and say so.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/flow/console_commands.h"
#include "newgui/input/gui_event.h"
#include "newgui/windows/message_box.h"
#include "screens/menu/gsmp_menu.h"
#include "script/text/debug_console.h"
#include "script/text/text_table.h"
#include "universe/universe.h"

namespace {

std::vector<std::string>& Ran()
{
    static std::vector<std::string> lines;
    return lines;
}

ConsoleResult Probe(ConsoleLine& line)
{
    Ran().push_back(line.NextWord());
    return ConsoleResult::EndOk;
}

class NoModifiers : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ran().clear();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        DebugConsole::Register("probe", Probe);
        // The game registers its console words; the menu gives them its commands, in either order.
        RegisterMenuConsoleCommands();
        RegisterConsoleCommands();
    }
    void TearDown() override
    {
        Menu.reset();
        EXPECT_EQ(MainMenuScreen, nullptr);
        TheUniverse = nullptr;
    }
    void Entries(int n)
    {
        for (int i = 0; i < n; ++i)
            U->MainMenu.push_back({"Item " + std::to_string(i), " probe " + std::to_string(i)});
    }
    GSMP_Menu& Make()
    {
        Menu = std::make_unique<GSMP_Menu>(&Queue);
        Menu->Activate(false);
        return *Menu;
    }
    int Items() const
    {
        int n = 0;
        for (MenuItemButton* item : Menu->mItems)
            n += item ? 1 : 0;
        return n;
    }

    NoModifiers Queue;
    std::unique_ptr<Universe> U;
    std::unique_ptr<GSMP_Menu> Menu;
};

TEST_F(MainMenu, ItemsAreTheEntries)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {4, 4}, {7, 5}};
    for (auto [entries, items] : cases) {
        SCOPED_TRACE(entries);
        U->MainMenu.clear();
        Entries(entries);
        Make();
        EXPECT_EQ(Items(), items);
        EXPECT_EQ(Menu->mItemCount, items);
        // The title and both main buttons are there in every case.
        EXPECT_NE(Menu->mTitle, nullptr);
        EXPECT_NE(Menu->mButtons[0], nullptr);
        EXPECT_NE(Menu->mButtons[2], nullptr);
        EXPECT_EQ(CurrentMenuScreen, Menu.get());
        Menu.reset();
        EXPECT_EQ(CurrentMenuScreen, nullptr);
    }
}

TEST_F(MainMenu, AnItemRunsItsConsoleLine)
{
    Entries(3);
    Make();
    Menu->OnMenuItem(1);
    // Past the end of the list the last entry is taken.
    Menu->OnMenuItem(9);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"1", "2"}));
    // A click on the item does the same.
    MenuItemButton* item = Menu->mItems[0];
    ASSERT_NE(item, nullptr);
    const GuiPoint centre{(item->mAbsRect.Left + item->mAbsRect.Right) / 2,
                          (item->mAbsRect.Top + item->mAbsRect.Bottom) / 2};
    GuiEvent e;
    e.InitMouseMove(centre, 0);
    Menu->HandleEvent(e);
    e.InitPress(GuiButtonLeft, GuiModLeft);
    Menu->HandleEvent(e);
    e.InitRelease(GuiButtonLeft, 0);
    Menu->HandleEvent(e);
    EXPECT_EQ(Ran().back(), "0");
}

TEST_F(MainMenu, CampaignWordsLeaveTheMenuAsItWasAndSaySo)
{
    U->MainMenu.push_back({"New", "startcampaign"});
    Make();
    MessageBoxWnd* box = Menu->mMessageBox;
    ASSERT_NE(box, nullptr);
    for (const char* word : {"startcampaign", "continuecampaign", "startmodmission"}) {
        SCOPED_TRACE(word);
        box->Finish(MsgBoxOK);
        ASSERT_NE(box->mOpenState, GuiOpen);
        if (std::string(word) == "startcampaign")
            Menu->OnMenuItem(0);
        else
            EXPECT_TRUE(DebugConsole::Execute(word));
        EXPECT_EQ(MainMenuScreen, Menu.get());
        EXPECT_TRUE(Menu->mItems[0]->IsVisible());
        EXPECT_EQ(box->mOpenState, GuiOpen);
        EXPECT_STREQ(box->mText.Text(), TextTable.Find("msg_campaign_notavailable"));
    }
    // Without the main menu the words do nothing.
    Menu.reset();
    EXPECT_TRUE(DebugConsole::Execute("startcampaign"));
}

TEST_F(MainMenu, EntryOfAnEmptyListIsNone)
{
    EXPECT_EQ(GSMP_Menu::EntryOf(0), nullptr);
    Entries(2);
    EXPECT_EQ(GSMP_Menu::EntryOf(-1), nullptr);
    EXPECT_EQ(GSMP_Menu::EntryOf(5), &U->MainMenu[1]);
}

}  // namespace
