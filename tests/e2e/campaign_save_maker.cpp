// A helper program of the end-to-end runs, no test of its own: the campaign played in-process through
// the program's own flow and screens, as the campaign suite plays it, from the main menu's New campaign
// to the briefing of its last mission. Each of the first three missions is won by its script's end
// event, and the game writes each won mission's automatic save as it always does, into the data folder
// (XDG_DATA_HOME) of the run that starts this program: the run then continues the campaign from the
// automatic save before the stand at the gate.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "screens/campaign/campaign_fixture.h"

namespace {

class CampaignSave : public campaign_test::CampaignRun {
protected:
    // The caller's data folder, taken before the fixture points the variable at its own scratch folder.
    CampaignSave()
    {
        const char* home = std::getenv("XDG_DATA_HOME");
        DataHome = home ? home : "";
    }
    std::string DataHome;
};

TEST_F(CampaignSave, UpToTheGatesBriefing)
{
    ASSERT_FALSE(DataHome.empty());
    setenv("XDG_DATA_HOME", DataHome.c_str(), 1);
    SeedRandom(20261213);
    Start();
    StartNewCampaign();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(RunUntil([&] { return State->State == StateBriefing; }, 300));
    for (int mission = 1; mission <= 3; ++mission) {
        SCOPED_TRACE(mission);
        SkipBriefingAndEnter(true);
        if (HasFatalFailure())
            return;
        WinAndGoOn();
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(Story()->ActMission[1], 4);
    EXPECT_TRUE(std::filesystem::exists(Campaign() / "__auto_14.sav"));
}

}  // namespace
