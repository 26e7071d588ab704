#pragma once
// The script functions of the race AIs' relations and of single AI units: "enableAI", "setRelation",
// "getRelation", "getUnitRelation", "setRelationAll", "enableAutoEnemy", "enableUnit", "setTerritory"
// and "setTerrArea".

// Registers them once, in their fixed order (later calls do nothing).
void RegisterRelationFunctions();
