// The debriefing as the data set draws it at 800 x 600 over the game's black backdrop: its frame, tabs,
// objectives and statistics (the lost ships' names and details in one column that the list's width
// holds), and the sweeping band of its backdrop grid. The band lights up the grid's lines where
// it passes and nothing between them: no filled rectangle lies over the panels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "basic/files/in_file.h"
#include "debriefing_fixture.h"
#include "newgui/gui_draw_fixture.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_resources.h"
#include "screens/debrief/gs_debriefing.h"
#include "script/text/text_table.h"
#include "support/test_paths.h"

namespace {

class DebriefingPicture : public GuiDrawTest, public debriefing_test::DebriefingLog {
protected:
    DebriefingPicture() : GuiDrawTest(800, 600) { }
    void SetUp() override
    {
        GuiDrawTest::SetUp();
        MakeLog();
        // The screen's own captions as the data set words them.
        std::ifstream in(ulvax::test::SourceDir() / "data/universe/texts/texts/campaign_screens.ini");
        const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(texts.empty());
        std::unique_ptr<InFile> file = MemoryInFile("campaign_screens.ini", texts);
        TextTable.Read(*file, 0, false);
    }
    void TearDown() override
    {
        FreeLog();
        GuiDrawTest::TearDown();
    }
    std::vector<uint32_t> Draw()
    {
        DrawScreenOver(0xFF000000, 0xFF000000);
        return ReadPixels();
    }
};

TEST_F(DebriefingPicture, TheBandLightsTheBackdropGridAndNothingBetweenItsLines)
{
    for (const char* name :
         {"FrameTL",          "FrameT1",    "FrameTR",    "FrameL",     "FrameR",          "FrameBL",
          "FrameB",           "FrameBR",    "FrameVI",    "BtnBkg",     "BtnBkgTile",      "BtnBkgEnd",
          "BtnLeft",          "BtnLeftHov", "BtnLeftSel", "BtnRight",   "BtnRightHov",     "BtnRightSel",
          "BtnPrev",          "BtnPrevHov", "BtnNext",    "BtnNextHov", "icon_own_losses", "icon_spent_ammunition",
          "icon_enemy_losses"})
        DataSetTexture(std::string("Gui\\Debriefing\\") + name);
    for (const char* name : {"DevCatLeft", "DevCatTile", "DevCatRight"})
        DataSetTexture(std::string("Gui\\Fleet\\") + name);
    PutGuiFont();
    GuiLoadResources();
    LogEntry& entry = DebriefingLog::Log(7, true);
    debriefing_test::LostShip(entry.Stats, 1, "Marrow", 3, true, 40, 30);
    debriefing_test::LostShip(entry.Stats, 1, "Wisp", 4, false, 0, 0);
    debriefing_test::LostShip(entry.Stats, 0, "Raider", 3, true, 3, 1);
    entry.Stats.FiredMissiles = 12;
    GSDebriefing& s = Make();
    ASSERT_EQ(s.mWidth, 800);
    for (int i = 0; i < 4; ++i)
        s.Update(0.0f);  // the objectives lay out on their third update
    // Half a sweep: the band stands over the middle of the work area.
    s.Update(2.0f);
    s.PrepareFrame();
    const GuiPhaseAnim& sweep = *s.mSweep;
    ASSERT_EQ(sweep.mPhase, 0);
    const float bandStart = sweep.mBand[0], bandEnd = sweep.mBand[1];
    ASSERT_GT(bandEnd - bandStart, 40.0f);
    ASSERT_GT(bandStart, sweep.mDesc.Rect.Left);
    ASSERT_LT(bandEnd, sweep.mDesc.Rect.Right);
    const std::vector<uint32_t> swept = Draw();
    EXPECT_EQ(CompareScreen("tests/screens/debrief/reference/debriefing_sweep.png", 4), "");

    // The pause after the sweep: no band.
    s.Update(2.5f);
    s.PrepareFrame();
    ASSERT_EQ(sweep.mPhase, 1);
    const std::vector<uint32_t> paused = Draw();

    // Within the band, the pixels between the grid's lines are as they are without it; the lines
    // themselves are lit.
    const GuiPhaseAnimDesc& d = sweep.mDesc;
    auto onLine = [](float v, float first, float spacing) {
        const float along = std::fmod(v - first + 1.0f, spacing);
        return along <= 2.0f;
    };
    int between = 0, changedBetween = 0, litLine = 0;
    for (int y = int(d.Rect.Top) + 1; y < int(d.Rect.Bottom) - 1; ++y)
        for (int x = int(bandStart) + 1; x < int(bandEnd) - 1; ++x) {
            const size_t at = size_t(y) * 800 + size_t(x);
            const bool line = onLine(float(x), d.Rect.Left + d.FirstX, d.SpacingX) ||
                              onLine(float(y), d.Rect.Top + d.FirstY, d.SpacingY);
            const int distance = ColourDistance(swept[at], paused[at]);
            if (!line) {
                ++between;
                changedBetween += distance > 2 ? 1 : 0;
            } else if (distance > 2) {
                ++litLine;
            }
        }
    EXPECT_GT(between, 20000);
    EXPECT_EQ(changedBetween, 0) << "pixels between the grid's lines that the band changed";
    EXPECT_GT(litLine, 100) << "the band lights the grid's lines";
}

}  // namespace
