// A client hands the server's battle messages to the battle's readers: warnings reach the named
// ship's queue, and messages of a wrong size, with unknown objects or with values that are not
// numbers are refused without touching the battle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "game/network/battle_messages.h"
#include "game/network/client.h"
#include "tactical/net/tactical_session.h"
#include "tactical/tactical_fixture.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/warning_def.h"

namespace {

// Each test gets a battle scene with one ship, Watched, and a client whose hook leads to that
// scene. Messages are built as raw bytes and handed straight to the client's handler, so no server
// takes part. NetFlow outlives a test, which is why both SetUp and TearDown reset it.
class ClientBattleTest : public TacticalTest {
protected:
    void SetUp() override
    {
        // Number 31 is the one the tests send as the bytes 31, 0, 0, 0 and then look up with
        // Find(31).
        WarningDef& w = U->Warnings[31];
        w.Id = 31;
        w.IsSet = 1;
        w.Group = 7;
        w.Priority = 5;
        w.Duration = 4.0f;
        w.Interval = 6.0f;
        Watched = ModelessShip(NewUShip(1, 0, true));
        Watched->SyncWarningQueue();
        NetFlow = NetFlowHooks{};
        // The hook reads Scene when it is called and holds a pointer to this fixture, so it must
        // not stay installed after the test.
        NetFlow.BattleScene = [this]() -> TScene* { return Scene.get(); };
        Client = std::make_unique<GClient>();
        Client->Identifier = "CLIENT-ID";
        ASSERT_TRUE(Client->Init());
    }
    void TearDown() override
    {
        // The client goes first, while the hooks it was set up with are still in place.
        Client.reset();
        NetFlow = NetFlowHooks{};
    }

    // A message: the type, the ship's number, then the given bytes.
    std::vector<uint8_t> Message(uint16_t type, const std::vector<uint8_t>& rest, uint16_t ship = 0xFFFF) const
    {
        // 0xFFFF stands for Watched's own number, so it can't be sent as a ship number itself; 0
        // goes out as given.
        const uint16_t n = ship == 0xFFFF ? NetNumber(Watched) : ship;
        // Both numbers go low byte first: type 1380 (0x0564) becomes 0x64, 0x05.
        std::vector<uint8_t> m{uint8_t(type), uint8_t(type >> 8), uint8_t(n), uint8_t(n >> 8)};
        m.insert(m.end(), rest.begin(), rest.end());
        return m;
    }
    static std::vector<uint8_t> Floats(std::initializer_list<float> values)
    {
        std::vector<uint8_t> out(values.size() * 4);
        // Copies the floats in the machine's own byte order, four bytes each: three values make 12
        // bytes, 16 with the header.
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    }
    void Deliver(const std::vector<uint8_t>& m) { Client->OnAppMessage(0, false, m.data(), m.size()); }

    TShip* Watched = nullptr;
    std::unique_ptr<GClient> Client;
};

TEST_F(ClientBattleTest, WarningMessagesReachTheNamedShipsQueue)
{
    Deliver(Message(1380, {31, 0, 0, 0}));
    ASSERT_NE(Watched->Warnings->Find(31), nullptr);
    // The warning was just found in the queue, so its absence afterwards is the work of this
    // message.
    Deliver(Message(1382, {31, 0, 0, 0}));
    EXPECT_EQ(Watched->Warnings->Find(31), nullptr);
    // Outside a battle the client leaves them alone.
    NetFlow.BattleScene = nullptr;
    // The same bytes that added the warning above; only the missing hook differs.
    Deliver(Message(1380, {31, 0, 0, 0}));
    EXPECT_EQ(Watched->Warnings->Find(31), nullptr);
}

TEST_F(ClientBattleTest, MalformedBattleMessagesAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
    };
    const Case cases[] = {
        {"leave: one byte more", Message(1081, {0})},
        {"leave: unknown ship", Message(1081, {}, 0x7777)},
        {"leave: no ship", Message(1081, {}, 0)},
        {"jump: short", Message(1221, Floats({1.0f, 2.0f}))},
        {"jump: not a number", Message(1221, Floats({1.0f, nan, 3.0f}))},
        {"jump: unknown ship", Message(1221, Floats({1.0f, 2.0f, 3.0f}), 0x7777)},
        {"gate formation: short", Message(1222, {1, 0})},
        {"gate formation: infinite place",
         [&] {
             // Two bytes and six floats make 30 bytes with the header; only the third float is not
             // finite.
             std::vector<uint8_t> rest{1, 0};
             const std::vector<uint8_t> f = Floats({0, 0, std::numeric_limits<float>::infinity(), 0, 0, 0});
             rest.insert(rest.end(), f.begin(), f.end());
             return Message(1222, rest);
         }()},
        {"boat: short", Message(1271, {0, 0, 21, 0})},
        {"boat: no number for the boat", Message(1271, {0, 0, 21, 0, 0, 0})},
        {"boat: unknown ship", Message(1271, {0, 0, 21, 0, 9, 0}, 0x7777)},
        {"craft target: short", Message(1272, {})},
        {"launch: short", Message(1270, {})},
        {"warning: short", Message(1380, {31, 0, 0})},
        {"weapon mode: short", Message(3100, {})},
        {"transfer: short", Message(3056, {})},
        {"not a battle message", Message(3001, {0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called directly for its result, then sent through the client, since Deliver returns
        // nothing. The scene is shared by all cases, so a change left by one can also fail those
        // after it.
        EXPECT_FALSE(ApplyBattleMessage(Scene.get(), c.message.data(), c.message.size()));
        Deliver(c.message);
        // First in the list with nothing after it: Watched is still the only active ship.
        EXPECT_EQ(Scene->ActiveShips.First, Watched);
        EXPECT_EQ(Watched->ListNext, nullptr) << "no ship was made";
        EXPECT_EQ(Watched->Warnings->Find(31), nullptr);
        EXPECT_EQ(Watched->Formation, nullptr);
    }
}

}  // namespace
