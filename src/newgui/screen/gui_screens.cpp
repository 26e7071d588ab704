#include "newgui/screen/gui_screens.h"

#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/screen/gs_common.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"

void GSGameScreen::Update(float dt) { Screen->Update(dt); }

void GSGameScreen::Draw()
{
    if (::CurrentScreen == Screen)
        DrawCurrentScreen();
}

bool GSGameScreen::OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (!Screen->mQueue)
        return false;
    Screen->mQueue->GuiTranslateMessage(message, wParam, lParam);
    return Screen->ProcessEvent();
}

void GSGameScreen::Close()
{
    GSBase* screen = Screen;
    if (!InScreenTable(screen))
        screen->Deactivate(false);
    ReleaseScreen(screen);  // a deleted screen deletes this adapter with it
}

bool GSGameScreen::ShowMessageBox(const char* text, int buttons)
{
    MessageBoxWnd* box = FindMessageBox(Screen);
    if (!box)
        return false;
    box->Show(text, buttons);
    return true;
}

bool GSGameScreen::OpenIngameMenu()
{
    if (!Screen->IsA(GSCommon::TypeId()))
        return false;
    static_cast<GSCommon*>(Screen)->OpenIngameMenu();
    return true;
}

GuiEventQueue* GuiGameQueue()
{
    static GuiSystemEventQueue queue;
    return &queue;
}

GameScreen* GuiScreenFactory::CreateScreen(int id)
{
    GSBase* screen = ::CreateScreen(id);
    return screen ? screen->GameView() : nullptr;
}
GameScreen* GuiScreenFactory::CreateNamedScreen(const char*) { return nullptr; }

GameScreen* GuiScreenFactory::CurrentScreen() { return ::CurrentScreen ? ::CurrentScreen->GameView() : nullptr; }

GameScreen* GuiScreenFactory::ActiveCommonScreen()
{
    return ::ActiveCommonScreen ? ::ActiveCommonScreen->GameView() : CurrentScreen();
}

void GuiScreenFactory::CreateMainScreen()
{
    GuiRender::Create();
    GuiLoadResources();
}

void GuiScreenFactory::DestroyAllScreens()
{
    if (::CurrentScreen)
        ::CurrentScreen->GameView()->Close();
    DestroyTableScreens();
    GuiFreeResources();
    GuiRender::Destroy();
}
