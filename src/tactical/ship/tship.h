#pragma once
// TShip: a ship taking part in a battle, the tactical counterpart of a persistent universe ship
// (UShip) inside one tactical scene. It is at once a script object (type "ship"), the ship's model in
// the scene graph and a device resource (its name inscription is rebuilt after a device reset). It holds
// what the battle needs beyond the persistent ship: its devices and energy budget, its attachment
// tables, its docking and motion state, what every race knows about it, its orders and its links into
// the scene's lists.
//
// The object is made by the scene (TScene::NewShip / CreateShip) and set up by SetupAttachPoints; every
// member not named there starts at zero. A craft ship (a boat or squadron craft) is a TShip whose
// carrier shot is set: it has no guides, no letters and no AI unit.
//
// The scene pointer is the member Scene (a TScene), which hides the model part's SObject::Scene; the
// script ID is ScriptId() (the model part has an Id of its own).
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "basic/device/ds_resource.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/vector.h"
#include "engine/scene/flight_path.h"
#include "engine/scene/smooth_mover.h"
#include "engine/ship/hit_wave.h"
#include "engine/ship/ship_model.h"
#include "script/core/script_object.h"
#include "tactical/scene/ship_list.h"
#include "tactical/ship/device_list.h"
#include "tactical/ship/energy_system.h"
#include "tactical/ship/ship_attach.h"
#include "tactical/ship/ship_state.h"
#include "universe/definitions/race.h"

class TScene;
class TDevice;
class TShield;
class TEngine;
class TShot;
class TGroup;
class TGate;
class TFormation;
class TAIUnit;
class TCommand;
class WarningQueue;
class UShip;
class UShipClass;
class UDevice;
class UDeviceType;
class UEntity;
class URace;
class SObjectSet;
class SEfx;
class SWormholeJump;
class cScript;
class InscriptionTexture;
class SShieldTarget;
class SShieldGlow;
class TTransmission;
class GPlayerRecord;
class GTeamDef;

inline constexpr int ShipLetterCount = 52;  // letters 1..52 per race
inline constexpr int AIUnitCount = 30;  // AI unit indices 1..29 are handed out
inline constexpr int MaxShadowAreas = 5;
inline constexpr int ShipAreaCount = 20;

// The entry point and velocity of a long-range arrival along direction D at position P: P + 50000 D
// and D x 300000 x sqrt(1/3).
struct LongRangeEntry {
    Vec3 Point;
    Vec3 Velocity;
};
LongRangeEntry LongRangeEntryGeometry(const Vec3& direction, const Vec3& position);

// What the drawing needs of a ship's passage through a gate (filled by the formation and gate code):
// the jump's progress 0..1, the gate's position and whether it belongs to a pipe, and the wormhole the
// ship enters when there is one.
struct GateJumpView {
    float Progress = 0.0f;
    bool PipeGate = false;
    Vec3 GatePosition{};
    bool HasWormhole = false;
    bool WormholeActive = false;
    Vec3 WormholePosition{};
};

class TShip : public cScriptObject, public SShipModel, public DSResource {
public:
    TShip();
    // Leaves the scene's lists and deletes the devices. (The leaving event, the release of the other
    // objects' references and the universe ship's deletion are the explosion and deletion code's.)
    ~TShip() override;

    // ---- script part ---------------------------------------------------------------------------------
    const char* TypeName() const override { return "ship"; }
    const char* DisplayName() const override;
    const char* Name() const override;
    UEntity* UniverseObject() override;
    Vec3 Position() const override;
    TShip* AsShip() override { return this; }
    uint32_t ScriptId() const { return cScriptObject::Id(); }
    // Script properties by name (any case); other names are the ship's own variables (ship_properties.cpp).
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    bool GetProperty(float& value, const char* name);
    void SetProperty(const char* name, float value);
    // The universe ship's name key and text become the text as given. A name longer than 50
    // characters (the network message holds 50) is refused with a log line (false).
    bool SetName(const char* text);

    // ---- saved games (save/ship_save.cpp) ---------------------------------------------------------------
    // The variables block (headed by the universe ship's ID) and the state block (headed by the ship's
    // own ID) of the scene's save section; one reader for both, after the header line. The scene
    // stores the ships' hull damage (StoreHullDamage) before it writes their state blocks. Neither
    // changes the ship, so the scene writes the blocks of several ships at once.
    void WriteSaveVars(OutFile& out, const char* indent);
    void WriteSaveState(OutFile& out, const char* indent);
    void Read(InFile& in) override;

    // ---- device-resource part: the name inscription --------------------------------------------------
    void ReleaseResource() override { ReleaseInscription(); }
    void CreateResource() override { CreateInscription(); }
    // The 256 x 64 texture with the ship's name and serial line for the mesh's "__inscription__" slot
    // (tactical/display/ship_inscription.cpp). False when the texture or its printer cannot be made.
    bool CreateInscription();
    void ReleaseInscription();

    // ---- identity and relations ----------------------------------------------------------------------
    // The universe ship's race (none without), its index (-1 without) and class.
    URace* Race() const;
    int32_t RaceIndex() const;
    UShipClass* Class() const;
    bool IsEnemyOf(const TShip* other) const;
    bool IsEnemyOfPlayer() const;
    bool IsFriendOf(const TShip* other) const;
    bool IsFriendOfPlayer() const;
    bool IsPlayerRace() const;
    int32_t RangeCategoryTo(const TShip* other) const;
    bool IsIdentifiedEnemyOfPlayer() const;
    bool IsCrewedShip() const;
    bool IsUncrewedShip() const;
    bool IsShielded() const;
    // What race `race` sees of the ship: its race, the race's name text and its colour when that race
    // is the ship's own or has it detected and identified; else none, "" and grey. A universe ship
    // with a colour of its own always shows that colour.
    URace* GetRaceFor(int32_t race) const;
    std::string GetRaceNameFor(int32_t race) const;
    void GetColorFor(int32_t race, float color[4]) const;

    // ---- index and letters ---------------------------------------------------------------------------
    void AssignIndex();
    void AssignLetter(int32_t race);
    void ReleaseLetters();
    // A saved letter: values 1..52 take the race's slot; 0 clears; anything else is refused with a log
    // line (false) and leaves the letter unset.
    bool RestoreLetter(int32_t race, int32_t letter);

    // ---- race knowledge -----------------------------------------------------------------------------
    void MakeFullyKnown();
    void RevealToRace(int32_t race);
    void SetRaceGhost(int32_t race, bool create);
    // Every race's marker of the ship goes (not on a network client, whose markers go with the
    // server's): the races' orders on a marker turn back to the ship.
    void RemoveRaceGhosts();

    // ---- sensors and detection (sensors.cpp, detection.cpp) --------------------------------------------
    // The ship's sensor factors of this scanning pass, and the pass's per-race working values cleared.
    void UpdateSensorFactors();
    // This ship's sensors try the target once: line of sight, detection, identification (while the
    // race's entry of `identChances` is set) and scanning of its devices. The line of sight is checked
    // against the scene's ships with shadow areas; a pass that tries many pairs collects those once and
    // hands them in (`shadowCasters`, in list order).
    void TrySense(TShip* target, uint8_t identChances[RaceCount]);
    void TrySense(TShip* target, uint8_t identChances[RaceCount], std::span<TShip* const> shadowCasters);
    // Whether the ship casts shadow areas that can hide one ship from another's sensors.
    bool CastsSensorShadow() const { return ShadowAreaCount > 0 && Volume; }
    // Blinds the sensors: each blind time becomes at least strength times its rule value.
    void Blind(float strength);
    // The per-frame visibility for the local player: detected fade, cloak and surprise times.
    void UpdateVisibility(float dt);
    // After the pass's tests: the per-race state changes with their warnings, messages and events.
    void UpdateDetectionState();
    // Race `race` (or every race with -1) forgets the ship wherever it refers to it.
    void ForgetShip(int32_t race);
    // How much the ship hides near large ships (0 for a large ship or one without a race).
    void UpdateEntrenchment();
    // The warning of a kind of ship: `base` for a crewed ship, +1 uncrewed, +2 a station's main body,
    // +3 otherwise.
    int32_t WarningOfKind(int32_t base) const;
    // What a race knows of the ship (false for a race outside 0..64).
    bool IsDetectedBy(int32_t race) const { return race >= 0 && race < RaceCount && Detected[race] != 0; }
    bool IsIdentifiedBy(int32_t race) const { return race >= 0 && race < RaceCount && Identified[race] > 0; }
    bool IsScannedBy(int32_t race) const { return race >= 0 && race < RaceCount && Scanned[race] != 0; }

    // ---- orders, commands and AI ---------------------------------------------------------------------
    bool EnterRaceAI();
    void ReleaseOrderAndUnit();
    void UpdateAIForbidFlags();
    void SetForbidFlag(int32_t index, bool value, bool request);
    bool BindPlayer(GPlayerRecord* player);

    // ---- command state (ship_command.cpp) -----------------------------------------------------------
    // The ship's own script variables ("commandid", "commandTarget" and those its scripts set) are
    // the names that are no ship property (SetVar and GetVar above).
    // Ends the order script, raising "ClearCommand" (not while a saved game loads).
    void ClearCommand();
    // Cancels the command; request: the local player asks from the HUD (a client only sends).
    void CancelCommand(bool request);
    // Gives the ship the command "Idle".
    void SetIdle();
    // Starts the named command script as the ship's order ("CommandInit" with the arguments).
    void InitCommand(const char* name, int32_t commandId, ScriptArgs* args);
    void SetCommandBehaviour(int32_t value, bool request);
    bool ChangeRace(int32_t race);
    bool SetPlayer(GPlayerRecord* player);
    // The ship's AI unit leaves the formation it follows (unless it leads one).
    void LeaveAIFormation();
    // Takes the ship out of every group of every race.
    void LeaveAllGroups();

    // ---- position and motion -------------------------------------------------------------------------
    void SetPosition(const Vec3& position, const Vec3& orientation);
    void ShiftPosition(const Vec3& offset);
    // A random point of the hull, from the simulation's random sequence unless an effect asks.
    Vec3 RandomHullPoint(RandomDraw draw = Rand) const;
    Vec3 RangeBehaviourPoint() const;
    void StartAlarmEffect(float seconds);
    void SetLongRangeDir(const Vec3& direction);
    // The long-range jump of a frame: charging, aligning, leaving the battle; and an arrival
    // (long_range.cpp).
    void UpdateLongRange(float dt);
    void ClearLongRangeDir() { LongRangeDirSet = 0; }
    // The ship leaves the battle and comes back in from long range along its race's direction (a
    // long-range fleet carries it); false without a scene or a race.
    bool LongRangeArrive();
    // A transport craft of the ship's race carries the NPC from this ship to the destination (from
    // nowhere to this ship without one); the craft's ship, or none.
    TShip* SendNPCCraft(TShip* destination, UEntity* npc);

    // ---- succession, crew and losses (succession.cpp) -------------------------------------------------
    // The ship takes over the identity, letters, sensor state and motion of the ship it replaces, then
    // moves by the offset. False for no ship or the ship itself.
    bool TakeOverState(TShip* old, const Vec3& offset);
    // The crew level from the captain and the three crew factors from the best skills aboard (1 and
    // 1.0 for a ship that is not a plain ship or has no captain).
    void UpdateCrewBonus();
    // The crew's experience of the battle: the levels reached by the crew points of skills 1..3,
    // weighted by the ship type's factors.
    int32_t CrewLevelSum() const;
    // Records the ship once in the mission's statistics (a lost ship or craft), or gives a surviving
    // captain the crew's experience.
    void ProcessStatistics();
    // Takes the load of a boat that docked at the ship: its captain's experience, its lost ship's count
    // of boats home, its crew; a transport's cargo adds to the ship's repair points.
    void ReceiveBoat(TShip* boat);
    // The bytes of the mission's lost-ship record at the position (a ship's LostShip, a boat's
    // TransportedLostShip); none without statistics or for a position outside the list.
    uint8_t* LostShipRecord(int32_t index) const;
    void SwitchAllDevicesOff();
    void ForgetShotTargets(bool craftToo);

    // ---- set-up and attachment points -----------------------------------------------------------------
    // Binds the ship to its universe ship and the scene, builds the model and the attachment tables,
    // creates the devices and gives the starting values. False (with a logged reason) when the class
    // has no mesh or the model cannot be made.
    bool SetupAttachPoints(TScene* scene, UShip* ship, bool delUShip);
    // Reads one model dummy into the attachment tables. False, with a log line, for a dummy that is
    // refused (a slot number outside 1..24, a table that is full); unknown kinds are ignored (true).
    bool ReadDummy(const ShipDummy& dummy);
    // Appends a guide (none, with a log line, when the ship already has 30).
    ShipGuide* AddAttachPoint(int32_t type, const Vec3& inner, const Vec3& outer);
    int32_t CountAttachPoints(int32_t type, bool onlyFree, int32_t race) const;
    TDevice* InstallDevice(int32_t deviceType, uint32_t slot);
    void UpdateAttachments(float dt);
    // The member's step of its formation's jump (fleet/formation_jump.cpp).
    void UpdateFormationJump(float dt);
    // The ship alone leaves the battle through a gate of its own; false when no formation was made.
    bool FormAlone();
    // A client's message 1222: the ship joins a gate's jump formation, the six values being the
    // place the transit order's header gives.
    void JoinGateFormation(uint16_t gateNumber, const float values[6]);
    void SendCreated(uint32_t player, int32_t race) const;
    int32_t GetAvailableTheoryPoints() const;
    // The model slot that a logical device slot maps to, or none.
    ModelSlot* MountForSlot(uint32_t logicalSlot);

    // ---- devices ------------------------------------------------------------------------------------
    TDevice* CreateDevice(UDevice* device, bool checkModels);
    TDevice* FindDevice(const UDevice* device) const;
    TDevice* FindDeviceByCategory(int32_t category, bool workingOnly) const;
    TDevice* FindDeviceByType(int32_t type, bool workingOnly) const;
    TDevice* FindDeviceOfSet(int32_t set, bool workingOnly) const;
    TDevice* FindDeviceByManeuver(int32_t maneuver, bool workingOnly) const;
    bool IsDisabled(bool countLaunchers) const;
    // The repair step's carrier check: launchers beyond what the class can carry send their squadron out.
    void UpdateCarrierCapacity();
    // The area blast of the exploding ship, from the scene's shot pool.
    void StartShipBlast();
    bool CanManeuver() const;
    bool CanMicroJump(const TDevice* jumpDevice) const;
    // The micro jump to a point: a temporary gate opens where the ship leaves and one where it arrives,
    // and the ship moves there. False (nothing made, nothing sent) without CanJump or when a gate
    // cannot be made (tactical/fleet/micro_jump.cpp).
    bool StartJump(const Vec3& target);
    // The micro jump's target from MicroJumpArea (a random point of its shell, or where the flight
    // path leads in 1000 s when the area has no outer value), then StartJump.
    void MicroJumpToArea();
    // Drops the carried gate: its hub sub-gates are deleted and the ship lets go of it.
    void DropCarriedGate();
    // A stargate anchor takes the scene's first gate when it is a universe gate, with its hub gates.
    void TakeSceneGate();
    // Keeps the carried gate on the stargate anchor (each frame, while the ship IsPhysical).
    void UpdateCarriedGate();
    // A boat of the class (0: a random one of the race's boat classes) from the ship toward the target,
    // or from nowhere to the ship itself without a target. A client mirroring the server's boat gives
    // the server's number, which the boat takes; a server tells the clients (1271 and the boat's
    // device list).
    TShip* LaunchBoat(TShip* target, int32_t boatClass, uint32_t objectNumber);
    // The ship forgets the device wherever it refers to it (shield, engine, latest engine, long-range
    // device, scanner).
    void ForgetDevice(const TDevice* device);

    // ---- energy ---------------------------------------------------------------------------------------
    void UpdateEnergy();
    void UpdateEnergyAndEngine();
    // The group outputs and the ECM flag of the ship's active devices, scaled by the energy level
    // (the first steps of an energy tick); `switchAutomatic` switches automatic devices on first.
    void ComputeGroupOutputs(bool switchAutomatic);
    // The hull's support demand at its damage (an energy tick sets it for the next tick).
    void UpdateHullSupportDemand();
    // What the energy ticks leave for the frames between them, computed again from the ship's saved
    // state after a load: the group outputs, the ECM flag and the hull's support demand.
    void RestoreEnergyState();
    void SetEnergyLevel(float level);
    void ReduceEnergyLevel(float fraction);
    void SetAutoConsType(int32_t group, bool flag, bool request);
    void SetConsumptionType(int32_t group, int32_t type, bool request);
    void SetSpeedFactor(float factor, bool request);
    void SetAbsoluteSpeed(float speed);
    void EngageFastestEngine();
    float GroupReserveAllowance(int32_t group, int32_t type) const;
    float GroupAvailableEnergy(int32_t group) const;
    void DrawReserve(float amount);
    void AddReserve(float amount);
    void SetReserveTotal(float target);
    void UpdateAreaDemand();

    // ---- factories of the other device and craft code -------------------------------------------------
    // The weapon object for a device of category 1 (registered by the weapon code; a plain device
    // until then) and the boat launch through the scene's shots (none until registered).
    static TDevice* (*MakeWeapon)();
    static TShip* (*BoatLauncher)(TShip* ship, TShip* target, int32_t boatClass, uint32_t objectNumber);

    // ---- motion (ship_movement.cpp) and movement orders (ship_orders.cpp) -----------------------------
    // The frame step, called by the scene graph with the frame's time step.
    void Update(float dt) override { UpdateFrame(dt); }
    void UpdateFrame(float dt);
    // The movement step: on energy ticks the steering points, the integrator, the movers' targets and
    // the wobble.
    void Update();
    // Prepares the model before the first frame: its radius and size class, the behaviour flags and
    // its place. Always true.
    bool Prepare() override;
    // One order to fly to a point (mark 3: set by the HUD's placement, raising no arrival warning). A
    // point that is not finite is refused (false, logged).
    bool MoveTo(const Vec3& point, bool fromClient, int32_t mark = 0);
    // One order of the mode toward a ship at a range category (clamped to 1..5); the ship itself is
    // refused (false, logged).
    bool CloseShip(TShip* target, int32_t range, int32_t mode, bool fromClient);
    // Clears every CLOSING order (false, sending nothing, when there is none); a server tells the
    // clients (3050), a client's own request goes to the server instead of applying here.
    bool ResetMotion(bool request);
    void ClearMovement();
    // Takes the ship out of any dock or approach; false when there was nothing to leave.
    bool LeaveDock();
    void AttachToPoint(TShip* target, int32_t guide);
    // Puts the ship at a dock guide of the carrier (the given one, else its dock target) and starts its
    // launch out of it (docking stage 5). False when there is no carrier or no free dock guide, or
    // when the ship was still approaching or attached (it leaves the dock instead). DockOut also tells
    // the clients (message 1350).
    bool BeginDockOut(TShip* carrier, ShipGuide* guide);
    bool DockOut(TShip* carrier, ShipGuide* guide);
    void AttachToDockTarget();
    void SetDrifting(bool on);
    void SetBehaviour(int32_t behaviour);
    bool MakeMainShip(const char* name);
    void SetSelected(bool on);
    // The docking transitions 2 -> 3 (at the guide's outer point) and 3 -> 4 (inside), with their
    // mission events and messages (events.cpp).
    void OnArriving();
    void OnDocked();
    // Hands a free guide of the kind (0 dock, 1 breach, 2) of this target to the ship, drawn at random
    // among the free ones; none when a raised hull shield keeps the ship out or no guide is free.
    ShipGuide* TakeGuide(TShip* ship, int32_t kind);
    // Craft of kind 8 count as docked only while leaving (stage 5); other ships in stages 2 to 5.
    bool IsDocked() const;
    // The dock moves to the guide's outer or inner point, lasting (3 + u) / (velocity / 30)^0.1 s.
    void MoveToDockOuter();
    void MoveToDockInner();
    // Marks the guide breached (a boarding craft starts its boarding timers).
    void PlayDockEffect();
    // Opens every dock guide of the ship.
    void ShowAttachPointEffects();
    // LeaveDock, announced to the clients when there was a dock to leave; the guide's ship leaves.
    bool Undock();
    void UndockFromPoint(ShipGuide* guide);
    // The docking stages of the movement step: at the outer point the ship arrives, it enters through
    // the open guide and docks; a launch leaves through the open guide and frees the ship at the outer
    // point. False while the dock moves carry the ship (it does not steer then).
    bool UpdateDockingStage();
    // The doors of the named dock guides on an energy tick: in combat state they open for an occupied
    // guide and close for a free one; a guide is open while occupied with its doors at their end. A
    // guide without doors (no name, no link) is always open. Out of combat state the doors run back.
    void UpdateDockDoors(bool combat);
    // The inside flags of the scene's script areas, with "AreaEntered" and "AreaLeft".
    void UpdateAreas();
    // Whether an engine device is switched on.
    bool EngineInUse() const;
    // The radius of the ship's model (100 when it has none).
    float Radius() const;
    // Where the camera looks at the ship: a little behind it along its motion.
    Vec3 LookPoint() const;
    // Not in a long-range jump.
    bool IsOperational() const { return LongRangeProgress < 2.0f; }
    void ChooseRangeBehaviour(const ClosingRule& order);
    // The universe ship's place and angles follow the movers; the model's matrix is built from them.
    void ApplyMovers();
    // Raises a HUD warning in the ship's own queue (nothing without one).
    void RaiseWarning(int32_t number);
    // A physical ship keeps a warning queue; the queue goes (emptied) when the ship stops being one.
    void SyncWarningQueue();
    // The craft-order period's warnings of a ship of the player's race: enemy craft flying at it
    // (boarding craft 75, missiles 80, squadron craft on attack runs 77, 78 or 76).
    // The dock target's warnings when this craft has docked: a boarding squadron back home (40, as
    // the last craft out) or docked at another ship (37), an enemy one docked at the player's ship (82),
    // the player's last transport boat in (2).
    void WarnDocked(TShip* target);
    void UpdateCraftWarnings();

    // ---- damage, hits, shield state and leaving the battle (ship_damage.cpp, ship_hits.cpp, ship_hull.cpp)
    // The hull damage in hit points, clamped to 0..HPmax (a value that is not finite is refused, logged).
    void SetDamage(float points);
    // Adds ionization damage to the hull: it brings the hull to at most 0.99 x HPmax, but never
    // lowers damage the hull already has (a hull above that mark stays where it is).
    void AddIonizationDamage(float points);
    void DamageToMax();
    // The shield device's integrity, clamped to 0..MaxIntegrity (nothing without a shield device).
    void SetShieldIntegrity(float value);
    bool IsProtected() const { return Undamageable != 0; }
    float BaseHitChance(int32_t category, int32_t range) const;
    float CountermeasureAgainst(const TShip* attacker, int32_t range) const;
    void AddCrewPoints(float points);
    // The shield's defence against a substance 1..3 while it is raised (0 otherwise).
    float ShieldStrength(int32_t substance) const;
    // The shield is raised, not collapsed; its radius (0: it hugs the hull).
    bool ShieldRaised() const { return ShieldUp && !ShieldCollapsed; }
    float ShieldRadius() const;
    void ShieldHit(TShot* shot, const Vec3* point);
    void ShotHit(TShot* shot, const Vec3* point, const Vec3* direction);
    void ApplyHitDamage(float h, TDevice* device, float d, const Vec3* point, const Vec3* direction, float factor);
    void HitRandom(float fraction);
    // The impact of a hit: its strength from hull and device damage (small physical ships count their
    // hits larger), its effect size (at most 2.0) and the class's effect number for that size.
    static float ImpactStrength(float h, float d, bool physical, float hpMax);
    static float ImpactSize(float e, float param, float factor);
    static int32_t ImpactEffect(const UShipClass& cls, float size);
    void HitRandomDevice(int32_t set, float amount);
    // ---- the hull's damage marks (ship/hull_marks.cpp) ------------------------------------------------
    // A hit shown on the hull: the shield grid flashes, the marks light up around the hit point (the
    // direction from the ship's centre when there is no point) with twice the strength, and, with hull
    // damage shown and a hull that is not organic, a wave of light starts there.
    void HitImpact(const Vec3& direction, float strength, const Vec3* point = nullptr);
    // The waves' step of every frame: each loses strength by the frame's factor (about half a percent
    // a frame whatever its length), a wave below 100 goes, the others follow the ship.
    void UpdateHitWaves(float dt);
    static float HitWaveFactor(float dt) { return 1.0f / (1.0f + 0.005f * std::exp(dt)); }
    // The level to which the hull's marks have spread (0 without marks).
    float HullMarkLevel() const;
    void DeleteHitWaves();
    // The marks a ship of its behaviour carries: added to a physical ship of a race in a scene with a
    // system view, removed otherwise.
    void UpdateDamageMarks();
    // The marks spread to the share of the hull that is damaged.
    void FadeDamageMarks();
    // The marks' per-vertex damage into the universe ship (before the ship is saved or deleted) and
    // back onto the model (when it is prepared): damage that outlasts the battle.
    void StoreHullDamage();
    void RestoreHullDamage();
    // The steps of an energy tick: shield state, hull, repair, ionization and radiation.
    void UpdateShieldState();
    void UpdateHull();
    void UpdateRepair();
    void UpdateIonizing();
    void UpdateRadiation();
    // The attacked-state display of an energy tick: the "def" parts, the hull effect, the "attacked"
    // and "attackedloop" parts.
    void UpdateAttackedState();
    // The boarding parties aboard the ship on an energy tick: sabotage, battle and secret scanning
    // (craft/boarding.cpp).
    void UpdateBoarding();
    void Evacuate(TShip* rescue);
    void StartExplosion(float duration);
    // The frame step of a wreck that is exploding; true when the ship has been marked for deletion.
    bool UpdateWreck(float dt);
    // The leaving event of a ship that goes, by DelEvent: 0 "Deleted", 1 "JumpedOut", 2 "Splitted", 3
    // "United", 4 "RunAway", 5 "Exploded"; nothing for other values, for parked ships, without script
    // events or for a class that is no combat class. Called by the scene when it deletes the ship.
    void RaiseLeavingEvent();
    // The per-frame combat work of the ship (called by the frame step).
    void UpdateCombat(float dt);
    // The shooter that earns the score of a shot: its ship, or the launching ship of a craft.
    static TShip* Shooter(const TShot* shot);

    // ---- model display (tactical/display/) -------------------------------------------------------------
    // The nodes the devices give the model: the shield grid or bubble, an object set, the cloak node;
    // prepare makes each new node ready at once.
    void CreateDeviceModels(bool prepare);
    // Deletes the nodes whose devices are gone.
    void DropDeviceModels();
    // The long-range glow, made once and kept. Always true.
    bool CreateShieldGlow();
    // The scene graph's drawing steps: the gate-jump shrink (after the world matrix is built), the
    // screen rectangle, and the drawing with star and flare lights, shadow map, inscription and cloak.
    void OnTransform() override { ApplyJumpShrink(); }
    void ApplyJumpShrink();
    void PreRender() override;
    void Render() override;
    // Dust sparks of the burning boosters in a nebula (every frame).
    void EmitBoosterSparks(float dt);
    // The speed factor the ship flies at this tick: its own, held to its AI formation's pace (the
    // slowest member for a group's leader; the leader's for a follower near its place).
    float FormationSpeedFactor(float base);
    // The target of the formation weapon of the formation this ship leads, when that is a ship.
    const TShip* FormationWeaponTarget() const;
    // Whether the ship leads a formation bound for a jump gate (orders to it are ignored); and
    // leaving the formation, which then forms again (with membersOnly, a leader stays).
    bool LeadsFormationToGate() const;
    void LeaveFormation(bool membersOnly);
    // The shadow areas of a large ship of a "Shadow" class (one per star of the system view), made at
    // preparation and deleted with the ship.
    void CreateShadowAreas();
    void DeleteShadowAreas();
    // The ripple this ship makes where it touches the bubble of the shield ship that encloses it.
    void RippleFortShield();
    // The HUD marks over the ship (the scene's 2-D pass).
    void RenderMarkers();
    // The display's own objects go with the ship: the inscription, the long-range glow, the transmission.
    void ReleaseDisplay();
    // The gate passage the drawing reads (registered by the formation and gate code; none: no jump).
    static bool (*GateJumpOf)(const TShip* ship, GateJumpView& view);

    // ---- members ----------------------------------------------------------------------------------------
    TScene* Scene = nullptr;
    uint8_t Preloaded = 0;  // parked in the scene's parked list
    TShip* ListPrev = nullptr;  // links of the scene's active or parked list
    TShip* ListNext = nullptr;
    const void* ListHolder = nullptr;  // the list of the two that the ship is linked into
    GTeamDef* NetTeam = nullptr;
    GPlayerRecord* NetPlayer = nullptr;
    int32_t NetPlayerIndex = -1;
    uint8_t LocalPlayerShip = 0;
    uint8_t PlayerDeletable = 0;
    uint8_t Animating = 0;
    uint8_t Undamageable = 0;
    uint8_t EvacBoatsDisabled = 0;
    uint8_t FortPassDisabled = 0;
    int32_t DelEvent = 0;
    cScript* Order = nullptr;
    TCommand* PlayerCommand = nullptr;
    TGroup* PlayerCommandGroup = nullptr;
    int32_t PlayerCommandBehaviour = 1;
    uint8_t ClearingCommand = 0;  // set while the order is being cleared
    uint8_t Forbid[2] = {};
    TShot* CarrierShot = nullptr;
    int32_t CraftKind = 0;
    int32_t Index = 0;
    int32_t Letters[RaceCount] = {};
    int32_t Priority = 0;
    UShip* UShipPtr = nullptr;  // never none after set-up
    uint8_t DelUShip = 0;
    TShip* MainShip = nullptr;  // a station module's main ship
    ModuleBlock* Block = nullptr;  // the block a station module occupies
    UEntity* Fleet = nullptr;
    int32_t AIUnitIndex = 0;
    TAIUnit* AIUnit = nullptr;
    int32_t ModuleBlockCount = 0;
    ModuleBlock ModuleBlocks[MaxModuleBlocks];
    ModelSlot ModelSlots[ModelSlotCount];
    int32_t GuideCount = 0;
    ShipGuide Guides[MaxShipGuides];
    TEnergySystem Energy;
    int32_t ShadowAreaCount = 0;
    Vec3 ShadowAreaOffsets[MaxShadowAreas]{};
    UEntity* ShadowAreas[MaxShadowAreas] = {};
    DeviceList Devices;
    int32_t SquadronIndex = 0;
    uint8_t MechaEmitDisabled = 0;
    int32_t FlakTargets = 0;
    // The model part animations a script set in a network game (name of up to 50 characters, on),
    // one entry per name.
    struct ScriptPartState {
        std::string Name;
        uint8_t On = 0;
    };
    std::vector<ScriptPartState> ScriptPartStates;
    TShip* EnclosingShieldShip = nullptr;
    TShield* ShieldDevice = nullptr;
    uint8_t ShieldCollapsed = 0;
    TEngine* EngineDevice = nullptr;
    TEngine* LatestEngine = nullptr;
    float SpeedFactor = 0.0f;
    TDevice* LongRangeDevice = nullptr;
    TDevice* ScannerDevice = nullptr;
    uint8_t LongRangeDirSet = 0;
    Vec3 LongRangeDir{};
    Vec3 LongRangeDir1{};
    Vec3 MicroJumpArea{};
    float MicroJumpInner = 0.0f;
    float MicroJumpOuter = 0.0f;
    uint8_t GoRound = 0;
    uint8_t DodgeEnabled = 0;
    uint8_t HForcedRotSet = 0;
    uint8_t ForcedRotSet = 0;
    Vec3 HForcedRot{};
    Vec3 ForcedRot{};
    uint8_t IsLarge = 0;
    // The twelve behaviour capability flags.
    uint8_t CanBePicked = 0;
    uint8_t CanBeSelected = 0;
    uint8_t CanBeTargeted = 0;
    uint8_t CanBePlaced = 0;
    uint8_t IsPhysical = 0;
    uint8_t UsesEnergy = 0;
    uint8_t NoWeaponEnergyNoted = 0;  // the log has said that no generator feeds the weapons' group
    uint8_t CanJump = 0;
    uint8_t EighthFlag = 0;
    uint8_t CanDetect = 0;
    uint8_t CanBeDetected = 0;
    uint8_t CanBeScanned = 0;
    uint8_t CountsAsUnit = 0;
    // The ship is an object that gives cover to AI ships (set by its behaviour: wrecks and rocks).
    uint8_t Cover = 0;
    ShipState State;
    float Entrenchment = 0.0f;
    float Security = 0.0f;
    int32_t CrewLevel = 0;
    // The crew factors of skills 1..3 (weapons, repair, sensors); the repair bonus and the sensor range
    // factor are the second and the third.
    float CrewFactor[3] = {1.0f, 1.0f, 1.0f};
    float CrewRepairBonus = 0.0f;
    float CrewPoints[4] = {};
    float ShieldPointsRemain = 0.0f;
    float DevPointsRemain = 0.0f;
    uint8_t StatisticsProcessed = 0;
    // The ship's record in the mission statistics' lost ships, by its position in that list (-1 for
    // none): the list grows by whole records, so a pointer into it would not stay valid.
    int32_t LostShip = -1;
    UEntity* TransportedCaptain = nullptr;
    int32_t TransportedXP = 0;
    int32_t TransportedLostShip = -1;  // the lost ship whose crew a boat carries, as LostShip
    int32_t TransportRace = 0;
    double LastShot = 0.0;
    int32_t Targeted = 0;
    TShip* TargetedBy = nullptr;
    double ShotByRaces[RaceCount] = {};
    double ShotByUnits[AIUnitCount] = {};
    uint8_t FirstHitEventRequest = 0;
    TDevice* CmdAttackedDev = nullptr;
    float CmdFracDeath = 0.0f;
    float AreaValues[3] = {};  // effect strengths by area kind 1..3
    uint8_t Areas[ShipAreaCount] = {};
    uint8_t ECM = 0;
    // Sensor tables, per race.
    uint8_t ScanFrozen[RaceCount] = {};
    uint8_t DetectDisabled[RaceCount] = {};
    uint8_t IdentDisabled[RaceCount] = {};
    uint8_t ScanDisabled[RaceCount] = {};
    uint8_t Misidentify = 0;
    float DetectBlindTime = 0.0f;
    float IdentBlindTime = 0.0f;
    float ScanBlindTime = 0.0f;
    float Cloaking = 0.0f;
    uint8_t Detected[RaceCount] = {};
    uint8_t LastDetected[RaceCount] = {};
    int32_t DetectedTime[RaceCount] = {};
    float DetectedFade = 0.0f;
    float SurpriseTime[RaceCount] = {};
    int8_t Identified[RaceCount] = {};
    int8_t LastIdentified[RaceCount] = {};
    uint8_t Scanned[RaceCount] = {};
    uint8_t LastScanned[RaceCount] = {};
    TShip* Ghosts[RaceCount] = {};
    // The sensor factors and working values of the scanning pass (not saved).
    float DetectorFactor = 1.0f;
    float DetectedFactor = 1.0f;
    float MaskFactor = 1.0f;
    float ScanFactor = 1.0f;
    float IdentFactor = 1.0f;
    float SensorRangeFactor = 1.0f;  // the crew's factor for sensor range
    uint8_t SensorMark = 0;
    uint8_t WreckKeepMark = 0;  // a new wreck keeps what the races know of it for one pass
    float Undetected[RaceCount] = {};
    float PrevUndetected[RaceCount] = {};
    TShip* DetectingShip[RaceCount] = {};
    uint8_t InSensorRange[RaceCount] = {};
    uint8_t CloseSpotted[RaceCount] = {};
    float CloakOpac = 1.0f;
    float FullOpac = 1.0f;
    TFormation* Formation = nullptr;
    int32_t FormStartIndex = 0;
    float FormTime = 0.0f;
    uint8_t LeaderSpeed = 0;
    float RepairDisabTime = 0.0f;
    TShip* FormPrev = nullptr;  // links of the formation's member list
    TShip* FormNext = nullptr;
    // A member's jump: ready to start, its progress (below 0 waiting, 0..1 passing the gate), the gate
    // it jumps through and its wormhole on that gate.
    uint8_t FormReady = 0;
    float JumpProgress = 0.0f;
    TGate* JumpGate = nullptr;
    SWormholeJump* JumpWormhole = nullptr;
    TShip* SelPrev = nullptr;  // links of the scene's selection
    TShip* SelNext = nullptr;
    const void* SelHolder = nullptr;
    uint8_t Selected = 0;
    int32_t GUIPanelMode = 0;
    ScriptArgs OwnVars;
    FlightPath AttPos;
    SmoothMover MvPos, MvRotOrg, MvRotDev;
    float RotOrgZ = 0.0f;
    int32_t RBehav = 0;
    TShip* RBehShip = nullptr;
    int32_t RBehRange = 0;
    Vec3 RBehCenter{};
    float RBehTime = 0.0f;
    float TargetedTime = 0.0f;
    float CommandoBattleTime = 0.0f;
    float CommandoScanTime = 0.0f;
    uint8_t DamageChanged = 0;  // replication marks
    uint8_t IntegrityChanged = 0;
    // A server's copy of the movement orders as last sent to every client (sent again only when
    // they change).
    int32_t SentClosingCount = 0;
    ClosingRule SentClosings[MaxClosingRules];
    // A client closes the gap to the server's motion state over CorrectionTime seconds: each mover
    // (position, orientation, deviation) is shifted by its correction velocity per second.
    float CorrectionTime = 0.0f;
    Vec3 CorrectionVel[3] = {};
    uint8_t KillCounted = 0;
    SObjList<SHitWave, &SHitWave::NextWave> HitWaves;  // waves of light running over the hull
    float FinalDur = 0.0f;
    float FinalTime = 0.0f;
    float ExplTime = 0.0f;
    // A network server looks for ships that can neither move nor fight once per interval.
    static constexpr float DisabledCheckInterval = 1.0f;
    float DisabledCheckTime = 0.0f;
    // Set-up values of the model.
    Vec3 LowerCentre{};
    Vec3 UpperCentre{};
    float CivColors[2][4] = {};
    SObjectSet* Ufo = nullptr;
    uint8_t HasStargate = 0;
    uint8_t DockDummyRead = 0;  // a "dock" dummy was read at set-up
    Vec3 StargateAnchor{};
    Vec3 StargateApproach{};
    TGate* CarriedGate = nullptr;
    // The ship's HUD warning list (ships of the local player), the alarm effect and its time.
    WarningQueue* Warnings = nullptr;
    SEfx* AlarmEffect = nullptr;
    float AlarmTime = 0.0f;
    // The repair counter the device repairs add to; a micro jump asked for by a jump engine (the
    // frame step starts it); the weapon a formed formation shares with its members.
    float RepairCounter = 0.0f;
    float Ionization = 0.0f;  // what the enemies' active ionizers give this tick
    uint8_t MarkedForDeletion = 0;  // the scene deletes the ship at the end of the step
    uint8_t MicroJumpRequested = 0;
    TDevice* FormationSharedWeapon = nullptr;
    // The inscription texture (the ship's name drawn for its model).
    InscriptionTexture* Inscription = nullptr;
    // Motion state of the movement step.
    Vec3 HubPullVec{};
    // A craft's direction out of its carrier while it is launching (a unit vector).
    Vec3 LaunchDirection{};
    float ReleaseTimer = 0.0f;
    Vec3 ReleasePoint{};
    uint8_t JinkPhase = 0;
    float JinkTimer = 0.0f;
    float LongRangeProgress = 0.0f;
    float LongRangeStrength = 0.0f;  // the jump's glow, 0..2
    uint8_t LongRangeStarted = 0;  // the jump has its direction and announced itself
    uint8_t LongRangeSound = 0;  // the departure has begun (its sound played)
    uint8_t Hidden = 0;
    uint8_t FlagValue = 0;  // the flag a script or an asteroid scattering gave the ship
    Vec3 PlacementOffset{};  // from the first selected ship while a placement runs
    // Shield state of the energy tick, the recent damage and repair pause, radiation and the explosion.
    uint8_t ShieldUp = 0;
    float FacingDefense[4] = {};  // facings 1..3
    float ShieldLevel = 0.0f;
    float RecentDamage = 0.0f;
    float RepairClock = 0.0f;
    float RepairCapacity = 0.0f;
    Vec3 ExplosionDrift{};
    uint8_t Destroyed = 0;  // the explosion has started
    uint8_t CombatShown = 0;  // the combat state the model's parts show
    uint8_t TargetedShown = 0;  // the model's "attackedloop" parts run
    SEfx* HullEffect = nullptr;  // held while shown
    int32_t HullEffectNumber = 0;
    // Where the ship was drawn in each view slot: on screen, and its rectangle (min x, min y, max x,
    // max y).
    uint8_t OnScreenIn[4] = {};
    float ScreenRect[4][4] = {};
    // ---- model display (tactical/display/) -----------------------------------------------------------
    // The nearest depth of the rectangle and its enlargement (bit 1 width, bit 2 height) per view slot.
    float ScreenDepth[4] = {};
    uint8_t RectEnlarged[4] = {};
    float ModelRadius = 0.0f;  // the largest extent of the mesh (Radius)
    SObjectSet* DeviceObjectSet = nullptr;  // given by a device of device set 38
    SShieldTarget* CloakNode = nullptr;  // given by a device that cloaks ("Detected" above 1.0)
    SShieldGlow* LongRangeGlow = nullptr;  // made on first need, kept while the ship lives
    float SparkTimer = 0.0f;
    TTransmission* Transmission = nullptr;  // the transmission the ship takes part in
    uint8_t Dismantling = 0;  // set while the destructor takes the ship apart
    uint8_t Deleting = 0;  // set while the scene deletes the ship (a second deletion meanwhile is none)
};

// The scene's active, parked and selection lists: intrusive through the ship's own links.
struct ShipList : IntrusiveShipList<&TShip::ListPrev, &TShip::ListNext, &TShip::ListHolder> { };
struct SelectionList : IntrusiveShipList<&TShip::SelPrev, &TShip::SelNext, &TShip::SelHolder> { };
