// Mission statistics: records, their block in saved games (see statistics.h).
#include "universe/campaign/statistics.h"

#include <algorithm>
#include <cstring>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "universe/campaign/npc.h"
#include "universe/definitions/definition_reading.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/ship.h"
#include "universe/io/indent.h"

namespace {

// Collects the events of a mission as byte records of fixed size, one vector for each list, and
// saves them as hexadecimal text. The Add methods get a zeroed record from Append and fill it
// through the record helpers, which copy names and numbers, so an entry does not depend on its
// entity living on. Numbers inside a record are stored lowest byte first whatever the machine.
// Write and Read turn the lists into a text block and back.
const char* const ListKeywords[StatListCount] = {"LostShips", "LostBoats", "CrewLevelSteps", "RankSteps", "Medals"};

// The entity's localized name, cut to 51 characters, zero-terminated and zero-padded.
void PutName(uint8_t* field, const UEntity& entity)
{
    const char* text = entity.Name();
    const size_t n = std::min(std::strlen(text), RecordNameSize - 1);
    // Copies no terminator: the field must have been zeroed before, as both callers do with
    // memset.
    std::memcpy(field, text, n);
}

}  // namespace

void PutLe32(uint8_t* p, int32_t v)
{
    // Unsigned, so that shifting a negative number is well defined: 258 is stored as 02 01 00 00
    // and -1 as FF FF FF FF.
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(u >> (8 * i));
}

int32_t GetLe32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Name at 0, face at 52, rank at 56. A null entity or one of another kind leaves the record all
// zero, which is how a ship without a captain is stored.
void FillNpcRecord(uint8_t* record, const UEntity* entity)
{
    std::memset(record, 0, NpcRecordSize);
    if (!entity || !entity->IsKind(KindNpc))
        return;
    const auto& npc = static_cast<const UNpc&>(*entity);
    PutName(record, npc);
    PutLe32(record + 52, npc.Face);
    PutLe32(record + 56, npc.Rank);
}

void FillShipRecord(uint8_t* record, const UEntity* entity)
{
    std::memset(record, 0, ShipRecordSize);
    if (!entity || !entity->IsKind(KindShip))
        return;
    const auto& ship = static_cast<const UShip&>(*entity);
    PutName(record, ship);
    // The class number follows the name, 0 without a class, and the captain's whole record is
    // nested from byte 56 on.
    PutLe32(record + 52, ship.Class ? ship.Class->Id : 0);
    FillNpcRecord(record + 56, ship.Captain);
}

// The pointer holds only until the next Append to the same list, because growing the vector may
// move its bytes.
uint8_t* MissionStatistics::Append(StatisticsList list)
{
    std::vector<uint8_t>& bytes = Lists[list];
    bytes.resize(bytes.size() + RecordSizes[list], 0);
    return bytes.data() + bytes.size() - RecordSizes[list];
}

void MissionStatistics::AddRankStep(const UEntity& npc, int32_t rank)
{
    uint8_t* r = Append(StatRankSteps);
    FillNpcRecord(r, &npc);
    PutLe32(r + NpcRecordSize, rank);
}

void MissionStatistics::AddMedal(const UEntity& npc, int32_t medal)
{
    uint8_t* r = Append(StatMedals);
    FillNpcRecord(r, &npc);
    PutLe32(r + NpcRecordSize, medal);
}

void MissionStatistics::AddCrewLevelStep(const UEntity& ship, int32_t level)
{
    uint8_t* r = Append(StatCrewLevelSteps);
    FillShipRecord(r, &ship);
    PutLe32(r + ShipRecordSize, level);
}

uint8_t* MissionStatistics::AddLostShip(const UEntity& ship, bool friendly)
{
    uint8_t* r = Append(StatLostShips);
    r[0] = friendly ? 1 : 0;
    // The flag takes byte 0 and the ship starts at 4; bytes 1 to 3 stay zero. The returned record
    // is subject to the limit of Append.
    FillShipRecord(r + 4, &ship);
    return r;
}

void MissionStatistics::AddLostBoat(bool friendly, int32_t shipClass)
{
    // Boats of one side and class share a record with a count at byte 8: three friendly boats of
    // class 5 give one record with count 3, not three records.
    for (size_t i = 0; i < Count(StatLostBoats); ++i) {
        uint8_t* r = Lists[StatLostBoats].data() + i * RecordSizes[StatLostBoats];
        if (r[0] == (friendly ? 1 : 0) && GetLe32(r + 4) == shipClass) {
            PutLe32(r + 8, GetLe32(r + 8) + 1);
            return;
        }
    }
    uint8_t* r = Append(StatLostBoats);
    r[0] = friendly ? 1 : 0;
    PutLe32(r + 4, shipClass);
    PutLe32(r + 8, 1);
}

void MissionStatistics::Write(OutFile& out, int32_t indent) const
{
    const std::string tabs = IndentTabs(indent);
    const std::string in = IndentTabs(indent + 1);
    out.Printf("\n%sSTATISTICS\n", tabs.c_str());
    for (int32_t list = 0; list < StatListCount; ++list) {
        const size_t count = Count(StatisticsList(list));
        // Empty lists are left out; Read clears every list first, so they come back empty.
        if (!count)
            continue;
        // The keyword's place in ListKeywords is the list's number, so both must keep the same
        // order.
        out.Printf("%s%s %u\n", in.c_str(), ListKeywords[list], unsigned(count));
        for (size_t i = 0; i < count; ++i) {
            out.Printf("%s", in.c_str());
            out.Printf(" {");
            const uint8_t* r = Record(StatisticsList(list), i);
            // In pieces: the formatted print holds 1,024 bytes.
            for (size_t b = 0; b < RecordSizes[list]; ++b)
                out.Printf(" %02X", r[b]);
            out.Printf(" }\n");
        }
    }
    out.Printf("%sFiredTorpedoes %u\n", in.c_str(), unsigned(FiredTorpedoes));
    out.Printf("%sFiredMissiles %u\n", in.c_str(), unsigned(FiredMissiles));
    out.Printf("%sEND\n", tabs.c_str());
}

void MissionStatistics::Read(InFile& file)
{
    for (auto& list : Lists)
        list.clear();
    FiredTorpedoes = FiredMissiles = 0;
    ReadKeywords(file, "END", [&](const char* k) {
        if (KeyIs(k, "FiredTorpedoes")) {
            FiredTorpedoes = file.ReadInt();
            return true;
        }
        if (KeyIs(k, "FiredMissiles")) {
            FiredMissiles = file.ReadInt();
            return true;
        }
        int32_t list = 0;
        // Turns the keyword back into the list's number; a keyword that matches none is refused
        // with false.
        while (list < StatListCount && !KeyIs(k, ListKeywords[list]))
            ++list;
        if (list == StatListCount)
            return false;
        const int32_t count = file.ReadInt();
        if (count < 0)
            file.InputError("Invalid count");
        // The count is not trusted for any allocation: records are appended as they are read.
        char token[TokenBufferSize];
        for (int32_t i = 0; i < count; ++i) {
            if (file.ScanToken(token, sizeof token) != TokenSymbol || token[0] != '{')
                file.InputError("Not the expected symbol");
            // Starts zeroed, so a record with fewer bytes than expected ends in zeros. The pointer
            // stays good for the whole record, as the next Append comes only with the next one.
            uint8_t* r = Append(StatisticsList(list));
            const InBlock record(file, "}");
            size_t filled = 0;
            for (;;) {
                const int32_t kind = file.ScanToken(token, sizeof token, true);
                if (kind == TokenEnd)
                    file.UnexpectedEnd();
                if (token[0] == '}' && token[1] == 0)
                    break;
                char* end = nullptr;
                const unsigned long value = std::strtoul(token, &end, 16);
                // The whole token must be a hexadecimal number of one byte: "1F" gives 31, while
                // "1G" and "100" are errors.
                if (!token[0] || *end || value > 0xFF)
                    file.InputError("Invalid byte");
                // Bytes beyond the record's size are still checked but then dropped, so a longer
                // record cannot write past its end.
                if (filled < RecordSizes[list])
                    r[filled++] = uint8_t(value);
            }
        }
        return true;
    });
}
