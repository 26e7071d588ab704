// Device types, ship classes, ship types, races, civilizations, theories and the rule records: the
// values their sections store, the derived values and the availability that saved games keep.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "basic/files/out_file.h"
#include "universe/universe_fixture.h"

using DefinitionRecords = UniverseTest;

namespace {

// Radians in one degree. The definitions give angles in degrees and the records hold radians.
constexpr float Deg = 0.017453293f;

}  // namespace

TEST_F(DefinitionRecords, DefaultDeviceCountsFollowTheWeaponRulesAndTheClass)
{
    // Device types come before the class and the class before the ship type, because each count is
    // worked out while its list is read, from the weapon's own numbers and the class's
    // WeapCntFact. Within the ship type, Class must stand before Devices for the same reason.
    ASSERT_EQ(Load("DEVICETYPE 1 Category 1 MaxCount 10 CountDec 2 DEVICETYPE\n"
                   "DEVICETYPE 2 Category 1 MaxCount 0 CountDec 4 GroupFire 0 DEVICETYPE\n"
                   "DEVICETYPE 3 Category 1 MaxCount 7 CountDec 0 DEVICETYPE\n"
                   "DEVICETYPE 4 Category 4 MPValue 5 DEVICETYPE\n"
                   "DEVICETYPE 5 Category 2 MPValue 7 DEVICETYPE\n"
                   "DEVICETYPE 6 Category 1 CountDec 3 GroupFire 2 DEVICETYPE\n"
                   "SHIPCLASS 1 WeapCntFact 1.25 MPValue 100 DefDevices 1 2 3 4 5 6 1/0 ; END\n"
                   "SHIPTYPE 1 Class 1 Devices 1 2 3 4 / 3 5 6 ; DefDevices 4 1/-2 ; SHIPTYPE\n"),
              "");
    const UShipClass& c = U->ShipClasses[1];
    ASSERT_EQ(c.DefDeviceCount, 7);
    // For weapons, 10 * 1.25 = 12.5 is stored as 13. Type 2 has a MaxCount of 0 and gets its
    // CountDec, 4; type 6 gets 3 * 2 = 6, CountDec times GroupFire; type 3, with a CountDec of 0,
    // gets 1.
    const int32_t classCounts[] = {13, 4, 1, 1, 1, 6, 1};  // supports and shields raised to 1, "/0" too
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c.DefDevices[i].Count, classCounts[i]) << "entry " << i;
    const UShipType& t = U->ShipTypes[1];
    ASSERT_EQ(t.DevicesCount, 6);
    // The entry "4 / 3" is device type 4 with a count of 3, spaces allowed, so the list has six
    // entries and not seven.
    const int32_t typeCounts[] = {13, 4, 1, 3, 0, 6};  // a ship type keeps 0 for shields and supports
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t.Devices[i].Count, typeCounts[i]) << "entry " << i;
    ASSERT_EQ(t.DefDeviceCount, 2);
    EXPECT_EQ(t.DefDevices[0].Count, 0);
    EXPECT_EQ(t.DefDevices[1].Count, -2);  // kept as given
    // The value counts every entry once, whatever its count: 100 + 5 (4/3) + 7 + 5 + 0 (type 1).
    EXPECT_EQ(t.Value, 100 + 5 + 7 + 5);
}

TEST_F(DefinitionRecords, DeviceTypeValuesAreConvertedAndCategoryFillsScanNames)
{
    ASSERT_EQ(Load("DEVICETYPE 1 ScanName 1 \"Lance\" Category 1 ScanName 1 \"Lance Mk2\" Crisis 40 HPmax 500\n"
                   " Ionizer 2 30 Sets 1 30 ; Purpose 2 6 ; End 4 1.5 2 0.25 Shortcut J DEVICETYPE\n"
                   "DEVICETYPE 2 Category 2 ScanName 0 \"Screen\" Components 5 ; Fort 1 2 DEVICETYPE\n"
                   "DEVICETYPE 3 Category 3 CCM 2 50 1 25 ; DEVICETYPE\n"),
              "");
    const UDeviceType& w = U->DeviceTypes[1];
    EXPECT_EQ(w.Category, DeviceWeapon);
    EXPECT_STREQ(w.ScanName[0], "unknown weapon");  // empty before Category: filled
    EXPECT_STREQ(w.ScanName[1], "Lance Mk2");  // given before and after: the later one stands
    EXPECT_FLOAT_EQ(w.Crisis, 0.4f);
    EXPECT_FLOAT_EQ(w.HPmax, 500.0f);
    // The section gives neither RepairHP nor CannonMaxFireAng, so these two checks cover values
    // the loader supplies itself. The angle is 95 degrees, about 1.658 in radians.
    EXPECT_FLOAT_EQ(w.RepairHP, 0.5f);
    EXPECT_FLOAT_EQ(w.Ionizer[2], 0.3f);
    EXPECT_NEAR(w.Weapon.CannonMaxFireAng, 95.0f * Deg, 1e-6f);
    // Sets and Purpose are arrays of flags indexed by the listed numbers, so a sum of 2 means that
    // both flags are set.
    EXPECT_EQ(w.Sets[1] + w.Sets[30], 2);
    EXPECT_EQ(w.Weapon.Purpose[2] + w.Weapon.Purpose[6], 2);
    EXPECT_EQ(w.Weapon.End.A, 4);
    EXPECT_FLOAT_EQ(w.Weapon.End.D, 0.25f);
    EXPECT_NE(w.Shortcut, 0);
    EXPECT_EQ(w.ScanLevel, 2);  // the defaults stand where nothing was given
    EXPECT_EQ(w.Civilization, -1);
    EXPECT_FLOAT_EQ(w.Detector, 1.0f);
    // Here Category comes first and the name for level 0 follows, so "Screen" replaces the
    // filled-in name while level 1 keeps it.
    const UDeviceType& s = U->DeviceTypes[2];
    EXPECT_STREQ(s.ScanName[0], "Screen");
    EXPECT_STREQ(s.ScanName[1], "unknown shield");
    EXPECT_FLOAT_EQ(s.Shield.Mask, 1.0f);
    EXPECT_EQ(s.Shield.Components[5], 1);
    EXPECT_FLOAT_EQ(s.Shield.Fort[1], 2.0f);
    const UDeviceType& e = U->DeviceTypes[3];
    EXPECT_FLOAT_EQ(e.Engine.RotVelFact, 1.0f);
    // CCM is a list of pairs, a device type and a percentage: "2 50 1 25" sets entry 2 to 0.5 and
    // entry 1 to 0.25. The values go to the Support part although this device's category is 3.
    EXPECT_FLOAT_EQ(e.Support.CCM[2], 0.5f);
    EXPECT_FLOAT_EQ(e.Support.CCM[1], 0.25f);
}

TEST_F(DefinitionRecords, LogicalSlotsSpreadOverTheLeastUsedPhysicalSlots)
{
    // A DEVICESLOTS line gives the first and last physical slot, the kind, the angle in degrees
    // and the device sets the slots take. "3 4 W 10 30 31 ;" therefore describes slots 3 and 4
    // alike. Slot 6 is described by two lines to show that the second adds its set to the first.
    ASSERT_EQ(Load("DEVICESLOTS\n 3 4 W 10 30 31 ;\n 5 5 Mount 0 32 ;\n 6 6 W 0 40 ; 6 6 W 0 41 ;\nDEVICESLOTS\n"
                   "SHIPCLASS 1 Slots 30 30/31 31 32 40/41 ; END\n"
                   "SHIPCLASS 2 END\n"),
              "");
    EXPECT_EQ(U->DeviceSlots.Slots[3].Kind, 1);
    EXPECT_EQ(U->DeviceSlots.Slots[5].Kind, 2);  // a letter beginning with M
    EXPECT_NEAR(U->DeviceSlots.Slots[4].Angle, 10.0f * Deg, 1e-6f);
    // Slot 1 appears on no line and keeps kind 0, which tells it apart from the W and M kinds, 1
    // and 2.
    EXPECT_EQ(U->DeviceSlots.Slots[1].Kind, 0);
    const UShipClass& c = U->ShipClasses[1];
    EXPECT_EQ(c.SlotCount, 5);
    EXPECT_EQ(c.SlotSets[2][30] + c.SlotSets[2][31], 2);
    // The map from logical to physical slots is made here and not while the class is read, so
    // SlotMap may be checked only after this call. Logical slots are numbered from 1.
    ASSERT_TRUE(U->FinishLoading());
    // Two slots that fit slots 3 and 4 take one each; the third goes to the lower of the two again.
    EXPECT_EQ(c.SlotMap[1], 3);
    EXPECT_EQ(c.SlotMap[2], 4);
    EXPECT_EQ(c.SlotMap[3], 3);
    EXPECT_EQ(c.SlotMap[4], 5);
    EXPECT_EQ(c.SlotMap[5], 6);  // sets of two lines add up
    // A class without an icon asks for the default one.
    EXPECT_EQ(U->ShipClasses[2].GUIIconName, DefaultClassIcon);
    // Class 0 has no section in this text and still ends up with the default icon.
    EXPECT_EQ(U->ShipClasses[0].GUIIconName, DefaultClassIcon);
}

TEST_F(DefinitionRecords, LogicalSlotThatFitsNoPhysicalSlotIsFatal)
{
    // Loading succeeds even though set 31 fits neither physical slot, since the two tables are
    // compared only when loading finishes.
    ASSERT_EQ(Load("DEVICESLOTS 1 2 W 0 30 ; DEVICESLOTS SHIPCLASS 1 Name \"Hulk\" Slots 30 31 ; END"), "");
    // EXPECT_EXIT runs the call in a child process, so the exit with code 3 does not end the test
    // run. The message must name the class and the logical slot, counted from 1.
    EXPECT_EXIT(U->FinishLoading(), ::testing::ExitedWithCode(3), "Hulk.*logical slot 2 fits to no physical slots");
}

TEST_F(DefinitionRecords, TooManySlotsOrDevicesAreRefused)
{
    std::string slots = "SHIPCLASS 1 Slots";
    std::string devices = "SHIPCLASS 1 DefDevices";
    // Both lists get 41 entries that would each be valid alone, so their length is the only thing
    // to refuse.
    for (int i = 0; i < 41; ++i) {
        slots += " 30";
        devices += " 1";
    }
    EXPECT_EQ(Load(slots + " ; END"), "Too many logical slots");
    U = std::make_unique<Universe>();
    // Device type 1 is defined first so that the list refers to an existing type. The universe is
    // new because the text before this one had already begun ship class 1.
    EXPECT_EQ(Load("DEVICETYPE 1 DEVICETYPE " + devices + " ; END"), "Too many devices");
}

TEST_F(DefinitionRecords, RulesStoreFractionsAndDefaults)
{
    ASSERT_EQ(Load("ENERGYSYSTEM Period 0.5 CollapseLimit 20 ShieldFactor 3 40 RadiationDamage 0.02\n"
                   " EngineerResourcePoints 12 9 6 ResourcePointRepair 4 3 2 RepairDisabDam 4 10 ENERGYSYSTEM\n"
                   "SCANNING NoScan Period 1.5 DetectBase 60 ProbePeriod 20 45 SCANNING\n"
                   "CREW XPCategories 2 1 2 3 4 5 CrewLevelXPReq 4 3000 SkillBonus 15 CREW\n"
                   "MANEUVER 1 Name \"Wedge of Nine\" FormDecayRad 0.4 MANEUVER\n"
                   "MANEUVER 2 FormDecayRad 2.5 MANEUVER\n"
                   "BASEHITCHANCE 3 2 1 75 29 5 10 BASEHITCHANCE\n"),
              "");
    const EnergySystemDef& e = U->EnergySystem;
    EXPECT_FLOAT_EQ(e.Period, 0.5f);
    EXPECT_FLOAT_EQ(e.CollapseLimit, 0.2f);
    EXPECT_FLOAT_EQ(e.ShieldFactor[3], 0.4f);
    // This value is scaled the other way: 0.02 is multiplied by 100, while the percentages around
    // it are divided by 100.
    EXPECT_FLOAT_EQ(e.RadiationDamage, 2.0f);
    EXPECT_EQ(e.EngineerResourcePoints[2], 6);
    EXPECT_FLOAT_EQ(e.ResourcePointRepair[0], 4.0f);
    EXPECT_FLOAT_EQ(e.RepairDisabDam[4], 0.1f);
    EXPECT_EQ(U->Scanning.NoScan, 1);
    EXPECT_FLOAT_EQ(U->Scanning.DetectBase, 0.6f);
    EXPECT_FLOAT_EQ(U->Scanning.ProbePeriod[1], 45.0f);
    // The first number picks the row and the five after it fill that row from index 0, so index 4
    // holds the fifth value.
    EXPECT_EQ(U->Crew.XPCategories[2][4], 5);
    EXPECT_EQ(U->Crew.CrewLevelXPReq[4], 3000);
    EXPECT_FLOAT_EQ(U->Crew.SkillBonus, 0.15f);
    EXPECT_STREQ(U->Maneuvers[1].Name, "Wedge of Nine");
    EXPECT_FLOAT_EQ(U->Maneuvers[1].FormDecayRad, 1.0f);  // raised to 1
    EXPECT_FLOAT_EQ(U->Maneuvers[2].FormDecayRad, 2.5f);
    ASSERT_EQ(Load("MANEUVER 3 MANEUVER"), "");
    EXPECT_FLOAT_EQ(U->Maneuvers[3].FormDecayRad, 1.0f);  // not given: 1
    // The section is a run of triples, target type, range and percentage: "2 1 75" puts 0.75 at
    // [2][1] and "29 5 10" puts 0.1 at [29][5].
    EXPECT_FLOAT_EQ(U->HitChances[3].Chance[2][1], 0.75f);
    EXPECT_FLOAT_EQ(U->HitChances[3].Chance[29][5], 0.1f);
}

TEST_F(DefinitionRecords, RangeCategoriesBoundEachOther)
{
    ASSERT_EQ(
        Load("CATEGORIES Range 1 2 F Q \"Near\" Range 2 8 - W \"Close\" Range 3 20 - E \"Mid\"\n"
             " Range 4 45 - R \"Far\" Range 5 120 - T \"Edge\" Device 2 S \"Shields\" Effect 3 \"Belt\" CATEGORIES"),
        "");
    const Categories& c = U->Cats;
    EXPECT_EQ(c.Ranges[1].Flag, 1);
    EXPECT_EQ(c.Ranges[2].Flag, 0);
    EXPECT_FLOAT_EQ(c.Ranges[1].Middle, 1.0f);
    // A range gives only its upper bound; its lower bound is the upper bound of the range before
    // it. Range 3 runs from 8 to 20, so its middle is (8 + 20) / 2 = 14, and range 1 starts at 0,
    // which makes its middle 1.
    EXPECT_FLOAT_EQ(c.Ranges[3].Lower, 8.0f);
    EXPECT_FLOAT_EQ(c.Ranges[3].Middle, 14.0f);
    EXPECT_STREQ(c.Ranges[5].Text, "Edge");
    EXPECT_STREQ(c.Devices[2].Text, "Shields");
    EXPECT_EQ(c.Effects[3].Number, 3);
    struct Case {
        float distance;
        int32_t range;
    };
    // An upper bound belongs to its own range: 2 is still range 1, 2.01 is range 2 and 8 is still
    // range 2. A distance of 1e6 lies past the last bound, 120, and is counted in range 5 rather
    // than refused.
    for (const Case& k : {Case{0, 1}, Case{2, 1}, Case{2.01f, 2}, Case{8, 2}, Case{100, 5}, Case{1e6f, 5}})
        EXPECT_EQ(U->GetRangeCategory(k.distance), k.range) << k.distance;
}

TEST_F(DefinitionRecords, RacesCivilizationsAndTactics)
{
    ASSERT_EQ(
        Load("CIVILIZATION 2 Name \"Drift\" TheoryId -17 EffectColor <1, 0.5, 0.25, 1> EffectColorB 1 1 1 0.5 END\n"
             "RACE 5 Name \"Ossa\" Civilization 2 GUIColor <0.1, 0.2, 0.3, 0.4> END\n"
             "RACE 6 Civilization 2 GUIColor 1 0 0 1 END\n"
             "RACETACTICS 5 TransportClasses 3 4 ; TransportClasses 5 ; StationClasses 7 8 9 ;\n"
             " StationClasses 2 ; RACETACTICS\n"),
        "");
    const UCivilization& civ = U->Civilizations[2];
    EXPECT_EQ(civ.TheoryId, -17);
    // Colors may be written in angle brackets with commas or as four plain numbers; EffectColor
    // uses the first form and EffectColorB the second.
    EXPECT_FLOAT_EQ(civ.EffectColor[2], 0.25f);
    EXPECT_FLOAT_EQ(civ.EffectColorB[3], 0.5f);
    EXPECT_EQ(civ.FirstRace, &U->Races[5]);  // the first race that named it, in reading order
    EXPECT_EQ(U->Races[6].Civilization, &civ);
    EXPECT_FLOAT_EQ(U->Races[5].GUIColor[3], 0.4f);
    const RaceTactics& t = U->Races[5].Tactics;
    // A second TransportClasses adds to the first, so 3 4 and then 5 give three entries, unlike
    // StationClasses below.
    EXPECT_EQ(t.TransportCount, 3);
    EXPECT_EQ(t.TransportClasses[2], 5);
    // A second StationClasses writes from the first entry on.
    EXPECT_EQ(t.StationClasses[0], 2);
    EXPECT_EQ(t.StationClasses[1], 8);
    EXPECT_EQ(U->Race(5), &U->Races[5]);
    // The record for race 7 exists in the array, but no section defined it, so the lookup gives
    // null.
    EXPECT_EQ(U->Race(7), nullptr);
    EXPECT_EQ(U->FindRace("OSSA"), &U->Races[5]);
}

TEST_F(DefinitionRecords, RelationsAreSymmetricAndWrittenOncePerDefinedPair)
{
    // Three special pairs: a race with itself, which stays at 0 despite the 6 given; a pair named
    // in descending order; and a pair whose race 9 has no section, which is accepted all the same.
    ASSERT_EQ(Load("RACE 0 END RACE 4 END RACE 7 END RELATIONS Rel 4 4 6 Rel 7 4 1 Rel 0 9 5 END"), "");
    EXPECT_EQ(U->GetRelation(4, 4), 0);
    EXPECT_EQ(U->GetRelation(4, 7), 1);
    EXPECT_EQ(U->GetRelation(7, 4), 1);
    EXPECT_EQ(U->GetRelation(0, 9), 5);
    EXPECT_EQ(U->GetRelation(0, 4), DefaultRelation);
    // An identifier outside the table gives -1, which differs from every relation stored here and
    // from the default.
    EXPECT_EQ(U->GetRelation(-1, 4), -1);
    EXPECT_EQ(U->GetRelation(4, 65), -1);
    // A later RELATIONS section replaces every earlier relation.
    ASSERT_EQ(Load("RELATIONS END"), "");
    EXPECT_EQ(U->GetRelation(4, 7), DefaultRelation);
    EXPECT_EQ(U->GetRelation(7, 7), 0);
    // The empty section above cleared the relations, so the pairs are given again before writing.
    ASSERT_EQ(Load("RELATIONS Rel 7 4 2 Rel 0 9 5 END"), "");

    const auto path = Chain.Dir / "relations.txt";
    OutFile out;
    ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
    U->WriteRelations(out);
    // The file must be closed before it is read back, so that everything written has reached it.
    // It is then opened as binary, which keeps the "\r\n" line ends visible to the comparison.
    ASSERT_TRUE(out.Close());
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    // Race 9 is not defined: its pair is left out; each pair once, smaller identifier first.
    EXPECT_EQ(text.str(), "\r\nRELATIONS\r\n\tRel 0 4 3\r\n\tRel 0 7 3\r\n\tRel 4 7 2\r\nEND\r\n");
}

TEST_F(DefinitionRecords, AvailabilityRoundTripsThroughItsBlocks)
{
    ASSERT_EQ(Load("RACE 3 Name \"A\" Available END THEORY 4 Name \"B\" THEORY DEVICETYPE 9 Available DEVICETYPE\n"
                   "SHIPCLASS 12 Available END"),
              "");
    const auto path = Chain.Dir / "availability.txt";
    OutFile out;
    ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
    U->Races[3].WriteAvailability(out);
    U->Theories[4].WriteAvailability(out);
    U->DeviceTypes[9].WriteAvailability(out);
    U->ShipClasses[12].WriteAvailability(out);
    ASSERT_TRUE(out.Close());
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    // The blocks hold only the number and the flag, not the names given above, and a record that
    // is not available gets an empty block. Race and ship class blocks close with their own
    // keyword here, though the definitions close them with END.
    EXPECT_EQ(text.str(),
              "\r\nRACE 3\r\n\tAvailable\r\nRACE\r\n\r\nTHEORY 4\r\nTHEORY\r\n"
              "\r\nDEVICETYPE 9\r\n\tAvailable\r\nDEVICETYPE\r\n\r\nSHIPCLASS 12\r\n\tAvailable\r\nSHIPCLASS\r\n");

    // Read back into fresh records: only the Available flags come back.
    Universe fresh;
    auto file = Chain.Open("availability.txt");
    ASSERT_TRUE(file);
    files_test::CatchInputErrors catcher;
    char word[64];
    // The order must match the order of writing, because the loop reads the blocks one after
    // another from the same file.
    UDefinition* records[] = {&fresh.Races[3], &fresh.Theories[4], &fresh.DeviceTypes[9], &fresh.ShipClasses[12]};
    for (UDefinition* record : records) {
        file->ReadIdent(word, sizeof word);
        // The keyword and the number are consumed here, as ReadSection begins after them.
        EXPECT_EQ(file->ReadInt(), record == records[0] ? 3 : record == records[1] ? 4 : record == records[2] ? 9 : 12);
        record->ReadSection(*file, "");
    }
    EXPECT_EQ(fresh.Races[3].Available, 1);
    EXPECT_EQ(fresh.Theories[4].Available, 0);
    EXPECT_EQ(fresh.DeviceTypes[9].Available, 1);
    EXPECT_EQ(fresh.ShipClasses[12].Available, 1);
}

TEST_F(DefinitionRecords, TheoryPointsStopAtTheMaximum)
{
    ASSERT_EQ(Load("THEORY 2 Point 100 THEORY THEORY 3 THEORY"), "");
    UTheory& t = U->Theories[2];
    t.AddPoints(60);
    EXPECT_FLOAT_EQ(t.Progress(), 0.6f);
    EXPECT_FALSE(t.Complete());
    // 60 + 60 would be 120, but the sum is cut at the Point value of 100, so progress cannot pass
    // 1.
    t.AddPoints(60);
    EXPECT_EQ(t.Scanned, 100);
    EXPECT_TRUE(t.Complete());
    EXPECT_FLOAT_EQ(U->Theories[3].Progress(), 1.0f);  // a maximum of 0 counts as complete
}

// A race section read through the plain section reader (not the definitions file's) links its
// civilization in the current universe, and without a universe refuses the keyword.
TEST_F(DefinitionRecords, ARaceReadOnItsOwnFindsItsCivilizationInTheUniverse)
{
    // URace finds civilizations through this global pointer, so the test points it at its own
    // universe, then at none, and puts the former value back before the last checks.
    Universe* kept = TheUniverse;
    TheUniverse = U.get();
    URace race;
    const std::string report = files_test::InputErrorOf(Chain, "universe\\race.ini", "Civilization 3 END\n",
                                                        [&](InFile& f) { race.ReadSection(f, "END"); });
    EXPECT_EQ(report, "(no input error)");
    // Civilization 3 has no section of its own. The link goes to its record in the array whether
    // or not it has been defined.
    EXPECT_EQ(race.Civilization, &U->Civilizations[3]);
    TheUniverse = nullptr;
    URace lone;
    const std::string alone = files_test::InputErrorOf(Chain, "universe\\race.ini", "Civilization 3 END\n",
                                                       [&](InFile& f) { lone.ReadSection(f, "END"); });
    TheUniverse = kept;
    EXPECT_NE(alone.find("Invalid civilization ID"), std::string::npos) << alone;
    EXPECT_EQ(lone.Civilization, nullptr);
}
