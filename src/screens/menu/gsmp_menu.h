#pragma once
// GSMP_Menu: the game's main menu (the screen of game mode 7). Its items are the universe's main-menu
// entries, each a caption and a console line that choosing the item runs; the left main button opens
// the options screen (returning here), the right one quits the game.
#include "newgui/screen/gs_menu_base.h"

struct MainMenuEntry;
class GuiPopup;
class ModMissionPanel;

class GSMP_Menu : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSMP_Menu, GSMenuBase)

    explicit GSMP_Menu(GuiEventQueue* queue);
    ~GSMP_Menu() override;

    void OnButton(int index) override;
    void OnMenuItem(int index) override;
    // While a campaign pop-up is open, Enter, Escape and the up and down arrows are its keys.
    bool OnPress(GuiPoint p, uint32_t key, int modifiers) override;
    // The campaign pop-ups' closing and the clicks of their campaign rows and of the mission rows.
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    // A pop-up that closed is deleted here, outside the event that closed it; one closed by its close
    // button (which reports nothing) is dropped here first.
    void OnUpdate(float dt, bool beforeChildren) override;

    // The console line of menu item n: entry n, the last entry when the list is shorter, none when
    // it is empty.
    static const MainMenuEntry* EntryOf(int index);

    // The console's campaign commands, on the current main menu (nothing without one): the
    // start-campaign and continue-campaign pop-ups open over the menu (one at a time: an open one is
    // closed first); "startmodmission" starts the mission chosen in the modification's panel.
    static void OpenStartCampaign();
    static void OpenContinueCampaign();
    static void StartModMission();

    // Closes and forgets the open pop-up (deleted with the next update).
    void DropPopup();

    GuiPopup* mPopup = nullptr;  // the open campaign pop-up
    GuiPopup* mClosedPopup = nullptr;  // a closed one waiting to be deleted
    ModMissionPanel* mMissionPanel = nullptr;  // a child of the screen in a modification
};

// The main menu while it exists, else none.
extern GSMP_Menu* MainMenuScreen;

// Hands the console words that act on the main menu ("startcampaign", "continuecampaign",
// "startmodmission", registered by the game's console commands) the menu's commands.
void RegisterMenuConsoleCommands();
