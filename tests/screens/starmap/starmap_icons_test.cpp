// The icons over the system's places: hiding by zoom and by nearness to the parent's icon, large
// bodies as their own marker, and the markers that hidden places put on their parent's icon.
#include "screens/starmap/starmap_fixture.h"

namespace {

std::vector<int> MarkersOf(const LocationIcon* icon)
{
    std::vector<int> out;
    for (int m = 0; m < LocationIcon::MarkerCount; ++m)
        if (icon->mMarkers[m])
            out.push_back(m);
    return out;
}

}  // namespace

TEST_F(StarMapTest, ZoomingIntoAPlanetClosesTheOtherPlanetsIconsAtOnceAndZoomingOutFadesThemIn)
{
    Open();
    Frame();
    Frame(0.5f);
    LocationIcon* other = Map->IconOf(PlanetB);
    LocationIcon* moon = Map->IconOf(MoonA1);
    ASSERT_TRUE(other && moon);
    EXPECT_EQ(other->mOpenState, GuiOpen);
    EXPECT_EQ(other->mAlpha, 1.0f);

    Scene->ZoomScale = 2000.0f;
    Scene->Focused = Scene->FindByObject(PlanetA);
    Frame();
    EXPECT_TRUE(other->mHiddenByZoom);
    EXPECT_EQ(other->mOpenState, GuiClosed);
    EXPECT_EQ(other->mAlpha, 0.0f);
    EXPECT_EQ(Map->IconOf(EnemyFleet)->mOpenState, GuiClosed);
    // The focused planet's own places stay.
    EXPECT_EQ(moon->mOpenState, GuiOpen);

    Scene->ZoomScale = 1.0f;
    Frame(0.25f);
    EXPECT_EQ(other->mOpenState, GuiOpen);
    EXPECT_GT(other->mAlpha, 0.0f);
    EXPECT_LT(other->mAlpha, 1.0f);
    Frame(0.3f);
    EXPECT_EQ(other->mAlpha, 1.0f);
}

TEST_F(StarMapTest, AMoonCloseToItsPlanetsIconIsHiddenUntilTheyPartAgain)
{
    Open();
    Frame();
    Frame(0.5f);
    LocationIcon* moon = Map->IconOf(MoonA1);
    ASSERT_NE(moon, nullptr);
    ASSERT_EQ(moon->mOpenState, GuiOpen);
    const AObjectNode* planet = Scene->FindByObject(PlanetA);
    Place(MoonA1, planet->ScreenPos.x + 6.0f, planet->ScreenPos.y + 8.0f);  // 10 pixels away
    Frame(0.25f);
    EXPECT_FALSE(moon->mShown);
    EXPECT_EQ(moon->mFade, -1);
    Frame(0.3f);
    EXPECT_EQ(moon->mOpenState, GuiClosed);
    // A hidden moon has no marker to give (a body is no marker kind).
    EXPECT_TRUE(MarkersOf(Map->IconOf(PlanetA)).empty());
    Place(MoonA1, planet->ScreenPos.x + 11.0f, planet->ScreenPos.y);
    Frame(0.1f);
    EXPECT_TRUE(moon->mShown);
    EXPECT_EQ(moon->mOpenState, GuiOpen);
}

TEST_F(StarMapTest, ALargeBodyIsItsOwnMarkerWithARoundHitArea)
{
    Open();
    Place(PlanetB, 500.0f, 400.0f, 80.0f);
    Frame();
    LocationIcon* icon = Map->IconOf(PlanetB);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->mCircular);
    EXPECT_FLOAT_EQ(icon->mRect.Width(), 60.0f);  // 0.75 x 80
    EXPECT_FALSE(icon->DrawsIcon());
    EXPECT_TRUE(icon->HitTest({500.0f + 29.0f, 400.0f}));
    EXPECT_FALSE(icon->HitTest({500.0f + 28.0f, 400.0f + 28.0f}));  // inside the square, outside the circle
    icon->mHovered = true;
    EXPECT_TRUE(icon->DrawsIcon());
    // A small body draws its icon; its hit area is the icon's square, right and bottom exclusive.
    LocationIcon* small = Map->IconOf(PlanetA);
    EXPECT_FALSE(small->mCircular);
    EXPECT_TRUE(small->DrawsIcon());
    EXPECT_TRUE(small->HitTest({small->mRect.Left, small->mRect.Top}));
    EXPECT_FALSE(small->HitTest({small->mRect.Right, small->mRect.Top}));
}

TEST_F(StarMapTest, HiddenPlacesPutTheirMarkersOnTheFirstShownIconAboveThem)
{
    // A second, friendly fleet at the planet; the fleets and the station are off screen.
    UFleet* friends = Place<UFleet>(PlanetA, "Allies", 2);
    Open();
    for (UEntity* e : std::vector<UEntity*>{OwnStation, OwnFleet, friends, EnemyFleet})
        Scene->FindByObject(e)->Visible = false;
    Frame();
    // Own station (2), own fleet (0), friendly fleet (7) on the first planet; the hostile fleet (1) on
    // the second.
    EXPECT_EQ(MarkersOf(Map->IconOf(PlanetA)), (std::vector<int>{0, 2, 7}));
    EXPECT_EQ(MarkersOf(Map->IconOf(PlanetB)), (std::vector<int>{1}));
    // A place that shows again takes its marker back.
    Scene->FindByObject(OwnStation)->Visible = true;
    Frame();
    EXPECT_EQ(MarkersOf(Map->IconOf(PlanetA)), (std::vector<int>{0, 7}));
    // A fleet seen only as an anomaly marks the anomaly, whatever it is.
    EnemyFleet->DetectionLevel = 1;
    Frame();
    EXPECT_EQ(MarkersOf(Map->IconOf(PlanetB)), (std::vector<int>{4}));
    // The star's children never mark the star.
    Scene->FindByObject(Gate)->Visible = false;
    Scene->FindByObject(PlanetB)->Visible = false;
    Frame();
    EXPECT_TRUE(MarkersOf(Map->IconOf(Star)).empty());
}

TEST_F(StarMapTest, MarkerOfEachKindOfHiddenPlace)
{
    struct Case {
        int kind;
        int level;
        int race;
        int marker;
    } cases[] = {
        {13, 4, 1, 0},  {13, 4, 3, 1},   {12, 4, 1, 2},   {12, 4, 3, 3},  {13, 1, 1, 4},
        {13, 4, 4, 5},  {12, 4, 4, 6},   {13, 4, 2, 7},   {12, 4, 2, 8},  {13, 2, 3, 9},
        {14, 4, 1, 10}, {11, 4, -1, 11}, {15, 4, -1, 12}, {5, 4, -1, -1}, {13, 4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level << " race " << c.race);
        ULocation* place = nullptr;
        switch (c.kind) {
        case 11: place = Gate; break;
        case 12: place = OwnStation; break;
        case 13: place = OwnFleet; break;
        case 14: place = Place<USpyProbe>(PlanetA, "Probe", c.race); break;
        case 15: place = Place<UNavPoint>(PlanetA, "Beacon", c.race); break;
        default: place = MoonA1; break;
        }
        place->DetectionLevel = c.level;
        place->SetRace(c.race);
        EXPECT_EQ(starmap::MarkerOf(place), c.marker);
    }
}

TEST_F(StarMapTest, TheSelectionMarkerFollowsTheSelectedIconAndTurns)
{
    Open();
    Frame();
    ASSERT_NE(Map->mSelected, nullptr);
    Map->SelectObject(EnemyFleet, false);
    Frame(1.0f);
    LocationIcon* icon = Map->IconOf(EnemyFleet);
    EXPECT_EQ(Map->mMarkerPos.X, icon->mCentre.X);
    EXPECT_EQ(Map->mMarkerPos.Y, icon->mCentre.Y);
    const float angle = Map->mMarkerAngle;
    Frame(1.0f);
    EXPECT_NEAR(Map->mMarkerAngle - angle, 0.3f, 1e-4f);
    // The alpha pulses between 0xa0 and 0xff.
    uint32_t low = 0xff, high = 0;
    for (int i = 0; i < 17; ++i) {
        Frame(0.05f);
        low = std::min(low, Map->mMarkerColour >> 24);
        high = std::max(high, Map->mMarkerColour >> 24);
    }
    EXPECT_LE(low, 0xb0u);
    EXPECT_GE(high, 0xf0u);
    // A selection without an icon hides the marker.
    EnemyFleet->DetectionLevel = 0;
    Frame();
    EXPECT_LT(Map->mMarkerPos.X, 0.0f);
}
