// The definitions loader: every section's identifier range, duplicates, references to definitions
// that do not exist, list terminators, and what a file may leave unfinished.
#include <gtest/gtest.h>

#include "script/text/dialog_manager.h"
#include "universe/universe_fixture.h"

using DefinitionsLoader = UniverseTest;

// Each text is loaded alone and must stop with exactly the given description. Reading ends at the
// first error, so many texts leave their section open: nothing after the faulty word matters.
// Where the closing keyword is itself the point, as in the cases of cut-off sections, the text is
// written out that far.
TEST_F(DefinitionsLoader, BadInputIsAnInputErrorWithItsMessage)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"GALAXY 1", "Invalid keyword"},
        {"CIVILIZATION 10", "Invalid civilization ID"},
        {"RACE 65", "Invalid race ID"},
        {"RACE -1", "Invalid race ID"},
        {"SHIPCLASS 250", "Invalid ship class"},
        {"DEVICETYPE 0", "Invalid device type"},
        {"DEVICETYPE 500", "Invalid device type"},
        {"SHIPTYPE 0", "Invalid ship type"},
        {"SHIPTYPE 400", "Invalid ship type"},
        {"THEORY 0", "Invalid theory ID"},
        {"TECHCAT 0", "Invalid tech category"},
        {"TECHCAT 200", "Invalid tech category"},
        {"BASEHITCHANCE 0", "Invalid hit chance category"},
        {"BASEHITCHANCE 30", "Invalid hit chance category"},
        {"MANEUVER 10", "Invalid maneuver ID"},
        {"MANEUVER 0", "Invalid maneuver ID"},
        {"FORMATION 10", "Invalid formation ID"},
        {"WARNING 200", "Invalid warning ID"},
        // Duplicates.
        {"DEVICETYPE 3 Category 2 DEVICETYPE DEVICETYPE 3 DEVICETYPE", "Device type already defined"},
        {"SHIPCLASS 4 END SHIPCLASS 4 END", "Ship class already defined"},
        {"SHIPCLASS 1 END SHIPTYPE 2 Class 1 SHIPTYPE SHIPTYPE 2 Class 1", "Ship type already defined"},
        {"THEORY 7 Point 5 THEORY THEORY 7 THEORY", "Theory already defined"},
        // Races must be defined before their tactics and AI, even when the RACE section follows.
        {"RACETACTICS 3 RACETACTICS", "Invalid race ID"},
        {"RACEAI 3 RACE 3 END", "Invalid race ID"},
        // References to definitions that do not exist.
        {"TECHCAT 1 Theory 2 TECHCAT THEORY 2 THEORY", "Invalid theory ID"},
        {"SHIPTYPE 1 Class 7 SHIPTYPE", "Invalid ship class"},
        {"SHIPCLASS 1 END SHIPTYPE 1 Devices 4 ; Class 1 SHIPTYPE", "Invalid ship class"},
        {"SHIPTYPE 1 Name \"t\" SHIPTYPE", "Invalid ship class"},
        {"SHIPCLASS 1 DefDevices 500 ; END", "Invalid device type"},
        {"SHIPCLASS 1 TechCat 200 5 END", "Invalid tech category"},
        {"SHIPCLASS 1 TechCat 0 5 END", "Invalid tech category"},
        // Values out of range inside sections.
        {"DEVICETYPE 1 Category 5 DEVICETYPE", "Invalid device category"},
        {"DEVICETYPE 1 ScanLevel 3 DEVICETYPE", "Invalid scan level"},
        {"DEVICETYPE 1 ScanName 2 \"x\" DEVICETYPE", "Invalid scan level"},
        {"DEVICETYPE 1 Sets 150 ; DEVICETYPE", "Id out of range"},
        {"DEVICETYPE 1 Purpose 7 ; DEVICETYPE", "Id out of range"},
        {"DEVICETYPE 1 Ionizer 6 10 DEVICETYPE", "Invalid range"},
        {"DEVICETYPE 1 HitChanceCat 30 DEVICETYPE", "Invalid hit chance category"},
        {"DEVICETYPE 1 Substance 4 DEVICETYPE", "Invalid substance"},
        {"DEVICETYPE 1 DamageSet 150 10 DEVICETYPE", "Invalid device set"},
        {"DEVICETYPE 1 CCM 500 10 ; DEVICETYPE", "Invalid device type"},
        {"DEVICETYPE 1 Civilization 10 DEVICETYPE", "Invalid civilization ID"},
        {"DEVICETYPE 1 Colour 3 DEVICETYPE", "Invalid keyword"},
        {"SHIPCLASS 1 Slots 29 ; END", "Invalid device set"},
        {"SHIPCLASS 1 Slots 30/100 ; END", "Invalid device set"},
        {"SHIPCLASS 1 TargetType 30 END", "Invalid target type"},
        {"SHIPCLASS 1 RangeBehav 0 1 END", "Invalid range"},
        {"SHIPTYPE 1 XPFactor 4 1.0 SHIPTYPE", "Invalid skill"},
        {"RACE 1 Civilization 10 END", "Invalid civilization ID"},
        {"RACE 1 Colour 1 END", "Invalid keyword"},
        {"RACE 1 END RACETACTICS 1 StationClasses 1 2 3 4 ; RACETACTICS", "Too many values"},
        {"RACE 1 END RACETACTICS 1 TransportClasses 250 ; RACETACTICS", "Value out of range"},
        {"CIVILIZATION 1 GUIColor 1 1 1 1 END", "Invalid keyword"},
        {"ENERGYSYSTEM ShieldFactor 0 50 ENERGYSYSTEM", "Invalid shield component"},
        {"ENERGYSYSTEM ShieldFactor 4 50 ENERGYSYSTEM", "Invalid shield component"},
        {"ENERGYSYSTEM RepairDisabDam 5 50 ENERGYSYSTEM", "Invalid crew level"},
        {"CREW XPCategories 0 1 2 3 4 5 CREW", "Invalid skill"},
        {"CREW CrewLevelXPReq 5 100 CREW", "Invalid crew level"},
        {"SCANNING Range 5 SCANNING", "Invalid keyword"},
        {"DEVICESLOTS 5 3 W 0 30 ; DEVICESLOTS", "Invalid slot index"},
        {"DEVICESLOTS 0 3 W 0 30 ; DEVICESLOTS", "Invalid slot index"},
        {"DEVICESLOTS 20 25 W 0 30 ; DEVICESLOTS", "Invalid slot index"},
        {"DEVICESLOTS 1 3 W 0 29 ; DEVICESLOTS", "Invalid device set"},
        {"BASEHITCHANCE 1 0 1 50 BASEHITCHANCE", "Invalid target type"},
        {"BASEHITCHANCE 1 1 6 50 BASEHITCHANCE", "Invalid range"},
        {"CATEGORIES Range 6 10 F - \"x\" CATEGORIES", "Invalid range"},
        {"CATEGORIES Device 5 - \"x\" CATEGORIES", "Invalid device category"},
        {"CATEGORIES Effect 4 \"x\" CATEGORIES", "Invalid effect category"},
        {"RELATIONS Rel 4 70 1 END", "Invalid race ID"},
        {"RELATIONS Rel -1 2 1 END", "Invalid race ID"},
        {"RELATIONS Relation 1 2 3 END", "Invalid keyword"},
        {"MAINMENU \"a\" x\n 7 END", "Invalid token"},
        // Lists that must be closed: the report says what stands where the list should end.
        {"DEVICESLOTS 1 4 W 0 30 ;", "Unexpected end of file: the block begun at line 1 has no DEVICESLOTS"},
        {"DEVICESLOTS 1 4 W 0 30 ; END", "Unexpected word"},
        {"DEVICESLOTS 1 4 W 0 30 DEVICESLOTS", "Unexpected word"},
        {"BASEHITCHANCE 2 1 1 50", "Unexpected end of file: the block begun at line 1 has no BASEHITCHANCE"},
        // Sections the end of the file cuts short, named by the line they began on.
        {"SHIPCLASS 1 Mesh \"m\" END\nSHIPTYPE 9 Class 1 Name \"cut\"",
         "Unexpected end of file: the block begun at line 2 has no SHIPTYPE"},
        {"race 4\n name \"Folk\"", "Unexpected end of file: the block begun at line 1 has no RACE"},
        {"THEORY 1 THEORY TECHCAT 3\n Theory 1", "Unexpected end of file: the block begun at line 1 has no TECHCAT"},
        {"DEVICETYPE 1 Sets 1 2 DEVICETYPE", "Not the expected symbol: a list of numbers ends with \";\""},
        {"SHIPCLASS 1 Slots 30 40 END", "Unexpected word"},
    };
    for (const Case& c : cases) {
        // All the cases share one check, so the trace adds the text of the failing case to the
        // message.
        SCOPED_TRACE(c.text);
        // Numbers such as 1 and 3 recur throughout the table. In a universe shared between cases,
        // a later one could be reported as already defined before its own error was reached.
        U = std::make_unique<Universe>();
        // Names become constants, and these are reached through static calls and not through the
        // universe, so they are cleared separately. Otherwise a name from one case could still
        // stand for a number in the next.
        Constants::Clear();
        EXPECT_EQ(Load(c.text), c.error);
    }
}

TEST_F(DefinitionsLoader, SectionsThatMayRepeat)
{
    // Ship class 0 is never a duplicate; keywords are matched without regard to case; repeated
    // MANEUVER and TECHCAT read over the record.
    EXPECT_EQ(Load("SHIPCLASS 0 Velocity 2 END shipclass 0 HPmax 10 END\n"
                   "SHIPCLASS 1 Mesh \"m\" END\n"
                   "race 4 name \"Folk\" end\n"
                   "THEORY 1 THEORY TECHCAT 3 Theory 1 TECHCAT TECHCAT 3 MaxPoints 9 TECHCAT\n"
                   "MANEUVER 2 FormType 4 MANEUVER MANEUVER 2 Fleet MANEUVER\n"
                   "SHIPTYPE 9 Class 1 Name \"cut\" SHIPTYPE"),
              "");
    // The second section for class 0 gives only HPmax, and the velocity of 2 from the first
    // section remains. Repeating a section adds to the record and does not reset it.
    EXPECT_FLOAT_EQ(U->ShipClasses[0].Velocity, 2.0f);
    EXPECT_FLOAT_EQ(U->ShipClasses[0].HPmax, 10.0f);
    EXPECT_TRUE(U->Races[4].IsDefined);
    EXPECT_STREQ(U->Races[4].Key, "Folk");
    // The second TECHCAT 3 names only MaxPoints, so finding both values shows that the first
    // section's theory was kept. Maneuver 2 is checked in the same way with FormType and Fleet.
    EXPECT_EQ(U->TechCategories[3].Theory, 1);
    EXPECT_EQ(U->TechCategories[3].MaxPoints, 9);
    EXPECT_EQ(U->Maneuvers[2].FormType, 4);
    EXPECT_EQ(U->Maneuvers[2].Fleet, 1);
    EXPECT_STREQ(U->ShipTypes[9].Key, "cut");
    EXPECT_EQ(U->ShipTypes[9].Class, 1);
    // Names defined named constants of their identifiers.
    float value = 0;
    // Constants hold floats, so the identifiers come back as 4.0 for race 4 and 9.0 for ship type
    // 9.
    ASSERT_TRUE(Constants::Find("Folk", value));
    EXPECT_EQ(value, 4.0f);
    ASSERT_TRUE(Constants::Find("cut", value));
    EXPECT_EQ(value, 9.0f);
}

TEST_F(DefinitionsLoader, TitleAndMainMenuKeepTheirTextsAndLines)
{
    // Line breaks count inside MAINMENU: an entry is a quoted text followed by whatever stands on
    // the rest of its line. The next line must then begin with another quoted text or with END.
    ASSERT_EQ(Load("Title \"The Long Night\"\nMAINMENU\n \"New\" newgame 1\n \"Quit\" quit\nEND\n"), "");
    EXPECT_TRUE(U->HasTitle);
    EXPECT_EQ(U->Title, "The Long Night");
    ASSERT_EQ(U->MainMenu.size(), 2u);
    EXPECT_EQ(U->MainMenu[0].Text, "New");
    // The rest of the line is kept as it stands, from just after the closing quote, so the space
    // before the command is part of the value.
    EXPECT_EQ(U->MainMenu[0].Line, " newgame 1");
    EXPECT_EQ(U->MainMenu[1].Line, " quit");
}

TEST_F(DefinitionsLoader, MissingDefinitionFileIsAFatalErrorNamingIt)
{
    // A definition file that cannot be opened ends the program with code 3 instead of raising an
    // input error, so the call runs in a child process and the file's name is looked for in its
    // error output.
    EXPECT_EXIT(U->LoadDefinitionFile("universe\\tactics\\nothing.ini"), ::testing::ExitedWithCode(3), "nothing.ini");
}

TEST_F(DefinitionsLoader, DialogSectionsGoToTheDialogDefinitions)
{
    // Dialog definitions are kept by the manager and not in the universe object. Clearing them
    // first stops a "greeting" left by another test from affecting the load.
    cDialogManager::ClearDefinitions();
    ASSERT_EQ(Load("DIALOG Name \"greeting\" Text \"Welcome.\" END RACE 1 END"), "");
    const DialogDef* dialog = cDialogManager::FindDialog("greeting");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Text, "Welcome.");
    EXPECT_TRUE(U->Races[1].IsDefined) << "the sections after the dialog are read as before";
    // The dialogs go with the universe whose files defined them: a new one reads them again.
    U = std::make_unique<Universe>();
    // The assignment builds the new universe before it destroys the old one. Once both steps are
    // done the dialog must be gone, and the pointer found earlier must not be used again. The load
    // below can then define the same name without an error.
    EXPECT_EQ(cDialogManager::FindDialog("greeting"), nullptr);
    EXPECT_EQ(Load("DIALOG Name \"greeting\" END"), "");
}

TEST_F(DefinitionsLoader, IncludeFanOutIsAnInputErrorAtTheIncludePastTheBound)
{
    // Sixteen small files that each include the next four times: 4^15 opens without the tokenizer's
    // bound on what one file pulls in.
    files_test::WriteIncludeFanOut(Chain, "universe\\i", 16, 4);
    // The full report is compared here, with the file, the line and the marked word, because the
    // place where reading stops is what shows how includes are counted.
    const std::string report = files_test::InputErrorOf(
        Chain, "universe\\test.ini", "RACE 1 Name \"Folk\" END\n#include \"universe\\i0.inc\"\nRACE 2 END",
        [&](InFile& f) { U->LoadDefinitions(f); });
    EXPECT_EQ(report, "File: universe\\i13.inc\nLine: 3\n\n#include >>>\"universe\\i14.inc\"<<<\n\n"
                      "Description: More than 1024 includes in one file");
    // What was read before the include stays in the universe; the error ends the load, so the
    // section after it is not reached.
    EXPECT_TRUE(U->Races[1].IsDefined);
    EXPECT_FALSE(U->Races[2].IsDefined);
}
