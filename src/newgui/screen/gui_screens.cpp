/*
 * Connects the game's screen interface to the GUI screens: one class adapts a single GSBase, the
 * other is a factory over the screen table. Window messages are queued as events and then handled
 * by the screen, while updates are passed straight on. CreateMainScreen sets up the renderer
 * before the resources, and DestroyAllScreens goes the other way: screens first, renderer last.
 */
#include "newgui/screen/gui_screens.h"

#include "newgui/windows/chat_history.h"
#include "newgui/windows/dialog_face.h"
#include "newgui/windows/mission_dialog_wnd.h"
#include "newgui/windows/npc_face_cache.h"
#include "script/text/dialog_manager.h"

#include "newgui/render/gui_render.h"
#include "newgui/screen/gs_base.h"
#include "newgui/screen/gs_common.h"
#include "newgui/screen/screen_table.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"
#include "newgui/windows/tutorial_window.h"

void GSGameScreen::Update(float dt) { Screen->Update(dt); }

void GSGameScreen::Draw()
{
    // DrawCurrentScreen takes no screen, so without this test the adapter of another screen would
    // draw the current one as well.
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
    // ReleaseScreen deactivates a table screen itself but deletes any other at once, so only the
    // others are deactivated here.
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

bool GSGameScreen::NoticeOpen()
{
    const MessageBoxWnd* box = FindMessageBox(Screen);
    // Any state but GuiClosed counts as open, and a box with another button set is not a notice.
    return box && box->mOpenState != GuiClosed && box->mButtonSet == MessageBoxWnd::SetOK;
}

bool GSGameScreen::OnHiddenCommand(const char* text) { return Screen && Screen->OnTextCommand(text); }

bool GSGameScreen::OpenIngameMenu()
{
    // The type check is what makes the static_cast below valid.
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
    // The leading :: reaches the screen table's function; without it this method would call
    // itself.
    GSBase* screen = ::CreateScreen(id);
    return screen ? screen->GameView() : nullptr;
}
bool GuiScreenFactory::HasScreen(int id) { return HasScreenMaker(id); }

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
    LinkChatHistory();
}

void GuiScreenFactory::DestroyAllScreens()
{
    // A current screen that is in the table is only hidden by Close and gets deleted by
    // DestroyTableScreens; any other is deleted here.
    if (::CurrentScreen)
        ::CurrentScreen->GameView()->Close();
    DestroyTableScreens();
    NpcFaces.Clear();
    GuiFreeResources();
    GuiRender::Destroy();
}

void GuiScreenFactory::ShowMissionDialog(const DialogInstance* dialog)
{
    if (!dialog)
        return;
    if (DialogFace* face = CurrentDialogFace()) {
        if (dialog->VoicePlaying)
            face->ShowTalking(dialog->Npc, dialog->Distort);
        else
            face->ShowSilent(dialog->Npc, dialog->Distort);
    }
    GSBase::ShowDialog(dialog);
}

void GuiScreenFactory::HideMissionDialog() { HideDialog(); }

bool GuiScreenFactory::ShowTutorial(const char* event0, const char* event1, const char* titleId, const char* textId,
                                    int pos, const char* pointTo)
{
    ::ShowTutorial(event0, event1, titleId, textId, pos, pointTo);
    // True says only that the request was passed on, not that a page is showing.
    return true;
}

void GuiScreenFactory::HideTutorial() { ::HideTutorial(); }

void GuiScreenFactory::PrecacheNpcFace(int32_t npc) { NpcFaces.GetSlot(npc); }
