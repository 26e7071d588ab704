// Locations, celestial bodies and gates: labels and names by detection level, map colours, random
// orbits around their parents, moving locations, rotation and planet ancestors, and the lists that
// gate-network hubs keep of their gates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/files/in_file.h"
#include "universe/entities/celestial.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/star_system.h"
#include "universe/places_fixture.h"

using Locations = PlacesTest;

namespace {

template <class T> T* Get(Universe& u, const char* name) { return static_cast<T*>(u.FindObjectByName(name)); }

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

TEST_F(Locations, LabelsAndNamesFollowTheDetectionLevel)
{
    ASSERT_EQ(ReadList("LOCATION Name \"Sky\"\n"
                       "  ASTEROIDFIELD Name \"Rocks\" END\n"
                       "  FLEET Name \"Wing\" Race 3 END\n"
                       "  CELESTIAL Name \"Ball\" Type 2 END\n"
                       "  CELESTIAL Name \"Ringed\" Type 2 Ring 1 2 \"r\" END\n"
                       "END"),
              "");
    struct Case {
        const char* name;
        int32_t level;
        const char* label;  // the label key (no texts are loaded here)
        bool withRace;
    };
    const Case cases[] = {
        {"Rocks", 0, "???", false},         {"Rocks", 1, "ulaAnomaly", false}, {"Rocks", 2, "ulaNaturalObject", false},
        {"Rocks", 3, "ulaAstField", false}, {"Wing", 0, "???", false},         {"Wing", 2, "ulaAlienActivity", false},
        {"Wing", 3, "ulaFleet", true},      {"Ball", 3, "ulaPlanet", false},   {"Ringed", 5, "ulaRingedPlanet", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(c.level));
        auto* l = Get<ULocation>(*U, c.name);
        l->SetDetectionLevel(c.level);
        const std::string expected = c.withRace ? std::string(U->Races[3].Text) + " " + c.label : c.label;
        EXPECT_EQ(l->LabelText(), expected);
        // From level 4 the place shows its own name.
        EXPECT_EQ(std::string(l->MapName()), c.level >= 4 ? l->EntityName.Text : expected);
        EXPECT_EQ(l->IsVisible(), c.level > 0);
    }
    auto* wing = Get<UFleet>(*U, "Wing");
    wing->SetDetectionLevel(4);
    EXPECT_EQ(std::string(wing->MapName()), "Wing");
    // A fleet read without a race belongs to the player's race.
    ASSERT_EQ(ReadList("LoadInto \"Sky\" FLEET Name \"Own\" END"), "");
    EXPECT_EQ(Get<UFleet>(*U, "Own")->RaceId(), U->PlayersRace);
}

TEST_F(Locations, OwnedLocationsTakeTheirColourFromTheRelation)
{
    ASSERT_EQ(ReadList("STATION Name \"Friend\" Race 0 END STATION Name \"Foe\" Race 2 END "
                       "STATION Name \"Nobody\" END LOCATION Name \"Plain\" Race 2 END"),
              "");
    const float saved[2] = {DefaultColors[11][0], DefaultColors[13][0]};
    DefaultColors[11][0] = 0.11f;
    DefaultColors[13][0] = 0.13f;
    float c[4];
    Get<ULocation>(*U, "Friend")->MapColor(c);
    EXPECT_FLOAT_EQ(c[0], 0.11f) << "relation 0 to the player's own race";
    U->Relations[0][2] = U->Relations[2][0] = 6;
    Get<ULocation>(*U, "Foe")->MapColor(c);
    EXPECT_FLOAT_EQ(c[0], 0.13f);
    // Without a race, or a plain location: white.
    for (const char* name : {"Nobody", "Plain"}) {
        Get<ULocation>(*U, name)->MapColor(c);
        EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 4.0f) << name;
    }
    DefaultColors[11][0] = saved[0];
    DefaultColors[13][0] = saved[1];
}

TEST_F(Locations, PlacesWithoutAnOrbitGetOneAroundTheirParent)
{
    ASSERT_EQ(ReadList("SYSTEM Name \"S\"\n"
                       "  CELESTIAL Name \"Sun\" Type 1 Radius 700000\n"
                       "    CELESTIAL Name \"World\" Type 2 Radius 6000\n"
                       "      STATION Name \"Ring\"\n"
                       "        LOCATION Name \"N1\" END LOCATION Name \"N2\" END LOCATION Name \"N3\" END\n"
                       "      END\n"
                       "      LOCATION Name \"Moonlet\" END\n"
                       "    END\n"
                       "  END\n"
                       "  LOCATION Name \"Free\" SemiMajorAxis 3 END\n"
                       "END"),
              "");
    ASSERT_TRUE(U->FinishLoading());
    // Three places under one station share a ring of 100 km, a third of a turn apart.
    const char* ring[] = {"N1", "N2", "N3"};
    for (int i = 0; i < 3; ++i) {
        auto* l = Get<ULocation>(*U, ring[i]);
        EXPECT_NEAR(l->Orbit.MeanAnomaly, 2.0943952f * float(i), 1e-5f) << ring[i];
        EXPECT_NEAR(l->Orbit.SemiMajor, 100.0f * AuPerKm, 1e-12f);
    }
    // Around a sun: 10 to 20 AU; around a planet: 1.3 to 2 radii.
    auto* world = Get<UCelestial>(*U, "World");
    EXPECT_GE(world->Orbit.SemiMajor, 10.0f);
    EXPECT_LT(world->Orbit.SemiMajor, 20.0f);
    auto* moonlet = Get<ULocation>(*U, "Moonlet");
    EXPECT_GE(moonlet->Orbit.SemiMajor, 1.3f * 6000.0f * AuPerKm * 0.9999f);
    EXPECT_LT(moonlet->Orbit.SemiMajor, 2.0f * 6000.0f * AuPerKm);
    EXPECT_NEAR(Length(moonlet->RelPosition), moonlet->Orbit.SemiMajor, 1e-9f) << "placed on its orbit at once";
    // A place under no location keeps its orbit.
    EXPECT_FLOAT_EQ(Get<ULocation>(*U, "Free")->Orbit.SemiMajor, 3.0f);
    // The update places each body relative to its parent.
    U->SetTime(100.0);
    U->UpdateTree();
    const Vec3 rel = moonlet->RelPosition;
    const Vec3 abs = moonlet->AbsPosition;
    EXPECT_NEAR(abs.x, rel.x + world->AbsPosition.x, 1e-5f);
    EXPECT_NEAR(abs.z, rel.z + world->AbsPosition.z, 1e-5f);
}

TEST_F(Locations, MovingLocationsTravelBetweenTwoPlaces)
{
    ASSERT_EQ(ReadList("LOCATION Name \"From\" END LOCATION Name \"To\" END LOCATION Name \"Frame\" "
                       "FLEET Name \"Mover\" END END"),
              "");
    auto* from = Get<ULocation>(*U, "From");
    auto* to = Get<ULocation>(*U, "To");
    from->OrbitMode = to->OrbitMode = OrbitFixed;
    from->SetPosition({0, 0, 0});
    to->SetPosition({10, 0, 0});
    auto* mover = Get<UFleet>(*U, "Mover");
    mover->OrbitMode = OrbitMoving;
    mover->MoveOrigin = from;
    mover->MoveDestination = to;
    struct Case {
        double start, end, now;
        float x;
    };
    const Case cases[] = {
        {10, 20, 5, 0},  // before the start: at the origin
        {10, 20, 15, 5},
        {10, 20, 30, 10},  // after the end: at the destination
        {10, 10, 10, 10},  // a move that takes no time has arrived
    };
    for (const Case& c : cases) {
        mover->MoveStart = c.start;
        mover->MoveEnd = c.end;
        U->SetTime(c.now);
        mover->Update();
        EXPECT_FLOAT_EQ(mover->RelPosition.x, c.x) << c.start << ".." << c.end << " at " << c.now;
    }
}

TEST_F(Locations, BodiesDeriveWhatTheirFilesLeaveOut)
{
    ASSERT_EQ(ReadList("SYSTEM Name \"S\"\n"
                       "  CELESTIAL Name \"Star\" Type 1 Radius 696000\n"
                       "    CELESTIAL Name \"Earthlike\" Type 2 Radius 6378 SemiMajorAxis 1 RotationPeriod 0\n"
                       "      CELESTIAL Name \"Moon\" Type 3 Radius 1737 SemiMajorAxis 0.00257 END\n"
                       "    END\n"
                       "    CELESTIAL Name \"Rock\" Type 4 Radius 2 END\n"
                       "    CELESTIAL Name \"Escaper\" Type 5 PericenterDistance 1 Eccentricity 1.5 END\n"
                       "  END\n"
                       "END"),
              "");
    auto* earth = Get<UCelestial>(*U, "Earthlike");
    auto* moon = Get<UCelestial>(*U, "Moon");
    moon->Mass = 0.0123f;  // given, so the moon's own size does not matter below
    earth->Mass = 0.0f;
    ASSERT_TRUE(U->FinishLoading());
    // r = 6378 x 0.00015678896 = 1.0000 Earth radii: mass 0.5 r^3, gravity mass / r^2.
    EXPECT_NEAR(earth->Mass, 0.5f, 1e-4f);
    EXPECT_NEAR(earth->Gravity, 0.5f, 1e-4f);
    // sqrt(1 / (333000 x 3.003003e-6)) years.
    EXPECT_NEAR(earth->Orbit.Period, 365.25f, 0.01f);
    // The moon circles a body of mass 0.5: sqrt(0.00257^3 / (0.5 x 3.003003e-6)) x 365.25 = 38.84 days;
    // around a body of mass 1 it would take 27.46 days.
    EXPECT_NEAR(moon->Orbit.Period, 38.835f, 0.01f);
    // A rotation period of 0: the body turns once per orbit.
    EXPECT_FLOAT_EQ(earth->Spin.Period, earth->Orbit.Period);
    EXPECT_FLOAT_EQ(earth->Spin.PeriodFactor, 1.0f);
    // A sun's size from its radius.
    EXPECT_NEAR(Get<UCelestial>(*U, "Star")->Size, 696000 * 1.1494253e-6f, 1e-5f);
    // An open orbit comes round never.
    EXPECT_EQ(Get<UCelestial>(*U, "Escaper")->Orbit.Period, 0.0f);

    // Planet ancestors.
    EXPECT_EQ(FindPlanetAncestor(moon), earth);
    EXPECT_EQ(FindPlanetAncestor(earth), earth);
    EXPECT_EQ(FindPlanetAncestor(Get<UCelestial>(*U, "Star")), nullptr);
    EXPECT_TRUE(HasSamePlanet(moon, earth));
    EXPECT_FALSE(HasSamePlanet(moon, Get<UCelestial>(*U, "Rock")));
    EXPECT_FALSE(HasSamePlanet(moon, nullptr));
    // A system without fog hides as much as its density says.
    auto* system = Get<USystem>(*U, "S");
    EXPECT_EQ(system->FogHiding, system->FogDensity);
    EXPECT_TRUE(system->HasCelestials());
}

TEST_F(Locations, HubsKeepTheirGatesOnceAndDeleteThem)
{
    ASSERT_EQ(ReadList("LOCATION Name \"Dock\" END\n"
                       "ULVAX Name \"Knot\" Gravity 50 GATE Parent \"Dock\" Name \"G1\" __Ulvax \"Knot\" END "
                       "GATE Name \"Loose\" END END\n"
                       "ULVAX Name \"Other\" Gravity 50 Damaging 20 END\n"),
              "");
    auto* knot = Get<UUlvax>(*U, "Knot");
    auto* other = Get<UUlvax>(*U, "Other");
    EXPECT_FLOAT_EQ(knot->Gravity, 0.5f);
    EXPECT_FLOAT_EQ(knot->Damaging, 0.5f) << "gravity sets the damage too";
    EXPECT_FLOAT_EQ(other->Damaging, 0.2f);
    // "__Ulvax" inside the hub's own section lists the gate once.
    ASSERT_EQ(knot->Gates.size(), 2u);
    UGate* g1 = knot->Gates[0];
    UGate* loose = knot->Gates[1];
    EXPECT_EQ(g1->Parent(), U->FindObjectByName("Dock"));
    EXPECT_EQ(loose->Parent(), nullptr) << "a gate without a Parent line is listed by its hub only";
    const float d = Length(loose->PosInScene);
    EXPECT_GE(d, 1500.0f);
    EXPECT_LT(d, 2000.0f);
    // Naming another hub moves the gate from the first hub's list.
    ASSERT_EQ(ReadList("LoadInto \"Dock\" GATE Name \"G2\" __Ulvax \"Knot\" __Ulvax \"Other\" END"), "");
    auto* g2 = Get<UGate>(*U, "G2");
    EXPECT_EQ(g2->Hub, other);
    EXPECT_EQ(knot->Gates.size(), 2u);
    ASSERT_EQ(other->Gates.size(), 1u);
    // Deleting a gate keeps its hub; deleting a hub deletes its gates, also out of the tree.
    delete g2;
    EXPECT_TRUE(other->Gates.empty());
    EXPECT_EQ(U->FindObjectByName("Other"), other);
    delete knot;
    EXPECT_EQ(U->FindObjectByName("G1"), nullptr);
    EXPECT_EQ(U->FindObjectByName("Dock")->ChildCount(), 0);
    // A gate without a hub shows its own name.
    ASSERT_EQ(ReadList("LoadInto \"Dock\" GATE Name \"Orphan\" END"), "");
    EXPECT_STREQ(Get<UGate>(*U, "Orphan")->MapName(), "Orphan");
}
