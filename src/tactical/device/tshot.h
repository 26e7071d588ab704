#pragma once
// TShot: one shot of a weapon in flight, a scene node of kind 112 updated every frame. It runs through
// a start, a travel and an end phase whose kinds, values and effects come from the weapon type's
// "Start", "Travel" and "End" records: a beam hits at once, a projectile flies at its speed, an area
// explosion damages every ship around its point. The launch decides whether it hits, which device it
// damages and where it flies; the end phase applies the hit to the target (TShip::ShotHit).
//
// Shot objects come from the scene's shot pool and go back to it when they end; the pool only grows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"
#include "universe/definitions/device_type.h"

class TScene;
class cScriptObject;
class TShip;
class TDevice;
class TWeapon;
class SEfx;
class InFile;
class OutFile;

class TShot : public SObject {
public:
    ~TShot() override;
    void Update(float dt) override;

    // Launches this pooled shot from the weapon; false when a check fails (the caller gives the shot
    // back to the pool). With the server's launch message a client replays the launch with the
    // server's turret, target, device, model point, precision, hit and damage bonus.
    bool Launch(TWeapon* weapon, const uint8_t* message = nullptr, size_t size = 0);
    // A client's handling of the server's launch message: a shot of the scene's pool replays it; false
    // (nothing launched) for a message that is too short or names an unknown object.
    static bool ReceiveLaunch(TScene* scene, const uint8_t* message, size_t size);
    static constexpr size_t LaunchMessageSize = 29;
    // An area explosion without a weapon at a point (scripts: "areaExplosion").
    bool InitExplosion(TScene* scene, const Vec3& position, int32_t effect, float scale, int32_t substance,
                       float radius, float damageShield, float penetrateShield, float damageHull, float damageDevice);
    // The blast of an exploding ship.
    bool InitShipExplosion(TShip* ship);
    // The aim point in the target's frame, for a hit on the model point or for a miss beside the target.
    void ComputeTargetPoint(const Vec3* modelPoint);
    // The firing arc of a gun (Start kind 2): chooses the turret; false when none faces the aim point
    // or, without turrets, when the aim is outside "ShipMaxFireAng" of the ship's heading.
    bool CheckFireArc();
    // Forgets every pointer to the object.
    void Forget(const void* object);
    // Gives the shot back to its scene's pool (ends it).
    void Finish();
    // Aims the flying shot at another ship (or none): a shot counted in its target's Targeted is
    // counted in the new target's instead.
    void SetTarget(TShip* ship);

    // ---- crafts (craft/craft.cpp, craft/craft_logic.cpp) ------------------------------------------------
    // Makes the craft a launch flies: a universe ship of the class given by the Travel effect number
    // (behaviour 3, default devices) and its tactical ship, bound to the launching ship's race. False,
    // with a log line, when the class is unknown or the ship cannot be made.
    bool CreateCraft();
    // A boat (weapon kind 6) from a ship (or from nowhere: placed around the destination) to the
    // destination, of the craft class and race (negative: the destination's race). A server tells the
    // clients as soon as the craft is made (1271 and its device list), before it starts on its way.
    bool InitTransportCraft(TScene* scene, TShip* from, TShip* to, int32_t craftClass, int32_t race);
    // The craft's one CLOSING order (mode 2) toward the object at the range category; none clears.
    void SetCraftTarget(TShip* object, int32_t value);
    // Sends the craft home (cancel phase); false when that cannot be done.
    bool Cancel();
    // Cancels, then starts the craft again toward the ship. False without a craft.
    bool Retarget(TShip* ship);
    // A craft of Travel kind 3 strikes its target (scripts: "explode"). The member Hit is the hit roll.
    bool Strike();
    // The craft becomes a boat toward the object and leaves its launcher.
    void Finish(TShip* object);
    // The craft ship is going: the shot forgets it and its three weapons.
    void ForgetCraft();
    // The craft logic of a frame by weapon kind; false ends the shot.
    bool UpdateCraft(float dt);
    bool UpdateCraftSimple();
    bool UpdateCraftFull(float dt);
    bool UpdateCraftFlak(float dt);
    // The craft's weapons as entering the launcher mode switches them: the primary and secondary
    // weapons' nodes and, with `flak`, the point-defence weapon. A station craft's are left alone.
    void SwitchCraftWeapons(int32_t mode, bool flak);
    bool UpdateCancel(bool immediate);
    void PickAttackTarget();
    void PickPatrolTarget();
    void PickMechaBombTarget();
    // The travel of a craft (Travel kind 4): docking at the target after the flight time.
    bool CraftTravelUpdate(float dt);
    bool CraftStrikeUpdate();
    // The end phase of a boarding or drain craft.
    bool CraftEndUpdate(float dt);
    // Message handlers of a client: 1272 SetCraftTarget, 1273 Retarget, 1274 Finish, 1280 Strike.
    static bool ReceiveCraftMessage(TScene* scene, uint16_t type, const uint8_t* message, size_t size);
    // A joining client's copy of a craft out of its launcher (1062): a shot of the scene's pool
    // launched from the weapon, the craft numbered, placed and docked as the server has it. False
    // (nothing made) for a message of another size, an unknown weapon, dock target or guide, values
    // out of range, or a number that is none or taken already.
    static bool ReceiveCraft(TScene* scene, const uint8_t* message, size_t size);
    static constexpr size_t CraftMessageSize = 41;

    int32_t WeaponKind() const { return WEnd.A; }
    Vec3 GetStartPos();
    Vec3 GetTargetPos();
    Vec3 GetDirection();
    // The TSHOT record; reading stops at "END" with input errors for bad IDs ("Object not found", "Not
    // a ship", "Not a weapon"), unknown keywords and turret numbers out of range.
    void Write(OutFile& out, const char* indent) const;
    void Read(InFile& in);
    // A shot of the scene's pool made a node of the scene and read from the record.
    static TShot* ReadFromScene(TScene* scene, InFile& in);

    TScene* SceneOf = nullptr;
    TShip* Ship = nullptr;
    TWeapon* Weapon = nullptr;
    TShot* Prev = nullptr;  // links of the weapon's Shots list
    TShot* Next = nullptr;
    int32_t Substance = 0;
    float DamageShield = 0, PenetrateShield = 0, DamageHull = 0, MaxHullDam = 0, DamageEnergy = 0;
    float DamageDevice = 0, IonizeDevice = 0, CrisisOut = 0, ReserveConsOut = 0;
    ShotPhase Start, Travel, WEnd;
    TShip* Target = nullptr;
    TDevice* TargetDev = nullptr;
    Vec3 TargetPoint{};  // in the target's frame
    float Precision = 0.0f;
    uint8_t Hit = 0;
    float DamBonus = 1.0f;
    float DamFact = 1.0f;
    uint32_t Count = 0;
    uint8_t Initialized = 0;
    uint8_t NoSDel = 0;
    uint8_t TargetInced = 0;
    uint8_t Starting = 0, Travelling = 0, Ending = 0, Travelled = 0;
    SEfx* StartEffect = nullptr;
    SEfx* TravelEffect = nullptr;
    SEfx* TravelEffect2 = nullptr;  // a beam's part beyond the shield that let some of it through
    SEfx* FlashEffect = nullptr;
    SEfx* EndEffect = nullptr;
    Vec3 StartPos{};
    uint8_t StartPosFixed = 0;  // a ram's or a distant ship's start point is kept
    int32_t ModelPoint = 0;  // the target device's model point (1-based) the shot aims at, 0 for none
    int32_t Cannon = 0;  // the turret the shot leaves from (its number 1..8), 0 for none
    uint8_t BeamMid = 0;
    float TravelDur = 0.0f;
    float TravelTime = 0.0f;
    Vec3 WVelocity{};
    uint8_t Intersected = 0;
    Vec3 BeamMeet{};  // where a beam meets the shield that let only some of it through
    float RamRoll = 0.0f;  // a ramming ship's roll about its flight, drawn when it sets off
    int32_t LastMode = -1;
    float PhaseTime = 0.0f;  // how long the current phase has run (a phase without effect ends by it)
    // Craft fields.
    TShip* Body = nullptr;
    TWeapon* PrimWeapon = nullptr;
    TWeapon* SecWeapon = nullptr;
    TWeapon* FlakWeapon = nullptr;
    TShip* LastTarget = nullptr;
    float FightTime = 0.0f;
    float FlakTime = 0.0f;
    float RadioTime = 0.0f;
    uint8_t FlakDisabled = 0;
    uint8_t Cancelling = 0;

private:
    friend struct TShotPool;
    bool AttachToScene(TScene* scene);
    bool ReadLaunchMessage(const uint8_t* message, size_t size);
    bool StartPhase();
    bool StartUpdate(float dt);
    bool StartTravel();
    bool TravelUpdate(float dt);
    bool Arrive();
    bool EndUpdate(float dt);
    void Cleanup();
    SEfx* Spawn(int32_t effect, float scale, const Vec3& at, bool hold);
    static void Drop(SEfx*& effect);
    // The shield that a move from a to b meets first: the ship whose shield it is and the point.
    TShip* ShieldOnLine(const Vec3& a, const Vec3& b, Vec3& point);
    // A beam's effects: the first from the muzzle to the shield it meets (or over its whole range), the
    // second from there on to the target, each drawn over the distance it covers out of the range.
    void PlaceBeam(const Vec3& from, const Vec3& to, const Vec3& meet);
};

// The scene's shot pool: the live shots and the free shot objects.
struct TShotPool {
    std::vector<TShot*> Live;
    std::vector<TShot*> Free;
    ~TShotPool();
    TShot* Get();
    void Put(TShot* shot);
};

TShotPool* ShotPoolOf(TScene* scene);

// A point of the world in the ship's own frame.
Vec3 ShipLocalPoint(const TShip* ship, const Vec3& world);

// The ship or device of the battle with that network number (none for 0 or an unknown number).
cScriptObject* SceneObjectByNet(TScene* scene, uint16_t number);
// As SceneObjectByNet, and also the ships waiting outside the battle and their devices: what the
// server's replication of ships and devices addresses.
cScriptObject* ReplicaObjectByNet(TScene* scene, uint16_t number);

// The end of an area explosion: every ship around the shot's point takes its share, shields first
// (weapon kind 3); and area blinding (weapon kind 7).
void AreaDamage(TScene* scene, TShot* shot);
void AreaBlind(TScene* scene, TShot* shot);
