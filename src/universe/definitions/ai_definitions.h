#pragma once
// The AI's constants as the definition files give them: the AI system's periods, limits and danger
// weights (section AISYSTEM), the formation shapes 1..9 (FORMATION) and the race AI definitions
// (RACEAI), which carry no values and mark a race as one that has an AI. The universe keeps them for
// the whole run; the tactical AI reads them.
#include <cstdint>

class InFile;
class URace;

struct AISystem {
    uint8_t Inactive = 0;
    float SPPeriod = 0, TPPeriod = 0, COPeriod = 0;
    float HullLow = 0, ReconStatus = 0;
    int32_t MaxSimMotions = 0;
    float MoveToIntensity = 0, AwayFromIntensity = 0;
    float DangerPeriod = 0;
    float HullHPLimits[2] = {}, HullHPDangers[2] = {};
    float DevLossLimits[2] = {}, DevLossDangers[2] = {};
    float DangerAttack = 0, DangerMultiAtt = 0, DangerClosing = 0, DangerFaster = 0;
    float DangerBehav[3] = {};
    int32_t ChanceGainWeight = 0, ChanceHullWeight = 0, ChanceShotWeight = 0;
    float FormationTargetModifier = 0, ShotByModifer = 0;
    float ShieldOnDistance = 0, ShieldHoldTime = 0, EngineHoldTime = 0;
    float MissileHPLimit = 0, MissileGainLimit = 0, MissileLossLimit = 0;
    float BomberStayLimit = 0, BomberHPLimit = 0, BomberGainLimit = 0;

    // Keywords until "AISYSTEM" or the end of the file; a later section overwrites what it names.
    void Read(InFile& file);
};

inline constexpr int FormationShapeCount = 10;  // shapes 1..9
inline constexpr int FormationPositionCount = 10;

// The slots of a formation, in units of 2.4 times the larger ship radius; follower i takes position i.
struct AIFormationShape {
    int32_t Count = 0;
    float Positions[FormationPositionCount][3] = {};

    // "Position" vectors until "FORMATION" or the end of the file; an eleventh is an input error.
    void Read(InFile& file);
};

// A race's AI definition: the race owns it and points back to it.
class RaceAIDef {
public:
    RaceAIDef() = default;
    ~RaceAIDef() { DetachFromRace(); }
    RaceAIDef(const RaceAIDef&) = delete;
    RaceAIDef& operator=(const RaceAIDef&) = delete;

    // The section holds no keywords: any word before "RACEAI" or the end is "Invalid keyword".
    void Read(InFile& file);
    void AttachToRace(URace* race);
    // Clears the race's link when it points to this definition.
    void DetachFromRace();

    URace* Race = nullptr;
};
