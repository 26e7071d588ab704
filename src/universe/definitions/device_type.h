#pragma once
// UDeviceType: one of the universe's 500 device types (identifiers 1..499): weapons, shields,
// engines and support devices, read from a DEVICETYPE section. Percentages are kept as fractions and
// angles in radians. Each category has its own group of fields; a type uses the group of its category.
#include <cstdint>
#include <string>

#include "universe/definitions/definition.h"

class UShipClass;

inline constexpr int DeviceTypeCount = 500;  // identifiers 1..499
inline constexpr int DeviceSetCount = 150;  // device set identifiers 1..149
inline constexpr int ScanNameSize = 21;  // 20 characters

enum DeviceCategory : int32_t { DeviceWeapon = 1, DeviceShield = 2, DeviceEngine = 3, DeviceSupport = 4 };

// One phase of a weapon's shot: two integers and two floats as given.
struct ShotPhase {
    int32_t A = 0;
    float B = 0;
    int32_t C = 0;
    float D = 0;
};

// An effect number and its parameter.
struct EffectRef {
    int32_t Id = 0;
    float Param = 0;
};

struct WeaponFields {
    uint8_t Purpose[7] = {};  // purposes 1..6
    float Carried = 0;
    int32_t MaxCount = 0, CountDec = 0, GroupFire = 0;
    float BatValue = 0;
    ShotPhase Start, Travel, End;
    float Charge = 0, ReserveCons = 0;
    int32_t Substance = 0;  // 1..3
    int32_t HitChanceCat = 0;  // 1..29
    float DamageShield = 0, PenetrateShield = 0, DamageHull = 0, MaxHullDam = 0, DamageEnergy = 0;
    float DeviceHitChance = 0, DamageDevice = 0, IonizeDevice = 0;
    float DamageSet[DeviceSetCount] = {};
    float CrisisOut = 0, ReserveConsOut = 0, Blinder = 0, AutoDistance = 0;
    float CannonMaxFireAng = 0, ShipMaxFireAng = 0;
    float Info_Damage = 0, Info_RateOfFire = 0, Info_Precision = 0;
};

struct ShieldFields {
    uint8_t Components[6] = {};  // components 1..5
    float MaxIntegrity = 0, Defense = 0, Mask = 0, IntegrityProtect = 0;
    float Fort[2] = {};
    float Info_Defense = 0, Info_Integrity = 0;
};

struct EngineFields {
    uint8_t Gravity = 0, Jump = 0;
    float VelocityFactor = 0, SideVelFact = 0, RotVelFact = 0, Dodge = 0, DodgeRot = 0;
    EffectRef Efx, SoundEfx;
    float Info_Speed = 0;
};

struct SupportFields {
    float MaxReserve = 0;
    float CCM[DeviceTypeCount] = {};  // factor of this support device per device type
};

class UDeviceType : public UDefinition {
public:
    UDeviceType();
    bool Read(InFile& file, const char* keyword) override;
    const char* TypeName() const override { return "devicetype"; }

    // The count a device type gets in a ship class when a list gives none.
    static int32_t DefaultCount(const UShipClass& shipClass, const UDeviceType& type);
    // What the rounds of a weapon that spends them are called, by its weapon kind (End's first value):
    // kind 1 fires torpedoes, kind 3 missiles. The own ship panel counts a ship's rounds and the mission's
    // statistics its launches by it, so that both name the same launch alike.
    enum class Rounds { None, Torpedoes, Missiles };
    Rounds RoundsFired() const;

    char ScanName[2][ScanNameSize] = {};  // the names shown at identification levels 0 and 1
    int32_t ScanLevel = 2;
    char Mesh[NameKeySize] = {};
    int32_t Shortcut = 0;  // key code
    int32_t Category = 0;  // DeviceCategory, 0 until given
    uint8_t Sets[DeviceSetCount] = {};
    int32_t Civilization = -1;
    int32_t Maneuver = 0;
    uint8_t Automatic = 0, DefActive = 0, NoTarget = 0;
    int32_t EnergyOutputKind = 0;  // 1..4
    float EnergyOutput = 0, EnergyIn = 0;
    float Crisis = 0, Detector = 1, Detected = 1, Scanner = 1, Scanned = 1;
    float Ionizer[6] = {}, CM[6] = {};  // per range 1..5
    float HPmax = 0, RepairHP = 0, AddRepairHP = 0;
    EffectRef OnEfx, OffEfx;
    int32_t InstallRP = 1;
    int32_t MPValue = 0;
    std::string Info_Category, Info_Size;
    float Info_Emission = 0, Info_Efficiency = 0;

    WeaponFields Weapon;
    ShieldFields Shield;
    EngineFields Engine;
    SupportFields Support;

private:
    bool ReadWeapon(InFile& file, const char* keyword);
    bool ReadShield(InFile& file, const char* keyword);
    bool ReadEngine(InFile& file, const char* keyword);
    bool ReadSupport(InFile& file, const char* keyword);
};
