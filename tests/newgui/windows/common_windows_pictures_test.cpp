// Pictures of the common windows over a gradient: the message box with a hovered button and the
// in-game menu in the data set's textures with one command refused.
#include <gtest/gtest.h>

#include <string>

#include "newgui/gui_draw_fixture.h"
#include "newgui/screen/gs_common.h"
#include "newgui/windows/ingame_menu.h"
#include "newgui/windows/message_box.h"

namespace {

class PictureScreen : public GSCommon {
public:
    PictureScreen() : GSCommon(nullptr, "pictures") { }
    bool IsCommandAvailable(const char* command) override { return std::string(command) != "loadgame"; }
};

class CommonWindowsPictures : public GuiDrawTest {
protected:
    void DrawScreenOverGradient()
    {
        GuiQuads back(false, 4, GuiTriFan);
        Background(back, 0xFF2060C0, 0xFFC06020);
        Screen->Update(0.016f);
        BeginFrame(0xFF000000);
        GuiRender::UploadAll();
        GuiRender::BeginRender();
        back.Draw();
        GuiRender::EndRender();
        DrawCurrentScreen();
        EndFrame();
    }
    void Hover(const GuiWidget* w)
    {
        GuiEvent move;
        move.InitMouseMove({(w->mAbsRect.Left + w->mAbsRect.Right) / 2, (w->mAbsRect.Top + w->mAbsRect.Bottom) / 2}, 0);
        Screen->HandleEvent(move);
    }
    PictureScreen* Screen = nullptr;
};

TEST_F(CommonWindowsPictures, AMessageBoxWithYesAndNoAndTheNoButtonHovered)
{
    PutGuiFont();
    GuiLoadResources();
    Screen = new PictureScreen;
    Screen->Show();
    Screen->SetCursor(CursorMain);
    Screen->mMessageBox->Show("Abandon the \\c2convoy\\c0?", MessageBoxWnd::SetYesNo);
    Hover(Screen->mMessageBox->mButtons[3]);
    ASSERT_EQ(Screen->mMessageBox->mButtons[3]->mHovered, 1);
    DrawScreenOverGradient();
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
    EXPECT_FALSE(Screen->mIngameMenu->mButtons[2]->IsVisible());
    Hover(Screen->mIngameMenu->mButtons[0]);
    DrawScreenOverGradient();
    EXPECT_EQ(Compare("ingame_menu.png"), "");
    delete Screen;
}

}  // namespace
