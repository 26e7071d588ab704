#pragma once
// GSMP_Menu: the game's main menu (the screen of game mode 7). Its items are the universe's main-menu
// entries, each a caption and a console line that choosing the item runs; the left main button opens
// the options screen (returning here), the right one quits the game.
#include "newgui/screen/gs_menu_base.h"

struct MainMenuEntry;

class GSMP_Menu : public GSMenuBase {
public:
    GUI_DECLARE_TYPE(GSMP_Menu, GSMenuBase)

    explicit GSMP_Menu(GuiEventQueue* queue);
    ~GSMP_Menu() override;

    void OnButton(int index) override;
    void OnMenuItem(int index) override;

    // The console line of menu item n: entry n, the last entry when the list is shorter, none when
    // it is empty.
    static const MainMenuEntry* EntryOf(int index);

    // The console's campaign commands: their pop-ups are not built yet; each leaves the menu as it was
    // and says so in the log and in the menu's message box (nothing without a main menu).
    static void OpenStartCampaign();
    static void OpenContinueCampaign();
    static void StartModMission();
};

// The main menu while it exists, else none.
extern GSMP_Menu* MainMenuScreen;

// Hands the console words that act on the main menu ("startcampaign", "continuecampaign",
// "startmodmission", registered by the game's console commands) the menu's commands.
void RegisterMenuConsoleCommands();
