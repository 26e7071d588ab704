#pragma once
// The debug console's commands that drive the game flow: "closeapp", "mission", "loadgame",
// "mpserver" and "mpclient". Registered once at the game's start-up.
void RegisterConsoleCommands();
