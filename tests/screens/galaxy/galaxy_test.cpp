// The galaxy screen over a galaxy scene without a device: a marker per star system, icons for the
// visible ones, the mouse turning and zooming the view, picking and entering a system, the info box
// and the command bar's six buttons.
#include <gtest/gtest.h>

#include <memory>

#include "astron/views/galaxy_map.h"
#include "basic/files/files_fixture.h"
#include "newgui/controls/control_screen.h"
#include "newgui/input/gui_event.h"
#include "newgui/text/gui_resources.h"
#include "screens/galaxy/gs_galaxy.h"
#include "screens/starmap/starmap_cmd_bar.h"
#include "script/script_fixture.h"
#include "script/text/text_table.h"
#include "universe/campaign/story.h"
#include "universe/entities/celestial.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

class GalaxyQueue : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class GalaxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        Home = System("sys_home", true, "Sol");
        Far = System("sys_far", true, nullptr);
        Hidden = System("sys_hidden", false, "Umbra");
        Scene = std::make_unique<AGalaxyScene>();
        AGalaxyScene::HomeDistance = -15000.0f;
    }
    void TearDown() override
    {
        Screen.reset();
        Scene.reset();
        U.reset();
        TheUniverse = nullptr;
        TextTable.Clear();
    }
    USystem* System(const char* name, bool visible, const char* star)
    {
        auto* s = new USystem;
        s->InitKind();
        s->SetName(name);
        s->VisibleOnStarmap = visible ? 1 : 0;
        s->SetParent(U.get(), 0);
        if (star) {
            auto* b = new UCelestial;
            b->InitKind();
            b->SetName(star);
            b->SetType(CelestialSun);
            b->SetParent(s, 0);
        }
        return s;
    }
    GSGalaxy& Open()
    {
        Screen = std::make_unique<GSGalaxy>(&Queue, Scene.get(), false);
        Screen->Activate(false);
        Screen->ShowCursor();
        return *Screen;
    }
    void Frame(float dt = 0.1f)
    {
        Screen->Update(dt);
        Screen->PrepareFrame();
    }
    void Move(float x, float y, int mods)
    {
        GuiEvent e;
        e.InitMouseMove({x, y}, mods);
        Screen->HandleEvent(e);
    }
    Vec3 Eye() const { return Scene->EyeMover.TargetPos; }

    GalaxyQueue Queue;
    std::unique_ptr<Universe> U;
    std::unique_ptr<AGalaxyScene> Scene;
    std::unique_ptr<GSGalaxy> Screen;
    USystem *Home = nullptr, *Far = nullptr, *Hidden = nullptr;
};

}  // namespace

TEST_F(GalaxyTest, EverySystemGetsAMarkerAndTheVisibleOnesTheirIcons)
{
    Open();
    ASSERT_EQ(Screen->mIcons.size(), 3u);
    EXPECT_EQ(Screen->mIcons[0]->mStar->System, Home);
    Frame();
    EXPECT_EQ(Screen->mIcons[0]->mOpenState, GuiOpen);
    EXPECT_EQ(Screen->mIcons[1]->mOpenState, GuiOpen);
    EXPECT_EQ(Screen->mIcons[2]->mOpenState, GuiClosed);
    // A system that becomes visible shows its icon on the next frame.
    Hidden->VisibleOnStarmap = 1;
    Frame();
    EXPECT_EQ(Screen->mIcons[2]->mOpenState, GuiOpen);
    // The icons are named by a running count.
    const int before = GalaxySystemIconCount;
    Screen.reset();
    Open();
    EXPECT_EQ(GalaxySystemIconCount, before + 3);
}

TEST_F(GalaxyTest, TheRightButtonTurnsBothButtonsZoomAndTheFirstMoveNeverTurns)
{
    Open();
    const Vec3 start = Eye();
    Move(400.0f, 300.0f, GuiModRight);  // the first move only takes the point
    EXPECT_EQ(Eye().x, start.x);
    EXPECT_EQ(Eye().y, start.y);
    Move(450.0f, 300.0f, GuiModLeft);  // the left button alone does nothing
    EXPECT_EQ(Eye().x, start.x);
    Move(500.0f, 300.0f, GuiModRight);  // 50 pixels to the right turns the yaw
    EXPECT_NE(Eye().x, start.x);
    const float distance = AGalaxyScene::HomeDistance;
    Move(500.0f, 290.0f, GuiModRight | GuiModLeft);  // 10 pixels up with both: zoom by 500 x 10
    EXPECT_EQ(AGalaxyScene::HomeDistance, std::max(-20000.0f, std::min(-10000.0f, distance + 5000.0f)));
    Screen->OnWheel(1, {0.0f, -100.0f}, 0);
    EXPECT_EQ(AGalaxyScene::HomeDistance, -11500.0f);
}

TEST_F(GalaxyTest, PickingShowsTheSystemAndADoubleClickEntersItOnTheNextFrame)
{
    files_test::LooseChain chain("galaxy_texts");
    script_test::ReadFromText(chain, "TEXT \"inf-Sol\" 0 \"The home star.\" END\n",
                              [](InFile& f) { TextTable.Read(f, 0, false); });
    Open();
    Frame();
    GalaxySystemIcon* icon = Screen->mIcons[0];
    EXPECT_TRUE(icon->OnPress({0, 0}, GuiButtonLeft, GuiModLeft));
    EXPECT_EQ(Scene->SelectedStar, icon->mStar);
    EXPECT_EQ(Screen->mInfoBox->mStar, icon->mStar);
    EXPECT_EQ(Screen->mInfoBox->mText, "THE HOME STAR.");
    EXPECT_EQ(Screen->mInfoBox->mRect.Height(), 100.0f);
    EXPECT_EQ(Screen->mInfoBox->mRect.Bottom, 768.0f - 2.0f);
    // A system without a star gives the ID of an empty name.
    Screen->mIcons[1]->OnPress({0, 0}, GuiButtonLeft, GuiModLeft);
    EXPECT_EQ(Screen->mInfoBox->mText, "INF-");
    EXPECT_FALSE(icon->OnPress({0, 0}, GuiButtonRight, GuiModRight));
    EXPECT_TRUE(icon->OnDoubleClick({0, 0}, GuiButtonLeft, GuiModLeft));
    EXPECT_TRUE(Screen->mEnterSystem);
    Frame();
    EXPECT_FALSE(Screen->mEnterSystem);
}

TEST_F(GalaxyTest, TheFleetAndMissionKeysArePlainAndWaitForTheMenu)
{
    Open();
    EXPECT_FALSE(Screen->OnPress({0, 0}, 'M', GuiModShift));
    EXPECT_TRUE(Screen->OnPress({0, 0}, 'M', 0));
    EXPECT_EQ(U->Story->State, StoryInMission);
    U->Story->State = StoryIdle;
    Screen->OpenIngameMenu();
    ASSERT_TRUE(Screen->MenuOpen());
    EXPECT_FALSE(Screen->OnPress({0, 0}, 'M', 0));
    EXPECT_EQ(U->Story->State, StoryIdle);
}

TEST_F(GalaxyTest, TheCommandBarHasTheSixMiddleButtonsInARow)
{
    Open();
    StarMapCmdBar* bar = Screen->mCmdBar;
    EXPECT_EQ(bar->mButtons[0], nullptr);
    EXPECT_EQ(bar->mButtons[7], nullptr);
    for (int i = 1; i <= 6; ++i) {
        ASSERT_NE(bar->mButtons[i], nullptr);
        EXPECT_EQ(bar->mButtons[i]->mRect.Left, 32.0f * float(i - 1));
    }
    EXPECT_EQ(bar->mRect.Width(), 264.0f);
    EXPECT_EQ(bar->mRect.Top, 768.0f - 40.0f);
    EXPECT_EQ(bar->mFrame.Count(), 3);
    bar->OnCommand(6);
    EXPECT_EQ(U->Story->State, StoryInMission);
}

// Two systems close together on the map: the frame picture of the one lies over the other's star, but
// the pointer on a star picks that star's system, and a part of a frame no other covers its own.
TEST_F(GalaxyTest, AClickOnAStarPicksItThoughANeighboursFrameLiesOverIt)
{
    Open();
    Frame();
    GalaxySystemIcon* home = Screen->mIcons[0];
    GalaxySystemIcon* far = Screen->mIcons[1];
    home->mStar->ScreenPos = {400.0f, 400.0f, 0.0f};
    far->mStar->ScreenPos = {430.0f, 380.0f, 0.0f};
    home->OnUpdate(0.0f, false);
    far->OnUpdate(0.0f, false);
    ASSERT_TRUE(RectContains(far->mAbsRect, {400.0f, 400.0f}));
    ASSERT_TRUE(RectContains(home->mAbsRect, {430.0f, 380.0f}));
    EXPECT_TRUE(home->HitTest({401.0f, 399.0f}));
    EXPECT_FALSE(far->HitTest({401.0f, 399.0f}));
    EXPECT_TRUE(far->HitTest({430.0f, 381.0f}));
    EXPECT_FALSE(home->HitTest({430.0f, 381.0f})) << "the neighbour's star";
    const GuiPoint corner{home->mAbsRect.Left + 2.0f, home->mAbsRect.Top + 2.0f};
    ASSERT_FALSE(RectContains(far->mAbsRect, corner));
    EXPECT_TRUE(home->HitTest(corner)) << "a corner of the frame no other covers";

    // Through the screen's input: the pointer on the home star, pressed.
    Move(401.0f, 399.0f, 0);
    GuiEvent press;
    press.InitPress(GuiButtonLeft, GuiModLeft);
    Screen->HandleEvent(press);
    EXPECT_EQ(Scene->SelectedStar, home->mStar);
    Move(430.0f, 381.0f, 0);
    Screen->HandleEvent(press);
    EXPECT_EQ(Scene->SelectedStar, far->mStar);
}

// A name lies under its star, nearer a neighbour's star below it than its own (the data set's Velmora
// and Dromund): a click on the name picks the named system, through the screen's input, and a double
// click there enters it; a click on the neighbour's star still picks the neighbour.
TEST_F(GalaxyTest, AClickOnASystemsNamePicksItThoughANeighboursStarLiesNearer)
{
    const std::unique_ptr<GuiFont> font = ulvax::test::MakeTestFont();
    FontSmall = font.get();
    Open();
    Frame();
    GalaxySystemIcon* home = Screen->mIcons[0];
    GalaxySystemIcon* far = Screen->mIcons[1];
    home->mStar->ScreenPos = {400.0f, 400.0f, 0.0f};
    far->mStar->ScreenPos = {440.0f, 455.0f, 0.0f};
    // Nothing selected, the frames placed as a frame places them.
    auto unselect = [&] {
        Scene->SelectedStar = nullptr;
        home->OnUpdate(0.0f, false);
        far->OnUpdate(0.0f, false);
    };
    unselect();
    // "SYS_HOME" in glyphs of 10 pixels, ending 24 pixels right of the star, 31 below its frame's top.
    const GuiPoint end = home->NameEnd();
    EXPECT_EQ(end.X, 424.0f);
    EXPECT_EQ(end.Y, 431.0f);
    const GuiPoint onName{418.0f, 440.0f};
    ASSERT_TRUE(RectContains(far->mAbsRect, onName));
    auto squared = [&](const AStarMarker* star) {
        const float dx = onName.X - star->ScreenPos.x, dy = onName.Y - star->ScreenPos.y;
        return dx * dx + dy * dy;
    };
    ASSERT_LT(squared(far->mStar), squared(home->mStar)) << "the neighbour's star is the nearer";
    struct Case {
        const char* what;
        GuiPoint at;
        GalaxySystemIcon* picks;
    };
    const Case cases[] = {
        {"the name's right end", onName, home},
        {"the name's left end", {346.0f, 449.0f}, home},
        {"beside the name, nearer the neighbour", {430.0f, 440.0f}, far},
        {"the neighbour's star", {441.0f, 454.0f}, far},
        {"the home star", {401.0f, 401.0f}, home},
    };
    GuiEvent press;
    press.InitPress(GuiButtonLeft, GuiModLeft);
    GuiEvent release;
    release.InitRelease(GuiButtonLeft, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unselect();
        Move(c.at.X, c.at.Y, 0);
        Screen->HandleEvent(press);
        Screen->HandleEvent(release);
        EXPECT_EQ(Scene->SelectedStar, c.picks->mStar);
        EXPECT_EQ(Screen->mInfoBox->mStar, c.picks->mStar);
    }
    unselect();
    Move(onName.X, onName.Y, 0);
    GuiEvent twice;
    twice.InitDoubleClick(GuiButtonLeft, GuiModLeft);
    Screen->HandleEvent(twice);
    EXPECT_EQ(Scene->SelectedStar, home->mStar);
    EXPECT_TRUE(Screen->mEnterSystem);
    FontSmall = nullptr;
}

// Two systems whose stars lie as the data set's Velmora and Dromund do at the opening view: their
// names would be drawn into each other, so the lower-placed one moves down clear of the other; each
// name still picks its own system, and names apart again go back under their stars.
TEST_F(GalaxyTest, NamesOfSystemsCloseTogetherAreDrawnApart)
{
    const std::unique_ptr<GuiFont> font = ulvax::test::MakeTestFont();
    FontSmall = font.get();
    Open();
    Frame();
    GalaxySystemIcon* home = Screen->mIcons[0];
    GalaxySystemIcon* far = Screen->mIcons[1];
    home->mStar->ScreenPos = {512.0f, 385.0f, 0.0f};
    far->mStar->ScreenPos = {553.0f, 392.0f, 0.0f};
    Frame();
    auto overlap = [](const GuiRect& a, const GuiRect& b) {
        return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    };
    const GuiRect a = home->NameRect(), b = far->NameRect();
    ASSERT_GT(a.Width(), 0.0f);
    ASSERT_GT(b.Width(), 0.0f);
    EXPECT_FALSE(overlap(a, b)) << "home " << a.Left << "," << a.Top << " far " << b.Left << "," << b.Top;
    EXPECT_EQ(home->mNameDrop, 0.0f) << "the higher name keeps its place";
    EXPECT_GT(far->mNameDrop, 0.0f);

    GuiEvent press;
    press.InitPress(GuiButtonLeft, GuiModLeft);
    GuiEvent release;
    release.InitRelease(GuiButtonLeft, 0);
    for (GalaxySystemIcon* icon : {far, home}) {
        const GuiRect r = icon->NameRect();
        Scene->SelectedStar = nullptr;
        Move((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, 0);
        Screen->HandleEvent(press);
        Screen->HandleEvent(release);
        EXPECT_EQ(Scene->SelectedStar, icon->mStar) << icon->Name();
    }

    Scene->SelectedStar = nullptr;
    far->mStar->ScreenPos = {760.0f, 392.0f, 0.0f};
    Frame();
    EXPECT_EQ(far->mNameDrop, 0.0f);
    EXPECT_FALSE(overlap(home->NameRect(), far->NameRect()));
    FontSmall = nullptr;
}
