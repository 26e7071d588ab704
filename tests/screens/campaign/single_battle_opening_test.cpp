// The main menu's single battle opens on its battle: from the menu and from its debriefing's Restart,
// no campaign screen shows on the way. The star map still flies to the battle's place (the battle
// begins as it always did), but every frame of that flight is drawn black (but for the loading
// picture's indicator); it showed the campaign's star map with its date for about two seconds.
#include <algorithm>
#include <cstdint>
#include <string>

#include "basic/device/dspace.h"
#include "campaign_fixture.h"
#include "game/screen_capture.h"
#include "screens/debrief/gs_debriefing.h"
#include "screens/starmap/gs_starmap.h"
#include "script/core/script.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

using campaign_test::CampaignRun;

namespace {

// The brightest channel of any pixel of the frame last drawn outside its top-left corner, where the
// loading picture's indicator turns while the battle is built.
int Brightest()
{
    const ulvax::test::ArgbImage frame = Screen(DS);
    int most = 0;
    for (int y = 0; y < frame.Height; ++y)
        for (int x = 0; x < frame.Width; ++x) {
            if (x < 160 && y < 80)
                continue;
            const uint32_t p = frame.Pixels[size_t(y) * size_t(frame.Width) + size_t(x)];
            most = std::max({most, int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
        }
    return most;
}

TEST_F(CampaignRun, TheSingleBattleOpensOnItsBattleWithoutACampaignScreen)
{
    SeedRandom(20261217);
    Start();
    const int item = ItemOf("mission");
    ASSERT_GE(item, 0);
    ASSERT_NE(DS, nullptr);
    // Frames until the battle; each frame that has a campaign screen up must be black.
    auto enterBattle = [&](const char* how) {
        int flightFrames = 0;
        const bool entered = RunUntil(
            [&] {
                if (State->Mode == ModeStarMap || State->Mode == ModeZoom || GuiCast<GSStarMap>(CurrentScreen)) {
                    ++flightFrames;
                    game->RenderFrame();
                    EXPECT_LE(Brightest(), 8) << how << ": a campaign screen shows in mode " << State->Mode;
                }
                return State->State == StateBattle && TheUniverse->ActiveMission;
            },
            900);
        EXPECT_GT(flightFrames, 0) << how << ": the star map flies to the battle's place as before";
        game->RenderFrame();
        EXPECT_GT(Brightest(), 8) << how << ": the battle's first frame is drawn";
        return entered;
    };
    Click(Centre(MainMenuScreen->mItems[item]));
    ASSERT_TRUE(enterBattle("from the menu"));
    game->Update(0.1f);
    EXPECT_FALSE(State->CoverUntilBattle);

    TheUniverse->ActiveMission->Rules->RaiseEvent(nullptr, "EmberLost", false);
    ASSERT_TRUE(RunUntil([&] { return State->Mode == ModeDebriefing; }, 300));
    auto* debriefing = GuiCast<GSDebriefing>(CurrentScreen);
    ASSERT_NE(debriefing, nullptr);
    for (int i = 0; i < 5; ++i)
        game->Update(0.1f);  // the screen's opening
    Click(Centre(debriefing->mNav[3]));
    ASSERT_TRUE(enterBattle("after Restart"));
    Stop();
}

}  // namespace
