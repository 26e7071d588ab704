// A hostile server: session block runs that put indices, counts and numbers out of their ranges,
// texts without their NUL, battle messages with out-of-range values and floods of voice relays from
// talkers that are no players. The client refuses them, logs once (or, for messages refused in bulk,
// a few lines) and stays up; its block, its universe's player race and its battle keep what the
// server may say.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "basic/core/peer_log.h"
#include "game/network/battle_messages.h"
#include "game/network/client.h"
#include "game/network/voice.h"
#include "tactical/device/tshot.h"
#include "tactical/fake_session.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/fleet_fixture.h"
#include "universe/universe.h"

namespace {

constexpr uint32_t OwnId = 0x4B000001u;

class HostileServer : public FleetTest {
protected:
    void SetUp() override
    {
        NetFlow = NetFlowHooks{};
        NetFlow.BattleScene = [this]() -> TScene* { return Scene.get(); };
        Client = std::make_unique<GClient>();
        Client->Identifier = "CLIENT-ID";
        ASSERT_TRUE(Client->Init());
        Client->Own.PlayerId = OwnId;
    }
    void TearDown() override
    {
        Client.reset();
        NetFlow = NetFlowHooks{};
    }

    void Deliver(const std::vector<uint8_t>& m) { Client->OnAppMessage(0, false, m.data(), m.size()); }

    // A run of the session block (1021) that writes the bytes at the offset.
    void Run(size_t offset, const void* bytes, size_t n)
    {
        std::vector<uint8_t> m{uint8_t(msg::SessionDelta), uint8_t(msg::SessionDelta >> 8), uint8_t(offset),
                               uint8_t(offset >> 8), uint8_t(n)};
        m.insert(m.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
        Deliver(m);
    }
    template <class T> void RunValue(size_t offset, T value) { Run(offset, &value, sizeof value); }

    static size_t SlotField(int slot, size_t field)
    {
        return offsetof(SessionBlock, Slots) + 96 * size_t(slot) + field;
    }
    static size_t TeamField(int team, size_t field)
    {
        return offsetof(SessionBlock, Game) + offsetof(GameDesc, Teams) + sizeof(TeamDesc) * size_t(team) + field;
    }

    // A sound block: a running game of one team, the own player in slot 0 of team 1 and race 50.
    void SoundBlock()
    {
        Client->ConnState = ConnConnected;
        RunValue<int32_t>(offsetof(GameDesc, GameState), GameRunning);
        RunValue<int32_t>(TeamField(1, offsetof(TeamDesc, Number)), 1);
        RunValue<uint32_t>(SlotField(0, offsetof(PlayerSlot, PlayerId)), OwnId);
        RunValue<int32_t>(SlotField(0, offsetof(PlayerSlot, State)), SlotConnected);
        RunValue<int32_t>(SlotField(0, offsetof(PlayerSlot, Team)), 1);
        RunValue<int32_t>(SlotField(0, offsetof(PlayerSlot, Race)), 50);
        ASSERT_EQ(Client->Block.Slots[0].Race, 50);
    }

    std::unique_ptr<GClient> Client;
};

TEST_F(HostileServer, SessionBlockRunsOutOfRangeAreRefusedWhole)
{
    SoundBlock();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    auto i32 = [](int32_t v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    auto f32 = [](float v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    const Case cases[] = {
        {"own race far out", SlotField(0, offsetof(PlayerSlot, Race)), i32(0x10000000)},
        {"own race one past the races", SlotField(0, offsetof(PlayerSlot, Race)), i32(65)},
        {"negative race", SlotField(3, offsetof(PlayerSlot, Race)), i32(-1)},
        {"team past the teams", SlotField(0, offsetof(PlayerSlot, Team)), i32(4)},
        {"slot state", SlotField(2, offsetof(PlayerSlot, State)), i32(9)},
        {"voice kind", SlotField(1, offsetof(PlayerSlot, Voice)), i32(7)},
        {"player gain", SlotField(1, offsetof(PlayerSlot, Gain)), f32(nan)},
        {"game state", offsetof(GameDesc, GameState), i32(-2)},
        {"winner team", offsetof(GameDesc, WinnerTeam), i32(12)},
        {"preparation time", offsetof(GameDesc, PrepareTime), f32(nan)},
        {"team number", TeamField(2, offsetof(TeamDesc, Number)), i32(4)},
        {"team race", TeamField(1, offsetof(TeamDesc, Race)), i32(1000)},
        {"civilization", TeamField(1, offsetof(TeamDesc, Civilization)), i32(10)},
        {"ship type count", TeamField(1, offsetof(TeamDesc, ShipTypeCount)), i32(11)},
        {"ship type", TeamField(1, offsetof(TeamDesc, ShipTypes) + 4), i32(400)},
        {"spawn point", TeamField(1, offsetof(TeamDesc, SpawnPoint)), f32(std::numeric_limits<float>::infinity())},
    };
    LogCapture log("hostile_server_block");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionBlock before = Client->Block;
        Run(c.offset, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(std::memcmp(&before, &Client->Block, sizeof before), 0) << "the run changed the block";
        Client->Update(0.0f);
        ASSERT_NE(TheUniverse, nullptr);
        EXPECT_GE(TheUniverse->PlayersRace, 0);
        EXPECT_LT(TheUniverse->PlayersRace, RaceCount);
    }
    const std::string text = log.Text();
    const std::string line = "a session block run from the server is refused";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "logged once";

    // The sound values the cases broke are taken.
    RunValue<int32_t>(SlotField(0, offsetof(PlayerSlot, Race)), 64);
    EXPECT_EQ(Client->Block.Slots[0].Race, 64);
    RunValue<int32_t>(TeamField(1, offsetof(TeamDesc, ShipTypeCount)), 10);
    EXPECT_EQ(Client->Block.Game.Teams[1].ShipTypeCount, 10);
}

TEST_F(HostileServer, TextsWithoutTheirNulEndInsideTheirFields)
{
    const std::vector<uint8_t> name(32, 'N');
    Run(SlotField(5, offsetof(PlayerSlot, Name)), name.data(), name.size());
    EXPECT_EQ(strnlen(Client->Block.Slots[5].Name, 32), 31u);
    const std::vector<uint8_t> description(sizeof(GameDesc::GameDescr), 'D');
    for (size_t at = 0; at < description.size(); at += msg::MaxDeltaRun) {
        const size_t n = std::min(msg::MaxDeltaRun, description.size() - at);
        Run(offsetof(GameDesc, GameDescr) + at, description.data() + at, n);
    }
    EXPECT_EQ(strnlen(Client->Block.Game.GameDescr, sizeof(GameDesc::GameDescr)), sizeof(GameDesc::GameDescr) - 1);
}

// A spawned ship (3002): the server's is made once with its number; one of a slot past the races, a
// letter past the letters, a value that is not a number, a name without its NUL or a size off by one
// is refused.
TEST_F(HostileServer, SpawnedShipsFromTheServerAreMadeOnceAndBadOnesRefused)
{
    auto spawn = [](uint16_t number, uint8_t slot, uint8_t letter, float x) {
        std::vector<uint8_t> m{0xBA, 0x0B, uint8_t(number), uint8_t(number >> 8)};
        const char name[51] = "Marker";
        m.insert(m.end(), name, name + 51);
        const float values[7] = {x, 2.0f, 3.0f, 1.0f, 0.5f, 0.25f, 1.0f};
        const auto* v = reinterpret_cast<const uint8_t*>(values);
        m.insert(m.end(), v, v + sizeof values);
        m.push_back(slot);
        m.push_back(letter);
        m.push_back(0);
        return m;
    };
    ASSERT_EQ(spawn(1, 0, 0, 0.0f).size(), 86u);
    ASSERT_EQ(MessageType(spawn(1, 0, 0, 0.0f).data(), 86), 3002);
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
    };
    std::vector<uint8_t> unterminated = spawn(0x6001, 255, 0, 1.0f);
    std::memset(unterminated.data() + 4, 'X', 51);
    std::vector<uint8_t> longer = spawn(0x6002, 255, 0, 1.0f);
    longer.push_back(0);
    const Case bad[] = {
        {"no number", spawn(0, 255, 0, 1.0f)},
        {"slot past the races", spawn(0x6003, 65, 0, 1.0f)},
        {"letter past the letters", spawn(0x6004, 3, 53, 1.0f)},
        {"not a number", spawn(0x6005, 255, 0, std::numeric_limits<float>::quiet_NaN())},
        {"name without its NUL", unterminated},
        {"one byte long", longer},
        {"one byte short", std::vector<uint8_t>(longer.begin(), longer.end() - 2)},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        Deliver(c.message);
        EXPECT_EQ(Scene->ActiveShips.First, nullptr) << "no ship was made";
    }

    const std::vector<uint8_t> good = spawn(0x6010, 255, 0, 7.0f);
    Deliver(good);
    Deliver(good);
    ASSERT_NE(Scene->ActiveShips.First, nullptr);
    EXPECT_EQ(Scene->ActiveShips.First->ListNext, nullptr) << "made once";
    EXPECT_EQ(NetNumber(Scene->ActiveShips.First), 0x6010);
    EXPECT_EQ(SceneObjectByNet(Scene.get(), 0x6010), Scene->ActiveShips.First);
}

// A player's navigation point (the N key) goes to the server as a request, which the server takes for
// the sender's own race only, makes, and replicates with the new ship's number.
TEST_F(HostileServer, ANavigationPointIsAskedForMadeByTheServerAndReplicated)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<uint8_t> request;
    {
        FakeSession player(false);
        EXPECT_EQ(Scene->SpawnShip("Nav", Vec3{10.0f, 20.0f, 30.0f}, white, 7, 0, 1, true), nullptr);
        const auto sent = player.OfType(3002);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Player, ToServer);
        request = sent[0].Bytes;
    }
    FakeSession server(true);
    EXPECT_FALSE(ApplySpawnMessage(Scene.get(), request.data(), request.size(), true, 8)) << "another race's point";
    EXPECT_FALSE(ApplySpawnMessage(Scene.get(), request.data(), request.size(), true, -1)) << "a player without race";
    EXPECT_EQ(Scene->ActiveShips.First, nullptr);
    ASSERT_TRUE(ApplySpawnMessage(Scene.get(), request.data(), request.size(), true, 7));
    TShip* made = Scene->ActiveShips.First;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Detected[7], 1);
    EXPECT_EQ(made->PlayerDeletable, 1);
    const auto sent = server.OfType(3002);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Player, 0u) << "to every client";
    EXPECT_EQ(WireU16(sent[0].Bytes.data(), 2), NetNumber(made));
    EXPECT_NE(NetNumber(made), 0);
}

// Relays from talkers that hold no slot of the session make no decoder, and a voice holds one decoder
// per talker, at most one per player slot.
TEST_F(HostileServer, VoiceRelaysOfStrangersMakeNoDecoders)
{
    Client->Voice = GVoice::Create();
    ASSERT_NE(Client->Voice, nullptr);
    auto relay = [](uint32_t talker) {
        std::vector<uint8_t> m{uint8_t(msg::VoiceRelay), uint8_t(msg::VoiceRelay >> 8)};
        for (int i = 0; i < 4; ++i)
            m.push_back(uint8_t(talker >> (8 * i)));
        m.push_back(0);
        m.push_back(1);
        m.push_back(0xF8);
        return m;
    };
    for (uint32_t talker = 1; talker <= 2000; ++talker)
        Deliver(relay(0x7000000u + talker));
    EXPECT_EQ(Client->Voice->TalkerCount(), 0u);

    GVoice& voice = *Client->Voice;
    for (uint32_t talker = 1; talker <= 200; ++talker) {
        const auto m = relay(talker);
        voice.Play(m.data(), m.size());
    }
    EXPECT_EQ(voice.TalkerCount(), GVoice::MaxTalkers);
    voice.ForgetTalkers([](uint32_t talker) { return talker != 3; });
    EXPECT_EQ(voice.TalkerCount(), 1u);
}

}  // namespace

// A server that sends refused battle messages by the thousand: the client's log takes a burst of
// their lines and then a few a second, and counts those it left out.
TEST_F(HostileServer, RefusedMessagesInBulkWriteAFewLogLines)
{
    SoundBlock();
    LogCapture log("hostile_server_bulk");
    const uint64_t omittedBefore = LogPeerLinesOmitted();
    constexpr int Sent = 3000;
    const std::vector<uint8_t> wrongSize{uint8_t(1081 & 0xFF), uint8_t(1081 >> 8), 1};  // a ship leaves: 4 bytes
    for (int i = 0; i < Sent; ++i) {
        Client->QueueFromNetwork(0, wrongSize.data(), wrongSize.size());
        if (i % 100 == 99)
            Client->Update(0.02f);
    }
    Client->Update(0.02f);
    const std::string text = log.Text();
    int lines = 0;
    for (size_t at = text.find("battle message 1081 refused"); at != std::string::npos;
         at = text.find("battle message 1081 refused", at + 1))
        ++lines;
    EXPECT_GE(lines, 1);
    // The burst and what a loaded machine's seconds of this loop refill.
    EXPECT_LE(lines, int(LogPeerBurst) + 40);
    // Every refusal was either written or counted as left out.
    EXPECT_GE(LogPeerLinesOmitted() - omittedBefore + uint64_t(lines), uint64_t(Sent));
}
