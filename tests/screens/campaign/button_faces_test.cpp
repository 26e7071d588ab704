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

#include "campaign_walk.h"
#include "support/button_faces.h"

using campaign_test::CampaignWalk;

namespace {

// The screen size of the run: the game's default and a larger one. (At 800 x 600 the fleet screen's
// page buttons and the battle's panels overlap, as the README says.)
class ButtonFaces : public CampaignWalk, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override
    {
        CampaignWalk::SetUp();
        std::ofstream(Root / "settings.ini")
            << "Display_Width=dword:" << GetParam().first << "\nDisplay_Height=dword:" << GetParam().second
            << "\nDisplay_Mode=dword:2\n";
    }
    // The current screen laid out and updated; the faults of its buttons kept under the name.
    void Sweep(const std::string& where) override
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
    WalkTheCampaign({.OtherList = true, .FleetModes = true, .Options = true});

    EXPECT_GE(Walked.size(), 17u);
    EXPECT_GE(Buttons, 100u);
    EXPECT_EQ(Faults, "") << "buttons that miss clicks on their faces";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ButtonFaces, testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 1024)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& size) {
                             return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });
