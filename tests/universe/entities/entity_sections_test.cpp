// Entity sections in files: the factory's keywords, blocks and child sections, the list reader with
// its "LoadInto" targets, every kind's block written and read back unchanged, and bad input, which
// is an input error of the file that leaves nothing half-read in the universe.
#include <gtest/gtest.h>

#include <string>

#include "universe/entities/celestial.h"
#include "universe/entities/device.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/places_fixture.h"

using EntitySections = PlacesTest;

// Each keyword is read through ReadSection, which takes the keyword apart from the block that
// follows it. The mixed spellings in the table show that case is ignored.
TEST_F(EntitySections, KeywordsSelectTheirClassInAnyCase)
{
    struct Case {
        const char* keyword;
        int32_t kind;
        const char* typeName;
    };
    // The type name is the word used in error messages. A gate has none of its own and reports
    // "location", so code that must tell gates apart has to look at Kind.
    const Case cases[] = {
        {"ENTITY", KindEntity, "entity"},
        {"system", KindSystem, "system"},
        {"Celestial", KindCelestial, "celestial"},
        {"ulvax", KindUlvax, "ulvax"},
        {"GATE", KindGate, "location"},
        {"fleet", KindFleet, "fleet"},
        {"Ship", KindShip, "ship"},
        {"LOCATION", KindLocation, "location"},
        {"NavPoint", KindNavPoint, "navpoint"},
        {"spyprobe", KindSpyProbe, "spyprobe"},
        {"STATION", KindStation, "station"},
        {"AsteroidField", KindAsteroidField, "asteroidfield"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // The one block serves every row, so Name and END have to be accepted by each of these
        // classes.
        UEntity* e = ReadSection(c.keyword, "Name \"x\" END");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Kind, c.kind);
        EXPECT_STREQ(e->TypeName(), c.typeName);
        EXPECT_EQ(e->EntityName.Key, "x");
        // Systems and hubs hang themselves under the universe; the others belong to the test.
        if (!e->Parent())
            delete e;
    }
    std::string error;
    // ReadSection reports an unknown word with a null result and an empty error, leaving the
    // decision to its caller. The list reader turns the same situation into "Invalid keyword", as
    // the bad input cases below expect.
    EXPECT_EQ(ReadSection("FROB", "END", &error), nullptr) << "a word that names no class makes nothing";
    EXPECT_EQ(error, "");
}

TEST_F(EntitySections, ChildSectionsAttachWithTheirIndexOrWhereTheirParentLineSays)
{
    // Elsewhere is nested in Outer but names Anchor as its parent, and Anchor is read first
    // because the name has to exist by then. The lower-case section shows that "location", "name"
    // and "end" are also taken in any case. Last follows the nested block to show that the reader
    // has returned to the top level.
    ASSERT_EQ(ReadList("LOCATION Name \"Anchor\" END\n"
                       "LOCATION Name \"Outer\"\n"
                       "  LOCATION Name \"Third\" Index 3 END\n"
                       "  NAVPOINT Name \"Elsewhere\" Parent \"Anchor\" END\n"
                       "  location name \"lower\" end\n"
                       "END\n"
                       "LOCATION Name \"Last\" Radius 5 END"),
              "");
    UEntity* outer = U->FindObjectByName("Outer");
    ASSERT_NE(outer, nullptr);
    // Three sections are nested in Outer, but Elsewhere went to Anchor, so two children remain.
    ASSERT_EQ(outer->ChildCount(), 2);
    EXPECT_EQ(outer->FirstChild()->EntityName.Key, "Third");
    // Index is stored on the child as given. It does not ask for earlier siblings: Third is the
    // first child although its index is 3.
    EXPECT_EQ(outer->FirstChild()->Index, 3u);
    EXPECT_EQ(outer->FirstChild()->NextSibling()->EntityName.Key, "lower");
    EXPECT_EQ(U->FindObjectByName("Elsewhere")->Parent(), U->FindObjectByName("Anchor"));
    auto* last = static_cast<ULocation*>(U->FindObjectByName("Last"));
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->Radius, 5.0f);
}

TEST_F(EntitySections, ListReaderFollowsLoadIntoAndItsRestriction)
{
    // Each ReadList call adds to what the universe already holds, so the places made here are the
    // targets of all later reads in this test.
    ASSERT_EQ(ReadList("LOCATION Name \"Port\" LOCATION Name \"Pier\" END END\n"
                       "LOCATION Name \"Far\" END\n"),
              "");
    UEntity* port = U->FindObjectByName("Port");
    UEntity* far = U->FindObjectByName("Far");
    // Without a restriction every target is read.
    ASSERT_EQ(ReadList("LoadInto \"Pier\" NAVPOINT Name \"A\" END LoadInto \"Far\" NAVPOINT Name \"B\" END"), "");
    // A "LoadInto" holds until the next one. Its target may lie at any depth, as Pier does under
    // Port, and a second "LoadInto" replaces the first instead of nesting in it.
    EXPECT_EQ(U->FindObjectByName("A")->Parent()->EntityName.Key, "Pier");
    EXPECT_EQ(U->FindObjectByName("B")->Parent(), far);
    // Restricted to Port's subtree: sections for Far (and for a name that does not exist) are
    // skipped up to the next "LoadInto".
    ASSERT_EQ(ReadList("LoadInto \"Far\" NAVPOINT Name \"C\" END LoadInto \"Nowhere\" NAVPOINT Name \"D\" END "
                       "LoadInto \"Pier\" NAVPOINT Name \"E\" END",
                       port),
              "");
    // Skipped sections must leave no entity at all, and the unknown target is no error here,
    // unlike the unrestricted read at the end of this test.
    EXPECT_EQ(U->FindObjectByName("C"), nullptr);
    EXPECT_EQ(U->FindObjectByName("D"), nullptr);
    ASSERT_NE(U->FindObjectByName("E"), nullptr);
    // Pier lies below Port, so it passes the restriction and reading resumes after two skipped
    // targets.
    EXPECT_EQ(U->FindObjectByName("E")->Parent()->EntityName.Key, "Pier");
    // Skipping existing names keeps the entity that is there unchanged.
    ASSERT_EQ(ReadList("LoadInto \"Far\" NAVPOINT Name \"A\" Radius 7 END NAVPOINT Name \"F\" END", nullptr, true), "");
    auto* a = static_cast<ULocation*>(U->FindObjectByName("A"));
    EXPECT_EQ(a->Parent()->EntityName.Key, "Pier");
    EXPECT_FLOAT_EQ(a->Radius, 100.0f);
    EXPECT_EQ(U->FindObjectByName("F")->Parent(), far);
    // Without a restriction a missing target is an error.
    EXPECT_EQ(ReadList("LoadInto \"Nowhere\" NAVPOINT END"), "Object not found");
}

// Every kind's block, read and written: the written text reads back into the same text.
TEST_F(EntitySections, EveryKindWritesWhatReadsBackTheSame)
{
    // The name is used only to label a failure; the text is a complete list for ReadList.
    struct Case {
        const char* name;
        const char* text;
    };
    // Kinds that need a parent stand in a location called Frame, and the entity under test is
    // always in the last top-level section. That is why Gateside comes before the hub: it has to
    // exist when the gate's Parent line is read, and it must not be the last. The hub also owns a
    // gate without a place, and the quote in a place's name checks that the writer picks a quoting
    // the reader can undo.
    const Case cases[] = {
        {"system", "SYSTEM Name \"Sys\" CatalogID \"C 1\" Position 1 2 3 Roll 10 Background 1 2 3 4 5 6 7 8 "
                   "NumStars 40 FogColor 0.5 0.25 1 FogDensity 25 FogHiding 10 IdealCamPos 1 2 3 45 "
                   "VisibleOnStarmap Closed END"},
        {"sun", "LOCATION Name \"Frame\" CELESTIAL Name \"Sun\" Type 1 Radius 700000 Color 0.5 Size 2 Mass 9 "
                "Gravity 3 END END"},
        {"planet", "LOCATION Name \"Frame\" CELESTIAL Name \"Planet\" Type 2 Class k Mesh \"planets\\rock\" "
                   "SemiMajorAxis 2.5 Eccentricity 0.1 Inclination 5 AscendingNode 10 ArgOfPericenter 20 "
                   "MeanAnomaly 30 SurfColor 0.5 0.5 0.5 SurfSpecular 0.1 0.2 0.3 AtmosColor 0.4 0.5 0.6 "
                   "NoNightSide Ring 1.5 2.5 \"rings\\a\" RingColor 0.9 0.8 0.7 0.6 AuxMesh \"aux\" 3 "
                   "RotationPeriod 36 RotationOffset 15 RotationEpoch 100 Obliquity 20 LongOfRotationAxis 30 "
                   "PrecessionRate 2 SurfaceColony Mass 2 Gravity 1 END END"},
        {"location", "LOCATION Name \"Loc\" Race 2 SemiMajorAxisKM 5000 Radius 300 FogColor 1 0.5 0.25 "
                     "FogDensity 40 FogHiding 20 DetectionLevel 3 FromMission END"},
        {"station", "LOCATION Name \"Frame\" STATION Name \"Sta\" Race 1 DetectionLevel 2 "
                    "SHIP Name \"Core\" StationMain Class 5 Devices D ; END END END"},
        {"fleet", "LOCATION Name \"Frame\" FLEET Name \"Flt\" Race 3 DetectionLevel 5 "
                  "SHIP Name \"One\" ShipType 1 END END END"},
        {"probe", "LOCATION Name \"Frame\" SPYPROBE Name \"Prb\" Race 2 SemiMajorAxis 0.5 END END"},
        {"navpoint", "LOCATION Name \"Frame\" NAVPOINT Name \"Nav\" Color 0.1 0.2 0.3 Radius 50 END END"},
        {"asteroid field", "LOCATION Name \"Frame\" ASTEROIDFIELD Name \"Ast\" Radii 1 2 3 Classes 100 110 2.5 "
                           "Density 75 Surface 3 Background \"fields\\grey\" END END"},
        {"ship", "LOCATION Name \"Frame\" SHIP Name \"Shp\" Race 1 Class 2 Devices 1 / 2 10 20 ; "
                 "ActiveDevices 10 ; Behaviour 0 Armor 3 Color 0.5 0.6 0.7 PlayerUnitID 9 Position 1 2 3 "
                 "Orientation 10 20 30 Distant ConstVel 0 0 5 ConstRot 0 1 0 HPrecent 200 Destroyed Rebuild 1 "
                 "ReprDevTypes 1 20 ; AvailResourcePoints 40 RepairDone 1 HullDamLevels 3 0.5 0.25 1 "
                 "DEVICE Type 3 Count 7 HPrecent 30 RepairPriority 3 Active END END END"},
        {"gate without a hub", "LOCATION Name \"Frame\" GATE Name \"Lone\" PosInScene 1500 0 0 PosInUlvax 1 2 3 "
                               "Locked LockableBy 0 3 LockTick 5 END END"},
        {"hub", "LOCATION Name \"Gateside\" END ULVAX Name \"Hub\" Color 0.5 0.5 1 Background 1 2 3 4 5 6 7 8 "
                "NumStars 12 Gravity 50 Damaging 20 GATE Parent \"Gateside\" Name \"G1\" PosInScene 1600 0 0 "
                "LeadsToUlvax UnlockableBy 2 1 NAVPOINT Name \"By the gate\" END END "
                "GATE Name \"Unplaced\" PosInScene 0 1700 0 END END"},
        {"hub whose gate stands in a place with a quote in its name",
         "LOCATION Name 'Gate\"side' END ULVAX Name \"Hub\" Color 0.5 0.5 1 Background 1 2 3 4 5 6 7 8 "
         "NumStars 12 Gravity 50 Damaging 20 GATE Parent 'Gate\"side' Name \"G1\" PosInScene 1600 0 0 END END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ReadList(c.text), "");
        // The last top-level entity read is the one under test (the frame holds the others).
        UEntity* first = U->FirstChild();
        // New top-level entities are appended, so the walk to the last sibling finds the section
        // read last, even where Gateside stands before the hub.
        while (first->NextSibling())
            first = first->NextSibling();
        // This text, not the input, is the reference. The writer uses its own spelling and order,
        // so only its output can be compared with a second output.
        const std::string once = Written(*first);
        // The first copy is deleted before its text is read, so names do not exist twice. For a
        // hub, the place its gate stands in is left alone, because the written Parent line has to
        // find it again.
        delete first;
        // The tree writer leaves gates to their hubs; a hub deletes its gates with it.
        ASSERT_EQ(ReadList(once), "") << once;
        UEntity* second = U->FirstChild();
        while (second->NextSibling())
            second = second->NextSibling();
        // Equal text shows that nothing the writer puts out is lost or altered by reading it. A
        // value the writer never puts out would go unnoticed here, which is why other tests check
        // single values.
        EXPECT_EQ(Written(*second), once);
        // Deleting an entity takes it out of its parent, so the first child is fetched anew each
        // time. This also removes Gateside and the frames, which would otherwise meet the same
        // names in the next case.
        while (UEntity* e = U->FirstChild())
            delete e;
    }
}

// Files and memory use different units for some values, and lines for unset values are left out.
// These checks look at both sides, since an error made equally in reading and writing would pass
// the round trip above.
TEST_F(EntitySections, WrittenValuesKeepTheirUnits)
{
    ASSERT_EQ(ReadList("SYSTEM Name \"S\" END\n"
                       "LOCATION Name \"L\" FogDensity 25\n"
                       "  CELESTIAL Name \"P\" Type 2 RotationPeriod 24 SurfaceColony END\n"
                       "  GATE Name \"G\" LockableBy 0 3 END\n"
                       "  GATE Name \"H\" END\n"
                       "END"),
              "");
    auto* system = static_cast<USystem*>(U->FindObjectByName("S"));
    const std::string s = Written(*system);
    // The block gave no camera position, yet the line is written with the default. Fog, in
    // contrast, is left out entirely when there is none.
    EXPECT_NE(s.find("IdealCamPos 0 2 -4  0\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("Fog"), std::string::npos) << "no fog lines without fog";
    // A system with nothing but a name has to be complete enough to prepare.
    EXPECT_TRUE(system->Prepare());
    auto* l = static_cast<ULocation*>(U->FindObjectByName("L"));
    // Fog density is a percentage in files and a fraction in memory: 25 is held as 0.25.
    EXPECT_FLOAT_EQ(l->FogDensity, 0.25f);
    auto* p = static_cast<UCelestial*>(U->FindObjectByName("P"));
    // The rotation period is in hours in files and in days in memory: 24 is held as 1.0 and has to
    // be written as 24 again.
    EXPECT_FLOAT_EQ(p->Spin.Period, 1.0f);
    const std::string planet = Written(*p);
    EXPECT_NE(planet.find("RotationPeriod 24\n"), std::string::npos) << planet;
    EXPECT_NE(planet.find("SurfaceColony\n"), std::string::npos) << "kept through a saved game";
    // G and H differ only in the LockableBy line, so the second check shows that a gate without
    // lockers writes no empty list.
    EXPECT_NE(Written(*U->FindObjectByName("G")).find("LockableBy 0 3\n"), std::string::npos);
    EXPECT_EQ(Written(*U->FindObjectByName("H")).find("LockableBy"), std::string::npos);
}

TEST_F(EntitySections, BadInputIsAnInputErrorAndLeavesNothingBehind)
{
    // Each text is one list, and the error is the exact message ReadList returns, including the
    // ship, device and slot names where the message has them.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"LOCATION Frobnicate END", "Invalid keyword"},
        {"FROBNICATE END", "Invalid keyword"},
        {"EFFECT SHIP END END", "Invalid parent: a ship under a effect"},
        {"LoadInto \"Nowhere\" LOCATION END", "Object not found"},
        {"LOCATION Parent \"Nowhere\" END", "Object not found"},
        // Objects under the wrong parent.
        {"SHIP END", "Invalid parent: a ship under a entity"},
        {"LOCATION DEVICE Type 1 END END", "Invalid parent: a device under a location"},
        {"LOCATION SHIP CELESTIAL END END END", "Invalid parent: a celestial under a ship"},
        {"SYSTEM Name \"S\" LOCATION SHIP DEVICE Type 1 SHIP END END END END END",
         "Invalid parent: a ship under a device"},
        // Devices: their type first, and only in slots that fit.
        {"LOCATION SHIP DEVICE Index 1 END END END", "Invalid device type"},
        {"LOCATION SHIP DEVICE Parent \"x\" Type 1 END END END", "Invalid device type"},
        {"LOCATION SHIP DEVICE Type 499 END END END", "Invalid device type"},
        {"LOCATION SHIP DEVICE Type 500 END END END", "Invalid device type"},
        {"LOCATION SHIP Name \"Sk\" Class 4 DEVICE Type 10 Index 1 END END END",
         "Ship \"Sk\": slot 1 is not suitable for device \"dev_aegisscreen\""},
        {"LOCATION SHIP Name \"Sk\" Class 4 DEVICE Type 1 Index 41 END END END",
         "Ship \"Sk\": slot 41 is not suitable for device \"dev_pulselance\""},
        {"LOCATION SHIP Name \"Sk\" Class 4 Devices 1 ; DEVICE Type 1 Index 1 END END END",
         "Ship \"Sk\", device \"dev_pulselance\": slot 1 is already used"},
        {"LOCATION SHIP Name \"Sk\" Class 4 Devices 10 ; END END",
         "Ship \"Sk\": no suitable slot for device \"dev_aegisscreen\""},
        {"LOCATION SHIP Name \"Sk\" Class 4 Devices 1 1 ; END END", "Ship \"Sk\": no suitable slot for device "
                                                                    "\"dev_pulselance\""},
        {"LOCATION SHIP Name \"Sk\" Class 4 Devices 42 ; END END", "Invalid device type"},
        {"LOCATION SHIP Name \"Sk\" Class 4 Devices 1 D ; END END", "Ship \"Sk\": no suitable slot for device "
                                                                    "\"dev_pulselance\""},
        {"LOCATION SHIP DEVICE Type 1 RepairPriority 4 END END END", "Invalid repair priority"},
        // Numbers out of range.
        {"LOCATION SHIP Class 250 END END", "Invalid ship class"},
        {"LOCATION SHIP Class 9 END END", "Invalid ship class"},
        {"LOCATION SHIP ShipType 0 END END", "Invalid ship type"},
        {"LOCATION SHIP ShipType 50 END END", "Invalid ship type"},
        {"LOCATION SHIP HullDamLevels -1 END END", "Invalid damage level count"},
        {"LOCATION SHIP HullDamLevels 2000000000 END END", "Invalid damage level count"},
        // An angle beyond the float range (any finite angle is taken: see the battle suite's odd headings).
        {"LOCATION SHIP Orientation 1e39 0 0 END END", "Number out of range"},
        {"LOCATION SHIP Orientation 0 -4e38 0 END END", "Number out of range"},
        {"LOCATION DetectionLevel 6 END", "Invalid detection level"},
        {"LOCATION Radius -5 END", "Invalid radius"},
        {"LOCATION Race 65 END", "Invalid race"},
        {"LOCATION Eccentricity -1 END", "Invalid value"},
        {"ASTEROIDFIELD Classes 130 105 1 END", "Invalid asteroid classes"},
        {"ASTEROIDFIELD Classes 105 130 0 END", "Invalid asteroid classes"},
        // Gates to hubs or places that do not exist.
        {"SYSTEM Name \"S\" GATE __Ulvax \"Nowhere\" END END", "Ulvax not found"},
        {"SYSTEM Name \"S\" GATE __Ulvax \"S\" END END", "Ulvax not found"},
        {"ULVAX Name \"Hub\" GATE Parent \"Nowhere\" END END", "Object not found"},
        // Sections the end of the file cuts short, named by the line the innermost began on.
        {"LOCATION Name \"Outer\"\n  LOCATION Name \"Inner\" END\n",
         "Unexpected end of file: the block begun at line 1 has no END"},
        {"LOCATION\n  SHIP Name \"Sk\" Class 4\n    Devices 1",
         "Unexpected end of file: the block begun at line 2 has no END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadList(c.text), c.error);
        // The failed section goes as a whole, including children that were read correctly before
        // the error. The check also guards the cases after it, which reuse the names "Sk" and "S"
        // and start from an empty universe.
        EXPECT_EQ(U->ChildCount(), 0) << "nothing of the failed section stays in the universe";
    }
    // A device whose Parent line names a full ship.
    ASSERT_EQ(ReadList("LOCATION Name \"L\" SHIP Name \"Sk\" Class 4 Devices 1 ; END END"), "");
    // The device is refused by the ship it names, not by the location it is nested in. Without the
    // Parent line, the message would be about a device under a location.
    EXPECT_EQ(ReadList("LOCATION DEVICE Type 1 Parent \"Sk\" END END"),
              "Ship \"Sk\": no suitable slot for device \"dev_pulselance\"");
    // Only L from the successful read remains; the location around the refused device is gone, and
    // the ship keeps its one device.
    EXPECT_EQ(U->ChildCount(), 1);
    // The universe has to be empty again, so that the count after the nesting check speaks for
    // that read alone.
    delete U->FirstChild();
    // Sections nested deeper than any file needs.
    std::string deep;
    // Seventy sections are opened and none is closed. The depth error must therefore come before
    // the reader gets to the end of the text, where it would complain about a missing END.
    for (int i = 0; i < 70; ++i)
        deep += "LOCATION ";
    EXPECT_EQ(ReadList(deep), "Sections nested too deep");
    EXPECT_EQ(U->ChildCount(), 0);
}

// "Parent" lines that hang each place under the one before build a chain no deeper than nested sections
// may be: the one that would go deeper is refused.
TEST_F(EntitySections, ParentLinesBuildNoTreeDeeperThanSectionsMay)
{
    // Each section is closed before the next begins, so the text itself is never nested. Only the
    // Parent lines make the tree deep, which the limit on nested sections alone would not notice.
    std::string chain = "LOCATION Name \"P0\" END\n";
    for (int i = 1; i < 3000; ++i)
        chain += "LOCATION Name \"P" + std::to_string(i) + "\" Parent \"P" + std::to_string(i - 1) + "\" END\n";
    // The read stops at the first link that would go too deep, long before the 3000th.
    EXPECT_EQ(ReadList(chain), "Invalid parent");
    int depth = 0;
    // Sections finished before the error stay in the universe, unlike the failed one. Each link
    // has a single child, so following first children measures the whole chain.
    for (UEntity* e = U->FirstChild(); e; e = e->FirstChild())
        ++depth;
    // The two bounds together say that the chain was refused near the limit: not deeper than 64,
    // but not much earlier either. The exact depth is left open.
    EXPECT_LE(depth, 64);
    EXPECT_GE(depth, 60);
}
