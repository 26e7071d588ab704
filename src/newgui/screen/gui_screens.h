#pragma once
// How the game drives the new GUI. The game object reaches screens through its screen interface
// (game/app/game_screen.h): GSGameScreen is that interface for a GSBase, and GuiScreenFactory the
// factory the programs register. The factory makes the GUI renderer, fonts and cursors once the
// game's start-up is complete and frees them at shutdown; it owns the event queue into which the
// window messages are translated before the current screen handles them.
#include "game/app/game_screen.h"
#include "newgui/input/gui_event.h"

class GSBase;

// The game's view of one screen: messages become GUI events handled by the screen, each frame it is
// updated, and it is drawn while it is the current screen.
class GSGameScreen : public GameScreen {
public:
    explicit GSGameScreen(GSBase* screen) : Screen(screen) { }

    void Update(float dt) override;
    void Draw() override;
    bool OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    // Deactivates the screen and deletes it; a screen of the screen table is only hidden.
    void Close() override;
    // Shows the text in the screen's message box ("MsgBox"); false when the screen has none.
    bool ShowMessageBox(const char* text, int buttons) override;
    bool NoticeOpen() override;
    // Opens the in-game menu of a common screen; false for any other screen.
    bool OpenIngameMenu() override;
    // A typed word goes to the screen.
    bool OnHiddenCommand(const char* text) override;

    GSBase* Screen;
};

// The queue of the game's GUI events (the system's modifier state); it lives as long as the program.
GuiEventQueue* GuiGameQueue();

class GuiScreenFactory : public ScreenFactory {
public:
    // The screen of that number from the screen table's makers (newgui/screen/screen_table.h).
    GameScreen* CreateScreen(int id) override;
    // Whether the screen table has a maker for that number.
    bool HasScreen(int id) override;
    GameScreen* CreateNamedScreen(const char* name) override;
    GameScreen* CurrentScreen() override;
    // The common screen activated last, else the current screen.
    GameScreen* ActiveCommonScreen() override;
    // Creates the GUI renderer and loads the GUI's fonts and cursors.
    void CreateMainScreen() override;
    // Releases the current screen, deletes the screens of the screen table, then frees the fonts,
    // cursors and the renderer.
    void DestroyAllScreens() override;
    // The dialog shows in the current screen's window (GSBase::ShowDialog) with the face of the
    // active common screen's window talking while the voice plays, else silent.
    void ShowMissionDialog(const DialogInstance* dialog) override;
    void HideMissionDialog() override;
    // The page shows in the current common screen's tutorial window when that screen takes tutorials
    // (with tutorials switched off its second event is raised at once); HideTutorial closes the window.
    bool ShowTutorial(const char* event0, const char* event1, const char* titleId, const char* textId, int pos,
                      const char* pointTo) override;
    void HideTutorial() override;
    // The face cache loads every frame of the NPC's face.
    void PrecacheNpcFace(int32_t npc) override;
};
