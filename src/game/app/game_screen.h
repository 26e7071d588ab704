#pragma once
// The screens the game shows are made by the GUI layers above the game: the new GUI's screens by
// number and the old GUI's game screens by name. The game reaches them only through the two small
// interfaces below; the programs register the factory at start-up (SetScreenFactory). Without a
// registered factory, or for a number or name the factory does not know, no screen is made: the
// game goes on without it and says in the log which screen is missing.
#include <cstdint>

struct DialogInstance;

// A screen as the game object drives it: each frame it is updated and drawn, it is offered the
// window messages, and it is closed when the game switches away from it.
class GameScreen {
public:
    virtual ~GameScreen() = default;

    // Moves the screen on by dt seconds.
    virtual void Update(float dt) = 0;
    // Draws the screen over the 3-D picture (in the GUI overlay pass).
    virtual void Draw() = 0;
    // A window message (platform/window/window_message.h): true when the screen consumed it.
    virtual bool OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
    // Ends the game's use of the screen: a persistent screen is kept by its maker for later, any other
    // one is deleted. The game does not touch the screen afterwards.
    virtual void Close() = 0;
    // The game state shows or hides one of its named mode screens (screens that keep no visibility of
    // their own ignore it).
    virtual void SetShown(bool /*shown*/) { }

    // The text typed as a hidden command (Ctrl+Shift+Tab held, keys, Tab released): true when the
    // screen accepts it.
    virtual bool OnHiddenCommand(const char* /*text*/) { return false; }
    // Shows text in the screen's message box with a set of buttons; false when it has none. The box
    // ends the game's modal loop with the pressed button's value (Game::EndModal).
    virtual bool ShowMessageBox(const char* /*text*/, int /*buttons*/) { return false; }
    // Whether the screen's message box is open with a notice (the OK button alone) that the player
    // has not dismissed yet.
    virtual bool NoticeOpen() { return false; }
    // Opens the screen's in-game menu (Escape outside a battle); false when it has none.
    virtual bool OpenIngameMenu() { return false; }
};

// Makes the screens. The new GUI keeps track of its current screen itself (its screens may switch to
// others); the game asks it for that screen each time it needs it.
class ScreenFactory {
public:
    virtual ~ScreenFactory() = default;

    // Makes the new-GUI screen of that number and makes it the current one; null when there is no
    // screen of that number.
    virtual GameScreen* CreateScreen(int id) = 0;
    // Whether there is a new-GUI screen of that number, asked before the game switches to a mode that
    // needs it (nothing is made). A factory that cannot tell answers true.
    virtual bool HasScreen(int /*id*/) { return true; }
    // Makes the old-GUI game screen of that name (compared without regard to case); null when there
    // is no screen of that name. The game owns the screen and closes it.
    virtual GameScreen* CreateNamedScreen(const char* name) = 0;
    // The current new-GUI screen, or null.
    virtual GameScreen* CurrentScreen() = 0;
    // The common screen that shows message boxes and the in-game menu, or null.
    virtual GameScreen* ActiveCommonScreen() { return CurrentScreen(); }
    // Makes the persistent main screen once the game's start-up is complete.
    virtual void CreateMainScreen() { }
    // Deletes every new-GUI screen, the persistent ones included (at the game's shutdown).
    virtual void DestroyAllScreens() { }
    // A mission dialog starts: the current screen's dialog window shows it with the speaker's face
    // (talking while its voice plays). The dialog stays the dialog manager's.
    virtual void ShowMissionDialog(const DialogInstance* /*dialog*/) { }
    // The running mission dialog ended: the current screen's dialog window closes.
    virtual void HideMissionDialog() { }
    // A script's tutorial page in the current screen's tutorial window (its "next" button raises
    // event0, "close" event1; with tutorials switched off event1 is raised at once); false when there
    // are no screens to take it. HideTutorial closes the window and forgets its page.
    virtual bool ShowTutorial(const char* /*event0*/, const char* /*event1*/, const char* /*titleId*/,
                              const char* /*textId*/, int /*pos*/, const char* /*pointTo*/)
    {
        return false;
    }
    virtual void HideTutorial() { }
    // The title over the game: the story date in its first row and the battle's place in the next
    // when asked, then the text; a timed title hides itself after 12 seconds. False when no screen
    // shows titles.
    virtual bool ShowTitle(bool /*dateRow*/, bool /*placeRow*/, const char* /*text*/, bool /*timed*/) { return false; }
    virtual void HideTitle() { }
    // Loads an NPC's face now, so that its first dialog does not wait for it.
    virtual void PrecacheNpcFace(int32_t /*npc*/) { }
};

// Registers the factory the game uses (not owned; null takes it away again).
void SetScreenFactory(ScreenFactory* factory);
// The registered factory, or null.
ScreenFactory* GetScreenFactory();
// The screen whose message box the game's messages and questions go to: the factory's active common
// screen while it is the screen the player sees. None while the screens change: a box on a screen that
// is going would be out of sight, and a question on it could not be answered.
GameScreen* MessageScreen();
