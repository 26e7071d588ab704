#include "screens/factory/screen_factory.h"

#include "game/game.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/screen/screen_table.h"
#include "screens/menu/gsmp_menu.h"

namespace {

// Screen 3: the kept tactical screen, shown again for each battle.
GSBase* ShowTacticalScreen()
{
    if (!TacticalScreen)
        return nullptr;
    TacticalScreen->Show();
    return TacticalScreen;
}

// Screen 7: the main menu, made each time.
GSBase* MakeMainMenu()
{
    auto* menu = new GSMP_Menu(GuiGameQueue());
    menu->Activate(false);
    return menu;
}

}  // namespace

void UlvaxScreenFactory::CreateMainScreen()
{
    GuiScreenFactory::CreateMainScreen();
    if (TacticalScreen || (TheGame && TheGame->Dedicated))
        return;
    RegisterScreen(new GSTactical(GuiGameQueue()));
}

void RegisterProgramScreens()
{
    static UlvaxScreenFactory factory;
    SetScreenFactory(&factory);
    RegisterScreenMaker(3, ShowTacticalScreen);
    RegisterScreenMaker(7, MakeMainMenu);
    RegisterMenuConsoleCommands();
}
