// The star map screen: the mouse camera, its keys and their gates, the briefing presentation, the
// command bar, the location frame's strip of star systems and the information panel.
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "screens/starmap/starmap_fixture.h"
#include "screens/starmap/starmap_location.h"
#include "support/test_paths.h"

namespace {

Vec3 OrbitTarget(const ASystemScene& s) { return s.Camera.OrbitMover.TargetPos; }

}  // namespace

TEST_F(StarMapTest, ARightDragTurnsTheCameraOnlyFromFivePixelsOnAndByTheWholeWay)
{
    Open();
    WaitForInput();
    const Vec3 start = OrbitTarget(*Scene);
    Move(600.0f, 500.0f);
    Press(GuiButtonRight, GuiModRight);
    Move(604.0f, 500.0f, GuiModRight);
    EXPECT_EQ(Map->mDragState, 0);
    EXPECT_EQ(OrbitTarget(*Scene).y, start.y);
    Move(605.0f, 500.0f, GuiModRight);
    EXPECT_EQ(Map->mDragState, 1);
    EXPECT_NEAR(OrbitTarget(*Scene).y - start.y, 5.0f * 0.007853982f, 1e-5f);
    Move(605.0f, 510.0f, GuiModRight);
    EXPECT_NEAR(OrbitTarget(*Scene).x - start.x, 10.0f * 0.007853982f, 1e-5f);
    Release(GuiButtonRight);
    EXPECT_EQ(Map->mDragState, 0);
    EXPECT_EQ(Map->mDragArmed, 0);
}

TEST_F(StarMapTest, DraggingWithTheLeftButtonZoomsAndWithCtrlDollies)
{
    Open();
    WaitForInput();
    Scene->Camera.MinDistance = 0.001f;
    Scene->Camera.MaxDistance = 1000.0f;
    Scene->Camera.OrbitMover.TargetPos = Vec3{0.0f, 0.0f, 10.0f};
    Move(600.0f, 500.0f);
    Press(GuiButtonRight, GuiModRight);
    Move(600.0f, 514.0f, GuiModRight | GuiModLeft);
    Vec3 t = OrbitTarget(*Scene);
    EXPECT_EQ(t.x, 0.0f);
    EXPECT_EQ(t.y, 0.0f);
    EXPECT_NEAR(t.z, 10.0f * std::exp(14.0f * 0.014285714f), 1e-3f);
    Release(GuiButtonRight);
    // A pure leftward Ctrl drag dollies by a negative amount.
    Scene->Camera.OrbitMover.TargetPos = Vec3{0.0f, 0.0f, 10.0f};
    Move(600.0f, 500.0f);
    Press(GuiButtonRight, GuiModRight);
    Move(590.0f, 500.0f, GuiModRight | GuiModCtrl);
    EXPECT_NEAR(OrbitTarget(*Scene).z, 10.0f - 10.0f * 0.015707964f, 1e-4f);
}

// The map's first second holds back the mouse's presses (the click that opened it lands nowhere), but
// not its keys: a key pressed as the map opens is the player's next command. The in-game menu holds
// back both.
TEST_F(StarMapTest, TheMouseWaitsForTheInputDelayAndTheMenuKeysWaitForTheMenuOnly)
{
    Open();
    Scene->Camera.MinDistance = 0.001f;
    Scene->Camera.MaxDistance = 1000.0f;
    Scene->Camera.OrbitMover.TargetPos = Vec3{0.0f, 0.0f, 10.0f};
    EXPECT_TRUE(Press('D'));
    EXPECT_TRUE(Map->DiaryOpen());
    EXPECT_TRUE(Press('D'));
    EXPECT_FALSE(Map->DiaryOpen());
    Move(600.0f, 500.0f);
    EXPECT_FALSE(Press(GuiButtonRight, GuiModRight));
    EXPECT_EQ(Map->mDragArmed, 0);
    Release(GuiButtonRight);
    GuiEvent wheel;
    wheel.InitWheel(1, 0.0f, 120.0f, 0);
    EXPECT_TRUE(Map->OnWheel(1, {0.0f, 120.0f}, 0));
    EXPECT_LT(OrbitTarget(*Scene).z, 10.0f);
    WaitForInput();
    // Bound keys are plain: Shift+D and Ctrl+D do nothing.
    EXPECT_FALSE(Press('D', GuiModShift));
    EXPECT_FALSE(Press('D', GuiModCtrl));
    EXPECT_FALSE(Map->DiaryOpen());
    EXPECT_TRUE(Press('D'));
    EXPECT_TRUE(Map->DiaryOpen());
    Map->OpenIngameMenu();
    ASSERT_TRUE(Map->MenuOpen());
    EXPECT_FALSE(Press('D'));
    EXPECT_TRUE(Map->DiaryOpen());
}

TEST_F(StarMapTest, TheDiaryKeyClosesTheDetailsAndTheMissionKeyClosesBoth)
{
    Texts("TEXT \"dtl-Aster\" 0 \"Aster's details.\" END\n");
    U->Story->Diary.push_back(DiaryEntry{});
    U->Story->Diary.back().Name = "entry";
    Open();
    WaitForInput();
    Map->SelectObject(PlanetA, false);
    Map->mDetailsPanel->ShowObject(PlanetA);
    ASSERT_TRUE(Map->mDetailsPanel->IsOpen());
    Press('D');
    EXPECT_TRUE(Map->DiaryOpen());
    EXPECT_FALSE(Map->mDetailsPanel->IsOpen());
    Press('D');
    EXPECT_FALSE(Map->DiaryOpen());
    EXPECT_FALSE(Map->mDetailsPanel->IsOpen());
    // 'M': the diary and the details close before the story enters the mission.
    Press('D');
    Map->mDiary->SelectEntry(&U->Story->Diary.back());
    ASSERT_TRUE(Map->mDetailsPanel->ShowsEntry());
    Press('M');
    EXPECT_FALSE(Map->DiaryOpen());
    EXPECT_FALSE(Map->mDetailsPanel->IsOpen());
    EXPECT_EQ(U->Story->State, StoryInMission);
}

TEST_F(StarMapTest, ABriefingHidesThePanelsAndTakesTheInputUntilItEnds)
{
    Open();
    WaitForInput();
    Map->Open();
    for (GuiWidget* w : std::vector<GuiWidget*>{Map->mInfoPanel, Map->mCmdBar, Map->mListHeader, Map->mObjectPanel,
                                                Map->mSolarSystems, Map->mDetailsPanel, Map->mDiary})
        EXPECT_EQ(w->mOpenState, GuiClosed) << w->mName.Text();
    EXPECT_EQ(Map->mLocation->mOpenState, GuiOpen);
    WaitForInput();
    EXPECT_FALSE(Press('D'));
    Move(600.0f, 500.0f);
    EXPECT_FALSE(Press(GuiButtonRight, GuiModRight));
    EXPECT_EQ(Map->mDragArmed, 0);

    Map->Reshow();
    for (GuiWidget* w : std::vector<GuiWidget*>{Map->mInfoPanel, Map->mCmdBar, Map->mListHeader, Map->mObjectPanel,
                                                Map->mSolarSystems})
        EXPECT_EQ(w->mOpenState, GuiOpen) << w->mName.Text();
    EXPECT_EQ(Map->mDetailsPanel->mOpenState, GuiClosed);
    EXPECT_EQ(Map->mDiary->mOpenState, GuiClosed);
    // One more second without the mouse; the keys are the map's at once.
    Move(600.0f, 500.0f);
    EXPECT_FALSE(Press(GuiButtonRight, GuiModRight));
    EXPECT_EQ(Map->mDragArmed, 0);
    Release(GuiButtonRight);
    EXPECT_TRUE(Press('D'));
    EXPECT_TRUE(Map->DiaryOpen());
    EXPECT_TRUE(Press('D'));
    WaitForInput();
    EXPECT_TRUE(Press(GuiButtonRight, GuiModRight));
    EXPECT_EQ(Map->mDragArmed, 1);
    Release(GuiButtonRight);
}

TEST_F(StarMapTest, TheCommandBarSitsOnTheBottomEdgeAndItsButtonsGiveTheirCommands)
{
    Open();
    StarMapCmdBar* bar = Map->mCmdBar;
    // 32 x 32 buttons (the pictures' size; also without them): 296 x 32 at (220, 768 - 35).
    EXPECT_EQ(bar->mRect.Left, 220.0f);
    EXPECT_EQ(bar->mRect.Top, 768.0f - 35.0f);
    EXPECT_EQ(bar->mRect.Width(), 296.0f);
    EXPECT_EQ(bar->mRect.Height(), 32.0f);
    EXPECT_EQ(bar->mButtons[6]->mRect.Left, 192.0f);
    EXPECT_EQ(bar->mButtons[7]->mRect.Left, 264.0f);
    for (int i = 0; i < StarMapCmdBar::ButtonCount; ++i) {
        EXPECT_STREQ(bar->mButtons[i]->mName.Text(), StarMapCmdNames[i]);
        EXPECT_EQ(bar->mButtons[i]->mStates[1].mIconColour, i == 6 ? 0xffd19f00u : 0xff00b6edu);
        EXPECT_EQ(bar->mButtons[i]->mStates[0].mIcon, nullptr);
    }
    WaitForInput();
    bar->OnCommand(0);
    EXPECT_TRUE(Map->DiaryOpen());
    bar->OnCommand(6);
    EXPECT_FALSE(Map->DiaryOpen());
    EXPECT_EQ(U->Story->State, StoryInMission);
}

// With tool tips on their brief level a button's tooltip is its caption; on the detailed level, its
// caption and its tooltip; off, none shows. With the data set's texts every button of the command bar
// names its command on both levels, each its own name (once no caption showed on the brief level, and
// Diary, Briefing, Fleet and Back could not be told apart).
TEST_F(StarMapTest, EveryCommandButtonNamesItsCommandOnEveryTooltipLevelThatShowsCaptions)
{
    std::ifstream in(ulvax::test::SourceDir() / "data" / "universe" / "texts" / "texts" / "starmap.ini");
    ASSERT_TRUE(in);
    std::stringstream texts;
    texts << in.rdbuf();
    Texts(texts.str());
    Open();
    WaitForInput();
    for (const int level : {0, 1, 2}) {
        SCOPED_TRACE("tooltip level " + std::to_string(level));
        Map->SetTooltipMode(level);
        std::set<std::string> shown;
        for (StarMapCmdButton* b : Map->mCmdBar->mButtons) {
            String tip;
            b->GetTooltip({}, tip);  // the hidden mission button (no mission to enter) has none
            const std::string caption = b->mCaption.Text(), tooltip = tip.Text();
            ASSERT_FALSE(caption.empty()) << b->mName.Text();
            EXPECT_EQ(caption.find("smcap_"), std::string::npos) << "a text of the data set: " << caption;
            Move(b->mAbsRect.Left + 16.0f, b->mAbsRect.Top + 16.0f);
            Frame(1.0f);
            Frame(0.1f);
            if (level == 0) {
                EXPECT_FALSE(Map->TooltipDue()) << b->mName.Text();
                continue;
            }
            ASSERT_TRUE(Map->TooltipDue()) << b->mName.Text();
            const std::string text = Map->GSBase::mTooltipText.Text();
            EXPECT_EQ(text, level == 1 || tooltip.empty() ? caption : caption + "\n\n" + tooltip) << b->mName.Text();
            shown.insert(text);
        }
        if (level > 0) {
            EXPECT_EQ(shown.size(), size_t(StarMapCmdBar::ButtonCount)) << "each button its own text";
        }
    }
}

TEST_F(StarMapTest, TheStripHasAButtonForEachOtherVisibleOpenSystemInRowsThatFit)
{
    // Five more systems: one hidden, one closed, three to show.
    MakeSystem("sys_a");
    MakeSystem("sys_hidden", false);
    USystem* closed = MakeSystem("sys_closed");
    closed->Closed = 1;
    MakeSystem("sys_b");
    MakeSystem("sys_c");
    Open();
    SolarSystemList* strip = Map->mSolarSystems;
    ASSERT_EQ(strip->mUsed, 3);
    EXPECT_EQ(strip->mButtons[0]->mStates[1].mCaption.Text(), std::string("SYS_A"));
    EXPECT_EQ(strip->mButtons[2]->mStates[1].mCaption.Text(), std::string("SYS_C"));
    for (int i = 3; i < SolarSystemList::ButtonCount; ++i)
        EXPECT_EQ(strip->mButtons[i]->mOpenState, GuiClosed);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(strip->mButtons[i]->mSystem, System);

    // Five buttons of 96 in a strip of 300: three above, two below half a button further right.
    const float S = 300.0f, T = 40.0f, W = 96.0f, H = 16.0f;
    const starmap::StripSpot first = starmap::SolarSystemSpot(0, 5, S, T, W, H);
    const starmap::StripSpot fourth = starmap::SolarSystemSpot(3, 5, S, T, W, H);
    EXPECT_EQ(first.X, std::floor((S - (102.0f * 3 - 6)) / 2 + 0.5f));
    EXPECT_EQ(fourth.X, first.X + 48.0f);
    EXPECT_EQ(fourth.Y, first.Y + H + 2.0f);
    EXPECT_EQ(starmap::SolarSystemSpot(1, 2, S, T, W, H).Y, std::floor((T - H) / 2 + 0.5f));
}

TEST_F(StarMapTest, TwentyOneSystemsGiveTwentyButtons)
{
    for (int i = 0; i < 21; ++i)
        MakeSystem(("sys_" + std::to_string(i)).c_str());
    Open();
    EXPECT_EQ(Map->mSolarSystems->mUsed, SolarSystemList::ButtonCount);
    EXPECT_EQ(Map->mSolarSystems->mButtons[19]->mStates[1].mCaption.Text(), std::string("SYS_19"));
}

TEST_F(StarMapTest, TheInformationPanelGrowsWithItsTextAndOffersWhatTheObjectHas)
{
    Texts("TEXT \"inf-plcls-M\" 0 \"A class M world.\" END\n"
          "TEXT \"dtl-Boreas\" 0 \"Boreas in detail.\" END\n");
    PlanetB->Class = 'M';
    Open();
    StarMapInfoPanel* info = Map->mInfoPanel;
    Map->SelectObject(PlanetB, false);
    EXPECT_EQ(info->mObject, PlanetB);
    EXPECT_EQ(info->mText, "A CLASS M WORLD.");
    // A short text keeps the panel 100 high, its bottom 3 above the screen's.
    EXPECT_EQ(info->mRect.Height(), 100.0f);
    EXPECT_EQ(info->mRect.Bottom, 768.0f - 3.0f);
    // The spy camera wants detection level 5; details want a details text and a closed diary.
    EXPECT_FALSE(info->mSpyCam->IsVisible());
    EXPECT_TRUE(info->mDetails->IsVisible());
    PlanetB->DetectionLevel = 5;
    Map->SelectObject(PlanetB, false);
    EXPECT_TRUE(info->mSpyCam->IsVisible());
    Map->mDiary->Open(false);
    Frame();
    EXPECT_FALSE(info->mDetails->IsVisible());
    Map->mDiary->Close(false);
    Frame();
    // The details button opens and then closes the details panel.
    info->mDetails->OnClick();
    EXPECT_TRUE(Map->mDetailsPanel->ShowsObject());
    EXPECT_TRUE(info->mDetails->IsActive());
    info->mDetails->OnClick();
    EXPECT_FALSE(Map->mDetailsPanel->IsOpen());
    // A place without any text shows the last ID looked up.
    Map->SelectObject(EnemyFleet, false);
    EXPECT_EQ(info->mText, "INF-RAIDERS");
    // Selecting another object with details while the panel is open shows those at once; one
    // without closes it.
    Texts("TEXT \"dtl-Aster\" 0 \"Aster in detail.\" END\n");
    Map->SelectObject(PlanetB, false);
    info->mDetails->OnClick();
    Map->SelectObject(PlanetA, false);
    EXPECT_EQ(Map->mDetailsPanel->mObject, PlanetA);
    EXPECT_EQ(Map->mDetailsPanel->mBody, "Aster in detail.");
    Map->SelectObject(EnemyFleet, false);
    EXPECT_FALSE(Map->mDetailsPanel->IsOpen());
}

TEST_F(StarMapTest, InformationTextsPreferTheActAndMissionOnes)
{
    U->Story->ActMission[0] = 1;
    U->Story->ActMission[1] = 2;
    Texts("TEXT \"inf012-Aster\" 0 \"Aster now.\" END\n"
          "TEXT \"inf-Aster\" 0 \"Aster always.\" END\n"
          "TEXT \"inf-mncls-\" 0 \"Some moon.\" END\n"
          "TEXT \"dtl-Aster II\" 0 \"Moon details.\" END\n");
    EXPECT_EQ(starmap::InformationText(PlanetA), "Aster now.");
    U->Story->ActMission[1] = 3;
    EXPECT_EQ(starmap::InformationText(PlanetA), "Aster always.");
    EXPECT_EQ(starmap::InformationText(MoonA1), "Some moon.");
    EXPECT_EQ(starmap::InformationText(Star), "inf-Sol");
    EXPECT_TRUE(starmap::HasDetailsText(MoonA2));
    EXPECT_FALSE(starmap::HasDetailsText(MoonA1));
    EXPECT_EQ(starmap::DetailsText(MoonA1), "dtl-Aster I");
}
