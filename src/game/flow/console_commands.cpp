#include "game/flow/console_commands.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "game/flow/story_link.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "script/text/debug_console.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

ConsoleResult CloseApp(ConsoleLine&)
{
    if (TheGame)
        TheGame->Quit();
    return ConsoleResult::Next;
}

// "mission" id: a name when it begins with a letter, else a number 1..299 of a filled slot. The story
// starts the mission's scene: its briefing, when it has one, and then its battle.
ConsoleResult Mission(ConsoleLine& line)
{
    const std::string id = line.NextWord();
    int32_t n = 0;
    if (!id.empty() && std::isalpha(static_cast<unsigned char>(id[0]))) {
        n = TheUniverse ? TheUniverse->FindMissionByName(id.c_str()) : 0;
    } else if (!id.empty()) {
        char* end = nullptr;
        const long value = std::strtol(id.c_str(), &end, 10);
        n = end && *end == 0 && value > 0 && value < MissionSlotCount ? int32_t(value) : 0;
    }
    if (n <= 0 || n >= MissionSlotCount || !TheUniverse || !TheUniverse->Missions[n] || !TheGameState) {
        Console.Print(cConsole::ErrorColour, 0, "Invalid mission ID");
        return ConsoleResult::EndFailed;
    }
    if (TheUniverse->Story)
        TheUniverse->Story->StartStandaloneScene(std::to_string(n).c_str(), 1);
    else
        StartMissionScene(n);
    return ConsoleResult::Next;
}

ConsoleResult LoadGame(ConsoleLine&)
{
    if (TheGameState)
        TheGameState->SetMode(ModeLoad, true);
    return ConsoleResult::Next;
}

ConsoleResult MpServer(ConsoleLine&)
{
    return TheGameState && TheGameState->OpenStartServer() ? ConsoleResult::EndOk : ConsoleResult::EndFailed;
}

ConsoleResult MpClient(ConsoleLine&)
{
    return TheGameState && TheGameState->OpenServerBrowser() ? ConsoleResult::EndOk : ConsoleResult::EndFailed;
}

}  // namespace

void RegisterConsoleCommands()
{
    DebugConsole::Register("closeapp", CloseApp);
    DebugConsole::Register("mission", Mission);
    DebugConsole::Register("loadgame", LoadGame);
    DebugConsole::Register("mpserver", MpServer);
    DebugConsole::Register("mpclient", MpClient);
}
