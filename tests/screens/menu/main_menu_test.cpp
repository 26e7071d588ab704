// The main menu: its items are the universe's main-menu entries, each running its console line; the
// campaign words open their pop-ups over it, one at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/flow/console_commands.h"
#include "newgui/input/gui_event.h"
#include "newgui/windows/message_box.h"
#include "screens/menu/gsmp_menu.h"
#include "screens/popups/campaign_popups.h"
#include "screens/popups/gui_popup.h"
#include "script/text/debug_console.h"
#include "script/text/text_table.h"
#include "universe/entities/mission.h"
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
    // The campaign's first mission (the story's episode 1, mission 1), which the campaign words need.
    void CampaignBegins()
    {
        auto* first = new UMission(*U);
        first->Id = 11;
        first->StoryMission[0] = first->StoryMission[1] = 1;
        U->Missions[11] = first;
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
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {4, 4}, {6, 6}, {7, 6}};
    for (auto [entries, items] : cases) {
        SCOPED_TRACE(entries);
        U->MainMenu.clear();
        Entries(entries);
        Make();
        EXPECT_EQ(Items(), items);
        EXPECT_EQ(Menu->mItemCount, items);
        // The last item shown runs its own entry's line (the sixth slot included).
        if (items > 0) {
            Menu->mItems[items - 1]->OnClick();
            ASSERT_FALSE(Ran().empty());
            EXPECT_EQ(Ran().back(), std::to_string(items - 1));
        }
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

TEST_F(MainMenu, CampaignWordsOpenTheirPopupsOverTheMenu)
{
    CampaignBegins();
    U->MainMenu.push_back({"New", "startcampaign"});
    U->MainMenu.push_back({"Continue", "continuecampaign"});
    Make();
    const GuiTypeId kinds[2] = {StartCampaignPopup::TypeId(), ContinueCampaignPopup::TypeId()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Menu->OnMenuItem(i);
        ASSERT_NE(Menu->mPopup, nullptr);
        EXPECT_TRUE(Menu->mPopup->IsA(kinds[i]));
        EXPECT_TRUE(Menu->mPopup->IsOpen());
        EXPECT_FALSE(Menu->mItems[0]->IsVisible());
        // The pop-up draws and takes input above the menu's other widgets.
        EXPECT_EQ(Menu->mChildren->mHead, Menu->mPopup);
        // Escape goes to the pop-up, which cancels: the menu's items come back.
        EXPECT_TRUE(Menu->OnPress({}, 27, 0));
        EXPECT_EQ(Menu->mPopup, nullptr);
        EXPECT_TRUE(Menu->mItems[0]->IsVisible());
        EXPECT_TRUE(Menu->mItems[1]->IsVisible());
        EXPECT_TRUE(Menu->mButtons[0]->IsVisible());
        // The closed pop-up goes with the next update.
        Menu->OnUpdate(0.01f, true);
        EXPECT_EQ(Menu->mClosedPopup, nullptr);
    }
    // Escape without a pop-up is not the menu's.
    EXPECT_FALSE(Menu->OnPress({}, 27, 0));
    // A second word while a pop-up is open replaces it; the first is not lost.
    EXPECT_TRUE(DebugConsole::Execute("startcampaign"));
    GuiPopup* first = Menu->mPopup;
    EXPECT_TRUE(DebugConsole::Execute("continuecampaign"));
    EXPECT_NE(Menu->mPopup, first);
    EXPECT_EQ(Menu->mClosedPopup, first);
    EXPECT_FALSE(first->IsOpen());
    // Without the main menu the words do nothing.
    Menu.reset();
    EXPECT_TRUE(DebugConsole::Execute("startcampaign"));
    EXPECT_TRUE(DebugConsole::Execute("startmodmission"));
}

TEST_F(MainMenu, APopupClosedByItsCloseButtonGivesTheMenuItsItemsBack)
{
    CampaignBegins();
    U->MainMenu.push_back({"New", "startcampaign"});
    U->MainMenu.push_back({"Continue", "continuecampaign"});
    Make();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Menu->OnMenuItem(i);
        ASSERT_NE(Menu->mPopup, nullptr);
        EXPECT_FALSE(Menu->mItems[1]->IsVisible());
        auto* close = GuiCast<PopupCloseButton>(Menu->mPopup->mChildren->FindByName("CloseBtn"));
        ASSERT_NE(close, nullptr);
        close->OnClick();
        EXPECT_FALSE(Menu->mPopup && Menu->mPopup->IsOpen());
        // The next frame drops it: both items and both main buttons are back, and the frame after
        // that deletes it.
        Menu->OnUpdate(0.01f, true);
        EXPECT_EQ(Menu->mPopup, nullptr);
        EXPECT_TRUE(Menu->mItems[0]->IsVisible());
        EXPECT_TRUE(Menu->mItems[1]->IsVisible());
        EXPECT_TRUE(Menu->mButtons[0]->IsVisible());
        EXPECT_TRUE(Menu->mButtons[2]->IsVisible());
        Menu->OnUpdate(0.01f, true);
        EXPECT_EQ(Menu->mClosedPopup, nullptr);
    }
}

TEST_F(MainMenu, AModificationListsItsMissionsAndTheFirstItemWaitsForAChoice)
{
    U->MainMenu.push_back({"Start", "startmodmission"});
    U->MainMenu.push_back({"Quit", "closeapp"});
    Make();
    ASSERT_NE(Menu->mMissionPanel, nullptr);
    EXPECT_FALSE(Menu->mItems[0]->IsVisible());
    EXPECT_TRUE(Menu->mItems[1]->IsVisible());
    // An empty universe lists no mission; a row the menu did not make is not taken.
    EXPECT_EQ(Menu->mMissionPanel->mList->Count(), 0);
    auto* row = new ModMissionItem(Menu.get(), "Drill", 3);
    Menu->mMissionPanel->mList->AddItem(row);
    row->OnPress(GuiButtonLeft, 0);
    EXPECT_EQ(Menu->mMissionPanel->mSelected, row);
    EXPECT_TRUE(Menu->mItems[0]->IsVisible());
}

TEST_F(MainMenu, EntryOfAnEmptyListIsNone)
{
    EXPECT_EQ(GSMP_Menu::EntryOf(0), nullptr);
    Entries(2);
    EXPECT_EQ(GSMP_Menu::EntryOf(-1), nullptr);
    EXPECT_EQ(GSMP_Menu::EntryOf(5), &U->MainMenu[1]);
}

}  // namespace
