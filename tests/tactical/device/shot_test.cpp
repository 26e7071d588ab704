// Weapons and shots: charging, a beam that hits at once or is out of range, a projectile's flight
// time, a shield that stops a projectile, the end of shots whose target or weapon goes away, point
// defence's choice, ammunition per volley, and the shots given back to the pool.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fake_session.h"
#include "../scene_section.h"
#include "../tactical_fixture.h"
#include "basic/files/out_file.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/fx/sprite_swarm.h"
#include "engine/ship/shield_grid.h"
#include "engine/sound/sound_table.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tformation.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/tship.h"
#include "universe/campaign/statistics.h"
#include "universe/definitions/device_type.h"

namespace {

class Shots : public TacticalTest {
protected:
    Shots()
    {
        auto file =
            Chain.OpenText("universe\\testhull.ini", "SHIPCLASS 9 Name \"class_testhull\" Mesh \"ships\\lancer\" "
                                                     "HPmax 1000 Slots 50 50 50 30/31 30/31 40 60 70 70 70 ; "
                                                     "SHIPCLASS\n");
        files_test::CatchInputErrors catcher;
        U->LoadDefinitions(*file);
        SeedRandom(3);
    }

    TShip* Hull(const std::vector<int32_t>& types, int32_t race, const Vec3& at)
    {
        UShip* u = NewUShip(9, race);
        for (int32_t t : types)
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        TShip* s = ModelessShip(u);
        u->Armor = u->DevArmor = 0.0f;
        s->Local = s->World = MatrixTranslation(at);
        s->WorldPos = at;
        return s;
    }

    // The ship's first weapon, switched on, aimed and charged, with a sure hit.
    static TWeapon* Armed(TShip* s, TShip* target)
    {
        TWeapon* w = nullptr;
        for (TDevice* d = s->Devices.First; d && !w; d = d->Next)
            w = d->AsWeapon();
        EXPECT_NE(w, nullptr);
        w->SetActive(true, false);
        w->SetTarget(target, false);
        w->HasPrecision = 1;
        w->Precision = 1.0f;
        w->EnergyStored = w->Type()->EnergyIn;
        return w;
    }

    TShotPool& Pool() { return *ShotPoolOf(Scene.get()); }
};

TEST_F(Shots, ChargeStopsAtTheTypesEnergyAndRefusesNonNumbers)
{
    TShip* a = Hull({1}, 0, {});
    TWeapon* w = a->Devices.First->AsWeapon();
    ASSERT_NE(w, nullptr);
    const float full = w->Type()->EnergyIn;
    EXPECT_FLOAT_EQ(w->Charge(full * 0.75f), full * 0.75f);
    EXPECT_FLOAT_EQ(w->Charge(full), full * 0.25f);
    EXPECT_FLOAT_EQ(w->EnergyStored, full);
    w->EnergyStored = 0.0f;
    EXPECT_EQ(w->Charge(std::nanf("")), 0.0f);
    EXPECT_EQ(w->Charge(-3.0f), 0.0f);
    EXPECT_EQ(w->EnergyStored, 0.0f);
}

TEST_F(Shots, BeamHitsAtOnceWithinRangeAndIsNotFiredBeyondIt)
{
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    TShip* a = Hull({1}, 0, {});
    TWeapon* w = Armed(a, target);
    const float hull = w->Type()->Weapon.DamageHull;
    w->Fire(1);
    EXPECT_NEAR(target->UShipPtr->HullDamage, hull, 1e-3f);
    EXPECT_EQ(w->EnergyStored, 0.0f);
    EXPECT_EQ(target->Targeted, 1);
    EXPECT_EQ(target->TargetedBy, a);

    // Beyond the beam's reach nothing leaves and the charge is kept.
    TShip* far = Hull({}, 2, {0.0f, 0.0f, w->Type()->Weapon.Travel.B + 50.0f});
    w->SetTarget(far, false);
    w->EnergyStored = w->Type()->EnergyIn;
    w->Fire(1);
    EXPECT_EQ(far->UShipPtr->HullDamage, 0.0f);
    EXPECT_EQ(w->EnergyStored, w->Type()->EnergyIn);
}

// A weapon that needs reserve energy for each shot (here one unit, from a capacitor bank holding 10)
// pays it only for a shot that leaves: a launch refused for reach, a beam's range or the firing arc
// costs nothing and keeps the weapon's charge, so that retrying it on the next energy tick is free; a
// ship short of the reserve fires nothing.
TEST_F(Shots, OnlyALaunchThatHappensDrawsTheReserve)
{
    constexpr int32_t PulseLance = 1, ArcCannon = 2, ShardLauncher = 3, CapacitorBank = 31;
    for (int32_t type : {PulseLance, ArcCannon, ShardLauncher}) {
        U->DeviceType(type)->Weapon.ReserveCons = 1.0f;
        U->DeviceType(type)->Weapon.GroupFire = 1;
    }
    const float lanceReach = U->DeviceType(PulseLance)->Weapon.Travel.B;
    const struct {
        const char* What;
        int32_t Weapon;
        Vec3 TargetAt;  // the shooter stands at the origin, heading along +z
        float Reserve;
        bool Fires;
    } cases[] = {
        {"a shard launcher's target within reach", ShardLauncher, {0.0f, 0.0f, 400.0f}, 10.0f, true},
        {"a shard launcher's target beyond range category 4", ShardLauncher, {0.0f, 0.0f, 6000.0f}, 10.0f, false},
        {"a lance's target beyond its beam", PulseLance, {0.0f, 0.0f, lanceReach + 50.0f}, 10.0f, false},
        {"an arc cannon's target behind it", ArcCannon, {0.0f, 0.0f, -300.0f}, 10.0f, false},
        {"a ship with less reserve than a shot takes", ShardLauncher, {0.0f, 0.0f, 400.0f}, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TShip* target = Hull({}, 2, c.TargetAt);
        TShip* a = Hull({c.Weapon, CapacitorBank}, 0, {});
        // The bank, switched on and emptied, takes the case's reserve.
        for (TDevice* d = a->Devices.First; d; d = d->Next)
            if (d->Category == DeviceSupport) {
                d->SetActive(true, false);
                d->UDev->Reserve = 0.0f;
            }
        a->Energy.ReserveTotal = 0.0f;
        a->AddReserve(c.Reserve);
        ASSERT_FLOAT_EQ(a->Energy.ReserveTotal, c.Reserve);
        TWeapon* w = Armed(a, target);
        w->SetAmmo(4);
        const int32_t ammo = w->Ammo();
        const size_t shots = Pool().Live.size();
        for (int attempt = 0; attempt < 5 && w->EnergyStored > 0.0f; ++attempt)
            w->Fire(1);
        if (c.Fires) {
            EXPECT_EQ(Pool().Live.size(), shots + 1);
            EXPECT_FLOAT_EQ(a->Energy.ReserveTotal, c.Reserve - 1.0f) << "one shot, one unit";
            EXPECT_EQ(w->EnergyStored, 0.0f);
        } else {
            EXPECT_EQ(Pool().Live.size(), shots) << "nothing left";
            EXPECT_FLOAT_EQ(a->Energy.ReserveTotal, c.Reserve) << "a refused launch cost reserve energy";
            EXPECT_EQ(w->EnergyStored, w->Type()->EnergyIn) << "the charge is kept";
            EXPECT_EQ(w->Ammo(), ammo);
        }
        while (!Pool().Live.empty())
            Pool().Put(Pool().Live.back());
        Scene->DeleteShip(a);
        Scene->DeleteShip(target);
    }
}

TEST_F(Shots, TheCrewsWeaponSkillScalesTheDamageOfDirectHits)
{
    // The lance's hull damage is 22; crews of weapon factor 1.5 and 0.5 deal 33 and 11.
    const float factors[] = {1.5f, 0.5f};
    const float expected[] = {33.0f, 11.0f};
    for (int i = 0; i < 2; ++i) {
        TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
        TShip* a = Hull({1}, 0, {});
        a->CrewFactor[0] = factors[i];
        Armed(a, target)->Fire(1);
        EXPECT_NEAR(target->UShipPtr->HullDamage, expected[i], 1e-3f) << factors[i];
    }
}

TEST_F(Shots, AManeuverWeaponFiresOnlyWhileItsFormationFliesItFormed)
{
    U->DeviceType(1)->Weapon.AutoDistance = 0.0f;
    U->DeviceType(1)->Maneuver = 3;
    RaceAI(0, RelationHostile);
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    target->Detected[0] = 1;
    TShip* a = Hull({1}, 0, {});
    a->SObject::Enabled = true;
    a->State.Maneuver = 3;  // the ship flies the maneuver, so the device stays on
    Scene->EnergyTick = 1;
    TFormation f;
    struct Case {
        const char* what;
        bool inFormation;
        int32_t maneuver;
        uint8_t formed;
        bool fires;
    } cases[] = {
        {"no formation", false, 3, 1, false},
        {"another maneuver", true, 2, 1, false},
        {"its maneuver, not yet formed", true, 3, 0, false},
        {"its maneuver, formed", true, 3, 1, true},
    };
    for (const Case& c : cases) {
        f.Maneuver = c.maneuver;
        f.Formed = c.formed;
        a->Formation = c.inFormation ? &f : nullptr;
        TWeapon* w = Armed(a, target);
        const float before = target->UShipPtr->HullDamage;
        w->Update(0.5f);
        EXPECT_EQ(target->UShipPtr->HullDamage > before, c.fires) << c.what;
    }
    a->Formation = nullptr;
}

TEST_F(Shots, ProjectileFliesDistanceOverSpeed)
{
    U->DeviceType(2)->Weapon.Travel.B = 1000.0f;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 5000.0f});
    TShip* a = Hull({2}, 0, {});
    TWeapon* w = Armed(a, target);
    U->DeviceType(2)->Weapon.GroupFire = 1;
    w->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    TShot* shot = Pool().Live.back();
    EXPECT_NEAR(shot->TravelDur, 5.0f, 1e-3f);
    for (int i = 0; i < 49; ++i)
        shot->Update(0.1f);
    EXPECT_EQ(target->UShipPtr->HullDamage, 0.0f);
    EXPECT_LT(shot->WorldPos.z, 5000.0f);
    shot->Update(0.11f);
    EXPECT_GT(target->UShipPtr->HullDamage, 0.0f);
    EXPECT_TRUE(Pool().Live.empty()) << "a shot without end effect ends with its hit";
}

TEST_F(Shots, RaisedShieldWithoutPenetrationStopsAProjectile)
{
    TShip* target = Hull({10}, 2, {0.0f, 0.0f, 900.0f});
    target->ShieldUp = 1;
    target->ShieldCollapsed = 0;
    target->FacingDefense[2] = 50.0f;
    target->ShieldDevice->Integrity = 400.0f;
    TShip* a = Hull({2}, 0, {});
    TWeapon* w = Armed(a, target);
    ASSERT_EQ(w->Type()->Weapon.PenetrateShield, 0.0f);
    w->Fire(1);
    for (int i = 0; i < 100 && !Pool().Live.empty(); ++i)
        Pool().Live.back()->Update(0.1f);
    EXPECT_TRUE(Pool().Live.empty());
    EXPECT_EQ(target->UShipPtr->HullDamage, 0.0f);
    EXPECT_LT(target->ShieldDevice->Integrity, 400.0f);
}

// Area projectiles (the shard launcher: a burst of radius 40): one that meets a shield on its way bursts
// where it meets it, outside the shield, and one whose target goes away in flight ends without a burst
// instead of flying back to its own muzzle.
TEST_F(Shots, AreaProjectilesBurstAtTheShieldAndEndWithoutTarget)
{
    UDeviceType& shard = *U->DeviceType(3);
    shard.Weapon.ReserveCons = 0.0f;
    shard.Weapon.Travel.B = 220.0f;
    shard.Weapon.GroupFire = 1;
    auto fire = [&](TShip* a, TShip* target) {
        TWeapon* w = Armed(a, target);
        w->SetAmmo(4);
        w->Fire(1);
        EXPECT_EQ(Pool().Live.size(), 1u);
        return Pool().Live.empty() ? nullptr : Pool().Live.back();
    };

    // A shield of radius 300 around a target 1000 away: the burst is at the shield, which takes it, and
    // nothing gets through.
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TShip* fort = Hull({10}, 2, {0.0f, 0.0f, 1000.0f});
    auto* grid = new SShieldGrid();
    fort->ShieldGrid = grid;
    grid->Up = true;
    grid->ShieldRadius = 300.0f;
    fort->ShieldUp = 1;
    fort->ShieldCollapsed = 0;
    fort->FacingDefense[3] = 50.0f;
    fort->ShieldDevice->Integrity = 400.0f;
    target->EnclosingShieldShip = fort;
    fort->EnclosingShieldShip = nullptr;
    TShip* a = Hull({3}, 0, {});
    TShot* shot = fire(a, target);
    ASSERT_NE(shot, nullptr);
    for (int i = 0; i < 100 && !Pool().Live.empty(); ++i)
        shot->Update(0.1f);
    ASSERT_TRUE(Pool().Live.empty());
    // The pooled shot keeps the point where it burst (the shot aims beside the target, so the shield is
    // met a little off the line between the two).
    EXPECT_NEAR(Vec3Distance(shot->WorldPos, fort->Position()), 300.0f, 0.5f)
        << "the burst is where the shot met the shield";
    EXPECT_LT(shot->WorldPos.z, 720.0f);
    EXPECT_EQ(target->UShipPtr->HullDamage, 0.0f);
    EXPECT_EQ(fort->UShipPtr->HullDamage, 0.0f);
    EXPECT_LT(fort->ShieldDevice->Integrity, 400.0f) << "the shield took the burst";
    target->EnclosingShieldShip = nullptr;
    fort->ShieldGrid = nullptr;
    delete grid;
    Scene->DeleteShip(fort);

    // The target goes away after one second of flight: the shot ends where it is and hurts nobody.
    TShip* gone = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TShip* b = Hull({3}, 0, {});
    shot = fire(b, gone);
    ASSERT_NE(shot, nullptr);
    for (int i = 0; i < 10; ++i)
        shot->Update(0.1f);
    EXPECT_GT(shot->WorldPos.z, 150.0f);
    Scene->DeleteShip(gone);
    for (int i = 0; i < 100 && !Pool().Live.empty(); ++i)
        Pool().Live.back()->Update(0.1f);
    EXPECT_TRUE(Pool().Live.empty());
    EXPECT_EQ(b->UShipPtr->HullDamage, 0.0f) << "no burst at the shooter's muzzle";
}

TEST_F(Shots, ShotsEndWhenTheirTargetOrWeaponGoesAway)
{
    U->DeviceType(2)->Weapon.Travel.B = 100.0f;
    U->DeviceType(2)->Weapon.GroupFire = 1;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TShip* a = Hull({2}, 0, {});
    Armed(a, target)->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    TShot* shot = Pool().Live.back();
    shot->Update(0.1f);
    Scene->DeleteShip(target);
    EXPECT_EQ(shot->Target, nullptr);
    shot->Update(0.1f);
    EXPECT_TRUE(Pool().Live.empty());
    EXPECT_EQ(Pool().Free.size(), 1u);

    TShip* other = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TWeapon* w = Armed(a, other);
    w->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    EXPECT_EQ(Pool().Free.size(), 0u) << "the pool gives its free shot again";
    shot = Pool().Live.back();
    delete w;
    EXPECT_EQ(shot->Weapon, nullptr);
    EXPECT_EQ(shot->Ship, nullptr);
    shot->Update(0.1f);
    EXPECT_TRUE(Pool().Live.empty());
    EXPECT_EQ(other->UShipPtr->HullDamage, 0.0f);
}

TEST_F(Shots, AShipThatGoesOutOfReachLetsItsShotsGoAndCraftOnlyWhenAsked)
{
    U->DeviceType(2)->Weapon.Travel.B = 100.0f;
    U->DeviceType(2)->Weapon.GroupFire = 1;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TShip* a = Hull({2}, 0, {});
    Armed(a, target)->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    TShot* shot = Pool().Live.back();
    ASSERT_EQ(shot->Target, target);
    ASSERT_EQ(target->Targeted, 1);
    // A craft in flight toward the same ship, which last went for it too.
    TShot* craft = Pool().Get();
    TShip* body = Hull({}, 0, {});
    craft->Body = body;
    craft->Target = craft->LastTarget = target;
    Pool().Live.push_back(craft);

    target->ForgetShotTargets(false);
    EXPECT_EQ(shot->Target, nullptr);
    EXPECT_EQ(target->Targeted, 0) << "the shot no longer counts";
    EXPECT_EQ(target->TargetedBy, nullptr);
    EXPECT_EQ(craft->Target, target) << "a craft keeps its target";
    EXPECT_EQ(craft->LastTarget, nullptr);
    target->ForgetShotTargets(true);
    EXPECT_EQ(craft->Target, nullptr);
    craft->Body = nullptr;
    Pool().Put(craft);

    ASSERT_EQ(Pool().Live.size(), 1u);
    shot->Update(0.1f);
    EXPECT_EQ(Pool().Live.size(), 0u) << "a direct shot without a target ends";
    EXPECT_EQ(target->UShipPtr->HullDamage, 0.0f);
}

TEST_F(Shots, AShotSentElsewhereCountsOnlyInItsNewTarget)
{
    // A ship's count of the shots flying at it follows the shots: a shot sent home or at another ship
    // stops counting in the first ship, and counts in the second until it ends.
    U->DeviceType(2)->Weapon.Travel.B = 100.0f;
    U->DeviceType(2)->Weapon.GroupFire = 1;
    TShip* first = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TShip* second = Hull({}, 2, {0.0f, 1000.0f, 0.0f});
    TShip* a = Hull({2}, 0, {});
    TWeapon* w = Armed(a, first);
    w->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    TShot* shot = Pool().Live.back();
    ASSERT_EQ(first->Targeted, 1);
    shot->SetTarget(second);
    EXPECT_EQ(first->Targeted, 0);
    EXPECT_EQ(second->Targeted, 1);
    Pool().Put(shot);
    EXPECT_EQ(second->Targeted, 0) << "the ended shot no longer counts";

    // Called home: the shot counts nowhere.
    w->EnergyStored = 1000.0f;
    w->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    shot = Pool().Live.back();
    ASSERT_EQ(first->Targeted, 1);
    shot->Cancel();
    EXPECT_EQ(first->Targeted, 0);
    Pool().Put(shot);
    EXPECT_EQ(first->Targeted, 0);
}

TEST_F(Shots, VolleysFireGroupFireShotsWhileRoundsLast)
{
    U->DeviceType(2)->Weapon.GroupFire = 3;
    U->DeviceType(2)->Weapon.CountDec = 1;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 100.0f});
    TShip* a = Hull({2}, 0, {});
    TWeapon* w = Armed(a, target);
    w->SetAmmo(2);
    w->Fire(1);
    EXPECT_EQ(Pool().Live.size(), 2u);
    EXPECT_EQ(w->Ammo(), 0);
}

TEST_F(Shots, WeaponFiresOnTheEnergyTickWhenChargedButNotWithoutCharge)
{
    U->DeviceType(1)->Weapon.AutoDistance = 0.0f;  // not bound to attack runs
    RaceAI(0, RelationHostile);
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    target->Detected[0] = 1;
    TShip* a = Hull({1}, 0, {});
    a->SObject::Enabled = true;
    TWeapon* w = Armed(a, target);
    Scene->EnergyTick = 1;
    w->Update(0.5f);
    EXPECT_GT(target->UShipPtr->HullDamage, 0.0f);

    // A type that cannot charge is logged at set-up and never fires.
    LogCapture log("shots_nocharge");
    U->DeviceType(1)->Weapon.Charge = 0.0f;
    TShip* b = Hull({1}, 0, {});
    b->SObject::Enabled = true;
    EXPECT_NE(log.Text().find("never fires"), std::string::npos);
    TShip* other = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    other->Detected[0] = 1;
    Armed(b, other)->Update(0.5f);
    EXPECT_EQ(other->UShipPtr->HullDamage, 0.0f);
}

TEST_F(Shots, GunsFireFromTheTurretThatFacesTheTargetOrWithinTheShipsArc)
{
    const float deg = 3.14159265f / 180.0f;
    WeaponFields& type = U->DeviceType(2)->Weapon;
    type.GroupFire = 1;
    type.CannonMaxFireAng = 60.0f * deg;
    type.ShipMaxFireAng = 40.0f * deg;
    TShip* right = Hull({}, 2, {500.0f, 0.0f, 0.0f});
    TShip* ahead = Hull({}, 2, {0.0f, 0.0f, 500.0f});
    TShip* behind = Hull({}, 2, {0.0f, 0.0f, -500.0f});
    TShip* a = Hull({2}, 0, {});
    TWeapon* w = Armed(a, ahead);
    struct Case {
        int32_t Turrets;
        TShip* Target;
        bool Fires;
        int32_t Cannon;
    };
    const Case cases[] = {
        {0, ahead, true, 0},  // no turrets: within the ship's arc
        {0, behind, false, 0},  // outside it
        {2, right, true, 1},  // the turret facing +x
        {2, behind, true, 2},  // the turret facing -z
        {2, ahead, false, 0},  // no turret within 60 degrees
    };
    for (const Case& c : cases) {
        w->CannonCount = c.Turrets;
        w->Cannons[0] = TTurret{1, {10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
        w->Cannons[1] = TTurret{2, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, -1.0f}};
        w->SetTarget(c.Target, false);
        w->EnergyStored = w->Type()->EnergyIn;
        w->Fire(1);
        EXPECT_EQ(Pool().Live.size(), c.Fires ? 1u : 0u) << c.Turrets << " " << c.Target->Position().z;
        if (c.Fires && !Pool().Live.empty()) {
            EXPECT_EQ(Pool().Live.back()->Cannon, c.Cannon);
            if (c.Cannon) {
                EXPECT_EQ(Pool().Live.back()->StartPos, w->Cannons[c.Cannon - 1].Position);
            }
        }
        while (!Pool().Live.empty())
            Pool().Put(Pool().Live.back());
    }
}

TEST_F(Shots, SaveRecordRoundTripAndBadRecords)
{
    U->DeviceType(2)->Weapon.Travel.B = 100.0f;
    U->DeviceType(2)->Weapon.GroupFire = 1;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TShip* a = Hull({2}, 0, {});
    TWeapon* w = Armed(a, target);
    w->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    TShot* shot = Pool().Live.back();
    shot->Update(1.5f);
    // Points with more digits than six, and a fixed start point.
    shot->TargetPoint = {1.23456789f, -2.34567891f, 3.45678912e-3f};
    shot->WVelocity = {98.7654321f, -0.123456789f, 1234.56789f};
    shot->StartPos = {-7.65432198f, 8.76543219f, 9876.54321f};
    shot->StartPosFixed = 1;
    const Vec3 at = shot->WorldPos;
    const auto path = Chain.Dir / "shot.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        shot->Write(out, "");
        out.Close();
    }
    auto in = Chain.Open("shot.txt");
    ASSERT_TRUE(in);
    char word[TokenBufferSize];
    in->ReadIdent(word, sizeof word, "TSHOT");
    TShot* copy = TShot::ReadFromScene(Scene.get(), *in);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Ship, a);
    EXPECT_EQ(copy->Weapon, w);
    EXPECT_EQ(copy->Target, target);
    EXPECT_EQ(copy->Travel.A, shot->Travel.A);
    EXPECT_FLOAT_EQ(copy->Travel.B, 100.0f);
    EXPECT_EQ(copy->WEnd.C, shot->WEnd.C);
    EXPECT_FLOAT_EQ(copy->TravelTime, shot->TravelTime);
    EXPECT_FLOAT_EQ(copy->TravelDur, shot->TravelDur);
    EXPECT_EQ(copy->Hit, shot->Hit);
    EXPECT_EQ(copy->Travelling, 1);
    // Where the shot is, where it left from and where it aims come back exactly: the next step
    // measures its way (and the shields it meets) from there.
    EXPECT_NE(at, Vec3{});
    EXPECT_EQ(copy->WorldPos, at);
    EXPECT_EQ(copy->TargetPoint, shot->TargetPoint);
    EXPECT_EQ(copy->WVelocity, shot->WVelocity);
    EXPECT_EQ(copy->StartPosFixed, 1);
    EXPECT_EQ(copy->StartPos, shot->StartPos);
    EXPECT_EQ(target->Targeted, 2) << "the read shot counts in its target again";
    EXPECT_EQ(w->Shots.Count, 2);

    auto Hex = [](uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", id);
        return std::string(text);
    };
    struct Bad {
        std::string Text;
        const char* Error;
    };
    const Bad bad[] = {
        {"Wobble 1\nEND\n", "Invalid keyword"},
        {"Ship 0x7FFFFF01\nEND\n", "Object not found"},
        {"Weapon " + Hex(a->ScriptId()) + "\nEND\n", "Not a weapon"},
        {"Cannon 1\nEND\n", "No weapon"},
        {"Weapon " + Hex(w->ScriptId()) + "\nCannon 9\nEND\n", "Invalid cannon index"},
        {"WorldPos 1 1e39 2\nEND\n", "Number out of range"},
        {"StartPos 1e39 0 0\nEND\n", "Number out of range"},
    };
    for (const Bad& b : bad) {
        const std::string report = files_test::InputErrorOf(Chain, "universe\\badshot.txt", b.Text.c_str(),
                                                            [&](InFile& f) { TShot::ReadFromScene(Scene.get(), f); });
        EXPECT_NE(report.find(b.Error), std::string::npos) << b.Text << report;
    }
}

// A loaded battle makes its shots before the nodes that its section names after them (a swarm here);
// the running battle had made the shots last, and the frame step goes through the nodes in their
// order: the read puts each shot behind every other node again.
TEST_F(Shots, AShotReadWithItsBattleGoesBehindTheNodesMadeAfterIt)
{
    U->DeviceType(2)->Weapon.Travel.B = 100.0f;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 1000.0f});
    TShip* gunship = Hull({2}, 0, {});
    Armed(gunship, target)->Fire(1);
    const size_t shots = Pool().Live.size();
    ASSERT_GT(shots, 0u);
    for (TShot* shot : Pool().Live)
        shot->Update(0.5f);
    ASSERT_TRUE((new SSpriteSwarm)->Create(Scene.get(), 12));
    const std::string text = scene_section::Written(*Scene, Chain.Dir / "section.txt");
    ASSERT_NE(text.find("TSHOT"), std::string::npos);
    ASSERT_LT(text.find("TSHOT"), text.find("RodadErezid"));

    UShip* targetShip = target->UShipPtr;
    UShip* gunshipShip = gunship->UShipPtr;
    Scene = std::make_unique<TScene>();
    Scene->Locations.Add(Port);
    ModelessShip(targetShip);
    ModelessShip(gunshipShip);
    cScriptObject::SetLoading(true);
    const std::string error = scene_section::Read(*Scene, text);
    cScriptObject::SetLoading(false);
    ASSERT_EQ(error, "") << text;
    ASSERT_EQ(Pool().Live.size(), shots);
    // The gunship's weapon, the swarm, then the shots.
    std::vector<int32_t> kinds, expected{NodeKind::Weapon, NodeKind::SpriteSwarm};
    for (SObject* node = Scene->Nodes.First; node; node = node->SceneNext)
        kinds.push_back(node->Kind);
    expected.resize(shots + 2, NodeKind::Shot);
    EXPECT_EQ(kinds, expected);
}

TEST_F(Shots, CraftRecordsKeepTheirCraftAndRefuseACraftOfAnotherShot)
{
    TShip* carrier = Hull({2}, 0, {});
    TShip* craft = ModelessShip(NewUShip(20, 0, true));
    TShot flying;
    flying.Ship = carrier;
    flying.WEnd.A = ShotKind::EndFighter;
    flying.Body = craft;
    flying.LastMode = SquadCode::Attack;
    flying.FightTime = 4.5f;
    flying.Cancelling = 1;
    flying.Count = 1;
    const auto path = Chain.Dir / "craftshot.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        flying.Write(out, "");
        out.Close();
    }
    flying.Body = nullptr;
    // Read into a battle where the craft has no shot yet.
    auto in = Chain.Open("craftshot.txt");
    ASSERT_TRUE(in);
    char word[TokenBufferSize];
    in->ReadIdent(word, sizeof word, "TSHOT");
    TShot* copy = TShot::ReadFromScene(Scene.get(), *in);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Body, craft);
    EXPECT_EQ(craft->CarrierShot, copy);
    EXPECT_EQ(craft->CraftKind, ShotKind::EndFighter);
    EXPECT_EQ(copy->Cancelling, 1);
    EXPECT_FLOAT_EQ(copy->FightTime, 4.5f);
    EXPECT_EQ(copy->LastMode, SquadCode::Attack) << "a craft in flight keeps the order it took";

    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", craft->ScriptId());
    const std::string twice = std::string("Body ") + id + "\nEND\n";
    std::snprintf(id, sizeof id, "0x%08X", carrier->Devices.First ? carrier->Devices.First->ScriptId() : 0u);
    const std::string notShip = std::string("Body ") + id + "\nEND\n";
    for (const auto& [text, error] : {std::pair{twice, "Craft of another shot"}, std::pair{notShip, "Not a ship"}}) {
        const std::string report = files_test::InputErrorOf(Chain, "universe\\badcraft.txt", text.c_str(),
                                                            [&](InFile& f) { TShot::ReadFromScene(Scene.get(), f); });
        EXPECT_NE(report.find(error), std::string::npos) << text << report;
    }
    EXPECT_EQ(craft->CarrierShot, copy);
}

TEST_F(Shots, DeviceChoiceFollowsMarksAndTheDamageSet)
{
    WeaponFields& type = U->DeviceType(1)->Weapon;
    type.DeviceHitChance = 1.0f;
    TShip* target = Hull({10, 20}, 2, {0.0f, 0.0f, 300.0f});
    TShip* a = Hull({1}, 0, {});
    // Both devices sit on mounts that face the shooter.
    int32_t slot = 1;
    for (TDevice* d = target->Devices.First; d; d = d->Next, ++slot) {
        ModelSlot& m = target->ModelSlots[slot];
        m.PointCount = 1;
        m.Points[0] = MountPoint{{0.0f, 0.0f, -10.0f - float(slot)}, {0.0f, 0.0f, -1.0f}};
        m.ArcCos = 0.0f;
        d->Mount = &m;
    }
    TDevice* shield = target->Devices.First;
    TDevice* engine = shield->Next;
    TWeapon* w = Armed(a, target);
    auto hits = [&]() {
        std::vector<TDevice*> chosen;
        for (int i = 0; i < 12; ++i) {
            w->EnergyStored = w->Type()->EnergyIn;
            w->Suspend = 0.0f;
            w->Fire(1);
            chosen.push_back(Pool().Live.empty() ? nullptr : Pool().Live.back()->TargetDev);
            while (!Pool().Live.empty())
                Pool().Put(Pool().Live.back());
        }
        return chosen;
    };
    // A device the shooter's race has marked and scanned is always the one hit, at its model point.
    type.Purpose[3] = 1;
    engine->Targeted[0] = 1;
    engine->Scanned[0] = 1;
    for (TDevice* d : hits())
        EXPECT_EQ(d, engine);
    // Marked but not scanned: nothing to aim at, the weapon waits a second.
    engine->Scanned[0] = 0;
    for (TDevice* d : hits())
        EXPECT_EQ(d, nullptr);
    EXPECT_FLOAT_EQ(w->Suspend, 1.0f);
    // No marks: the damage set (shields, always) picks the scanned shield.
    engine->Targeted[0] = 0;
    type.Purpose[3] = 0;
    type.DamageSet[10] = 1.0f;
    shield->Scanned[0] = 1;
    shield->UDev->Active = 1;
    for (TDevice* d : hits())
        EXPECT_EQ(d, shield);
    // Without the damage set either device may be hit.
    type.DamageSet[10] = 0.0f;
    bool sawShield = false, sawEngine = false;
    for (TDevice* d : hits()) {
        sawShield |= d == shield;
        sawEngine |= d == engine;
    }
    EXPECT_TRUE(sawShield && sawEngine);
    // A target that resists scanning is harder to hit in a device: the chance falls by its mask factor
    // above 1 (0.4 - 0.5: never), and rises for one below 1 (0.4 + 0.6: always).
    type.DeviceHitChance = 0.4f;
    target->MaskFactor = 1.5f;
    for (TDevice* d : hits())
        EXPECT_EQ(d, nullptr);
    target->MaskFactor = 0.4f;
    for (TDevice* d : hits())
        EXPECT_NE(d, nullptr);
    target->MaskFactor = 1.0f;
}

// A craft fires at a drain craft attached to a shield only from within 30 degrees above it; from
// elsewhere its weapon waits half a second.
TEST_F(Shots, ACraftFiresAtAnAttachedDrainCraftOnlyFromAboveIt)
{
    TShot own, drain;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    target->CarrierShot = &drain;
    target->CraftKind = ShotKind::EndDrain;
    struct Case {
        const char* what;
        Vec3 at;
        int32_t docking;
        bool fires;
    } cases[] = {
        {"straight above", {0.0f, 200.0f, 300.0f}, 4, true},
        {"26 degrees off the top", {0.0f, 200.0f, 200.0f}, 4, true},
        {"45 degrees off the top", {0.0f, 100.0f, 200.0f}, 4, false},
        {"level with it", {0.0f, 0.0f, 0.0f}, 4, false},
        {"level with it, not attached", {0.0f, 0.0f, 0.0f}, 0, true},
    };
    for (const Case& c : cases) {
        target->State.Docking = c.docking;
        TShip* a = Hull({1}, 0, c.at);
        a->CarrierShot = &own;
        TWeapon* w = Armed(a, target);
        w->Fire(1);
        EXPECT_EQ(w->EnergyStored == 0.0f, c.fires) << c.what;
        EXPECT_FLOAT_EQ(w->Suspend, c.fires ? 0.0f : 0.5f) << c.what;
        a->CarrierShot = nullptr;
        while (!Pool().Live.empty())
            Pool().Put(Pool().Live.back());
    }
    target->CarrierShot = nullptr;
    target->State.Docking = 0;
}

TEST_F(Shots, ClientReplaysTheServersLaunch)
{
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    TShip* a = Hull({1}, 0, {});
    TWeapon* w = Armed(a, target);
    w->HasPrecision = 0;
    const float hull = w->Type()->Weapon.DamageHull;
    auto message = [&](uint16_t targetNumber, uint8_t hit, float precision, float bonus) {
        return TacticalMessage(1270, w)
            .U8(0)
            .U16(targetNumber)
            .U16(0)
            .U8(0)
            .F32(precision)
            .U8(hit)
            .F32(bonus)
            .U16(0)
            .U32(2)
            .U32(0)
            .Bytes();
    };
    // The server's hit and damage bonus count, whatever the client's own hit chance.
    std::vector<uint8_t> m = message(NetNumber(target), 1, 0.25f, 2.0f);
    ASSERT_EQ(m.size(), TShot::LaunchMessageSize);
    EXPECT_TRUE(TShot::ReceiveLaunch(Scene.get(), m.data(), m.size()));
    EXPECT_NEAR(target->UShipPtr->HullDamage, 2.0f * hull, 1e-3f);
    // A miss does nothing.
    m = message(NetNumber(target), 0, 0.25f, 2.0f);
    EXPECT_TRUE(TShot::ReceiveLaunch(Scene.get(), m.data(), m.size()));
    EXPECT_NEAR(target->UShipPtr->HullDamage, 2.0f * hull, 1e-3f);
    // Unknown targets, short messages and values that are not numbers are dropped.
    LogCapture log("shots_replay");
    m = message(0x7FF1, 1, 1.0f, 1.0f);
    EXPECT_FALSE(TShot::ReceiveLaunch(Scene.get(), m.data(), m.size()));
    m = message(NetNumber(target), 1, std::nanf(""), 1.0f);
    EXPECT_FALSE(TShot::ReceiveLaunch(Scene.get(), m.data(), m.size()));
    EXPECT_FALSE(TShot::ReceiveLaunch(Scene.get(), m.data(), 20));
    EXPECT_NEAR(target->UShipPtr->HullDamage, 2.0f * hull, 1e-3f);
    EXPECT_TRUE(Pool().Live.size() <= 2u);
    EXPECT_NE(log.Text().find("refused"), std::string::npos);
}

TEST_F(Shots, AReplayedLaunchLeavesTheServersRoundsAndRefusesACountNoLaunchHolds)
{
    U->DeviceType(1)->Weapon.CountDec = 1;
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    TShip* a = Hull({1}, 0, {});
    TWeapon* w = Armed(a, target);
    ASSERT_FALSE(w->IsLauncher());
    // The server fires with 5 rounds and tells its clients.
    w->SetAmmo(5);
    std::vector<uint8_t> m;
    {
        FakeSession server(true);
        w->Fire(1);
        const std::vector<SentMessage> sent = server.OfType(1270);
        ASSERT_EQ(sent.size(), 1u);
        m = sent[0].Bytes;
    }
    const int32_t serverRounds = w->Ammo();
    ASSERT_EQ(serverRounds, 4);
    ASSERT_EQ(m.size(), TShot::LaunchMessageSize);
    auto endShots = [&] {
        const std::vector<TShot*> live = Pool().Live;
        for (TShot* shot : live)
            Pool().Put(shot);
    };
    endShots();

    // The client's copy of the weapon held the 5 rounds before the shot; after the replay it holds what
    // the server's holds, and the shot's end gives nothing back.
    w->SetAmmo(5);
    ASSERT_TRUE(TShot::ReceiveLaunch(Scene.get(), m.data(), m.size()));
    EXPECT_EQ(w->Ammo(), serverRounds);
    endShots();
    EXPECT_EQ(w->Ammo(), serverRounds);

    // A count of rounds for a weapon that launches nothing, the largest count, or a message a byte
    // long: refused, the rounds untouched.
    struct Case {
        const char* what;
        uint32_t count;
        size_t extra;
    };
    const Case cases[] = {{"one round", 1, 0}, {"the largest count", 0xFFFFFFFFu, 0}, {"a byte long", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = m;
        for (int i = 0; i < 4; ++i)
            bad[25 + size_t(i)] = uint8_t(c.count >> (8 * i));
        bad.resize(bad.size() + c.extra);
        w->SetAmmo(5);
        LogCapture log("shots_replay_count");
        EXPECT_FALSE(TShot::ReceiveLaunch(Scene.get(), bad.data(), bad.size()));
        EXPECT_EQ(w->Ammo(), 5);
        EXPECT_NE(log.Text().find("refused"), std::string::npos);
        endShots();
        EXPECT_EQ(w->Ammo(), 5);
    }
}

TEST_F(Shots, SwitchingTargetsAndFiringRules)
{
    TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    TShip* a = Hull({1}, 0, {});
    TWeapon* w = a->Devices.First->AsWeapon();
    ASSERT_NE(w, nullptr);
    // A weapon that is off ignores a target.
    w->SetActive(false, false);
    w->SetTarget(target, false);
    EXPECT_EQ(w->Target, nullptr);
    // Continuous fire keeps it on; without it, one volley switches it off.
    Armed(a, target);
    ASSERT_TRUE(w->ContFire);
    w->Fire(1);
    EXPECT_TRUE(w->IsActive());
    w->ContFire = 0;
    w->EnergyStored = w->Type()->EnergyIn;
    w->Fire(1);
    EXPECT_FALSE(w->IsActive());
    EXPECT_EQ(w->Target, nullptr);
    EXPECT_EQ(w->EnergyStored, 0.0f);
    // "Deactivate on fire" works once and is cleared by the next switch.
    Armed(a, target);
    w->ContFire = 1;
    w->DeactOnFire = 1;
    w->SetActive(false, false);
    EXPECT_EQ(w->DeactOnFire, 0);
    Armed(a, target);
    w->DeactOnFire = 1;
    w->Fire(1);
    EXPECT_FALSE(w->IsActive());
    // A target picked by hand (by the player, or a script's "targetWeapon") takes over a weapon that
    // the AI, left without a target for it, had set to stop after its next firing: the pick finds the
    // weapon on already, and the weapon fires on at the pick instead of switching itself off (and
    // dropping the pick) after its first shot.
    Armed(a, nullptr);
    w->DeactOnFire = 1;
    w->SetTarget(target, true);
    w->Fire(1);
    EXPECT_TRUE(w->IsActive());
    EXPECT_EQ(w->Target, static_cast<cScriptObject*>(target));
    EXPECT_TRUE(w->HandPicked);
    // A cloaked ship never fires.
    const float before = target->UShipPtr->HullDamage;
    Armed(a, target);
    a->Cloaking = 0.5f;
    w->Fire(1);
    EXPECT_EQ(target->UShipPtr->HullDamage, before);
    EXPECT_EQ(w->EnergyStored, w->Type()->EnergyIn);
}

// A weapon that follows its ship's attack run is switched on by the run and stays on, keeping its
// charge, while the run's ship is out of reach; it engages that ship within reach and goes off with the
// run's end. A target chosen for the weapon stays its target through the run, even while it is out of
// sight, and the run's end leaves the weapon on.
TEST_F(Shots, AWeaponFollowingTheAttackRunStaysOnAndKeepsAChosenTarget)
{
    TShip* a = Hull({1}, 0, {});
    TShip* run = Hull({}, 2, {0.0f, 0.0f, 2000.0f});
    TShip* chosen = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    TWeapon* w = a->Devices.First->AsWeapon();
    ASSERT_NE(w, nullptr);
    const float reach = w->Type()->Weapon.AutoDistance;
    ASSERT_GT(reach, 300.0f);
    ASSERT_LT(reach, 2000.0f);
    a->SObject::Enabled = true;
    run->Detected[0] = chosen->Detected[0] = 1;
    Scene->EnergyTick = 1;
    const float charge = w->Type()->EnergyIn / 2.0f;  // below a shot's charge: nothing fires here
    auto runOn = [&](TShip* ship) {
        a->State.ClosingCount = ship ? 1 : 0;
        a->State.Closings[0] = ClosingRule{};
        a->State.Closings[0].Mode = 2;
        a->State.Closings[0].Ship = ship;
    };
    auto moveTo = [](TShip* s, float z) {
        s->Local = s->World = MatrixTranslation({0.0f, 0.0f, z});
        s->WorldPos = {0.0f, 0.0f, z};
    };

    w->SetActive(false, false);
    runOn(run);
    w->Update(0.5f);
    EXPECT_TRUE(w->IsActive()) << "the run switches the weapon on";
    EXPECT_TRUE(w->FollowsRun);
    EXPECT_EQ(w->EngagedTarget, nullptr) << "the run's ship is out of reach";
    w->EnergyStored = charge;
    w->Update(0.5f);
    EXPECT_TRUE(w->IsActive()) << "out of reach the weapon stays on";
    EXPECT_EQ(w->EnergyStored, charge) << "and keeps its charge";
    moveTo(run, reach - 100.0f);
    w->Update(0.5f);
    EXPECT_EQ(w->Target, static_cast<cScriptObject*>(run));
    EXPECT_EQ(w->EngagedTarget, static_cast<cScriptObject*>(run));
    runOn(nullptr);
    w->Update(0.5f);
    EXPECT_FALSE(w->IsActive()) << "the run's end switches off what the run switched on";

    w->SetActive(true, false);
    w->SetTarget(chosen, true);  // the player's choice
    EXPECT_TRUE(w->HandPicked);
    runOn(run);
    chosen->Detected[0] = 0;
    for (int i = 0; i < 3; ++i)
        w->Update(0.5f);
    EXPECT_EQ(w->Target, static_cast<cScriptObject*>(chosen)) << "the chosen target, out of sight, stays";
    EXPECT_EQ(w->EngagedTarget, nullptr);
    EXPECT_FALSE(w->FollowsRun);
    chosen->Detected[0] = 1;
    w->Update(0.5f);
    EXPECT_EQ(w->EngagedTarget, static_cast<cScriptObject*>(chosen));
    runOn(nullptr);
    w->Update(0.5f);
    EXPECT_TRUE(w->IsActive()) << "a weapon switched on by an order keeps its order";
    EXPECT_EQ(w->Target, static_cast<cScriptObject*>(chosen));

    // Both marks are kept in the weapon's state block, and a block without them reads as before.
    w->FollowsRun = 1;
    const auto path = Chain.Dir / "following.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        w->WriteState(out, "\t");
        out.Printf("END\n");
        out.Close();
    }
    TWeapon* copy = Hull({1}, 0, {0.0f, 100.0f, 0.0f})->Devices.First->AsWeapon();
    auto in = Chain.Open("following.txt");
    ASSERT_TRUE(in);
    copy->Read(*in);
    EXPECT_TRUE(copy->FollowsRun);
    EXPECT_TRUE(copy->HandPicked);
    w->FollowsRun = w->HandPicked = 0;
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        w->WriteState(out, "\t");
        out.Close();
    }
    std::ifstream plain(path);
    const std::string text((std::istreambuf_iterator<char>(plain)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("EnergyStored"), std::string::npos);
    EXPECT_EQ(text.find("FollowsRun"), std::string::npos);
    EXPECT_EQ(text.find("HandPicked"), std::string::npos);
}

TEST_F(Shots, PointDefencePrefersMechaBombsAndKeepsToItsReach)
{
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    TShip* a = Hull({1}, 0, {});
    TWeapon* w = a->Devices.First->AsWeapon();
    U->DeviceType(1)->Weapon.AutoDistance = 10000.0f;
    a->FlakTargets = 0xF;
    TShot carrier;
    auto craft = [&](int32_t kind, float z) {
        TShip* c = Hull({}, 2, {0.0f, 0.0f, z});
        c->CarrierShot = &carrier;
        c->CraftKind = kind;
        c->SObject::Enabled = true;
        return c;
    };
    TShip* fighter = craft(5, 100.0f);
    TShip* bomb = craft(3, 9000.0f);
    craft(3, 10001.0f);
    EXPECT_EQ(w->ChoosePointDefenceTarget(), bomb);
    a->FlakTargets = 1;  // fighters only
    EXPECT_EQ(w->ChoosePointDefenceTarget(), fighter);
    // A craft whose shot holds point defence off (as a station keeper's does while it probes) is passed
    // over, however near and whatever its kind.
    a->FlakTargets = 0xF;
    TShot probing;
    probing.FlakDisabled = 1;
    TShip* keeper = craft(3, 50.0f);
    keeper->CarrierShot = &probing;
    EXPECT_EQ(w->ChoosePointDefenceTarget(), bomb);
    probing.FlakDisabled = 0;
    EXPECT_EQ(w->ChoosePointDefenceTarget(), keeper);
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
        s->CarrierShot = nullptr;
}

// An AI ship that fires gives itself away to the race it fires at: detected and identified, each unless
// that race's view is frozen or held off, or the ship is blinded.
TEST_F(Shots, AnAIShipThatFiresIsRevealedToTheRaceItFiresAt)
{
    struct Case {
        const char* what;
        void (*setup)(TShip* shooter, TShip* target);
        uint8_t detected, identified;
    } cases[] = {
        {"an AI ship", [](TShip*, TShip*) {}, 1, 1},
        {"no AI unit", [](TShip* a, TShip*) { a->AIUnitIndex = 0; }, 0, 0},
        {"a target that cannot detect", [](TShip*, TShip* t) { t->CanDetect = 0; }, 0, 0},
        {"a frozen view", [](TShip* a, TShip*) { a->ScanFrozen[2] = 1; }, 0, 0},
        {"detection held off", [](TShip* a, TShip*) { a->DetectDisabled[2] = 1; }, 0, 1},
        {"blinded against identification", [](TShip* a, TShip*) { a->IdentBlindTime = 5.0f; }, 1, 0},
    };
    for (const Case& c : cases) {
        TShip* target = Hull({}, 2, {0.0f, 0.0f, 300.0f});
        target->CanDetect = 1;
        TShip* a = Hull({1}, 0, {});
        a->AIUnitIndex = 1;
        c.setup(a, target);
        TWeapon* w = Armed(a, target);
        w->Fire(1);
        ASSERT_GT(target->UShipPtr->HullDamage, 0.0f) << c.what;
        EXPECT_EQ(a->Detected[2], c.detected) << c.what;
        EXPECT_EQ(a->Identified[2], c.identified) << c.what;
        EXPECT_EQ(a->Detected[0] + a->Identified[0], 0) << c.what << ": nothing for its own race";
    }
}

// The mission's statistics count the player's rounds as the own ship panel names the weapon: a missile
// launcher's as missiles and a torpedo weapon's as torpedoes, whether they fly as projectiles or as
// mecha bombs; another weapon's rounds by their flight.
TEST_F(Shots, ThePlayersRoundsAreCountedAsTheShipPanelNamesTheirWeapon)
{
    MissionStatistics stats;
    Scene->CampaignStatistics = &stats;
    U->PlayersRace = 0;
    UDeviceType& shard = *U->DeviceType(3);
    shard.Weapon.ReserveCons = 0.0f;
    shard.Weapon.GroupFire = 1;
    struct Case {
        const char* what;
        int32_t race, weaponKind, travel;
        int32_t torpedoes, missiles;
    } cases[] = {
        {"a missile launcher's projectile", 0, ShotKind::EndArea, ShotKind::TravelProjectile, 0, 1},
        {"a missile launcher's mecha bomb", 0, ShotKind::EndArea, ShotKind::TravelMecha, 0, 1},
        {"a torpedo weapon's projectile", 0, ShotKind::EndDirect, ShotKind::TravelProjectile, 1, 0},
        {"a torpedo weapon's mecha bomb", 0, ShotKind::EndDirect, ShotKind::TravelMecha, 1, 0},
        {"a blinding weapon's projectile", 0, ShotKind::EndBlind, ShotKind::TravelProjectile, 1, 0},
        {"a blinding weapon's mecha bomb", 0, ShotKind::EndBlind, ShotKind::TravelMecha, 0, 0},
        {"a missile launcher of another race", 2, ShotKind::EndArea, ShotKind::TravelProjectile, 0, 0},
    };
    const ShotPhase end = shard.Weapon.End, travel = shard.Weapon.Travel;
    for (const Case& c : cases) {
        stats = MissionStatistics{};
        shard.Weapon.End.A = c.weaponKind;
        shard.Weapon.Travel.A = c.travel;
        TShip* target = Hull({}, c.race == 0 ? 2 : 0, {0.0f, 0.0f, 300.0f});
        TShip* a = Hull({3}, c.race, {});
        TWeapon* w = Armed(a, target);
        w->SetAmmo(3);
        w->Fire(1);
        EXPECT_EQ(w->Ammo(), 2) << c.what;
        EXPECT_EQ(stats.FiredTorpedoes, c.torpedoes) << c.what;
        EXPECT_EQ(stats.FiredMissiles, c.missiles) << c.what;
    }
    shard.Weapon.End = end;
    shard.Weapon.Travel = travel;
    Scene->CampaignStatistics = nullptr;
}

// Switching a launcher off calls its squadron home; so does its race losing the ship it attacks.
TEST_F(Shots, ALauncherSwitchedOffCallsItsSquadronHome)
{
    RaceAI(0, RelationHostile);
    TShip* carrier = Hull({7}, 0, {});
    TShip* enemy = Hull({}, 2, {0.0f, 0.0f, 2000.0f});
    TWeapon* bay = carrier->Devices.First->AsWeapon();
    ASSERT_TRUE(bay && bay->IsLauncher());
    bay->SetMode(SquadCode::Attack, enemy, false);
    ASSERT_EQ(bay->Mode, SquadCode::Attack);
    EXPECT_FALSE(bay->SetActive(false, false)) << "a launcher itself is never switched";
    EXPECT_EQ(bay->Mode, SquadCode::Home);
    EXPECT_EQ(bay->Target, nullptr);

    bay->SetMode(SquadCode::Attack, enemy, false);
    enemy->Identified[0] = 0;
    enemy->ForgetShip(0);
    EXPECT_EQ(bay->Mode, SquadCode::Home) << "the race lost the ship its squadron attacked";
}

// A launcher's squad command and a squadron's move to another ship survive a save; what names nothing
// known stops the loading.
TEST_F(Shots, ALaunchersSquadCommandAndTransferAreSavedAndReadBack)
{
    TCommand::LoadDefinitions();
    TShip* carrier = Hull({7}, 0, {});
    TShip* dest = Hull({}, 0, {0.0f, 0.0f, 500.0f});
    TShip* enemy = Hull({}, 2, {0.0f, 0.0f, 3000.0f});
    TWeapon* bay = carrier->Devices.First->AsWeapon();
    ASSERT_TRUE(bay && bay->IsLauncher());
    bay->PlayerCommand = TCommand::FindBySquadIndex(SquadCode::Attack);
    ASSERT_NE(bay->PlayerCommand, nullptr);
    bay->TransferringTo = dest;
    bay->tfMode = SquadCode::Attack;
    bay->tfTarget = enemy;
    auto write = [&](TWeapon* w, const char* file) {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite((Chain.Dir / file).string().c_str(), nullptr));
        w->WriteState(out, "\t");
        out.Printf("END\n");
        out.Close();
    };
    write(bay, "bay.txt");
    TShip* other = Hull({7}, 0, {0.0f, 0.0f, -500.0f});
    TWeapon* copy = other->Devices.First->AsWeapon();
    auto in = Chain.Open("bay.txt");
    ASSERT_TRUE(in);
    copy->Read(*in);
    EXPECT_EQ(copy->PlayerCommand, bay->PlayerCommand);
    EXPECT_EQ(copy->TransferringTo, dest);
    EXPECT_EQ(copy->tfMode, SquadCode::Attack);
    EXPECT_EQ(copy->tfTarget, static_cast<cScriptObject*>(enemy));

    // Without a command or a transfer their keywords are left out.
    bay->PlayerCommand = nullptr;
    bay->TransferringTo = nullptr;
    write(bay, "idle.txt");
    std::ifstream idle(Chain.Dir / "idle.txt");
    const std::string text((std::istreambuf_iterator<char>(idle)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("Mode"), std::string::npos);
    EXPECT_EQ(text.find("PlayerCommand"), std::string::npos);
    EXPECT_EQ(text.find("TransferringTo"), std::string::npos);
    EXPECT_EQ(text.find("tfMode"), std::string::npos);

    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"PlayerCommand \"NoSuchCommand\"\nEND\n", "Player command not found"},
        {"TransferringTo 0x7FFFFFF0\nEND\n", "Not a ship"},
        {"tfMode 9\nEND\n", "Invalid squad code"},
    };
    for (const Bad& b : bad) {
        const std::string report =
            files_test::InputErrorOf(Chain, "universe\\badbay.txt", b.text, [&](InFile& f) { copy->Read(f); });
        EXPECT_NE(report.find(b.error), std::string::npos) << report;
    }
    TCommand::FreeDefinitions();
}

// A craft's own point defence takes the craft of another race that its shot is after, and nothing else.
TEST_F(Shots, ACraftsPointDefenceTakesTheEnemyCraftItsShotIsAfter)
{
    U->DeviceType(1)->Weapon.Purpose[5] = 1;
    RaceAI(0, RelationHostile);
    TShot own, theirs, ours;
    TShip* fighter = Hull({1}, 0, {});
    fighter->CarrierShot = &own;
    fighter->SObject::Enabled = true;
    TWeapon* w = fighter->Devices.First->AsWeapon();
    w->SetActive(true, false);
    Scene->EnergyTick = 1;
    TShip* enemyCraft = Hull({}, 2, {0.0f, 0.0f, 200.0f});
    enemyCraft->CarrierShot = &theirs;
    TShip* friendCraft = Hull({}, 0, {0.0f, 0.0f, 200.0f});
    friendCraft->CarrierShot = &ours;
    TShip* enemyHull = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    struct Case {
        const char* what;
        TShip* shotTarget;
        TShip* expected;
    } cases[] = {
        {"an enemy craft", enemyCraft, enemyCraft},
        {"a craft of its own race", friendCraft, nullptr},
        {"a ship that is no craft", enemyHull, nullptr},
        {"nothing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        own.Target = c.shotTarget;
        w->Target = enemyHull;
        w->Update(0.1f);
        EXPECT_EQ(w->Target, static_cast<cScriptObject*>(c.expected)) << c.what;
    }
    own.Target = nullptr;
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
        s->CarrierShot = nullptr;
}

// A beam is drawn over its range toward its aim point. One that a shield weakens breaks there: the first
// beam ends at the shield and what got through goes on to the target as a second, thinner beam, the
// break following the shield as the ships move; the flash stays where the beam meets the shield.
TEST_F(Shots, ABeamPartlyStoppedByAShieldGoesOnPastItAsASecondBeam)
{
    EngineFx fx;  // default effect definitions, enough to spawn the beam's effects
    fx.Sounds = std::make_unique<SoundTable>(nullptr);
    Scene->Owner = &fx;
    WeaponFields& lance = U->DeviceType(1)->Weapon;
    lance.Travel.C = 11;  // the beam's effect
    lance.Travel.D = 2.0f;
    lance.PenetrateShield = 50.0f;
    // The segment a beam effect draws: from its point toward its end point, over its share of its length.
    struct Drawn {
        SEfx* Fx;
        Vec3 From, To;
    };
    auto beams = [&] {
        std::vector<Drawn> out;
        for (SObject* n = Scene->Nodes.First; n; n = n->SceneNext) {
            if (n->Kind != NodeKind::Effect || !static_cast<SEfx*>(n)->StripAlongAxis)
                continue;
            auto* e = static_cast<SEfx*>(n);
            const Vec3 d = Vec3Normalize(e->EndPos - e->WorldPos);
            out.push_back({e, e->WorldPos + d * (e->StripFrom * e->Def.Strip.Length),
                           e->WorldPos + d * (e->StripTo * e->Def.Strip.Length)});
        }
        return out;
    };
    const auto near = [](const Vec3& a, const Vec3& b) { return Vec3Distance(a, b) < 0.5f; };
    // The shots end and their effects with them (an effect a shot lets go otherwise runs its course).
    const auto clear = [&] {
        while (!Pool().Live.empty())
            Pool().Put(Pool().Live.back());
        for (SObject* n = Scene->Nodes.First; n;) {
            SObject* next = n->SceneNext;
            if (n->Kind == NodeKind::Effect) {
                n->RefCount = 1;
                SObject::Release(n);
            }
            n = next;
        }
    };

    // No shield: one beam over the whole range of 600.
    TShip* open = Hull({}, 2, {0.0f, 0.0f, 300.0f});
    TShip* a = Hull({1}, 0, {});
    Armed(a, open)->Fire(1);
    std::vector<Drawn> drawn = beams();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(near(drawn[0].From, {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(drawn[0].To, {0.0f, 0.0f, 600.0f})) << drawn[0].To.z;
    clear();

    // A shield of radius 100 and strength 100 against a penetration of 50: half gets through.
    TShip* target = Hull({10}, 2, {0.0f, 0.0f, 300.0f});
    SShieldGrid grid;
    target->ShieldGrid = &grid;
    grid.Up = true;
    grid.ShieldRadius = 100.0f;
    target->ShieldUp = 1;
    target->ShieldCollapsed = 0;
    target->FacingDefense[1] = 100.0f;
    target->ShieldDevice->Integrity = 4000.0f;
    Armed(a, target)->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    TShot* shot = Pool().Live.back();
    EXPECT_FLOAT_EQ(shot->DamFact, 0.5f);
    drawn = beams();
    ASSERT_EQ(drawn.size(), 2u) << "the beam goes on past the shield";
    if (drawn[0].Fx->Scale < drawn[1].Fx->Scale)
        std::swap(drawn[0], drawn[1]);
    EXPECT_FLOAT_EQ(drawn[0].Fx->Scale, 2.0f);
    EXPECT_FLOAT_EQ(drawn[1].Fx->Scale, 1.0f) << "what got through: half of the beam";
    EXPECT_TRUE(near(drawn[0].From, {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(drawn[0].To, {0.0f, 0.0f, 200.0f})) << drawn[0].To.z;
    EXPECT_TRUE(near(drawn[1].From, {0.0f, 0.0f, 200.0f})) << drawn[1].From.z;
    EXPECT_TRUE(near(drawn[1].To, {0.0f, 0.0f, 300.0f})) << drawn[1].To.z;
    ASSERT_NE(shot->FlashEffect, nullptr);
    EXPECT_TRUE(near(shot->FlashEffect->WorldPos, {0.0f, 0.0f, 200.0f}));

    // The target moves on by 100: the break and the flash follow the shield.
    target->Local = target->World = MatrixTranslation(Vec3{0.0f, 0.0f, 400.0f});
    target->WorldPos = {0.0f, 0.0f, 400.0f};
    shot->Update(0.01f);
    drawn = beams();
    ASSERT_EQ(drawn.size(), 2u);
    if (drawn[0].Fx->Scale < drawn[1].Fx->Scale)
        std::swap(drawn[0], drawn[1]);
    EXPECT_TRUE(near(drawn[0].To, {0.0f, 0.0f, 300.0f})) << drawn[0].To.z;
    EXPECT_TRUE(near(drawn[1].From, {0.0f, 0.0f, 300.0f})) << drawn[1].From.z;
    EXPECT_TRUE(near(drawn[1].To, {0.0f, 0.0f, 400.0f})) << drawn[1].To.z;
    EXPECT_TRUE(near(shot->FlashEffect->WorldPos, {0.0f, 0.0f, 300.0f}));

    // A shield that stops the whole beam leaves no second beam.
    clear();
    lance.PenetrateShield = 0.0f;
    Armed(a, target)->Fire(1);
    drawn = beams();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(near(drawn[0].To, {0.0f, 0.0f, 300.0f})) << drawn[0].To.z;
    clear();
    target->ShieldGrid = nullptr;
    Scene->Owner = nullptr;
}

// A ramming ship flies with its shot nose first along its flight, keeping the roll it set off with.
TEST_F(Shots, ARammingShipFacesAlongItsFlight)
{
    WeaponFields& ram = U->DeviceType(2)->Weapon;
    ram.Travel.A = ShotKind::TravelRam;
    ram.Travel.B = 100.0f;
    ram.GroupFire = 1;
    ram.ShipMaxFireAng = 0.0f;
    TShip* target = Hull({}, 2, {300.0f, 400.0f, 1200.0f});
    TShip* a = Hull({2}, 0, {});
    Armed(a, target)->Fire(1);
    ASSERT_EQ(Pool().Live.size(), 1u);
    TShot* shot = Pool().Live.back();
    const Vec3 flight = Vec3Normalize(target->Position());
    Vec3 side{};
    for (int frame = 0; frame < 3; ++frame) {
        shot->Update(0.5f);
        const Vec3 forward{a->World.m[2][0], a->World.m[2][1], a->World.m[2][2]};
        EXPECT_NEAR(Vec3Dot(forward, flight), 1.0f, 1e-4f) << frame;
        EXPECT_LT(Vec3Distance(a->Position(), shot->WorldPos), 1e-3f) << frame;
        const Vec3 right{a->World.m[0][0], a->World.m[0][1], a->World.m[0][2]};
        if (frame > 0) {
            EXPECT_LT(Vec3Distance(right, side), 1e-4f) << "the roll stays";
        }
        side = right;
    }
    EXPECT_GT(Vec3Dot(a->Position(), flight), 100.0f);
    while (!Pool().Live.empty())
        Pool().Put(Pool().Live.back());
}

}  // namespace
