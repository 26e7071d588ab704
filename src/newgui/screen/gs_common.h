#pragma once
// GSCommon: the screen base that owns what every game screen shares: the tutorial window, the
// mission dialog window, the message box ("MsgBox"), the in-game menu and a status message, one upper-case line in a framed box near the middle of the screen that
// stays for three seconds, fades out over the next half second and goes at once on any press. The
// common screen activated last is ActiveCommonScreen; the game reaches the message box through it.
#include "basic/core/string.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/screen/gs_base.h"
#include "newgui/windows/ingame_menu.h"

class GuiQuadList;
class GuiQuads;
class GuiValueEditor;
class MessageBoxWnd;
class MissionDialogWnd;
class TutorialWindow;
class TShip;
class TDevice;

class GSCommon : public GSBase, public GuiMenuHandler, public GuiFieldOwner {
public:
    GUI_DECLARE_TYPE(GSCommon, GSBase)

    GSCommon(GuiEventQueue* queue, const char* name);
    ~GSCommon() override;

    // A report (the message box with OK only) that the player has not dismissed when the screen goes
    // is handed on to the next common screen activated, which shows it: the game changes screens under
    // it as it loads a game or as a briefing moves the star map to another system.
    void Activate(bool animate) override;
    void Deactivate(bool animate) override;
    void OnUpdate(float dt, bool beforeChildren) override;
    void Draw(int layer) override;
    void Layout() override;
    bool RoutePress() override;
    // The tooltip: upper case in the small font, framed, below the cursor and kept 10 pixels inside
    // the screen; a text with line breaks ("@" or line feeds) or wider than 300 is wrapped at 300.
    void LayoutTooltip(GuiWidget* widget, const String& text, GuiPoint mouse) override;
    void DrawTooltip() override;
    // A screen may move the tooltip box of the widget under the pointer (its size kept) before it is
    // kept inside the screen; it stays below the pointer otherwise.
    virtual void PlaceTooltip(GuiWidget*, GuiRect&) { }

    // Activation and deactivation without a transition.
    virtual void Show() { Activate(false); }
    virtual void Hide() { Deactivate(false); }

    // A ship or squadron left the battle (the tactical screen follows it).
    virtual void OnShipRemoved(TShip*) { }
    virtual void OnSquadronRemoved(TDevice*) { }
    // Distances from the screen edges (left, top, right, bottom) that place the tutorial and mission
    // dialog windows.
    virtual void TutorialMargins(GuiRect& out) { out = GuiRect{50, 50, 50, 50}; }
    virtual void DialogMargins(GuiRect& out) { out = GuiRect{50, 50, 50, 50}; }
    // An option field or value editor of the screen changed.
    void OnCheckBoxChanged(GuiWidget*) override { }
    void OnEditChanged(GuiWidget*) override { }
    // Whether tutorial pages and mission dialogs show on this screen.
    virtual bool AcceptsTutorial() { return false; }
    virtual bool AcceptsDialog() { return true; }

    // Opens the in-game menu (Escape that nothing else took): the scene is kept for a saved game's
    // picture first, a fully open tutorial page is remembered for the save writer, and the mission
    // dialog window closes. Nothing opens while the game state has no game in play (the main menu).
    virtual void OpenIngameMenu();
    // Shows the remembered mission dialog again (after the menu closed).
    virtual void RestoreDialog();
    // Whether the speaker's face stands still on this screen (the paused battle).
    virtual bool HoldsDialogFace() { return false; }
    // A command of the in-game menu is offered unless it opens a mode the game cannot enter yet
    // ("options", "loadgame" and "savegame" without their screens).
    bool IsCommandAvailable(const char* command) override;
    // "resume", "options", "mainmenu" and "restartmission" (both asked first), "loadgame" and "savegame",
    // compared without regard to case; any other command does nothing.
    void OnMenuCommand(const char* command) override;

    // Lays the status message out in the area (300, 300, W - 50, H - 50), faded by mStatusAlpha.
    void LayoutStatusText();

    TutorialWindow* mTutorialWnd = nullptr;  // a child of the screen, 300 wide, at least 80 high
    MissionDialogWnd* mDialogWnd = nullptr;  // a child of the screen
    uint8_t mPageKept = 0;  // a kept tutorial page is shown again: the store has it already
    MessageBoxWnd* mMessageBox = nullptr;  // a child of the screen
    IngameMenuWnd* mIngameMenu = nullptr;  // a child of the screen
    float mStatusAlpha = 0;
    float mStatusTime = 0;
    String mStatusText;
    GuiQuads* mStatusBox = nullptr;
    GuiQuads* mStatusOutline = nullptr;
    GuiQuads* mStatusTextQuads = nullptr;
    GuiQuadList* mTooltipFrame = nullptr;  // nine single-quad batches
    GuiQuads* mTooltipText = nullptr;
    GuiRect mTooltipBox;  // where the last tooltip was laid out
};

// The common screen activated last (not cleared by deactivation), null once it is deleted.
extern GSCommon* ActiveCommonScreen;

// Shows the text, in upper case, as the status message of the current screen when that is a common
// screen (nothing otherwise).
void ShowStatusMessage(const char* text);
