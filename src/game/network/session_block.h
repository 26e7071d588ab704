#pragma once
// The replicated session state: the game description with its four teams and the twelve player
// slots. The server sends the block to its clients as runs of changed bytes (offset, count, bytes), so
// its byte layout is part of the wire format: every record is packed, little-endian, of the sizes
// asserted below, and holds no pointers. Texts are NUL-terminated within their fields.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the session block is copied as little-endian bytes");

inline constexpr int MaxSlots = 12;
inline constexpr int TeamCount = 4;  // team 0 stands for players without a team
inline constexpr int MaxShipTypesPerTeam = 10;
inline constexpr int DeviceTypeSlots = 500;

// Game states of the description and slot states.
enum : int32_t { GameNone = 0, GameRunning = 1, GameFinished = 2 };
enum : int32_t { SlotFree = 0, SlotConnected = 1, SlotInBattle = 2, SlotDead = 3 };

#pragma pack(push, 1)

struct PlayerSlot {
    uint32_t PlayerId;  // 0 = free slot; 0xFFFFFFFF for the local player of a skirmish
    char Name[32];
    int32_t Face;
    int32_t Language;
    int32_t Voice;  // 0 none, 1 half duplex, 2 full duplex
    uint8_t PushToTalk;
    uint8_t Muted[MaxSlots];  // 1 when this player has muted slot j
    uint8_t Unused[3];
    int32_t Team;  // 0..3
    int32_t Race;
    int32_t State;  // SlotFree .. SlotDead
    int32_t Latency;  // milliseconds
    int32_t Option;  // non-zero: receives the server's console output
    int32_t AvailShipValue;  // own budget of a per-player team
    float Gain;
    int32_t Kills;
};
static_assert(sizeof(PlayerSlot) == 96);
static_assert(offsetof(PlayerSlot, Team) == 64 && offsetof(PlayerSlot, Gain) == 88);

struct TeamDesc {
    int32_t Number;  // 1..3; 0 = disabled
    int32_t Race;
    char Name[32];
    int32_t Civilization;  // -1..9
    float TeamChangeEnabled;
    int32_t MaxPlayers;
    uint8_t Individual;  // 0 teamed (shared budget and race), 1 individual
    uint8_t Unused1[3];
    int32_t MaxShips;
    int32_t MaxShipsPerPlayer;
    int32_t AvailShipValue;
    int32_t MinShipValue;
    float DestroyedShipValueRet;
    float JumpedShipValueRet;
    uint8_t RefuseShips;
    uint8_t JumpOutEnabled;
    uint8_t CommandPanel;
    uint8_t SimulatorPanel;
    int32_t ShipTypeCount;  // 0..10
    int32_t ShipTypes[MaxShipTypesPerTeam];
    int32_t DevTypeStock[DeviceTypeSlots];
    float SpawnPoint[3];
    float SpawnMinRadius;
    float SpawnMaxRadius;
    float SpawnFacing[3];
    float Gain;
    int32_t Kills;
};
static_assert(sizeof(TeamDesc) == 2168);
static_assert(offsetof(TeamDesc, Civilization) == 40 && offsetof(TeamDesc, DevTypeStock) == 128 &&
              offsetof(TeamDesc, SpawnPoint) == 2128);

// The records as the rest of the game names them (the battle holds pointers to them): a slot of the
// session block is a player record, a team record of the description a team definition.
class GPlayerRecord : public PlayerSlot { };
class GTeamDef : public TeamDesc { };
static_assert(sizeof(GPlayerRecord) == sizeof(PlayerSlot) && sizeof(GTeamDef) == sizeof(TeamDesc));

struct GameDesc {
    int32_t GameState;
    int32_t WinnerTeam;
    uint32_t WinnerPlayer;
    uint32_t StarredKeys;
    char GameType[31];
    char GameName[51];
    char GameDescr[502];
    char LocationName[64];
    float LocationPlacement[3];
    char LocationText[52];
    float SceneValues[5];
    float SceneRadius;
    float PrepareTime;
    uint8_t PrepareHold;
    uint8_t Unused[3];
    float Duration;
    float JumpInTime;
    int32_t WinningCondition;
    int32_t WinningConditionParam;
    int32_t Music;
    GTeamDef Teams[TeamCount];
};
static_assert(sizeof(GameDesc) == 9452);
static_assert(offsetof(GameDesc, SceneRadius) == 748 && offsetof(GameDesc, Teams) == 780);

struct SessionBlock {
    GameDesc Game;
    GPlayerRecord Slots[MaxSlots];
};
static_assert(sizeof(SessionBlock) == 10604);

#pragma pack(pop)

// The default spawn facing ("face the spawn point") and the never-ending jump-in time.
inline constexpr float DefaultSpawnFacing = -1.0e30f;
inline constexpr float NeverTime = 3.4028235e38f;

// Copies a text into a fixed field, cut to leave room for the terminator; the rest is zeroed.
template <size_t N> void SetField(char (&field)[N], const char* text)
{
    size_t i = 0;
    for (; text && text[i] && i + 1 < N; ++i)
        field[i] = text[i];
    for (; i < N; ++i)
        field[i] = 0;
}
// Forces a field to end in a NUL (a copied or received block may lack one).
template <size_t N> void TerminateField(char (&field)[N]) { field[N - 1] = 0; }

// Ends every text of the block inside its field (the client does this after each change from the
// server, so that no text of a damaged block runs past its field).
inline void TerminateTexts(SessionBlock& b)
{
    TerminateField(b.Game.GameType);
    TerminateField(b.Game.GameName);
    TerminateField(b.Game.GameDescr);
    TerminateField(b.Game.LocationName);
    TerminateField(b.Game.LocationText);
    for (TeamDesc& t : b.Game.Teams)
        TerminateField(t.Name);
    for (PlayerSlot& s : b.Slots)
        TerminateField(s.Name);
}

// What is wrong with a block a client received (none when it is sound): every index and count a
// client takes from it (teams, races, states, ship types, the voice kind) lies in its range and every
// number is finite. A server only ever writes such values; a block that breaks one is refused whole.
const char* SessionBlockFault(const SessionBlock& b);
