// The mission camera's script functions on a scene of two ships: the linear flag taken by one move,
// the eye that the orientation functions place around a ship, the followed weapon and boat, the scene
// fields the switches set, and the failure values without a battle or an object to move to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/camera_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/tship.h"
#include "tactical/tactical_fixture.h"

namespace {

class CameraFunctionsTest : public TacticalTest {
protected:
    CameraFunctionsTest()
    {
        RegisterCameraFunctions();
        SetScriptScene(Scene.get());
        A = ModelessShip(NewUShip(1, 0, true));
        B = ModelessShip(NewUShip(1, 2, true));
        // The first ship stands at the origin, turned a quarter round: its own x axis is the scene's -z.
        A->World = MatrixRotationYawPitchRoll(-1.5707963f, 0.0f, 0.0f);
        Context = std::make_unique<ScriptArgs>();
        Context->SetVar("a", cScriptObject::IdValue(A));
        Context->SetVar("b", cScriptObject::IdValue(B));
        if (TDevice* w = A->FindDeviceByType(1, false))
            Context->SetVar("w", cScriptObject::IdValue(w));
    }
    ~CameraFunctionsTest() override { SetScriptScene(nullptr); }
    float Run(const std::string& text) { return script_test::Eval(text, Context.get()); }
    // A point of the first ship's own frame in the scene.
    Vec3 OwnFrame(const Vec3& v) const { return Vec3TransformCoord(v, A->World); }
    // The eye once every camera mover has arrived.
    Vec3 SettledEye()
    {
        for (int i = 0; i < 20; ++i)
            Scene->Camera.Update(0.5f);
        return Scene->Camera.Eye;
    }

    std::unique_ptr<ScriptArgs> Context;
    TShip* A = nullptr;
    TShip* B = nullptr;
};

TEST_F(CameraFunctionsTest, OnlyTheMoveAfterCamLinearIsLinear)
{
    EXPECT_EQ(Run("camLinear()"), 1.0f);
    EXPECT_EQ(Scene->CamNextLinear, 1);
    EXPECT_EQ(Run("camMoveTo(0, 0, -500, 0, 0, 0, 0, 2)"), 1.0f);
    EXPECT_TRUE(Scene->Camera.OrbitMover.Linear);
    EXPECT_EQ(Scene->CamNextLinear, 0);
    EXPECT_EQ(Run("camMoveTo(0, 0, -800, 0, 0, 0, 0, 2)"), 1.0f);
    EXPECT_FALSE(Scene->Camera.OrbitMover.Linear);
}

TEST_F(CameraFunctionsTest, OrientPlacesTheEyeAroundTheShip)
{
    struct Case {
        const char* text;
        Vec3 eye;
    } cases[] = {
        {"camOrient(a, 90, 0, 100, 0.1)", OwnFrame({100, 0, 0})},
        {"camOrient(a, 0, 0, 100, 0.1)", OwnFrame({0, 0, 100})},
        {"camOrientAbs(a, 0, 30, 0, 200, 0.1)", {0, -100, 173.2f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.text), 1.0f) << c.text;
        const Vec3 eye = SettledEye();
        EXPECT_NEAR(eye.x, c.eye.x, 0.5f) << c.text;
        EXPECT_NEAR(eye.y, c.eye.y, 0.5f) << c.text;
        EXPECT_NEAR(eye.z, c.eye.z, 0.5f) << c.text;
        EXPECT_EQ(Scene->LookedShip, A) << c.text;
    }
}

TEST_F(CameraFunctionsTest, FollowedWeaponAndBoat)
{
    EXPECT_EQ(Run("camWeaponView(w)"), 1.0f);
    EXPECT_NE(Scene->FollowedWeapon, nullptr);
    EXPECT_EQ(Run("camViewedWeapon() = w"), 1.0f);
    EXPECT_EQ(Run("camBoatView(b)"), 1.0f);
    EXPECT_EQ(Scene->FollowedShip, B);
    EXPECT_EQ(Scene->FocusedShip, nullptr) << "no shot carries the boat";
    EXPECT_EQ(Run("camViewedWeapon()"), 0.0f);
    EXPECT_EQ(Run("camViewedBoat() = b"), 1.0f);
    Scene->FocusedShip = A;
    Scene->FollowedWeapon = static_cast<TWeapon*>(A->FindDeviceByType(1, false));
    EXPECT_EQ(Run("camBoatView(12345)"), 1.0f);
    EXPECT_EQ(Scene->FollowedShip, nullptr);
    EXPECT_EQ(Scene->FocusedShip, nullptr);
    EXPECT_EQ(Run("camViewedBoat()"), 0.0f);

    EXPECT_EQ(Run("camTargetView(b)"), 1.0f);
    EXPECT_EQ(Scene->TargetViewObj, static_cast<cScriptObject*>(B));
    EXPECT_EQ(Run("camLookAt(b, 1)"), 1.0f);
    EXPECT_EQ(Scene->LookedShip, B);
    EXPECT_EQ(Scene->TargetViewObj, nullptr);
    EXPECT_EQ(Run("camTripleMode(2) + camGoRound(1)"), 2.0f);
    EXPECT_EQ(Scene->TripleMode, 2u);
    EXPECT_EQ(Scene->CamGoRound, 1u);
}

TEST_F(CameraFunctionsTest, FailureValues)
{
    LogCapture log("camera_failures");
    for (const char* text :
         {"camTurnTo(12345, 1)", "camMoveAndTurn(a, 10, 12345, 0, 1)", "camMoveAndTurn(12345, 10, b, 0, 1)",
          "camMoveToShip(0, 0, 0, 12345, 0, 1)", "camOrient(12345, 0, 0, 100, 1)"})
        EXPECT_EQ(Run(text), 0.0f) << text;
    EXPECT_EQ(Run("camTurnTo(b, 1) + camMoveAndTurn(a, 10, b, 0, 1)"), 2.0f);

    // The ship a sequence follows leaves the battle midway: the moves on it are refused, the camera
    // that looked at it is freed.
    EXPECT_EQ(Run("camLookAt(b, 1)"), 1.0f);
    EXPECT_EQ(Scene->LookedShip, B);
    Scene->ActiveShips.Unlink(B);
    Scene->ParkedShips.Append(B);
    for (const char* text : {"camOrient(b, 0, 0, 100, 1)", "camOrientAbs(b, 0, 0, 0, 100, 1)",
                             "camMoveToShip(0, 0, 0, b, 0, 1)", "camMoveAndTurn(b, 10, a, 0, 1)"})
        EXPECT_EQ(Run(text), 0.0f) << text;
    EXPECT_EQ(Run("camLookAt(b, 1)"), 1.0f);
    EXPECT_EQ(Scene->LookedShip, nullptr);
    SetScriptScene(nullptr);
    for (const char* text :
         {"camLinear()", "camMoveTo(0, 0, 1, 0, 0, 0, 0, 1)", "camBoatView(b)", "camShift(1, 2, 3, 4)"})
        EXPECT_EQ(Run(text), 0.0f) << text;
    EXPECT_EQ(Run("camViewedBoat() + camViewedWeapon()"), 0.0f);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Script function \"camTurnTo\" (line 1): argument 1 names no object"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Script function \"camLinear\" (line 1): no battle is running"), std::string::npos) << text;
}

}  // namespace
