// Crew members: numbers, ranks, medals, crew levels and their block (see npc.h).
#include "universe/campaign/npc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "universe/campaign/story.h"
#include "universe/definitions/definition_reading.h"
#include "universe/entities/ship.h"
#include "universe/io/indent.h"
#include "universe/universe.h"

// Keeps the campaign's crew members: who holds which number, how they gain ranks, medals and crew
// levels, and how they are saved. One table shared by the whole program leads from a number to its
// holder; SetNpcId keeps it in step with NpcId, and the destructor releases the entry. Steps made
// through StepRank, AddMedal and RaiseCrewLevel also go into the current mission's log if there is
// one, whereas values set by a script or read from a file do not.
bool NpcSkipExistingMode = false;
CrewBattleLink* TheCrewBattle = nullptr;

namespace {

// Holds plain pointers and owns nothing; an empty entry means the number is free.
UNpc* NpcTable[NpcIdCount] = {};

// Gives null without a universe or a story, so callers test the result before they record
// anything.
LogEntry* CurrentLog() { return TheUniverse && TheUniverse->Story ? TheUniverse->Story->CurrentLog() : nullptr; }

}  // namespace

UNpc::~UNpc()
{
    // Without this the table would keep a pointer to a deleted object. The number -1 skips the
    // test for another holder, so the call cannot be refused.
    SetNpcId(-1);
    // The ship loses its captain with it.
    SetParent(nullptr, 0);
    if (TheCrewBattle)
        TheCrewBattle->ForgetCrewMember(*this);
}

bool UNpc::InitKind()
{
    URaceEntity::InitKind();
    Kind = KindNpc;
    SetNpcId(-1);
    Face = -1;
    CrewLevel = 1;
    return true;
}

UNpc::IdResult UNpc::SetNpcId(int32_t id)
{
    // Tested before anything changes, so both InUse and Kept leave NpcId and the table as they
    // were. Taking one's own number again is allowed.
    if (id >= 0 && id < NpcIdCount && NpcTable[id] && NpcTable[id] != this) {
        if (NpcSkipExistingMode)
            return IdResult::Kept;
        return IdResult::InUse;
    }
    // Only an entry that points to this NPC is cleared. Going from 7 to 12 empties entry 7 and
    // fills entry 12.
    if (NpcId >= 0 && NpcId < NpcIdCount && NpcTable[NpcId] == this)
        NpcTable[NpcId] = nullptr;
    NpcId = id;
    if (id >= 0 && id < NpcIdCount)
        NpcTable[id] = this;
    return IdResult::Stored;
}

UNpc* UNpc::FindById(int32_t id) { return id >= 0 && id < NpcIdCount ? NpcTable[id] : nullptr; }

UShip* UNpc::Ship() const
{
    UEntity* parent = Parent();
    return parent && parent->IsKind(KindShip) ? static_cast<UShip*>(parent) : nullptr;
}

cScriptObject* UNpc::GetTacticalShip() const
{
    UShip* ship = Ship();
    return ship && TheCrewBattle ? TheCrewBattle->TacticalShipOf(*ship) : nullptr;
}

bool UNpc::SetParent(UEntity* parent, uint32_t index)
{
    // Must come before the move, because Ship() follows the parent. Nobody else on the old ship is
    // promoted.
    if (UShip* old = Ship(); old && old->Captain == this)
        old->Captain = nullptr;
    const bool moved = URaceEntity::SetParent(parent, index);
    // Looks at the parent after the move. If the base call left it unchanged, the NPC gets its old
    // post back here.
    if (UShip* ship = Ship(); ship && !ship->Captain)
        ship->Captain = this;
    return moved;
}

bool UNpc::GetVar(const char* name, float& value)
{
    if (StrICmp(name, "npc") == 0 || StrICmp(name, "unpc") == 0)
        value = 1.0f;
    else if (StrICmp(name, "NPCID") == 0)
        value = float(NpcId);
    else if (StrICmp(name, "rank") == 0)
        value = float(Rank);
    else if (StrICmp(name, "crewlevel") == 0)
        value = float(CrewLevel);
    else if (StrICmp(name, "xp") == 0)
        value = float(XP);
    else
        return URaceEntity::GetVar(name, value);
    return false;
}

// A rank of 3.7 becomes 3, and anything above 9 becomes 10. Experience stops at 4294967040, the
// largest float below 2^32, because converting a larger one to uint32_t would be undefined.
void UNpc::SetVar(const char* name, float value)
{
    // Script values may be anything a float holds: each is held to its range before the conversion.
    const float v = std::isnan(value) ? 0.0f : value;
    if (StrICmp(name, "rank") == 0)
        Rank = v < 1.0f ? 0 : v > 9.0f ? MaxRank : int32_t(v);
    else if (StrICmp(name, "crewlevel") == 0)
        CrewLevel = int32_t(std::clamp(v, 1.0f, float(MaxCrewLevel)));
    else if (StrICmp(name, "xp") == 0)
        XP = v <= float(LowestXP) ? LowestXP : v >= 4294967040.0f ? 4294967040u : uint32_t(v);
    else
        URaceEntity::SetVar(name, value);
}

bool UNpc::Read(InFile& file, const char* k)
{
    if (URaceEntity::Read(file, k))
        return true;
    if (KeyIs(k, "ID")) {
        const int32_t id = ReadRanged(file, -1, NpcIdCount - 1, "Invalid NPC ID");
        if (SetNpcId(id) == IdResult::InUse)
            file.InputError("NPC ID already used");
        // The number also sets the face, so a Face line counts only after the ID line; Write puts
        // them in that order. In skip-existing mode this is the number the NPC kept.
        Face = NpcId;
    } else if (KeyIs(k, "Face")) {
        Face = file.ReadInt();
    } else if (KeyIs(k, "Rank")) {
        Rank = ReadRanged(file, 0, MaxRank, "Invalid rank");
    } else if (KeyIs(k, "Medals")) {
        // The list replaces earlier medals instead of adding to them.
        std::fill(std::begin(Medals), std::end(Medals), 0);
        file.ReadId(Medals, 1, MedalCount);
    } else if (KeyIs(k, "CrewLevel")) {
        CrewLevel = ReadRanged(file, 1, MaxCrewLevel, "Invalid crew level");
    } else if (KeyIs(k, "Skill")) {
        const int32_t skill = ReadRanged(file, 1, SkillCount, "Invalid skill");
        Skill[skill] = file.ReadInt();
    } else if (KeyIs(k, "XP")) {
        // Written unsigned: experience above 2^31 - 1 reads back whole.
        char token[TokenBufferSize];
        if (file.ScanToken(token, sizeof token) != TokenInt)
            file.InputError("Not an integer");
        // Read as 64 bits, so that a value outside the unsigned range can be recognized and held
        // to its limits.
        const long long xp = std::strtoll(token, nullptr, 10);
        XP = xp < (long long)LowestXP ? LowestXP : xp > (long long)UINT32_MAX ? UINT32_MAX : uint32_t(xp);
    } else if (KeyIs(k, "CrewLevelChanged")) {
        CrewLevelChanged = 1;
    } else {
        return false;
    }
    return true;
}

bool UNpc::Write(OutFile& out, int32_t indent)
{
    URaceEntity::Write(out, indent);
    const std::string tabs = IndentTabs(indent);
    const char* in = tabs.c_str();
    out.Printf("\n");
    if (NpcId >= 0)
        out.Printf("%sID %u\n", in, unsigned(NpcId));
    // Left out when equal to the number, since reading the ID sets the same face.
    if (Face != NpcId)
        out.Printf("%sFace %d\n", in, Face);
    if (Rank)
        out.Printf("%sRank %u\n", in, unsigned(Rank));
    out.Printf("%sMedals ", in);
    out.PrintIndexList(Medals, 1, MedalCount, true);
    out.Printf("%sCrewLevel %u\n", in, unsigned(CrewLevel));
    for (int32_t s = 1; s <= SkillCount; ++s)
        out.Printf("%sSkill %u %d\n", in, unsigned(s), Skill[s]);
    out.Printf("%sXP %u\n", in, XP);
    if (CrewLevelChanged)
        out.Printf("%sCrewLevelChanged\n", in);
    return true;
}

void UNpc::StepRank()
{
    if (Rank >= MaxRank)
        return;
    ++Rank;
    if (LogEntry* log = CurrentLog())
        log->Stats.AddRankStep(*this, Rank);
}

void UNpc::AddMedal(int32_t n)
{
    // Scripts may pass any number: only medals 1..20 have a flag.
    if (n < 1 || n >= MedalCount || Medals[n])
        return;
    Medals[n] = 1;
    if (LogEntry* log = CurrentLog())
        log->Stats.AddMedal(*this, n);
}

void UNpc::CheckCrewLevel()
{
    // At level 2 the requirement with index 3 counts; the level test comes first and keeps the
    // index within MaxCrewLevel. The 64-bit cast keeps experience above 2^31 - 1 positive. One
    // call raises one level at most.
    if (CrewLevel < MaxCrewLevel && TheUniverse && int64_t(XP) >= TheUniverse->Crew.CrewLevelXPReq[CrewLevel + 1])
        RaiseCrewLevel();
}

void UNpc::RaiseCrewLevel()
{
    if (CrewLevel >= MaxCrewLevel)
        return;
    ++CrewLevel;
    for (int32_t s = 1; s <= SkillCount; ++s)
        if (Skill[s] < MaxSkill)
            ++Skill[s];
    // Experience beyond the requirement is lost, not carried over to the next level.
    XP = LowestXP;
    CrewLevelChanged = 1;
    // The record describes the ship, so an NPC without one rises without an entry.
    if (LogEntry* log = CurrentLog(); log && Ship())
        log->Stats.AddCrewLevelStep(*Ship(), CrewLevel);
}

void CrewTexts::Load()
{
    char key[32];
    // Entry 0 of each array stays empty, so a rank or level serves directly as index: rank 3 uses
    // "rank_3" and "-rank_3".
    for (int32_t r = 1; r <= MaxRank; ++r) {
        std::snprintf(key, sizeof key, "rank_%d", r);
        Rank[r] = TextTable.Find(key);
        std::snprintf(key, sizeof key, "-rank_%d", r);
        RankShort[r] = TextTable.Find(key);
    }
    for (int32_t l = 1; l <= MaxCrewLevel; ++l) {
        std::snprintf(key, sizeof key, "crewlevel_%d", l);
        CrewLevel[l] = TextTable.Find(key);
    }
}
