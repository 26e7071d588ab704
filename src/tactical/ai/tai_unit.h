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
class UDeviceType;
class OutFile;
class TAIRace;
class TAIUnit;
class TDevice;
class TScene;
class TShip;
class TWeapon;

inline constexpr int32_t UnitMaxWeapons = 20;
inline constexpr int32_t UnitMaxEngines = 5;
inline constexpr int32_t UnitMaxOthers = 30;
inline constexpr int32_t UnitSlots = 30;  // AI indices 1..29
inline constexpr int32_t FormationMaxFollowers = 10;

// The command script a computer race's armed ship starts when it comes under its race AI.
inline constexpr const char* ComputerDefaultCommand = "Hunt";
// The one an unarmed ship (a hauler, a tender) starts: it holds where the mission put it and moves
// off from a hostile ship that comes within long range.
inline constexpr const char* ComputerUnarmedCommand = "KeepClear";
// The command a computer race's ship starts with under its race AI, until the mission orders it
// otherwise: an armed ship hunts, an unarmed one keeps clear of the fight.
const char* ComputerDefaultCommandFor(const TShip& ship);

// The damage kinds of the unit's tables: shield drain, hull, device.
enum DamageKind : int32_t { DamageDrain = 0, DamageHull = 1, DamageDevice = 2, DamageKinds = 3 };
// The range classes the gunnery tables hold: 2 (close) and 3 (medium), stored at 0 and 1.
inline constexpr int32_t GunClasses = 2;
inline int32_t GunClassSlot(int32_t rangeClass) { return rangeClass - 2; }

// A launcher's record of the turn: for a missile launcher whose missiles fly as crafts, their
// velocity and hull; for a squadron launcher also the unit its squadron is free for (its own unit
// while the squadron is home, the attacked ship's unit while it attacks that ship, else none), where
// its crafts are on average, their hull in all and left, their ammunition and how long they can stay
// at a target: ideally (crafts fresh from the bay) and with what the crafts out in space have left.
struct TAILauncher {
    float Velocity = 0.0f;
    float MaxHull = 0.0f;
    int32_t Ammo = 0;
    TAIUnit* AttackState = nullptr;
    Vec3 MeanPosition{};
    float Hull = 0.0f;
    float IdealStay = 0.0f;
    float EffectiveStay = 0.0f;
};

// A launcher's evaluation against one hostile unit: whether it is worth attacking, how long the
// missiles or crafts fly and what they lose on the way there (and, for crafts, back and while they
// stay), how long crafts can stay, and the damage (shield drain, hull, device) dealt to the enemy
// (gain), to own and friendly ships (loss), and the missile's own gain.
struct TAILauncherEval {
    uint8_t Attackable = 0;
    float TravelTime = 0.0f;
    float TravelLoss = 0.0f;
    float ReturnLoss = 0.0f;
    float StayingLoss = 0.0f;
    float MaxStay = 0.0f;
    float Gain[DamageKinds] = {};
    float MGain[DamageKinds] = {};
    float Loss[DamageKinds] = {};
};

enum UnitMode : int32_t { UnitOwn = 0, UnitFriendly = 1, UnitHostile = 2, UnitUnknown = 3 };

// A territory: a centre object with a band of radii the ship keeps to.
struct TAITerritory {
    cScriptObject* Center = nullptr;
    float MinRadius = 0.0f, MaxRadius = 0.0f, DecayRadius = 0.0f, Intensity = 0.0f;
    int32_t Command = 0;
    uint8_t TargetValid = 0;
    float TargetTime = 0.0f;
    Vec3 Target{};
};

// Move flag 1 (the path flag): the move looks for a way through effect areas while its target is far.
// Move flag 2 (the hunt flag): a move to a ship that hunts: when its ship is gone the decision maker
// closes on the nearest hostile ship it has seen (and fires at it when a fire order is active). A
// hunt that has lost its prey and found no other is saved as a move to its last point with the flag.
inline constexpr uint8_t MovePath = 1;
inline constexpr uint8_t MoveHunts = 2;

// The orders a decision maker holds (set by the tactics and command scripts).
struct TAICommand {
    uint8_t MoveActive = 0;
    TShip* MoveToShip = nullptr;
    int32_t MoveRange = 0;
    Vec3 MoveToPosition{};
    uint8_t MoveFlag = 0;
    uint8_t Hunting = 0;  // a ship move with the hunt flag
    float MoveIntensity = 0.0f;
    uint8_t MoveProgress[2] = {};
    TShip* AwayFrom[3] = {};
    int32_t AwayValue[3] = {};
    float AwayFromIntensity = 0.0f;
    // Keeping clear (the computer's unarmed ships): the range class beyond which the ship keeps from
    // every hostile ship its race sees, 0 when it does not keep clear.
    int32_t KeepClearRange = 0;
    uint8_t FireActive = 0;
    TShip* FireTo = nullptr;
    int32_t FirePurpose = 0;
    uint8_t GuardActive = 0;
    TShip* Guard = nullptr;
    float GuardValue[2] = {};

    void RemoveAwayFrom(const TShip* ship);
};

class TAIUnit;

// Forbid bits a script or the player's command restrictions set on a decision maker (the rest are
// the decision maker's own business): no weapons turn, the fire order uses no ammunition, no missile
// launchers and no squadrons at the fire order's target.
inline constexpr uint32_t AIForbidWeapons = 0x20;
inline constexpr uint32_t AIForbidAmmoOnOrder = 0x80;
inline constexpr uint32_t AIForbidMissilesOnOrder = 0x100;
inline constexpr uint32_t AIForbidSquadronsOnOrder = 0x200;
// The forbid bits after a pattern of a kind 0..4: per position "1" sets the position's bit, "0"
// clears it, "x" keeps it; any other character or the end of the text stops, and so does the kind's
// last position. Kind 0: 0x1, 0x2, 0x4, 0x8, 0x10; 1: 0x20, 0x40, 0x100, 0x200, 0x400; 2: 0x800 and a
// position without a bit; 3: 0x2000, 0x4000; 4: two positions without bits. Other kinds change none.
uint32_t ApplyForbidPattern(uint32_t forbid, int32_t kind, const char* pattern);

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

// One motion a decision maker weighs for its ship: kind 1 stay within the territory band, 2 approach
// a ship to a range class, 3 keep away from a ship to a range class, 5 go to a position; origin 0 its
// own danger assessment, 1 the territory, 2 its orders, 3 its formation.
struct TAIMotion {
    uint8_t Used = 0;
    int32_t Kind = 0;
    TShip* Ship = nullptr;
    int32_t Range = 0;
    Vec3 Position{};
    float Value = 0.0f;
    int32_t Origin = 0;
};
inline constexpr int32_t MaxMotions = 60;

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
    // Every squadron launcher the unit lists is switched off and its squadron called home.
    void RecallSquadrons();
    // The weapons, shields, movement and engines of one condition turn.
    void Turn();
    void WeaponsTurn();
    void ShieldsTurn();
    void MovementTurn();
    void EnginesTurn();
    // Forgets a ship wherever an order names it; deleting: the ship is gone for good.
    void ForgetShip(TShip* ship, bool deleting);
    // The nearest ship of a hostile unit the race has seen (other than the one excepted), or none.
    TShip* NearestHostile(const TShip* except = nullptr) const;
    // A gun target's value, raised for ships that shot at this ship or at the guarded ship lately.
    float TargetPriority(const TShip* ship, float value) const;
    // A motion's value at a point, lowered outside the territory band and far from a guarded ship.
    float Weight(const Vec3& at, float value) const;
    // The motion table: each adder refuses what the forbid bits or the weighting rule out.
    // With the energy check an approach to the close range class is refused when the spare energy
    // cannot suppress the radiation at the ship; with the area check a position is refused likewise.
    bool AddApproach(TShip* ship, int32_t range, float value, int32_t origin, bool checkEnergy = false);
    bool AddKeepAway(TShip* ship, int32_t range, float value, int32_t origin);
    bool AddPosition(const Vec3& at, float value, int32_t origin, bool checkAreas = false);
    // The radiation a motion of value v leaves the ship the energy to suppress: v times the support
    // group's available energy, less what the support group and the hull already take.
    float SpareEnergy(float v) const;
    // The danger a hostile unit poses to this ship at range classes 2 and 3 (hull and device losses
    // over the danger period, weighted by how it attacks); a danger makes the ship keep away from it.
    void EvaluateDanger(const TAIUnit& hostile, int32_t currentClass);
    // A patrolling territory's next target once the ship reached the last or its time ran out.
    void UpdatePatrolTarget();
    // The orders (and the formation leader) into motions, after the danger pass.
    void OrdersIntoMotions();
    // Keeping clear: the seen hostile ships within the keep-clear range class take the away-from
    // places the ships there leave or, nearest first, those of farther ships.
    void KeepClearOfHostiles();
    // Keeping clear: the way away from the ships kept clear of is bent toward the ship's nose while
    // they lie abeam or astern, so that it runs forward and turns away instead of sliding sideways.
    void TurnAwayFromHostiles();
    // A waypoint on the way to the goal: the edge of a field of rocks or the centre of a radiation
    // area that shortens the way by at least 1000 without a detour of more than half again; false
    // when none qualifies.
    bool FindWaypoint(const Vec3& goal, Vec3& waypoint) const;
    // A territory that takes cover: a point behind an object that gives cover within the band, else
    // a point deep in the strongest field of rocks within the band, or at the edge of the radiation
    // the spare energy can suppress; false when there is none.
    bool TakeCover(Vec3& point) const;
    // A point behind an object that gives cover (a ship flagged Cover the race has detected and
    // identified, in radiation the spare energy can suppress, within the territory band when asked):
    // the nearest such object (for the band, the nearest relative to its radius), and behind it the
    // point, as seen from one hostile ship, that it hides from most hostile ships. False when there is
    // no such object or no hostile ship.
    bool FindCover(float spare, bool inBand, Vec3& point) const;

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
    // order; a follower's slot index, how strongly it keeps to the slot and its distance to it (this
    // turn's and the last).
    uint8_t FormLeader = 0;
    int32_t FormationID = 0;
    int32_t FormationType = 0;
    TAIUnit* Followers[FormationMaxFollowers] = {};
    int32_t FormIndex = 0;
    float FormDecayRadius = 1.0f;
    float FormIntensity = 0.0f;
    uint8_t FormForceRot = 0;
    float PositionDistance = 0.0f;
    float PreviousDistance = 0.0f;
    Vec3 PreviousPosition{};
    uint8_t ForcedRotGiven = 0;  // the ship's forced orientation is the leader's, set by this turn
    // Per hostile unit and range class 2 and 3: the hull and device fractions it can take within the
    // danger period, and the resulting danger (at most 2).
    float DangerHull[UnitSlots][2] = {};
    float DangerDevice[UnitSlots][2] = {};
    float Danger[UnitSlots][2] = {};
    TAIMotion Motions[MaxMotions];
    int32_t MotionCount = 0;
    // The guns chosen in the last weapons turn, in the order they were chosen.
    TAIFireEntry FireList[MaxFireEntries];
    int32_t FireCount = 0;
    // The ship the fire order's guns aim at in this turn, or none.
    TShip* FireTarget = nullptr;
    // The ship steers by motions this decision maker handed it.
    uint8_t HandedMotions = 0;
    // The log has said that the ship has a fire order but no weapon to carry it out.
    uint8_t NoWeaponNoted = 0;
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
    // The launcher records and evaluations of the missile and squadron launchers; of other launchers
    // their crafts' speed, hull and ammunition with the flight to each hostile unit.
    void EvaluateLaunchers();
    // A squadron launcher's record and its evaluations against the hostile units in range classes 2..4.
    void EvaluateSquadron(int32_t w);
    void EstimateSquadron(int32_t w, const TWeapon& launcher, const UDeviceType& type);
    // The expected damage of a weapon against a unit's ship at hit chance p: shield drain, hull and
    // device, each only for the weapon's purposes unless all are asked for.
    void DamageVector(const UDeviceType* type, const TAIUnit& target, float p, bool allPurposes,
                      float out[DamageKinds]) const;
    // This unit's flak against crafts of a target type, per second (1000 while its devices are not
    // known).
    float FlakStrength(int32_t targetType) const;
    // The flak a craft of the target type meets flying at a speed from one point to another, through
    // the close range of every ship hostile to this unit's race.
    float Exposure(const Vec3& from, const Vec3& to, int32_t targetType, float speed) const;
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
    // The weapon's position in Weapons, or -1.
    int32_t WeaponIndex(const TDevice* weapon) const;
    // Drops a device that leaves the battle from the lists of the last condition turn, which stand
    // until the next turn lists the ship's devices again: a weapon's place stays empty (the turn's
    // tables keep their indices), the engines and the other devices close up.
    void ForgetDevice(const TDevice* device);
    // The estimates the scripts read of a launcher of the list (its index a in Weapons): position
    // 0 velocity, 1 the crafts' hull in all, 2 the hull left in percent, 3 ammunition, 4 the ideal and
    // 5 the effective stay duration of its record; and against the unit of index t: 0 travel time,
    // 1 travel loss, 2 return loss, 3 staying loss, 4 maximum stay, 5..7 gain, 8..10 missile gain,
    // 11..13 loss of each damage kind, 14 attackable. Other positions and indices out of range read 0.
    float SquadronEstimate(int32_t a, int32_t position) const;
    float TargetEstimate(int32_t a, int32_t t, int32_t position) const;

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
    // The best engines: the fastest, the one with the best countermeasures, the least detectable.
    TDevice* FastestEngine = nullptr;
    TDevice* CMEngine = nullptr;
    TDevice* StealthEngine = nullptr;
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
    // Per listed weapon: the launcher's record and its evaluation against each hostile unit.
    TAILauncher Launchers[UnitMaxWeapons];
    TAILauncherEval Evals[UnitMaxWeapons][UnitSlots];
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
