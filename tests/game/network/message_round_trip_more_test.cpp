// More messages written by their real senders and read back by their real readers: a ship's new owner,
// found by each side in its own player table; a ship and a device that the writer deletes right after
// the message went out, whose copies the client deletes alike; a ship's sway, drawn inside the
// movement update; and a player's request for the running battle, which the server answers with the
// battle's state for that player alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "basic/core/settings.h"
#include "basic/math/random.h"
#include "game/network/client.h"
#include "game/network/net_base.h"
#include "game/network/net_message.h"
#include "game/network/replication.h"
#include "game/network/server.h"
#include "game/network/tactical_link.h"
#include "support/loopback_server.h"
#include "support/test_paths.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/fake_session.h"
#include "tactical/net/ship_replication.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/entities/device.h"
#include "universe/entities/ship.h"

namespace {

using Sends = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// What a transport was handed, with each batch taken apart into its messages.
void Unpack(Sends& out, uint32_t player, const uint8_t* m, size_t size)
{
    if (MessageType(m, size) != msg::Batch) {
        out.emplace_back(player, std::vector<uint8_t>(m, m + size));
        return;
    }
    std::vector<uint8_t> batch(m, m + size);
    EXPECT_TRUE(WalkBatch(batch.data(), batch.size(), [&](const uint8_t* e, size_t n) {
        out.emplace_back(player, std::vector<uint8_t>(e, e + n));
    }));
}

std::vector<std::vector<uint8_t>> OfType(const Sends& sent, uint16_t type)
{
    std::vector<std::vector<uint8_t>> found;
    for (const auto& [player, bytes] : sent)
        if (MessageType(bytes.data(), bytes.size()) == type)
            found.push_back(bytes);
    return found;
}

// A session with its own player table that keeps what it sends instead of handing it to a transport.
class TableSession : public GNetBase {
public:
    explicit TableSession(bool server) : Server(server) { }
    bool IsServerSession() const override { return Server; }
    // A connected player of the team in the slot.
    void AddPlayer(int slot, uint32_t id, int32_t team)
    {
        Block.Game.Teams[team].Number = team;
        Block.Slots[slot].PlayerId = id;
        Block.Slots[slot].State = SlotConnected;
        Block.Slots[slot].Team = team;
    }
    Sends Sent;

protected:
    void TransportSend(uint32_t player, const uint8_t* m, size_t size, bool) override { Unpack(Sent, player, m, size); }

private:
    bool Server;
};

class MoreRoundTrip : public FleetTest {
protected:
    // Applies a message from the server as a client does; true when taken. The client sends nothing
    // back.
    bool ClientApplies(GNetBase& session, const std::vector<uint8_t>& m)
    {
        FakeSession client(false);
        const bool taken = ApplyReplication(Scene.get(), session, m.data(), m.size()) == ReplicaOutcome::Applied;
        EXPECT_TRUE(client.Sent.empty());
        return taken;
    }
    // The last message of the type a server sent while the change ran.
    static std::vector<uint8_t> Written(uint16_t type, const std::function<void()>& change)
    {
        FakeSession server(true);
        change();
        const std::vector<SentMessage> sent = server.OfType(type);
        return sent.empty() ? std::vector<uint8_t>{} : sent.back().Bytes;
    }
    // Whether the scene's active ships hold the ship (which may have been deleted: only its address is
    // compared).
    bool Active(const TShip* ship) const
    {
        for (const TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s == ship)
                return true;
        return false;
    }
    // The universe ships of the port.
    int PortShips()
    {
        EntityList ships;
        Port->CollectChildrenOfKind(KindShip, ships);
        return int(ships.size());
    }
    static std::string DeviceTypes(const TShip* s)
    {
        std::string out;
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            out += std::to_string(d->Type() ? d->Type()->Id : -1) + " ";
        return out;
    }
    static int UniverseDevices(const TShip* s)
    {
        EntityList devices;
        s->UShipPtr->CollectChildrenOfKind(KindDevice, devices);
        return int(devices.size());
    }
    GNetBase Session;  // the client's, for messages that need no player table
};

// 1077: the owner the server gives a ship is, on the client, the client's own record of the same
// player, with that player's team; the client's own ship is marked as its own.
TEST_F(MoreRoundTrip, AShipsNewOwnerIsTheClientsRecordOfTheSamePlayer)
{
    constexpr uint32_t Vela = 0x4B000009u, Oren = 0x4B00000Au;
    TableSession server(true), client(false);
    for (TableSession* s : {&server, &client}) {
        s->AddPlayer(3, Vela, 1);
        s->AddPlayer(5, Oren, 2);
    }
    client.Own.PlayerId = Oren;
    GTacticalLink serverLink(server), clientLink(client);
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);

    // The owner as the client holds it: the record's player, its place in the client's table, the
    // team record and whether the ship is the client's own.
    auto seen = [&] {
        if (!s->NetPlayer)
            return std::string("none ") + std::to_string(s->NetPlayerIndex) + " " +
                   std::to_string(s->NetTeam != nullptr);
        const int index = int(s->NetPlayer - client.Block.Slots);
        const bool own = index >= 0 && index < MaxSlots;
        return std::to_string(s->NetPlayer->PlayerId) + " " + (own ? std::to_string(index) : "not the client's") + " " +
               std::to_string(s->NetPlayerIndex) + " " +
               (s->NetTeam == &client.Block.Game.Teams[s->NetPlayer->Team] ? "its team" : "another team") + " " +
               std::to_string(s->LocalPlayerShip);
    };
    struct Case {
        const char* Name;
        uint32_t Owner;  // 0: none
        std::string Seen;
    };
    const Case cases[] = {
        {"another player's", Vela, std::to_string(Vela) + " 3 3 its team 0"},
        {"the client's own", Oren, std::to_string(Oren) + " 5 5 its team 1"},
        {"nobody's", 0, "none -1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TacticalNet = &serverLink;
        server.Sent.clear();
        ASSERT_TRUE(s->SetPlayer(c.Owner ? serverLink.FindPlayer(c.Owner) : nullptr));
        server.FlushBatches();
        const auto sent = OfType(server.Sent, 1077);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].size(), 8u);
        // The client's copy had another owner before.
        TacticalNet = &clientLink;
        ASSERT_TRUE(s->SetPlayer(clientLink.FindPlayer(c.Owner == Vela ? Oren : Vela)));
        ASSERT_NE(seen(), c.Seen);
        EXPECT_EQ(ApplyReplication(Scene.get(), client, sent[0].data(), sent[0].size()), ReplicaOutcome::Applied);
        EXPECT_EQ(seen(), c.Seen);
        client.FlushBatches();
        EXPECT_TRUE(client.Sent.empty());
    }
    TacticalNet = nullptr;
}

// 1100: the server deletes a ship right after the message; the client's copy of the same number goes
// at its next step, taking its universe ship along exactly when the server's did.
TEST_F(MoreRoundTrip, AShipTheServerDeletesIsDeletedOnTheClientWithItsUniverseShipOrWithout)
{
    constexpr uint16_t Number = 0x456;
    for (uint8_t withUniverseShip : {0, 1}) {
        SCOPED_TRACE(int(withUniverseShip));
        TShip* s = Ship(1, 0);
        ASSERT_NE(s, nullptr);
        s->AssignObjectId(Number);
        const int before = PortShips();
        const std::vector<uint8_t> m = Written(1100, [&] {
            s->DelUShip = withUniverseShip;
            s->MarkedForDeletion = 1;
            Scene->Step(0.0f, 0.0f);
        });
        ASSERT_EQ(m.size(), 5u);
        ASSERT_EQ(ReplicaObjectByNet(Scene.get(), Number), nullptr) << "the server's ship is gone";
        const int removed = before - PortShips();
        EXPECT_EQ(removed, withUniverseShip);

        // The client's copy, beside a ship that stays.
        TShip* copy = Ship(1, 0);
        TShip* other = Ship(1, 0);
        ASSERT_TRUE(copy && other);
        copy->AssignObjectId(Number);
        const int clientBefore = PortShips();
        EXPECT_TRUE(ClientApplies(Session, m));
        {
            FakeSession client(false);
            Scene->Step(0.0f, 0.0f);
        }
        EXPECT_EQ(ReplicaObjectByNet(Scene.get(), Number), nullptr);
        EXPECT_FALSE(Active(copy));
        EXPECT_TRUE(Active(other));
        EXPECT_EQ(clientBefore - PortShips(), removed);
        Scene->DeleteShip(other);
    }
}

// 1105: the server removes a device right after the message; the client's copy of the ship loses the
// device of the same number and keeps the others.
TEST_F(MoreRoundTrip, ADeviceTheServerRemovesIsRemovedFromTheClientsCopy)
{
    constexpr uint16_t Number = 0x457;
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Devices.First && s->Devices.First->Next) << "a ship of two devices or more";
    const std::string fitted = DeviceTypes(s);
    const int universeDevices = UniverseDevices(s);
    s->Devices.First->Next->AssignObjectId(Number);
    Scene->ScriptEvents = 1;  // a battle that has been built tells its clients
    const std::vector<uint8_t> m = Written(1105, [&] { s->Devices.First->Next->Remove(); });
    ASSERT_EQ(m.size(), 4u);
    const std::string written = DeviceTypes(s);
    ASSERT_NE(written, fitted);
    EXPECT_EQ(UniverseDevices(s), universeDevices - 1);

    TShip* copy = Ship(1, 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(DeviceTypes(copy), fitted);
    copy->Devices.First->Next->AssignObjectId(Number);
    EXPECT_TRUE(ClientApplies(Session, m));
    EXPECT_EQ(DeviceTypes(copy), written);
    EXPECT_EQ(UniverseDevices(copy), universeDevices - 1);
    EXPECT_EQ(ReplicaObjectByNet(Scene.get(), Number), nullptr);
}

// 1220: the sway the server's movement update draws for a ship (a random turn away from its course, or
// the way back to rest) is the client's copy's sway too.
TEST_F(MoreRoundTrip, AShipsSwayDrawnByTheServersMovementIsTheClientsSway)
{
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    s->UpdateEnergyAndEngine();  // its drive runs
    ASSERT_NE(s->EngineDevice, nullptr);
    Scene->EnergyTick = 1;  // the movement steers on the energy tick
    auto sway = [&] {
        const SmoothMover& d = s->MvRotDev;
        std::ostringstream out;
        out << std::setprecision(9) << d.Accel << " " << d.Moving << " " << d.Duration << " " << d.Time << " | "
            << d.StartPos.x << "," << d.StartPos.y << "," << d.StartPos.z << " | " << d.TargetPos.x << ","
            << d.TargetPos.y << "," << d.TargetPos.z << " | " << d.Pos.x << "," << d.Pos.y << "," << d.Pos.z;
        return out.str();
    };
    struct Case {
        const char* Name;
        uint8_t Flag;
        std::function<void()> Prepare;
    };
    const Case cases[] = {
        // A ship just released from its formation sways to random angles.
        {"turning away", 1,
         [&] {
             s->ReleaseTimer = 2.0f;
             s->MvRotDev.Set({});
         }},
        // Without a reason to sway it returns to rest, its roll of more than a turn brought back first.
        {"back to rest", 0,
         [&] {
             s->ReleaseTimer = 0.0f;
             s->MvRotDev.Set({0.125f, -0.0625f, 7.5f});
         }},
    };
    SeedRandom(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Prepare();
        const SmoothMover before = s->MvRotDev;
        const std::string rest = sway();
        const std::vector<uint8_t> m = Written(1220, [&] { s->Update(); });
        ASSERT_EQ(m.size(), 21u);
        EXPECT_EQ(m[4], c.Flag);
        const std::string written = sway();
        ASSERT_NE(written, rest);
        s->MvRotDev = before;
        EXPECT_TRUE(ClientApplies(Session, m));
        EXPECT_EQ(sway(), written);
    }
}

// ---- the request for the running battle ----------------------------------------------------------------

// A server that keeps, per player, what it hands to its transport.
class RecordingServer : public GServer {
public:
    Sends Sent;
    // The messages that went to the player alone.
    std::vector<uint16_t> TypesTo(uint32_t player) const
    {
        std::vector<uint16_t> types;
        for (const auto& [to, bytes] : Sent)
            if (to == player)
                types.push_back(MessageType(bytes.data(), bytes.size()));
        return types;
    }

protected:
    void TransportSend(uint32_t player, const uint8_t* m, size_t size, bool reliable) override
    {
        Unpack(Sent, player, m, size);
        GServer::TransportSend(player, m, size, reliable);
    }
};

class JoinRoundTrip : public MoreRoundTrip {
protected:
    void SetUp() override
    {
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        Settings.Multiplay_VoiceEnabled = 0;
        NetFlow = NetFlowHooks{};
        // The server's battle is this scene; the clients of this process have none of their own.
        NetFlow.BattleScene = [this]() -> TScene* { return ServerFrame ? Scene.get() : nullptr; };
        NetFlow.JoinBattle = [](GClient&) { return true; };
    }
    void TearDown() override
    {
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }
    std::unique_ptr<GClient> NewClient(const char* identifier)
    {
        auto c = std::make_unique<GClient>();
        c->Identifier = identifier;
        c->BroadcastTargets = {"127.0.0.1"};
        EXPECT_TRUE(c->Init());
        return c;
    }
    // The server starts after its clients: the battle's messages go through the last session made.
    std::unique_ptr<RecordingServer> StartServer()
    {
        auto s = std::make_unique<RecordingServer>();
        EXPECT_TRUE(ulvax::test::StartLoopbackServer(
            *s, ulvax::test::ScratchDir("join_round_trip").string() + "/bans.dat", true));
        return s;
    }
    // Frames of the server and the clients until done() holds; false when it never did.
    bool Pump(GServer& server, std::initializer_list<GClient*> clients, const std::function<bool()>& done)
    {
        for (int i = 0; i < 2500; ++i) {
            ServerFrame = true;
            server.Update(0.02f);
            server.FlushBatches();
            ServerFrame = false;
            for (GClient* c : clients)
                c->Update(0.02f);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool Join(GClient& c, GServer& s, const char* name)
    {
        std::strcpy(Settings.Multiplay_PlayerName, name);
        EXPECT_TRUE(c.Connect(-1, "", "127.0.0.1", s.Net.Port()));
        return Pump(s, {&c}, [&] {
            const PlayerSlot* own = c.FindPlayer(c.Own.PlayerId);
            return own && std::strcmp(own->Name, name) == 0;
        });
    }

    SettingsRecord Saved{};
    bool ServerFrame = false;
};

// 2050: the client's request brings it the battle's state (its start, then the ships), sent to it
// alone; a request naming another player brings nothing.
TEST_F(JoinRoundTrip, APlayerAskingForTheRunningBattleGetsItsStateAndNobodyElseDoes)
{
    auto a = NewClient("ID-ALPHA");
    auto b = NewClient("ID-BRAVO");
    auto server = StartServer();
    ASSERT_TRUE(Join(*a, *server, "Alpha"));
    ASSERT_TRUE(Join(*b, *server, "Bravo"));
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    s->AssignObjectId(0x321);
    const uint32_t alpha = a->Own.PlayerId, bravo = b->Own.PlayerId;
    auto shipCreated = [&](uint32_t player) {
        for (const auto& [to, bytes] : server->Sent)
            if (to == player && MessageType(bytes.data(), bytes.size()) == 1061 && WireU16(bytes.data(), 2) == 0x321)
                return true;
        return false;
    };

    // A request in another player's name: refused, nothing sent to either.
    server->Sent.clear();
    MessageWriter forged(msg::JoinBattle);
    forged.U32(alpha);
    b->Send(forged.Data(), forged.Size());
    MessageWriter mark(msg::Option);  // a request after it, to know the server has read the first
    mark.U32(bravo).U8(9);
    b->Send(mark.Data(), mark.Size());
    ASSERT_TRUE(Pump(*server, {a.get(), b.get()}, [&] { return server->FindPlayer(bravo)->Option == 9; }));
    EXPECT_TRUE(server->TypesTo(alpha).empty());
    EXPECT_TRUE(server->TypesTo(bravo).empty());

    ASSERT_TRUE(a->JoinBattle());
    ASSERT_TRUE(Pump(*server, {a.get(), b.get()}, [&] { return shipCreated(alpha); }));
    const std::vector<uint16_t> types = server->TypesTo(alpha);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types[0], 1050) << "the battle's state starts with its start";
    EXPECT_FALSE(shipCreated(bravo));
    EXPECT_FALSE(shipCreated(0)) << "nothing of it went to everybody";
}

}  // namespace
