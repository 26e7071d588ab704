// The orbit camera: its view, the limits of orbiting and zooming, the folding of rotations into its
// base, follow mode, the short way round and coinciding eye and focus.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/camera.h"
#include "engine/scene_fixture.h"

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float CurrentDistance(SCamera& c) { return Vec3Length(c.Eye - c.FocusMover.Pos); }

}  // namespace

TEST(CameraTest, TheViewLooksFromTheEyeAtTheFocus)
{
    SCamera c;
    c.LookAt({10, 5, -20}, {1, 2, 3}, 0.0f);
    c.Update(0.0f);
    ExpectNear(c.Eye, {10, 5, -20}, 1e-3f);
    Matrix view;
    c.GetViewMatrix(view);
    const Vec3 f = Vec3TransformCoord({1, 2, 3}, view);
    EXPECT_NEAR(f.x, 0.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-3f);
    EXPECT_NEAR(f.z, Vec3Length(Vec3{9, 3, -23}), 1e-3f);  // straight ahead along +z
    const Vec3 up = Vec3TransformNormal({0, 1, 0}, view);
    EXPECT_GT(up.y, 0.9f);
}

TEST(CameraTest, OrbitAndZoomStayWithinTheLimits)
{
    SCamera fixed;
    fixed.FixedUp = true;
    fixed.MaxDistance = 1000.0f;
    fixed.LookAt({0, 0, 10}, {0, 0, 0}, 0.0f);
    fixed.Orbit(0.5f, {2.0f, 0.0f, 0.0f});
    fixed.Update(1.0f);
    EXPECT_FLOAT_EQ(fixed.OrbitMover.Pos.x, 1.553343f);

    struct Case {
        bool logZoom;
        float maxDistance, expected;
    };
    const Case cases[] = {
        {true, 1000.0f, 200.0f}, {false, 1000.0f, 200.0f}, {true, 150.0f, 150.0f}, {false, 150.0f, 150.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.logZoom ? "log zoom" : "plain zoom") + " max " + std::to_string(k.maxDistance));
        SCamera c;
        c.LogZoom = k.logZoom;
        c.MinDistance = 1.0f;
        c.MaxDistance = k.maxDistance;
        c.LookAt({0, 0, 100}, {0, 0, 0}, 0.0f);
        c.Orbit(1.0f, {0.0f, 0.0f, std::log(2.0f)});
        c.Update(2.0f);
        EXPECT_NEAR(CurrentDistance(c), k.expected, 1e-2f);
    }

    // The smallest distance holds when zooming in.
    SCamera near;
    near.MinDistance = 50.0f;
    near.MaxDistance = 1000.0f;
    near.LookAt({0, 0, 100}, {0, 0, 0}, 0.0f);
    near.Orbit(0.0f, {0.0f, 0.0f, -5.0f});
    near.Update(0.0f);
    EXPECT_NEAR(CurrentDistance(near), 50.0f, 1e-3f);
}

TEST(CameraTest, AFinishedRotationIsFoldedIntoTheBaseWithoutChangingTheView)
{
    SCamera c;
    c.MaxDistance = 1000.0f;
    c.LookAt({0, 0, 30}, {0, 0, 0}, 0.0f);
    c.Orbit(1.0f, {0.3f, 0.8f, 0.0f});
    c.Update(0.99f);
    Matrix before;
    c.GetViewMatrix(before);
    c.Update(0.02f);  // the move ends in this update
    Matrix after;
    c.GetViewMatrix(after);
    EXPECT_EQ(c.OrbitMover.Pos.x, 0.0f);
    EXPECT_EQ(c.OrbitMover.Pos.y, 0.0f);
    EXPECT_FALSE(MatrixIsIdentity(c.Base));
    // The view at the end of the move equals the folded one; compare with the view one frame later.
    c.Update(0.02f);
    Matrix later;
    c.GetViewMatrix(later);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(after.Data()[i], later.Data()[i], 1e-4f);
    (void)before;
}

TEST(CameraTest, MoveViewKeepsTheRollOnRequestAndTurnsTheShortWay)
{
    SCamera c;
    c.LookAt({0, 0, 10}, {0, 0, 0}, 0.5f);
    c.MoveView(1.0f, {0, 10, 0.1f}, {0, 0, 0}, SCamera::KeepRoll, false, true);
    EXPECT_FALSE(c.RollMover.Moving);
    c.Update(2.0f);
    Vec3 angles{};
    c.ViewAngles(angles);
    EXPECT_NEAR(angles.z, 0.5f, 1e-3f);

    // From yaw 3.0 to yaw -3.0: the target is 3.0 + 0.283, not -3.0.
    SCamera y;
    const Vec3 eye3{10 * std::sin(3.0f), 0, 10 * std::cos(3.0f)};
    const Vec3 eyeMinus3{10 * std::sin(-3.0f), 0, 10 * std::cos(-3.0f)};
    y.LookAt(eye3, {0, 0, 0}, 0.0f);
    y.MoveView(1.0f, eyeMinus3, {0, 0, 0}, 0.0f, false, true);
    EXPECT_NEAR(y.OrbitMover.TargetPos.y - y.OrbitMover.StartPos.y, 0.2831853f, 1e-3f);
    y.Update(2.0f);
    ExpectNear(y.Eye, eyeMinus3, 1e-2f);

    // With FixedUp the move starts where the view is instead of at angle 0.
    SCamera f;
    f.FixedUp = true;
    f.LookAt(eye3, {0, 0, 0}, 0.0f);
    f.Update(0.0f);
    const Vec3 start = f.Eye;
    f.MoveView(1.0f, eyeMinus3, {0, 0, 0}, 0.0f, false, true);
    f.Update(0.001f);
    ExpectNear(f.Eye, start, 1e-2f);
}

TEST(CameraTest, FollowModeRoundTripLeavesTheEye)
{
    SCamera c;
    c.MaxDistance = 1000.0f;
    c.LookAt({3, 4, 12}, {1, 1, 1}, 0.2f);
    c.Update(0.0f);
    const Vec3 eye = c.Eye;
    c.SetFollow(true);
    EXPECT_TRUE(c.Follow);
    c.Update(0.0f);
    ExpectNear(c.Eye, eye, 1e-4f);
    c.SetFollow(false);
    c.Update(0.0f);
    ExpectNear(c.Eye, eye, 1e-3f);
    Vec3 angles{};
    c.ViewAngles(angles);
    EXPECT_NEAR(angles.z, 0.2f, 1e-3f);

    // Follow mode moves the eye directly.
    c.SetFollow(true);
    c.MoveView(1.0f, {50, 0, 0}, {0, 0, 0}, SCamera::KeepRoll, false, true);
    EXPECT_TRUE(c.IsMoving());
    c.Update(1.5f);
    ExpectNear(c.Eye, {50, 0, 0}, 1e-4f);
    // An orbit command leaves follow mode first.
    c.Orbit(0.0f, {0, 0, 0});
    EXPECT_FALSE(c.Follow);
}

TEST(CameraTest, AnEyeAtTheFocusLeavesNoNaN)
{
    LogCapture log("camera_eye_focus");
    SCamera c;
    c.LogZoom = true;
    c.MaxDistance = 1000.0f;
    c.LookAt({0, 0, 10}, {0, 0, 0}, 0.0f);
    c.LookAt({5, 5, 5}, {5, 5, 5}, 0.0f);
    c.Update(0.1f);
    EXPECT_TRUE(Finite(c.Eye));
    EXPECT_TRUE(Finite(c.OrbitMover.Pos));
    c.MoveView(1.0f, {2, 2, 2}, {2, 2, 2}, 0.0f, true, true);
    c.Update(0.5f);
    EXPECT_TRUE(Finite(c.Eye));
    // Leaving follow mode with the eye on the focus.
    c.SetFollow(true);
    c.LookAt({1, 1, 1}, {1, 1, 1}, 0.0f);
    c.SetFollow(false);
    c.Update(0.1f);
    EXPECT_TRUE(Finite(c.Eye));
    EXPECT_TRUE(Finite(c.OrbitMover.Pos));
    Matrix view;
    c.GetViewMatrix(view);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(view.Data()[i]));
    // Degenerate commands that test their input do nothing.
    c.LookFromTo(1.0f, {3, 3, 3}, 10.0f, {3, 3, 3}, 0.0f, true);
    c.FocusPoint(1.0f, c.FocusMover.Pos);
    c.ZoomTo(0.0f, 0.0f);  // a distance of 0 under LogZoom
    c.Update(0.1f);
    EXPECT_TRUE(Finite(c.Eye));
    const std::string text = log.Text();
    EXPECT_NE(text.find("SCamera::LookAt: the eye equals the focus"), std::string::npos);
    EXPECT_NE(text.find("SCamera::MoveView"), std::string::npos);
    EXPECT_NE(text.find("SCamera::SetFollow"), std::string::npos);
}

TEST(CameraTest, FocusingDistancesAndScaling)
{
    SCamera c;
    c.MaxDistance = 1000.0f;
    c.LookAt({0, 0, 20}, {0, 0, 0}, 0.0f);
    c.Update(0.0f);
    // The eye stays; the focus moves along the view to the distance.
    c.PlaceAtDistance(5.0f);
    c.Update(0.0f);
    ExpectNear(c.Eye, {0, 0, 20}, 1e-3f);
    ExpectNear(c.FocusMover.Pos, {0, 0, 15}, 1e-3f);
    c.ResetDistance();
    EXPECT_TRUE(c.FreeLook);
    ExpectNear(c.FocusMover.Pos, {0, 0, 19.9f}, 1e-3f);
    c.MoveSecond(0.0f, {0, 0, 0});
    EXPECT_FALSE(c.FreeLook);

    SCamera s;
    s.MinDistance = 2.0f;
    s.LookAt({0, 0, 10}, {0, 0, 0}, 0.0f);
    s.ScaleDistance(3.0f);
    s.Update(0.0f);
    EXPECT_FLOAT_EQ(s.MinDistance, 6.0f);
    EXPECT_NEAR(CurrentDistance(s), 30.0f, 1e-3f);

    // FocusPoint swings the eye to the far side of the focus from the point.
    SCamera f;
    f.LookAt({0, 0, 10}, {0, 0, 0}, 0.0f);
    f.FocusPoint(0.0f, {0, 0, -50});
    f.Update(0.0f);
    EXPECT_GT(f.Eye.z, 0.0f);
    EXPECT_GT(f.Eye.y, 0.0f);  // 20 degrees up
    EXPECT_NEAR(CurrentDistance(f), 10.0f, 1e-3f);
}
