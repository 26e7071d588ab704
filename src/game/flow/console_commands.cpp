#include "game/flow/console_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/flow/story_link.h"
#include "game/game.h"
#include "game/network/client.h"
#include "game/network/net_base.h"
#include "game/state/gvspace.h"
#include "script/text/debug_console.h"
#include "universe/campaign/story.h"
#include "universe/entities/mission.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

ConsoleHooks ConsoleGameHooks;

namespace {

ConsoleResult Failed(const char* message)
{
    Console.Print(cConsole::ErrorColour, 0, "%s", message);
    return ConsoleResult::EndFailed;
}

ConsoleResult CallHook(void (*hook)())
{
    if (hook)
        hook();
    return ConsoleResult::Next;
}

ConsoleResult StartCampaign(ConsoleLine&) { return CallHook(ConsoleGameHooks.StartCampaign); }
ConsoleResult StartModMission(ConsoleLine&) { return CallHook(ConsoleGameHooks.StartModMission); }
ConsoleResult ContinueCampaign(ConsoleLine&) { return CallHook(ConsoleGameHooks.ContinueCampaign); }
ConsoleResult MpOptions(ConsoleLine&) { return CallHook(ConsoleGameHooks.ShowClientOptions); }

// Saved games: without the saved-game part the command fails instead of reporting success.
ConsoleResult ResumeGame(ConsoleLine&)
{
    if (!ConsoleGameHooks.NewGame)
        return Failed("Saved games unavailable");
    if (!ConsoleGameHooks.NewGame())
        return Failed("A new game cannot be started");
    return ConsoleResult::Next;
}

ConsoleResult ContinueGame(ConsoleLine&)
{
    if (!ConsoleGameHooks.LoadGame)
        return Failed("Saved games unavailable");
    if (!ConsoleGameHooks.LoadGame("____current"))
        return Failed("The game cannot be loaded");
    return ConsoleResult::Next;
}

// The quick save: the game as it is now, as "____current" of the current profile.
ConsoleResult SaveGame(ConsoleLine&)
{
    if (!ConsoleGameHooks.SaveGame)
        return Failed("Saved games unavailable");
    if (!ConsoleGameHooks.SaveGame("____current"))
        return Failed("The game cannot be saved");
    return ConsoleResult::Next;
}

// "difflevel" n: the campaign's difficulty 1, 2 or 3 (a word that is no number reads as 0).
ConsoleResult DiffLevel(ConsoleLine& line)
{
    const std::string word = line.NextWord();
    int level = 0;
    if (std::sscanf(word.c_str(), "%d", &level) != 1)
        level = 0;
    if (level < 1 || level > 3)
        return Failed("Invalid difficulty level");
    // The game keeps the level in its settings too, for the next new game.
    if (TheGame)
        TheGame->SetDifficulty(level);
    else if (TheUniverse && TheUniverse->Story)
        TheUniverse->Story->SetDifficultyLevel(level);
    return ConsoleResult::Next;
}

// ">>" text: the rest of the line after the first three characters goes to the server as a chat text.
ConsoleResult SendChat(ConsoleLine& line)
{
    if (!NetClient)
        return Failed("Multiplay client inactive");
    const std::string& whole = line.Whole();
    size_t start = 0;
    while (start < whole.size() && std::isspace(static_cast<unsigned char>(whole[start])))
        ++start;
    NetClient->SendText(whole.size() > start + 3 ? whole.c_str() + start + 3 : "");
    return ConsoleResult::EndOk;
}

ConsoleResult ConsoleOption(int32_t value)
{
    if (!NetClient)
        return Failed("Multiplay client inactive");
    NetClient->SendOption(value);
    return ConsoleResult::Next;
}
ConsoleResult MpConsoleOn(ConsoleLine&) { return ConsoleOption(1); }
ConsoleResult MpConsoleOff(ConsoleLine&) { return ConsoleOption(0); }

// "showall": every star system of the universe shows on the star map.
ConsoleResult ShowAll(ConsoleLine&)
{
    if (TheUniverse) {
        EntityList systems;
        TheUniverse->CollectDescendantsByKindCode(KindSystem, systems);
        for (UEntity* e : systems)
            static_cast<USystem*>(e)->VisibleOnStarmap = 1;
    }
    return ConsoleResult::Next;
}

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

// The load screen; without it the game stays where it is and the player is told.
ConsoleResult LoadGame(ConsoleLine&)
{
    if (TheGameState && !TheGameState->SetMode(ModeLoad, true)) {
        GVSpace::TellPlayer("msg_notavailable");
        return Failed("The load screen is not available");
    }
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
    DebugConsole::Register("startcampaign", StartCampaign);
    DebugConsole::Register("startmodmission", StartModMission);
    DebugConsole::Register("resumegame", ResumeGame);
    DebugConsole::Register("continuecampaign", ContinueCampaign);
    DebugConsole::Register("continuegame", ContinueGame);
    DebugConsole::Register("loadgame", LoadGame);
    DebugConsole::Register("savegame", SaveGame);
    DebugConsole::Register("difflevel", DiffLevel);
    DebugConsole::Register("mpserver", MpServer);
    DebugConsole::Register("mpclient", MpClient);
    DebugConsole::Register("mpoptions", MpOptions);
    DebugConsole::Register(">>", SendChat);
    DebugConsole::Register("mpconsoleon", MpConsoleOn);
    DebugConsole::Register("mpconsoleoff", MpConsoleOff);
    DebugConsole::Register("showall", ShowAll);
    DebugConsole::Register("mission", Mission);
}
