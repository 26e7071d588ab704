#pragma once
// TAIRace: the computer player of one race in a tactical scene. It holds the race's relations toward
// all 65 races (0 own race, 1 friendly, 2 hostile, 3 neutral), which the scene's friend and enemy
// tests read, its tactics script with the race's own script variables (scope T), and one AI unit for
// every AI-capable ship of the scene. The scene calls its tactics turn every TPPeriod and its condition
// turn every COPeriod (server and single play only).
#include <cstdint>
#include <memory>

#include "script/core/script_object.h"

#include "universe/definitions/race.h"

class TScene;
class TShip;
class TAIUnit;
class TAIDecisionMaker;
class cScript;
class InFile;
class OutFile;
class URace;

enum RaceRelation : int32_t { RelationOwn = 0, RelationFriendly = 1, RelationHostile = 2, RelationNeutral = 3 };
// The universe's relation values run 0..7 (their meaning belongs to their users); a race AI copies them.
inline constexpr int32_t MaxRelationValue = 7;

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
    // The scene whose races the scripts' ship events and timers reach: a built battle is a running
    // battle for the scripts even before a race AI exists (a network game's battle starts empty).
    // Unbinding clears it only when it is that scene.
    static void BindScriptRaces(TScene* scene);
    static void UnbindScriptRaces(TScene* scene);
    // Takes an AI-capable ship as a unit (giving it an AI index when it has none); false only when the
    // unit cannot be made.
    bool AddUnit(TShip* ship);
    // Every unit of this race forgets the ship (deleting: the ship is being deleted).
    void RemoveShip(TShip* ship, bool deleting);
    void DeleteShip(TShip* ship);
    // Deletes the ship's unit of this race (the ship leaves the race AIs alive).
    void DropUnit(TShip* ship);
    // The units of two AI unit indices change places (each takes the other's index); indices outside
    // 1..29 change nothing.
    void SwapUnitSlots(int32_t a, int32_t b);
    // Every decision maker whose territory centre is the object gets none.
    void ForgetObject(cScriptObject* object);
    // The battle's end: no decision maker keeps a territory centre.
    void ForgetEverything();
    // The relation toward a race (-1 outside 0..64).
    int32_t RelationTo(int32_t race) const { return race >= 0 && race < RaceCount ? Relations[race] : -1; }
    // Stores a relation of 0..3 toward a race 0..64; false for values out of range.
    bool SetRelation(int32_t race, int32_t relation);

    // The named tactics script of the library (case-insensitive) becomes the race's tactics; with an
    // argument set "TacticInit" is raised. An unknown name only clears the old tactics.
    void SetTactics(const char* name, ScriptArgs* args);
    void ClearTactics();
    void TacticsTurn();
    void ConditionTurn();
    // The decision makers of the race's own ships, in creation order.
    void LinkDecisionMaker(TAIDecisionMaker* dm);
    void UnlinkDecisionMaker(TAIDecisionMaker* dm);

    // ---- TAIRACE save section ---------------------------------------------------------------------------
    void Write(OutFile& out, const char* indent) const;
    // The lines after "TAIRACE" until "END" (Init has run); the formation links are repaired after.
    void Read(InFile& in);
    void RepairFormationLinks();

    TScene* Scene = nullptr;
    int32_t RaceIndex = 0;
    URace* RaceRecord = nullptr;
    int32_t Relations[RaceCount] = {};
    uint8_t FirstTPTurn = 0;
    uint8_t AutoEnemy = 0;
    uint32_t TPCounter = 0;
    uint32_t COCounter = 0;
    cScript* Tactics = nullptr;
    std::unique_ptr<ScriptArgs> Vars;
    TAIUnit* Units[30] = {};
    TAIDecisionMaker* FirstDM = nullptr;
    TAIDecisionMaker* LastDM = nullptr;
    int32_t DMCount = 0;
};
