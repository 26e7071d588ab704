// The objectives panel as the data set draws it: its frame, the mission's name, the page caption typed
// out, the primary objectives (one reached, one open) under their header and the failed secondary one
// under its own, each with its state icon.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hud/objectives/objectives_panel.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/gui_draw_fixture.h"
#include "script/text/text_table.h"
#include "tactical/scene/tscene.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

class NoEvents : public GuiEventQueue {
public:
    int GetModifiers() override { return 0; }
};

class ObjectivesPicture : public GuiDrawTest {
protected:
    void TearDown() override
    {
        TextTable.Clear();
        TheUniverse = nullptr;
        GuiDrawTest::TearDown();
    }
};

TEST_F(ObjectivesPicture, TheObjectivesPage)
{
    for (const char* name :
         {"BkgC",      "BkgH",    "BkgV",      "BkgI",      "BtnBkg",    "BtnCloseBkg", "PipeTop", "PipeV",
          "ObjIncomp", "ObjSucc", "ObjFail",   "BtnObj",    "BtnObjHov", "BtnObjSel",   "BtnMsg",  "BtnMsgHov",
          "BtnMsgSel", "BtnTut",  "BtnTutHov", "BtnTutSel", "BtnClose",  "BtnCloseHov", "X"})
        DataSetTexture(std::string("Gui\\Tactics\\ObjectivesPanel\\") + name);
    for (const char* name : {"SBRBtnUp", "SBRBtnUpSel", "SBRBtnUpEmpty", "SBRBtnDown", "SBRBtnDownSel",
                             "SBRBtnDownEmpty", "SBRSlider", "SBRSliderSel"})
        DataSetTexture(std::string("Gui\\") + name);
    PutGuiFont();
    GuiLoadResources();
    PutText("objectives.ini", "TEXT \"taccap_OBJP_Objectives\" 0 \"Objectives\" END\n"
                              "TEXT \"debcap_Primary\" 0 \"Primary objectives\" END\n"
                              "TEXT \"debcap_Secondary\" 0 \"Secondary objectives\" END\n"
                              "TEXT \"Objective_7_1\" 0 \"Drive the raiders off\" END\n"
                              "TEXT \"Objective_7_2\" 0 \"Keep the flagship in one piece until the relief "
                              "arrives at the gate\" END\n"
                              "TEXT \"Objective_7_3\" 0 \"Capture the raiders' carrier\" END\n");
    TextTable.Clear();
    ASSERT_TRUE(TextTable.Load("objectives.ini", 0, true));

    Universe universe;
    TheUniverse = &universe;
    auto* mission = new UMission(universe);
    universe.Missions[7] = mission;
    mission->Id = 7;
    mission->Title.Text = "Ember Clash";
    mission->Objectives = {{1, 1, 1}, {3, 0, 2}, {2, 1, 0}};
    universe.ActiveMission = mission;
    TScene scene;
    scene.GUIEnable[6] = 1;

    NoEvents queue;
    auto* screen = new GSTactical(&queue);
    screen->SetScene(&scene);
    // The panel (600 x 400 in the middle of the screen) starts 20 pixels into the picture.
    screen->mWidth = 640;
    screen->mHeight = 440;
    TacticalReturnState = 0;
    screen->Show();
    screen->ToggleObjectives();
    ASSERT_TRUE(screen->ObjectivesOpen());
    screen->Update(10.0f);  // the caption is typed out whole
    screen->Layout();
    DrawScreenOver(0xFF203040, 0xFF705030);
    EXPECT_EQ(CompareScreen("tests/hud/objectives/reference/objectives_page.png", 24), "");
    delete screen;
    HudState.ResetForBattle();
}

}  // namespace
