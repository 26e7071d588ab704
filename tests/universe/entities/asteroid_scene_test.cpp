// Asteroid scenes: the rocks' classes, their keep-out spheres and spacing, crowded fields that drop
// rocks, failures that leave nothing half made, the battle's tactical rocks, and the one scene an
// asteroid field makes when it is prepared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "basic/math/random.h"
#include "universe/entities/asteroid_scene.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/places_fixture.h"

namespace {

// Rocks of classes 105..130 (mesh "rock<n>" of radius n - 100) and one class whose mesh is missing.
class AsteroidScenes : public PlacesTest {
protected:
    AsteroidScenes()
    {
        for (int32_t c = 105; c <= 131; ++c) {
            UShipClass& cls = U->ShipClasses[c];
            std::snprintf(cls.Mesh, sizeof cls.Mesh, "rock%d", c);
            cls.Behaviour = BehaviourAsteroid;
        }
        std::snprintf(U->ShipClasses[131].Mesh, sizeof U->ShipClasses[131].Mesh, "missing");
        Saved = RockMeshRadius;
        RockMeshRadius = [](const char* mesh, float& radius) {
            if (std::strncmp(mesh, "rock", 4) != 0)
                return false;
            radius = float(std::atoi(mesh + 4) - 100);
            return true;
        };
        SeedRandom(7);
        Field = new ULocation();
        Field->InitKind();
        Field->SetName("Field");
        Field->SetParent(U.get(), 0);
    }
    ~AsteroidScenes() override { RockMeshRadius = Saved; }

    static AsteroidParams Params(int32_t count, float extent)
    {
        AsteroidParams p;
        p.Count = count;
        p.Extents = {extent, extent, extent};
        p.FirstClass = 105;
        p.LastClass = 130;
        p.Exponent = 1.0f;
        p.Spacing = 1.0f;
        return p;
    }

    EntityList Rocks() const
    {
        EntityList list;
        Field->CollectDescendantsByKindCode(KindShip, list);
        return list;
    }

    MeshRadiusLookup Saved = nullptr;
    ULocation* Field = nullptr;
};

// Records the ships a battle is asked to take; refuses the one named.
struct FakeAsteroidBattle : UBattleLink {
    UEntity* BattleLocation() override { return Location; }
    bool AddShip(UShip& ship, uint8_t flag) override
    {
        if (ship.EntityName.Key == Refuse)
            return false;
        Added[ship.EntityName.Key] = flag;
        return true;
    }
    void DropReferences(UEntity&) override { }
    UEntity* Location = nullptr;
    std::string Refuse;
    std::map<std::string, uint8_t> Added;
};

}  // namespace

TEST_F(AsteroidScenes, NothingAskedNothingMade)
{
    EXPECT_TRUE(UAsteroidScene::Generate(Params(0, 1000), Field, nullptr, 0, nullptr, "Ast."));
    EXPECT_TRUE(Rocks().empty());
    // Without a parent and without a battle there is nowhere to put rocks.
    EXPECT_FALSE(UAsteroidScene::Generate(Params(3, 1000), nullptr, nullptr, 0, nullptr, "Ast."));
}

TEST_F(AsteroidScenes, TheExponentSkewsTheClasses)
{
    struct Case {
        float exponent;
        int lowMin, lowMax;  // rocks of the first five of the 26 classes, of 2600
    };
    // Uniform: about 500 of 2600; cubed: (5/26)^(1/3) of the draws, about 1500.
    const Case cases[] = {{1.0f, 400, 600}, {3.0f, 1350, 1650}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exponent);
        for (UEntity* e : Rocks())
            delete e;
        AsteroidParams p = Params(2600, 1e7f);
        p.Exponent = c.exponent;
        p.Spacing = 0.0f;  // rocks never collide: every attempt is placed
        ASSERT_TRUE(UAsteroidScene::Generate(p, Field, nullptr, 0, nullptr, "Ast."));
        const EntityList rocks = Rocks();
        ASSERT_EQ(rocks.size(), 2600u);
        int low = 0, lowest = 0, highest = 0;
        for (UEntity* e : rocks) {
            const int32_t cls = int32_t(static_cast<UShip*>(e)->Class - U->ShipClasses);
            ASSERT_GE(cls, 105);
            ASSERT_LE(cls, 130);
            low += cls < 110;
            lowest += cls == 105;
            highest += cls == 130;
        }
        EXPECT_GE(low, c.lowMin);
        EXPECT_LE(low, c.lowMax);
        EXPECT_GT(highest, 0);
        if (c.exponent > 1.0f) {
            EXPECT_GT(lowest, 4 * highest);
        }
    }
}

TEST_F(AsteroidScenes, RocksKeepOutOfSpheresAndOffEachOther)
{
    AsteroidParams p = Params(300, 40000);
    p.SphereCount = 1;
    p.SphereRadii[0] = 10000;
    p.Centre = {500, 0, -500};
    ASSERT_TRUE(UAsteroidScene::Generate(p, Field, nullptr, 0, nullptr, "Ast."));
    const EntityList rocks = Rocks();
    ASSERT_GT(rocks.size(), 100u);
    auto radius = [&](UEntity* e) { return float(static_cast<UShip*>(e)->Class - U->ShipClasses) - 100.0f; };
    for (size_t i = 0; i < rocks.size(); ++i) {
        auto* a = static_cast<UShip*>(rocks[i]);
        EXPECT_GE(Vec3Length(a->Position), 10000.0f + radius(a));
        const Vec3 local = a->Position - p.Centre;
        EXPECT_LE(Vec3Length(local), 40000.0f * 1.0001f);
        EXPECT_GE(a->Orientation[0], -1.5708f);
        EXPECT_LT(a->Orientation[0], 1.5708f);
        for (size_t j = i + 1; j < rocks.size(); ++j) {
            auto* b = static_cast<UShip*>(rocks[j]);
            EXPECT_GE(Vec3Distance(a->Position, b->Position), radius(a) + radius(b));
        }
    }
    // A second scattering avoids the rocks already there.
    const size_t before = rocks.size();
    ASSERT_TRUE(UAsteroidScene::Generate(Params(100, 40000), Field, nullptr, 0, nullptr, "More."));
    const EntityList all = Rocks();
    for (size_t i = before; i < all.size(); ++i)
        for (size_t j = 0; j < before; ++j)
            EXPECT_GE(Vec3Distance(static_cast<UShip*>(all[i])->Position, static_cast<UShip*>(all[j])->Position),
                      radius(all[i]) + radius(all[j]));
}

TEST_F(AsteroidScenes, ACrowdedFieldDropsRocksAndSkipsTheirNumbers)
{
    // Rocks of radius 5 to 30 in a ball of radius 60: only a handful fit.
    ASSERT_TRUE(UAsteroidScene::Generate(Params(40, 60), Field, nullptr, 0, nullptr, "Ast."));
    const EntityList rocks = Rocks();
    ASSERT_GT(rocks.size(), 0u);
    ASSERT_LT(rocks.size(), 40u);
    // The names keep the number of their attempt, so the dropped ones leave gaps; each name once.
    std::map<std::string, int> names;
    for (UEntity* e : rocks)
        ++names[e->EntityName.Key];
    EXPECT_EQ(names.size(), rocks.size());
    EXPECT_EQ(names.begin()->first.rfind("Ast.", 0), 0u);
    EXPECT_EQ(names.begin()->first.size(), 7u);
    EXPECT_EQ(names.count("Ast.001"), 1u);  // the first rock always finds room
    bool gap = false;
    for (int a = 1; a <= 40; ++a) {
        char key[16];
        std::snprintf(key, sizeof key, "Ast.%03d", a);
        gap = gap || names.count(key) == 0;
    }
    EXPECT_TRUE(gap);
}

TEST_F(AsteroidScenes, FailuresLeaveNothingHalfMade)
{
    AsteroidParams p = Params(5, 40000);
    p.FirstClass = p.LastClass = 131;  // a class whose mesh is missing
    EXPECT_FALSE(UAsteroidScene::Generate(p, Field, nullptr, 0, nullptr, "Ast."));
    EXPECT_TRUE(Rocks().empty());
    // A field absurdly large is cut to the most rocks a field may have.
    p = Params(MaxAsteroidAttempts * 100, 1e9f);
    p.Spacing = 0.0f;
    EXPECT_TRUE(UAsteroidScene::Generate(p, Field, nullptr, 0, nullptr, "Ast."));
    EXPECT_EQ(Rocks().size(), size_t(MaxAsteroidAttempts));
}

// A centre, an extent, a spacing or a keep-out sphere that is not a number is refused before any rock is
// made, so no rock stands at a position that is not a number.
TEST_F(AsteroidScenes, ParametersThatAreNotNumbersAreRefused)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* what;
        void (*spoil)(AsteroidParams&, float);
        float value;
    } cases[] = {
        {"extent", [](AsteroidParams& p, float v) { p.Extents.y = v; }, nan},
        {"infinite extent", [](AsteroidParams& p, float v) { p.Extents.x = v; }, inf},
        {"centre", [](AsteroidParams& p, float v) { p.Centre.z = v; }, nan},
        {"spacing", [](AsteroidParams& p, float v) { p.Spacing = v; }, nan},
        {"sphere radius",
         [](AsteroidParams& p, float v) {
             p.SphereCount = 1;
             p.SphereRadii[0] = v;
         },
         nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsteroidParams p = Params(3, 1000);
        c.spoil(p, c.value);
        EXPECT_FALSE(UAsteroidScene::Generate(p, Field, nullptr, 0, nullptr, "Ast."));
        EXPECT_TRUE(Rocks().empty());
    }
}

TEST_F(AsteroidScenes, ABattleTakesEachRockAndCanRefuseOne)
{
    FakeAsteroidBattle battle;
    battle.Location = Field;
    battle.Refuse = "Ast.004";
    EntityList list;
    AsteroidParams p = Params(10, 1e6f);
    p.Spacing = 0.0f;
    EXPECT_FALSE(UAsteroidScene::Generate(p, nullptr, &battle, 1, &list, "Ast."));
    // Three rocks made it; the refused one is gone, and nothing after it was made.
    EXPECT_EQ(battle.Added.size(), 3u);
    EXPECT_EQ(battle.Added["Ast.001"], 1);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(Rocks().size(), 3u);
    EXPECT_EQ(U->FindObjectByName("Ast.004"), nullptr);
}

TEST_F(AsteroidScenes, AFieldMakesItsSceneOnce)
{
    ASSERT_EQ(ReadList("LOCATION Name \"Sky\" ASTEROIDFIELD Name \"Belt\" Classes 105 106 1 Density 12 END END"), "");
    auto* belt = static_cast<UAsteroidField*>(U->FindObjectByName("Belt"));
    ASSERT_NE(belt, nullptr);
    ASSERT_TRUE(belt->PrepareTree());
    ASSERT_TRUE(belt->PrepareTree());
    EntityList scenes, rocks;
    belt->CollectDescendantsByKindCode(KindAsteroidScene, scenes);
    belt->CollectDescendantsByKindCode(KindShip, rocks);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]->Parent(), belt);
    EXPECT_EQ(rocks.size(), 12u);
    for (UEntity* r : rocks)
        EXPECT_EQ(r->Parent(), scenes[0]);
    // The scene and its rocks are written and read back like every entity.
    const std::string text = Written(*belt);
    EXPECT_NE(text.find("ASTEROIDSCENE"), std::string::npos) << text;
    delete U->FindObjectByName("Sky");
    ASSERT_EQ(ReadList("LOCATION Name \"Sky\"\n" + text + "\nEND"), "");
    auto* again = static_cast<UAsteroidField*>(U->FindObjectByName("Belt"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->PrepareTree());
    rocks.clear();
    again->CollectDescendantsByKindCode(KindShip, rocks);
    EXPECT_EQ(rocks.size(), 12u);
}
