// Pointing at the battle: the ship under the mouse by screen rectangles, the ships in a dragged
// rectangle, placements, and the camera's requests and view math.
#include <cmath>
#include <string>

#include "../tactical_fixture.h"
#include "basic/math/random.h"
#include "universe/entities/ship.h"

namespace {

using TacPicking = TacticalTest;

// A ship of the race drawn in view 0 in the rectangle.
TShip* Drawn(TacticalTest& t, TShip* s, float x1, float y1, float x2, float y2)
{
    (void)t;
    s->OnScreenIn[0] = 1;
    s->ScreenRect[0][0] = x1;
    s->ScreenRect[0][1] = y1;
    s->ScreenRect[0][2] = x2;
    s->ScreenRect[0][3] = y2;
    s->CanBePicked = 1;
    return s;
}

}  // namespace

TEST_F(TacPicking, TheSmallestRectangleUnderTheMouseIsPicked)
{
    Scene->PlayerRaceIndex = 0;
    TShip* big = Drawn(*this, ModelessShip(NewUShip(1, 0)), 100, 100, 300, 300);
    TShip* small = Drawn(*this, ModelessShip(NewUShip(1, 0)), 180, 180, 220, 220);
    TShip* hidden = Drawn(*this, ModelessShip(NewUShip(1, 2)), 190, 190, 210, 210);  // not detected
    TShip* spotted = Drawn(*this, ModelessShip(NewUShip(1, 2)), 400, 400, 420, 420);
    spotted->Detected[0] = 1;
    (void)hidden;
    struct Case {
        float x, y;
        TShip* picked;
    };
    const Case cases[] = {
        {200, 200, small},   {120, 120, big},    {100, 150, nullptr},  // on the edge: not strictly inside
        {410, 410, spotted}, {-1, 200, nullptr}, {500, 500, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Scene->PickedShip = big;
        EXPECT_EQ(Scene->PickShipAt(c.x, c.y), c.picked != nullptr);
        EXPECT_EQ(Scene->PickedShip, c.picked);
    }
    // A ship that cannot be picked, or is away on a long-range jump, is passed over.
    small->CanBePicked = 0;
    EXPECT_TRUE(Scene->PickShipAt(200, 200));
    EXPECT_EQ(Scene->PickedShip, big);
    big->LongRangeProgress = 5.0f;
    EXPECT_FALSE(Scene->PickShipAt(200, 200));
}

TEST_F(TacPicking, ADraggedRectangleSelectsOverlapsNotSharedEdges)
{
    Scene->PlayerRaceIndex = 0;
    TShip* inside = Drawn(*this, ModelessShip(NewUShip(1, 0)), 10, 10, 20, 20);
    TShip* overlapping = Drawn(*this, ModelessShip(NewUShip(1, 0)), 95, 95, 120, 120);
    TShip* touching = Drawn(*this, ModelessShip(NewUShip(1, 0)), 100, 0, 130, 30);  // shares x = 100
    TShip* enemy = Drawn(*this, ModelessShip(NewUShip(1, 2)), 30, 30, 40, 40);
    (void)touching;
    (void)enemy;
    PtrList ships;
    ships.Add(this);  // emptied first
    Scene->SelectShipsInRect(ships, 0, 0, 100, 100);
    ASSERT_EQ(ships.Count, 2);
    EXPECT_TRUE(ships.Contains(static_cast<cScriptObject*>(inside)));
    EXPECT_TRUE(ships.Contains(static_cast<cScriptObject*>(overlapping)));
}

TEST_F(TacPicking, PlacementsMoveTheSelectionOrNameNavigationPoints)
{
    U->ShipClasses[1].Velocity = 100.0f;
    TShip* a = ModelessShip(NewUShip(1, 0, true));
    TShip* b = ModelessShip(NewUShip(1, 0, true));
    a->UShipPtr->Position = {0, 0, 0};
    b->UShipPtr->Position = {100, 0, 50};
    for (TShip* s : {a, b}) {
        s->CanBeSelected = s->CanBePlaced = 1;
        s->SetSelected(true);
    }
    EXPECT_EQ(Scene->EndPlacement(true), 0);  // none running
    EXPECT_EQ(Scene->BeginPlacement(1), 1);
    Scene->PlacementPoint = {1000, 0, 1000};
    // Cancelled: nothing moves.
    EXPECT_EQ(Scene->EndPlacement(false), 1);
    EXPECT_EQ(a->State.ClosingCount, 0);
    Scene->BeginPlacement(1);
    float dt = 0.1f;
    EXPECT_EQ(Scene->TimeScaleFor(dt), 0.0f);  // the battle holds while placing
    Scene->PlacementPoint = {1000, 0, 1000};
    EXPECT_EQ(Scene->EndPlacement(true), 1);
    EXPECT_EQ(Scene->PlacementMode, 0);
    ASSERT_EQ(b->State.ClosingCount, 1);
    EXPECT_EQ(b->State.Closings[0].Mode, 5);
    EXPECT_EQ(b->State.Closings[0].AbsPos, (Vec3{1100, 0, 1050}));
    EXPECT_EQ(b->State.Closings[0].Mark, 3);
    // Without a selection a ship placement does not begin.
    Scene->DeselectAll();
    EXPECT_EQ(Scene->BeginPlacement(1), 0);
}

TEST_F(TacPicking, TheProjectionFollowsTheFieldOfView)
{
    const float aspect = 4.0f / 3.0f;
    const Matrix m = TScene::FieldOfViewProjection(1.2f, aspect, 100000.0f);
    const float v = 2.0f * std::atan(std::tan(0.6f) / (0.75f * aspect));
    EXPECT_NEAR(m.m[1][1], 1.0f / std::tan(v / 2.0f), 1e-4f);
    EXPECT_NEAR(m.m[0][0], m.m[1][1] / aspect, 1e-4f);
    EXPECT_NEAR(m.m[2][2], 100000.0f / 99999.0f, 1e-6f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_NEAR(m.m[3][2], -100000.0f / 99999.0f, 1e-6f);
    EXPECT_EQ(m.m[3][3], 0.0f);
    // Below one degree the far plane reaches fifteen times as far.
    const Matrix narrow = TScene::FieldOfViewProjection(0.01f, aspect, 100000.0f);
    EXPECT_NEAR(narrow.m[2][2], 1500000.0f / 1499999.0f, 1e-6f);
    // The same angle twice builds nothing new.
    Scene->SetFieldOfView(1.2f);
    Scene->Projection.m[0][1] = 7.0f;
    Scene->SetFieldOfView(1.2f);
    EXPECT_EQ(Scene->Projection.m[0][1], 7.0f);
}

TEST_F(TacPicking, TheCameraStaysOutOfShipsAndInsideTheBattle)
{
    TShip* s = ModelessShip(NewUShip(1, 0));
    s->ExtentRadius = 100.0f;
    s->Enabled = s->Visible = true;
    s->SetPosition({1000, 0, 0}, {});
    s->World = s->Local;
    struct Case {
        uint32_t goRound;
        uint8_t autoCamera;
        Vec3 eye, expected;
    };
    const Case cases[] = {
        {2, 0, {1050, 0, 0}, {1150, 0, 0}},  // pushed out to 1.5 x the radius
        {0, 0, {1050, 0, 0}, {1050, 0, 0}},  // switched off
        {2, 1, {1050, 0, 0}, {1050, 0, 0}},  // the auto camera directs itself
        {2, 0, {0, 90000, 0}, {0, 70000, 0}},  // pulled back inside the battle
        {1, 0, {1050, 0, 0}, {1050, 0, 0}},  // only the looked ship (none) counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goRound);
        Scene->CamGoRound = c.goRound;
        Scene->AutoCamera = c.autoCamera;
        Vec3 eye = c.eye;
        Matrix view = MatrixTranslation(-eye);
        Scene->KeepCameraClear(eye, view);
        EXPECT_NEAR(Vec3Distance(eye, c.expected), 0.0f, 0.01f);
        // The view moved with the eye: it still maps the eye to its origin.
        const Vec3 origin = Vec3TransformCoord(eye, view);
        EXPECT_NEAR(Vec3Length(origin), 0.0f, 0.05f);
    }
}

TEST_F(TacPicking, CameraRequestsKeepTheirShipsAndRelativePoints)
{
    TShip* s = ModelessShip(NewUShip(1, 0));
    s->ExtentRadius = 40.0f;
    s->SetPosition({500, 0, 0}, {});
    s->World = s->Local;
    s->WorldPos = {500, 0, 0};
    // A ship that is not in the battle is refused.
    TShip* gone = ModelessShip(NewUShip(1, 0));
    Scene->ActiveShips.Unlink(gone);
    EXPECT_FALSE(Scene->CameraMoveToShip({0, 0, 0}, gone, 1.0f, false));
    EXPECT_FALSE(Scene->CameraMoveAndTurn(gone, 100, {0, 0, 0}, 0, 1.0f));
    EXPECT_EQ(Scene->LookedShip, nullptr);
    Scene->SetLookedShip(gone, false, 0.5f);
    EXPECT_EQ(Scene->LookedShip, nullptr);
    // Looking at a ship: the focus glides to it and the distance to 2.5 (close: 1.1) radii.
    Scene->SetLookedShip(s, false, 0.5f);
    EXPECT_EQ(Scene->LookedShip, s);
    EXPECT_NEAR(Scene->Camera.OrbitMover.TargetPos.z, 100.0f, 1e-3f);
    Scene->SetLookedShip(s, true, 0.5f);
    EXPECT_NEAR(Scene->Camera.OrbitMover.TargetPos.z, 44.0f, 1e-3f);
    // Every request but a pick drops the chase view's ships.
    Scene->FollowedShip = Scene->FocusedShip = s;
    Scene->CameraOrbit({0, 0, 0}, 1.0f);
    EXPECT_EQ(Scene->FollowedShip, nullptr);
    EXPECT_EQ(Scene->LookedShip, nullptr);
    // A relative point of a negative mode stays where it resolves now.
    CamRelPoint p;
    p.Set(nullptr, 0, {10, 20, 30});
    p.Set(s, -1, {1, 0, 0});
    EXPECT_EQ(p.Mode, 1);
    EXPECT_NEAR(Vec3Distance(p.Resolve(), {11, 20, 30}), 0.0f, 1e-3f);
}

TEST_F(TacPicking, TheAutoCameraShootsThePlayersFightingShips)
{
    SeedRandom(4);
    Scene->PlayerRaceIndex = 0;
    TShip* own = ModelessShip(NewUShip(1, 0));
    TShip* idle = ModelessShip(NewUShip(1, 0));  // no AI unit: never shot
    TShip* enemy = ModelessShip(NewUShip(1, 2));
    own->AIUnitIndex = 1;
    enemy->AIUnitIndex = 2;
    enemy->Detected[0] = 1;
    own->ExtentRadius = 50.0f;
    own->SetPosition({100, 0, 0}, {});
    enemy->SetPosition({2000, 0, 0}, {});
    (void)idle;
    Scene->AutoCamera = 1;
    // The first step chooses a shot at once; the orbit of 3 s comes before the next one.
    Scene->UpdateAutoCamera(0.1f);
    EXPECT_EQ(Scene->LookedShip, own);
    EXPECT_EQ(Scene->AutoCamera, 1);
    EXPECT_FLOAT_EQ(Scene->AutoOrbitTimer, 3.0f);
    EXPECT_GE(Scene->AutoShotTimer, 5.0f);
    EXPECT_LT(Scene->AutoShotTimer, 12.0f);
    const float shot = Scene->AutoShotTimer;
    for (int i = 0; i < 11; ++i)
        Scene->UpdateAutoCamera(0.25f);
    EXPECT_GT(Scene->AutoOrbitTimer, 0.0f);
    Scene->UpdateAutoCamera(0.25f);
    EXPECT_LE(Scene->AutoOrbitTimer, 0.0f);
    EXPECT_FLOAT_EQ(Scene->AutoShotTimer, shot);  // the orbit runs while the shot's time waits
    // Without a fighting ship of the player's race the camera moves out from the origin.
    own->State.Condition = 1;
    Scene->AutoShotTimer = 0.0f;
    Scene->AutoOrbitTimer = 0.0f;
    Scene->UpdateAutoCamera(0.1f);
    EXPECT_EQ(Scene->LookedShip, nullptr);
    EXPECT_TRUE(Scene->CameraMoved);
}
