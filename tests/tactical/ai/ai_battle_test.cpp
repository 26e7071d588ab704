// The data set's battle fought by the AI on both sides: the fleets of the battle mission, their ships
// set up from their models, each race's AI commanding its own ships, run frame by frame with a fixed
// random seed until one side has lost ships.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "basic/files/pack_file.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "script/core/script.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "support/test_paths.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/data_set_ai.h"
#include "tactical/device/tdevice.h"
#include "tactical/device/tweapon.h"
#include "tactical/script/ai_functions.h"
#include "tactical/ship/fleet_fixture.h"
#include "tactical/ship/tship.h"

namespace {

struct FleetShip {
    const char* Name;
    int32_t Race;
    int32_t Type;
    Vec3 At;
};

// The two fleets of the battle mission, where it places them.
constexpr FleetShip EmberFleets[] = {
    {"Hearthguard", 0, 3, {-780, 0, -240}}, {"Tallow", 0, 2, {-720, 48, -384}},
    {"Wickstand", 0, 2, {-732, -48, -96}},  {"Spark One", 0, 1, {-624, 24, -312}},
    {"Spark Two", 0, 1, {-636, -24, -168}}, {"Flint", 0, 4, {-576, 72, -240}},
    {"Tinder", 0, 5, {-888, 0, -252}},      {"Scorch Maw", 2, 3, {780, 0, 240}},
    {"Ash Talon", 2, 2, {720, -48, 384}},   {"Ash Fang", 2, 2, {732, 48, 96}},
    {"Cinderling", 2, 1, {624, -24, 312}},  {"Slagling", 2, 1, {636, 24, 168}},
    {"Ember Skiff", 2, 4, {576, -72, 240}}, {"Smelter", 2, 5, {888, 0, 252}},
};

// How a battle ended: the frame it was decided in and each side's ships still fighting.
struct Outcome {
    int Frames = 0;
    int32_t Freeholders = 0, Korrath = 0;
    float Damage = 0.0f;  // the hull damage of all ships
    int32_t Missiles = 0;  // missiles fired by the launchers of the ships still in the battle
    int32_t Crafts = 0;  // the most crafts out in space at once
};

// A running digest of values by their bits: two runs agree on it only when every value agrees exactly.
struct Digest {
    uint64_t Value = 1469598103934665603ull;
    void Add(const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            Value = (Value ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    }
    template <class T> void Add(const T& v) { Add(&v, sizeof v); }
};

// Every value of the battle that the simulation keeps between frames and that sensing, distances,
// targeting and movement decide: each ship's place, turn, hull, condition and per-race sensing state,
// its devices' damage, switches, scanning marks and targets, the AI's distance table and where the
// random sequence stands.
uint64_t BattleDigest(const TScene& scene)
{
    Digest d;
    d.Add(RandomState());
    d.Add(scene.ActiveShips.Count);
    d.Add(scene.ParkedShips.Count);
    auto index = [&](const TShip* ship) {
        int32_t i = 0;
        for (const TShip* s = scene.ActiveShips.First; s; s = s->ListNext, ++i)
            if (s == ship)
                return i;
        return ship ? -2 : -1;
    };
    for (const TShip* s = scene.ActiveShips.First; s; s = s->ListNext) {
        if (s->UShipPtr) {
            const std::string& key = s->UShipPtr->EntityName.Key;
            d.Add(key.data(), key.size());
            d.Add(s->UShipPtr->HullDamage);
        }
        d.Add(s->WorldPos);
        d.Add(s->World);
        d.Add(s->State.Condition);
        d.Add(s->Detected);
        d.Add(s->DetectedTime);
        d.Add(s->Identified);
        d.Add(s->Scanned);
        d.Add(s->Undetected);
        d.Add(s->InSensorRange);
        d.Add(s->Entrenchment);
        d.Add(s->CrewPoints);
        for (int32_t r = 0; r < RaceCount; ++r)
            d.Add(index(s->DetectingShip[r]));
        d.Add(index(s->RBehShip));
        for (const TDevice* dev = s->Devices.First; dev; dev = dev->Next) {
            d.Add(dev->Scanned);
            if (dev->UDev) {
                d.Add(dev->UDev->Damage);
                d.Add(dev->UDev->Active);
            }
            if (const TWeapon* w = const_cast<TDevice*>(dev)->AsWeapon()) {
                d.Add(w->Target != nullptr);
                d.Add(index(dynamic_cast<const TShip*>(w->Target)));
            }
        }
    }
    d.Add(scene.Distance);
    d.Add(scene.DistanceCategory);
    return d.Value;
}

class TacAIBattle : public FleetTest {
protected:
    TacAIBattle() { Loaded = tactical_test::LoadDataSetAI(); }
    ~TacAIBattle() override
    {
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
    }

    // Places the fleets, the mission's unless others are named (neither race is the player's; each
    // side faces the other's: a heading of 90 read as radians, or, level, the Freeholders facing +x
    // and the Korrath -x as the single battle writes them), and builds the battle from the place.
    void BuildFleets(ULocation* place, std::span<const FleetShip> fleets = EmberFleets, bool level = false)
    {
        U->PlayersRace = 1;
        for (const FleetShip& f : fleets) {
            auto* s = new UShip();
            s->InitKind();
            s->SetKey(f.Name);
            s->SetRace(f.Race);
            s->SetParent(place, 0);
            ASSERT_TRUE(s->SetShipTypeById(f.Type, true));
            s->Position = f.At;
            s->Orientation[1] = (f.Race == 0 ? 1.0f : -1.0f) * (level ? 0.5f * kPi : 90.0f);
        }
        PtrList places;
        places.Add(place);
        ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    }

    // A scene of its own with an empty place in it, in place of the last.
    ULocation* NewBattlePlace(const std::string& name)
    {
        Scene.reset();
        Scene = std::make_unique<TScene>();
        Scene->Create(nullptr, Device, false);
        auto* place = new ULocation();
        place->InitKind();
        place->SetName(name.c_str());
        place->SetParent(U.get(), 0);
        Scene->Locations.Add(place);
        return place;
    }

    int32_t Alive(int32_t race) const
    {
        int32_t n = 0;
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            n += s->RaceIndex() == race && s->State.Condition == 0 && !s->MarkedForDeletion && !s->CarrierShot;
        return n;
    }

    // Runs the battle until it is decided, at most ten minutes; it is decided once a side has no more
    // than two ships fighting (crafts launched by the ships do not count).
    Outcome RunBattle()
    {
        Outcome o;
        const float dt = 1.0f / 30.0f;
        auto missiles = [&](const TShip* ship) {
            int32_t n = 0;
            for (TDevice* d = ship->Devices.First; d; d = d->Next)
                if (d->Type() && d->Type()->Weapon.End.A == 3 && d->UDev)
                    n += d->UDev->Count;
            return n;
        };
        std::vector<std::pair<const TShip*, int32_t>> loaded;
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (missiles(s) > 0)
                loaded.emplace_back(s, missiles(s));
        for (; o.Frames < 30 * 600 && Alive(0) > 2 && Alive(2) > 2; ++o.Frames) {
            Scene->Update(dt);
            int32_t crafts = 0;
            for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
                crafts += s->CarrierShot != nullptr && s->SObject::Enabled;
            o.Crafts = std::max(o.Crafts, crafts);
        }
        o.Freeholders = Alive(0);
        o.Korrath = Alive(2);
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
            if (s->UShipPtr)
                o.Damage += s->UShipPtr->HullDamage;
            for (const auto& [ship, count] : loaded)
                if (ship == s)
                    o.Missiles += count - missiles(s);
        }
        return o;
    }

    bool Loaded = false;
};

TEST_F(TacAIBattle, BothSidesFightUntilOneIsBeaten)
{
    ASSERT_TRUE(Loaded);
    SeedRandom(7);
    BuildFleets(Port);
    ASSERT_EQ(Alive(0), 7);
    ASSERT_EQ(Alive(2), 7);
    // Neither side has orders: their race AIs find the enemy, close on it and fire until one side is
    // down to two ships fighting (the unarmed carrack of each side among the ships the enemy may hit).
    const Outcome first = RunBattle();
    EXPECT_LT(first.Frames, 30 * 600) << "the battle is decided within ten minutes";
    EXPECT_TRUE(first.Freeholders <= 2 || first.Korrath <= 2);
    EXPECT_GT(first.Freeholders + first.Korrath, 4) << "the winner still has ships fighting";
    EXPECT_GT(first.Damage, 5000.0f);
    EXPECT_GT(first.Missiles, 0) << "the AI fires the missile launchers too";
    EXPECT_GT(first.Crafts, 0) << "the AI sends the line cruisers' squadrons";

    // The same seed fights the same battle.
    ULocation* again = NewBattlePlace("Again");
    SeedRandom(7);
    BuildFleets(again);
    const Outcome second = RunBattle();
    EXPECT_EQ(second.Frames, first.Frames);
    EXPECT_EQ(second.Freeholders, first.Freeholders);
    EXPECT_EQ(second.Korrath, first.Korrath);
    EXPECT_FLOAT_EQ(second.Damage, first.Damage);
    EXPECT_EQ(second.Missiles, first.Missiles);
    EXPECT_EQ(second.Crafts, first.Crafts);
}

// The battle mission's fleets with the AI on both sides: each side's carrack, unarmed, starts no hunt
// but keeps clear, and stays out of the fight (it never closes on a hostile ship and does not advance
// on the enemy), while the armed ships of its side close in. The computer's carracks once hunted like
// the rest and sat in the melee. An order of the mission (its script's SendCommand of the hunt) still
// sends a carrack in: keeping clear ends with the order.
TEST_F(TacAIBattle, UnarmedShipsKeepOutOfTheFightUnlessTheMissionSendsThemIn)
{
    ASSERT_TRUE(Loaded);
    SeedRandom(7);
    BuildFleets(Port);
    auto named = [&](const char* name) -> TShip* {
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            if (s->UShipPtr && s->UShipPtr->EntityName.Key == name)
                return s;
        return nullptr;
    };
    // How far each ship has come from where it started toward the other side's starting place.
    Vec3 centre[3] = {};
    for (const FleetShip& f : EmberFleets)
        centre[f.Race] = centre[f.Race] + f.At * (1.0f / 7.0f);
    struct Watched {
        const char* Name;
        bool Armed;
        TShip* Ship = nullptr;
        Vec3 Start{}, Toward{};
        float Advance = 0.0f;  // the most it came toward the enemy
        int Approaches = 0;  // frames in which it steered to close on a hostile ship
    };
    Watched watched[] = {{"Tinder", false}, {"Smelter", false}, {"Spark Two", true}, {"Slagling", true}};
    for (Watched& w : watched) {
        w.Ship = named(w.Name);
        ASSERT_NE(w.Ship, nullptr) << w.Name;
        ASSERT_NE(w.Ship->AIUnit, nullptr) << w.Name;
        w.Start = w.Ship->Position();
        w.Toward = Vec3Normalize(centre[w.Ship->RaceIndex() == 0 ? 2 : 0] - w.Start);
        if (w.Armed) {
            ASSERT_NE(w.Ship->Order, nullptr) << w.Name;
            EXPECT_EQ(w.Ship->Order->Name, ComputerDefaultCommand) << w.Name << " hunts";
        } else {
            ASSERT_NE(w.Ship->Order, nullptr) << w.Name;
            EXPECT_EQ(w.Ship->Order->Name, ComputerUnarmedCommand) << w.Name << " keeps clear";
        }
    }
    auto run = [&](int frames) {
        for (Watched& w : watched)
            w.Advance = 0.0f, w.Approaches = 0;
        for (int frame = 0; frame < frames; ++frame) {
            Scene->Update(1.0f / 30.0f);
            for (Watched& w : watched) {
                w.Ship = named(w.Name);  // a ship destroyed is gone from the battle
                if (!w.Ship || w.Ship->State.Condition != 0 || w.Ship->MarkedForDeletion)
                    continue;
                w.Advance = std::max(w.Advance, Vec3Dot(w.Ship->Position() - w.Start, w.Toward));
                for (int32_t i = 0; i < w.Ship->State.ClosingCount; ++i) {
                    const ClosingRule& c = w.Ship->State.Closings[i];
                    w.Approaches += c.Mode == 2 && c.Ship && c.Ship->RaceIndex() != w.Ship->RaceIndex();
                }
            }
        }
    };
    run(30 * 90);
    for (const Watched& w : watched) {
        std::printf("%s: advanced %.0f, %d frames closing in\n", w.Name, w.Advance, w.Approaches);
        if (w.Armed) {
            EXPECT_GT(w.Advance, 400.0f) << w.Name << " closes on the enemy";
            EXPECT_GT(w.Approaches, 0) << w.Name;
        } else {
            EXPECT_LT(w.Advance, 100.0f) << w.Name << " keeps out of the fight";
            EXPECT_EQ(w.Approaches, 0) << w.Name << " never closes on a hostile ship";
        }
    }

    // The mission sends the Korrath carrack in: it hunts now, toward the hostile ship nearest to it,
    // and no longer keeps away from any. Running off with its back to the enemy when it was sent in,
    // it first slows down and turns round: it is given two minutes.
    Watched& smelter = watched[1];
    ASSERT_NE(smelter.Ship, nullptr);
    ASSERT_EQ(smelter.Ship->State.Condition, 0);
    ScriptArgs args;
    smelter.Ship->InitCommand(ComputerDefaultCommand, 0, &args);
    ASSERT_NE(smelter.Ship->Order, nullptr);
    const TAICommand& orders = smelter.Ship->AIUnit->DecisionMaker->Command;
    for (const TShip* away : orders.AwayFrom)
        EXPECT_EQ(away, nullptr) << "keeping clear ends with the new command";
    EXPECT_FLOAT_EQ(orders.AwayFromIntensity, U->AI.AwayFromIntensity);
    EXPECT_EQ(orders.KeepClearRange, 0);
    smelter.Start = smelter.Ship->Position();
    const TShip* nearest = smelter.Ship->AIUnit->DecisionMaker->NearestHostile();
    ASSERT_NE(nearest, nullptr);
    smelter.Toward = Vec3Normalize(nearest->Position() - smelter.Start);
    run(30 * 120);
    std::printf("Smelter, sent in: advanced %.0f, %d frames closing in\n", smelter.Advance, smelter.Approaches);
    EXPECT_GT(smelter.Approaches, 0) << "the carrack sent in closes on a hostile ship";
    EXPECT_GT(smelter.Advance, 150.0f);
}

// The computer's carrack alone, 900 units from an armed hostile warden that hunts it, with the AI on
// both sides, from three seeds (each 120 s): the carrack moves off from the hunter once it sees it
// within long range, before the hunter's guns reach it, away from it and at its class's top speed (15)
// once under way, and so stays out of gun range and unhurt. It once sat still until it was
// hit and then drifted off at 2 to 4 units a second (the random dodges of a hunted ship's drive
// outweighed its fear of the hunter), losing most of its hull. A carrack the mission first sent toward
// the hunter's side (a movement goal, which its keeping clear replaces) runs off just the same. With the
// hostile ship 3000 units out, beyond long range and out of the hunt's reach, the carrack holds where it
// was put.
TEST_F(TacAIBattle, AnUnarmedShipMovesOffFromAHunterInReachAndOtherwiseHolds)
{
    ASSERT_TRUE(Loaded);
    const struct {
        uint32_t Seed;
        float Apart;
        bool Hunted;
        bool Sent;  // first moved by the mission toward the hunter's side (a movement goal, no command)
    } cases[] = {{7, 900.0f, true, false},   {11, 900.0f, true, false}, {12, 900.0f, true, false},
                 {7, 3000.0f, false, false}, {11, 900.0f, true, true},  {12, 900.0f, true, true}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.Seed) + ", " + std::to_string(int(c.Apart)) + " units apart" +
                     (c.Sent ? ", sent toward the hunter" : ""));
        ULocation* place = NewBattlePlace("Reach " + std::to_string(round++));
        SeedRandom(c.Seed);
        TShip* ships[2] = {};
        const FleetShip pair[2] = {{"Smelter", 2, 5, {0, 0, 0}}, {"Hearthguard", 0, 2, {c.Apart, 0, 0}}};
        BuildFleets(place, pair);
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
            ships[s->RaceIndex() == 2 ? 0 : 1] = s;
        TShip *carrack = ships[0], *hunter = ships[1];
        ASSERT_TRUE(carrack && hunter);
        const Vec3 start = carrack->Position();
        const Vec3 away = Vec3Normalize(start - hunter->Position());
        const Vec3 goal{400.0f, 0.0f, 300.0f};
        if (c.Sent) {
            ASSERT_TRUE(carrack->MoveTo(goal, false));
        }
        float offAt = -1.0f;  // the hunter's distance when the carrack had moved 10 units away from it
        float closest = 1e9f;  // the hunter's closest approach from then on
        Vec3 at100{};
        const int frames = 30 * (c.Hunted ? 120 : 60);
        for (int frame = 1; frame <= frames; ++frame) {
            Scene->Update(1.0f / 30.0f);
            const float distance = Vec3Length(hunter->Position() - carrack->Position());
            if (offAt < 0.0f && Vec3Dot(carrack->Position() - start, away) >= 10.0f)
                offAt = distance;
            if (offAt >= 0.0f)
                closest = std::min(closest, distance);
            if (frame == 30 * 100)
                at100 = carrack->Position();
        }
        const Vec3 moved = carrack->Position() - start;
        const float hull = carrack->UShipPtr->HullDamage;
        if (!c.Hunted) {
            EXPECT_LT(Vec3Length(moved), 1.0f) << "the carrack holds where it was put";
            continue;
        }
        const float speed = Vec3Length(carrack->Position() - at100) / 20.0f;
        std::printf("seed %u: moved off at %.0f units from the hunter, closest %.0f, %.1f units a second at the "
                    "end, %.0f units away from the start, hull damage %.0f\n",
                    c.Seed, offAt, closest, speed, Vec3Dot(moved, away), hull);
        EXPECT_GT(offAt, 500.0f) << "it moves off before the hunter's guns reach it";
        EXPECT_GT(Vec3Dot(moved, away), 500.0f) << "away from where the hunter came from";
        EXPECT_GT(closest, 300.0f) << "the hunter does not come near";
        EXPECT_GT(speed, 0.8f * 15.0f) << "at its class's top speed";
        EXPECT_LT(hull, 0.05f * carrack->Class()->HPmax);
        for (int32_t i = 0; i < carrack->State.ClosingCount; ++i)
            EXPECT_FALSE(carrack->State.Closings[i].Mode == 5 && carrack->State.Closings[i].AbsPos == goal)
                << "the mission's goal gave way to keeping clear";
    }
}

// The computer's carrack (facing -x, level, as the single battle places the Korrath) and hostile
// wardens 900 units off (facing +x, as the Freeholders are placed) that hunt it, from each bearing,
// three seeds each, with the AI on both sides. A warden is faster than a carrack, and a carrack takes
// a minute to turn round. It once kept clear well only of a hunter astern: from abeam it slid off
// sideways at a fraction of its speed while the hunter closed in and hit it, and of two hunters it
// only ever kept clear of the first; later a hunter anywhere forward of the beam still reached it,
// the forward pull fading from the beam on. Now, from astern, abeam, or forward of the beam down to
// 60 degrees off the bow, alone or two together, it gets under way at once, runs along its nose and
// turns away as it goes, keeps clear of each hunter in reach, stays beyond their guns (about 450
// units) unhurt and runs at its top speed. What the README says it cannot do holds too: a warden
// coming at it from ahead or within about 50 degrees of the bow reaches it while it turns round: it
// backs off at once, turns its stern to the hunter and runs, and survives hurt; one ahead with a
// second abeam reaches it with both (it keeps clear of both, hurt each time, and they may destroy
// it); four round it, one on each side, destroy it.
TEST_F(TacAIBattle, AnUnarmedShipTurnsAwayFromHuntersFromAnyBearing)
{
    ASSERT_TRUE(Loaded);
    constexpr float Top = 15.0f;  // the carrack's class velocity
    enum class Ends {
        Away,  // unhurt, beyond the hunters' guns, at its top speed
        Crosses,  // the same, turning away across the hunter's bow, which brings the hunter nearer first
        Hurt,  // backs off and turns round; whole, at its top speed at the end
        Reached,  // keeps clear, but is hit every time and may be destroyed
        Surrounded,  // destroyed
    };
    const struct {
        const char* Bearing;
        std::vector<Vec3> Hunters;
        Ends End;
    } rows[] = {
        {"astern", {{900, 0, 0}}, Ends::Away},
        {"abeam to port", {{0, 0, 900}}, Ends::Away},
        {"abeam to starboard", {{0, 0, -900}}, Ends::Away},
        {"60 degrees off the bow", {{-450, 0, 779}}, Ends::Crosses},
        {"75 degrees off the bow, 1050 units", {{-272, 0, -1014}}, Ends::Crosses},
        {"astern and abeam", {{900, 0, 0}, {0, 0, 900}}, Ends::Away},
        {"abeam on both sides", {{0, 0, 900}, {0, 0, -900}}, Ends::Away},
        {"ahead", {{-900, 0, 0}}, Ends::Hurt},
        {"on the forward quarter", {{-636, 0, 636}}, Ends::Hurt},
        {"45 degrees above the bow", {{-636, 636, 0}}, Ends::Hurt},
        {"ahead and abeam", {{-900, 0, 0}, {0, 0, 900}}, Ends::Reached},
        {"one on each side", {{-900, 0, 0}, {900, 0, 0}, {0, 0, 900}, {0, 0, -900}}, Ends::Surrounded},
    };
    const char* const names[] = {"Hearthguard", "Tallow", "Wickstand", "Flint"};
    int round = 0;
    for (const auto& row : rows)
        for (uint32_t seed : {7u, 11u, 12u}) {
            SCOPED_TRACE(std::string(row.Bearing) + ", seed " + std::to_string(seed));
            ULocation* place = NewBattlePlace("Bearing " + std::to_string(round++));
            SeedRandom(seed);
            std::vector<FleetShip> fleet = {{"Smelter", 2, 5, {0, 0, 0}}};
            for (size_t i = 0; i < row.Hunters.size(); ++i)
                fleet.push_back({names[i], 0, 2, row.Hunters[i]});
            BuildFleets(place, fleet, true);
            TShip* carrack = nullptr;
            std::vector<TShip*> hunters;
            for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
                if (s->RaceIndex() == 2)
                    carrack = s;
                else
                    hunters.push_back(s);
            }
            ASSERT_TRUE(carrack && hunters.size() == row.Hunters.size());
            const TAICommand& orders = carrack->AIUnit->DecisionMaker->Command;
            const size_t most = std::min<size_t>(hunters.size(), 3);  // the away-from places

            int keptFrom = -1;  // the frame it began to keep clear
            int all = 0;  // frames in which it kept clear of every hunter it has places for
            float closest = 1e9f;  // the nearest any hunter came once it kept clear
            Vec3 at10{}, at25{}, at160{};
            float turned = -1.0f;  // the seconds it took to turn its stern to the hunters
            int frame = 1;
            float hull = 0.0f;
            bool whole = true;
            for (; frame <= 30 * 180; ++frame) {
                Scene->Update(1.0f / 30.0f);
                hull = carrack->UShipPtr->HullDamage;
                // A carrack going down loses its AI unit and its orders with it.
                if (carrack->State.Condition != 0) {
                    whole = false;
                    break;
                }
                const auto kept =
                    size_t(std::count_if(orders.AwayFrom, orders.AwayFrom + 3, [](auto* s) { return s; }));
                if (keptFrom < 0 && kept > 0)
                    keptFrom = frame;
                all += kept == most;
                if (keptFrom < 0)
                    continue;
                Vec3 away{};
                for (const TShip* h : hunters) {
                    closest = std::min(closest, Vec3Distance(h->Position(), carrack->Position()));
                    away += Vec3Normalize(carrack->Position() - h->Position());
                }
                const Vec3 nose =
                    Vec3Normalize({carrack->World.m[2][0], carrack->World.m[2][1], carrack->World.m[2][2]});
                if (turned < 0.0f && !Vec3IsZero(away) && Vec3Dot(nose, Vec3Normalize(away)) > 0.7f)
                    turned = float(frame - keptFrom) / 30.0f;
                if (frame == keptFrom + 30 * 10)
                    at10 = carrack->Position();
                if (frame == keptFrom + 30 * 25)
                    at25 = carrack->Position();
                if (frame == 30 * 160)
                    at160 = carrack->Position();
            }
            const float early = Vec3Distance(at25, at10) / 15.0f;
            const float late = whole ? Vec3Distance(carrack->Position(), at160) / 20.0f : 0.0f;
            std::printf("%s, seed %u: keeps clear from %.1f s, %.1f units a second 10 to 25 s on, stern turned in "
                        "%.0f s, closest %.0f, %.1f units a second at the end, hull damage %.0f%s\n",
                        row.Bearing, seed, keptFrom / 30.0f, early, turned, closest, late, hull,
                        whole ? "" : (", destroyed at " + std::to_string(frame / 30) + " s").c_str());
            ASSERT_GT(keptFrom, 0) << "it keeps clear";
            EXPECT_LT(keptFrom, 30 * 20) << "as soon as it sees the hunter";
            if (row.End == Ends::Surrounded) {
                EXPECT_FALSE(whole) << "four hunters round it destroy it";
                EXPECT_GT(all, 30 * 10) << "it keeps clear of the nearest three";
                continue;
            }
            if (most > 1) {
                EXPECT_GT(all, 30 * 10) << "it keeps clear of both hunters";
            }
            if (row.End == Ends::Reached) {
                EXPECT_GT(early, 0.15f * Top) << "it backs off at once";
                EXPECT_GT(hull, 0.0f) << "the hunters reach it";
                continue;
            }
            ASSERT_TRUE(whole) << "the carrack is whole";
            EXPECT_GE(turned, 0.0f) << "it turns its stern to the hunters";
            EXPECT_GT(late, 0.8f * Top) << "it runs at its top speed";
            if (row.End == Ends::Hurt) {
                EXPECT_GT(early, 0.15f * Top) << "it backs off at once";
                EXPECT_LT(turned, 90.0f);
                EXPECT_LT(hull, 0.9f * carrack->Class()->HPmax);
            } else if (row.End == Ends::Crosses) {
                EXPECT_GT(early, 0.3f * Top) << "it gets under way at once";
                EXPECT_LT(turned, 60.0f);
                EXPECT_GT(closest, 400.0f) << "out of the hunter's guns";
                EXPECT_LT(hull, 0.05f * carrack->Class()->HPmax);
            } else {
                EXPECT_GT(early, 0.4f * Top) << "it gets under way at once";
                EXPECT_LT(turned, 60.0f);
                EXPECT_GT(closest, 450.0f) << "out of the hunters' guns";
                EXPECT_LT(hull, 0.05f * carrack->Class()->HPmax);
            }
        }
}

// A battle of 60 ships closing with the AI on both sides, among them three ships stacked at one point
// and a ship of each side 1e7 units out, run from a fixed seed: every value the simulation keeps must
// come out bit for bit as recorded, at each checkpoint. Work that makes the battle faster (sensing,
// distances, targeting, the scene's walk) has to keep these figures: speed never changes the game.
TEST_F(TacAIBattle, ALargeBattleComesOutBitForBitAsRecorded)
{
    ASSERT_TRUE(Loaded);
    U->PlayersRace = 1;
    SeedRandom(11);
    const int32_t types[] = {1, 2, 3, 4, 2};
    for (int i = 0; i < 60; ++i) {
        auto* u = new UShip();
        u->InitKind();
        u->SetKey(("Line " + std::to_string(i)).c_str());
        u->SetRace(i % 2 ? 2 : 0);
        u->SetParent(Port, 0);
        ASSERT_TRUE(u->SetShipTypeById(types[(i / 2) % 5], true));
        const float side = i % 2 ? 700.0f : -700.0f;
        if (i >= 54 && i < 57)
            u->Position = {-900.0f, 10.0f, 0.0f};  // stacked
        else if (i >= 57 && i < 59)
            u->Position = {1e7f * side / 700.0f, 0.0f, 1e7f};
        else
            u->Position = {side + float(Rand() % 400) - 200.0f, float(Rand() % 300) - 150.0f,
                           float(Rand() % 1600) - 800.0f};
        u->Orientation[1] = i % 2 ? -90.0f : 90.0f;
    }
    PtrList places;
    places.Add(Port);
    ASSERT_TRUE(Scene->Build(nullptr, 0, places));
    ASSERT_EQ(Scene->ActiveShips.Count, 60);

    const uint64_t recorded[] = {0x9e2a46f1fad6f32c, 0x41ab862bd31e721c, 0x1d212fb5d7260e8a};
    uint64_t seen[std::size(recorded)] = {};
    const float dt = 1.0f / 30.0f;
    for (int frame = 1; frame <= 900; ++frame) {
        Scene->Update(dt);
        if (frame % 300 == 0)
            seen[frame / 300 - 1] = BattleDigest(*Scene);
    }
    for (size_t i = 0; i < std::size(recorded); ++i)
        EXPECT_EQ(seen[i], recorded[i]) << "after " << (i + 1) * 10 << " s: 0x" << std::hex << seen[i];
    // The figures stand for a battle that was fought: the sides saw each other and hit each other.
    int32_t seenShips = 0;
    float damage = 0.0f;
    for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
        seenShips += s->Detected[s->RaceIndex() == 0 ? 2 : 0] != 0;
        damage += s->UShipPtr ? s->UShipPtr->HullDamage : 0.0f;
    }
    EXPECT_GT(seenShips, 30);
    EXPECT_GT(damage, 1000.0f);
}

// Battles at the edges of their size and layout, each from a fixed seed with the AI on both sides: no
// ship, one ship (no enemy to find), a thousand ships (more than the AI has units, spread out as the
// large battle's lines are), all of them stacked at one point, and both fleets 1e7 units out. Each
// runs to its end without a value going infinite or undefined (a division by a zero distance or
// count would show there), and its digest comes out bit for bit as recorded.
TEST_F(TacAIBattle, BattlesOfNoneOneAndAThousandShipsStackedOrFarComeOutAsRecorded)
{
    ASSERT_TRUE(Loaded);
    enum class Place { Spread, Stacked, Far };
    const struct {
        const char* Name;
        int Ships;
        Place Layout;
        int Frames;
        uint64_t Recorded;
    } cases[] = {
        {"no ship", 0, Place::Spread, 300, 0xc09b7fa2ecfa1e8e},
        {"one ship", 1, Place::Spread, 300, 0xafb18e1d5aa33355},
        {"a thousand ships", 1000, Place::Spread, 45, 0x87edf1fdddb89425},
        {"sixty ships stacked at one point", 60, Place::Stacked, 300, 0x9ab98debd46165f4},
        {"sixty ships 1e7 units out", 60, Place::Far, 300, 0x4b510b2776e68854},
    };
    U->PlayersRace = 1;
    const int32_t types[] = {1, 2, 3, 4, 2};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ULocation* place = NewBattlePlace("Edge " + std::to_string(round++));
        SeedRandom(13);
        for (int i = 0; i < c.Ships; ++i) {
            auto* u = new UShip();
            u->InitKind();
            u->SetKey(("Edge " + std::to_string(i)).c_str());
            u->SetRace(i % 2 ? 2 : 0);
            u->SetParent(place, 0);
            ASSERT_TRUE(u->SetShipTypeById(types[(i / 2) % 5], true));
            const float side = i % 2 ? 700.0f : -700.0f;
            const Vec3 spread = {side + float(Rand() % 400) - 200.0f, float(Rand() % 300) - 150.0f,
                                 float(Rand() % 1600) - 800.0f};
            u->Position = c.Layout == Place::Stacked ? Vec3{-900.0f, 10.0f, 0.0f}
                          : c.Layout == Place::Far   ? spread * (1e7f / 700.0f)
                                                     : spread;
            u->Orientation[1] = i % 2 ? -90.0f : 90.0f;
        }
        PtrList places;
        places.Add(place);
        ASSERT_TRUE(Scene->Build(nullptr, 0, places));
        ASSERT_EQ(Scene->ActiveShips.Count, c.Ships);
        const float dt = 1.0f / 30.0f;
        for (int frame = 0; frame < c.Frames; ++frame)
            Scene->Update(dt);
        for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext) {
            const float values[] = {s->WorldPos.x, s->WorldPos.y, s->WorldPos.z,
                                    s->UShipPtr ? s->UShipPtr->HullDamage : 0.0f};
            for (float v : values)
                ASSERT_TRUE(std::isfinite(v)) << "a value of a ship went to " << v;
        }
        for (int32_t a = 0; a < AIUnitCount; ++a)
            for (int32_t b = 0; b < AIUnitCount; ++b)
                ASSERT_TRUE(std::isfinite(Scene->Distance[a][b])) << "distance of units " << a << " and " << b;
        const uint64_t seen = BattleDigest(*Scene);
        EXPECT_EQ(seen, c.Recorded) << "0x" << std::hex << seen;
    }
}

}  // namespace
