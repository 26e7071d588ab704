#include "screens/factory/screen_factory.h"

#include "game/game.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/screen/screen_table.h"
#include "screens/menu/gsmp_menu.h"
#include "screens/multiplayer/client_options_popup.h"
#include "screens/options/gs_main_options.h"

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

// Screen 5: the options screen, made each time so that it starts from the live settings.
GSBase* MakeOptions()
{
    auto* options = new GSMainOptions(GuiGameQueue());
    options->Activate(false);
    return options;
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
    RegisterScreenMaker(5, MakeOptions);
    RegisterScreenMaker(7, MakeMainMenu);
    RegisterMenuConsoleCommands();
    RegisterClientOptionsCommand();
}
