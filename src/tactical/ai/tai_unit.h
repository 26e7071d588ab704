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
inline constexpr int32_t FormationMaxFollowers = 10;

// The command script a computer race's ship starts when it comes under its race AI.
inline constexpr const char* ComputerDefaultCommand = "Hunt";

// The damage kinds of the unit's tables: shield drain, hull, device.
enum DamageKind : int32_t { DamageDrain = 0, DamageHull = 1, DamageDevice = 2, DamageKinds = 3 };
// The range classes the gunnery tables hold: 2 (close) and 3 (medium), stored at 0 and 1.
inline constexpr int32_t GunClasses = 2;
inline int32_t GunClassSlot(int32_t rangeClass) { return rangeClass - 2; }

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

// One entry of a decision maker's fire list: a gun, the ship it is meant for and the value that
// chose it; fired when the budget let it be switched on.
struct TAIFireEntry {
    uint8_t Active = 0;
    int32_t Weapon = -1;  // index into the unit's Weapons
    TShip* Target = nullptr;
    float Value = 0.0f;
    uint8_t Fired = 0;
};
inline constexpr int32_t MaxFireEntries = 20;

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
    bool LeadsFormation() const { return FormLeader != 0 || FollowerCount > 0; }
    // Leaves the formation this decision maker follows (its followers behind it move up one place).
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
    // A gun target's value, raised for ships that shot at this ship or at the guarded ship lately.
    float TargetPriority(const TShip* ship, float value) const;

    TAIUnit* Unit = nullptr;
    TAIDecisionMaker* Prev = nullptr;  // the race AI's list
    TAIDecisionMaker* Next = nullptr;
    uint8_t Enabled = 1;
    uint32_t Forbid = 0;
    TAITerritory Territory;
    TAICommand Command;
    int32_t EngineMode = 0;
    float ShieldOnTime = 0.0f;
    uint8_t EngineChangeTo = 0;
    float EngineChangeTime = 0.0f;
    TAIUnit* LeaderUnit = nullptr;
    int32_t FollowerCount = 0;
    // The AI formation (tai_formation.cpp): a leader's shape 1..9 and type and its followers in slot
    // order; a follower's slot index, how strongly it keeps to the slot and its distance to it.
    uint8_t FormLeader = 0;
    int32_t FormationID = 0;
    int32_t FormationType = 0;
    TAIUnit* Followers[FormationMaxFollowers] = {};
    int32_t FormIndex = 0;
    float FormDecayRadius = 1.0f;
    float FormIntensity = 0.0f;
    uint8_t FormForceRot = 0;
    float PositionDistance = 0.0f;
    Vec3 PreviousPosition{};
    float Danger[UnitSlots][2] = {};
    // The guns chosen in the last weapons turn, in the order they were chosen.
    TAIFireEntry FireList[MaxFireEntries];
    int32_t FireCount = 0;
    // The ship the fire order's guns aim at in this turn, or none.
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
    // The damage-rate table from the damage table within WeaponBudget.
    void BuildDamageRates();
    // The weapon's position in Weapons, or -1.
    int32_t WeaponIndex(const TDevice* weapon) const;

    // ---- AI formations (tai_formation.cpp) --------------------------------------------------------------
    // Makes the unit the leader of a formation of shape 1..9 (others are ignored) and type.
    void SetFormation(int32_t id, int32_t type);
    // A leader dissolves its formation; a follower leaves its leader.
    void ClearFormation();
    // Follows a leader that leads a formation with room (fewer than 10 followers); the unit takes the
    // place before the first follower with a smaller ship. False when it cannot follow.
    bool Follow(TAIUnit* leader, float decayRadius, float intensity, bool forceRot);
    // Where the unit's formation slot is (modes 0..3; the zero vector for a leader or a unit without
    // a leader).
    Vec3 SlotPosition(int32_t mode) const;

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
    // ---- the tables of the turn (rebuilt every condition turn from the device lists) --------------------
    // Countermeasure totals against each opponent at range classes 2 and 3.
    float CM[UnitSlots][GunClasses] = {};
    // The ship's shield strength by substance 1..3, as the other units read it.
    float ShieldBySubstance[4] = {};
    // Per listed weapon, opponent and range class: the expected shield drain, hull and device damage,
    // and whether the weapon is usable there.
    float Damage[UnitMaxWeapons][UnitSlots][GunClasses][DamageKinds] = {};
    uint8_t Usable[UnitMaxWeapons][GunClasses] = {};
    // Per opponent and range class: the damage the ship deals within its weapon energy, and the part
    // of it that uses ammunition.
    float DamageRate[UnitSlots][GunClasses][DamageKinds] = {};
    float AmmoRate[UnitSlots][GunClasses][DamageKinds] = {};
    float WeaponBudget = 0.0f;
    // Hostile squadrons around the ship by range class 1..5 and squadron type: 0 all, 1 type 3,
    // 2 types 4 and 8, 3 type 5, 4 type 6.
    int32_t Squadrons[6][5] = {};
    std::unique_ptr<TAIDecisionMaker> DecisionMaker;

private:
    void ListDevices();
    void BuildDamageTable(TShip* fireTarget);
    void ScanConditions();
    void RangePass();
};
