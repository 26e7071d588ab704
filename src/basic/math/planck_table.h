#pragma once
// Loading the Planck colour table (see PlanckColor in basic/math/color.h) from the data packs.

// The table's file, found through the pack chain.
inline constexpr const char* PlanckTableFile = "universe\\engine\\planck.col";

// With no search path (nullptr) nothing is loaded and the result is true. Otherwise the table file is
// opened through the pack chain along the search path ("" looks the name up on its own); false when it
// is missing or shorter than the table's 18000 bytes (the table then stays as it was), true once its
// first 18000 bytes are the table.
bool LoadPlanckTable(const char* searchPath);
