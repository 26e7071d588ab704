#pragma once
// TWeapon: the tactical device of category 1. It holds the target that the player, the AI or a script
// gave it and the target it actually engages, charges itself from the ship's energy system, picks
// targets by itself for point defence and for weapons that follow the ship's attack run, and fires
// shots (TShot) when charged. What a weapon does is given by the three shot phases of its type.
#include <cstddef>
#include <cstdint>

#include "tactical/device/tdevice.h"

class TShot;
class TCommand;
class SEfx;
class SoundEmitter;
class TGate;
struct ShotPhase;

// The kinds of the shot phases of a weapon type ("Start", "Travel" and "End" records).
namespace ShotKind {
inline constexpr int32_t StartDock = 1;  // a craft leaves through a dock
inline constexpr int32_t StartArc = 2;  // a gun with a firing arc
inline constexpr int32_t StartMecha = 3;  // a craft leaves the mecha emitter
inline constexpr int32_t TravelBeam = 1;
inline constexpr int32_t TravelProjectile = 2;
inline constexpr int32_t TravelMecha = 3;
inline constexpr int32_t TravelCraft = 4;
inline constexpr int32_t TravelRam = 5;
inline constexpr int32_t EndDirect = 1;
inline constexpr int32_t EndArea = 3;
inline constexpr int32_t EndBoarding = 4;
inline constexpr int32_t EndFighter = 5;
inline constexpr int32_t EndTransport = 6;
inline constexpr int32_t EndBlind = 7;
inline constexpr int32_t EndDrain = 8;
inline constexpr int32_t EndScanner = 10;
inline constexpr int32_t EndStation = 11;
}  // namespace ShotKind

// A launcher's squad codes: the order its squadron follows (the squad commands Squad_Home ..
// Squad_Transfer).
namespace SquadCode {
inline constexpr int32_t Home = 0;
inline constexpr int32_t Evade = 1;
inline constexpr int32_t Close = 2;
inline constexpr int32_t Guard = 3;
inline constexpr int32_t Patrol = 4;
inline constexpr int32_t Attack = 5;
inline constexpr int32_t AttackB = 6;
inline constexpr int32_t Transfer = 7;
inline constexpr int32_t Count = 8;
}  // namespace SquadCode

// The weapon's shots in flight, linked through the shots' own Prev and Next.
struct ShotList {
    TShot* First = nullptr;
    TShot* Last = nullptr;
    int32_t Count = 0;
    void Append(TShot* shot);
    void Remove(TShot* shot);
    bool Contains(const TShot* shot) const;
};

// A turret of a weapon: one per turret point of its mount (at most 8), numbered 1..8 in mount order.
// Our turrets have no mesh of their own, so they do not turn: each fires from its turret point along
// the point's facing.
struct TTurret {
    int32_t Number = 0;
    Vec3 Position{};  // in the ship's frame
    Vec3 Forward{};  // unit vector, in the ship's frame
    Vec3 Muzzle(const TShip* ship) const;
    Vec3 Direction(const TShip* ship) const;
};

inline constexpr int32_t MaxTurrets = 8;

class TWeapon : public TDevice {
public:
    TWeapon();
    // Detaches every shot in flight (their ship and weapon become none, so they end by themselves).
    ~TWeapon() override;

    const char* TypeName() const override { return "weapon"; }
    TWeapon* AsWeapon() override { return this; }
    bool GetProperty(const char* name, float& value) override;
    bool SetProperty(const char* name, float value) override;
    bool Init(TShip* ship, UDevice* device) override;
    // A launcher is never switched; switching off clears the charge and both targets.
    bool SetActive(bool on, bool request) override;
    bool ReadState(InFile& in, const char* keyword) override;
    void WriteState(OutFile& out, const char* indent) override;
    bool IsLauncher() const override;
    float StoredEnergy() const override { return EnergyStored; }
    float ChargeStep(float amount) override { return Charge(amount); }
    void Update(float dt) override;

    // The End kind of the type (the weapon kind), 0 without a type.
    int32_t WeaponKind() const;
    void SetTarget(cScriptObject* object, bool request);
    // Drops every pointer to an object that leaves the scene: a point-defence weapon aimed at it just
    // loses its target, any other weapon stops firing, a launcher aimed at it calls its squadron home,
    // and a transfer to it is cancelled. A launcher aimed at its own carrier or one of its own crafts
    // only gives the order: nothing docks while that object is being released.
    void ForgetObject(const cScriptObject* object);
    // The battle's end: the weapon lets go of every object it names (target, engaged target, the
    // transfer and its target) without switching or calling anything home, since all of them go.
    void ForgetEverything();
    // Launches up to count x "GroupFire" shots; stops at the first launch that fails.
    void Fire(int32_t count);
    // Adds the amount to the charge, at most up to the type's "EnergyIn"; returns what it took.
    float Charge(float amount);
    // The persistent ammunition plus the crafts of the shots in flight that carry one.
    int32_t GetAmmoCount() const;
    bool HasNoShots() const { return Shots.Count == 0; }
    // The ammunition of the persistent device (its Count).
    int32_t Ammo() const;
    void SetAmmo(int32_t count);
    // The turret whose facing is closest to the direction to the point, within the type's
    // "CannonMaxFireAng"; none otherwise. And the turret of a number 1..8 (none outside).
    TTurret* ChooseCannon(const Vec3& point);
    TTurret* Cannon(int32_t number);
    // Point defence: the best craft of the scene for this weapon (none when there is none).
    TShip* ChoosePointDefenceTarget() const;

    // ---- squadrons: a launcher's crafts and their order (craft/squadron.cpp) ---------------------------
    // The squad command: the squadron's code (0..7) and its target. A code outside 0..7 is refused
    // with a log line. On a client a request is only sent to the server (message 3100).
    void SetMode(int32_t mode, cScriptObject* target, bool request);
    // The squadron's order becomes Home without steering its crafts now: each turns home at its own
    // next update (a transfer under way takes it as its order after the move).
    void OrderHomeLater();
    // Which codes the launcher's kind takes: 4 takes 0, 2, 5, 7; 11 takes 0, 2, 7; 5 and 8 take all but
    // 6 (AttackB) unless AttackBAllowed.
    bool AcceptsSquadCode(int32_t code) const;
    // Moves the launcher with its squadron to another ship of the side once every craft is out.
    void SetTransferTarget(TShip* ship, bool request);
    void CompleteTransfer();
    void CancelTransfer();
    // No craft left in the bay or on its way out; some craft flying free.
    bool AllCraftsOut() const;
    bool AnyCraftInSpace() const;
    // Launches one craft of the bay; false when the bay is empty or the launch fails.
    bool LaunchCraft();
    // The launcher's part of the weapon update: transfers, launching by the squad code, going home.
    void UpdateLauncher();
    // Warning 34: the squadron has nothing left to fight with.
    void WarnSquadronEmpty();
    // The crafts of the launcher that are in flight (shots with a craft).
    int32_t CraftsInFlight() const;
    // A server's or client's handling of message 3100 {weapon, mode, target} and 3056 {weapon, ship};
    // false, with a log line, for a short message, unknown objects or a code out of range.
    static bool ReceiveSetMode(TScene* scene, const uint8_t* message, size_t size, bool fromClient);
    static bool ReceiveTransfer(TScene* scene, const uint8_t* message, size_t size, bool fromClient);

    // ---- scanners (device/scanner.cpp) -----------------------------------------------------------------
    // Whether the weapon is a scanner (weapon kind 10).
    bool IsScanner() const;
    // The scanner's part of the weapon update: its beam every frame, its state on energy ticks.
    void UpdateScanner(float dt);
    // The factor of the scan rate against the target now (shield, fighting, ECM, crew).
    float ComputeScanFactor();
    // One scan step with a full charge: a theory point, a secret point, a gate's lock or scan. Nothing
    // in a network game or without a target.
    void ScanStep();
    // A scan step on a gate: locking or unlocking it for the races that can, else scanning it.
    void ScanGate(TGate* gate);
    // The beam: its look (the type's Travel effect) follows the origin and the target while shown.
    void UpdateScanBeam(float dt);
    void ReleaseScanBeam();

    int32_t LauncherIndex = 0;
    uint8_t ReplicateLaunch = 0;
    uint8_t ReliableLaunch = 0;
    uint8_t SimulateHere = 1;
    uint8_t ContFire = 0;
    uint8_t DeactOnFire = 0;
    uint8_t FiredEvent = 0;
    // Set while the weapon is on only because it follows the ship's attack run (see Update): the run's
    // end switches such a weapon off, but never one an order or the player switched on.
    uint8_t FollowsRun = 0;
    // Set while its target is one the player (or a script) chose for it: the AI's weapons turn leaves
    // such a weapon and its target alone, and a DeactOnFire the AI gave it before no longer switches
    // it off after a shot. Cleared with the target and when the weapon goes off.
    uint8_t HandPicked = 0;
    float EnergyStored = 0.0f;
    int32_t Mode = 0;
    cScriptObject* Target = nullptr;
    float Suspend = 0.0f;
    cScriptObject* EngagedTarget = nullptr;  // `__Target`: the target actually engaged
    int32_t RangeClass = 0;
    uint8_t HasPrecision = 0;
    float Precision = 0.0f;
    ShotList Shots;
    int32_t CannonCount = 0;
    TTurret Cannons[MaxTurrets];
    // Squadron state of a launcher.
    TShip* TransferringTo = nullptr;
    int32_t tfMode = 0;
    cScriptObject* tfTarget = nullptr;
    TCommand* PlayerCommand = nullptr;
    uint8_t AttackBAllowed = 0;
    // Scanner state: the beam is on, its fade (0 shown, 1 hidden), its effect and loop sound.
    uint8_t ScanOn = 0;
    uint8_t ScanWasOn = 0;
    float ScanFade = 1.0f;
    float ScanFactor = 1.0f;
    SEfx* ScanEffect = nullptr;
    SoundEmitter* ScanLoop = nullptr;
};

// Releases every shot of the scene and the scene's shot pool (called by the scene's destructor), and
// makes the scene's shots forget an object that goes away (called by TScene::ReleaseReferences).
void ReleaseSceneShots(TScene* scene);
void ShotsForget(TScene* scene, cScriptObject* object);
