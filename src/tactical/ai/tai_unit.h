#pragma once
// TAIUnit: one race's view of one AI-capable ship of the scene. Every race AI keeps a unit for every
// such ship: it classifies the ship by the race's relation to it (Mode), lists the ship's devices as
// far as the race knows them, watches the conditions that become AI events and, for a ship of the race
// itself, owns the decision maker that steers, arms and shields it. All of it runs in the race AI's
// condition turn.
#include <cstdint>
#include <memory>

#include "basic/math/vector.h"
#include "tactical/ai/tai_events.h"

class InFile;
class OutFile;
class TAIRace;
class TDevice;
class TScene;
class TShip;

inline constexpr int32_t UnitMaxWeapons = 20;
inline constexpr int32_t UnitMaxEngines = 5;
inline constexpr int32_t UnitMaxOthers = 30;
inline constexpr int32_t UnitSlots = 30;  // AI indices 1..29

// The command script a computer race's ship starts when it comes under its race AI.
inline constexpr const char* ComputerDefaultCommand = "Hunt";

enum UnitMode : int32_t { UnitOwn = 0, UnitFriendly = 1, UnitHostile = 2, UnitUnknown = 3 };

// A territory: a centre object with a band of radii the ship keeps to.
struct TAITerritory {
    cScriptObject* Center = nullptr;
    float MinRadius = 0.0f, MaxRadius = 0.0f, DecayRadius = 0.0f, Intensity = 0.0f;
    int32_t Command = 0;
    uint8_t TargetValid = 0;
    Vec3 Target{};
};

// Move flag 1: a hunting move; when its ship is gone the decision maker closes on the nearest hostile
// ship it has seen (and fires at it when a fire order is active).
inline constexpr uint8_t MoveHunts = 1;

// The orders a decision maker holds (set by the tactics and command scripts).
struct TAICommand {
    uint8_t MoveActive = 0;
    TShip* MoveToShip = nullptr;
    int32_t MoveRange = 0;
    Vec3 MoveToPosition{};
    uint8_t MoveFlag = 0;
    float MoveIntensity = 0.0f;
    uint8_t MoveProgress[2] = {};
    TShip* AwayFrom[3] = {};
    int32_t AwayValue[3] = {};
    float AwayFromIntensity = 0.0f;
    uint8_t FireActive = 0;
    TShip* FireTo = nullptr;
    int32_t FirePurpose = 0;
    uint8_t GuardActive = 0;
    TShip* Guard = nullptr;
    float GuardValue[2] = {};

    void RemoveAwayFrom(const TShip* ship);
};

class TAIUnit;

// The decision maker of a ship of the race itself: its orders, territory, formation link and the turn
// that turns them into weapon targets, shields, motions and engines.
class TAIDecisionMaker {
public:
    explicit TAIDecisionMaker(TAIUnit* unit);
    ~TAIDecisionMaker();
    TAIDecisionMaker(const TAIDecisionMaker&) = delete;
    TAIDecisionMaker& operator=(const TAIDecisionMaker&) = delete;

    // Player control forbids what the player decides himself; off clears every forbid bit.
    void SetPlayerControl(bool on);
    bool LeadsFormation() const { return FollowerCount > 0; }
    void StopFollowing();
    // The weapons, shields, movement and engines of one condition turn.
    void Turn();
    void WeaponsTurn();
    void ShieldsTurn();
    void MovementTurn();
    void EnginesTurn();
    // Forgets a ship wherever an order names it; deleting: the ship is gone for good.
    void ForgetShip(TShip* ship, bool deleting);
    // The nearest ship of a hostile unit the race has seen, or none.
    TShip* NearestHostile() const;

    TAIUnit* Unit = nullptr;
    TAIDecisionMaker* Prev = nullptr;  // the race AI's list
    TAIDecisionMaker* Next = nullptr;
    uint32_t Forbid = 0;
    TAITerritory Territory;
    TAICommand Command;
    int32_t EngineMode = 0;
    float ShieldOnTime = 0.0f;
    uint8_t EngineChangeTo = 0;
    float EngineChangeTime = 0.0f;
    TAIUnit* LeaderUnit = nullptr;
    int32_t FollowerCount = 0;
    float Danger[UnitSlots][2] = {};
    // The ship the turn fires at (the fire order's or the nearest hostile's).
    TShip* FireTarget = nullptr;
    // The ship steers by motions this decision maker handed it.
    uint8_t HandedMotions = 0;
};

class TAIUnit {
public:
    TAIUnit() = default;
    ~TAIUnit();
    TAIUnit(const TAIUnit&) = delete;
    TAIUnit& operator=(const TAIUnit&) = delete;

    bool Init(TAIRace* race, TShip* ship);
    void Release();
    // The condition-turn steps.
    void UpdateMode();
    void RecalcDamage();
    void Recalc();
    void BuildTables();
    void Decide();
    // The weapon's position in Weapons, or -1.
    int32_t WeaponIndex(const TDevice* weapon) const;

    // ---- TAIUNIT save record --------------------------------------------------------------------------
    void Write(OutFile& out, const char* indent) const;
    void Read(InFile& in);

    TScene* Scene = nullptr;
    TAIRace* RaceAI = nullptr;
    int32_t Race = -1;
    TShip* Ship = nullptr;
    int32_t Index = 0;
    int32_t Mode = UnitUnknown;
    uint8_t ForbidFirePurp[7] = {};
    TAIEvents Events;
    uint8_t DetectionEventRequest = 0;
    float OverforceEventRequest = 0.0f;
    int32_t ShipInRangeEventRequest = 0;
    int32_t ShipInRangeClass = 0;
    int32_t NoShipsInRangeEventRequest = 0;
    int32_t NoShipsInRangeClass = 0;
    float CriticalDamageEventRequest = 0.0f;
    // The device listing of the last condition turn.
    TDevice* Weapons[UnitMaxWeapons] = {};
    int32_t WeaponCount = 0;
    int32_t FlakCount = 0;
    TDevice* Shield = nullptr;
    TDevice* Engines[UnitMaxEngines] = {};
    int32_t EngineCount = 0;
    TDevice* FastestEngine = nullptr;
    TDevice* Others[UnitMaxOthers] = {};
    int32_t OtherCount = 0;
    float ScannedRatio = 0.0f;
    uint8_t Seen = 0, Identified = 0, DevicesKnown = 0;
    float AverageDeviceHP = 0.0f;
    uint8_t Active = 0;
    uint8_t Opponents[UnitSlots] = {};
    std::unique_ptr<TAIDecisionMaker> DecisionMaker;

private:
    void ListDevices();
    void ScanConditions();
    void RangePass();
};
