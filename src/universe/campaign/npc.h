#pragma once
// UNpc: a crew member of the campaign (kind 400): a named person with a face, a military rank,
// medals, a crew level, three skills and experience. An NPC stands in the tree below the ship it
// serves on; the first NPC placed on a ship without a captain becomes its captain. NPC numbers
// 0..200 name at most one NPC each, through one table for the whole program.
#include <cstdint>
#include <string>

#include "universe/entities/entity.h"

class UNpc;
class UShip;
class cScriptObject;

// What crew members need of a running battle, which lies above the universe and registers itself
// while it runs: the tactical ship made for a universe ship, and forgetting a crew member that is
// being deleted.
class CrewBattleLink {
public:
    virtual ~CrewBattleLink() = default;
    virtual cScriptObject* TacticalShipOf(UShip& ship) = 0;
    virtual void ForgetCrewMember(UNpc& npc) = 0;
};
extern CrewBattleLink* TheCrewBattle;

inline constexpr int32_t NpcIdCount = 201;  // numbers 0..200
inline constexpr int32_t MaxRank = 10;
inline constexpr int32_t MaxCrewLevel = 4;
inline constexpr int32_t MedalCount = 21;  // medals 1..20
inline constexpr int32_t SkillCount = 3;
inline constexpr int32_t MaxSkill = 10;
// The experience a new NPC starts with, the floor of the "xp" setter and the experience after a
// crew-level rise: the crew rules' CrewLevelXPReq then counts the experience since the last rise.
inline constexpr uint32_t LowestXP = 0;

class UNpc : public URaceEntity {
public:
    // Releases the NPC number and leaves the ship (which then has no captain); a running battle
    // forgets it.
    ~UNpc() override;

    bool IsKind(int32_t kind) const override { return kind == KindNpc || URaceEntity::IsKind(kind); }
    // Kind 400, no number, no face, crew level 1.
    bool InitKind() override;
    const char* TypeName() const override { return "npc"; }
    // The captain of the old ship steps down before the move; on a ship without a captain the NPC
    // becomes its captain.
    bool SetParent(UEntity* parent, uint32_t index) override;
    // "npc"/"unpc" 1, "NPCID", "rank", "crewlevel", "xp"; other names as the entity's.
    bool GetVar(const char* name, float& value) override;
    void SetVar(const char* name, float value) override;
    using URaceEntity::Read;
    bool Read(InFile& file, const char* keyword) override;
    using URaceEntity::Write;
    bool Write(OutFile& out, int32_t indent) override;

    enum class IdResult { Stored, InUse, Kept };
    // Takes the number (-1 for none). A number that another NPC holds is InUse, except in the list
    // reader's skip-existing mode, where the NPC keeps its old number (Kept).
    IdResult SetNpcId(int32_t id);
    // The NPC holding the number, or none.
    static UNpc* FindById(int32_t id);

    // The ship the NPC serves on (its parent when that is a ship), or none.
    UShip* Ship() const;
    // The tactical ship of that ship in the running battle, or none.
    cScriptObject* GetTacticalShip() const;
    // One rank up (not above 10); the step goes into the current mission's statistics.
    void StepRank();
    // Medal n (1..20) once; the award goes into the current mission's statistics. Other numbers do nothing.
    void AddMedal(int32_t n);
    bool HasMedal(int32_t n) const { return n >= 1 && n < MedalCount && Medals[n]; }
    // Raises the crew level by one when XP has reached the next level's CrewLevelXPReq.
    void CheckCrewLevel();
    // Crew level + 1 (below 4 only), every skill below 10 + 1, XP back to the lowest value, the
    // changed flag set; the step goes into the current mission's statistics while the NPC is on a ship.
    void RaiseCrewLevel();

    int32_t NpcId = -1;
    int32_t Face = -1;
    int32_t Rank = 0;
    uint8_t Medals[MedalCount] = {};
    int32_t CrewLevel = 1;
    int32_t Skill[SkillCount + 1] = {};  // skills 1..3
    uint32_t XP = LowestXP;
    uint8_t CrewLevelChanged = 0;
};

// Set while the entity list reader drops sections whose names already exist: a reused NPC number
// then keeps the NPC's old number instead of being an error.
extern bool NpcSkipExistingMode;

// The localized names of ranks ("rank_%u", "-rank_%u", 1..10) and crew levels ("crewlevel_%u", 1..4),
// looked up once when the universe is loaded.
struct CrewTexts {
    std::string Rank[MaxRank + 1];
    std::string RankShort[MaxRank + 1];
    std::string CrewLevel[MaxCrewLevel + 1];
    void Load();
};
