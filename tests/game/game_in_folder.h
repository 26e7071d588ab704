#pragma once
// The game started in a program folder of a test's own (the data pack beside the program, the settings
// the test set), and shut down again with what it changed of the process: the current folder, the
// settings path and the log.
#include <filesystem>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/game.h"

struct GameInFolder {
    Game* Running = new Game();
    std::filesystem::path Previous = std::filesystem::current_path();

    // Starts the game as the program in root with the command line; false when it did not start.
    bool Start(const std::filesystem::path& root, const char* commandLine = "")
    {
        return Running->Init((root / "ulvax_dx9").c_str(), commandLine, "Ulvax", "");
    }
    ~GameInFolder()
    {
        Running->Shutdown();
        delete Running;
        std::filesystem::current_path(Previous);
        SetSettingsPath(nullptr);
        LogSetPath("");
        LogEnabled = false;
    }
};
