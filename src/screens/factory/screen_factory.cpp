#include "screens/factory/screen_factory.h"

#include "game/game.h"
#include "game/state/gvspace.h"
#include "gui/components/gc_mesh.h"
#include "hud/screen/gs_tactical.h"
#include "newgui/screen/screen_table.h"
#include "newgui/windows/npc_face_cache.h"
#include "screens/debrief/gs_debriefing.h"
#include "screens/fleet/gs_fleet.h"
#include "screens/galaxy/gs_galaxy.h"
#include "screens/loadsave/gs_load_save.h"
#include "screens/menu/gsmp_menu.h"
#include "screens/multiplayer/browser/gsmp_server_browser.h"
#include "screens/multiplayer/client_options_popup.h"
#include "screens/multiplayer/games/gsmp_games.h"
#include "screens/multiplayer/lobby/gsmp_lobby.h"
#include "screens/multiplayer/results/game_results_popup.h"
#include "screens/multiplayer/ship_config/gsmp_ship_config.h"
#include "screens/multiplayer/startserver/gsmp_start_server.h"
#include "screens/options/gs_main_options.h"
#include "screens/starmap/gs_starmap.h"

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

// Screen 4: the debriefing after a mission, made each time.
GSBase* MakeDebriefing()
{
    auto* screen = new GSDebriefing(GuiGameQueue());
    screen->Activate(false);
    return screen;
}

// Screens 21 and 22: the load and the save screen, made each time.
GSBase* MakeLoadScreen()
{
    auto* screen = new GSLoadSave(GuiGameQueue(), true);
    screen->Activate(false);
    return screen;
}

GSBase* MakeSaveScreen()
{
    auto* screen = new GSLoadSave(GuiGameQueue(), false);
    screen->Activate(false);
    return screen;
}

// Screen 1: the galaxy, made each time over the game state's galaxy scene.
GSBase* MakeGalaxy()
{
    auto* galaxy = new GSGalaxy(GuiGameQueue());
    galaxy->Activate(false);
    return galaxy;
}

// Screen 2: the star map, made each time over the game state's star-system view.
GSBase* MakeStarMap()
{
    auto* map = new GSStarMap(GuiGameQueue());
    map->Activate(false);
    return map;
}

// Screen 10: the start-server screen, made once and kept.
GSBase* ShowStartServer() { return GSMP_StartServer::ShowScreen(); }

// Screen 11: the game options screen, made once and kept.
GSBase* ShowGames() { return GSMP_Games::ShowScreen(); }

// Screen 12: the server browser, made each time.
GSBase* MakeServerBrowser()
{
    auto* screen = new GSMP_ServerBrowser(GuiGameQueue());
    screen->Activate(false);
    return screen;
}

// Screen 13: the lobby, made each time.
GSBase* MakeLobby()
{
    auto* screen = new GSMP_Lobby(GuiGameQueue());
    screen->Activate(false);
    return screen;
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
    // The old GUI's portraits show the faces of the speakers' face cache.
    GcNpc::FaceSource = [](int32_t npc, GcNpcFace& face) {
        NpcFaceSlot* slot = NpcFaces.GetSlot(npc);
        if (!slot)
            return false;
        face.Frames = slot->Frames;
        face.FrameCount = slot->FrameCount();
        return true;
    };
    RegisterScreenMaker(1, MakeGalaxy);
    RegisterScreenMaker(2, MakeStarMap);
    RegisterScreenMaker(3, ShowTacticalScreen);
    RegisterScreenMaker(4, MakeDebriefing);
    RegisterScreenMaker(5, MakeOptions);
    RegisterScreenMaker(7, MakeMainMenu);
    RegisterFleetScreen();
    RegisterScreenMaker(21, MakeLoadScreen);
    RegisterScreenMaker(22, MakeSaveScreen);
    RegisterMenuConsoleCommands();
    RegisterClientOptionsCommand();
    // The multiplayer screens: start server, game options, server browser, lobby.
    RegisterScreenMaker(10, ShowStartServer);
    RegisterScreenMaker(11, ShowGames);
    RegisterScreenMaker(12, MakeServerBrowser);
    RegisterScreenMaker(13, MakeLobby);
    RegisterShipConfigScreen();
    RegisterTacticalResults();
    // Escape in a network battle: the lobby over the running battle.
    ShowTacticalLobby = [] {
        if (TheGameState)
            TheGameState->ShowLobby(false);
    };
    RegisterStarMapLinks();
}
