// The mission scene functions on a small scene of two ships: scene settings, HUD entries, areas, the
// winner, objectives of the active mission and distances, with their failure values when the scene,
// the mission or the object is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/script/mission_scene_functions.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/script/script_scene.h"
#include "tactical/tactical_fixture.h"
#include "universe/entities/mission.h"

namespace {

using script_test::Compiles;
using script_test::Eval;

class MissionSceneTest : public TacticalTest {
protected:
    MissionSceneTest()
    {
        RegisterMissionSceneFunctions();
        Context = std::make_unique<ScriptArgs>();
        A = ModelessShip(NewUShip(1, 0));
        B = ModelessShip(NewUShip(1, 2));
        A->UShipPtr->SetKey("Hearthguard");
        Context->SetVar("a", cScriptObject::IdValue(A));
        Context->SetVar("b", cScriptObject::IdValue(B));
    }
    ~MissionSceneTest() override
    {
        SetScriptScene(nullptr);
        if (U)
            U->ActiveMission = nullptr;
    }
    float Run(const std::string& text) { return Eval(text, Context.get()); }

    std::unique_ptr<ScriptArgs> Context;
    TShip* A = nullptr;
    TShip* B = nullptr;
};

TEST_F(MissionSceneTest, WithoutABattleTheSceneFunctionsChangeNothing)
{
    for (const char* text :
         {"get('Hearthguard')", "setSceneRadius(5)", "setWinner(1)", "setArea(0, a, 10)", "area(0)", "guiEnable(1, 0)",
          "fadeScreen(1, 0, done)", "setMotionFactor(2)", "scanEnable(0)", "selectShip(a)", "getStation()",
          "enableQuit(0)", "quitMission()", "genAsteroidField(5, 0, 0, 0, 100, 100, 100, 7, 7, 1, 1)"})
        EXPECT_EQ(Run(text), 0.0f) << text;
    EXPECT_EQ(Scene->SceneRadius, 70000.0f);
    EXPECT_EQ(Scene->FadeEvent, "");
}

TEST_F(MissionSceneTest, SceneSettingsAndHudEntries)
{
    SetScriptScene(Scene.get());
    Scene->XPCategories[6] = 99;
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"setSceneRadius(5000)", 1},
        {"setXPCategories(1, 11, 12, 13, 14, 15.9)", 1},
        {"setXPCategories(4, 1, 1, 1, 1, 1)", 0},
        {"setXPCategories(-1, 1, 1, 1, 1, 1)", 0},
        {"guiEnable(1, 0)", 1},
        {"guiEnable(3, 0)", 0},
        {"guiEnable(12, 0)", 1},
        {"enableGUIEvents(0)", 1},
        {"setMotionFactor(0.5)", 1},
        {"scanEnable(0)", 1},
        {"setWinner(2)", 1},
        {"setWinner(65)", 0},
        {"setWinner(-1)", 0},
        {"fadeScreen(1, -1, 'FadeDone')", 1},
        {"setListPriority(a, 7.8)", 1},
        {"setListPriority(12345, 7)", 0},
        {"setTemporary(12345, 1)", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(Scene->SceneRadius, 5000.0f);
    EXPECT_EQ(Scene->XPCategories[6], 99);  // column 0 of row 1 stays
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Scene->XPCategories[7 + i], 11 + i);
    EXPECT_EQ(Scene->GUIEnable[0], 0);
    EXPECT_EQ(Scene->GUIEnable[6], 0);
    EXPECT_EQ(Scene->GUIEnable[2], 0);
    EXPECT_EQ(Scene->TimeScale, 0.5f);
    EXPECT_EQ(Scene->ScanEnabled, 0);
    int32_t winner = 0;
    std::memcpy(&winner, Scene->State, sizeof winner);
    EXPECT_EQ(winner, 2);
    EXPECT_EQ(Scene->FadeEvent, "FadeDone");
    EXPECT_EQ(A->Priority, 7);

    // A panel kind switched off closes that kind only.
    A->GUIPanelMode = 1;
    B->GUIPanelMode = 2;
    EXPECT_EQ(Run("guiEnable(10, 0)"), 1.0f);
    EXPECT_EQ(A->GUIPanelMode, 0);
    EXPECT_EQ(B->GUIPanelMode, 2);
    EXPECT_EQ(Run("guiEnable(11, 0)"), 1.0f);
    EXPECT_EQ(B->GUIPanelMode, 0);
}

TEST_F(MissionSceneTest, AreasObjectsByNameAndDistances)
{
    SetScriptScene(Scene.get());
    EXPECT_EQ(Run("setAreaAbs(3, 10, 20, 30, 50)"), 1.0f);
    TArea* area = Scene->Area(3);
    EXPECT_TRUE(area->Set && area->IsPoint);
    EXPECT_EQ(area->Point.y, 20.0f);
    EXPECT_EQ(area->Radius, 50.0f);
    EXPECT_EQ(Run("area(3)"), cScriptObject::IdValue(area));
    EXPECT_EQ(Run("area(20) + setAreaAbs(20, 1, 2, 3, 4) + clearArea(-1)"), 0.0f);
    EXPECT_EQ(Run("setArea(4, a, 100)"), 1.0f);
    EXPECT_EQ(Scene->Area(4)->Object, A);
    EXPECT_EQ(Run("clearArea(3)"), 1.0f);
    EXPECT_FALSE(Scene->Area(3)->Set);
    A->Areas[4] = 1;
    EXPECT_EQ(Run("inArea(a, 4) * 10 + inArea(b, 4) + inArea(a, 20) + inArea(12345, 4)"), 10.0f);

    Scene->ScriptObjects.Add(static_cast<cScriptObject*>(B));
    Scene->ScriptObjects.Add(static_cast<cScriptObject*>(A));
    EXPECT_EQ(Run("get('HEARTHGUARD')"), cScriptObject::IdValue(A));
    EXPECT_EQ(Run("getSceneObj('Hearthguard')"), cScriptObject::IdValue(A));
    EXPECT_EQ(Run("get('')"), 0.0f);
    EXPECT_EQ(Run("get('Nobody')"), 0.0f);
    EXPECT_EQ(Run("isname(a, 'hearthguard') * 10 + isname(b, 'Hearthguard') + isname(12345, 'x')"), 10.0f);
    Scene->ScriptObjects.Remove(static_cast<cScriptObject*>(A));
    Scene->ScriptObjects.Remove(static_cast<cScriptObject*>(B));

    A->Local.m[3][0] = 300.0f;
    B->Local.m[3][2] = 400.0f;
    EXPECT_EQ(Run("distance(a, b)"), 500.0f);
    EXPECT_EQ(Run("distance(a, 12345)"), 0.0f);
    EXPECT_EQ(Run("range(a, b)"), float(U->GetRangeCategory(500.0f)));
    B->Local.m[3][2] = 1.0e9f;
    EXPECT_EQ(Run("range(a, b)"), 5.0f);
}

TEST_F(MissionSceneTest, ObjectivesOfTheActiveMission)
{
    EXPECT_EQ(Run("MissionObjective(1)"), 0.0f);  // no mission
    EXPECT_EQ(Run("MissionObjective(1, 2)"), 0.0f);
    UMission mission(*U);
    mission.Objectives.push_back({1, 0, 0});
    mission.Objectives.push_back({4, 1, 0});
    U->ActiveMission = &mission;
    EXPECT_EQ(Run("MissionObjective(1, 2.7)"), 1.0f);
    EXPECT_EQ(Run("MissionObjective(1)"), 2.0f);
    EXPECT_EQ(Run("MissionObjective(4, -1)"), 1.0f);
    EXPECT_EQ(Run("MissionObjective(4)"), -1.0f);
    EXPECT_EQ(Run("MissionObjective(9, 1) + MissionObjective(9)"), 0.0f);
    EXPECT_EQ(Run("SetObjectivePrimary(1, 1) + SetObjectivePrimary(4, 0) + SetObjectivePrimary(9, 1)"), 2.0f);
    EXPECT_EQ(mission.FindObjective(1)->Primary, 1);
    EXPECT_EQ(mission.FindObjective(4)->Primary, 0);
    EXPECT_EQ(Run("gameover()"), 0.0f);
    U->ActiveMission = nullptr;
}

TEST_F(MissionSceneTest, ArgumentKindsAreCheckedAtCompileTime)
{
    struct Case {
        const char* text;
        bool compiles;
    } cases[] = {
        {"get('x')", true},
        {"get(5)", false},
        {"isname(a, 5)", false},
        {"isname('a', 'b')", false},
        {"fadeScreen(1, 2, done)", true},
        {"fadeScreen(1, 2)", false},
        {"startCountdown(60, Left)", true},
        {"MissionObjective(1, 2, 3)", false},
        {"setXPCategories(1, 2, 3, 4, 5)", false},
        {"genAsteroidField(5, vec(0, 0, 0), 0, 0, vec(1, 1, 1), 0, 0, 7, 7, 1, 1)", true},
        {"genAsteroidField(5, vec(0, 0, 0), vec(1, 1, 1), 7, 7, 1, 1)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compiles(c.text), c.compiles) << c.text;
}

}  // namespace
