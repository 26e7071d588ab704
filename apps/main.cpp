// Program entry of both programs: creates the game object, runs the application's start-up and then
// the main loop. A start-up that fails (its reason is in the log and, on the dedicated server, on the
// terminal) shuts the object down again and ends the program with exit code 1, so that a script or a
// service manager sees the failure; the main loop's end (the game's own quit) ends it with 0, and the
// failure reports end it with their own code.
#include <cstdlib>
#include <string>

#include "basic/core/render_path.h"
#include "d3d8/reduced_path.h"
#include "game/app/game_screen.h"
#include "game/game.h"
#include "screens/factory/screen_factory.h"

#ifndef ULVAX_DX8
#define ULVAX_DX8 0
#endif

int main(int argc, char** argv)
{
    if (ULVAX_DX8)
        InstallReducedRenderPath();
    else
        SetRenderPath(RenderPath::Full);

    // The command line as one text, the words separated by single spaces.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    // The game's screens (the new GUI's renderer, fonts and cursors with them).
    RegisterProgramScreens();

    Game* game = new Game();
    if (!game->Init(nullptr, commandLine.c_str(), "Ulvax", "")) {
        game->Shutdown();
        delete game;
        return EXIT_FAILURE;
    }
    game->Run();  // destroys the game object at its end
    return 0;
}
