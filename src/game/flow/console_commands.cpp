#include "game/flow/console_commands.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "game/game.h"
#include "game/state/gvspace.h"
#include "script/text/debug_console.h"
#include "universe/entities/mission.h"
#include "universe/universe.h"

namespace {

ConsoleResult CloseApp(ConsoleLine&)
{
    if (TheGame)
        TheGame->Quit();
    return ConsoleResult::Next;
}

// The mission's briefing that the console plays before its battle: the first briefing the mission
// names whose file exists ("universe\story\briefings\NAME.brief").
std::string BriefingOfMission(const UMission& mission)
{
    for (const ::MissionBriefing& briefing : mission.Briefings) {
        if (briefing.Name.empty())
            continue;
        const std::string file = "universe\\story\\briefings\\" + briefing.Name + ".brief";
        std::unique_ptr<InFile> opened(PackChain ? PackChain->OpenFile(file.c_str()) : nullptr);
        if (opened)
            return briefing.Name;
    }
    return {};
}

// "mission" id: a name when it begins with a letter, else a number 1..299 of a filled slot. Plays the
// mission's briefing, when it has one, and then starts its battle.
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
    const std::string briefing = BriefingOfMission(*TheUniverse->Missions[n]);
    if (!briefing.empty() && TheGameState->StartBriefing(briefing.c_str(), nullptr, nullptr)) {
        TheGameState->SceneAfterBriefing = n;
        return ConsoleResult::Next;
    }
    TheGameState->StartScene(n);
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
