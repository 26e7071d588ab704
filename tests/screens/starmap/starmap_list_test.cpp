// The star map's object list over a small universe: the astro tree and the tactical list, their
// order, relation colours, rows that follow detection, selection from the map, and places that are
// not shown.
#include "screens/starmap/starmap_fixture.h"

TEST_F(StarMapTest, RelationColoursFollowTheOwnersRelationToThePlayer)
{
    struct Case {
        int race;  // -1: no owner
        int level;
        int relation;  // the player's relation to the race
        uint32_t colour;
    } cases[] = {
        {-1, 4, 0, starmap::ColourNoOwner}, {1, 0, 0, starmap::ColourNeutral},  {1, 1, 0, starmap::ColourAnomaly},
        {1, 4, 0, starmap::ColourOwn},      {2, 4, 1, starmap::ColourFriendly}, {2, 4, 4, starmap::ColourFriendly},
        {2, 4, 5, starmap::ColourFriendly}, {3, 4, 2, starmap::ColourHostile},  {4, 4, 3, starmap::ColourNeutral},
        {4, 4, 6, starmap::ColourNeutral},  {4, 4, 7, starmap::ColourNeutral},  {4, 4, 9, starmap::ColourNoOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "race " << c.race << " level " << c.level << " relation " << c.relation);
        OwnFleet->SetRace(c.race);
        OwnFleet->DetectionLevel = c.level;
        if (c.race >= 0)
            U->Relations[1][c.race] = c.relation;
        EXPECT_EQ(starmap::RelationColour(OwnFleet), c.colour);
    }
    // Bodies, gates and beacons have no owner: always the plain blue.
    EXPECT_EQ(starmap::RelationColour(PlanetA), starmap::ColourNoOwner);
    EXPECT_EQ(starmap::RelationColour(Gate), starmap::ColourNoOwner);
}

TEST_F(StarMapTest, AstroViewIsATreeOfBodiesWhoseMoonsOpenBelowTheirPlanet)
{
    Open();
    Map->SetListView(0);
    // The star is never listed; the planets are roots with their moons hidden below them; the gate
    // and the anomaly are listed too, after the bodies.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Aster", "~Aster I", "~Aster II", "Boreas", "Gate", "Oddity"}));
    StarMapObjectItem* planet = List().RowOf(PlanetA);
    ASSERT_NE(planet, nullptr);
    EXPECT_TRUE(planet->mRoot);
    EXPECT_EQ(planet->mChildCount, 2);
    EXPECT_EQ(List().RowOf(PlanetB)->mChildCount, 0);

    // "+" opens the moons: they fade in over a quarter of a second.
    List().Expand(planet);
    StarMapObjectItem* moon = List().RowOf(MoonA1);
    EXPECT_TRUE(moon->mShown);
    EXPECT_EQ(moon->mExpand, 0.0f);
    Frame(0.125f);
    EXPECT_NEAR(moon->mExpand, 0.5f, 1e-4f);
    Frame(0.2f);
    EXPECT_EQ(moon->mExpand, 1.0f);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Aster", "Aster I", "Aster II", "Boreas", "Gate", "Oddity"}));
    // Folding them away fades them out and hides them.
    List().Collapse(planet);
    Frame(0.3f);
    EXPECT_FALSE(moon->mShown);
    EXPECT_EQ(moon->mExpand, 0.0f);
}

TEST_F(StarMapTest, TacticalViewListsThePlayersOwnFirstThenTheOthersThenBodiesWithDetails)
{
    Texts("TEXT \"dtl-Boreas\" 0 \"A cold world.\" END\n");
    Open();
    ASSERT_EQ(Map->mListView, 1);
    // Own station and fleet in scene order, then the hostile fleet, the gate and the anomaly, and
    // last the one body with a details text.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dock", "Home Fleet", "Raiders", "Gate", "Oddity", "Boreas"}));
    EXPECT_TRUE(List().RowOf(OwnStation)->mOwnGroup);
    EXPECT_FALSE(List().RowOf(EnemyFleet)->mOwnGroup);
    // Places that are hidden or not detected at all are not listed; a hidden one comes back when shown.
    EnemyFleet->Hidden = 1;
    Gate->DetectionLevel = 0;
    Map->SetListView(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dock", "Home Fleet", "Oddity", "Boreas"}));
    EnemyFleet->Hidden = 0;
    Frame();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dock", "Home Fleet", "Raiders", "Oddity", "Boreas"}));
}

TEST_F(StarMapTest, RowsFollowDetectionInPlaceAndGoWhenThePlaceIsNoLongerShown)
{
    EnemyFleet->DetectionLevel = 1;
    Open();
    StarMapObjectItem* row = List().RowOf(EnemyFleet);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mKind, 1);
    const std::string anomaly = starmap::Upper(LocationLabel(1));
    EXPECT_EQ(row->mName, anomaly);
    const int at = row->Index();
    EnemyFleet->DetectionLevel = 3;
    Frame();
    EXPECT_EQ(List().RowOf(EnemyFleet), row);
    EXPECT_EQ(row->mKind, starmap::KindFleet);
    EXPECT_NE(row->mName, anomaly);
    EXPECT_EQ(row->Index(), at);
    EnemyFleet->DetectionLevel = 0;
    Frame();
    EXPECT_EQ(List().RowOf(EnemyFleet), nullptr);
}

TEST_F(StarMapTest, SelectingAMoonOnTheMapOpensItsPlanetAndScrollsToItAfterTwoUpdates)
{
    Open();
    Map->SetListView(0);
    Map->SelectObject(MoonA2, false);
    EXPECT_EQ(Map->mSelected, MoonA2);
    EXPECT_EQ(Scene->SelectedNode, Scene->FindByObject(MoonA2));
    EXPECT_TRUE(List().RowOf(PlanetA)->mExpanded);
    EXPECT_TRUE(List().RowOf(MoonA2)->mShown);
    EXPECT_EQ(List().mPending, MoonA2);
    List().Update();
    List().Update();
    EXPECT_EQ(List().mPending, MoonA2);
    List().Update();
    EXPECT_EQ(List().mPending, nullptr);
}

TEST_F(StarMapTest, ARowClickSelectsAndADoubleClickAlsoFlies)
{
    Open();
    WaitForInput();
    StarMapObjectItem* row = List().RowOf(EnemyFleet);
    ASSERT_NE(row, nullptr);
    const GuiPoint at{(row->mIconRect.Left + row->mIconRect.Right) / 2,
                      (row->mIconRect.Top + row->mIconRect.Bottom) / 2};
    Move(at.X, at.Y);
    Press(GuiButtonLeft, GuiModLeft);
    Release(GuiButtonLeft);
    EXPECT_EQ(Map->mSelected, EnemyFleet);
    EXPECT_NE(Scene->Focused, Scene->FindByObject(EnemyFleet));
    DoubleClick(at.X, at.Y);
    EXPECT_EQ(Scene->Focused, Scene->FindByObject(EnemyFleet));
    // Left of the row's icon the pointer passes on to the map.
    Move(row->mIconRect.Left - 40.0f, at.Y);
    EXPECT_EQ(Map->mHover, nullptr);
}

TEST_F(StarMapTest, BigIconsOfStationsAndFleetsShowOwnAndHostileOnes)
{
    Open();
    DTexture* own = reinterpret_cast<DTexture*>(0x10);
    DTexture* enemy = reinterpret_cast<DTexture*>(0x20);
    DTexture* plain = reinterpret_cast<DTexture*>(0x30);
    DTexture* small = reinterpret_cast<DTexture*>(0x40);
    Map->mOwnBig[1] = own;
    Map->mEnemyBig[1] = enemy;
    Map->mIconsBig[starmap::KindFleet] = plain;
    Map->mIcons32[starmap::KindStation] = small;
    EXPECT_EQ(Map->BigIcon(OwnFleet), own);
    EXPECT_EQ(Map->BigIcon(EnemyFleet), enemy);
    OwnFleet->SetRace(2);  // friendly
    EXPECT_EQ(Map->BigIcon(OwnFleet), plain);
    OwnFleet->SetRace(4);  // neutral
    EXPECT_EQ(Map->BigIcon(OwnFleet), plain);
    // Without a big picture the 32-pixel one stands in.
    OwnStation->SetRace(2);
    EXPECT_EQ(Map->BigIcon(OwnStation), small);
    for (DTexture*& t : Map->mOwnBig)
        t = nullptr;
    for (DTexture*& t : Map->mEnemyBig)
        t = nullptr;
    for (DTexture*& t : Map->mIconsBig)
        t = nullptr;
    for (DTexture*& t : Map->mIcons32)
        t = nullptr;
}

TEST_F(StarMapTest, ASystemWithoutPlacesAndOneWithThousandsShowWhatThereIs)
{
    // No places at all: the map opens, lists nothing and selects nothing.
    delete Star;
    Star = nullptr;
    Open();
    WaitForInput();
    EXPECT_EQ(List().Count(), 0);
    EXPECT_TRUE(Map->mLocIcons.empty());
    EXPECT_EQ(Map->mSelected, nullptr);
    Map.reset();
    Scene.reset();

    // Two thousand beacons without texts: the first 100 get icons, every one a row.
    Star = Body(System, "Sol", CelestialSun);
    for (int i = 0; i < 2000; ++i)
        Place<UNavPoint>(Star, ("Beacon " + std::to_string(i)).c_str(), -1);
    Open();
    Frame();
    EXPECT_EQ(Map->mLocIcons.size(), size_t(GSStarMap::MaxIcons));
    EXPECT_EQ(List().Count(), 2000);
    EXPECT_EQ(Map->mSelected, Map->mLocIcons.front()->mObject);
    EXPECT_EQ(Map->mInfoPanel->mObject, Map->mSelected);
}

TEST_F(StarMapTest, APlaceThatLeavesTheViewLosesItsRowItsIconAndTheSelection)
{
    Open();
    Frame();
    Map->SelectObject(EnemyFleet, false);
    ASSERT_NE(List().RowOf(EnemyFleet), nullptr);
    ASSERT_NE(Map->IconOf(EnemyFleet), nullptr);
    // A mission takes the fleet away: its node goes, then the object itself.
    Scene->RemoveObject(EnemyFleet);
    Frame();
    EXPECT_EQ(List().RowOf(EnemyFleet), nullptr);
    EXPECT_EQ(Map->IconOf(EnemyFleet), nullptr);
    EXPECT_EQ(Map->mInfoPanel->mObject, nullptr);
    delete EnemyFleet;
    EnemyFleet = nullptr;
    // The next frames run without touching it.
    Frame();
    Frame();
    EXPECT_EQ(Map->mSelected, nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Dock", "Home Fleet", "Gate", "Oddity"}));
}
