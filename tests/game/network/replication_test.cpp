// A client's copy of a ship matches the server's: a joining player gets the ship's creation and its
// full state (devices, damage, shield, speed, what its race knows of the ship), and applying them to
// a battle of its own gives the same ship. The once-a-second refresh sends hull and shield changes
// once; malformed replication messages change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "basic/math/random.h"
#include "engine/scene/smooth_mover.h"
#include "game/network/battle_messages.h"
#include "game/network/net_base.h"
#include "game/network/net_message.h"
#include "game/network/replication.h"
#include "game/network/ship_commands.h"
#include "game/network/tactical_link.h"
#include "script/core/script.h"
#include "script/script_fixture.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fake_session.h"
#include "tactical/net/ship_replication.h"
#include "tactical/script/group_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/entities/battle_space.h"

namespace {

// The joining player's id and race serve as a pair: messages for a joining player are addressed to
// this id, and JoinServer below maps it to the race. ServerShip fills the race 2 entries of the
// knowledge arrays, so changing the race here moves both sides of the comparison together.
constexpr uint32_t Joiner = 0x4B000007u;
constexpr int32_t JoinerRace = 2;

// A server whose joining player plays race 2.
class JoinServer : public FakeSession {
public:
    JoinServer() : FakeSession(true) { }
    // An id other than Joiner gives -1, so a lookup of the wrong player cannot pass for race 2 or
    // for a valid index.
    int32_t SlotOfPlayer(uint32_t player) const override { return player == Joiner ? JoinerRace : -1; }
};

class Replication : public FleetTest {
protected:
    // A client's own battle in place of the server's: an empty scene at the same place.
    void NewClientBattle()
    {
        // make_unique builds the new scene before the assignment destroys the old one, so both
        // exist for a moment. Afterwards each pointer to a ship or device of the server's battle
        // dangles. Tests therefore copy numbers and values they want to compare before calling
        // this, and look ships up again with ClientShip.
        Scene = std::make_unique<TScene>();
        Scene->Locations.Add(Port);
        Scene->Create(nullptr, Device, false);
    }
    // Applies the server's messages as a client does (orders first, then replication); each one must
    // be taken.
    void ApplyAll(GNetBase& session, const std::vector<SentMessage>& sent)
    {
        // A message goes on to ApplyReplication only when ApplyShipCommand answers NotCommand, so
        // the expectation of Applied covers replication messages alone. The list is applied in the
        // order it was sent, which matters because later messages name ships and devices that
        // earlier ones create.
        for (const SentMessage& m : sent) {
            SCOPED_TRACE(m.Type());
            if (ApplyShipCommand(Scene.get(), m.Bytes.data(), m.Bytes.size(), CommandSender{}) !=
                CommandOutcome::NotCommand)
                continue;
            EXPECT_EQ(ApplyReplication(Scene.get(), session, m.Bytes.data(), m.Bytes.size()), ReplicaOutcome::Applied);
        }
    }
    // Finds the client's copy by the number the server gave the ship, or gives null when there is
    // none. The lookup also reaches ships still waiting outside the battle, which SceneObjectByNet
    // does not: the waiting ship 0x456 is found here while that function returns null for it.
    TShip* ClientShip(uint16_t number)
    {
        cScriptObject* o = ReplicaObjectByNet(Scene.get(), number);
        return o ? o->AsShip() : nullptr;
    }

    // The server's ship: race 0, its default devices, damaged, slowed and known to race 2.
    TShip* ServerShip()
    {
        TShip* s = Ship(1, 0);
        // This is a non-fatal check because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns a pointer.
        EXPECT_NE(s, nullptr);
        s->AssignObjectId(0x321);
        // The numbers set here (40, 0.5 and 0.25) are exact in binary floating point, so the tests
        // can compare the client's values with EXPECT_EQ instead of a tolerance. The knowledge
        // levels 4 and 2 differ from their neighbours, so that swapped fields would show.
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
    // Holds plain copies of each device's values, because the server's devices are gone once
    // NewClientBattle has replaced the scene.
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
    // Drops whatever setting up the ship has sent, so that the first message captured below is the
    // creation itself.
    server->Sent.clear();
    s->SendCreated(Joiner, -1);
    // The messages are copied out because the list belongs to the session, which is destroyed
    // before the client's battle is built.
    std::vector<SentMessage> sent = server->Sent;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().Type(), 1061);
    for (const SentMessage& m : sent)
        EXPECT_EQ(m.Player, Joiner) << m.Type();

    // The client's own battle, without the server's.
    server.reset();
    NewClientBattle();
    FakeSession client(false);
    GNetBase session;
    ApplyAll(session, sent);
    TShip* c = ClientShip(number);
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
    // Devices are compared pairwise by list position, so their order must survive the transfer
    // too. The ASSERT_LT stops the loop before it reads past the vector if the client has too many
    // devices, and the count after the loop catches too few.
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

TEST_F(Replication, AShipsMotionAndMovementOrdersReachAJoiningClient)
{
    auto server = std::make_unique<JoinServer>();
    TShip* s = ServerShip();
    TShip* target = Ship(1, 1);
    ASSERT_NE(target, nullptr);
    target->AssignObjectId(0x322);
    // Under way to a point, turning, with three orders, a range behaviour and a jink.
    s->SetPosition({100.0f, 0.0f, 50.0f}, {0.0f, 0.5f, 0.0f});
    s->MvPos.Accel = 10.0f;
    s->MvPos.MoveTo(0.0f, {400.0f, 20.0f, 50.0f});
    // Both movers are stepped partway, so the elapsed time has to be carried over as well as the
    // start and the target. A client that simply began the same move afresh would fail the
    // comparison of Time.
    s->MvPos.Advance(0.5f);
    s->MvRotOrg.TurnTo(2.0f, {0.1f, 1.0f, 0.0f});
    s->MvRotOrg.Advance(0.25f);
    s->AttPos.Position = {420.0f, 20.0f, 50.0f};
    ShipState& st = s->State;
    // The three orders take different forms: mode 5 aims at a point, mode 2 follows a ship at a
    // range, and mode 6 uses an inner and an outer radius. The malformed cases further down show
    // that a point mode is refused in ship order 1123, and mode 2 in territory order 1125.
    st.ClosingCount = 3;
    st.Closings[0].Mode = 5;
    st.Closings[0].Strength = 2.0f;
    st.Closings[0].AbsPos = {1.0f, 2.0f, 3.0f};
    st.Closings[1].Mode = 2;
    st.Closings[1].Strength = 1.5f;
    st.Closings[1].Ship = target;
    st.Closings[1].Range = 3;
    st.Closings[2].Mode = 6;
    st.Closings[2].Strength = 0.5f;
    st.Closings[2].TerrMinRad = 10.0f;
    st.Closings[2].TerrMaxRad = 90.0f;
    s->RBehav = 2;
    s->RBehShip = target;
    s->RBehRange = 3;
    s->RBehCenter = {5.0f, 6.0f, 7.0f};
    s->RotOrgZ = 0.25f;
    s->JinkPhase = 1;
    s->AttPos.BaseVelocity = {0.5f, 0.0f, 0.0f};
    // The movers are copied by value because the ship they belong to is destroyed with the
    // server's battle.
    const SmoothMover pos = s->MvPos, rot = s->MvRotOrg;
    const uint16_t number = NetNumber(s);

    server->Sent.clear();
    // The target has to be created first. The ship's second order and its range behaviour name it
    // by number, and an order whose target does not exist is refused, so the opposite sequence
    // would make ApplyAll fail.
    target->SendCreated(Joiner, -1);
    s->SendCreated(Joiner, -1);
    const std::vector<SentMessage> sent = server->Sent;
    server.reset();
    NewClientBattle();
    FakeSession client(false);
    GNetBase session;
    ApplyAll(session, sent);
    TShip* c = ClientShip(number);
    TShip* t = ClientShip(0x322);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(t, nullptr);

    // The movers show the client's place at once and reach the server's move within a second.
    StepMotionCorrection(c, 1.0f);
    auto near = [](const Vec3& a, const Vec3& b, float eps) {
        return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
    };
    EXPECT_TRUE(near(c->MvPos.Pos, pos.Pos, 1e-3f));
    EXPECT_TRUE(near(c->MvPos.TargetPos, pos.TargetPos, 1e-3f));
    EXPECT_TRUE(near(c->MvRotOrg.Pos, rot.Pos, 1e-4f));
    EXPECT_TRUE(c->MvPos.Moving);
    EXPECT_EQ(c->MvPos.Duration, pos.Duration);
    EXPECT_EQ(c->MvPos.Time, pos.Time);
    EXPECT_EQ(c->AttPos.Position, (Vec3{420.0f, 20.0f, 50.0f}));
    EXPECT_EQ(c->CorrectionTime, 0.0f);

    ASSERT_EQ(c->State.ClosingCount, 3);
    EXPECT_EQ(c->State.Closings[0].Mode, 5);
    EXPECT_EQ(c->State.Closings[0].AbsPos, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(c->State.Closings[1].Mode, 2);
    EXPECT_EQ(c->State.Closings[1].Ship, t);
    EXPECT_EQ(c->State.Closings[1].Range, 3);
    EXPECT_EQ(c->State.Closings[1].Strength, 1.5f);
    EXPECT_EQ(c->State.Closings[2].Mode, 6);
    EXPECT_EQ(c->State.Closings[2].TerrMaxRad, 90.0f);
    EXPECT_EQ(c->RBehav, 2);
    EXPECT_EQ(c->RBehShip, t);
    EXPECT_EQ(c->RBehRange, 3);
    EXPECT_EQ(c->RBehCenter, (Vec3{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(c->RotOrgZ, 0.25f);
    EXPECT_EQ(c->JinkPhase, 1);
    EXPECT_EQ(c->AttPos.BaseVelocity, (Vec3{0.5f, 0.0f, 0.0f}));
}

TEST_F(Replication, AFullMotionStateClosesTheGapOverOneSecondTheShortWayRound)
{
    JoinServer server;
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    s->SetPosition({10.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f});
    server.Sent.clear();
    SendShipMotion(s, 0);
    ASSERT_EQ(server.Sent.size(), 1u);
    // One ship plays both sides here: its state is captured as bytes, then the same ship is moved
    // elsewhere and receives those bytes as if it were the client's copy.
    const std::vector<uint8_t> m = server.Sent[0].Bytes;
    EXPECT_EQ(server.Sent[0].Type(), 1211);
    EXPECT_EQ(m.size(), ShipMotionSize(1211));

    // The client's copy stands 10 units off and faces the other side of the half turn.
    s->SetPosition({0.0f, 0.0f, 0.0f}, {0.0f, -3.0f, 0.0f});
    ASSERT_TRUE(ApplyShipMotion(s, m.data(), m.size()));
    // Applying the state leaves the shown position at 0 and keeps the gap of 10 units as a
    // correction. A step of 0.5 s closes half of it, giving 5. The next step of 0.75 s would bring
    // the total to 1.25 s, but it is cut off at one second, so x becomes 10 and not 12.5.
    EXPECT_EQ(s->MvPos.Pos.x, 0.0f) << "no jump";
    // The difference is wrapped before it is compared, because headings that differ by a full turn
    // are equal. Halfway through the correction the heading is about -3.1416, which may just as
    // well be stored as +3.1416, and a direct comparison would fail on that.
    EXPECT_NEAR(WrapAngle(s->MvRotOrg.Pos.y + 3.0f), 0.0f, 1e-4f) << "the same heading";
    StepMotionCorrection(s, 0.5f);
    EXPECT_NEAR(s->MvPos.Pos.x, 5.0f, 1e-4f);
    // From -3 to 3 the short way passes -pi: half of the 0.283 rad turn, not of 6 rad.
    EXPECT_NEAR(WrapAngle(s->MvRotOrg.Pos.y - (-3.0f - 0.1416f)), 0.0f, 1e-3f);
    StepMotionCorrection(s, 0.75f);
    EXPECT_NEAR(s->MvPos.Pos.x, 10.0f, 1e-4f);
    StepMotionCorrection(s, 1.0f);
    EXPECT_NEAR(s->MvPos.Pos.x, 10.0f, 1e-4f) << "the correction ends after its second";
}

TEST_F(Replication, MovementOrdersGoOutWhenTheyChangeAndAnEmptiedListOnce)
{
    JoinServer server;
    TShip* s = Ship(1, 0);
    ASSERT_NE(s, nullptr);
    s->State.ClosingCount = 2;
    s->State.Closings[0].Mode = 5;
    s->State.Closings[0].AbsPos = {1.0f, 0.0f, 0.0f};
    s->State.Closings[1].Mode = 1;
    s->State.Closings[1].TerrCenter = s;
    // Returns the types sent since the last call and empties the list, so each expectation sees
    // only the messages of the send just before it.
    auto types = [&] {
        std::vector<uint16_t> t;
        for (const SentMessage& m : server.Sent)
            t.push_back(m.Type());
        server.Sent.clear();
        return t;
    };
    server.Sent.clear();
    SendShipClosings(s, 0);
    EXPECT_EQ(types(), (std::vector<uint16_t>{1124, 1125}));
    SendShipClosings(s, 0);
    EXPECT_TRUE(types().empty()) << "unchanged";
    SendShipClosings(s, Joiner);
    EXPECT_EQ(types(), (std::vector<uint16_t>{1124, 1125})) << "a joining player gets them all";
    // Only the first order changes, yet both messages are expected again: a change anywhere in the
    // list sends the whole list, not just the changed entry.
    s->State.Closings[0].AbsPos = {2.0f, 0.0f, 0.0f};
    SendShipClosings(s, 0);
    EXPECT_EQ(types(), (std::vector<uint16_t>{1124, 1125}));
    // Emptying the list is announced by a single 1122. After that nothing more goes out, not even
    // to a joining player, whose new copy of the ship starts with an empty list anyway.
    s->State.ClosingCount = 0;
    SendShipClosings(s, 0);
    EXPECT_EQ(types(), (std::vector<uint16_t>{1122}));
    SendShipClosings(s, 0);
    SendShipClosings(s, Joiner);
    EXPECT_TRUE(types().empty());
}

TEST_F(Replication, AWaitingShipJumpsInAndLeavesOnTheClientAsOnTheServer)
{
    auto server = std::make_unique<JoinServer>();
    TShip* p = Scene->CreateUShip(1, 0, 0, "Waiter", false);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Scene->ParkedShips.Contains(p));
    p->AssignObjectId(0x456);
    server->Sent.clear();
    p->SendCreated(0, -1);
    const std::vector<SentMessage> sent = server->Sent;
    ASSERT_FALSE(sent.empty());
    // A ship waiting outside the battle is announced with 1060 instead of the 1061 used for one
    // that is in it. Its 64 bytes are 2 for the type, 2 for the ship's number and 60 of content;
    // the malformed cases send 59 bytes of content and expect a refusal.
    EXPECT_EQ(sent[0].Type(), 1060);
    EXPECT_EQ(sent[0].Bytes.size(), 64u);
    server.reset();

    NewClientBattle();
    FakeSession client(false);
    GNetBase session;
    ApplyAll(session, sent);
    TShip* c = ClientShip(0x456);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Scene->ParkedShips.Contains(c));
    EXPECT_EQ(SceneObjectByNet(Scene.get(), 0x456), nullptr) << "not in the battle yet";

    // The jump-in has a fixed size with room for 16 ships: 2 bytes of type, six floats (24), the
    // count (1), sixteen ship numbers (32) and sixteen single bytes (16), 75 in all. The count
    // therefore lies at byte 26 and the first number at byte 27. Unused places are filled with
    // zeros.
    MessageWriter jump(1080);
    jump.F32(500.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).U8(1).U16(0x456);
    for (int i = 1; i < 16; ++i)
        jump.U16(0);
    for (int i = 0; i < 16; ++i)
        jump.U8(0);
    ASSERT_EQ(jump.Size(), 75u);
    EXPECT_EQ(ApplyReplication(Scene.get(), session, jump.Data(), jump.Size()), ReplicaOutcome::Applied);
    EXPECT_TRUE(Scene->ActiveShips.Contains(c));
    EXPECT_NE(c->Formation, nullptr);

    // Written out byte by byte with the low byte first: 4C 04 is type 1100 and 56 04 is ship
    // 0x456. The ship is only marked for deletion when the message is applied, so reading its
    // fields through c afterwards is still valid.
    const uint8_t removed[] = {0x4C, 0x04, 0x56, 0x04, 1};
    EXPECT_EQ(ApplyReplication(Scene.get(), session, removed, sizeof removed), ReplicaOutcome::Applied);
    EXPECT_EQ(c->MarkedForDeletion, 1);
    EXPECT_EQ(c->DelUShip, 1);
}

// A script brings ships into the server's battle: one that waited outside it (the clients know it by
// its number) enters with 1078 and its full state; a hidden one that had no tactical ship yet is
// announced whole, so that the clients' battles hold both as the server's does.
TEST_F(Replication, ShipsAScriptBringsIntoTheBattleEnterItOnTheClientToo)
{
    RegisterGroupFunctions();
    // Script functions work on the scene set here. It is set back to null right after the scripts
    // have run, before the checks that can end the test and before the scene is destroyed, so that
    // no pointer to a dead scene stays behind.
    SetScriptScene(Scene.get());
    auto server = std::make_unique<JoinServer>();
    TShip* parked = Scene->CreateUShip(1, 0, 0, "Waiter", false);
    ASSERT_NE(parked, nullptr);
    parked->AssignObjectId(0x471);
    UShip* hidden = NewUShip(2, 0, true);
    server->Sent.clear();
    // The clients must learn of the waiting ship first, since the 1078 sent when it appears refers
    // to it by number and does not describe it.
    parked->SendCreated(0, -1);
    ScriptArgs context;
    context.SetVar("w", cScriptObject::IdValue(parked->UShipPtr));
    context.SetVar("h", cScriptObject::IdValue(hidden));
    EXPECT_NE(script_test::Eval("appear(w)", &context), 0.0f);
    // The script returns the tactical ship it made as a script value, and FromValue turns that
    // back into the object. Its number is read from there because, unlike the waiting ship, it was
    // not given a fixed one by the test.
    const float made = script_test::Eval("appear(h)", &context);
    SetScriptScene(nullptr);
    ASSERT_NE(made, 0.0f);
    cScriptObject* madeObject = cScriptObject::FromValue(made);
    ASSERT_NE(madeObject, nullptr);
    const uint16_t hiddenNumber = NetNumber(madeObject);
    const std::vector<SentMessage> sent = server->Sent;
    server.reset();
    std::vector<uint16_t> types;
    for (const SentMessage& m : sent)
        types.push_back(m.Type());
    ASSERT_NE(std::find(types.begin(), types.end(), 1078), types.end());
    EXPECT_EQ(
        std::find_if(sent.begin(), sent.end(), [](const SentMessage& m) { return m.Type() == 1078; })->Bytes.size(),
        5u);
    EXPECT_EQ(std::count(types.begin(), types.end(), 1061), 1) << "the hidden ship is announced whole";
    // Destroys the server's battle before the client's is built. NewClientBattle alone would
    // construct the new scene while the old one still existed.
    Scene.reset();

    NewClientBattle();
    FakeSession client(false);
    GNetBase session;
    ApplyAll(session, sent);
    TShip* w = ClientShip(0x471);
    TShip* h = ClientShip(hiddenNumber);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(Scene->ActiveShips.Contains(w));
    EXPECT_TRUE(Scene->ActiveShips.Contains(h));
    EXPECT_EQ(h->Class()->Id, 2);
}

TEST_F(Replication, AJoiningClientGetsTheBattlesAreasObstaclesAndShipsInAndOutOfIt)
{
    auto server = std::make_unique<JoinServer>();
    auto* area = new UEffect();
    area->InitKind();
    area->Category = 2;
    area->Center = {10.0f, 20.0f, 30.0f};
    area->Radius = 500.0f;
    area->DecayType = DecayLinear;
    area->DecayRad = 800.0f;
    area->Strength = 0.5f;
    area->AssignObjectId(0x610);
    Scene->EffectAreas.Add(area);
    auto* obstacle = new UObstacle();
    obstacle->InitKind();
    obstacle->Center = {-5.0f, 0.0f, 5.0f};
    obstacle->Radius = 250.0f;
    obstacle->Races[3] = 1;
    obstacle->TargetTypes[5] = 1;
    obstacle->AssignObjectId(0x611);
    Scene->Obstacles.Add(obstacle);
    TShip* waiting = Scene->CreateUShip(1, 0, 0, "Waiter", false);
    TShip* flying = Ship(1, 0);
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(flying, nullptr);
    waiting->AssignObjectId(0x612);
    flying->AssignObjectId(0x613);
    server->Sent.clear();
    Scene->SendStateToClient(Joiner);
    const std::vector<SentMessage> sent = server->Sent;
    server.reset();
    Scene.reset();
    // The scene's lists do not own the area and the obstacle, so the test frees them itself. This
    // has to come after the scene is gone, because its lists point at them until then.
    delete area;
    delete obstacle;

    NewClientBattle();
    FakeSession client(false);
    GNetBase session;
    ApplyAll(session, sent);
    ASSERT_EQ(Scene->EffectAreas.Count, 1);
    ASSERT_EQ(Scene->Obstacles.Count, 1);
    const auto* a = static_cast<const UEffect*>(Scene->EffectAreas.First->Item);
    EXPECT_EQ(NetNumber(a), 0x610);
    EXPECT_EQ(a->Category, 2);
    EXPECT_EQ(a->Center, (Vec3{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(a->Radius, 500.0f);
    EXPECT_EQ(a->DecayType, DecayLinear);
    EXPECT_EQ(a->DecayRad, 800.0f);
    EXPECT_EQ(a->Strength, 0.5f);
    const auto* o = static_cast<const UObstacle*>(Scene->Obstacles.First->Item);
    EXPECT_EQ(NetNumber(o), 0x611);
    EXPECT_EQ(o->Radius, 250.0f);
    // Either match is enough to block: race 3 is blocked whatever the target type, and target type
    // 5 whatever the race. Race 4 with type 6 matches neither entry and passes.
    EXPECT_TRUE(o->Blocks(3, 0));
    EXPECT_TRUE(o->Blocks(0, 5));
    EXPECT_FALSE(o->Blocks(4, 6));
    TShip* w = ClientShip(0x612);
    TShip* f = ClientShip(0x613);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Scene->ParkedShips.Contains(w));
    EXPECT_TRUE(Scene->ActiveShips.Contains(f));

    // The state again (a second join) makes nothing twice.
    ApplyAll(session, sent);
    // Here each repeated message must still count as Applied, since ApplyAll expects that, while
    // adding nothing. Only the flying ship is counted in ActiveShips; the waiting one stays in
    // ParkedShips.
    EXPECT_EQ(Scene->EffectAreas.Count, 1);
    EXPECT_EQ(Scene->Obstacles.Count, 1);
    EXPECT_EQ(Scene->ActiveShips.Count, 1);
}

// A ship under a player's command tells a joining player the command, its target and its group with
// the rest of its full state, and the model parts scripts played on it, in the order they were played.
TEST_F(Replication, AJoiningClientLearnsAShipsPlayerCommandAndItsPlayedParts)
{
    // The command definitions must be loaded before FindByName can find "Close".
    TCommand::LoadDefinitions();
    JoinServer server;
    TShip* s = ServerShip();
    TShip* target = Ship(1, 1);
    ASSERT_TRUE(s && target);
    target->AssignObjectId(0x322);
    RaceAI(0, RelationHostile);
    s->AIUnitIndex = Scene->TakeAIUnitIndex();
    auto* unit = new TAIUnit();
    ASSERT_TRUE(unit->Init(Scene->RaceAI[0], s));
    cScript order;
    s->Order = &order;
    s->PlayerCommand = TCommand::FindByName("Close");
    ASSERT_NE(s->PlayerCommand, nullptr);
    s->SetVar("commandTarget", cScriptObject::IdValue(target));
    s->ScriptPartStates.push_back({"hatch", 1});
    s->ScriptPartStates.push_back({"antenna", 0});

    server.Sent.clear();
    SendShipFullState(s, Joiner);
    // The order is a local object and the command belongs to the definitions freed two lines
    // below, while the ship lives on in the fixture's scene. Both pointers are cleared first so
    // that the ship is not left with dangling ones. The checks that follow read only the captured
    // bytes.
    s->Order = nullptr;
    s->PlayerCommand = nullptr;
    TCommand::FreeDefinitions();
    const std::vector<SentMessage> commands = server.OfType(3110);
    ASSERT_EQ(commands.size(), 1u);
    const std::vector<uint8_t>& c = commands[0].Bytes;
    ASSERT_EQ(c.size(), 39u);
    // Numbers travel with the low byte first, so the target 0x322 arrives as 22 03. The command's
    // name starts at byte 6 as zero-terminated text, and the group stands at byte 37.
    EXPECT_EQ(c[2] | c[3] << 8, NetNumber(s));
    EXPECT_EQ(c[4] | c[5] << 8, 0x322);
    EXPECT_STREQ(reinterpret_cast<const char*>(c.data() + 6), "Close");
    EXPECT_EQ(c[37], 255) << "no group";
    const std::vector<SentMessage> parts = server.OfType(1082);
    ASSERT_EQ(parts.size(), 2u);
    // A model part's name begins at byte 4, after the type and the ship's number, and fills a
    // field of 51 bytes, which puts the flag at byte 55.
    EXPECT_STREQ(reinterpret_cast<const char*>(parts[0].Bytes.data() + 4), "hatch");
    EXPECT_EQ(parts[0].Bytes[55], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(parts[1].Bytes.data() + 4), "antenna");
    EXPECT_EQ(parts[1].Bytes[55], 0);
    for (const SentMessage& m : server.Sent)
        EXPECT_EQ(m.Player, Joiner);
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
    // The float is copied out of the byte buffer rather than read through a cast pointer, which
    // would break the aliasing rules. It follows the 2 bytes of type and the 2 of ship number.
    std::memcpy(&sent, server.Sent[0].Bytes.data() + 4, 4);
    EXPECT_EQ(sent, 40.0f);
    RefreshShipState(s);
    EXPECT_EQ(server.Sent.size(), 1u) << "nothing changed since";
}

// A bastion with a bay of fighters (weapon kind 5, craft class 20) and an enemy for them: the
// fighters leave through the docks and fly; a client that joins then, and one that follows the
// server's messages from before the launch, both end with the server's crafts.
TEST_F(Replication, ClientsHaveTheServersCraftsWhetherTheyJoinedBeforeOrAfterTheLaunch)
{
    // A fixed seed makes the simulated launch run the same way each time.
    SeedRandom(5);
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    auto server = std::make_unique<JoinServer>();
    UShip* u = NewUShip(3, 0, true);
    ASSERT_NE(u->AddDevice(7, 0), nullptr);
    TShip* carrier = Scene->CreateShip(u, false);
    TShip* enemy = Ship(1, 2);
    ASSERT_TRUE(carrier && enemy);
    enemy->SetPosition({0.0f, 0.0f, 900.0f}, {});
    TWeapon* bay = nullptr;
    for (TDevice* d = carrier->Devices.First; d; d = d->Next)
        if (TWeapon* w = d->AsWeapon(); w && w->IsLauncher())
            bay = w;
    ASSERT_NE(bay, nullptr);
    bay->SetAmmo(3);
    // A model part a script has played stays with the ship for those who join later.
    carrier->ScriptPartStates.push_back({"bay_door", 1});

    server->Sent.clear();
    Scene->SendStateToClient(Joiner);
    const std::vector<SentMessage> before = server->Sent;
    // Clearing here splits the traffic in two. The state in before, followed by the messages in
    // live, is what a client present from the start receives, while the state in after is what a
    // late joiner gets. The launch order is given after the clear so that its own messages land in
    // live.
    server->Sent.clear();
    bay->SetMode(SquadCode::Attack, enemy, false);
    bool out = false;
    // Simulates at most 2700 steps of 1/30 s, that is 90 seconds, and stops as soon as the bay is
    // empty with three crafts out and at least one of them in space.
    for (int f = 0; f < 90 * 30 && !out; ++f) {
        Scene->Update(1.0f / 30.0f);
        out = bay->Ammo() == 0 && bay->CraftsInFlight() == 3 && bay->AllCraftsOut() && bay->AnyCraftInSpace();
    }
    ASSERT_TRUE(out);
    const std::vector<SentMessage> live = server->Sent;
    EXPECT_EQ(server->OfType(1270).size(), 3u);
    server->Sent.clear();
    Scene->SendStateToClient(Joiner);
    const std::vector<SentMessage> after = server->Sent;
    ASSERT_EQ(server->OfType(1062).size(), 3u);
    ASSERT_EQ(server->OfType(1082).size(), 1u);

    // Keeps the server's crafts as plain values, because both client runs replace the scene the
    // crafts live in. The numbers of a craft's devices are kept in list order, which the
    // comparison requires as well.
    struct CraftSeen {
        uint16_t Number, Weapon;
        uint32_t Count;
        int32_t Docking;
        Vec3 Position;
        std::vector<uint16_t> Devices;
    };
    std::vector<CraftSeen> crafts;
    for (TShot* s = bay->Shots.First; s; s = s->Next) {
        ASSERT_NE(s->Body, nullptr);
        CraftSeen c{
            NetNumber(s->Body), NetNumber(bay), s->Count, s->Body->State.Docking, s->Body->UShipPtr->Position, {}};
        for (TDevice* d = s->Body->Devices.First; d; d = d->Next)
            c.Devices.push_back(NetNumber(d));
        crafts.push_back(c);
    }
    ASSERT_EQ(crafts.size(), 3u);
    server.reset();

    FakeSession client(false);
    GNetBase session;
    // Runs once for each way of joining, and the trace tells which one failed. An ASSERT in here
    // leaves only the lambda, so the rest of the test still runs. Positions are not compared here:
    // the replayed client never steps its simulation, so its crafts' places are only checked for
    // the late joiner.
    auto check = [&](const char* how) {
        SCOPED_TRACE(how);
        for (const CraftSeen& seen : crafts) {
            TShip* c = ClientShip(seen.Number);
            ASSERT_NE(c, nullptr);
            ASSERT_NE(c->CarrierShot, nullptr);
            ASSERT_NE(c->CarrierShot->Weapon, nullptr);
            EXPECT_EQ(NetNumber(c->CarrierShot->Weapon), seen.Weapon);
            EXPECT_EQ(c->CarrierShot->Count, seen.Count);
            EXPECT_EQ(c->State.Docking, seen.Docking);
            EXPECT_EQ(c->CraftKind, ShotKind::EndFighter);
            std::vector<uint16_t> devices;
            for (TDevice* d = c->Devices.First; d; d = d->Next)
                devices.push_back(NetNumber(d));
            EXPECT_EQ(devices, seen.Devices);
        }
    };
    // Joined after the launch: the state holds the crafts with their places.
    NewClientBattle();
    ApplyAll(session, after);
    check("joined after");
    for (const CraftSeen& seen : crafts) {
        if (TShip* c = ClientShip(seen.Number)) {
            EXPECT_LT(Vec3Distance(c->UShipPtr->Position, seen.Position), 1e-3f);
        }
    }
    // The same state again makes no second craft.
    for (const SentMessage& m : after) {
        // Unlike a repeated 1061, which ApplyAll accepts without effect, a craft message for a
        // craft that already exists is refused.
        if (m.Type() == 1062) {
            EXPECT_EQ(ApplyReplication(Scene.get(), session, m.Bytes.data(), m.Bytes.size()), ReplicaOutcome::Refused);
        }
    }
    int n = 0;
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
        n += s->CarrierShot ? 1 : 0;
    EXPECT_EQ(n, 3);

    // Joined before: the launches and the docking steps as they came make the same crafts.
    NewClientBattle();
    ApplyAll(session, before);
    // ApplyAll cannot be used for the live traffic, as it demands that whatever is not a command
    // be replication. Each message is offered to the commands, then to replication, and what
    // neither recognises goes to the battle messages. The state in before has to be in place
    // first, since the launches refer to the bay by its number.
    for (const SentMessage& m : live) {
        const uint8_t* b = m.Bytes.data();
        if (ApplyShipCommand(Scene.get(), b, m.Bytes.size(), CommandSender{}) == CommandOutcome::NotCommand &&
            ApplyReplication(Scene.get(), session, b, m.Bytes.size()) == ReplicaOutcome::NotReplication)
            ApplyBattleMessage(Scene.get(), b, m.Bytes.size());
    }
    check("joined before");
}

TEST_F(Replication, MalformedReplicationIsRefusedWithoutEffect)
{
    FakeSession client(false);
    GNetBase session;
    TShip* c = ModelessShip(NewUShip(1, 0, true));
    const uint16_t n = NetNumber(c);
    // Puts a four-byte header in front of the content: the type, then the object's number, each
    // with the low byte first. Type 1061 for object 0x0555 becomes 25 04 55 05.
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
    // A jump-in of count ships, the first an unknown one.
    auto jumpIn = [&](uint8_t count) {
        std::vector<uint8_t> m(75, 0);
        m[0] = uint8_t(1080 & 0xFF);
        m[1] = uint8_t(1080 >> 8);
        m[26] = count;
        m[27] = 0x77;
        return m;
    };
    // The ship's own full motion state with one byte (or float) spoiled.
    JoinServer server;
    SendShipMotion(c, 0);
    TacticalNet = &client;
    EXPECT_EQ(server.Sent.size(), 1u);
    const std::vector<uint8_t> motion = server.Sent.empty() ? std::vector<uint8_t>{} : server.Sent[0].Bytes;
    // Without a byte argument a float is overwritten: -1 for the duration at offset 64, infinity
    // anywhere else. With one, a single byte is set, as for the moving flag at offset 72. If the
    // capture is too short for the offset, the message comes back unchanged instead of being
    // written past its end.
    auto badMotion = [&](size_t at, int byte = -1) {
        std::vector<uint8_t> m = motion;
        if (m.size() < at + 4)
            return m;
        if (byte >= 0) {
            m[at] = uint8_t(byte);
        } else {
            const float bad = at == 16 + 48 ? -1.0f : std::numeric_limits<float>::infinity();
            std::memcpy(m.data() + at, &bad, 4);
        }
        return m;
    };
    auto rangeMode = [&](uint8_t mode) {
        std::vector<uint8_t> rest(20, 0);
        rest[0] = mode;
        return rest;
    };
    // The flag is a valid 1 here, so the rate is what has to cause the refusal. The part helper
    // does the same for its flag: the name is a single 'a' followed by zeros, so it ends properly.
    auto turn = [&](float rate) {
        std::vector<uint8_t> rest(17, 0);
        rest[0] = 1;
        std::memcpy(rest.data() + 1, &rate, 4);
        return rest;
    };
    auto drift = [&](uint8_t flag) {
        std::vector<uint8_t> rest(25, 0);
        rest[0] = flag;
        return rest;
    };
    auto part = [](uint8_t flag) {
        std::vector<uint8_t> rest(52, 0);
        rest[0] = 'a';
        rest[51] = flag;
        return rest;
    };
    std::vector<uint8_t> craft(37, 0);
    craft[0] = 0x99;  // the craft's number
    // The content is filled with 'x', so after byte 10 no zero follows that could end a name.
    std::vector<uint8_t> unnamed = message(1061, std::vector<uint8_t>(61, 'x'), 0x0555);
    unnamed[8] = 255;
    unnamed[9] = 1;
    unnamed[10] = 0;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Message;
    };
    // Each entry aims at one check. Examples of the numbers: 0F 27 is device type 9999, 66 06 is
    // the new device's number 0x0666, and 77 77 names an object that does not exist. The jump-in
    // of 17 exceeds the 16 places of the message. In the 1088 case the new device would take the
    // ship's own number.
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
        {"waiting ship: short", message(1060, std::vector<uint8_t>(59, 0), 0x0555)},
        {"jump in: 17 ships", jumpIn(17)},
        {"jump in: none", jumpIn(0)},
        {"jump in: only unknown ships", jumpIn(1)},
        {"device installed: a number already taken", message(1088, {0, 1, 0, uint8_t(n), uint8_t(n >> 8)}, n)},
        {"motion: not a number", badMotion(16 + 4)},
        {"motion: moving flag 2", badMotion(16 + 56, 2)},
        {"motion: negative duration", badMotion(16 + 48)},
        {"motion: short", message(1211, std::vector<uint8_t>(100, 0), n)},
        {"order 12", message(1123, {12, 2, 0, 0, 0, 0, 0, 0, 3}, n)},
        {"order: a target that does not exist", message(1123, {0, 2, 0, 0, 0, 0, 0x77, 0x77, 3}, n)},
        {"order: point mode as a ship order", message(1123, {0, 5, 0, 0, 0, 0, 0, 0, 3}, n)},
        {"territory order of mode 2",
         message(1125, std::vector<uint8_t>{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, n)},
        {"range behaviour 7", message(1200, rangeMode(7), n)},
        {"turn flag 2", message(1220, std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, n)},
        {"turn: negative rate", message(1220, turn(-1.0f), n)},
        {"drifting 2", message(1120, drift(2), n)},
        {"jink phase 3", message(1201, std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, n)},
        {"model part: name without its end", message(1082, std::vector<uint8_t>(52, 'p'), n)},
        {"model part: flag 2", message(1082, part(2), n)},
        {"reveal to race 70", message(1228, {70}, n)},
        {"attach: a guide the other ship does not have", message(1290, {uint8_t(n), uint8_t(n >> 8), 40}, n)},
        {"dock out: an unknown carrier", message(1350, {0x77, 0x77, 0}, n)},
        {"squadron warning: a ship, not a weapon", message(1174, {}, n)},
        {"craft: short", message(1062, {}, n)},
        {"craft: an unknown weapon", message(1062, craft, 0x7777)},
        {"craft: a weapon that is a ship", message(1062, craft, n)},
    };
    // The expected answer is Refused, not NotReplication: the type must be recognised and its
    // content rejected. All cases run against the same battle, so a partial effect of any of them
    // is still there for the state checks after the loop.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(ApplyReplication(Scene.get(), session, k.Message.data(), k.Message.size()), ReplicaOutcome::Refused);
    }
    // A movement order past the count of an empty list sets the count to its index + 1; the orders
    // before it, which this copy never received, stay empty.
    {
        // The first byte is the index 3 and the second the mode 2, so the count becomes 4. The
        // target number is 0, which is accepted as no target, whereas the unknown 0x7777 in the
        // table is refused. The list is emptied again afterwards.
        const auto past = message(1123, {3, 2, 0, 0, 0, 0, 0, 0, 3}, n);
        ASSERT_EQ(ApplyReplication(Scene.get(), session, past.data(), past.size()), ReplicaOutcome::Applied);
        EXPECT_EQ(c->State.ClosingCount, 4);
        EXPECT_EQ(c->State.Closings[0].Mode, 0);
        EXPECT_EQ(c->State.Closings[3].Mode, 2);
        for (ClosingRule& r : c->State.Closings)
            r = ClosingRule{};
        c->State.ClosingCount = 0;
    }
    EXPECT_EQ(Scene->ActiveShips.First, c);
    EXPECT_EQ(c->ListNext, nullptr);
    EXPECT_EQ(c->UShipPtr->HullDamage, 0.0f);
    EXPECT_EQ(c->UShipPtr->Behaviour, 0);
    // 0x0666 is the number that the two refused device messages tried to hand out, so finding
    // nothing under it shows that no device was made.
    EXPECT_EQ(SceneObjectByNet(Scene.get(), 0x0666), nullptr);
    EXPECT_EQ(c->NetPlayer, nullptr);
    EXPECT_STREQ(c->Name(), "Test");

    // The sound forms: a new name, an owner the session knows, and no owner again.
    std::vector<uint8_t> name(51, 0);
    // Only the seven letters are copied into the 51 zero bytes, so a terminating zero follows the
    // name. That is what the refused rename, filled with 51 letters, lacked.
    std::memcpy(name.data(), "Halcyon", 7);
    std::vector<uint8_t> m = message(1076, name, n);
    EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
    EXPECT_STREQ(c->Name(), "Halcyon");
    // The owner is a player of the session, in a team.
    GTacticalLink link(session);
    TacticalNet = &link;
    session.Block.Game.Teams[1].Number = 1;
    // These are the same four owner bytes that were refused above: 09 00 00 4B is 0x4B000009. The
    // message is accepted now because a slot holds that player and the link lets the battle look
    // it up in the session. An owner of 0 then clears the pointer again.
    session.Block.Slots[3].PlayerId = 0x4B000009u;
    session.Block.Slots[3].Team = 1;
    m = message(1077, {9, 0, 0, 0x4B}, n);
    EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
    EXPECT_EQ(c->NetPlayer, &session.Block.Slots[3]);
    m = message(1077, {0, 0, 0, 0}, n);
    EXPECT_EQ(ApplyReplication(Scene.get(), session, m.data(), m.size()), ReplicaOutcome::Applied);
    EXPECT_EQ(c->NetPlayer, nullptr);
    // The link is a local declared after the client session, so it is destroyed first. Pointing
    // TacticalNet back at the client keeps it from referring to a dead link during the cleanup.
    TacticalNet = &client;
}

}  // namespace
