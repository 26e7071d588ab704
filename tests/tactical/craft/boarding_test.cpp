// Boarding parties aboard a ship: the battle rounds against the crew by its security, the fraction of a
// casualty carried between rounds, sabotage of a marked device, parties that do not count, and no
// battle aboard a ship that is not an ordinary one; and a drain craft held on a shield.
#include <vector>

#include "../tactical_fixture.h"
#include "basic/math/random.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/device_type.h"

namespace {

class Boarding : public TacticalTest {
protected:
    Boarding()
    {
        SeedRandom(3);
        RaceAI(0, RelationHostile);
        RaceAI(2, RelationHostile);
        U->Crew.CommandoBattlePeriod = 1.0f;
        U->Crew.CommandoDamage = 40.0f;
        U->Crew.CommandoScanPeriod = 1000.0f;
        Victim = ModelessShip(NewUShip(1, 2, true));
        Victim->AddAttachPoint(GuideBreach, {10, 0, 0}, {100, 0, 0});
        Craft = ModelessShip(NewUShip(21, 0, true));
        Party.WEnd.A = ShotKind::EndBoarding;
        Party.Count = 6;
        Craft->CarrierShot = &Party;
        Craft->CraftKind = ShotKind::EndBoarding;
        ShipGuide& g = Victim->Guides[0];
        g.Ship = Craft;
        g.Breached = 1;
    }
    ~Boarding() override { Craft->CarrierShot = nullptr; }

    // Battle rounds: each energy tick of a period of 1 s is one.
    void Rounds(int n)
    {
        U->EnergySystem.Period = 1.0f;
        for (int i = 0; i < n; ++i) {
            Victim->CommandoBattleTime = 0.0f;
            Victim->UpdateBoarding();
        }
    }

    TShip* Victim = nullptr;
    TShip* Craft = nullptr;
    TShot Party;
};

TEST_F(Boarding, TheCrewFightsThePartyBySecurity)
{
    // Without a secret the attack is u1 + 1, the defence u2 + Security.
    struct Case {
        const char* what;
        float security;
        int rounds;
        uint32_t partyAfter;
        bool craftDestroyed;
    } cases[] = {
        {"a weak crew loses nobody", -5.0f, 10, 6, false},
        {"a strong crew kills two to four in a round", 4.5f, 1, 3, false},
        {"an overwhelming crew wipes the party out", 20.0f, 1, 0, true},
    };
    for (const Case& c : cases) {
        Party.Count = 6;
        Victim->CmdFracDeath = 0.0f;
        Craft->SetDamage(0.0f);
        Victim->Security = c.security;
        Rounds(c.rounds);
        if (c.partyAfter == 3)
            EXPECT_TRUE(Party.Count >= 2 && Party.Count <= 4) << c.what << ": " << Party.Count;
        else
            EXPECT_EQ(Party.Count, c.partyAfter) << c.what;
        EXPECT_EQ(Craft->UShipPtr->HullDamage >= Craft->Class()->HPmax, c.craftDestroyed) << c.what;
    }
}

TEST_F(Boarding, ADefenceJustAboveTheAttackKillsABoarderEveryFewRounds)
{
    // Security 1: x = u2 - u1 lies in (-1, 1); the fractions add up to a casualty now and then.
    Victim->Security = 1.0f;
    Rounds(40);
    EXPECT_LT(Party.Count, 6u);
    EXPECT_GT(Party.Count, 0u);
    EXPECT_GE(Victim->CmdFracDeath, 0.0f);
    EXPECT_LT(Victim->CmdFracDeath, 1.0f);
}

TEST_F(Boarding, ThePartySabotagesAMarkedDevice)
{
    Victim->Security = -5.0f;
    TDevice* marked = Victim->Devices.First;
    ASSERT_NE(marked, nullptr);
    marked->SetTargetedFor(Craft, true, false);
    const float before = marked->UDev->Damage;
    Rounds(1);
    EXPECT_EQ(Craft->CmdAttackedDev, marked);
    EXPECT_GE(marked->UDev->Damage - before, 0.7f * 40.0f - 0.01f);
    EXPECT_LE(marked->UDev->Damage - before, 1.3f * 40.0f + 0.01f);
    // Without a marked device the party sabotages nothing.
    marked->SetTargetedFor(Craft, false, false);
    Rounds(1);
    EXPECT_EQ(Craft->CmdAttackedDev, nullptr);
}

TEST_F(Boarding, PartiesThatDoNotCountAndShipsWithoutBattleRounds)
{
    Victim->Security = 20.0f;
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t count;
        uint8_t breached;
        int32_t behaviour;
    } cases[] = {
        {"not a boarding craft", ShotKind::EndFighter, 6, 1, 0},
        {"a party already gone", ShotKind::EndBoarding, 0, 1, 0},
        {"a guide not breached", ShotKind::EndBoarding, 6, 0, 0},
        {"a wreck has no battle rounds", ShotKind::EndBoarding, 6, 1, 2},
    };
    for (const Case& c : cases) {
        Party.WEnd.A = c.kind;
        Party.Count = c.count;
        Victim->Guides[0].Breached = c.breached;
        Victim->UShipPtr->Behaviour = c.behaviour;
        Rounds(3);
        EXPECT_EQ(Party.Count, c.count) << c.what;
        EXPECT_EQ(Craft->UShipPtr->HullDamage, 0.0f) << c.what;
    }
}

}  // namespace

namespace {

TEST_F(Boarding, ADrainCraftDrainsARaisedShieldAndFliesOnWhenItFalls)
{
    UShip* u = NewUShip(1, 2, true);
    ASSERT_NE(u->AddDevice(10, 0), nullptr);
    TShip* shielded = ModelessShip(u);
    ASSERT_NE(shielded->ShieldDevice, nullptr);
    shielded->ShieldUp = 1;
    shielded->ShieldCollapsed = 0;
    shielded->ShieldDevice->Integrity = 100.0f;
    TShot drain;
    drain.WEnd.A = ShotKind::EndDrain;
    drain.WEnd.B = 5.0f;
    drain.Travel.A = ShotKind::TravelCraft;
    drain.Travel.B = 30.0f;
    drain.Body = Craft;
    drain.Target = shielded;
    drain.Ending = 1;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(drain.CraftEndUpdate(0.1f));
    EXPECT_FLOAT_EQ(shielded->ShieldDevice->Integrity, 85.0f);
    EXPECT_EQ(drain.Ending, 1);
    // The shield falls: the craft leaves its hold and flies at the target again.
    shielded->ShieldUp = 0;
    EXPECT_TRUE(drain.CraftEndUpdate(0.1f));
    EXPECT_EQ(drain.Ending, 0);
    EXPECT_EQ(drain.Travelling, 1);
    ASSERT_EQ(Craft->State.ClosingCount, 1);
    EXPECT_EQ(Craft->State.Closings[0].Ship, shielded);
    // A protected ship loses nothing.
    shielded->ShieldUp = 1;
    shielded->Undamageable = 1;
    drain.Ending = 1;
    EXPECT_TRUE(drain.CraftEndUpdate(0.1f));
    EXPECT_FLOAT_EQ(shielded->ShieldDevice->Integrity, 85.0f);
    drain.Body = nullptr;
}

}  // namespace

namespace {

std::vector<int32_t> DockWarned;
void RecordDockWarning(TShip*, int32_t n) { DockWarned.push_back(n); }

// What a docking craft tells the ship it docks at: a boarding squadron back home as its last craft out
// (40) or docked at another ship (37), an enemy boarder at the player's ship (82), the player's last
// boat in (2).
class DockWarnings : public TacticalTest {
protected:
    DockWarnings()
    {
        U->PlayersRace = 0;
        RaceAI(0, RelationHostile);
        RaceAI(2, RelationHostile);
        Carrier = ModelessShip(NewUShip(1, 0, true));
        Foe = ModelessShip(NewUShip(1, 2, true));
        for (TShip* s : {Carrier, Foe})
            s->AddAttachPoint(GuideDock, {10, 0, 0}, {100, 0, 0});
        Bay.Ship = Carrier;
        Shot.Weapon = &Bay;
    }
    ~DockWarnings() override
    {
        Bay.Shots.Count = 0;
        for (TShip* s : Crafts)
            s->CarrierShot = nullptr;
        ShipWarnings = nullptr;
    }
    TShip* Craft(int race, int32_t kind)
    {
        TShip* c = ModelessShip(NewUShip(21, race, true));
        c->CraftKind = kind;
        c->CarrierShot = &Shot;
        Crafts.push_back(c);
        return c;
    }
    std::vector<int32_t> Dock(TShip* craft, TShip* at)
    {
        craft->State.DockTarget = at;
        craft->State.DockGuide = 0;
        DockWarned.clear();
        ShipWarnings = RecordDockWarning;
        craft->OnDocked();
        ShipWarnings = nullptr;
        return DockWarned;
    }

    TShip* Carrier = nullptr;
    TShip* Foe = nullptr;
    TWeapon Bay;
    TShot Shot;
    std::vector<TShip*> Crafts;
};

TEST_F(DockWarnings, EachDockingTellsItsTargetWhatCameAboard)
{
    struct Case {
        const char* name;
        int race;
        int32_t kind;
        bool atCarrier;  // else at the foe
        int32_t crafts;  // the squadron's crafts out
        std::vector<int32_t> warned;
    };
    const Case cases[] = {
        {"the last boarder home", 0, ShotKind::EndBoarding, true, 1, {40}},
        {"a boarder home with another still out", 0, ShotKind::EndBoarding, true, 2, {}},
        {"our boarder at the enemy", 0, ShotKind::EndBoarding, false, 2, {37}},
        {"an enemy boarder at our ship", 2, ShotKind::EndBoarding, true, 1, {82}},
        {"an enemy boarder at its own side", 2, ShotKind::EndBoarding, false, 1, {}},
        {"a fighter says nothing", 0, ShotKind::EndFighter, true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bay.Shots.Count = c.crafts;
        EXPECT_EQ(Dock(Craft(c.race, c.kind), c.atCarrier ? Carrier : Foe), c.warned);
    }
}

TEST_F(DockWarnings, OnlyThePlayersLastBoatInIsReported)
{
    Shot.Weapon = nullptr;
    TShip* first = Craft(0, 6);
    TShip* second = Craft(0, 6);
    EXPECT_EQ(Dock(first, Carrier), std::vector<int32_t>{}) << "another boat is still about";
    second->CarrierShot = nullptr;
    EXPECT_EQ(Dock(first, Carrier), std::vector<int32_t>{2});
    EXPECT_EQ(Dock(Craft(2, 6), Foe), std::vector<int32_t>{}) << "not the player's boat";
}

}  // namespace
