#pragma once
// TWeapon: the tactical device of category 1. It holds the target that the player, the AI or a script
// gave it and the target it actually engages, charges itself from the ship's energy system, picks
// targets by itself for point defence and for weapons that follow the ship's attack run, and fires
// shots (TShot) when charged. What a weapon does is given by the three shot phases of its type.
#include <cstdint>

#include "tactical/device/tdevice.h"

class TShot;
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

    int32_t LauncherIndex = 0;
    uint8_t ReplicateLaunch = 0;
    uint8_t ReliableLaunch = 0;
    uint8_t SimulateHere = 1;
    uint8_t ContFire = 0;
    uint8_t DeactOnFire = 0;
    uint8_t FiredEvent = 0;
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
};

// Releases every shot of the scene and the scene's shot pool (called by the scene's destructor), and
// makes the scene's shots forget an object that goes away (called by TScene::ReleaseReferences).
void ReleaseSceneShots(TScene* scene);
void ShotsForget(TScene* scene, cScriptObject* object);
