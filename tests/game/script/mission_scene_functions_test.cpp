// The mission scene functions on a small scene of two ships: scene settings, HUD entries, areas, the
// winner, objectives of the active mission and distances, with their failure values when the scene,
// the mission or the object is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "astron/views/system_scene.h"
#include "game/script/mission_scene_functions.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "support/test_paths.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/scene_section.h"
#include "tactical/script/script_scene.h"
#include "tactical/services/hud_link.h"
#include "tactical/services/mission_timer.h"
#include "tactical/tactical_fixture.h"
#include "universe/entities/mission.h"

namespace {

using script_test::Compiles;
using script_test::Eval;

// A tactical screen that records what scripts ask of it.
class RecordingHud : public TacticalHudLink {
public:
    // Registers the object as the global tactical screen and the destructor sets that pointer back
    // to null, so the HUD functions find a screen only while an instance is alive. A second
    // instance alive at the same time would take over the pointer, and the first of the two to die
    // would clear it.
    RecordingHud() { TacticalHud = this; }
    ~RecordingHud() override { TacticalHud = nullptr; }
    void PickObject(TShip*, bool) override { }
    void RefreshSelection(cScriptObject*) override { }
    bool IsCurrentScreen() const override { return true; }
    void DropShip(TShip*) override { }
    void FillGroupFromSelection(TGroup*) override { }
    uint32_t ShipRelationColor(const TShip*) const override { return 0; }
    uint32_t UnknownShipColor() const override { return 0; }
    void SaveState(OutFile&, const char*) override { }
    void LoadState(InFile&) override { }
    void ToggleObjectives() override { ++Toggles; }
    void SelectUnit(cScriptObject* unit, bool keep) override
    {
        Selected = unit;
        Kept = keep;
    }
    void FocusShip(TShip* ship) override { Focused = ship; }
    // List 0 is recorded in row 0 and any other list number in row 1, so a call with list 7 shows
    // up in Order[1]. The flag is stored as 0 or 1 next to its key.
    void SetListOrder(int32_t list, int32_t key, bool flag) override
    {
        Order[list == 0 ? 0 : 1][0] = key;
        Order[list == 0 ? 0 : 1][1] = flag;
    }

    int Toggles = 0;
    cScriptObject* Selected = nullptr;
    // Starts as true so that a false seen after a selection must have come from the call itself.
    bool Kept = true;
    TShip* Focused = nullptr;
    int32_t Order[2][2] = {};
};

class MissionSceneTest : public TacticalTest {
protected:
    // Builds two ships and puts their script ids into the variables a and b, so that script text
    // can name them. Only A is given a key here, "Hearthguard", which the lookups by name rely on.
    // No script scene is set yet: a test that needs a battle calls SetScriptScene itself.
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
    // Clears the two globals that the tests point at their own objects, which also covers a test
    // that leaves early through an ASSERT. A mission is a local of the test body and is already
    // gone when this runs, so ActiveMission must not survive into the teardown of the base
    // fixture.
    ~MissionSceneTest() override
    {
        SetScriptScene(nullptr);
        if (U)
            U->ActiveMission = nullptr;
    }
    // Evaluates the text with Context as its variables, which is what makes a, b and later w
    // resolve. The result is a float, so ids are compared through cScriptObject::IdValue.
    float Run(const std::string& text) { return Eval(text, Context.get()); }

    std::unique_ptr<ScriptArgs> Context;
    TShip* A = nullptr;
    TShip* B = nullptr;
};

TEST_F(MissionSceneTest, WithoutABattleTheSceneFunctionsChangeNothing)
{
    LogCapture log("mission_scene_no_battle");
    for (const char* text :
         {"get('Hearthguard')", "setSceneRadius(5)", "setWinner(1)", "setArea(0, a, 10)", "area(0)", "guiEnable(1, 0)",
          "fadeScreen(1, 0, done)", "setMotionFactor(2)", "scanEnable(0)", "selectShip(a)", "getStation()",
          "enableQuit(0)", "quitMission()", "genAsteroidField(5, 0, 0, 0, 100, 100, 100, 7, 7, 1, 1)"})
        EXPECT_EQ(Run(text), 0.0f) << text;
    // The fixture's scene exists during this test but was not handed to SetScriptScene, so the
    // radius of 5 must not have reached it.
    EXPECT_EQ(Scene->SceneRadius, 70000.0f);
    EXPECT_EQ(Scene->FadeEvent, "");
    const std::string text = log.Text();
    for (const char* line :
         {"\"setSceneRadius\" (line 1): no battle is running", "\"quitMission\" (line 1): no battle is running",
          "\"area\" (line 1): no battle is running"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(MissionSceneTest, SceneSettingsAndHudEntries)
{
    LogCapture log("mission_scene_settings");
    SetScriptScene(Scene.get());
    // A marker just in front of the cells that row 1 fills. Rows have six columns, so row 1 starts
    // at index 6, and the five values of setXPCategories go to columns 1 to 5, which are indexes 7
    // to 11.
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
    // The rows run in order on the same scene, so a refused call must also leave the value of an
    // earlier accepted one. Fractions are cut off, not rounded: 15.9 is stored as 15 and a
    // priority of 7.8 as 7. An id that names no object fails in setListPriority but still yields 1
    // in setTemporary.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(Scene->SceneRadius, 5000.0f);
    EXPECT_EQ(Scene->XPCategories[6], 99);  // column 0 of row 1 stays
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Scene->XPCategories[7 + i], 11 + i);
    EXPECT_EQ(Scene->GUIEnable[0], 0);
    EXPECT_EQ(Scene->GUIEnable[6], 0);
    EXPECT_EQ(Scene->GUIEnable[2], 0);
    // The factor reaches TimeScale at once, since no Update of the scene has run in this test.
    EXPECT_EQ(Scene->TimeScale, 0.5f);
    EXPECT_EQ(Scene->ScanEnabled, 0);
    int32_t winner = 0;
    // The winner is held in the first four bytes of State, so it is copied out rather than read
    // through a cast pointer. It is still 2 because the later calls with 65 and -1 were refused.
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

    // Every refused row said why.
    const std::string text = log.Text();
    for (const char* line :
         {"\"setXPCategories\" (line 1): row 4 is outside 0..3", "\"guiEnable\" (line 1): there is no GUI item 3",
          "\"setWinner\" (line 1): race 65 is outside 0..64", "\"setWinner\" (line 1): race -1 is outside 0..64",
          "\"setListPriority\" (line 1): argument 1 (12345) names no ship"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(MissionSceneTest, AreasObjectsByNameAndDistances)
{
    SetScriptScene(Scene.get());
    EXPECT_EQ(Run("setAreaAbs(3, 10, 20, 30, 50)"), 1.0f);
    // Points at the scene's own entry, not at a copy, so the id that area(3) yields can be
    // compared with the id of this pointer.
    TArea* area = Scene->Area(3);
    EXPECT_TRUE(area->Set && area->IsPoint);
    EXPECT_EQ(area->Point.y, 20.0f);
    EXPECT_EQ(area->Radius, 50.0f);
    EXPECT_EQ(Run("area(3)"), cScriptObject::IdValue(area));
    {
        LogCapture log("mission_scene_areas");
        // The areas are numbered 0 to 19, so 20 is the first number past the end and -1 the first
        // before the start. A call that wrongly succeeded would lift the sum above 0.
        EXPECT_EQ(Run("area(20) + setAreaAbs(20, 1, 2, 3, 4) + clearArea(-1)"), 0.0f);
        EXPECT_NE(log.Text().find("\"clearArea\" (line 1): area -1 is outside 0..19"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(Run("setArea(4, a, 100)"), 1.0f);
    EXPECT_EQ(Scene->Area(4)->Object, A);
    EXPECT_EQ(Run("clearArea(3)"), 1.0f);
    EXPECT_FALSE(Scene->Area(3)->Set);
    // The membership flag is set by hand because no scene update runs here to work it out.
    // Weighting the first call by 10 shows which one answered: 1 * 10 + 0 + 0 + 0 = 10, with ship
    // b, area 20 and the unknown id each adding 0.
    A->Areas[4] = 1;
    EXPECT_EQ(Run("inArea(a, 4) * 10 + inArea(b, 4) + inArea(a, 20) + inArea(12345, 4)"), 10.0f);

    // B goes in first, so a lookup has to pass over an object with another name before it reaches
    // A. Both get and isname ignore case.
    Scene->ScriptObjects.Add(static_cast<cScriptObject*>(B));
    Scene->ScriptObjects.Add(static_cast<cScriptObject*>(A));
    EXPECT_EQ(Run("get('HEARTHGUARD')"), cScriptObject::IdValue(A));
    EXPECT_EQ(Run("getSceneObj('Hearthguard')"), cScriptObject::IdValue(A));
    EXPECT_EQ(Run("get('')"), 0.0f);
    EXPECT_EQ(Run("get('Nobody')"), 0.0f);
    EXPECT_EQ(Run("isname(a, 'hearthguard') * 10 + isname(b, 'Hearthguard') + isname(12345, 'x')"), 10.0f);
    Scene->ScriptObjects.Remove(static_cast<cScriptObject*>(A));
    Scene->ScriptObjects.Remove(static_cast<cScriptObject*>(B));

    // Row 3 of the matrix holds the position. A moves 300 along x and B 400 along z, so the
    // distance is the square root of 300 * 300 + 400 * 400, which is 500.
    A->Local.m[3][0] = 300.0f;
    B->Local.m[3][2] = 400.0f;
    EXPECT_EQ(Run("distance(a, b)"), 500.0f);
    EXPECT_EQ(Run("distance(a, 12345)"), 0.0f);
    EXPECT_EQ(Run("range(a, b)"), float(U->GetRangeCategory(500.0f)));
    // A distance this large gives range category 5.
    B->Local.m[3][2] = 1.0e9f;
    EXPECT_EQ(Run("range(a, b)"), 5.0f);
}

TEST_F(MissionSceneTest, ObjectivesOfTheActiveMission)
{
    EXPECT_EQ(Run("MissionObjective(1)"), 0.0f);  // no mission
    EXPECT_EQ(Run("MissionObjective(1, 2)"), 0.0f);
    UMission mission(*U);
    // Objectives are found by their number, not by their place in the list: number 4 is the second
    // entry here.
    mission.Objectives.push_back({1, 0, 0});
    mission.Objectives.push_back({4, 1, 0});
    // The script functions reach the mission through this pointer. The mission is a local object,
    // so the pointer has to be cleared before the test returns.
    U->ActiveMission = &mission;
    // With two arguments the function stores a state and yields 1, with one argument it yields the
    // stored state. 2.7 is cut to 2, and -1 is a valid state that reads back as -1.
    EXPECT_EQ(Run("MissionObjective(1, 2.7)"), 1.0f);
    EXPECT_EQ(Run("MissionObjective(1)"), 2.0f);
    EXPECT_EQ(Run("MissionObjective(4, -1)"), 1.0f);
    EXPECT_EQ(Run("MissionObjective(4)"), -1.0f);
    {
        LogCapture log("mission_scene_objectives");
        EXPECT_EQ(Run("MissionObjective(9, 1) + MissionObjective(9)"), 0.0f);
        EXPECT_NE(log.Text().find("\"MissionObjective\" (line 1): the mission has no objective 9"), std::string::npos);
    }
    // The two known objectives add 1 each and the unknown number 9 adds 0, which makes 2.
    EXPECT_EQ(Run("SetObjectivePrimary(1, 1) + SetObjectivePrimary(4, 0) + SetObjectivePrimary(9, 1)"), 2.0f);
    EXPECT_EQ(mission.FindObjective(1)->Primary, 1);
    EXPECT_EQ(mission.FindObjective(4)->Primary, 0);
    EXPECT_EQ(Run("gameover()"), 0.0f);
    U->ActiveMission = nullptr;
}

TEST_F(MissionSceneTest, FogHudListsAndTheirRefusals)
{
    LogCapture log("mission_scene_hud");
    // Without the tactical screen the HUD functions yield 0 and say why.
    SetScriptScene(Scene.get());
    EXPECT_EQ(Run("blinkShip(a) + setListOrder(0, 1, 1) + selectSquadron(a)"), 0.0f);
    EXPECT_NE(log.Text().find("Script function \"blinkShip\" (line 1): the tactical screen does not exist"),
              std::string::npos)
        << log.Text();

    // From here to the end of the test a tactical screen exists.
    RecordingHud hud;
    ASystemScene view;
    Scene->SystemView = &view;
    // A ship with its class's devices, among them a weapon: the kind of object "selectSquadron" takes.
    TShip* armed = ModelessShip(NewUShip(1, 0, true));
    // Takes the first device in the ship's linked list that is a weapon. Its id becomes the
    // variable w, which selectSquadron accepts, while the ship a is refused.
    TDevice* weapon = nullptr;
    for (TDevice* d = armed->Devices.First; d && !weapon; d = d->Next)
        if (d->AsWeapon())
            weapon = d;
    ASSERT_NE(weapon, nullptr);
    Context->SetVar("w", cScriptObject::IdValue(weapon));
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"setFogDensity(40)", 1},
        {"setFogColor(0.25, 0.5, 0.75)", 1},
        {"setFogColor(col(0.5, 0.5, 0.5), 0, 0)", 1},
        {"setFogDensity(50) + setFogColor(1, 0, 0) - 2", 0},
        {"showMissionStatus(0)", 1},
        {"setListOrder(0, 3, 0)", 1},
        {"setListOrder(7, 1.9, 1)", 1},
        {"blinkShip(b)", 1},
        {"blinkShip(12345)", 0},
        {"selectSquadron(a)", 0},
        {"selectSquadron(12345)", 0},
        {"revertUlvax()", 1},
    };
    // The rows build on each other. A colour given with col still needs the two further arguments,
    // as setFogColor takes three. In the fourth row both calls yield 1, so 1 + 1 - 2 is 0. The key
    // 1.9 is cut to 1, and list 7 lands in the second row of Order.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    // The script gives the density in percent: the last call passed 50, which is stored as 0.5.
    EXPECT_FLOAT_EQ(view.LocalFogDensity, 0.5f);
    EXPECT_EQ(hud.Toggles, 1);
    EXPECT_EQ(hud.Order[0][0], 3);
    EXPECT_EQ(hud.Order[0][1], 0);
    EXPECT_EQ(hud.Order[1][0], 1);
    EXPECT_EQ(hud.Order[1][1], 1);
    // The refused blinkShip(12345) came after blinkShip(b) and did not change the focus.
    EXPECT_EQ(hud.Focused, B);
    // revertUlvax turns the backdrop blue.
    EXPECT_EQ(view.LocalFogColor.b, 1.0f);
    EXPECT_FLOAT_EQ(view.AmbientColor.g, 0.375f);
    EXPECT_FLOAT_EQ(view.AmbientColor.b, 0.9f);
    EXPECT_EQ(view.AmbientColor.r, 0.0f);
    EXPECT_EQ(Run("selectSquadron(w)"), 1.0f);
    EXPECT_EQ(hud.Selected, static_cast<cScriptObject*>(weapon));
    EXPECT_FALSE(hud.Kept);
    const std::string text = log.Text();
    EXPECT_NE(text.find("\"blinkShip\" (line 1): argument 1 (12345) names no ship"), std::string::npos) << text;
    EXPECT_NE(text.find("\"selectSquadron\" (line 1): argument 1 names no squadron"), std::string::npos) << text;
    // The view is a local object and dies before the fixture does, so the scene has to let go of
    // it first.
    Scene->SystemView = nullptr;
}

TEST_F(MissionSceneTest, TheCountDownRunsOnTheBattleClockAndRaisesItsEventOnce)
{
    // Holds the variables that scripts write with the prefix U, so the rule's U.ups can be read
    // here as ups.
    ScriptArgs globals('U');
    globals.PushScope();
    files_test::LooseChain chain("mission_countdown");
    UMission mission(*U);
    // The rule counts how often TimeUp is raised, which lets the test tell one event from several.
    mission.Rules = script_test::ReadScript(chain, "Rule Event TimeUp Action \"U.ups := U.ups + 1\" END\n");
    ScriptArgs owner;
    mission.Rules->Attach(&owner);
    U->ActiveMission = &mission;
    SetScriptScene(Scene.get());
    // The count-down is measured from this battle time: 75 seconds from 100 ends at 175.
    Scene->Time = 100.0;
    EXPECT_EQ(Run("startCountdown(75, TimeUp)"), 1.0f);
    EXPECT_TRUE(TheMissionTimer.IsRunning());
    TheMissionTimer.Update(0.25f, Scene->Time);
    EXPECT_EQ(TheMissionTimer.TimeText, "01:15");
    // Half a second is left. The display rounds down and already shows 00:00, but the event must
    // wait until the clock reaches 175.
    Scene->Time = 174.5;
    TheMissionTimer.Update(0.25f, Scene->Time);
    EXPECT_EQ(TheMissionTimer.TimeText, "00:00");
    EXPECT_EQ(globals.GetVal("ups"), 0.0f);
    Scene->Time = 175.0;
    TheMissionTimer.Update(0.25f, Scene->Time);
    EXPECT_EQ(globals.GetVal("ups"), 1.0f);
    EXPECT_FALSE(TheMissionTimer.IsRunning());
    // Eight more updates pass 2 seconds of frame time and 8 seconds of battle time. They must
    // neither raise the event again nor leave the display on the screen.
    for (int i = 0; i < 8; ++i)
        TheMissionTimer.Update(0.25f, Scene->Time += 1.0);
    EXPECT_EQ(globals.GetVal("ups"), 1.0f) << "raised once";
    EXPECT_FALSE(TheMissionTimer.Visible());

    // Stopped before its end, it raises nothing.
    EXPECT_EQ(Run("startCountdown(2, TimeUp) + stopCountdown()"), 2.0f);
    // Moves well past the 2 seconds of the stopped count-down, so a timer still running would
    // raise the count to 2.
    Scene->Time += 10.0;
    TheMissionTimer.Update(0.25f, Scene->Time);
    EXPECT_EQ(globals.GetVal("ups"), 1.0f);
    SetScriptScene(nullptr);
    EXPECT_EQ(Run("startCountdown(5, TimeUp)"), 0.0f);
    U->ActiveMission = nullptr;
}

TEST_F(MissionSceneTest, TheMotionFactorSlowsEveryFrameAndIsSaved)
{
    SetScriptScene(Scene.get());
    EXPECT_EQ(Run("setMotionFactor(0.5)"), 1.0f);
    // Ten frames of a tenth of a second each take half a second of battle time.
    const double start = Scene->Time;
    for (int i = 0; i < 10; ++i)
        Scene->Update(0.1f);
    // 10 * 0.1 * 0.5 gives 0.5. The tolerance allows for the rounding of 0.1 as a float.
    EXPECT_NEAR(Scene->Time - start, 0.5, 1e-5);
    EXPECT_EQ(Scene->TimeScale, 0.5f);
    // The game speed is multiplied by it; a pause still stops the battle.
    Scene->GameSpeed = 2.0f;
    Scene->Update(0.1f);
    // Game speed 2 times motion factor 0.5 gives 1.
    EXPECT_EQ(Scene->TimeScale, 1.0f);
    Scene->Pause = 1;
    Scene->Update(0.1f);
    EXPECT_EQ(Scene->TimeScale, 0.0f);
    Scene->Pause = 0;
    Scene->GameSpeed = 1.0f;

    // A loaded battle keeps the factor.
    const std::string written =
        scene_section::Written(*Scene, ulvax::test::ScratchDir("motion_factor") / "section.txt");
    EXPECT_NE(written.find("MotionFactor 0.5"), std::string::npos) << written;
    // Changed before reading, so that the 0.5 found afterwards can only come from the written
    // section.
    Scene->MotionFactor = 1.0f;
    ASSERT_EQ(scene_section::Read(*Scene, written), "");
    EXPECT_EQ(Scene->MotionFactor, 0.5f);

    // A factor that is no finite number of at least 0 is refused and changes nothing.
    for (const char* text : {"setMotionFactor(-1)", "setMotionFactor(0 - 0.25)"}) {
        EXPECT_EQ(Run(text), 0.0f) << text;
        EXPECT_EQ(Scene->MotionFactor, 0.5f) << text;
    }
    SetScriptScene(nullptr);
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
        {"setFogColor(1, 1)", false},
        {"setListOrder(0, 1)", false},
        {"showMissionStatus()", false},
        {"blinkShip('a')", false},
        {"MissionObjective(1, 2, 3)", false},
        {"setXPCategories(1, 2, 3, 4, 5)", false},
        {"genAsteroidField(5, vec(0, 0, 0), 0, 0, vec(1, 1, 1), 0, 0, 7, 7, 1, 1)", true},
        {"genAsteroidField(5, vec(0, 0, 0), vec(1, 1, 1), 7, 7, 1, 1)", false},
    };
    // The texts are only compiled, so no scene is needed. A vec fills the first of three number
    // arguments and the other two must still be written: the asteroid field with two vectors and
    // their fillers has its full 11 arguments, while the short form has 7 and is refused. An event
    // may be a bare name such as done.
    for (const Case& c : cases)
        EXPECT_EQ(Compiles(c.text), c.compiles) << c.text;
}

}  // namespace
