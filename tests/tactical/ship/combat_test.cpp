// Hits and damage: shield penetration, armour, absorption, the hull cap, area damage, values that are
// not numbers; repair ranking; the hull step's explosion; and a duel of two ships on a small scene.
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../fake_session.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/ship/shield_grid.h"
#include "engine/sound/sound_table.h"
#include "fleet_fixture.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tgate.h"
#include "tactical/services/game_link.h"
#include "tactical/ship/tship.h"
#include "tactical/warnings/warning_queue.h"
#include "universe/definitions/ship_class.h"

namespace {

class Combat : public TacticalTest {
protected:
    Combat()
    {
        // A test hull of 1000 hit points without armour.
        auto file =
            Chain.OpenText("universe\\testhull.ini", "SHIPCLASS 9 Name \"class_testhull\" Mesh \"ships\\lancer\" "
                                                     "HPmax 1000 Slots 50 50 50 30/31 30/31 40 60 70 70 70 ; "
                                                     "SHIPCLASS\n");
        files_test::CatchInputErrors catcher;
        U->LoadDefinitions(*file);
        U->EnergySystem.AreaRndAmount[0] = U->EnergySystem.AreaRndAmount[1] = 1;
        U->EnergySystem.ShieldLimit = 0.25f;
    }

    TShip* Hull(const std::vector<int32_t>& types = {}, int32_t race = 0)
    {
        UShip* u = NewUShip(9, race);
        for (int32_t t : types)
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        TShip* s = ModelessShip(u);
        u->Armor = u->DevArmor = 0.0f;
        return s;
    }

    // A shield of strength 100 against every substance, raised.
    static void RaiseShield(TShip* s)
    {
        ASSERT_NE(s->ShieldDevice, nullptr);
        s->ShieldUp = 1;
        s->ShieldCollapsed = 0;
        s->FacingDefense[1] = s->FacingDefense[2] = s->FacingDefense[3] = 100.0f;
        s->ShieldDevice->Integrity = 500.0f;
    }

    TShot Shot;
};

TEST_F(Combat, ShieldPenetrationTable)
{
    struct Case {
        float Penetrate;
        float Limit;
        float DamFactBefore;
        float DamFactAfter;
    };
    const Case cases[] = {
        {0.0f, 0.25f, 1.0f, 0.0f},  // no penetration: the shield stops everything
        {50.0f, 0.25f, 1.0f, 0.5f},  // half the strength: half passes
        {50.0f, 0.6f, 1.0f, 0.0f},  // below the limit: stopped
        {150.0f, 0.25f, 1.0f, 1.0f},  // stronger than the shield: passes unchanged
        {50.0f, 0.2f, 0.5f, 0.125f},  // c = 0.25 of a half-strength shot
    };
    TShip* s = Hull({10});
    for (const Case& c : cases) {
        RaiseShield(s);
        U->EnergySystem.ShieldLimit = c.Limit;
        Shot.Substance = 1;
        Shot.DamageShield = 30.0f;
        Shot.PenetrateShield = c.Penetrate;
        Shot.DamFact = c.DamFactBefore;
        s->ShieldHit(&Shot, nullptr);
        EXPECT_NEAR(Shot.DamFact, c.DamFactAfter, 1e-5f) << c.Penetrate << " " << c.Limit;
        // The shield lost the shot's shield damage (less what "IntegrityProtect" holds off only with
        // component 5, which this shield lacks).
        EXPECT_NEAR(s->ShieldDevice->Integrity, 500.0f - 30.0f * c.DamFactBefore, 1e-3f);
    }
}

TEST_F(Combat, ShieldHitsScoreForTheShooterAndProtectionHoldsOffPartOfThem)
{
    TShip* shooter = Hull({}, 2);
    TShip* s = Hull({10});
    RaiseShield(s);
    s->ShieldPointsRemain = 40.0f;
    Shot.Ship = shooter;
    Shot.Substance = 1;
    Shot.DamageShield = 30.0f;
    Shot.PenetrateShield = 500.0f;
    s->ShieldHit(&Shot, nullptr);
    EXPECT_NEAR(shooter->CrewPoints[1], 30.0f / 300.0f, 1e-6f);
    s->ShieldHit(&Shot, nullptr);
    EXPECT_NEAR(shooter->CrewPoints[1], 40.0f / 300.0f, 1e-6f) << "only what remains of the shield's points";
    EXPECT_EQ(s->ShieldPointsRemain, 0.0f);
    // Component 5 holds off "IntegrityProtect" times the shield level of each hit.
    s->ShieldDevice->UDev->ShieldComponents[5] = 1;
    s->ShieldLevel = 50.0f;
    s->ShieldDevice->Integrity = 500.0f;
    s->ShieldHit(&Shot, nullptr);
    EXPECT_NEAR(s->ShieldDevice->Integrity, 500.0f - (30.0f - s->ShieldDevice->Type()->Shield.IntegrityProtect * 50.0f),
                1e-3f);
    Shot.Ship = nullptr;
}

TEST_F(Combat, AServerScoresHitsAndKillsInThePlayersRecords)
{
    // A hull of 1000 hit points: 300 of damage scores 3 points; the hit that destroys it also counts
    // a kill for the shooter's player and costs the ship's player 1000 x 0.005.
    FakeSession session(true);
    FakePlayer shooterPlayer{.Id = 7}, ownerPlayer{.Id = 9};
    TShip* shooter = Hull({}, 2);
    TShip* s = Hull({1, 20, 34});  // a lance, an engine and a dynamo: not disabled
    ASSERT_FALSE(s->IsDisabled(false));
    shooter->NetPlayer = FakeSession::Record(shooterPlayer);
    s->NetPlayer = FakeSession::Record(ownerPlayer);
    Shot.Ship = shooter;
    Shot.DamageHull = 300.0f;
    s->ShotHit(&Shot, nullptr, nullptr);
    using Score = FakeSession::Score;
    EXPECT_EQ(session.Scores, (std::vector<Score>{{7, 3.0f, 0}}));
    Shot.DamageHull = 800.0f;  // more than the 700 left: the score counts the whole hit
    s->ShotHit(&Shot, nullptr, nullptr);
    const std::vector<Score> killed{{7, 3.0f, 0}, {7, 0.0f, 1}, {9, -5.0f, 0}, {7, 8.0f + 1.0f, 0}};
    EXPECT_EQ(session.Scores, killed);
    EXPECT_EQ(shooter->CrewPoints[1], 0.0f) << "a server keeps no crew points";
    // A second hit on the wreck counts no second kill.
    s->ShotHit(&Shot, nullptr, nullptr);
    EXPECT_EQ(session.Scores.size(), killed.size() + 1);
    EXPECT_EQ(session.Scores.back().Kills, 0);
    Shot.Ship = nullptr;
}

TEST_F(Combat, LoweredShieldTakesNothing)
{
    TShip* s = Hull({10});
    RaiseShield(s);
    s->ShieldUp = 0;
    Shot.Substance = 1;
    Shot.DamageShield = 30.0f;
    Shot.PenetrateShield = 0.0f;
    s->ShieldHit(&Shot, nullptr);
    EXPECT_EQ(Shot.DamFact, 1.0f);
    EXPECT_EQ(s->ShieldDevice->Integrity, 500.0f);
}

TEST_F(Combat, HullDamageTable)
{
    struct Case {
        float Hull, Armor, MaxHullDam, Before, DamFact, DamBonus, After;
    };
    const Case cases[] = {
        {300.0f, 100.0f, 0.0f, 0.0f, 1.0f, 1.0f, 200.0f},  // armour takes its share
        {100.0f, 120.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f},  // armour stops the hit
        {200.0f, 0.0f, 0.1f, 50.0f, 1.0f, 1.0f, 100.0f},  // the cap: 10 % of HPmax
        {200.0f, 0.0f, 0.1f, 150.0f, 1.0f, 1.0f, 150.0f},  // already above the cap: nothing more
        {200.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.5f, 150.0f},  // damage bonus and fraction
        {5000.0f, 0.0f, 0.0f, 900.0f, 1.0f, 1.0f, 1000.0f},  // clamped to HPmax
        {200.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},  // a stopped shot does nothing
    };
    for (const Case& c : cases) {
        TShip* s = Hull();
        s->UShipPtr->Armor = c.Armor;
        s->UShipPtr->HullDamage = c.Before;
        Shot.DamageHull = c.Hull;
        Shot.MaxHullDam = c.MaxHullDam;
        Shot.DamFact = c.DamFact;
        Shot.DamBonus = c.DamBonus;
        s->ShotHit(&Shot, nullptr, nullptr);
        EXPECT_NEAR(s->UShipPtr->HullDamage, c.After, 1e-3f) << c.Hull << " " << c.Armor << " " << c.Before;
    }
}

TEST_F(Combat, DeviceDamageBehindArmourEvenWhenTheHullHoldsAndFirstHitIsRaisedOnlyOnce)
{
    TShip* s = Hull({20});
    s->UShipPtr->Armor = 120.0f;
    s->UShipPtr->DevArmor = 5.0f;
    Shot.DamageHull = 100.0f;
    Shot.DamageDevice = 25.0f;
    Shot.TargetDev = s->Devices.First;
    s->ShotHit(&Shot, nullptr, nullptr);
    EXPECT_EQ(s->UShipPtr->HullDamage, 0.0f);
    EXPECT_NEAR(s->Devices.First->UDev->Damage, 20.0f, 1e-4f);
}

TEST_F(Combat, AbsorbingClassTurnsHitsIntoReserve)
{
    TShip* s = Hull({31});
    s->Class()->Absorb = 0.5f;
    const float before = s->Energy.ReserveTotal;
    s->Energy.ReserveCapacity = 10000.0f;
    Shot.DamageHull = 100.0f;
    s->ShotHit(&Shot, nullptr, nullptr);
    EXPECT_EQ(s->UShipPtr->HullDamage, 0.0f);
    EXPECT_GE(s->Energy.ReserveTotal, before);
    s->Class()->Absorb = 0.0f;
}

TEST_F(Combat, ValuesThatAreNotNumbersAreRefused)
{
    TShip* s = Hull({20});
    LogCapture log("combat_nan");
    Shot.DamageHull = std::nanf("");
    s->ShotHit(&Shot, nullptr, nullptr);
    s->ApplyHitDamage(INFINITY, s->Devices.First, 10.0f, nullptr, nullptr, 1.0f);
    s->SetDamage(std::nanf(""));
    EXPECT_EQ(s->UShipPtr->HullDamage, 0.0f);
    EXPECT_EQ(s->Devices.First->UDev->Damage, 0.0f);
    EXPECT_NE(log.Text().find("not a number"), std::string::npos);
}

TEST_F(Combat, AreaDamageFallsWithTheSquareOfTheDistance)
{
    struct Case {
        float Distance;
        float Hull;
    };
    // Radius 100: full damage within it, a quarter at 200, nothing beyond about 316.
    const Case cases[] = {{50.0f, 400.0f}, {200.0f, 100.0f}, {300.0f, 400.0f / 9.0f}, {400.0f, 0.0f}};
    for (const Case& c : cases) {
        TShip* s = Hull();
        s->Local.m[3][0] = c.Distance;
        TShot* blast = ShotPoolOf(Scene.get())->Get();
        ASSERT_TRUE(blast->InitExplosion(Scene.get(), Vec3{}, 0, 1.0f, 2, 100.0f, 0.0f, 0.0f, 400.0f, 0.0f));
        EXPECT_NEAR(s->UShipPtr->HullDamage, c.Hull, 1e-2f) << c.Distance;
        ShotPoolOf(Scene.get())->Put(blast);
        Scene->ActiveShips.Unlink(s);
        delete s;
    }
}

TEST_F(Combat, AreaHitsPickTheDamageSetByItsShare)
{
    U->DeviceType(2)->Weapon.DamageSet[10] = 1.0f;
    TShip* shooter = Hull({2}, 2);
    shooter->Local.m[3][0] = 5000.0f;
    TShip* s = Hull({10, 20});
    s->ShieldDevice->UDev->Active = 1;
    U->EnergySystem.AreaRndAmount[0] = U->EnergySystem.AreaRndAmount[1] = 6;
    Shot.Weapon = shooter->Devices.First->AsWeapon();
    ASSERT_NE(Shot.Weapon, nullptr);
    Shot.WEnd.A = 3;
    Shot.WEnd.B = 100.0f;
    Shot.DamageDevice = 10.0f;
    Shot.WorldPos = {};
    AreaDamage(Scene.get(), &Shot);
    EXPECT_NEAR(s->ShieldDevice->UDev->Damage, 60.0f, 1e-3f);
    EXPECT_EQ(s->Devices.First->Next->UDev->Damage, 0.0f);
    Shot.Weapon = nullptr;
}

TEST_F(Combat, RepairServesTheHigherPriorityFirst)
{
    TShip* s = Hull({20, 20});
    s->CrewRepairBonus = 1.0f;
    s->UShipPtr->DeviceRepairHP = 1.0f;
    s->CrewRepairBonus = 1.0f;  // capacity for one device only
    TDevice* a = s->Devices.First;
    TDevice* b = a->Next;
    a->UDev->RepairPriority = 1;
    b->UDev->RepairPriority = 2;
    a->UDev->Damage = b->UDev->Damage = 300.0f;
    a->UDev->Type->RepairHP = 1.0f;
    s->UpdateRepair();
    EXPECT_EQ(a->UDev->Damage, 300.0f);
    EXPECT_LT(b->UDev->Damage, 300.0f);
}

TEST_F(Combat, HeavyDamagePausesRepairs)
{
    TShip* s = Hull({20});
    s->CrewLevel = 1;
    s->RecentDamage = U->EnergySystem.RepairDisabDam[1] + 0.01f;
    s->UpdateRepair();
    EXPECT_NEAR(s->RepairDisabTime, U->EnergySystem.RepairDisabTime - U->EnergySystem.Period, 1e-4f);
}

// A ship takes as its enclosing shield the first active ship, in the list's order, whose raised shield
// with a radius reaches it; the ships that can enclose are looked up again when a ship comes or the
// time moves on.
TEST_F(Combat, TheEnclosingShieldIsTheFirstRaisedBubbleInTheListThatReachesTheShip)
{
    TShip* inner = Hull();
    TShip* near = Hull({10});
    TShip* far = Hull({10});
    SShieldGrid grids[3];
    auto bubble = [&](TShip* s, SShieldGrid& g, float x, float radius) {
        s->ShieldGrid = &g;
        g.ShieldRadius = radius;
        s->Local.m[3][0] = x;
        RaiseShield(s);
    };
    inner->ExtentRadius = 10.0f;
    bubble(near, grids[0], 400.0f, 500.0f);
    bubble(far, grids[1], 2000.0f, 500.0f);
    inner->UpdateShieldState();
    EXPECT_EQ(inner->EnclosingShieldShip, near);
    // Lowered, it encloses nothing; a bubble that reaches further is taken.
    near->ShieldUp = 0;
    grids[1].ShieldRadius = 5000.0f;
    Scene->Time += 0.1;
    inner->UpdateShieldState();
    EXPECT_EQ(inner->EnclosingShieldShip, far);
    // Both reach: the first of the list wins, also over a bubble of a ship that came later.
    near->ShieldUp = 1;
    TShip* late = Hull({10});
    bubble(late, grids[2], 0.0f, 5000.0f);
    inner->UpdateShieldState();
    EXPECT_EQ(inner->EnclosingShieldShip, near);
    Scene->ActiveShips.Unlink(near);
    inner->UpdateShieldState();
    EXPECT_EQ(inner->EnclosingShieldShip, far) << "a ship that left the battle encloses nothing";
    Scene->ActiveShips.Append(near);
    inner->UpdateShieldState();
    EXPECT_EQ(inner->EnclosingShieldShip, far) << "back at the list's end";
    for (TShip* s : {near, far, late})
        s->ShieldGrid = nullptr;
}

TEST_F(Combat, ShieldStateRaisesOnlyWhileStill)
{
    TShip* s = Hull({10});
    s->ShieldCollapsed = 0;
    s->ShieldDevice->UDev->Active = 1;
    s->UpdateShieldState();
    EXPECT_TRUE(s->ShieldRaised());
    // Two components: the level of two.
    EXPECT_NEAR(s->ShieldLevel, U->EnergySystem.ShieldFactor[2], 1e-6f);
    EXPECT_NEAR(s->ShieldStrength(1), s->ShieldDevice->Type()->Shield.Defense * s->ShieldLevel, 1e-4f);
    s->ShieldCollapsed = 1;
    s->UpdateShieldState();
    EXPECT_FALSE(s->ShieldRaised());
}

TEST_F(Combat, ShipAtFullDamageExplodesAndIsDeletedAfterItsFinalBurn)
{
    TShip* s = Hull();
    s->Class()->FinalEfx.Id = 20;
    s->Class()->FinalTime = 1.0f;
    s->SetDamage(5000.0f);
    s->UpdateHull();
    EXPECT_EQ(s->State.Condition, 2);
    EXPECT_GT(s->FinalDur, 0.0f);
    EXPECT_FALSE(s->UpdateWreck(0.1f));
    EXPECT_TRUE(s->UpdateWreck(2.0f));
    EXPECT_TRUE(s->MarkedForDeletion);
    EXPECT_EQ(s->DelEvent, 5);
}

// The hull step's destruction: a network server destroys ships of a race that can neither move nor
// fight; a class without a final effect is not blown up but has nothing left to scan.
TEST_F(Combat, AServerDestroysDisabledShipsAndAClassWithoutFinalEffectKeepsNoSecrets)
{
    struct Case {
        const char* what;
        bool server;
        std::vector<int32_t> devices;
        int32_t race;
        int32_t condition;
    } cases[] = {
        {"a server, nothing working", true, {}, 0, 2},
        {"a server, a drive working", true, {20}, 0, 0},
        {"a server, a ship without race", true, {}, -1, 0},
        {"single play", false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FakeSession> net;
        if (c.server)
            net = std::make_unique<FakeSession>(true);
        TShip* s = Hull(c.devices, c.race);
        s->Class()->FinalEfx.Id = 20;
        s->UpdateHull();
        EXPECT_EQ(s->State.Condition, c.condition) << c.what;
    }
    // Damage 1 on a class without a final effect.
    TShip* rock = Hull();
    rock->Class()->FinalEfx.Id = 0;
    UShip& u = *rock->UShipPtr;
    u.TechCat = &U->TechCategories[1];
    u.Secret = &U->Theories[1];
    u.TechPoints = 40;
    u.TechPointsScanned = 12;
    rock->SetDamage(5000.0f);
    rock->UpdateHull();
    EXPECT_LT(rock->State.Condition, 2) << "no explosion";
    EXPECT_EQ(u.TechCat, nullptr);
    EXPECT_EQ(u.Secret, nullptr);
    EXPECT_EQ(u.TechPoints, 0u);
    EXPECT_EQ(u.TechPointsScanned, 0u);
}

// A raised hull shield pushes the ships of races that are not friends off its guides (but not off a
// guide of the kind only a hull shield hands out); its own race and friends stay.
TEST_F(Combat, ARaisedHullShieldUndocksShipsOfOtherRaces)
{
    RaceAI(0, RelationHostile)->Relations[1] = RelationFriendly;
    RaceAI(1, RelationHostile)->Relations[0] = RelationFriendly;
    TShip* s = Hull({10}, 0);
    s->ShieldCollapsed = 0;
    s->ShieldDevice->UDev->Active = 1;
    struct Case {
        const char* what;
        int32_t race;
        int32_t guideType;
        bool stays;
    } cases[] = {
        {"an enemy at a dock", 2, GuideDock, false},
        {"an enemy at a breach", 2, GuideBreach, false},
        {"an enemy at a hull-shield guide", 2, 2, true},
        {"its own race", 0, GuideDock, true},
        {"a friend", 1, GuideDock, true},
    };
    s->GuideCount = int32_t(std::size(cases));
    std::vector<TShip*> docked;
    for (size_t i = 0; i < std::size(cases); ++i) {
        TShip* d = Hull({}, cases[i].race);
        s->Guides[i].Type = cases[i].guideType;
        s->Guides[i].Ship = d;
        d->State.DockTarget = s;
        d->State.DockGuide = int32_t(i);
        d->State.Docking = 1;
        docked.push_back(d);
    }
    s->UpdateShieldState();
    ASSERT_TRUE(s->ShieldRaised());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(docked[i]->State.DockTarget == s, cases[i].stays) << cases[i].what;
        EXPECT_EQ(s->Guides[i].Ship == docked[i], cases[i].stays) << cases[i].what;
    }
}

// The repair step keeps in the bays only the squadrons the class can carry; a squadron at home that
// does not fit is sent out to keep close to its ship.
TEST_F(Combat, SquadronsBeyondTheCarriersCapacityAreSentOut)
{
    // Three hornet bays (6 each) on a class that carries 10 at most, 6 a squadron.
    TShip* s = Hull({7, 7, 7});
    s->Class()->Carrier = 10.0f;
    s->Class()->MaxCarried = 6.0f;
    s->UShipPtr->DeviceRepairHP = 1.0f;
    s->CrewRepairBonus = 1.0f;
    std::vector<TWeapon*> bays;
    for (TDevice* d = s->Devices.First; d; d = d->Next)
        bays.push_back(d->AsWeapon());
    ASSERT_EQ(bays.size(), 3u);
    bays[2]->Mode = SquadCode::Guard;  // already out on an order: left alone
    s->UpdateRepair();
    EXPECT_EQ(bays[0]->Mode, SquadCode::Home) << "the first fits";
    EXPECT_EQ(bays[1]->Mode, SquadCode::Close) << "the second does not";
    EXPECT_EQ(bays[1]->Target, static_cast<cScriptObject*>(s));
    EXPECT_EQ(bays[2]->Mode, SquadCode::Guard);
}

TEST_F(Combat, ImpactSizeAndEffectTable)
{
    // A hit of 100 on a physical ship below 9000 hit points counts twenty times.
    EXPECT_FLOAT_EQ(TShip::ImpactStrength(100.0f, 0.0f, true, 8999.0f), 2000.0f);
    EXPECT_FLOAT_EQ(TShip::ImpactStrength(100.0f, 0.0f, true, 9000.0f), 100.0f);
    EXPECT_FLOAT_EQ(TShip::ImpactStrength(0.0f, 10.0f, false, 100.0f), 3.0f);
    EXPECT_NEAR(TShip::ImpactSize(2000.0f, 1.0f, 1.0f), std::pow(3.0f, 0.3f), 1e-4f);
    EXPECT_NEAR(TShip::ImpactSize(100.0f, 1.0f, 1.0f), 0.57f, 0.01f);
    EXPECT_FLOAT_EQ(TShip::ImpactSize(1e9f, 1.0f, 1.0f), 2.0f);
    UShipClass cls;
    struct Case {
        int32_t Impact, Big;
        float Size;
        int32_t Effect;
    };
    const Case cases[] = {{7, 0, 0.5f, 47}, {12, 0, 0.5f, 12}, {7, 0, 0.4f, 7}, {7, 33, 0.41f, 33}, {7, 33, 0.2f, 7}};
    for (const Case& c : cases) {
        cls.ImpactEfx.Id = c.Impact;
        cls.BigImpactEfx.Id = c.Big;
        EXPECT_EQ(TShip::ImpactEffect(cls, c.Size), c.Effect) << c.Impact << " " << c.Big << " " << c.Size;
    }
}

TEST_F(Combat, ProtectedShipCountsRecentDamageButKeepsItsHull)
{
    TShip* s = Hull({20});
    s->Undamageable = 1;
    s->ApplyHitDamage(100.0f, s->Devices.First, 50.0f, nullptr, nullptr, 1.0f);
    EXPECT_EQ(s->UShipPtr->HullDamage, 0.0f);
    EXPECT_EQ(s->Devices.First->UDev->Damage, 0.0f);
    EXPECT_NEAR(s->RecentDamage, 0.1f, 1e-6f);
}

TEST_F(Combat, AShipPassingAJumpGateIgnoresEveryHit)
{
    TShip* s = Hull({20});
    TGate gate;
    s->JumpGate = &gate;
    const Vec3 point{0.0f, 0.0f, 10.0f};
    s->ApplyHitDamage(100.0f, s->Devices.First, 50.0f, &point, nullptr, 1.0f);
    EXPECT_EQ(s->UShipPtr->HullDamage, 0.0f);
    EXPECT_EQ(s->Devices.First->UDev->Damage, 0.0f);
    EXPECT_EQ(s->RecentDamage, 0.0f);
    // Through the gate, the same hit counts.
    s->JumpGate = nullptr;
    s->ApplyHitDamage(100.0f, s->Devices.First, 50.0f, &point, nullptr, 1.0f);
    EXPECT_EQ(s->UShipPtr->HullDamage, 100.0f);
    EXPECT_EQ(s->Devices.First->UDev->Damage, 50.0f);
}

namespace {
std::vector<int32_t> Warned;
void RecordWarning(TShip*, int32_t n) { Warned.push_back(n); }
}  // namespace

TEST_F(Combat, RadiationWarningsFollowTheStateChanges)
{
    TShip* s = Hull();
    U->PlayersRace = 0;
    Warned.clear();
    ShipWarnings = RecordWarning;
    struct Tick {
        float Demand, Unsuppressed;
        int32_t Docking;
        int32_t Warning;  // 0: none
        int32_t State;
    };
    const Tick ticks[] = {
        {0.0f, 0.0f, 0, 0, 0},
        {0.5f, 0.0f, 0, 8, 1},
        {0.5f, 0.0f, 0, 7, 1},
        {0.5f, 0.5f, 0, 10, 2},
        {0.5f, 0.5f, 0, 6, 2},
        {0.5f, 0.0f, 0, 11, 1},
        {0.0f, 0.0f, 0, 9, 0},
        {0.5f, 0.5f, 0, 10, 2},
        {0.5f, 0.5f, 4, 9, 0},
        // Docked from stage 2 on; a ship still approaching (stage 1) is not.
        {0.5f, 0.5f, 2, 0, 0},
        {0.5f, 0.5f, 1, 10, 2},
    };
    for (const Tick& t : ticks) {
        Warned.clear();
        s->Energy.RadiationDemand = t.Demand;
        s->Energy.UnsuppressedRadiation = t.Unsuppressed;
        s->State.Docking = t.Docking;
        s->UpdateRadiation();
        EXPECT_EQ(Warned.empty() ? 0 : Warned.back(), t.Warning);
        EXPECT_EQ(s->Energy.RadiationState, t.State);
    }
    ShipWarnings = nullptr;
}

TEST_F(Combat, IonizationDamagesDevicesAndCapsTheHull)
{
    TShip* s = Hull({20, 20});
    U->EnergySystem.IonizingDestroyFactor = 0.0f;
    U->EnergySystem.IonizingHPDamage = 1e6f;
    TDevice* kept = s->Devices.First;
    const float most = kept->UDev->HPmax();
    kept->UDev->Damage = 0.95f * most;
    s->Ionization = 1.0f;
    s->UpdateIonizing();
    EXPECT_FLOAT_EQ(kept->UDev->Damage, 0.95f * most);
    const float rolled = kept->Next->UDev->Damage / most;
    EXPECT_GE(rolled, 0.7f);
    EXPECT_LE(rolled, 0.9f);
    EXPECT_NEAR(s->UShipPtr->HullDamage, 990.0f, 1e-2f);
    // Certain destruction.
    U->EnergySystem.IonizingDestroyFactor = 1.0f;
    s->UpdateIonizing();
    EXPECT_FLOAT_EQ(kept->UDev->Damage, most);
}

// Ionization adds hull damage up to 0.99 x HPmax but never takes any away: a hull above the mark keeps
// its damage, and a hit that both kills and ionizes still counts the kill and its score.
TEST_F(Combat, IonizationNeverLowersTheHullSoAnIonizingKillCounts)
{
    U->EnergySystem.IonizingDestroyFactor = 0.0f;
    U->EnergySystem.IonizingHPDamage = 1e6f;
    struct Case {
        float Before, After;
    };
    const Case ticks[] = {{0.0f, 990.0f}, {500.0f, 990.0f}, {995.0f, 995.0f}, {1000.0f, 1000.0f}};
    for (const Case& c : ticks) {
        TShip* s = Hull({20});
        s->UShipPtr->HullDamage = c.Before;
        s->Ionization = 1.0f;
        s->UpdateIonizing();
        EXPECT_NEAR(s->UShipPtr->HullDamage, c.After, 1e-2f) << c.Before;
    }
    // HPmax 1000, hull at 900; a hit of 200 that also ionizes its target device brings the hull to
    // 1000: the kill counts and the shooter scores 200 x 0.01 + 1000 x 0.001 = 3.
    U->EnergySystem.IonizingHPDamage = 50.0f;
    TShip* shooter = Hull({}, 2);
    TShip* s = Hull({20});
    s->UShipPtr->HullDamage = 900.0f;
    Shot.Ship = shooter;
    Shot.DamageHull = 200.0f;
    Shot.IonizeDevice = 0.5f;
    Shot.TargetDev = s->Devices.First;
    s->ShotHit(&Shot, nullptr, nullptr);
    EXPECT_EQ(s->UShipPtr->HullDamage, 1000.0f);
    EXPECT_EQ(s->KillCounted, 1);
    EXPECT_NEAR(shooter->CrewPoints[1], 3.0f, 1e-4f);
    // The same ionizing hit on a hull at 995 of a ship that has not died: no repair by ionization.
    TShip* t = Hull({20});
    t->UShipPtr->HullDamage = 995.0f;
    Shot.DamageHull = 0.0f;
    Shot.TargetDev = t->Devices.First;
    t->ShotHit(&Shot, nullptr, nullptr);
    EXPECT_GE(t->UShipPtr->HullDamage, 995.0f);
    Shot.Ship = nullptr;
    Shot.TargetDev = nullptr;
    Shot.IonizeDevice = 0.0f;
}

// A strongly ionized ship throws sparks from its hull, in the ship's own light colours.
TEST_F(Combat, IonizationSparksTakeTheShipsLightColours)
{
    TShip* s = Hull({20, 20});
    EngineFx fx;  // default effect definitions, enough to spawn the spark
    fx.Sounds = std::make_unique<SoundTable>(nullptr);
    Scene->Owner = &fx;
    const float a[4] = {0.9f, 0.2f, 0.1f, 1.0f}, b[4] = {0.1f, 0.3f, 0.8f, 0.5f};
    std::copy(a, a + 4, s->CivColors[0]);
    std::copy(b, b + 4, s->CivColors[1]);
    s->Ionization = 1.0f;  // a spark with certainty: min(1, 500 x L)
    s->UpdateIonizing();
    SEfx* spark = nullptr;
    for (SObject* n = Scene->Nodes.First; n; n = n->SceneNext)
        if (n->Kind == NodeKind::Effect)
            spark = static_cast<SEfx*>(n);
    ASSERT_NE(spark, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(spark->TintA[i], a[i]) << i;
        EXPECT_EQ(spark->TintB[i], b[i]) << i;
    }
    SObject::Release(spark);
    Scene->Owner = nullptr;
}

TEST_F(Combat, EvacuationByCrewLevel)
{
    struct Case {
        int32_t Crew;
        float Damage;
        bool Evacuated;
    };
    const Case cases[] = {{1, 0.74f, false}, {4, 0.74f, false}, {4, 0.76f, true}, {1, 0.76f, false}, {1, 0.9f, true}};
    for (const Case& c : cases) {
        TShip* s = Hull();
        s->CrewLevel = c.Crew;
        s->UShipPtr->Behaviour = 0;
        s->SetDamage(c.Damage * 1000.0f);
        s->UpdateHull();
        EXPECT_EQ(s->UShipPtr->Behaviour == 2, c.Evacuated) << c.Crew << " " << c.Damage;
        EXPECT_LT(s->State.Condition, 2);
    }
}

TEST_F(Combat, CollapseThatCannotMakeItsWreckIsTriedAgain)
{
    TShip* s = Hull();
    s->Class()->FinalEfx.Id = 20;
    s->Class()->CollapseTo = 9;  // a model-less test scene cannot make the new ship
    s->StartExplosion(0.0f);
    EXPECT_EQ(s->State.Condition, 2);
    EXPECT_TRUE(s->UpdateWreck(0.1f));
    EXPECT_FALSE(s->MarkedForDeletion);
    EXPECT_EQ(s->DelEvent, 0);
    s->Class()->CollapseTo = 0;
    EXPECT_TRUE(s->UpdateWreck(0.1f));
    EXPECT_TRUE(s->MarkedForDeletion);
    EXPECT_EQ(s->DelEvent, 5);
}

// ---- the duel ------------------------------------------------------------------------------------------------------

class Duel : public FleetTest { };

// A class that collapses into another blasts as it starts to break up (not again when the new ship
// takes its place); the new ship carries on the old one's name and what the races knew of it.
TEST_F(Duel, ACollapsingShipBlastsAndItsSuccessorTakesItsPlace)
{
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    TShip* a = Ship(1, 0);
    TShip* b = Ship(1, 2);
    ASSERT_TRUE(a && b);
    a->SetPosition({0.0f, 0.0f, 0.0f}, {});
    b->SetPosition({0.0f, 0.0f, a->Radius() * 0.5f}, {});
    a->Class()->CollapseTo = 7;
    a->Class()->FinalEfx.Id = 0;
    a->Detected[2] = 1;
    a->Identified[2] = 1;
    const std::string name = a->UShipPtr->EntityName.Key;
    a->StartExplosion(0.0f);
    const float afterStart = b->UShipPtr->HullDamage;
    EXPECT_GT(afterStart, 0.0f) << "the blast as it breaks up";
    ASSERT_TRUE(a->UpdateWreck(0.1f));
    EXPECT_EQ(b->UShipPtr->HullDamage, afterStart) << "no second blast";
    TShip* rest = nullptr;
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
        if (s != a && s->Class() && s->Class()->Id == 7)
            rest = s;
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->UShipPtr->EntityName.Key, name);
    EXPECT_EQ(rest->Detected[2], 1);
    EXPECT_EQ(rest->Identified[2], 1);
    EXPECT_EQ(a->DelEvent, -1);
}

TEST_F(Duel, TwoShipsFightUntilOneIsDestroyedAtAReproducibleFrame)
{
    auto run = [&](int& frames) -> int {
        SeedRandom(7);
        // The lance without its hull cap, so that it can finish a ship.
        U->DeviceType(1)->Weapon.MaxHullDam = 0.0f;
        RaceAI(0, RelationHostile);
        RaceAI(2, RelationHostile);
        TShip* a = Ship(1, 0);
        TShip* b = Ship(1, 2);
        EXPECT_TRUE(a && b);
        if (!a || !b)
            return -1;
        a->SetPosition({0.0f, 0.0f, 0.0f}, {});
        b->SetPosition({0.0f, 0.0f, 300.0f}, {});
        for (TShip* s : {a, b})
            for (int32_t r = 0; r < RaceCount; ++r)
                s->Detected[r] = 1;
        auto arm = [](TShip* s, TShip* target) {
            for (TDevice* d = s->Devices.First; d; d = d->Next)
                if (auto* w = d->AsWeapon()) {
                    w->SetActive(true, false);
                    w->SetTarget(target, false);
                }
        };
        arm(a, b);
        arm(b, a);
        // Attack runs at each other: the weapons that follow them engage within their reach.
        a->CloseShip(b, 1, 2, false);
        b->CloseShip(a, 1, 2, false);
        for (frames = 0; frames < 20000; ++frames) {
            Scene->Update(1.0f / 30.0f);
            const bool aGone = !Scene->ActiveShips.Contains(a) || a->State.Condition >= 2;
            const bool bGone = !Scene->ActiveShips.Contains(b) || b->State.Condition >= 2;
            if (aGone || bGone)
                return aGone ? 0 : 1;
        }
        return -1;
    };
    int frames = 0;
    const int loser = run(frames);
    ASSERT_NE(loser, -1) << "no ship was destroyed";
    EXPECT_GT(frames, 10);
    // The same seed on a fresh scene replays the same fight.
    Scene = std::make_unique<TScene>();
    Scene->Create(nullptr, Device, false);
    Scene->Locations.Add(Port);
    int again = 0;
    EXPECT_EQ(run(again), loser);
    EXPECT_EQ(again, frames);
}

}  // namespace

namespace {
struct FakeGameLink final : TacticalGameLink {
    bool Shown = false;
    bool ShowsBattle() const override { return Shown; }
};
}  // namespace

// The hull alarm runs only while the game shows the battle, not while a map or menu stands over it.
TEST_F(Combat, HullAlarmRunsOnlyWhileTheBattleIsShown)
{
    TShip* s = Hull();
    EngineFx fx;  // default effect definitions, enough to spawn the alarm's effect
    fx.Sounds = std::make_unique<SoundTable>(nullptr);
    Scene->Owner = &fx;
    FakeGameLink link;
    TacticalGame = &link;
    s->StartAlarmEffect(10.0f);
    EXPECT_EQ(s->AlarmEffect, nullptr);
    EXPECT_EQ(s->AlarmTime, 0.0f);
    link.Shown = true;
    s->StartAlarmEffect(10.0f);
    EXPECT_NE(s->AlarmEffect, nullptr);
    EXPECT_EQ(s->AlarmTime, 10.0f);
    TacticalGame = nullptr;
    if (s->AlarmEffect)
        SObject::Release(s->AlarmEffect);
    s->AlarmEffect = nullptr;
    Scene->Owner = nullptr;
}
