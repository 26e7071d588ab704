#pragma once
// The battle's commands (TCommand, with the modification commands) offered to the HUD: each is
// registered in the HUD's command registry under its name and given through the battle's command
// classes, so that the command bar, the click orders and the squadron orders ("Squad_Attack",
// "Squad_Guard") reach the ships and launchers.

// Registers every command of the battle's list that is not registered yet (the list is made at the
// game's start); later calls add only commands that were not there before.
void RegisterBattleCommands();
// Takes them out of the registry again.
void UnregisterBattleCommands();
