#pragma once
// The numeric rules of the simulation that the definition files hold as single records: the energy
// system, scanning, crew and the fleet maneuvers. Each reads its section keyword by keyword until its
// own section keyword or the end of the file; any other keyword is "Invalid keyword". Percentages are
// kept as fractions; values not given stay 0.
#include <cstdint>

class InFile;

struct EnergySystemDef {
    float Period = 0;
    float CollapseLimit = 0, CrisisDecay = 0, MaxSpeedFactor = 0;
    float ShieldFactor[4] = {};  // per shield component 1..3
    float ShieldLimit = 0, ShieldCollapse = 0, ShieldBuild = 0;
    int32_t AreaRndAmount[2] = {};
    float MinHullDamageLimit = 0;
    float RadiationSuppReq = 0, RadiationDamage = 0;  // kept x 100
    float SupportLowReactivateLimit = 0;
    float IonizingDestroyFactor = 0, IonizingHPDamage = 0;
    float RepairDisabPeriod = 0;
    float RepairDisabDam[5] = {};  // per crew level 1..4
    float RepairDisabTime = 0, DevRepairDisabTime = 0;
    float DevDisableLimit = 0, DevReactivateLimit = 0;
    int32_t EngineerResourcePoints[3] = {};  // per difficulty level 1..3
    float ResourcePointRepair[3] = {};  // hull points per resource point, per difficulty level 1..3
    float TargetProtect = 0;

    void Read(InFile& file);
};

struct ScanningDef {
    uint8_t FullControl = 0, NoScan = 0, ScanOff = 0;
    float Period = 0;
    float DetectBase = 0, DetectRange = 0;
    float DetectLimit = 0, UndetectLimit = 0, UndetectDelta = 0, IdentBase = 0;
    float IdentMystery = 0, IdentTime = 0;
    float ScanBase = 0, ScanRange = 0;
    float ScanUnknown = 0, ScanIdentified = 0, ScanActive = 0, ScanAgain = 0, ScanTechScanning = 0;
    float DetectBlind = 0, IdentBlind = 0, ScanBlind = 0, BlindDecay = 0, EntrenchMinRad = 0;
    float EntrenchRange = 0;
    float ProbePeriod[2] = {};
    float SurpriseTime = 0, SurpriseBonus = 0, SurpriseDamage = 0;
    float TechScanShielded = 0, TechScanAttacking = 0, TechScanAttacked = 0, TechScanTargetAttacked = 0;
    float TechScanECM = 0;

    void Read(InFile& file);
};

struct CrewDef {
    float EvacDamageLimit[5] = {};  // per crew level 1..4
    int32_t XPCategories[4][5] = {};  // per skill 1..3: the thresholds of its five categories
    int32_t CrewLevelXPReq[5] = {};  // per crew level 1..4
    float SkillBonus = 0;
    float CommandoBattlePeriod = 0, CommandoDamage = 0, CommandoScanPeriod = 0;

    void Read(InFile& file);
};

inline constexpr int ManeuverCount = 10;  // identifiers 1..9

struct ManeuverDef {
    int32_t Id = 0;
    char Name[64] = {};  // read as is, not a text key
    uint8_t Fleet = 0;
    float EngineEnergy = 0;
    int32_t FormShape = 0, FormType = 0;
    float FormDecayRad = 0;  // at least 1 after reading
    float FormIntensity = 0;

    void Read(InFile& file);
};
