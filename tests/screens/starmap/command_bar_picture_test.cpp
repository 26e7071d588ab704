// The command bars of the star map (eight buttons) and of the galaxy screen (the six middle ones) as the
// data pack draws them: its GUI textures, font and texts, on a 1024 x 768 screen over a gradient. Each
// button shows its command's own symbol: no two buttons of a bar may look alike (once every button
// showed the same blue disc, the mission's a gold one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "newgui/gui_draw_fixture.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_resources.h"
#include "screens/galaxy/gs_galaxy.h"
#include "screens/starmap/gs_starmap.h"
#include "screens/starmap/starmap_cmd_bar.h"
#include "screens/starmap/starmap_diary.h"
#include "screens/starmap/starmap_location.h"
#include "screens/starmap/starmap_object_list.h"
#include "screens/starmap/starmap_panels.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/universe.h"

namespace {

class NoBarEvents : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class CommandBarPicture : public GuiDrawTest {
protected:
    static constexpr int Width = 1024, Height = 768;

    CommandBarPicture() : GuiDrawTest(Width, Height, ulvax::test::BinaryDir() / "bin" / "ulvax_00.dat") { }

    void SetUp() override
    {
        GuiDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        // The data pack keeps the textures in their folder, as the game's device finds them.
        std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
        TextTable.Clear();
        LoadTextFolders(0);
        GuiLoadResources();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        U->Story->ActMission[1] = 1;  // a mission to enter: the mission's button shows
    }
    void TearDown() override
    {
        StarMap.reset();
        Galaxy.reset();
        TheUniverse = nullptr;
        U.reset();
        StarMapDiaryState = StarMapDiaryMemory{};
        TextTable.Clear();
        GuiDrawTest::TearDown();
    }

    // Draws the screen over a gradient and reads the frame back.
    std::vector<uint32_t> Draw(GSBase& screen)
    {
        screen.Update(0.1f);
        DrawScreenOver(0xFF101828, 0xFF486070);
        return ReadPixels();
    }
    static ulvax::test::ArgbImage Part(const std::vector<uint32_t>& all, GuiRect r)
    {
        ulvax::test::ArgbImage part;
        const int left = std::max(0, int(std::floor(r.Left))), top = std::max(0, int(std::floor(r.Top)));
        const int right = std::min(Width, int(std::ceil(r.Right))), bottom = std::min(Height, int(std::ceil(r.Bottom)));
        part.Width = right - left;
        part.Height = bottom - top;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                part.Pixels.push_back(all[size_t(y) * Width + size_t(x)]);
        return part;
    }
    // Every two buttons of the bar differ in at least a tenth of their pixels, by more than the
    // tolerance of the reference pictures.
    static void ExpectButtonsApart(const std::vector<uint32_t>& all, const StarMapCmdBar& bar)
    {
        std::vector<std::pair<const char*, ulvax::test::ArgbImage>> buttons;
        for (StarMapCmdButton* b : bar.mButtons)
            if (b) {
                ASSERT_TRUE(b->IsVisible()) << b->mName.Text();
                buttons.emplace_back(b->mName.Text(), Part(all, b->mAbsRect));
            }
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                const auto& a = buttons[i].second.Pixels;
                const auto& b = buttons[j].second.Pixels;
                ASSERT_EQ(a.size(), b.size());
                int differing = 0;
                for (size_t k = 0; k < a.size(); ++k)
                    differing += ColourDistance(a[k], b[k]) > 24;
                EXPECT_GT(differing, int(a.size()) / 10)
                    << buttons[i].first << " and " << buttons[j].first << " look alike";
            }
    }
    // The bar with its caps (and on the star map the pipes' first pixels), grown by two pixels.
    static GuiRect Around(const StarMapCmdBar& bar)
    {
        const GuiRect& r = bar.mAbsRect;
        return {r.Left - 10.0f, r.Top - 2.0f, r.Right + 10.0f, r.Bottom + 2.0f};
    }
    static std::string Compare(const ulvax::test::ArgbImage& part, const char* name)
    {
        return ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests" / "screens" / "starmap" /
                                                     "reference" / (std::string(name) + ".png"),
                                                 part, 24, part.Width * part.Height / 100);
    }

    NoBarEvents Queue;
    std::unique_ptr<Universe> U;
    std::unique_ptr<GSStarMap> StarMap;
    std::unique_ptr<GSGalaxy> Galaxy;
};

TEST_F(CommandBarPicture, TheStarMapsBar)
{
    StarMap = std::make_unique<GSStarMap>(&Queue, nullptr, false);
    StarMap->Activate(false);
    // The bar alone: the star map's panels are not this picture's.
    for (GuiWidget* w :
         std::vector<GuiWidget*>{StarMap->mLocation, StarMap->mListHeader, StarMap->mObjectPanel, StarMap->mInfoPanel,
                                 StarMap->mDetailsPanel, StarMap->mSolarSystems, StarMap->mDiary})
        w->Close(false);
    const std::vector<uint32_t> all = Draw(*StarMap);
    ExpectButtonsApart(all, *StarMap->mCmdBar);
    EXPECT_EQ(Compare(Part(all, Around(*StarMap->mCmdBar)), "star_map_command_bar"), "");
}

TEST_F(CommandBarPicture, TheGalaxysBar)
{
    Galaxy = std::make_unique<GSGalaxy>(&Queue, nullptr, false);
    Galaxy->Activate(false);
    const std::vector<uint32_t> all = Draw(*Galaxy);
    ExpectButtonsApart(all, *Galaxy->mCmdBar);
    EXPECT_EQ(Compare(Part(all, Around(*Galaxy->mCmdBar)), "galaxy_command_bar"), "");
}

}  // namespace
