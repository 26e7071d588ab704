#pragma once
// The script functions of the story and its crew: "uStartMission", "uSetNextMission",
// "uQuitMission", "uStepRank", "uAddMedal" and "uHasMedal".

// Registers them once; the story registers them before it reads its rules.
void RegisterStoryFunctions();
