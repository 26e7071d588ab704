#pragma once
// The programs' screen factory: the new GUI's framework with the game's screens by number. The
// tactical screen is made once, when the game's start-up is complete (not on a dedicated server),
// and kept until shutdown; screen 3 shows it again for each battle. The main menu (7) is made each
// time the game enters its mode and deleted when the game leaves it. The screen numbers are
// registered with the screen table (newgui/screen/screen_table.h) in RegisterProgramScreens.
#include "newgui/screen/gui_screens.h"

class UlvaxScreenFactory : public GuiScreenFactory {
public:
    void CreateMainScreen() override;
};

// Registers the factory with the game and the console words of the screens: the programs' one call.
void RegisterProgramScreens();
