#pragma once
// MissionStatistics: what one mission of the campaign cost and earned, shown by the debriefing: five
// lists of fixed-size byte records (lost ships and boats, crew-level and rank steps, medals) and two
// counters. The records are kept and saved as their exact bytes (32-bit numbers little-endian), so
// that a saved game holds them unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

class InFile;
class OutFile;
class UEntity;

// Bytes of an NPC record: the name text (51 characters and a terminating zero), Face and Rank.
inline constexpr size_t NpcRecordSize = 60;
// Bytes of a ship record: the name text, the ship class identifier and the captain's NPC record.
inline constexpr size_t ShipRecordSize = 116;
inline constexpr size_t RecordNameSize = 52;

// Byte offsets in a lost-ship record of what the battle fills in: the ship was deleted with its
// universe ship (destroyed), how many evacuation boats it started, how many reached their rescue ship.
inline constexpr size_t LostShipDestroyed = 120;
inline constexpr size_t LostShipBoatsStarted = 124;
inline constexpr size_t LostShipBoatsHome = 128;

enum StatisticsList : int32_t {
    StatLostShips = 0,
    StatLostBoats = 1,
    StatCrewLevelSteps = 2,
    StatRankSteps = 3,
    StatMedals = 4,
    StatListCount = 5,
};

class MissionStatistics {
public:
    static constexpr size_t RecordSizes[StatListCount] = {136, 12, 120, 64, 64};

    size_t Count(StatisticsList list) const { return Lists[list].size() / RecordSizes[list]; }
    // The record's bytes; index must be below Count.
    const uint8_t* Record(StatisticsList list, size_t index) const
    {
        return Lists[list].data() + index * RecordSizes[list];
    }
    // Appends a zero-filled record and returns its bytes (valid until the next append).
    uint8_t* Append(StatisticsList list);

    // A rank step: the NPC's record and the new rank.
    void AddRankStep(const UEntity& npc, int32_t rank);
    void AddMedal(const UEntity& npc, int32_t medal);
    // A crew-level step: the ship's record and the new crew level.
    void AddCrewLevelStep(const UEntity& ship, int32_t level);
    // A lost ship: the friend flag and the ship's record; the battle fills the deletion flag (byte
    // 120) and the evacuation boats' counts (bytes 124..131) in the returned record.
    uint8_t* AddLostShip(const UEntity& ship, bool friendly);
    // One more craft of that flag and ship class lost: the record of the pair counts it.
    void AddLostBoat(bool friendly, int32_t shipClass);

    // The "STATISTICS" block at the indentation (tabs).
    void Write(OutFile& out, int32_t indent) const;
    // Entered after "STATISTICS": list keywords with their counts and records, the two counters, until
    // "END" or the end of the file. Records are read as "{", hexadecimal bytes up to the record's size
    // (further bytes are skipped) and "}".
    void Read(InFile& file);

    std::vector<uint8_t> Lists[StatListCount];
    int32_t FiredTorpedoes = 0;
    int32_t FiredMissiles = 0;
};

// Fills an NPC record (60 bytes) for the NPC, all zero for none or for an entity that is not an NPC.
void FillNpcRecord(uint8_t* record, const UEntity* npc);
// Fills a ship record (116 bytes) for the ship, all zero for none.
void FillShipRecord(uint8_t* record, const UEntity* ship);
// Stores v little-endian at p.
void PutLe32(uint8_t* p, int32_t v);
int32_t GetLe32(const uint8_t* p);
