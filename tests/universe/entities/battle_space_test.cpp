// Effect areas, obstacles, pipes, places and background images: strength rules, their blocks written
// and read back, bad values refused, and the parents the section reader admits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "basic/math/random.h"
#include "script/core/vobject.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/ship.h"
#include "universe/places_fixture.h"

using BattleSpace = PlacesTest;

namespace {

// A plain substring search that is not anchored to the start of a line. The expected values mostly
// end with the newline, so that "Strength 40" cannot be satisfied by a longer number such as 400.
bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

}  // namespace

// Strength is asked by distance and distance by strength, on one area of each decay type.
// ReadSection leaves these areas without a parent, so the test owns them and deletes them itself
// at the end.
TEST_F(BattleSpace, StrengthFallsOffByDecayType)
{
    auto* linear = static_cast<UEffect*>(ReadSection("EFFECT", "Radius 100 DecayType 1 Strength 100 END"));
    ASSERT_TRUE(linear && linear->Prepare());
    // The block gives no DecayRad, so Prepare has to supply one: 150 for a radius of 100. The
    // linear expectations below run out to that distance, so they hold only after Prepare.
    EXPECT_FLOAT_EQ(linear->DecayRad, 150.0f);
    auto* square = static_cast<UEffect*>(ReadSection("EFFECT", "Radius 100 DecayType 2 Strength 100 END"));
    ASSERT_TRUE(square && square->Prepare());
    // Strength is written in percent and held as a fraction, 40 becoming 0.4. The centre is given
    // to show that it has no influence: the same 0.4 is expected a million units away.
    auto* constant = static_cast<UEffect*>(ReadSection("EFFECT", "Strength 40 Center 9 9 9 END"));
    ASSERT_TRUE(constant && constant->Prepare());
    // A linear area whose outer radius is not beyond its radius gets one just beyond it.
    auto* tight = static_cast<UEffect*>(ReadSection("EFFECT", "Radius 100 DecayType 1 DecayRad 80 END"));
    ASSERT_TRUE(tight && tight->Prepare());
    EXPECT_FLOAT_EQ(tight->DecayRad, 101.0f);

    // Both tables share this struct. In the second one the fields swap roles: distance holds the
    // strength asked for, and strength holds the radius expected.
    struct Case {
        UEffect* area;
        float distance;
        float strength;
    };
    // Linear falls from 1 at the radius to 0 at DecayRad: at 125 it is (150 - 125) / (150 - 100) =
    // 0.5. Square follows (radius / distance) squared: at 200 it is (100 / 200)^2 = 0.25, at 400
    // it is 1/16. Inside the radius both stay at 1, the area's full strength.
    const Case strengths[] = {
        {linear, 0, 1},  {linear, 100, 1},     {linear, 125, 0.5f},      {linear, 150, 0},       {linear, 500, 0},
        {square, 50, 1}, {square, 200, 0.25f}, {square, 400, 1.0f / 16}, {constant, 1e6f, 0.4f},
    };
    for (const Case& c : strengths) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(c.area->GetStrengthAt({c.distance, 0, 0}), c.strength, 1e-5f);
    }
    // The inverse of the table above: linear strength 0.5 lies at 125, square strength 0.25 at 100
    // / sqrt(0.25) = 200. Square never reaches 0 at a finite distance, so strength 0 gives 300
    // instead of a division by zero. More strength than the area has gives 0, and a constant area
    // answers -1 because it has no radius to report.
    const Case radii[] = {
        {linear, 0, 150}, {linear, 0.5f, 125}, {linear, 1, 0},       {square, 0.25f, 200},
        {square, 0, 300}, {square, 2, 0},      {constant, 0.5f, -1},
    };
    for (const Case& c : radii) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(c.area->GetRadiusForStrength(c.distance), c.strength, 1e-3f);
    }
    // An unknown decay type has no strength anywhere.
    linear->DecayType = 7;
    // The same area gave 1 at its centre before, so the 0 comes from the decay type alone.
    EXPECT_EQ(linear->GetStrengthAt({}), 0.0f);
    for (UEntity* e : {static_cast<UEntity*>(linear), static_cast<UEntity*>(square), static_cast<UEntity*>(constant),
                       static_cast<UEntity*>(tight)})
        delete e;
}

// Goes through text twice: the blocks are read, written and checked line by line, then the
// entities are deleted and the written text is read into new ones. Comparing only the text would
// miss a value that is read into the wrong field.
TEST_F(BattleSpace, BlocksWriteWhatTheyHoldAndReadBackUnchanged)
{
    // Races and TargetTypes are listed in descending order on purpose: the obstacle keeps one flag
    // for each id, so they come out ascending.
    ASSERT_EQ(ReadList("ENTITY Name \"Arena\"\n"
                       "  EFFECT Name \"Calm\" Category 1 Strength 40 END\n"
                       "  EFFECT Name \"Storm\" Category 2 Center 10 20 30 Radius 500 DecayType 1 DecayRad 900 "
                       "Strength 75 END\n"
                       "  OBSTACLE Name \"Wall\" Center 1 2 3 Radius 700 Races 7 2 ; TargetTypes 29 1 ; END\n"
                       "  PIPE Name \"Tube\" Entry 1 2 3 400 Exit 4 5 6 50 60 ChargeTime 2.5 END\n"
                       "  PLACE Name \"Spot\" Position 100 200 300 Orientation 10 20 30 END\n"
                       "  BGIMAGE Name \"Sky\" Texture \"fx\\sky\" Color 1 0.5 1 1 Blend 3 Orientation 0 45 0 "
                       "Scale 2 3 END\n"
                       "  SHIP Name \"Lone\" Class 4 END\n"
                       "END"),
              "");
    UEntity* arena = U->FindObjectByName("Arena");
    ASSERT_NE(arena, nullptr);
    const std::string text = Written(*arena);
    // A constant area has no centre and no radius; a linear one writes its outer radius.
    const size_t calm = text.find("Name \"Calm\"");
    const size_t storm = text.find("Name \"Storm\"");
    ASSERT_NE(calm, std::string::npos);
    ASSERT_NE(storm, std::string::npos);
    // Only the text between the two names belongs to Calm. Without the cut, the centre and radius
    // of Storm would be found too. This relies on children being written in the order they were
    // read.
    const std::string calmBlock = text.substr(calm, storm - calm);
    EXPECT_FALSE(Has(calmBlock, "Center")) << calmBlock;
    EXPECT_FALSE(Has(calmBlock, "Radius")) << calmBlock;
    EXPECT_TRUE(Has(calmBlock, "Strength 40\n")) << calmBlock;
    // Two spaces divide the groups of a line, as between the point and the radii of Entry and
    // Exit, and the match is exact, so the spacing counts.
    for (const char* line : {"Center 10 20 30\n", "Radius 500\n", "DecayRad 900\n", "Strength 75\n", "Races 2 7 ;\n",
                             "TargetTypes 1 29 ;\n", "Entry 1 2 3  400\n", "Exit 4 5 6  50 60\n", "ChargeTime 2.5\n",
                             "Position 100 200 300\n", "Orientation 10 20 30\n", "Texture \"fx\\sky\"\n",
                             "Color 1 0.5 1 1\n", "Blend 3\n", "Orientation 0 45 0\n", "Scale 2 3\n"})
        EXPECT_TRUE(Has(text, line)) << line << " in\n" << text;

    // What was written reads back into the same values.
    delete arena;
    // The old arena has to be gone before this read, so that the lookups by name below can find
    // only the new entities.
    ASSERT_EQ(ReadList(text + "\nEND"), "");
    auto* wall = static_cast<UObstacle*>(U->FindObjectByName("Wall"));
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->Races[2] && wall->Races[7] && !wall->Races[3]);
    // One match is enough: race 7 blocks with type 0, and type 29 blocks with race 0. Neither 3
    // nor 5 is listed. Ids outside the tables, such as -1 and 99, must answer false rather than
    // index the flags.
    EXPECT_TRUE(wall->Blocks(7, 0) && wall->Blocks(0, 29) && !wall->Blocks(3, 5) && !wall->Blocks(-1, 99));
    auto* spot = static_cast<UPlace*>(U->FindObjectByName("Spot"));
    ASSERT_NE(spot, nullptr);
    // The file gives degrees in the order 10 20 30, while the entity holds radians with the first
    // two swapped and one negated: element 0 is +20 degrees (0.349) and element 1 is -10 degrees
    // (-0.175). The writer has to undo this to give back "10 20 30".
    EXPECT_NEAR(spot->Orientation[0], 20.0f * 0.0174533f, 1e-5f);
    EXPECT_NEAR(spot->Orientation[1], -10.0f * 0.0174533f, 1e-5f);
    auto* sky = static_cast<UBgImage*>(U->FindObjectByName("Sky"));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->Scale[0], 2.0f);
    EXPECT_EQ(sky->Scale[1], 3.0f);
    EXPECT_EQ(sky->Blend, 3);
    // A ship may stand in a plain entity.
    auto* lone = static_cast<UShip*>(U->FindObjectByName("Lone"));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->Parent()->Kind, KindEntity);
}

TEST_F(BattleSpace, BadValuesAreInputErrors)
{
    struct Case {
        const char* keyword;
        const char* block;
        const char* error;
    };
    // The id cases sit just outside the accepted ranges: target types 1 and 29 are read in the
    // test above, 0 and 30 are refused here. Color is a keyword of other blocks but not of EFFECT.
    const Case cases[] = {
        {"EFFECT", "Radius 0 END", "Radius cannot be near zero"},
        {"EFFECT", "Radius -5 END", "Radius cannot be near zero"},
        {"EFFECT", "Strength nan END", "Not a float"},
        {"OBSTACLE", "Radius 0.0001 END", "Radius cannot be near zero"},
        {"OBSTACLE", "Races 2 65 ; END", "Id out of range"},
        {"OBSTACLE", "Races -1 ; END", "Id out of range"},
        {"OBSTACLE", "TargetTypes 0 ; END", "Id out of range"},
        {"OBSTACLE", "TargetTypes 30 ; END", "Id out of range"},
        {"EFFECT", "Color 1 END", "Invalid keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        std::string error;
        ReadSection(c.keyword, c.block, &error);
        EXPECT_EQ(error, c.error);
    }
    // A ship cannot stand under an effect area.
    EXPECT_EQ(ReadList("EFFECT Name \"Fog\" SHIP Name \"Lost\" END END"), "Invalid parent: a ship under a effect");
}

// An area a script switched off (strength 0), a shadow-like area of negative strength, and radii a
// script set below half a unit are written so that they read back as they were.
TEST_F(BattleSpace, ScriptChangedAreasAndObstaclesReadBack)
{
    ASSERT_EQ(ReadList("ENTITY Name \"Arena\"\n"
                       "  EFFECT Name \"Off\" Category 1 Center 1 2 3 Radius 500 DecayType 2 Strength 40 END\n"
                       "  EFFECT Name \"Dark\" Category 2 Center 0 0 0 Radius 300 DecayType 1 Strength 40 END\n"
                       "  OBSTACLE Name \"Speck\" Center 1 2 3 Radius 700 END\n"
                       "END"),
              "");
    UEntity* arena = U->FindObjectByName("Arena");
    ASSERT_NE(arena, nullptr);
    auto* off = static_cast<UEffect*>(U->FindObjectByName("Off"));
    auto* dark = static_cast<UEffect*>(U->FindObjectByName("Dark"));
    auto* speck = static_cast<UObstacle*>(U->FindObjectByName("Speck"));
    ASSERT_TRUE(off && dark && speck);
    // Scripts set strength in percent as files do, so 0 switches the area off and -60 is held as
    // -0.6. The small radii matter because the reader refuses a radius near zero: 0.25 written as
    // 0 would make the saved text unreadable.
    off->SetVar("strength", 0.0f);
    off->SetVar("radius", 0.25f);
    dark->SetVar("strength", -60.0f);
    speck->SetVar("radius", 0.0f);
    const std::string text = Written(*arena);
    delete arena;
    ASSERT_EQ(ReadList(text + "\nEND"), "") << text;
    // Deleting the arena ended the life of the first three objects, so each pointer has to be
    // looked up again.
    off = static_cast<UEffect*>(U->FindObjectByName("Off"));
    dark = static_cast<UEffect*>(U->FindObjectByName("Dark"));
    speck = static_cast<UObstacle*>(U->FindObjectByName("Speck"));
    ASSERT_TRUE(off && dark && speck);
    EXPECT_EQ(off->Strength, 0.0f);
    EXPECT_FLOAT_EQ(off->Radius, 0.25f);
    EXPECT_FLOAT_EQ(dark->Strength, -0.6f);
    EXPECT_FLOAT_EQ(dark->Radius, 300.0f);
    EXPECT_FLOAT_EQ(speck->Radius, 0.001f);
    // An area without strength is 0 everywhere and gives no radius for any strength.
    EXPECT_EQ(off->GetStrengthAt({0, 0, 0}), 0.0f);
    // With strength 0 the square law would divide by zero; the expected answer is a radius of 0.
    EXPECT_EQ(off->GetRadiusForStrength(0.5f), 0.0f);
    EXPECT_TRUE(std::isfinite(dark->GetRadiusForStrength(0.5f)));
}

TEST_F(BattleSpace, ScriptPropertiesClampAndScale)
{
    UEffect area;
    area.InitKind();
    // The upper-case name shows that property names ignore case. A negative radius is raised to
    // the minimum of 0.001, which the reader still accepts.
    area.SetVar("RADIUS", -3.0f);
    EXPECT_FLOAT_EQ(area.Radius, 0.001f);
    area.SetVar("strength", 25.0f);
    EXPECT_FLOAT_EQ(area.Strength, 0.25f);
    // A value that is not a number leaves the area as it was.
    area.SetVar("radius", std::nanf(""));
    EXPECT_FLOAT_EQ(area.Radius, 0.001f);
    float v = 0;
    // Reading converts back to percent: the 0.25 held is returned as 25.
    EXPECT_TRUE(area.GetVar("strength", v));
    EXPECT_FLOAT_EQ(v, 25.0f);
    // A property named after the kind lets a script ask what it holds: an area answers 1 to
    // "effect" and does not know "obstacle" at all.
    EXPECT_TRUE(area.GetVar("effect", v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(area.GetVar("obstacle", v));

    UObstacle wall;
    wall.InitKind();
    wall.SetVar("radius", 0.0f);
    EXPECT_FLOAT_EQ(wall.Radius, 0.001f);
    EXPECT_TRUE(wall.GetVar("obstacle", v));

    UPlace place;
    place.InitKind();
    place.Where = {1, 2, 3};
    ASSERT_TRUE(place.GetVar("position", v));
    // The position arrives as a float that stands for a script vector, so it has to be resolved
    // with its type before its components can be compared.
    auto* vector = ValueAs<VVector>(v, VTypeVector);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(vector->V, (Vec3{1, 2, 3}));
}

TEST_F(BattleSpace, PipeTransitOrderLeavesThroughTheExitShell)
{
    UPipe pipe;
    pipe.InitKind();
    pipe.Exit = {1000, 2000, 3000};
    pipe.ExitInner = 100;
    pipe.ExitOuter = 400;
    // The exit point is drawn at random. A fixed seed makes the run repeatable, and fifty draws
    // test the bounds on more than one point.
    SeedRandom(5);
    uint8_t order[TransitOrderSize];
    for (int i = 0; i < 50; ++i) {
        // Filling the buffer with a non-zero pattern proves that the zeros checked below, up to
        // the last byte, were written by FillTransitOrder and not left over.
        std::memset(order, 0xAB, sizeof order);
        pipe.FillTransitOrder(order);
        EXPECT_EQ(order[0], 1);
        EXPECT_EQ(order[8], 1);
        EXPECT_EQ(order[4], 0);
        EXPECT_EQ(order[TransitOrderSize - 1], 0);
        float at[3], dir[3];
        // The order is a packed byte array, so the floats are copied out instead of being read
        // through a cast pointer. Three floats of position take bytes 76 to 87, and the direction
        // follows at 88.
        std::memcpy(at, order + 76, sizeof at);
        std::memcpy(dir, order + 88, sizeof dir);
        const float d = Vec3Distance(Vec3{at[0], at[1], at[2]}, pipe.Exit);
        // The point must lie between ExitInner and ExitOuter, 100 and 400 from the exit. The
        // margin of 0.01 absorbs float rounding at coordinates in the thousands.
        EXPECT_GE(d, 99.99f);
        EXPECT_LE(d, 400.01f);
        EXPECT_NEAR(Vec3Length(Vec3{dir[0], dir[1], dir[2]}), 1.0f, 1e-4f);
    }
}
