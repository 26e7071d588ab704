#pragma once
// The game's side of the mission dialogs: the running battle's pause, time factor and event flag and
// the voice channel of the sound table. Registered at the game's start-up.
void LinkMissionDialogs();
