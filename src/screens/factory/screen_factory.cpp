#include "screens/factory/screen_factory.h"

#include "game/game.h"
#include "hud/screen/gs_tactical.h"
#include "screens/menu/gsmp_menu.h"

namespace {

// The game's view of the kept tactical screen: closing it hides it instead of deleting it.
class KeptGameScreen : public GSGameScreen {
public:
    explicit KeptGameScreen(GSTactical* screen) : GSGameScreen(screen) { }
    void Close() override { static_cast<GSTactical*>(Screen)->Hide(); }
};

}  // namespace

GameScreen* UlvaxScreenFactory::CreateScreen(int id)
{
    switch (id) {
    case 3:
        if (!TacticalScreen)
            return nullptr;
        TacticalScreen->Show();
        return TacticalScreen->GameView();
    case 7: {
        auto* menu = new GSMP_Menu(GuiGameQueue());
        menu->Activate(false);
        return menu->GameView();
    }
    default: return GuiScreenFactory::CreateScreen(id);
    }
}

void UlvaxScreenFactory::CreateMainScreen()
{
    GuiScreenFactory::CreateMainScreen();
    if (TacticalScreen || (TheGame && TheGame->Dedicated))
        return;
    auto* tactical = new GSTactical(GuiGameQueue());
    delete tactical->mGameView;
    tactical->mGameView = new KeptGameScreen(tactical);
}

void UlvaxScreenFactory::DestroyAllScreens()
{
    GSTactical* tactical = TacticalScreen;
    if (tactical && ::CurrentScreen == tactical)
        tactical->Hide();
    GuiScreenFactory::DestroyAllScreens();
    delete tactical;
}

void RegisterProgramScreens()
{
    static UlvaxScreenFactory factory;
    SetScreenFactory(&factory);
    RegisterMenuConsoleCommands();
}
