// A briefing on a star-system view: its camera moves start once when the running clock passes their
// start and a seek places the camera at the latest one that has started (or at the star before
// any); stations, fleets and probes of the view are hidden while the briefing plays.
#include <gtest/gtest.h>

#include "astron/briefing/brief_map.h"
#include "astron/briefing/briefing.h"
#include "astron/system_fixture.h"
#include "astron/views/universe_view.h"
#include "basic/files/files_fixture.h"

namespace {

// The game's side: the view the briefing plays on.
class ViewHost : public BriefingHost {
public:
    explicit ViewHost(ASystemScene* view) : View(view) { Current = this; }
    ~ViewHost() override { Current = nullptr; }
    ASystemScene* CurrentScene() override { return View; }
    bool ShowsSystemView() override { return true; }

    ASystemScene* View;
};

TEST_F(SystemTest, ABriefingMovesTheCameraOfItsViewAndHidesTheStations)
{
    ASystemScene* view = Open(MakeSampleSystem());
    ViewHost host(view);
    files_test::LooseChain chain("briefing_view");
    chain.Write("universe\\story\\briefings\\view.brief",
                "System \"sys_lumen\"\nWait 1\nCAMMOVE\nDur 2\nTarget \"Harbor\" 0.01 10 20 0\nEND\n");
    ABriefing b;
    ASSERT_TRUE(b.Init("view"));
    ASSERT_EQ(b.LoadError, "");
    EXPECT_EQ(b.MapScene, view);
    AObjectNode* star = uview::Node(*Star);
    AObjectNode* harbor = uview::Node(*Station);
    ASSERT_NE(harbor, nullptr);
    EXPECT_EQ(view->Focused, star) << "before any camera move the view looks at the star";
    EXPECT_TRUE(Station->BriefingHidden);

    b.ClockRunning = true;
    b.Update(0.5f);
    EXPECT_EQ(view->Focused, star);
    b.Update(0.6f);
    EXPECT_EQ(view->Focused, harbor) << "the flight starts when the clock passes the move's start";

    b.Seek(0.2f);
    EXPECT_EQ(view->Focused, star);
    b.Seek(2.0f);
    EXPECT_EQ(view->Focused, harbor) << "a seek past the start places the camera at once";

    b.Done();
    EXPECT_FALSE(Station->BriefingHidden);
}

}  // namespace

namespace {

TEST_F(SystemTest, AGraphFollowsItsLocationsOnTheScreen)
{
    ASystemScene* view = Open(MakeSampleSystem());
    ViewHost host(view);
    files_test::LooseChain chain("briefing_view_graph");
    chain.Write("universe\\story\\briefings\\graph.brief",
                "System \"sys_lumen\"\nGRAPH\nShape 1\nPosLoc \"Harbor\"\nToLoc \"Ferrox\"\nEND\n");
    ABriefing b;
    ASSERT_TRUE(b.Init("graph"));
    ASSERT_EQ(b.LoadError, "");
    // The view places its nodes on the screen when it draws.
    view->Update(0);
    BeginFrame(0xFF000000);
    view->Render();
    EndFrame();
    b.ClockRunning = true;
    b.Update(0.1f);
    const auto* graph = static_cast<const AGraphItem*>(b.Items[0]);
    const AObjectNode* harbor = uview::Node(*Station);
    const AObjectNode* ferrox = uview::Node(*Inner);
    EXPECT_FLOAT_EQ(graph->Pos[0], harbor->ScreenPos.x / Device->ScaleX);
    EXPECT_FLOAT_EQ(graph->Pos[1], harbor->ScreenPos.y / Device->ScaleY);
    EXPECT_FLOAT_EQ(graph->To[0], ferrox->ScreenPos.x / Device->ScaleX);
    EXPECT_FLOAT_EQ(graph->To[1], ferrox->ScreenPos.y / Device->ScaleY);
    EXPECT_NE(graph->Pos[0], graph->To[0]);
    b.Done();
}

}  // namespace
