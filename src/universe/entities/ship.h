#pragma once
// UShip: a persistent ship of the campaign. It outlasts battles: a tactical ship is made from it for
// every battle and writes its state back; between battles the fleet screen, the scripts and the story
// change it; saved games hold it. Its devices (UDevice) are its children, each in one of the logical
// slots of its class or in none (carried weapons); its crew are its children too.
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/math/vector.h"
#include "universe/definitions/race.h"
#include "universe/entities/entity.h"

class UDevice;
class UDeviceType;
class UShipClass;
struct UShipType;
class UStation;

// Behaviour values of a ship.
enum ShipBehaviour : int32_t { BehaviourShip = 0, BehaviourWreck = 2, BehaviourAsteroid = 4, BehaviourNavPoint = 5 };

// The resource points a new (or rebuilt) ship starts with, and the points one repair step costs.
inline constexpr uint32_t StartingResourcePoints = 0;
inline constexpr uint32_t ResourcePointStep = 1;
// The most hull damage levels a ship keeps (one per vertex of a large model).
inline constexpr int32_t MaxHullDamageLevels = 1 << 20;

class UShip : public URaceEntity {
public:
    // Detaches the ship from its parent first, so that its station or fleet hears of it.
    ~UShip() override;

    bool IsKind(int32_t kind) const override { return kind == KindShip || URaceEntity::IsKind(kind); }
    // Kind 302 and class 1.
    bool InitKind() override;
    // With the scanning rules' NoScan every other race has the ship identified; shield devices decode
    // their component digits.
    bool Prepare() override;
    // Tells the old and the new station or fleet (see Algorithms of the ship's placement).
    bool SetParent(UEntity* parent, uint32_t index) override;
    const char* TypeName() const override { return "ship"; }
    void SetVar(const char* name, float value) override;
    bool GetVar(const char* name, float& value) override;
    using URaceEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using URaceEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    // The name key and its text, with " B", " C"... appended after each rebuild.
    void SetKey(const char* key);

    // ---- class, type and devices --------------------------------------------------------------------
    // n in 0..249 (else false): the class and the values the ship copies from it.
    bool SetShipClass(int32_t n);
    // n in 1..399 (else false), then ApplyShipType.
    bool SetShipTypeById(int32_t n, bool installDevices);
    // The type's class, all devices replaced by the type's (when asked).
    bool ApplyShipType(UShipType* type, bool installDevices);
    // A new device of the type in the slot (0: a free slot that fits); none for a type out of range.
    UDevice* AddDevice(int32_t type, uint32_t slot);
    // AddDevice(type, 0) for each entry; false at the first failure.
    bool AddDevices(int32_t count, const int32_t* types, const int32_t* counts, bool fromShipType,
                    bool fromShipTypeDef);
    void InstallDefaultDevices();
    void DeleteDevices();
    void ActivateDeviceType(int32_t type);
    // Component i (1..5) of every shield becomes active when its type has it and flags[i] is set.
    void SetShieldComponents(const uint8_t flags[6]);
    // The type fits the logical slot when one device set 30..99 of the type is allowed there.
    bool FitsSlot(int32_t type, uint32_t slot) const;
    // The lowest fitting slot (and empty, with onlyFree), else 0.
    uint32_t FindFreeSlot(int32_t type, bool onlyFree) const;
    // At most one device of each of the sets 16, 17 and 18 per ship; then FitsSlot.
    bool CanInstallDeviceType(int32_t type, uint32_t slot) const;
    // A device of set 16, 17 or 18 may replace the one of the same set in that slot.
    bool CanInstallInSlot(int32_t type, uint32_t slot) const;
    // The weapons' worth: full weapons times their Carried value.
    float GetDevicesValue() const;
    void RandomizeDeviceAnalysis(float probability);

    // ---- repair and rebuild -----------------------------------------------------------------------
    void UpdateRepair();
    // The resource points UpdateRepair would charge now: one per started portion of hull damage
    // (the difficulty's repair per point), no more than the ship holds; 0 when it charges nothing
    // (repaired already, undamaged, a hull that regenerates, not a ship).
    uint32_t HullRepairCharge() const;
    void RepairAll();
    void Resurrect();
    // Settles the ship's refit: what its devices' installs charged (RefitPaid) is no longer refunded by
    // a later removal. A ship that goes into a battle has fought with its devices, paid for or not.
    void SettleRefit();
    // The crew's value of skill n (the best one aboard).
    int32_t GetBestCrewSkill(int32_t n) const;

    // The hull's hit points (HPmax of the class); 0 without a class.
    float HPmax() const;
    // The device in a logical slot 1..40, or none.
    UDevice* SlotDevice(uint32_t slot) const { return slot >= 1 && slot <= 40 ? Slots[slot] : nullptr; }
    bool HasResourcePoints() const { return AvailResourcePoints != 0; }

    uint8_t BeingDestroyed = 0;
    uint8_t Detected[RaceCount] = {};
    uint8_t Identified[RaceCount] = {};
    uint8_t StationMain = 0, StationBlock = 0;
    UStation* Station = nullptr;
    UShipClass* Class = nullptr;
    UShipType* ShipType = nullptr;
    int32_t Behaviour = 0;
    float SupportIn = 0, DetectBase = 0, Armor = 0, DevArmor = 0, DeviceRepairHP = 0;
    UDevice* Slots[41] = {};  // logical slots 1..40
    std::unique_ptr<uint8_t[]> ReprDevTypes;  // 500 flags, made on first use
    UEntity* Captain = nullptr;
    uint32_t PlayerUnitID = 0;
    uint8_t HasColor = 0;
    float Color[4] = {};
    Vec3 Position{0, 0, 0};
    float Orientation[3] = {};
    uint8_t Distant = 0;
    Vec3 ConstVel{0, 0, 0};
    float ConstRot[3] = {};
    float HullDamage = 0;  // hit points, 0..HPmax
    uint8_t Destroyed = 0;
    int32_t RebuildShipType = 0;
    uint32_t Rebuild = 0;
    uint32_t AvailResourcePoints = StartingResourcePoints;
    uint8_t RepairDone = 0;
    std::vector<float> HullDamLevels;

private:
    void AddReprDevType(int32_t type);
    bool TechCatRead = false;  // the block being read gave a "TechCat" line
    friend class UDevice;
};
