// Pictures of the common windows over a gradient: the message box with a hovered button, the
// in-game menu in the data set's textures with one command refused, and a mission dialog with the
// speaker's face and a hovered answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "basic/math/random.h"
#include "newgui/gui_draw_fixture.h"
#include "newgui/screen/gs_common.h"
#include "newgui/windows/dialog_face.h"
#include "newgui/windows/ingame_menu.h"
#include "newgui/windows/message_box.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "newgui/windows/npc_face_cache.h"
#include "script/text/dialog_manager.h"

namespace {

class PictureScreen : public GSCommon {
public:
    PictureScreen() : GSCommon(nullptr, "pictures") { }
    // Refuses one command and allows the rest, so a single menu button differs from its neighbours
    // in the picture.
    bool IsCommandAvailable(const char* command) override { return std::string(command) != "loadgame"; }
    // The picture is small: dialogs stand in its top-left corner.
    void DialogMargins(GuiRect& out) override { out = GuiRect{0, 0, 0, 0}; }
};

class CommonWindowsPictures : public GuiDrawTest {
protected:
    void DrawScreenOverGradient()
    {
        // One update of 16 ms runs before drawing, so changes that widgets hold back until their
        // next update are in the picture.
        Screen->Update(0.016f);
        DrawScreenOver(0xFF2060C0, 0xFFC06020);
    }
    void Hover(const GuiWidget* w)
    {
        // The move enters through the screen, as real input does, and aims at the widget's centre.
        // The widget must already be shown and laid out, since its absolute rectangle is read
        // here.
        GuiEvent move;
        move.InitMouseMove({(w->mAbsRect.Left + w->mAbsRect.Right) / 2, (w->mAbsRect.Top + w->mAbsRect.Bottom) / 2}, 0);
        Screen->HandleEvent(move);
    }
    // Each test creates this screen and deletes it itself; the fixture only borrows the pointer.
    PictureScreen* Screen = nullptr;
};

TEST_F(CommonWindowsPictures, AMessageBoxWithYesAndNoAndTheNoButtonHovered)
{
    // The font and textures are put in place before GuiLoadResources, and the screen is built
    // last, so its windows are constructed with the resources loaded.
    PutGuiFont();
    GuiLoadResources();
    Screen = new PictureScreen;
    Screen->Show();
    Screen->SetCursor(CursorMain);
    Screen->mMessageBox->Show("Abandon the \\c2convoy\\c0?", MessageBoxWnd::SetYesNo);
    // Slot 3 of the button array is the No button. The slots are fixed, so the index does not
    // depend on which buttons the set shows.
    Hover(Screen->mMessageBox->mButtons[3]);
    // Stops before the comparison if the hover missed, so a failure points at input and not at
    // drawing.
    ASSERT_EQ(Screen->mMessageBox->mButtons[3]->mHovered, 1);
    DrawScreenOverGradient();
    // An empty string from Compare means the picture matched.
    EXPECT_EQ(Compare("message_box.png"), "");
    delete Screen;
}

TEST_F(CommonWindowsPictures, TheIngameMenuInTheDataSetsTexturesWithLoadRefused)
{
    PutGuiFont();
    for (const char* name :
         {"GUI\\MP\\menuitem", "GUI\\MP\\menuitemhov", "GUI\\IngameMenu\\FrameTL", "GUI\\IngameMenu\\FrameT",
          "GUI\\IngameMenu\\FrameTR", "GUI\\IngameMenu\\FrameL", "GUI\\IngameMenu\\FrameR", "GUI\\IngameMenu\\FrameBL",
          "GUI\\IngameMenu\\FrameB", "GUI\\IngameMenu\\FrameBR"})
        DataSetTexture(name);
    GuiLoadResources();
    Screen = new PictureScreen;
    Screen->Show();
    Screen->SetCursor(CursorMain);
    Screen->OpenIngameMenu();
    // Button 2 carries "loadgame", the command this screen refuses. It counts as invisible but
    // keeps its place in the column.
    EXPECT_FALSE(Screen->mIngameMenu->mButtons[2]->IsVisible());
    Hover(Screen->mIngameMenu->mButtons[0]);
    DrawScreenOverGradient();
    EXPECT_EQ(Compare("ingame_menu.png"), "");
    delete Screen;
}

TEST_F(CommonWindowsPictures, AMissionDialogWithTheSpeakersFaceAndAHoveredAnswer)
{
    PutGuiFont();
    static const char* const Frame[] = {"frame",
                                        "uzenetpanel_felso_bal_tile",
                                        "uzenetpanel_felso_kozep_tile",
                                        "uzenetpanel_felso_jobb_tile",
                                        "uzenetpanel_kozepso_bal_tile",
                                        "uzenetpanel_kozepso_kozep_tile",
                                        "uzenetpanel_kozepso_jobb_tile",
                                        "uzenetpanel_also_bal_tile",
                                        "uzenetpanel_also_kozep_tile",
                                        "uzenetpanel_also_jobb_tile"};
    // Starts at 1, so the first entry, "frame", is not requested and only the nine tiles are.
    for (int i = 1; i < 10; ++i)
        DataSetTexture(std::string("Gui\\Dialog\\") + Frame[i]);
    for (int f = 0; f < NpcFaceFrames; ++f) {
        char name[32];
        // The frame number is padded to three digits, so frame 7 ends in 007. The folder 002 has
        // to agree with the dialog's Npc of 2 below.
        std::snprintf(name, sizeof name, "npc\\002\\%03d", f);
        DataSetTexture(name);
    }
    GuiLoadResources();
    // The face picks its frame runs at random. A fixed seed, set before the screen exists, makes
    // each run of the test draw the same frame.
    SeedRandom(7);
    Screen = new PictureScreen;
    Screen->Show();
    Screen->SetCursor(CursorMain);
    DialogDef def;
    def.Text = "Raiders in the reach. Your orders?";
    def.Options = {{"Hold", "hold"}, {"Fall back to the gate", "back"}};
    DialogInstance dialog;
    // The instance only points at the definition, so both locals must outlive the window's use of
    // them. The screen is deleted before they go out of scope.
    dialog.Def = &def;
    dialog.Npc = 2;
    // Layout 9 is the top-left placement; with the zero margins above, the window starts at the
    // very corner.
    dialog.Layout = 9;
    MissionDialogWnd& w = *Screen->mDialogWnd;
    w.ShowDialog(&dialog);
    w.mFace->ShowSilent(2, 0.0f);  // no interference: the face stands clear
    Hover(&w);  // the window's middle: over no answer yet
    GuiEvent move;
    // Answer rectangles are relative to the window, so its corner is added. The 4 pixels put the
    // pointer inside answer 1 and off its edge.
    move.InitMouseMove({w.mAbsRect.Left + w.mAnswerRects[1].Left + 4, w.mAbsRect.Top + w.mAnswerRects[1].Top + 4}, 0);
    Screen->HandleEvent(move);
    ASSERT_EQ(w.mHovered, 1);
    DrawScreenOverGradient();
    EXPECT_EQ(Compare("mission_dialog.png"), "");
    delete Screen;
    // The face cache is global, so it is emptied for later tests, and only once the screen using
    // it is gone.
    NpcFaces.Clear();
}

}  // namespace
