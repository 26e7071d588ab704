// Every button takes a click anywhere on its face: the campaign is walked through its screens on the
// data set, whose pictures size the buttons (the main menu and its new-campaign pop-up, the load
// screen, the star map and its diary, the fleet screen's pages with a refit pending, the galaxy, the
// battle with its in-game menu, options and save screens, and the debriefing's tabs), and on each the
// pointer is put on every offered button's corners and middle: the screen must find that button
// there, which it does only inside the rectangles of all its parents.
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "astron/views/galaxy_map.h"
#include "campaign_fixture.h"
#include "screens/galaxy/gs_galaxy.h"
#include "support/button_faces.h"
#include "universe/entities/entity.h"

using campaign_test::CampaignRun;

namespace {

// The screen size of the run: the game's default and a larger one. (At 800 x 600 the fleet screen's
// page buttons and the battle's panels overlap, as the README says.)
class ButtonFaces : public CampaignRun, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override
    {
        CampaignRun::SetUp();
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:" << GetParam().first << "\nDisplay_Height=dword:" << GetParam().second
            << "\nDisplay_Mode=dword:2\n";
    }
    // The current screen laid out and updated; the faults of its buttons kept under the name.
    void Sweep(const std::string& where)
    {
        game->Update(0.1f);
        GSBase* screen = CurrentScreen;
        ASSERT_NE(screen, nullptr) << where;
        screen->PrepareFrame();
        Buttons += ulvax::test::OfferedButtons(*screen).size();
        const std::string faults = ulvax::test::UnreachableButtonFaces(*screen);
        if (!faults.empty())
            Faults += "\n" + where + ":" + faults;
        Walked.insert(where);
    }

    std::string Faults;
    std::set<std::string> Walked;
    size_t Buttons = 0;
};

}  // namespace

TEST_P(ButtonFaces, EveryButtonOfEveryCampaignScreenTakesAClickAnywhereOnItsFace)
{
    Start();
    Sweep("main menu");
    MainMenuScreen->OnMenuItem(ItemOf("startcampaign"));
    Sweep("new campaign");
    EXPECT_TRUE(MainMenuScreen->OnPress({}, 27, 0));
    MainMenuScreen->OnMenuItem(ItemOf("loadgame"));
    Sweep("load screen");
    CurrentScreen->OnPress({}, 27, 0);

    PlayFirstMission();
    if (HasFatalFailure())
        return;
    SkipBriefing();
    if (HasFatalFailure())
        return;
    auto* map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    Sweep("star map");
    map->SetListView(map->mListView == 0 ? 1 : 0);
    Sweep("star map, the other list");
    map->OnPress({}, 'D', 0);
    Sweep("diary");
    map->OnPress({}, 'D', 0);

    // The fleet screen: the captain page, the configuration in both modes, and a refit pending (Accept
    // and Undo shown).
    map->mCmdBar->OnCommand(5);
    auto* fleet = GuiCast<GSFleet>(CurrentScreen);
    ASSERT_NE(fleet, nullptr);
    fleet->SetPage(0);
    Sweep("fleet: captain");
    fleet->SetPage(1);
    Sweep("fleet: configuration, devices");
    fleet->mSlots->SetMode(1);
    Sweep("fleet: configuration, squadrons");
    fleet->mSlots->SetMode(0);
    fleet->mSlots->MarkChanged();
    ASSERT_EQ(fleet->mSlots->mSlotPanel->mButtons[2]->mOpenState, GuiOpen);
    Sweep("fleet: configuration, a refit pending");
    fleet->mSlots->Undo();
    fleet->mBack->OnClick();

    map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    UEntity* system = State->CurrentSystem;
    map->mCmdBar->OnCommand(7);
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSGalaxy>(CurrentScreen) != nullptr; }, 100));
    Sweep("galaxy");
    auto* galaxy = GuiCast<GSGalaxy>(CurrentScreen);
    GalaxySystemIcon* home = nullptr;
    for (GalaxySystemIcon* icon : galaxy->mIcons)
        if (icon && icon->mOpenState == GuiOpen && icon->mStar && static_cast<UEntity*>(icon->mStar->System) == system)
            home = icon;
    ASSERT_NE(home, nullptr);
    home->OnPress({0, 0}, GuiButtonLeft, GuiModLeft);
    Sweep("galaxy: the home system");
    home->OnDoubleClick({0, 0}, GuiButtonLeft, GuiModLeft);
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSStarMap>(CurrentScreen) != nullptr; }, 300));
    for (int i = 0; i < 20; ++i)
        game->Update(0.1f);

    // The battle of the second mission with its in-game menu, the options and the save screen; then
    // the debriefing of a lost battle with both tabs.
    map = GuiCast<GSStarMap>(CurrentScreen);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->OnPress({}, 'M', 0));
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBattle && TheUniverse->ActiveMission; }, 300));
    ASSERT_TRUE(RunUntil([&] { return GuiCast<GSCommon>(CurrentScreen) != nullptr; }, 50));
    for (int i = 0; i < 20; ++i)
        game->Update(0.1f);
    Sweep("battle");
    GuiCast<GSCommon>(CurrentScreen)->OpenIngameMenu();
    Sweep("in-game menu");
    GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("options");
    Sweep("options");
    CurrentScreen->OnPress({}, 27, 0);
    game->Update(0.1f);
    ASSERT_NE(GuiCast<GSCommon>(CurrentScreen), nullptr);
    GuiCast<GSCommon>(CurrentScreen)->OpenIngameMenu();
    GuiCast<GSCommon>(CurrentScreen)->OnMenuCommand("savegame");
    Sweep("save screen");
    CurrentScreen->OnPress({}, 27, 0);
    TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "WatchLost", false);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
    ASSERT_NE(debriefing, nullptr);
    for (int i = 0; i < 5; ++i)
        game->Update(0.1f);  // the screen's opening
    Sweep("debriefing: statistics");
    debriefing->SelectTab(1);
    Sweep("debriefing: accomplishments");

    EXPECT_GE(Walked.size(), 17u);
    EXPECT_GE(Buttons, 100u);
    EXPECT_EQ(Faults, "") << "buttons that miss clicks on their faces";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ButtonFaces, testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 1024)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& size) {
                             return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });
