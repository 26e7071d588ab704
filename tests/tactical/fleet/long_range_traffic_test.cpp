// Long-range arrivals and departure trails, their saved flights and bad saved blocks; transport craft
// traffic between ships with its density, its lone-ship and no-craft cases and its saved block.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../ship/fleet_fixture.h"
#include "../tactical_fixture.h"
#include "astron/bodies/body_node.h"
#include "astron/views/system_scene.h"
#include "basic/files/out_file.h"
#include "tactical/device/tshot.h"
#include "tactical/fleet/long_range_fleet.h"
#include "tactical/fleet/traffic.h"
#include "universe/entities/celestial.h"

namespace {

std::string Hex(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

class TacFleets : public TacticalTest {
protected:
    TacFleets()
    {
        U->SetPlayersRace(0);
        Ship = ModelessShip(NewUShip(1, 0, true));
        Ship->SetPosition({100, 20, -300}, {0, 0, 0});
        Ship->SetLongRangeDir({0, 0, 1});
    }

    TLRFleet* Fleet() const
    {
        return Scene->LRFleets.First ? static_cast<TLRFleet*>(Scene->LRFleets.First->Item) : nullptr;
    }
    // Runs the first fleet in steps of dt until it has gone; the time it took.
    float FlyOut(float dt = 0.05f)
    {
        float t = 0.0f;
        while (TLRFleet* f = Fleet()) {
            f->Update(dt);
            t += dt;
            if (t > 100.0f)
                break;
        }
        return t;
    }

    TShip* Ship = nullptr;
};

TEST_F(TacFleets, AnArrivalTakesTheShipOutUntilItsTrailHasFlownIn)
{
    ASSERT_TRUE(Ship->LongRangeArrive());
    TLRFleet* fleet = Fleet();
    ASSERT_NE(fleet, nullptr);
    EXPECT_EQ(fleet->InShip, Ship);
    EXPECT_TRUE(Ship->Preloaded) << "out of the battle while it flies";
    EXPECT_FALSE(Scene->ActiveShips.Contains(Ship));
    // The ship faces where it flies (against its long-range direction +z).
    const Vec3 forward = Vec3Normalize(Vec3{Ship->Local.m[2][0], Ship->Local.m[2][1], Ship->Local.m[2][2]});
    EXPECT_NEAR(forward.z, -1.0f, 1e-3f);
    // The visible flight is the last 30% of 20 to 22 seconds, ending at the battle's entry point.
    const float flown = FlyOut();
    EXPECT_GE(flown, 6.0f - 0.05f);
    EXPECT_LE(flown, 6.6f + 0.1f);
    EXPECT_FALSE(Ship->Preloaded);
    EXPECT_TRUE(Scene->ActiveShips.Contains(Ship));
    for (int32_t race : {0, 2, 64})
        EXPECT_EQ(Ship->Detected[race], 1) << race;
    // Without a long-range drive it stands at its place: no drop-in run.
    EXPECT_EQ(Ship->LongRangeProgress, 0.0f);
    EXPECT_NEAR(Ship->Position().x, 100.0f, 1e-3f);
}

TEST_F(TacFleets, AShipWithALongRangeDriveDropsInOnIt)
{
    Ship->LongRangeDevice = Ship->Devices.First;
    ASSERT_NE(Ship->LongRangeDevice, nullptr);
    ASSERT_TRUE(Ship->LongRangeArrive());
    FlyOut();
    EXPECT_EQ(Ship->LongRangeProgress, 10.0f);
    EXPECT_TRUE(Ship->LongRangeDevice->IsActive());
    EXPECT_TRUE(Ship->MvPos.Moving);
    // It comes from 50,000 units out along the direction at the drive's speed.
    EXPECT_NEAR(Ship->MvPos.StartPos.z, -300.0f + 50000.0f, 1.0f);
    EXPECT_NEAR(Ship->MvPos.Duration, 0.57735026f, 1e-5f);
    EXPECT_NEAR(Ship->MvPos.TargetPos.z, -300.0f, 1e-3f);
    // The drive's glow points back along the way in, in overdrive while the ship drops in.
    EXPECT_FLOAT_EQ(Ship->LongRangeStrength, 2.0f);
    EXPECT_FLOAT_EQ(Ship->LongRangeDir.z, 1.0f);
    // Arrived (after 0.58 s), the glow shows full charge, then fades as the drive rests (0.2 a second).
    ASystemScene view;
    Scene->SystemView = &view;
    auto frames = [&](float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) {
            Ship->MvPos.Advance(0.1f);
            Ship->UpdateLongRange(0.1f);
        }
    };
    frames(1.0f);
    EXPECT_EQ(Ship->LongRangeProgress, 0.0f);
    EXPECT_NEAR(Ship->LongRangeStrength, 1.0f - 0.2f * 0.4f, 0.03f);
    frames(2.5f);
    EXPECT_NEAR(Ship->LongRangeStrength, 0.92f - 0.5f, 0.03f);
    Scene->SystemView = nullptr;
}

TEST_F(TacFleets, WithoutADirectionTheRacesDirectionsAreTaken)
{
    Ship->ClearLongRangeDir();
    Scene->LongRangeDir[0] = {1, 0, 0};
    ASSERT_TRUE(Ship->LongRangeArrive());
    EXPECT_EQ(Ship->LongRangeDir, (Vec3{1, 0, 0}));
    EXPECT_EQ(Ship->LongRangeDir1, Scene->LongRangeDir1[0]);
    EXPECT_EQ(Fleet()->Direction, (Vec3{1, 0, 0}));
    // A ship without a race has no direction to come from.
    TShip* raceless = ModelessShip(NewUShip(1, -1, true));
    EXPECT_FALSE(raceless->LongRangeArrive());
}

TEST_F(TacFleets, ARacesDirectionTakesItsBearingFromTheSystemsFirstLargeBody)
{
    // The star-system view behind the battle: its first body (the star at the origin), a moon of 60 km
    // and a planet of 3,000 km straight above the star. The races' directions are taken from the star
    // toward the planet, turned at most 40 degrees in pitch and yaw; a moon too small to take a bearing
    // from leaves them horizontal at a random angle, pitched at most 40 degrees.
    UCelestial star, moon, planet;
    star.Radius = 700000.0f;
    moon.Radius = 60.0f;
    moon.AbsPosition = {0.3f, 0.0f, 0.4f};
    planet.Radius = 3000.0f;
    planet.AbsPosition = {0.0f, 1.0f, 0.0f};
    ABody starNode, moonNode, planetNode;
    starNode.Owner = &star;
    moonNode.Owner = &moon;
    planetNode.Owner = &planet;
    starNode.NextBody = &moonNode;
    ASystemScene view;
    view.Bodies = &starNode;
    Scene->SystemView = &view;
    for (bool withPlanet : {true, false}) {
        moonNode.NextBody = withPlanet ? &planetNode : nullptr;
        for (int i = 0; i < 20; ++i) {
            Scene->LongRangeDir[2] = {};
            Scene->SetLongRangeDir(2, nullptr);
            const Vec3 d = Scene->LongRangeDir[2];
            EXPECT_NEAR(Vec3Length(d), 1.0f, 1e-4f);
            if (withPlanet) {
                EXPECT_GT(d.y, std::cos(40.5f * 3.14159265f / 180.0f)) << "toward the planet";
            } else {
                EXPECT_LT(std::fabs(d.y), std::sin(40.5f * 3.14159265f / 180.0f)) << "horizontal, pitched";
            }
        }
    }
    Scene->SystemView = nullptr;
    view.Bodies = nullptr;
}

TEST_F(TacFleets, ADepartureTrailFliesOutForTwentySeconds)
{
    auto* trail = new TLRFleet();
    ASSERT_TRUE(trail->Init(Scene.get(), {0, 1, 0}, {1, 0, 0}, nullptr));
    EXPECT_EQ(trail->MvPos.Duration, 20.0f);
    EXPECT_NEAR(trail->MvPos.TargetPos.x, 1000.0f, 1e-3f);
    const float flown = FlyOut(0.25f);
    EXPECT_NEAR(flown, 20.0f, 0.3f);
    EXPECT_EQ(Scene->LRFleets.Count, 0);
}

TEST_F(TacFleets, ASavedFlightEndsAtTheSameMoment)
{
    ASSERT_TRUE(Ship->LongRangeArrive());
    Fleet()->Update(1.0f);
    const auto path = Chain.Dir / "fleet.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        Fleet()->Write(out, "");
        out.Close();
    }
    const float left = Fleet()->MvPos.Duration - Fleet()->MvPos.Time;
    delete Fleet();  // the battle is gone; the parked ship stays
    auto in = Chain.Open("fleet.txt");
    ASSERT_TRUE(in);
    char keyword[64];
    in->ReadIdent(keyword, sizeof keyword);
    ASSERT_STREQ(keyword, "TLRFLEET");
    auto* restored = new TLRFleet();
    restored->Restore(Scene.get());
    restored->Read(*in);
    EXPECT_EQ(restored->InShip, Ship);
    EXPECT_EQ(restored->Direction, (Vec3{0, 0, 1}));
    EXPECT_NEAR(restored->MvPos.Duration - restored->MvPos.Time, left, 1e-6f);
    const float flown = FlyOut(0.05f);
    EXPECT_NEAR(flown, left, 0.06f);
    EXPECT_FALSE(Ship->Preloaded);
}

TEST_F(TacFleets, BadSavedFleetsAreInputErrors)
{
    auto* fleet = new TLRFleet();
    fleet->Restore(Scene.get());
    auto hexBytes = [](const char* byte) {
        std::string s;
        for (int i = 0; i < LongRangeMoverBytes; ++i)
            s += std::string(" ") + byte;
        return s;
    };
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"InShip 0x7FFFFFF0\nEND\n", "Object not found"},
        {"InShip " + Hex(Port->Id()) + "\nEND\n", "Not a ship"},
        {"Wobble 1\nEND\n", "Invalid keyword"},
        {"MvPos 0G" + hexBytes("00").substr(3) + "\nEND\n", "Invalid hexadecimal byte"},
        {"MvPos" + hexBytes("00").substr(0, 30) + "\nEND\n", "Invalid hexadecimal byte"},
        // A flight whose numbers are not finite (every byte FF) would throw the ship out of the battle.
        {"MvPos" + hexBytes("FF") + "\nEND\n", "Invalid flight"},
    };
    for (const Case& c : cases) {
        const std::string report =
            files_test::InputErrorOf(Chain, "universe\\fleet.txt", c.text, [&](InFile& f) { fleet->Read(f); });
        EXPECT_NE(report.find(c.error), std::string::npos) << c.text.substr(0, 40) << ": " << report;
    }
}

// ---- traffic -------------------------------------------------------------------------------------------------

struct Launch {
    TShip* From;
    TShip* To;
    int32_t Type;
    float Lifetime;
};
std::vector<Launch> Launches;
TShip* RecordLaunch(TScene*, TShip* from, TShip* to, int32_t type, int32_t, float lifetime)
{
    Launches.push_back({from, to, type, lifetime});
    return nullptr;
}

class TacTraffic : public TacFleets {
protected:
    TacTraffic()
    {
        Launches.clear();
        Kept = TTraffic::LaunchTransport;
        TTraffic::LaunchTransport = RecordLaunch;
        // Korrath ships: their race has two transport classes.
        First = ModelessShip(NewUShip(1, 2, true));
        Other = ModelessShip(NewUShip(1, 2, true));
        Traffic = new TTraffic();
        Traffic->Attach(Scene.get());
    }
    ~TacTraffic() override { TTraffic::LaunchTransport = Kept; }
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.5f)
            Traffic->Update(0.5f);
    }

    TShip* (*Kept)(TScene*, TShip*, TShip*, int32_t, int32_t, float) = nullptr;
    TShip* First = nullptr;
    TShip* Other = nullptr;
    TTraffic* Traffic = nullptr;
};

TEST_F(TacTraffic, CraftFlyBetweenTheShipsEveryThreeToSixSeconds)
{
    Traffic->Ships.Add(static_cast<cScriptObject*>(First));
    Traffic->Ships.Add(static_cast<cScriptObject*>(Other));
    Traffic->Density = 3;
    Run(60.0f);
    // 60 s hold at least 10 and at most 21 tries (the first at once).
    EXPECT_GE(Launches.size(), 10u);
    EXPECT_LE(Launches.size(), 21u);
    const RaceTactics& tactics = U->Races[2].Tactics;
    ASSERT_EQ(tactics.TransportCount, 2);
    for (const Launch& l : Launches) {
        EXPECT_NE(l.To, nullptr);
        EXPECT_TRUE(l.From == nullptr || l.From != l.To);
        EXPECT_TRUE(l.Type == tactics.TransportClasses[0] || l.Type == tactics.TransportClasses[1]) << l.Type;
        EXPECT_GE(l.Lifetime, 10.0f);
        EXPECT_LE(l.Lifetime, 30.0f);
    }
}

TEST_F(TacTraffic, DensityZeroNeverSpawnsAndALoneShipGetsCraftFromNowhere)
{
    Traffic->Ships.Add(static_cast<cScriptObject*>(First));
    Traffic->Density = 0;
    Run(30.0f);
    EXPECT_TRUE(Launches.empty());
    Traffic->Density = 1;
    Run(10.0f);
    ASSERT_FALSE(Launches.empty());
    for (const Launch& l : Launches) {
        EXPECT_EQ(l.From, nullptr);
        EXPECT_EQ(l.To, First);
    }
}

TEST_F(TacTraffic, CraftInFlightCountUpToTheDensity)
{
    Traffic->Ships.Add(static_cast<cScriptObject*>(First));
    Traffic->Density = 1;
    TShot carrier;
    carrier.Target = First;
    TShip* craft = ModelessShip(NewUShip(1, 0, false));
    craft->CraftKind = TransportCraftKind;
    craft->CarrierShot = &carrier;
    EXPECT_EQ(Traffic->CraftInFlight(), 1);
    Run(20.0f);
    EXPECT_TRUE(Launches.empty()) << "the one craft allowed is flying";
    craft->State.Docking = 4;  // docked: no longer in flight
    EXPECT_EQ(Traffic->CraftInFlight(), 0);
    Run(7.0f);
    EXPECT_FALSE(Launches.empty());
    craft->CarrierShot = nullptr;
}

TEST_F(TacTraffic, ARaceWithoutTransportsSendsNothing)
{
    // The Freeholders have no transports.
    ASSERT_EQ(U->Races[0].Tactics.TransportCount, 0);
    Traffic->Ships.Add(static_cast<cScriptObject*>(Ship));
    Traffic->Density = 2;
    Run(30.0f);
    EXPECT_TRUE(Launches.empty());
    EXPECT_GT(Traffic->Time, 0.0f);
    EXPECT_LE(Traffic->Time, 6.0f);
}

TEST_F(TacTraffic, TheSavedBlockReadsBackAndRefusesBadShips)
{
    Traffic->Ships.Add(static_cast<cScriptObject*>(First));
    Traffic->Ships.Add(static_cast<cScriptObject*>(Other));
    Traffic->Density = 4;
    Traffic->Time = 2.5f;
    const auto path = Chain.Dir / "traffic.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        Traffic->WriteState(out, "");
        out.Close();
    }
    delete Traffic;  // the saved traffic takes its script ID back
    Traffic = nullptr;
    auto in = Chain.Open("traffic.txt");
    ASSERT_TRUE(in);
    char keyword[64];
    in->ReadIdent(keyword, sizeof keyword);
    ASSERT_STREQ(keyword, "TTRAFFIC");
    auto* copy = new TTraffic();
    copy->Attach(Scene.get());
    copy->ReadState(*in);
    EXPECT_EQ(copy->Ships.Count, 2);
    EXPECT_EQ(copy->Ships.First->Item, static_cast<cScriptObject*>(First));
    EXPECT_EQ(copy->Density, 4u);
    EXPECT_FLOAT_EQ(copy->Time, 2.5f);
    float value = 0.0f;
    EXPECT_TRUE(copy->GetVar("traffic", value));
    EXPECT_EQ(value, 1.0f);

    const std::string area = Hex(Port->Id());
    const std::pair<std::string, const char*> cases[] = {
        {"Ship 0\nEND\n", "No object"},
        {"Ship 0x7FFFFFF0\nEND\n", "Object not found"},
        {"Ship " + area + "\nEND\n", "Not a ship"},
        {"Lanes 2\nEND\n", "Invalid keyword"},
    };
    for (const auto& [text, error] : cases) {
        const std::string report =
            files_test::InputErrorOf(Chain, "universe\\traffic.txt", text, [&](InFile& f) { copy->ReadState(f); });
        EXPECT_NE(report.find(error), std::string::npos) << text << ": " << report;
    }
    // A ship that leaves the battle leaves the traffic too.
    Scene->ReleaseReferences(First);
    EXPECT_FALSE(copy->Ships.Contains(static_cast<cScriptObject*>(First)));
    EXPECT_EQ(copy->Ships.Count, 1);
}

using TacTrafficCraft = FleetTest;

TEST_F(TacTrafficCraft, ATransportCraftFliesItsLifetimeBeforeItDocks)
{
    TShip* station = Ship(2, 2);
    ASSERT_NE(station, nullptr);
    const RaceTactics& tactics = U->Races[2].Tactics;
    ASSERT_GT(tactics.TransportCount, 0);
    TShip* craft = TTraffic::LaunchTransport(Scene.get(), nullptr, station, tactics.TransportClasses[0], 2, 17.0f);
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(craft->CarrierShot, nullptr);
    EXPECT_FLOAT_EQ(craft->CarrierShot->Travel.B, 17.0f) << "the lifetime is the craft's flight time";
    // Within its lifetime the craft flies on; it asks for a dock only when the time is up.
    for (int frame = 0; frame < 50; ++frame)
        Scene->SScene::Update(0.1f);
    EXPECT_EQ(craft->State.Docking, 0) << "5 s into a flight of 17 s";
    EXPECT_NEAR(craft->CarrierShot->Travel.B, 12.0f, 0.05f);
}

}  // namespace
