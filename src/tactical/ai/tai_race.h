#pragma once
// TAIRace: the computer player of one race in a tactical scene. It holds the race's relations toward
// all 65 races (0 own race, 1 friendly, 2 hostile, 3 neutral), which the scene's friend and enemy
// tests read, and the AI units of the scene's AI-capable ships. The tactics and condition turns, the
// units and the save section belong to the AI code; this file gives the object and its relations.
#include <cstdint>

#include "universe/definitions/race.h"

class TScene;
class TShip;
class cScriptObject;
class URace;

enum RaceRelation : int32_t { RelationOwn = 0, RelationFriendly = 1, RelationHostile = 2, RelationNeutral = 3 };

class TAIRace {
public:
    TAIRace() = default;
    // Leaves the scene's table when it is still there.
    ~TAIRace();
    TAIRace(const TAIRace&) = delete;
    TAIRace& operator=(const TAIRace&) = delete;

    // Binds the race AI to the scene and race: relation 0 toward its own race, 2 toward every other
    // race in a network game, else the universe's relations; then offers it every active ship.
    bool Init(TScene* scene, URace* race);
    // Takes an AI-capable ship as a unit; false only when the unit cannot be made.
    bool AddUnit(TShip* ship);
    // Every unit of this race forgets the ship (deleting: the ship is being deleted).
    void RemoveShip(TShip* ship, bool deleting);
    void DeleteShip(TShip* ship);
    // Every decision maker whose territory centre is the object gets none.
    void ForgetObject(cScriptObject* object);
    // The relation toward a race (-1 outside 0..64).
    int32_t RelationTo(int32_t race) const { return race >= 0 && race < RaceCount ? Relations[race] : -1; }
    // Stores a relation of 0..3 toward a race 0..64; false for values out of range.
    bool SetRelation(int32_t race, int32_t relation);

    TScene* Scene = nullptr;
    int32_t RaceIndex = 0;
    URace* RaceRecord = nullptr;
    int32_t Relations[RaceCount] = {};
    uint8_t FirstTPTurn = 0;
    uint8_t AutoEnemy = 0;
};
