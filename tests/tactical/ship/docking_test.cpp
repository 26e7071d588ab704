// Docking on a small scene: guides handed out past hull shields and at random among the free ones,
// the docked stages, leaving a dock, opening the docks and the messages a server sends for them.
#include <algorithm>

#include "../fake_session.h"
#include "../tactical_fixture.h"
#include "basic/math/random.h"
#include "tactical/device/tshot.h"

namespace {

class TacDocking : public TacticalTest {
protected:
    TacDocking()
    {
        SeedRandom(11);
        RaceAI(0, RelationHostile);
        RaceAI(2, RelationHostile);
        Station = ModelessShip(NewUShip(1, 0));
        for (int i = 0; i < 3; ++i)
            Station->AddAttachPoint(GuideDock, {0, 0, float(i)}, {0, 100, float(i)});
        Station->AddAttachPoint(GuideBreach, {10, 0, 0}, {100, 0, 0});
        Own = ModelessShip(NewUShip(1, 0));
        Enemy = ModelessShip(NewUShip(1, 2));
    }
    void FreeGuides()
    {
        for (int i = 0; i < Station->GuideCount; ++i)
            Station->Guides[i].Ship = nullptr;
    }

    TShip* Station = nullptr;
    TShip* Own = nullptr;
    TShip* Enemy = nullptr;
};

TEST_F(TacDocking, GuidesAreHandedOutPastHullShieldsOnly)
{
    struct Case {
        const char* what;
        bool shieldUp;
        bool ownShip;
        int32_t kind;
        bool gets;
    } cases[] = {
        {"no shield, enemy, dock", false, false, GuideDock, true},
        {"no shield, enemy, breach", false, false, GuideBreach, true},
        {"no shield, kind 2", false, true, 2, false},
        {"hull shield, enemy, breach", true, false, GuideBreach, false},
        {"hull shield, own race, dock", true, true, GuideDock, true},
        {"hull shield, kind 2, no guide of that type", true, true, 2, false},
    };
    for (const Case& c : cases) {
        FreeGuides();
        Station->ShieldUp = c.shieldUp;
        Station->ShieldCollapsed = 0;
        TShip* ship = c.ownShip ? Own : Enemy;
        ShipGuide* g = Station->TakeGuide(ship, c.kind);
        EXPECT_EQ(g != nullptr, c.gets) << c.what;
        if (g) {
            EXPECT_EQ(g->Ship, ship) << c.what;
            EXPECT_EQ(g->Type, c.kind) << c.what;
        }
    }
}

// Docking without a given guide takes what the target hands out: its own side's ships and transport
// boats a dock, a craft of a squadron or a foreign ship a breach point, a drain craft a shield point
// (only past a raised hull shield); nothing when no such guide is free.
TEST_F(TacDocking, AShipDockingWithoutAGuideTakesTheKindItIsHandedOut)
{
    Station->AddAttachPoint(GuideShield, {0, 0, 50}, {0, 0, 80});
    TShot carrierLink;
    struct Case {
        const char* what;
        bool own;
        int32_t craftKind;
        bool shieldUp;
        int32_t kind;  // -1: none handed out
    } cases[] = {
        {"an own ship", true, 0, false, GuideDock},
        {"an enemy", false, 0, false, GuideBreach},
        {"an own transport boat", true, 6, false, GuideDock},
        {"an own fighter", true, 5, false, GuideBreach},
        {"a drain craft at a hull shield", false, 8, true, GuideShield},
        {"a drain craft without a hull shield", false, 8, false, -1},
        {"an enemy at a hull shield", false, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeGuides();
        TShip* ship = c.own ? Own : Enemy;
        ship->LeaveDock();
        ship->Enabled = true;
        ship->CraftKind = c.craftKind;
        ship->CarrierShot = c.craftKind != 0 ? &carrierLink : nullptr;
        Station->ShieldUp = c.shieldUp;
        Station->ShieldCollapsed = 0;
        ship->AttachToPoint(Station, -1);
        if (c.kind < 0) {
            EXPECT_EQ(ship->State.Docking, 0);
            continue;
        }
        ASSERT_EQ(ship->State.Docking, 1);
        EXPECT_EQ(Station->Guides[ship->State.DockGuide].Type, c.kind);
        EXPECT_EQ(Station->Guides[ship->State.DockGuide].Ship, ship);
    }
    for (TShip* s : {Own, Enemy}) {
        s->LeaveDock();
        s->CraftKind = 0;
        s->CarrierShot = nullptr;
    }
}

TEST_F(TacDocking, AFreeGuideIsDrawnEvenlyAndAHeldOneNever)
{
    int counts[3] = {};
    for (int i = 0; i < 600; ++i) {
        FreeGuides();
        ShipGuide* g = Station->TakeGuide(Own, GuideDock);
        ASSERT_NE(g, nullptr);
        ++counts[g - Station->Guides];
    }
    for (int c : counts)
        EXPECT_TRUE(c > 150 && c < 250) << c;
    FreeGuides();
    Station->Guides[0].Ship = Enemy;
    Station->Guides[2].Ship = Enemy;
    for (int i = 0; i < 20; ++i) {
        Station->Guides[1].Ship = nullptr;
        EXPECT_EQ(Station->TakeGuide(Own, GuideDock), &Station->Guides[1]);
    }
    EXPECT_EQ(Station->TakeGuide(Own, GuideDock), nullptr) << "all held";
}

TEST_F(TacDocking, DockedStagesLeavingAndOpeningTheDocks)
{
    struct Case {
        int32_t craftKind, stage;
        bool docked;
    } cases[] = {{0, 1, false}, {0, 2, true}, {0, 4, true}, {0, 5, true}, {8, 4, false}, {8, 5, true}, {8, 1, false}};
    for (const Case& c : cases) {
        Own->CraftKind = c.craftKind;
        Own->State.Docking = c.stage;
        EXPECT_EQ(Own->IsDocked(), c.docked) << c.craftKind << " " << c.stage;
    }
    Own->CraftKind = 0;
    Own->State.Docking = 0;

    FakeSession net(true);
    EXPECT_FALSE(Own->Undock()) << "nothing to leave";
    EXPECT_TRUE(net.Sent.empty());

    // Leaving while approaching frees the guide and the target, the model stays where it is.
    Own->Enabled = true;
    Own->AttachToPoint(Station, 1);
    ASSERT_EQ(Own->State.Docking, 1);
    EXPECT_EQ(Station->Guides[1].Ship, Own);
    Own->SetPosition({5, 5, 5}, {});
    net.Sent.clear();
    EXPECT_TRUE(Own->Undock());
    EXPECT_EQ(Station->Guides[1].Ship, nullptr);
    EXPECT_EQ(Own->State.DockTarget, nullptr);
    EXPECT_EQ(Own->Position(), (Vec3{5, 5, 5}));
    ASSERT_EQ(net.Sent.size(), 1u);
    EXPECT_EQ(net.Sent[0].Type(), 1370);

    // The guide's ship is sent off the guide.
    Own->AttachToPoint(Station, 0);
    net.Sent.clear();
    Station->UndockFromPoint(&Station->Guides[0]);
    EXPECT_EQ(Own->State.Docking, 0);
    EXPECT_EQ(net.Sent.size(), 1u);
    Station->UndockFromPoint(&Station->Guides[0]);  // nobody there
    EXPECT_EQ(net.Sent.size(), 1u);

    // Opening the docks: every dock guide, no breach guide, one message.
    net.Sent.clear();
    Station->ShowAttachPointEffects();
    for (int i = 0; i < Station->GuideCount; ++i)
        EXPECT_EQ(Station->Guides[i].Open, Station->Guides[i].Type == GuideDock ? 1 : 0) << i;
    ASSERT_EQ(net.Sent.size(), 1u);
    EXPECT_EQ(net.Sent[0].Type(), 1191);

    // A boarding craft breaches: the guide is marked and the target's boarding timers start.
    Enemy->CraftKind = 4;
    Enemy->State.DockTarget = Station;
    Enemy->State.DockGuide = 3;
    Enemy->State.Docking = 3;
    Enemy->PlayDockEffect();
    EXPECT_EQ(Station->Guides[3].Breached, 1);
    EXPECT_EQ(Station->CommandoBattleTime, U->Crew.CommandoBattlePeriod);
    Enemy->State.DockGuide = 30;  // a saved index beyond the guides
    Enemy->PlayDockEffect();
    Enemy->MoveToDockInner();
    EXPECT_EQ(Enemy->State.Docking, 3);
}

}  // namespace

namespace {

// Clearing a ship's CLOSING orders: nothing happens or is sent without orders, even on a server; a
// server clears and tells every player; a client's own request goes to the server and waits for its
// answer; a client applies the server's message.
TEST_F(TacDocking, ResettingTheOrdersIsReplicated)
{
    auto give = [&] {
        Own->State.ClosingCount = 2;
        Own->State.Closings[0].Mode = 3;
        Own->State.Closings[1].Mode = 5;
    };
    {
        FakeSession server(true);
        Own->State.ClosingCount = 0;
        EXPECT_FALSE(Own->ResetMotion(false));
        EXPECT_TRUE(server.Sent.empty());
        give();
        EXPECT_TRUE(Own->ResetMotion(false));
        EXPECT_EQ(Own->State.ClosingCount, 0);
        EXPECT_EQ(Own->State.Closings[1].Mode, 0);
        ASSERT_EQ(server.Sent.size(), 1u);
        EXPECT_EQ(server.Sent[0].Player, 0u);
        EXPECT_EQ(server.Sent[0].Bytes.size(), 4u);
    }
    {
        FakeSession client(false);
        give();
        EXPECT_TRUE(Own->ResetMotion(true));
        EXPECT_EQ(Own->State.ClosingCount, 2) << "kept until the server answers";
        ASSERT_EQ(client.Sent.size(), 1u);
        EXPECT_EQ(client.Sent[0].Player, ToServer);
        client.Sent.clear();
        EXPECT_TRUE(Own->ResetMotion(false)) << "the server's message";
        EXPECT_EQ(Own->State.ClosingCount, 0);
        EXPECT_TRUE(client.Sent.empty());
    }
}

}  // namespace
