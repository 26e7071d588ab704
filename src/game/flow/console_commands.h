#pragma once
// The debug console's commands that drive the game flow: "closeapp", "startcampaign",
// "startmodmission", "resumegame", "continuecampaign", "continuegame", "loadgame", "difflevel",
// "mpserver", "mpclient", "mpoptions", ">>", "mpconsoleon", "mpconsoleoff", "showall", "mission" and
// "savegame" (the quick save "____current" of the current profile, which "continuegame" loads).
// Registered once at the game's start-up.
void RegisterConsoleCommands();

// What the console asks of the parts that start and load saved games and of the menu screens, which
// register themselves; a command whose part is not registered replies an error (saved games) or does
// nothing (menu pop-ups).
struct ConsoleHooks {
    bool (*NewGame)() = nullptr;  // a new game from the initial saved game
    bool (*LoadGame)(const char* name) = nullptr;
    bool (*SaveGame)(const char* name) = nullptr;
    void (*StartCampaign)() = nullptr;  // the main menu's start-campaign pop-up
    void (*ContinueCampaign)() = nullptr;
    void (*StartModMission)() = nullptr;  // the open modification pop-up starts its mission
    void (*ShowClientOptions)() = nullptr;
};
extern ConsoleHooks ConsoleGameHooks;
