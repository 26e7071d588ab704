#pragma once
// The multiplayer rule functions that the mission script of a network game (run on the server) uses
// to referee it: "mpGameOver", "mpHoldPrepare", "mpGetWinningCondition", "mpGetWinningConditionParam",
// "mpIsIndividual", the team functions ("mpGetTeamRace", "mpSpawnPoint", "mpEnableJumpIn",
// "mpEnableJumpOut", "mpGetTeamKills", "mpGetTeamGain", "mpSetTeamGain", "mpSetWinnerTeam") and the
// player functions ("mpGetPlayerCount", "mpGetPlayer", "mpIsPlayerValid", "mpSetDead",
// "mpGetPlayerKills", "mpGetPlayerGain", "mpSetPlayerGain", "mpSetWinnerPlayer"). A player is named by
// a value whose bits are its player ID, as "mpGetPlayer" returns it. Without a network session, for a
// team outside 0..3 or a value that names no player they change nothing, yield 0 and write one log
// line ("mpGetPlayer" yields 1 when there is no such player).

// Registers them once (start-up only).
void RegisterMultiplayerFunctions();
