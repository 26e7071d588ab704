// The server's ship requests against a battle scene with the data set's ships: adding ships and the
// refusals, leaving with and without refund, buying and selling devices, the jump-in, and the
// request messages checked against the player who sent them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "game/network/server.h"
#include "support/loopback_server.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/ship.h"

namespace {

constexpr uint32_t VelaId = 0x101;
constexpr uint32_t OrenId = 0x102;
constexpr int32_t SkiffType = 4;  // class 4 with a pulse lance, its lance cell and a drive: 40 + 40 + 10 + 30
constexpr int32_t SkiffValue = 120;
constexpr int32_t LancerType = 1;
constexpr int32_t BastionType = 3;
constexpr int32_t Reactor = 30;  // 20, support; the lancer has one free slot that takes it
constexpr int32_t ShardLauncher = 3;  // a weapon carrying 24 against the bastion's limit of 12

class ShipRequestTest : public FleetTest {
public:  // the cases' set-up steps reach the helpers through a reference
    void SetUp() override
    {
        Saved = Settings;
        ulvax::test::UseLoopbackHostSettings();
        NetFlow = NetFlowHooks{};
        NetFlow.BattleScene = [this]() -> TScene* { return InBattle ? Scene.get() : nullptr; };
        Server = std::make_unique<GServer>();
        ASSERT_TRUE(ulvax::test::StartLoopbackServer(*Server,
                                                     (ulvax::test::ScratchDir("ship_requests") / "bans.dat").string()));

        GameDesc& g = Server->Block.Game;
        g.GameState = GameRunning;
        g.JumpInTime = 100.0f;
        TeamDesc& t = g.Teams[1];
        t.Number = 1;
        t.Race = 1;
        t.MaxShips = 8;
        t.ShipTypeCount = 3;
        t.ShipTypes[0] = SkiffType;
        t.ShipTypes[1] = LancerType;
        t.ShipTypes[2] = BastionType;
        t.AvailShipValue = 1000;
        t.JumpOutEnabled = 1;
        t.JumpedShipValueRet = 0.5f;
        t.DestroyedShipValueRet = 0.25f;
        t.DevTypeStock[Reactor] = 2;
        t.DevTypeStock[ShardLauncher] = 1;
        t.SpawnMinRadius = 100.0f;
        t.SpawnMaxRadius = 200.0f;
        for (float& f : t.SpawnFacing)
            f = DefaultSpawnFacing;
        AddPlayer(0, VelaId, "Vela-Tor 9");
        AddPlayer(1, OrenId, "Oren");
    }
    void TearDown() override
    {
        // The ships go before the session their player records belong to.
        Scene.reset();
        Server.reset();
        NetFlow = NetFlowHooks{};
        Settings = Saved;
    }

    void AddPlayer(int index, uint32_t id, const char* name)
    {
        PlayerSlot& s = Server->Block.Slots[index];
        s.PlayerId = id;
        SetField(s.Name, name);
        s.State = SlotConnected;
        s.Team = 1;
        s.Race = 1;
    }
    PlayerSlot& Slot(uint32_t id) { return *Server->FindPlayer(id); }
    int32_t& Budget() { return Server->Block.Game.Teams[1].AvailShipValue; }
    TeamDesc& Team() { return Server->Block.Game.Teams[1]; }

    int Count(const ShipList& list)
    {
        int n = 0;
        for (TShip* s = list.First; s; s = s->ListNext)
            n += !s->MarkedForDeletion;
        return n;
    }
    // The player's newest ship waiting outside the battle.
    TShip* Waiting(uint32_t id)
    {
        TShip* found = nullptr;
        for (TShip* s = Scene->ParkedShips.First; s; s = s->ListNext)
            if (s->NetPlayer && s->NetPlayer->PlayerId == id && !s->MarkedForDeletion)
                found = s;
        return found;
    }
    static std::vector<TDevice*> Devices(TShip* ship)
    {
        std::vector<TDevice*> all;
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            all.push_back(d);
        return all;
    }
    // The ship's device that is not among those it had before, or none.
    static TDevice* Added(TShip* ship, const std::vector<TDevice*>& before)
    {
        for (TDevice* d : Devices(ship))
            if (std::find(before.begin(), before.end(), d) == before.end())
                return d;
        return nullptr;
    }
    void Request(uint32_t sender, const MessageWriter& w) { Server->OnAppMessage(sender, false, w.Data(), w.Size()); }

    SettingsRecord Saved{};
    std::unique_ptr<GServer> Server;
    bool InBattle = true;
};

TEST_F(ShipRequestTest, AddedShipsWaitOutsideTheBattleUnderThePlayersNameAndCostTheirValue)
{
    EXPECT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    EXPECT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    EXPECT_EQ(Count(Scene->ActiveShips), 0);
    ASSERT_EQ(Count(Scene->ParkedShips), 2);
    std::vector<std::string> names;
    for (TShip* s = Scene->ParkedShips.First; s; s = s->ListNext) {
        names.push_back(s->UShipPtr->EntityName.Key);
        EXPECT_EQ(s->NetPlayer, &Slot(VelaId));
        EXPECT_EQ(s->UShipPtr->ShipType->Id, SkiffType);
    }
    // Letters and digits of the name, at most eight, then the first free letter.
    EXPECT_EQ(names, (std::vector<std::string>{"VelaTor9.A", "VelaTor9.B"}));
    EXPECT_EQ(Budget(), 1000 - 2 * SkiffValue);
}

TEST_F(ShipRequestTest, RefusedAddsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(ShipRequestTest&)> setUp;
        uint32_t player;
        int index;
        int code;
    };
    const Case cases[] = {
        {"no battle", [](ShipRequestTest& t) { t.InBattle = false; }, VelaId, 0, ResultInvalid},
        {"jump-in over", [](ShipRequestTest& t) { t.Server->Block.Game.JumpInTime = 0.0f; }, VelaId, 0,
         ResultJumpInOver},
        {"unknown player", [](ShipRequestTest&) {}, 0x999, 0, ResultInvalid},
        {"no team", [](ShipRequestTest& t) { t.Slot(VelaId).Team = 0; }, VelaId, 0, ResultInvalid},
        {"dead", [](ShipRequestTest& t) { t.Slot(VelaId).State = SlotDead; }, VelaId, 0, ResultDead},
        {"team refuses ships", [](ShipRequestTest& t) { t.Team().RefuseShips = 1; }, VelaId, 0, ResultShipsRefused},
        {"team's ships full",
         [](ShipRequestTest& t) {
             t.Team().MaxShips = 1;
             EXPECT_EQ(t.Server->HandleAddShip(OrenId, 0), ResultDone);
         },
         VelaId, 0, ResultTooManyShips},
        {"player's ships full",
         [](ShipRequestTest& t) {
             t.Team().MaxShipsPerPlayer = 1;
             EXPECT_EQ(t.Server->HandleAddShip(VelaId, 0), ResultDone);
         },
         VelaId, 0, ResultPlayerShips},
        {"index past the team's types", [](ShipRequestTest&) {}, VelaId, 3, ResultInvalid},
        {"index past the table", [](ShipRequestTest&) {}, VelaId, 65535, ResultInvalid},
        {"negative index", [](ShipRequestTest&) {}, VelaId, -1, ResultInvalid},
        {"budget too small", [](ShipRequestTest& t) { t.Budget() = SkiffValue - 1; }, VelaId, 0, ResultNoValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionBlock saved = Server->Block;
        c.setUp(*this);
        const int ships = Count(Scene->ParkedShips);
        const int32_t budget = Budget();
        EXPECT_EQ(Server->HandleAddShip(c.player, c.index), c.code);
        EXPECT_EQ(Count(Scene->ParkedShips), ships);
        EXPECT_EQ(Budget(), budget);
        // Back to the start for the next case: no ships, the session as it was.
        while (Scene->ParkedShips.First)
            Scene->DeleteShip(Scene->ParkedShips.First);
        Server->Block = saved;
        InBattle = true;
    }
}

TEST_F(ShipRequestTest, LeavingRefundsByWhereTheShipIsAndWhatItCost)
{
    // Waiting outside: the whole value comes back.
    ASSERT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    EXPECT_EQ(Server->ShipLeaves(Waiting(VelaId), false, false), ResultDone);
    EXPECT_EQ(Budget(), 1000);
    EXPECT_EQ(Waiting(VelaId), nullptr);

    // Bought while the budget sat near its floor: the price was cut to the floor, nothing comes back.
    Team().MinShipValue = 950;
    ASSERT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    EXPECT_EQ(Budget(), 950);
    EXPECT_EQ(Server->ShipLeaves(Waiting(VelaId), false, false), ResultDone);
    EXPECT_EQ(Budget(), 950);
    Team().MinShipValue = 0;

    // In the battle: jumping out is refused while the team forbids it, unless forced; a jump pays back
    // the team's share and costs gain.
    ASSERT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    TShip* ship = Waiting(VelaId);
    ASSERT_TRUE(Server->SpawnPlayerShips(VelaId));
    EXPECT_FALSE(ship->Preloaded);
    EXPECT_EQ(Slot(VelaId).State, SlotInBattle);
    Team().JumpOutEnabled = 0;
    EXPECT_EQ(Server->ShipLeaves(ship, false, false), ResultNoJumpOut);
    EXPECT_EQ(ship->NetPlayer, &Slot(VelaId));
    const int32_t before = Budget();
    EXPECT_EQ(Server->ShipLeaves(ship, true, false), ResultDone);
    EXPECT_EQ(Budget(), before + SkiffValue / 2);
    EXPECT_EQ(ship->NetPlayer, nullptr);
    EXPECT_FLOAT_EQ(Slot(VelaId).Gain, -180.0f / 150.0f);
}

TEST_F(ShipRequestTest, ShipsJumpInWithTheirReactorsRunning)
{
    // Waiting outside the battle switches a ship's devices off; once in the battle its reactor (on by
    // default) and its other devices that are on by default run again, and the reactor feeds the weapons.
    ASSERT_EQ(Server->HandleAddShip(VelaId, 1), ResultDone);  // a lancer with its reactor and dynamo
    TShip* lancer = Waiting(VelaId);
    ASSERT_NE(lancer, nullptr);
    ASSERT_TRUE(Server->SpawnPlayerShips(VelaId));
    int reactors = 0;
    for (TDevice* d : Devices(lancer)) {
        SCOPED_TRACE(d->Type()->Key);
        if (d->Type()->Id == Reactor)
            ++reactors;
        if (d->Type()->DefActive || d->Type()->Automatic) {
            EXPECT_TRUE(d->IsActive());
        }
    }
    EXPECT_EQ(reactors, 1);
    Scene->Update(1.0f);
    EXPECT_GT(lancer->Energy.GroupOutput[1], 0.0f) << "the weapons' group has power";
}

TEST_F(ShipRequestTest, ADeadPlayersShipsLeaveTheBattleAndThoseWaitingGo)
{
    ASSERT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    TShip* fighting = Waiting(VelaId);
    ASSERT_TRUE(Server->SpawnPlayerShips(VelaId));
    ASSERT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    TShip* waiting = Waiting(VelaId);
    ASSERT_TRUE(fighting && waiting);
    Team().JumpOutEnabled = 0;  // a dead player's ships leave whatever the team allows

    EXPECT_FALSE(Server->SetPlayerDead(0));
    EXPECT_FALSE(Server->SetPlayerDead(0x7777u));
    ASSERT_TRUE(Server->SetPlayerDead(VelaId));
    EXPECT_EQ(Slot(VelaId).State, SlotDead);
    EXPECT_EQ(fighting->NetPlayer, nullptr);
    EXPECT_EQ(waiting->NetPlayer, nullptr);
    EXPECT_TRUE(waiting->MarkedForDeletion);
}

TEST_F(ShipRequestTest, AShipDestroyedInTheBattlePaysBackTheTeamsShare)
{
    ASSERT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);
    TShip* ship = Waiting(VelaId);
    ASSERT_TRUE(Server->SpawnPlayerShips(VelaId));
    const int32_t before = Budget();
    // Destroyed: the scene deletes it at the end of its step and the session pays the team's share.
    ship->DelEvent = 5;
    ship->MarkedForDeletion = 1;
    Scene->Step(0.0f, 0.0f);
    EXPECT_EQ(Count(Scene->ActiveShips), 0);
    EXPECT_EQ(Budget(), before + int32_t(SkiffValue * 0.25f));
    EXPECT_FLOAT_EQ(Slot(VelaId).Gain, 0.0f) << "only a jump costs gain";
}

TEST_F(ShipRequestTest, DevicesAreBoughtAndSoldOnlyBeforeTheShipJumpsIn)
{
    ASSERT_EQ(Server->HandleAddShip(VelaId, 1), ResultDone);  // a lancer
    TShip* lancer = Waiting(VelaId);
    const int32_t budget = Budget();
    const std::vector<TDevice*> fitted = Devices(lancer);
    EXPECT_EQ(Server->HandleBuyDevice(lancer, Reactor, 0), ResultDone);
    TDevice* reactor = Added(lancer, fitted);
    ASSERT_NE(reactor, nullptr);
    EXPECT_EQ(reactor->Type()->Id, Reactor);
    EXPECT_EQ(Team().DevTypeStock[Reactor], 1);
    EXPECT_EQ(Budget(), budget - 20);
    EXPECT_EQ(Server->HandleSellDevice(reactor), ResultDone);
    EXPECT_EQ(Devices(lancer), fitted);
    EXPECT_EQ(Team().DevTypeStock[Reactor], 2);
    EXPECT_EQ(Budget(), budget);

    struct Case {
        const char* name;
        std::function<void(ShipRequestTest&)> setUp;
        int32_t type;
        uint32_t slot;
        int code;
    };
    const Case refusals[] = {
        {"no battle", [](ShipRequestTest& t) { t.InBattle = false; }, Reactor, 0, ResultInvalid},
        {"occupied slot", [](ShipRequestTest&) {}, Reactor, 1, ResultInvalid},
        {"dead", [](ShipRequestTest& t) { t.Slot(VelaId).State = SlotDead; }, Reactor, 0, ResultDead},
        {"out of stock", [](ShipRequestTest& t) { t.Team().DevTypeStock[Reactor] = 0; }, Reactor, 0, ResultOutOfStock},
        {"budget above the floor too small", [](ShipRequestTest& t) { t.Team().MinShipValue = t.Budget() - 19; },
         Reactor, 0, ResultNoValue},
        {"no such device type", [](ShipRequestTest&) {}, 499, 0, ResultInvalid},
        {"device type past the table", [](ShipRequestTest&) {}, 60000, 0, ResultInvalid},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        const TeamDesc saved = Team();
        const PlayerSlot savedSlot = Slot(VelaId);
        c.setUp(*this);
        const int32_t before = Budget();
        EXPECT_EQ(Server->HandleBuyDevice(lancer, c.type, c.slot), c.code);
        EXPECT_EQ(Budget(), before);
        EXPECT_EQ(Devices(lancer), fitted);
        static_cast<TeamDesc&>(Team()) = saved;
        Slot(VelaId) = savedSlot;
        InBattle = true;
    }

    // A weapon whose load would pass the class's limit.
    Budget() = 5000;
    ASSERT_EQ(Server->HandleAddShip(VelaId, 2), ResultDone);
    TShip* bastion = Waiting(VelaId);
    EXPECT_EQ(Server->HandleBuyDevice(bastion, ShardLauncher, 0), ResultNoValue);

    // Once in the battle nothing is bought or sold.
    ASSERT_TRUE(Server->SpawnPlayerShips(VelaId));
    EXPECT_EQ(Server->HandleBuyDevice(lancer, Reactor, 0), ResultInBattle);
    EXPECT_EQ(Server->HandleSellDevice(lancer->Devices.First), ResultInBattle);
}

TEST_F(ShipRequestTest, RequestMessagesActOnlyForTheSendersOwnShips)
{
    auto add = [](uint32_t forPlayer, uint16_t index, uint32_t requester) {
        MessageWriter w(2011);
        w.U32(forPlayer).U16(index).U32(requester);
        return w;
    };
    Request(VelaId, add(VelaId, 1, VelaId));
    TShip* lancer = Waiting(VelaId);
    ASSERT_NE(lancer, nullptr);
    // Ships for another player, or requests in another's name, are not made.
    Request(OrenId, add(VelaId, 0, OrenId));
    Request(OrenId, add(OrenId, 0, VelaId));
    EXPECT_EQ(Waiting(OrenId), nullptr);
    EXPECT_EQ(Count(Scene->ParkedShips), 1);

    const std::vector<TDevice*> fitted = Devices(lancer);
    MessageWriter buy(2015);
    buy.U16(NetNumber(lancer)).U16(Reactor).U8(0).U32(OrenId);
    Request(OrenId, buy);
    EXPECT_EQ(Devices(lancer), fitted);
    MessageWriter ownBuy(2015);
    ownBuy.U16(NetNumber(lancer)).U16(Reactor).U8(0).U32(VelaId);
    Request(VelaId, ownBuy);
    TDevice* reactor = Added(lancer, fitted);
    ASSERT_NE(reactor, nullptr);

    MessageWriter sell(2016);
    sell.U16(NetNumber(reactor)).U32(OrenId);
    Request(OrenId, sell);
    EXPECT_EQ(Added(lancer, fitted), reactor);
    MessageWriter remove(2012);
    remove.U32(OrenId).U16(NetNumber(lancer)).U32(OrenId);
    Request(OrenId, remove);
    EXPECT_EQ(Waiting(VelaId), lancer);

    // A short request is malformed and does nothing.
    MessageWriter shortAdd(2011);
    shortAdd.U32(VelaId).U16(0);
    Request(VelaId, shortAdd);
    EXPECT_EQ(Count(Scene->ParkedShips), 1);

    MessageWriter jump(2018);
    jump.U32(VelaId);
    Request(VelaId, jump);
    EXPECT_EQ(Count(Scene->ParkedShips), 0);
    EXPECT_EQ(Count(Scene->ActiveShips), 1);
    EXPECT_EQ(Slot(VelaId).State, SlotInBattle);
}

// Orders that name a ship or a device no longer in the battle (an order that crossed its ship's end on
// the wire) change nothing and cost the player no strike: his first one leaves a line in the log, and
// then every tenfold count, each player counted on his own.
TEST_F(ShipRequestTest, OrdersNamingWhatLeftTheBattleAreRefusedInTheLogWithoutAStrike)
{
    ASSERT_EQ(Server->HandleAddShip(VelaId, 1), ResultDone);  // a lancer
    TShip* lancer = Waiting(VelaId);
    ASSERT_EQ(Server->HandleAddShip(VelaId, 0), ResultDone);  // a skiff
    TShip* skiff = Waiting(VelaId);
    ASSERT_TRUE(lancer && skiff && lancer != skiff);
    ASSERT_TRUE(Server->SpawnPlayerShips(VelaId));
    auto weaponOf = [](TShip* ship) -> TDevice* {
        for (TDevice* d = ship->Devices.First; d; d = d->Next)
            if (d->AsWeapon())
                return d;
        return nullptr;
    };
    ASSERT_TRUE(weaponOf(lancer) && weaponOf(skiff));
    const uint16_t lancerNumber = NetNumber(lancer), lancerWeapon = NetNumber(weaponOf(lancer));
    const uint16_t skiffNumber = NetNumber(skiff), skiffWeapon = NetNumber(weaponOf(skiff));
    // The skiff is destroyed: the scene deletes it, and its numbers name nothing any more.
    skiff->DelEvent = 5;
    skiff->MarkedForDeletion = 1;
    Scene->Step(0.0f, 0.0f);
    ASSERT_EQ(SceneObjectByNet(Scene.get(), skiffNumber), nullptr);
    ASSERT_EQ(SceneObjectByNet(Scene.get(), skiffWeapon), nullptr);

    const std::string logPath = (ulvax::test::ScratchDir("ship_requests") / "orders.log").string();
    std::remove(logPath.c_str());
    LogSetPath(logPath.c_str());
    LogEnabled = true;
    auto logLines = [&](const std::string& text) {
        std::ifstream in(logPath);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find(text) != std::string::npos;
        return n;
    };

    // Each kind of order that names an object: the skiff itself, the skiff as the lancer's target and
    // the skiff's weapon, twice over: ten orders.
    MessageWriter speed(3020), stop(3050), close(3030), aim(3090), weapon(3060);
    speed.U16(skiffNumber).F32(0.5f);
    stop.U16(skiffNumber);
    close.U16(lancerNumber).U16(skiffNumber).U8(2).U8(2);
    aim.U16(lancerWeapon).U16(skiffNumber);
    weapon.U16(skiffWeapon).U8(0);
    for (int round = 0; round < 2; ++round)
        for (const MessageWriter* order : {&speed, &stop, &close, &aim, &weapon})
            Request(VelaId, *order);
    LogEnabled = false;
    LogSetPath("");

    const std::string vela = "of player 00000101 refused: it names no object of the battle";
    EXPECT_EQ(logLines(vela), 2);
    EXPECT_EQ(logLines("order 3020 " + vela + " (1 such orders)"), 1);
    EXPECT_EQ(logLines("order 3060 " + vela + " (10 such orders)"), 1);
    EXPECT_EQ(logLines("malformed message"), 0) << "an order for a departed object is no strike";

    // Another player's first such order is logged as his own.
    LogSetPath(logPath.c_str());
    LogEnabled = true;
    MessageWriter orensStop(3050);
    orensStop.U16(skiffNumber);
    Request(OrenId, orensStop);
    Request(OrenId, orensStop);
    LogEnabled = false;
    LogSetPath("");
    EXPECT_EQ(logLines("order 3050 of player 00000102 refused: it names no object of the battle (1 such orders)"), 1);
    EXPECT_EQ(logLines("refused: it names no object"), 3);
}

}  // namespace
