// The camera's special views on small fixed scenes: what the followed weapon follows (a launcher's
// craft in flight, a gun's shot nearest to the target), the view behind a shot, the screens of the
// three-screen mode and the frame around every ship the player's side sees.
#include <cmath>
#include <vector>

#include "../tactical_fixture.h"
#include "basic/math/matrix.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"

namespace {

// Fixture for tests that call the scene's camera methods directly, without running a scene update
// or drawing a frame. Whatever those methods read, such as world matrices, shot lists and enabled
// flags, therefore has to be set by hand through the helpers here.
class CameraViews : public TacticalTest {
protected:
    // Places a ship without a model. Pass devices as true when the test needs a weapon from it.
    // Local, World and WorldPos are written beside SetPosition because no update follows that
    // would bring them into line.
    TShip* ShipAt(int32_t race, const Vec3& at, bool devices = false)
    {
        TShip* s = ModelessShip(NewUShip(1, race, devices));
        s->ExtentRadius = 50.0f;
        s->SetPosition(at, {});
        s->Local = s->World = MatrixTranslation(at);
        s->WorldPos = at;
        return s;
    }
    // Walks the device list and returns the first entry that AsWeapon accepts, or null when there
    // is none, so callers assert on the result before using it.
    static TWeapon* FirstWeapon(TShip* s)
    {
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            if (TWeapon* w = d->AsWeapon())
                return w;
        return nullptr;
    }
    // A shot of the weapon in flight at a point, taken from the scene's pool.
    TShot* ShotOf(TWeapon* w, const Vec3& at)
    {
        TShot* shot = ShotPoolOf(Scene.get())->Get();
        shot->Weapon = w;
        shot->SObject::Enabled = true;
        shot->WorldPos = at;
        w->Shots.Append(shot);
        // Remembered apart from the weapon's list, so that TearDown can still hand back a shot
        // that a test has taken off its weapon.
        Shots.push_back(shot);
        return shot;
    }
    void TearDown() override
    {
        for (TShot* shot : Shots) {
            // A test may already have unlinked the shot and cleared its Weapon; only a shot that
            // still names a weapon is taken off a list. The unlinking has to come before the
            // pointer is cleared, and Put comes last, so the pooled shot keeps no pointer to this
            // test's weapon or ships.
            if (shot->Weapon)
                shot->Weapon->Shots.Remove(shot);
            shot->Weapon = nullptr;
            shot->Body = nullptr;
            shot->Target = nullptr;
            ShotPoolOf(Scene.get())->Put(shot);
        }
    }
    // Where a world point lies in a view.
    static Vec3 InView(const Matrix& view, const Vec3& p) { return Vec3TransformCoord(p, view); }

    std::vector<TShot*> Shots;
};

}  // namespace

TEST_F(CameraViews, TheFollowedWeaponFollowsACraftInFlightOrTheShotNearestTheTarget)
{
    TShip* own = ShipAt(0, {0, 0, 0}, true);
    TShip* enemy = ShipAt(2, {0, 0, 2000});
    TWeapon* w = FirstWeapon(own);
    ASSERT_NE(w, nullptr);
    UDeviceType* type = w->Type();
    // The test rewrites this value on the weapon's type to switch between gun and launcher, and
    // puts it back at the end. The checks in between are EXPECTs, which carry on after a failure,
    // so the restoring line is still reached.
    const int32_t kind = type->Weapon.End.A;

    // A gun: the live shot nearest to its target; a shot of another weapon is let go first.
    type->Weapon.End.A = 1;
    w->Target = enemy;
    // With the target at z 2000 the shots are 1600, 500 and 100 away. The stray one is nearest but
    // is ending, so the one at 500 must win.
    TShot* early = ShotOf(w, {0, 0, 400});
    TShot* late = ShotOf(w, {0, 0, 1500});
    TShot* stray = ShotOf(w, {0, 0, 1900});
    stray->Ending = 1;
    Scene->FollowedWeapon = w;
    Scene->UpdateFollowedWeapon();
    EXPECT_EQ(Scene->FollowedShot, late) << "an ending shot is not followed";
    // Cutting the followed shot loose from the weapon forces a new choice; the stray is still
    // ending, which leaves the early one.
    late->Weapon = nullptr;
    w->Shots.Remove(late);
    Scene->UpdateFollowedWeapon();
    EXPECT_EQ(Scene->FollowedShot, early);

    // A launcher: its first craft in flight and that craft's target; none in flight drops the weapon.
    type->Weapon.End.A = 4;
    TShip* docking = ShipAt(0, {0, 0, 50});
    TShip* flying = ShipAt(0, {0, 0, 300});
    docking->State.Docking = 5;
    // Both craft are enabled, so the docking state alone sets them apart. The docking craft's shot
    // was also added to the weapon first.
    docking->SObject::Enabled = flying->SObject::Enabled = true;
    early->Body = docking;
    TShot* out = ShotOf(w, {0, 0, 300});
    out->Body = flying;
    out->Target = enemy;
    Scene->UpdateFollowedWeapon();
    EXPECT_EQ(Scene->FollowedShip, flying);
    EXPECT_EQ(Scene->FocusedShip, enemy);
    EXPECT_EQ(Scene->FollowedWeapon, w);
    flying->SObject::Enabled = false;
    Scene->UpdateFollowedWeapon();
    EXPECT_EQ(Scene->FollowedWeapon, nullptr) << "no craft in flight";
    type->Weapon.End.A = kind;
}

TEST_F(CameraViews, TheShotViewRidesBehindTheShotLookingWhereItFlies)
{
    TShip* own = ShipAt(0, {0, 0, 0}, true);
    TWeapon* w = FirstWeapon(own);
    ASSERT_NE(w, nullptr);
    TShot* shot = ShotOf(w, {100, 0, 1000});
    shot->WVelocity = {3, 0, 0};
    Vec3 eye;
    Matrix view;
    ASSERT_TRUE(Scene->ShotView(*shot, eye, view));
    // The shot flies along x at speed 3, yet the eye stands 10 behind it, at 100 - 10 = 90: the
    // distance does not scale with the speed. A point at x 300 is then 210 ahead.
    EXPECT_NEAR(Vec3Distance(eye, {90, 0, 1000}), 0.0f, 1e-3f);
    const Vec3 ahead = InView(view, {300, 0, 1000});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, 210.0f, 1e-2f) << "the shot's course runs along the viewing axis";
    shot->WVelocity = {};
    shot->Target = nullptr;
    shot->TargetPoint = {};
    // With no velocity and the shot sitting on its own target point, neither gives a direction.
    // Target and TargetPoint must be set first, since GetTargetPos is asked for the result.
    shot->WorldPos = shot->GetTargetPos();
    EXPECT_FALSE(Scene->ShotView(*shot, eye, view)) << "a shot without a course gives no view";
}

TEST_F(CameraViews, TheScreensOfTheThreeScreenModeByTripleMode)
{
    Scene->CamGoRound = 0;  // no pushing out of ships: the slots show the arrangement alone
    Scene->SetFieldOfView(1.2f);
    // The full horizontal angle of one screen, taken from the projection, whose first element is
    // the cotangent of half that angle. SetFieldOfView must therefore run first.
    const float side = 2.0f * std::atan(1.0f / Scene->Projection.m[0][0]);
    const Vec3 eye{0, 0, -1000};
    const Matrix camera = MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0});
    const Vec3 chaseEye{500, 0, 0};
    const Matrix chase = MatrixLookAtLH(chaseEye, {0, 0, 0}, {0, 1, 0});
    // Slot 3 carries the chase view into ArrangeScreens and may hold the right screen's view
    // afterwards, so the slots are refilled before each call.
    auto reset = [&] {
        for (int i = 0; i < 4; ++i) {
            Scene->ViewEyes[i] = eye;
            Scene->ViewMatrices[i] = camera;
        }
        Scene->ViewEyes[3] = chaseEye;
        Scene->ViewMatrices[3] = chase;
    };
    // A point straight ahead of a view lies on its axis.
    auto ahead = [&](const Matrix& view, const Vec3& from, const Vec3& p) {
        const Vec3 v = InView(view, p);
        return std::fabs(v.x) < 1e-2f && std::fabs(v.y) < 1e-2f && v.z > 0.0f && Vec3Distance(from, p) > 0.0f;
    };

    reset();
    Scene->ArrangeScreens(true, false);
    EXPECT_EQ(Scene->ViewEyes[0], chaseEye) << "a single screen shows the chase view";

    reset();
    Scene->TripleMode = 0;
    Scene->ArrangeScreens(false, true);
    EXPECT_TRUE(ahead(Scene->ViewMatrices[0], eye, {0, 0, 0}));
    // The left screen looks the full horizontal angle to the left of the centre's axis, the right one
    // as far to the right.
    const Vec3 left = eye + Vec3{-std::sin(side), 0, std::cos(side)} * 100.0f;
    const Vec3 right = eye + Vec3{std::sin(side), 0, std::cos(side)} * 100.0f;
    EXPECT_TRUE(ahead(Scene->ViewMatrices[1], eye, left) || ahead(Scene->ViewMatrices[1], eye, right));
    EXPECT_FALSE(ahead(Scene->ViewMatrices[1], eye, {0, 0, 0}));
    // Exactly one of the two side slots may look left.
    EXPECT_TRUE(ahead(Scene->ViewMatrices[1], eye, left) != ahead(Scene->ViewMatrices[3], eye, left));

    reset();
    Scene->ArrangeScreens(true, true);
    EXPECT_EQ(Scene->ViewEyes[0], chaseEye) << "mode 0: the centre takes the chase view";

    reset();
    Scene->TripleMode = 1;
    TShip* target = ShipAt(2, {2000, 0, 500});
    Scene->TargetShip = target;
    Scene->Camera.FocusMover.Pos = {0, 0, 0};
    Scene->ArrangeScreens(false, true);
    EXPECT_EQ(Scene->ViewEyes[0], eye);
    // The eye keeps its offset from the focus: (0, 0, -1000) moved by (2000, 0, 500) gives z -500,
    // and 300 further back gives -800.
    EXPECT_NEAR(Vec3Distance(Scene->ViewEyes[3], Vec3{2000, 0, -800}), 0.0f, 1e-2f)
        << "mode 1: the right screen moves the focus onto the target ship and stands 300 further back";
    EXPECT_TRUE(ahead(Scene->ViewMatrices[3], Scene->ViewEyes[3], target->Position()));

    reset();
    Scene->TargetShip = nullptr;
    Scene->ArrangeScreens(true, true);
    EXPECT_EQ(Scene->ViewEyes[3], chaseEye) << "mode 1: the right screen shows the chase view";
    EXPECT_EQ(Scene->ViewEyes[0], eye);

    reset();
    Scene->TripleMode = 2;
    // A marker position unlike the camera's or the chase view's, so any rewriting of the slot
    // would show.
    Scene->ViewEyes[1] = {1, 2, 3};
    Scene->ArrangeScreens(false, true);
    EXPECT_EQ(Scene->ViewEyes[1], (Vec3{1, 2, 3})) << "mode 2 leaves the side screens";
}

TEST_F(CameraViews, TheLeftScreenFramesEveryShipThePlayersSideSees)
{
    Scene->PlayerRaceIndex = 0;
    const Vec3 at[] = {{-3000, 200, 4000}, {2500, -800, 9000}, {400, 1500, 6000}};
    // The first ship lies outside the starting view: 3000 / 4000 is 0.75, while the edge is at
    // tan(0.5), about 0.546. The eye has to move to take it in.
    for (const Vec3& p : at)
        ShipAt(2, p)->Detected[0] = 1;
    TShip* unseen = ShipAt(2, {90000, 0, 0});
    TShip* rock = ShipAt(-1, {-90000, 0, 0});
    // The rock is marked as detected, so only its being a rock can keep it out of the frame.
    rock->Detected[0] = 1;
    rock->UShipPtr->Behaviour = 4;
    (void)unseen;
    const float fov = 1.0f;
    Vec3 eye{0, 0, 0};
    Matrix view = MatrixLookAtLH(eye, {0, 0, 1}, {0, 1, 0});
    const Matrix before = view;
    Scene->FrameDetectedShips(eye, view, fov);
    const float t = std::tan(fov / 2.0f);
    for (const Vec3& p : at) {
        const Vec3 v = InView(view, p);
        // Stops the test for a ship behind the eye, where the ratios below would mean nothing.
        ASSERT_GT(v.z, 0.0f);
        EXPECT_LE(std::fabs(v.x) / v.z, t + 1e-3f) << p.x;
        EXPECT_LE(std::fabs(v.y) / v.z, t + 1e-3f) << p.y;
    }
    // Only the upper three rows and columns are compared, as the fourth row holds the translation,
    // which changes with the eye.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(view.m[r][c], before.m[r][c], 1e-5f) << "the view keeps its rotation";
    // Taking in either ship 90000 to the side would push the eye more than 80000 back at this
    // angle, so the limit tells the cases apart.
    EXPECT_LT(Vec3Length(eye), 20000.0f) << "ships nobody sees and rocks are not framed";
}
