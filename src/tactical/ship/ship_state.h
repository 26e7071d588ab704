#pragma once
// The dock and motion state of a tactical ship (its STATE record): hull damage, condition stage,
// docking stage and target, the closing rules that steer it, its maneuver; and its flight-path record.
#include <cstdint>

#include "basic/math/vector.h"

class TShip;
class cScriptObject;
struct ManeuverDef;

inline constexpr int MaxClosingRules = 10;
inline constexpr int FlightPathEntries = 100;

// A closing rule: a constraint that steers the ship toward or away from a place. Modes 1 and 6 use
// the territory fields, mode 5 the absolute position, any other mode the ship and its range.
struct ClosingRule {
    int32_t Mode = 0;
    float Strength = 0.0f;
    cScriptObject* TerrCenter = nullptr;
    float TerrMinRad = 0.0f;
    float TerrMaxRad = 0.0f;
    Vec3 AbsPos{};
    TShip* Ship = nullptr;
    int32_t Range = 0;
    int32_t Mark = 0;  // 3: a point of the HUD's placement (raises no arrival warning); not saved
    uint8_t Reached = 0;  // the arrival of a point order was reported
};

struct ShipState {
    float Damage = 0.0f;  // hull damage as a fraction of the class's HPmax
    int32_t Condition = 0;  // condition stage; 2 and above: dying
    int32_t Docking = 0;  // docking stage 0..5
    TShip* DockTarget = nullptr;
    int32_t DockGuide = 0;  // index 0..29 in the dock target's guides
    uint8_t DockOpen = 0;
    uint8_t Launching = 0;
    uint8_t Drifting = 0;
    uint8_t Formed = 0;
    int32_t ClosingCount = 0;
    ClosingRule Closings[MaxClosingRules];
    int32_t RBehavCount = 0;
    int32_t Maneuver = 0;  // 1..9 in the universe's maneuver table, 0 for none
};
