// A client's copy of a ship matches the server's: a joining player gets the ship's creation and its
// full state (devices, damage, shield, speed, what its race knows of the ship), and applying them to
// a battle of its own gives the same ship. The once-a-second refresh sends hull and shield changes
// once; malformed replication messages change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "game/network/net_base.h"
#include "game/network/replication.h"
#include "game/network/ship_commands.h"
#include "game/network/tactical_link.h"
#include "tactical/device/tshot.h"
#include "tactical/fake_session.h"
#include "tactical/net/ship_replication.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"

namespace {

constexpr uint32_t Joiner = 0x4B000007u;
constexpr int32_t JoinerRace = 2;

// A server whose joining player plays race 2.
class JoinServer : public FakeSession {
public:
    JoinServer() : FakeSession(true) { }
    int32_t SlotOfPlayer(uint32_t player) const override { return player == Joiner ? JoinerRace : -1; }
};

class Replication : public FleetTest {
protected:
    // The server's ship: race 0, its default devices, damaged, slowed and known to race 2.
    TShip* ServerShip()
    {
        TShip* s = Ship(1, 0);
        EXPECT_NE(s, nullptr);
        s->AssignObjectId(0x321);
        s->SetDamage(40.0f);
        s->SpeedFactor = 0.5f;
        s->Energy.ConsumptionType[2] = 1;
        s->Detected[JoinerRace] = 1;
        s->Letters[JoinerRace] = 4;
        s->Identified[JoinerRace] = 2;
        s->Scanned[JoinerRace] = 1;
        if (TDevice* d = s->Devices.First) {
            d->UDev->Damage = 0.25f;
            d->UDev->Count = 6;
        }
        return s;
    }
};

TEST_F(Replication, JoiningClientsCopyOfAShipMatchesTheServers)
{
    auto server = std::make_unique<JoinServer>();
    TShip* s = ServerShip();
    ASSERT_NE(s->Devices.First, nullptr);
    struct DeviceSeen {
        uint16_t Number;
        uint32_t Slot;
        int32_t Type, Count;
        float Damage;
    };
    std::vector<DeviceSeen> devices;
    for (TDevice* d = s->Devices.First; d; d = d->Next)
        devices.push_back({NetNumber(d), d->UDev->Index, d->Type()->Id, d->UDev->Count, d->UDev->Damage});
    const uint16_t number = NetNumber(s);
    server->Sent.clear();
    s->SendCreated(Joiner, -1);
    std::vector<SentMessage> sent = server->Sent;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().Type(), 1061);
    for (const SentMessage& m : sent)
        EXPECT_EQ(m.Player, Joiner) << m.Type();

    // The client's own battle, without the server's.
    server.reset();
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    Scene->Create(nullptr, Device, false);
    FakeSession client(false);
    GNetBase session;
    for (const SentMessage& m : sent) {
        SCOPED_TRACE(m.Type());
        if (ApplyShipCommand(Scene.get(), m.Bytes.data(), m.Bytes.size(), CommandSender{}) !=
            CommandOutcome::NotCommand)
            continue;
        EXPECT_EQ(ApplyReplication(Scene.get(), session, m.Bytes.data(), m.Bytes.size()), ReplicaOutcome::Applied);
    }
    cScriptObject* o = SceneObjectByNet(Scene.get(), number);
    TShip* c = o ? o->AsShip() : nullptr;
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, s);
    EXPECT_EQ(c->Class()->Id, 1);
    EXPECT_EQ(c->UShipPtr->HullDamage, 40.0f);
    EXPECT_EQ(c->SpeedFactor, 0.5f);
    EXPECT_EQ(c->Energy.ConsumptionType[2], 1);
    EXPECT_EQ(c->Detected[JoinerRace], 1);
    EXPECT_EQ(c->Letters[JoinerRace], 4);
    EXPECT_EQ(c->Identified[JoinerRace], 2);
    EXPECT_EQ(c->Scanned[JoinerRace], 1);
    size_t n = 0;
    for (TDevice* d = c->Devices.First; d; d = d->Next, ++n) {
        ASSERT_LT(n, devices.size());
        EXPECT_EQ(NetNumber(d), devices[n].Number);
        EXPECT_EQ(d->UDev->Index, devices[n].Slot);
        EXPECT_EQ(d->Type()->Id, devices[n].Type);
        EXPECT_EQ(d->UDev->Count, devices[n].Count);
        EXPECT_EQ(d->UDev->Damage, devices[n].Damage);
    }
    EXPECT_EQ(n, devices.size());

    // The creation again (a repeated join) makes no second ship.
    ApplyReplication(Scene.get(), session, sent.front().Bytes.data(), sent.front().Bytes.size());
    EXPECT_EQ(c->ListNext, nullptr);
}

TEST_F(Replication, HullAndShieldChangesGoOutOnceASecond)
{
    JoinServer server;
    TShip* s = ServerShip();
    server.Sent.clear();
    RefreshShipState(s);
    ASSERT_EQ(server.Sent.size(), 1u);
    EXPECT_EQ(server.Sent[0].Type(), 1160);
    EXPECT_EQ(server.Sent[0].Player, 0u);
    float sent = 0.0f;
    std::memcpy(&sent, server.Sent[0].Bytes.data() + 4, 4);
    EXPECT_EQ(sent, 40.0f);
    RefreshShipState(s);
    EXPECT_EQ(server.Sent.size(), 1u) << "nothing changed since";
}

TEST_F(Replication, MalformedReplicationIsRefusedWithoutEffect)
{
    FakeSession client(false);
    GNetBase session;
    TShip* c = ModelessShip(NewUShip(1, 0, true));
    const uint16_t n = NetNumber(c);
    auto message = [&](uint16_t type, std::vector<uint8_t> rest, uint16_t object) {
        std::vector<uint8_t> m{uint8_t(type), uint8_t(type >> 8), uint8_t(object), uint8_t(object >> 8)};
        m.insert(m.end(), rest.begin(), rest.end());
        return m;
    };
    auto f32 = [](float v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    std::vector<uint8_t> unnamed = message(1061, std::vector<uint8_t>(61, 'x'), 0x0555);
    unnamed[8] = 255;
    unnamed[9] = 1;
    unnamed[10] = 0;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Message;
    };
    const Case cases[] = {
        {"creation: short", message(1061, {}, 0x0555)},
        {"creation: name without its end", unnamed},
        {"device: unknown type", message(1064, {0, 1, 0x0F, 0x27, 0, 0x66, 0x06, 1, 0}, n)},
        {"device: unknown ship", message(1064, {0, 1, 1, 0, 0, 0x66, 0x06, 1, 0}, 0x7777)},
        {"damage: not a number", message(1160, f32(std::numeric_limits<float>::quiet_NaN()), n)},
        {"damage: long", message(1160, {0, 0, 0, 0, 0}, n)},
        {"detection: race 70", message(1230, {70, 1, 1}, n)},
        {"behaviour 9", message(1110, {9}, n)},
        {"device list: index beyond the devices", message(1090, {200, 0x44, 0x04}, n)},
        {"rename: name without its end", message(1076, std::vector<uint8_t>(51, 'n'), n)},
        {"owner: a player the session does not know", message(1077, {9, 0, 0, 0x4B}, n)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(ApplyReplication(Scene.get(), session, k.Message.data(), k.Message.size()), ReplicaOutcome::Refused);
    }
    EXPECT_EQ(Scene->ActiveShips.First, c);
    EXPECT_EQ(c->ListNext, nullptr);
    EXPECT_EQ(c->UShipPtr->HullDamage, 0.0f);
    EXPECT_EQ(c->UShipPtr->Behaviour, 0);
    EXPECT_EQ(SceneObjectByNet(Scene.get(), 0x0666), nullptr);
    EXPECT_EQ(c->NetPlayer, nullptr);
    EXPECT_STREQ(c->Name(), "Test");

    // The sound forms: a new name, an owner the session knows, and no owner again.
    std::vector<uint8_t> name(51, 0);
    std::memcpy(name.data(), "Halcyon", 7);
    std::vector<uint8_t> m = message(1076, name, n);
    EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
    EXPECT_STREQ(c->Name(), "Halcyon");
    // The owner is a player of the session, in a team.
    GTacticalLink link(session);
    TacticalNet = &link;
    session.Block.Game.Teams[1].Number = 1;
    session.Block.Slots[3].PlayerId = 0x4B000009u;
    session.Block.Slots[3].Team = 1;
    m = message(1077, {9, 0, 0, 0x4B}, n);
    EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
    EXPECT_EQ(c->NetPlayer, &session.Block.Slots[3]);
    m = message(1077, {0, 0, 0, 0}, n);
    EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
    EXPECT_EQ(c->NetPlayer, nullptr);
    TacticalNet = &client;
}

}  // namespace
