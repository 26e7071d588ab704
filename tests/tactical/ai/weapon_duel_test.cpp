// Duels of the data set's weapons: a ship armed with one weapon class (or a carrier with one bay)
// against an unarmed target in range, each side commanded by its race AI, from a fixed seed. Each
// weapon must fire and do harm; and two duelling lancers, closing on each other, must end with a kill.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "basic/math/random.h"
#include "script/core/script.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/data_set_ai.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tshot.h"
#include "tactical/device/tweapon.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"

namespace {

// What a duel came to: the shots its side fired (a bay's launches among them), and the harm done.
struct DuelResult {
    int32_t Shots = 0;
    float HullDamage = 0.0f;  // of the target
    float DeviceDamage = 0.0f;  // summed over the target's devices
    float ShieldLost = 0.0f;  // the most integrity the target's shield lost below its full value
    bool Killed = false;
    int Frames = 0;
};

class WeaponDuel : public FleetTest {
protected:
    WeaponDuel() { Loaded = tactical_test::LoadDataSetAI(); }
    ~WeaponDuel() override
    {
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
    }

    // A universe ship of the class and race at the point with these devices (none from its class).
    UShip* Place(const char* name, int32_t cls, int32_t race, const std::vector<int32_t>& devices, Vec3 at)
    {
        auto* s = new UShip();
        s->InitKind();
        s->SetKey(name);
        s->SetRace(race);
        s->SetParent(Port, 0);
        EXPECT_TRUE(s->SetShipClass(cls));
        for (int32_t type : devices)
            EXPECT_NE(s->AddDevice(type, 0), nullptr) << name << ": device type " << type;
        s->Position = at;
        s->Orientation[1] = race == 0 ? 90.0f : -90.0f;
        return s;
    }

    TShip* Find(const char* name) const
    {
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->UShipPtr && s->UShipPtr->EntityName.Key == name)
                return s;
        return nullptr;
    }

    // Builds the place, then runs the battle for at most the seconds (30 frames a second), counting the
    // shots of the shooter and of its crafts, until either ship is destroyed.
    DuelResult Run(float seconds)
    {
        DuelResult r;
        U->PlayersRace = 1;
        PtrList places;
        places.Add(Port);
        EXPECT_TRUE(Scene->Build(nullptr, 0, places));
        TShip* shooter = Find("Shooter");
        TShip* aim = Find("Target");
        EXPECT_TRUE(shooter && aim);
        if (!shooter || !aim)
            return r;
        if (SendShooterIn) {
            ScriptArgs args;
            shooter->InitCommand(ComputerDefaultCommand, 0, &args);
        }
        // The target, unarmed, would keep clear of the shooter; it holds as a mission holds a ship
        // whose command it cancels.
        aim->CancelCommand(false);
        float fullShield = -1.0f;
        std::vector<const TShot*> seen;
        const float dt = 1.0f / 30.0f;
        for (; r.Frames < int(seconds * 30.0f); ++r.Frames) {
            Scene->Update(dt);
            std::vector<const TShot*> live;
            if (TShotPool* pool = ShotPoolOf(Scene.get()))
                for (const TShot* shot : pool->Live) {
                    const TShip* from = shot ? shot->Ship : nullptr;
                    const bool ours =
                        from == shooter || (from && from->CarrierShot && from->CarrierShot->Ship == shooter);
                    if (!ours)
                        continue;
                    live.push_back(shot);
                    r.Shots += std::find(seen.begin(), seen.end(), shot) == seen.end();
                }
            seen = std::move(live);
            auto gone = [&](const char* name, TShip* ship) {
                return Find(name) != ship || ship->State.Condition >= 1 || ship->MarkedForDeletion;
            };
            if (gone("Target", aim) || gone("Shooter", shooter)) {
                r.Killed = true;
                break;
            }
            r.HullDamage = aim->UShipPtr ? aim->UShipPtr->HullDamage : 0.0f;
            if (aim->ShieldDevice) {
                fullShield = std::max(fullShield, aim->ShieldDevice->Integrity);
                r.ShieldLost = std::max(r.ShieldLost, fullShield - aim->ShieldDevice->Integrity);
            }
        }
        if (!r.Killed)
            for (TDevice* d = aim->Devices.First; d; d = d->Next)
                r.DeviceDamage += d->UDev ? d->UDev->Damage : 0.0f;
        return r;
    }

    bool Loaded = false;
    // The shooter is sent against the enemy as a mission's script sends a ship (the hunt its race AI
    // gives only an armed ship of its own accord).
    bool SendShooterIn = false;
};

// Device types of the data set: 1 pulse lance, 2 arc cannon, 3 shard launcher, 6 scorch lance, 7
// hornet bay, 8 needle lance; 10 shield, 20 and 21 engines, 30 reactor, 31 capacitor bank, 34 dynamo.
TEST_F(WeaponDuel, EveryWeaponClassFiresAndDoesHarm)
{
    ASSERT_TRUE(Loaded);
    const struct {
        const char* Weapon;
        int32_t ShooterClass;
        std::vector<int32_t> Devices;
        float Distance;
        int32_t LeastShots;  // the shots fired are more than these
        float LeastHull;  // and the target's hull damage more than this
    } cases[] = {
        // The lances' beams mostly spend themselves on the warden's shield: little reaches the hull.
        {"pulse lance", 1, {1, 30, 20, 34}, 450.0f, 30, 10.0f},
        {"needle lance", 1, {8, 30, 20, 34}, 450.0f, 30, 100.0f},
        {"scorch lance", 1, {6, 30, 20, 34}, 450.0f, 30, 30.0f},
        {"arc cannon", 2, {2, 30, 20, 34}, 400.0f, 30, 1000.0f},
        {"arc cannons in turrets", 3, {2, 2, 30, 21, 34}, 400.0f, 50, 1000.0f},
        {"shard launcher", 1, {3, 30, 20, 34}, 400.0f, 5, 500.0f},
        // Launches and the shots of the fighters, each with its lance cell.
        {"hornet bay (its fighters' lances)", 3, {7, 30, 21, 34}, 800.0f, 100, 1000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Weapon);
        Scene.reset();
        Scene = std::make_unique<TScene>();
        Scene->Create(nullptr, Device, false);
        Port = new ULocation();
        Port->InitKind();
        Port->SetName(c.Weapon);
        Port->SetParent(U.get(), 0);
        Scene->Locations.Add(Port);
        SeedRandom(5);
        Place("Shooter", c.ShooterClass, 0, c.Devices, {-c.Distance / 2.0f, 0.0f, 0.0f});
        // The target: a warden with a shield and no weapon, which the shooter's AI attacks.
        Place("Target", 2, 2, {10, 20, 30, 31, 34}, {c.Distance / 2.0f, 0.0f, 0.0f});
        const DuelResult r = Run(120.0f);
        EXPECT_GT(r.Shots, c.LeastShots) << "shots fired";
        EXPECT_GT(r.HullDamage, c.LeastHull) << "hull damage done";
        EXPECT_GT(r.HullDamage + r.DeviceDamage + r.ShieldLost, 0.0f) << "harm done";
    }
}

// A bastion's shard launcher, aimed by its race AI at the one enemy there is, 1,300 units off (range
// category 5, beyond the launcher's reach): for 30 s of battle the launcher, switched on and charged,
// tries again on every energy tick, and the ship's reserve energy stays whole. Once the enemy is within
// reach the launcher fires.
TEST_F(WeaponDuel, ALauncherAimedOutOfReachKeepsTheReserveAndFiresOnceTheTargetIsWithinReach)
{
    ASSERT_TRUE(Loaded);
    constexpr int32_t ShardLauncher = 3;
    SeedRandom(5);
    Place("Shooter", 3, 0, {ShardLauncher, 30, 31, 21, 34}, {-900.0f, 0.0f, 0.0f});
    Place("Target", 2, 2, {10, 20, 30, 31, 34}, {900.0f, 0.0f, 0.0f});
    U->PlayersRace = 1;
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    TShip* shooter = Find("Shooter");
    TShip* target = Find("Target");
    ASSERT_TRUE(shooter && target);
    TWeapon* launcher = nullptr;
    for (TDevice* d = shooter->Devices.First; d && !launcher; d = d->Next)
        if (d->Type() && d->Type()->Id == ShardLauncher)
            launcher = d->AsWeapon();
    ASSERT_NE(launcher, nullptr);
    const float dt = 1.0f / 30.0f;
    // The target keeps its distance; the reserve fills in the first seconds.
    auto hold = [&] {
        target->SetPosition(shooter->Position() + Vec3{1300.0f, 0.0f, 0.0f}, {});
        target->UpdateFrame(0.0f);
    };
    for (int frame = 0; frame < 5 * 30; ++frame) {
        hold();
        Scene->Update(dt);
    }
    const float reserve = shooter->Energy.ReserveTotal;
    const int32_t ammo = launcher->Ammo();
    ASSERT_GE(reserve, 10.0f) << "the capacitor bank holds a reserve";
    int aimedOutOfReach = 0;
    float least = reserve;
    for (int frame = 0; frame < 30 * 30; ++frame) {
        hold();
        Scene->Update(dt);
        least = std::min(least, shooter->Energy.ReserveTotal);
        aimedOutOfReach += launcher->IsActive() && launcher->EngagedTarget == target &&
                           launcher->EnergyStored >= launcher->Type()->EnergyIn &&
                           shooter->RangeCategoryTo(target) == 5;
    }
    EXPECT_GT(aimedOutOfReach, 20 * 30) << "the AI aims the charged launcher out of reach";
    EXPECT_EQ(launcher->Ammo(), ammo) << "no missile leaves out of reach";
    EXPECT_GE(least, reserve - 1e-3f) << "refused launches drew the reserve";

    // Within reach: the launcher fires.
    int32_t fired = 0;
    for (int frame = 0; frame < 20 * 30 && fired == 0; ++frame) {
        target->SetPosition(shooter->Position() + Vec3{400.0f, 0.0f, 0.0f}, {});
        target->UpdateFrame(0.0f);
        const int32_t left = launcher->Ammo();
        Scene->Update(dt);
        fired = left - launcher->Ammo();
    }
    EXPECT_GT(fired, 0) << "the launcher fires once its target is within reach";
}

// Two duelling lancers of the network melee (two scorch lances each), 1,500 units apart and out of each
// other's reach: both close on the other and fire until one is destroyed, within three minutes.
TEST_F(WeaponDuel, TwoDuellingLancersCloseAndOneIsKilled)
{
    ASSERT_TRUE(Loaded);
    SeedRandom(3);
    Place("Shooter", 1, 0, {6, 6, 30, 20, 34}, {-750.0f, 0.0f, 0.0f});
    Place("Target", 1, 2, {6, 6, 30, 20, 34}, {750.0f, 0.0f, 200.0f});
    const DuelResult r = Run(180.0f);
    EXPECT_GT(r.Shots, 10);
    EXPECT_TRUE(r.Killed) << "after " << r.Frames / 30 << " s the target's hull damage is " << r.HullDamage;
}

// The network melee's fleets, each side commanded by its race AI as a captain's ships would be with
// close and destroy orders: a duelling lancer, a duelling warden and a skiff per side, jumped in on the
// ring 400 to 900 units around the drift's middle, the sides on its opposite halves. Once the ships
// have found each other, hulls fall and a ship is destroyed within five minutes, the game's one kill.
TEST_F(WeaponDuel, TheNetworkMeleesFleetsFightOnToAKill)
{
    ASSERT_TRUE(Loaded);
    SeedRandom(11);
    const std::vector<int32_t> lancer{6, 6, 30, 20, 34}, warden{6, 2, 10, 20, 30, 31, 32, 34}, skiff{1, 20, 35};
    auto ring = [](float degrees, float radius) {
        const float a = degrees * 3.14159265f / 180.0f;
        return Vec3{radius * std::cos(a), 0.0f, radius * std::sin(a)};
    };
    Place("Lancer A", 1, 0, lancer, ring(150.0f, 650.0f));
    Place("Warden A", 2, 0, warden, ring(180.0f, 900.0f));
    Place("Skiff A", 4, 0, skiff, ring(210.0f, 400.0f));
    Place("Lancer B", 1, 2, lancer, ring(-30.0f, 900.0f));
    Place("Warden B", 2, 2, warden, ring(0.0f, 500.0f));
    Place("Skiff B", 4, 2, skiff, ring(30.0f, 700.0f));
    U->PlayersRace = 1;
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    std::vector<std::pair<std::string, TShip*>> ships;
    for (const char* name : {"Lancer A", "Warden A", "Skiff A", "Lancer B", "Warden B", "Skiff B"}) {
        ships.emplace_back(name, Find(name));
        ASSERT_NE(ships.back().second, nullptr) << name;
    }
    const float dt = 1.0f / 30.0f;
    std::string killed;
    int frame = 0;
    for (; frame < 300 * 30 && killed.empty(); ++frame) {
        Scene->Update(dt);
        for (const auto& [name, ship] : ships)
            if (Find(name.c_str()) != ship || ship->State.Condition >= 1 || ship->MarkedForDeletion)
                killed = name;
    }
    std::string hulls;
    for (const auto& [name, ship] : ships)
        if (name != killed && ship->UShipPtr)
            hulls += " " + name + " " + std::to_string(ship->UShipPtr->HullDamage);
    EXPECT_FALSE(killed.empty()) << "no kill in five minutes; hull damage:" << hulls;
}

// Bad input: a lancer whose lance has no generator of the weapons' group (no reactor), against an
// unarmed ship. The battle runs on; its lance never fires, and the log says so once.
TEST_F(WeaponDuel, AWeaponWithoutAnEnergySourceNeverFiresAndTheLogSaysSoOnce)
{
    ASSERT_TRUE(Loaded);
    LogCapture log("weapon_without_energy");
    SeedRandom(5);
    Place("Shooter", 1, 0, {1, 20, 34}, {-200.0f, 0.0f, 0.0f});
    Place("Target", 1, 2, {20, 30, 34}, {200.0f, 0.0f, 0.0f});
    const DuelResult r = Run(60.0f);
    EXPECT_EQ(r.Frames, 60 * 30);
    EXPECT_EQ(r.Shots, 0);
    EXPECT_EQ(r.HullDamage, 0.0f);
    const std::string text = log.Text();
    const std::string line = "Ship \"Shooter\" carries no generator of the weapons' energy group";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "said once:\n" << text;
    EXPECT_EQ(text.find("\"Target\" carries"), std::string::npos) << "the unarmed ship has nothing to charge";
}

// Bad input: a ship of a class with no weapon, which the mission sends against an enemy (the hunt, with
// its order to fire). The battle runs on, nothing fires, and the log says once that the ship cannot
// fire.
TEST_F(WeaponDuel, AShipWithNoWeaponOrderedToFireRunsOnAndTheLogSaysSoOnce)
{
    ASSERT_TRUE(Loaded);
    LogCapture log("ship_without_weapon");
    SeedRandom(5);
    Place("Shooter", 4, 0, {20}, {-200.0f, 0.0f, 0.0f});
    Place("Target", 1, 2, {20, 30, 34}, {200.0f, 0.0f, 0.0f});
    SendShooterIn = true;
    const DuelResult r = Run(60.0f);
    EXPECT_EQ(r.Frames, 60 * 30);
    EXPECT_EQ(r.Shots, 0);
    EXPECT_EQ(r.HullDamage, 0.0f);
    const std::string text = log.Text();
    const std::string line = "Ship \"Shooter\" is ordered to fire at \"Target\" but carries no weapon";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "said once:\n" << text;
}

}  // namespace
