// Mission headers in definition files: slots by name and number, the header read up to the default
// location, the body read again in full, and the errors of both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "basic/files/folder_walk.h"
#include "basic/files/input_whole.h"
#include "script/core/expr_node.h"
#include "universe/entities/entity.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/universe_fixture.h"

// Feeds short mission texts to the loader of a small universe and checks the records or the error
// text that result. Data takes two passes: the fixture's Load fills a slot of U->Missions and
// stops at the default location, then the mission's own Load(false) reads the body in full. The
// texts name objects that the fixture hangs below the universe. The folder tests put an empty
// universe in its place and must point TheUniverse at it each time.
class MissionHeaders : public UniverseTest {
protected:
    MissionHeaders()
    {
        TheUniverse = U.get();
        // The one real location of the fixture, so the only name that deflocation and hidelocation
        // accept here.
        auto* place = new ULocation();
        place->InitKind();
        place->SetName("vell_reach");
        place->SetParent(U.get(), 0);
        // A plain entity, not a location: addlocation takes it, while hidelocation and
        // createlocation answer "Location not found" although the name exists.
        auto* marker = new UEntity();
        marker->InitKind();
        marker->SetName("beacon");
        marker->SetParent(U.get(), 0);
    }
    // This body runs before the base class destroys U, so the global is cleared while the universe
    // still stands.
    ~MissionHeaders() override { TheUniverse = nullptr; }
};

TEST_F(MissionHeaders, NamedMissionsTakeTheFirstFreeSlots)
{
    // Number 2 is taken first so that the names have to step around it: first_contact gets slot 1
    // and second_wave gets slot 3.
    ASSERT_EQ(Load("MISSION 2"), "");
    ASSERT_EQ(Load("MISSION first_contact"), "");
    ASSERT_EQ(Load("mission second_wave"), "");
    ASSERT_NE(U->Missions[1], nullptr);
    EXPECT_EQ(U->Missions[1]->Name, "first_contact");
    EXPECT_EQ(U->Missions[1]->Id, 1);
    EXPECT_EQ(U->Missions[3]->Name, "second_wave");
    EXPECT_EQ(U->Missions[2]->Name, "") << "a numbered mission has no name";
    EXPECT_EQ(U->Missions[2]->DefaultName, "mission002");
    // The lookup ignores case. Its 0 means "not found", which is unambiguous because slot 0 holds
    // no mission.
    EXPECT_EQ(U->FindMissionByName("SECOND_WAVE"), 3);
    EXPECT_EQ(U->FindMissionByName("third"), 0);
    EXPECT_EQ(U->Missions[0], nullptr);

    // Slot 3 went to second_wave above: named and numbered missions share the same slots, so
    // either can block the other.
    EXPECT_EQ(Load("MISSION 3"), "Mission already defined");
    EXPECT_EQ(Load("MISSION 0"), "Invalid mission ID");
    EXPECT_EQ(Load("MISSION 300"), "Invalid mission ID");
    EXPECT_EQ(Load("MISSION \"quoted\""), "Index or identifier expected");
}

TEST_F(MissionHeaders, StartUpReadsTheHeaderOnlyUpToTheDefaultLocation)
{
    ASSERT_EQ(Load("MISSION 7\n"
                   "Name \"m_patrol\" description 4 storymission 1 2\n"
                   "OBJECTIVES 31 \"Reach the beacon\" \"(primary)\" 32 31 END\n"
                   "deflocation \"Vell_Reach\"\n"
                   "Brief \"b1\" nonsense END\n"
                   "RACE 4 END\n"),
              "")
        << "nothing after the default location is read at start-up";
    // The text holds two traps behind the default location: the word "nonsense" inside a briefing,
    // and a race block that would be valid outside a mission. The empty error text shows that
    // neither was reached.
    const UMission& m = *U->Missions[7];
    EXPECT_EQ(m.Title.Key, "m_patrol");
    EXPECT_EQ(m.Description, 4);
    EXPECT_EQ(m.StoryMission[0], 1);
    EXPECT_EQ(m.StoryMission[1], 2);
    // The ids 31, 32, 31 give two records in the order of first mention. The bare 31 at the end
    // does not clear the Primary that "(primary)" set, and 32, which has no texts, stays at 0.
    ASSERT_EQ(m.Objectives.size(), 2u) << "an objective listed twice is one";
    EXPECT_EQ(m.Objectives[0].Id, 31);
    EXPECT_EQ(m.Objectives[0].Primary, 1);
    EXPECT_EQ(m.Objectives[1].Primary, 0);
    ASSERT_NE(m.DefLocation, nullptr);
    // The file wrote "Vell_Reach": names of objects are matched without case, and the key is the
    // object's own spelling.
    EXPECT_EQ(m.DefLocation->EntityName.Key, "vell_reach");
    EXPECT_FALSE(U->Races[4].IsDefined) << "a mission's body is never read as definitions";
    // The variable scope and the rules exist after the header pass alone, and the rules belong to
    // that very scope object.
    EXPECT_NE(m.Vars, nullptr);
    EXPECT_EQ(m.Vars->ScopeLetter(), 'M');
    EXPECT_EQ(m.Rules->Owner, m.Vars.get());
}

TEST_F(MissionHeaders, TheWholeBodyIsReadAgainWithoutDuplicatingObjectives)
{
    ASSERT_EQ(Load("SHIPCLASS 1 END\n"
                   "MISSION 5\n"
                   "OBJECTIVES 9 END\n"
                   "deflocation \"vell_reach\"\n"
                   "addlocation \"beacon\" hidelocation \"vell_reach\"\n"
                   "fleetentry 2 Direction 3 NamedGate \"north_gate\"\n"
                   "  ShipName \"Lark\" 1 2 3 0 90 0 Leader 4 5 6 0 0 0 ShipClass 1 0 0 0 0 0 0\n"
                   "end\n"
                   "Brief \"intro\" defaultnpc 7 END\n"
                   "Brief \"pick\" selectmax \"1 + \" selectmax \"2\" END\n"
                   "POSITIONS Ship \"Lark\" 10 0 0 0 0 0 UlvaxGate \"north_gate\" 0 0 50 END\n"
                   "END\n"
                   "entities\n"),
              "");
    UMission& m = *U->Missions[5];
    EXPECT_EQ(m.Positions.size(), 0u) << "start-up stops at the default location";
    // Stands for progress made in play. OBJECTIVES comes before the default location, so both
    // passes read it, and the second must neither add a record nor reset this state.
    m.Objectives[0].State = 2;
    ASSERT_TRUE(m.Load(false));
    ASSERT_EQ(m.Objectives.size(), 1u) << "the objective read again keeps its record";
    EXPECT_EQ(m.Objectives[0].State, 2);
    ASSERT_EQ(m.AddLocation.size(), 1u);
    EXPECT_EQ(m.AddLocation[0]->EntityName.Key, "beacon");
    ASSERT_EQ(m.HideLocation.size(), 1u);
    const FleetEntry& fleet = m.Fleets[2];
    EXPECT_EQ(fleet.Defined, 1);
    EXPECT_EQ(fleet.Direction, 3);
    EXPECT_EQ(fleet.GateGiven, 1);
    EXPECT_EQ(fleet.NamedGate, "north_gate");
    // ShipName, Leader and ShipClass each open a new ship entry, followed by three coordinates and
    // three angles, hence three ships in the order of the text.
    ASSERT_EQ(fleet.ShipCount, 3);
    EXPECT_EQ(fleet.Ships[2].ShipClass, 1);
    EXPECT_EQ(fleet.Ships[2].Defined, 1);
    EXPECT_EQ(fleet.Ships[0].Name, "Lark");
    EXPECT_EQ(fleet.Ships[0].Position[2], 3.0f);
    // The text gives the angles 0 90 0, yet the 90 is found at index 0, in radians: 90 * pi / 180
    // = 1.5707964.
    EXPECT_NEAR(fleet.Ships[0].Orientation[0], 1.5707964f, 1e-6) << "angles as the tokenizer gives them";
    EXPECT_EQ(fleet.Ships[1].Leader, 1);
    EXPECT_EQ(m.Briefings[0].Type, BriefingDefaultNpc);
    EXPECT_EQ(m.Briefings[0].DefaultNpc, 7);
    EXPECT_EQ(m.Briefings[1].Type, BriefingSelectMax);
    ASSERT_NE(m.Briefings[1].Condition, nullptr);
    // "1 + " is no expression by itself. Joined with "2" it becomes "1 + 2", which gives 3.
    EXPECT_EQ(cExprNode::Evaluate(m.Briefings[1].Condition.get(), nullptr), 3.0f) << "the texts are joined";
    ASSERT_EQ(m.Positions.size(), 2u);
    EXPECT_EQ(m.Positions[0].Kind, KindShip);
    EXPECT_EQ(m.Positions[1].Kind, KindGate);
    EXPECT_EQ(m.Positions[1].Position[2], 50.0f);

    // Clearing drops what the second pass filled in, such as fleets, positions and added
    // locations, but keeps what the header pass found.
    m.ClearState();
    EXPECT_EQ(m.Fleets[2].Defined, 0);
    EXPECT_TRUE(m.Positions.empty());
    EXPECT_TRUE(m.AddLocation.empty());
    EXPECT_EQ(m.Objectives.size(), 1u) << "objectives outlive a start";
    EXPECT_NE(m.DefLocation, nullptr);
}

TEST_F(MissionHeaders, BadBodiesAreInputErrors)
{
    struct Case {
        const char* body;
        // Null means that only the start of the message is compared, with "Invalid briefing
        // condition".
        const char* error;
    };
    // The two long bodies are built as named strings because the table keeps only their c_str()
    // pointers; they must live, unchanged, as long as the table.
    std::string manyShips = "fleetentry 1";
    for (int i = 0; i < 22; ++i)
        manyShips += " Leader 0 0 0 0 0 0";
    std::string manyBriefings;
    for (int i = 0; i < 6; ++i)
        manyBriefings += " Brief \"b" + std::to_string(i) + "\" END";
    // No body here gets past a valid default location, so the first pass runs on into the block at
    // fault and Load itself returns the error.
    const Case cases[] = {
        {"deflocation \"nowhere\"", "Object not found: no location of that name"},
        {"hidelocation \"beacon\"", "Location not found"},
        {"fleetentry 0 end", "Invalid fleet entry ID"},
        {"fleetentry 6 end", "Invalid fleet entry ID"},
        {"fleetentry 1 ShipType 3 0 0 0 0 0 0 end", "Invalid ship type"},
        {"fleetentry 1 ShipClass 250 0 0 0 0 0 0 end", "Invalid ship class"},
        {"fleetentry 1 Cargo 5 end", "Invalid keyword"},
        {manyShips.c_str(), "Too many ship entries"},
        {manyBriefings.c_str(), "Too many briefings"},
        {"Brief \"b\" ifexists \"1\" selectmax \"2\" END", "Mixed briefing types!"},
        {"Brief \"b\" ifexists \"1 +\" END", nullptr},
        {"POSITIONS Probe \"x\" 0 0 0 END", "Invalid keyword"},
        {"OBJECTIVES 1 2 done", "Unexpected word"},
        {"createlocation \"beacon\" END", "Location not found"},
        {"createstation \"vell_reach\" Radius", "Unexpected end of file: the block begun at line 2 has no END"},
        {"launch 4", "Invalid keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Every case defines mission 1, so a record left from the case before would turn the
        // expected error into "Mission already defined". The loop variable is a reference, so the
        // slot itself is nulled.
        for (UMission*& mission : U->Missions) {
            delete mission;
            mission = nullptr;
        }
        const std::string error = Load(std::string("MISSION 1\n") + c.body + "\n");
        if (c.error)
            EXPECT_EQ(error, c.error);
        else
            EXPECT_EQ(error.rfind("Invalid briefing condition", 0), 0u) << error;
    }
}

TEST_F(MissionHeaders, AnErrorInTheBodyReadAgainNamesItsLineInTheFile)
{
    // The body is read again from the end of the header: the lines before it still count.
    ASSERT_EQ(Load("// A mission below two lines of comment\n"
                   "// and an empty one.\n"
                   "\n"
                   "MISSION 6\n"
                   "deflocation \"vell_reach\"\n"
                   "OBJECTIVES 1 END\n"
                   "fleetentry 9 end\n"),
              "");
    // Turns an input error into an exception, so that the report can be examined here.
    files_test::CatchInputErrors catcher;
    std::string report;
    try {
        U->Missions[6]->Load(false);
    } catch (const files_test::InputErrorThrown& e) {
        report = e.what();
    }
    EXPECT_NE(report.find("Description: Invalid fleet entry ID"), std::string::npos) << report;
    EXPECT_NE(report.find("Line: 7\n"), std::string::npos) << report;
}

TEST_F(MissionHeaders, AMissionMayCreateItsDefaultLocationOnce)
{
    ASSERT_EQ(Load("MISSION 8\n"
                   "createstation \"vell_reach\" Name \"m8_dock\" END\n"
                   "createlocation \"vell_reach\" Name \"m8_spare\" END\n"),
              "");
    UMission& m = *U->Missions[8];
    ASSERT_NE(m.DefLocation, nullptr);
    // The quoted name after createstation is the parent; Name gives the new place its own.
    EXPECT_EQ(m.DefLocation->EntityName.Key, "m8_dock");
    EXPECT_EQ(m.DefLocation->Kind, KindStation);
    EXPECT_EQ(m.DefLocation->FromMission, 1);
    EXPECT_EQ(m.CreatedLocation, 1);
    UEntity* place = U->FindObjectByName("vell_reach");
    EXPECT_EQ(m.DefLocation->Parent(), place);

    // Read again at the start: the default location stands, so neither block makes anything.
    ASSERT_TRUE(m.Load(false));
    // The one child is m8_dock; a block that took effect again would make it two.
    EXPECT_EQ(place->ChildCount(), 1);
    EXPECT_EQ(U->FindObjectByName("m8_spare"), nullptr);
    EXPECT_EQ(m.DefLocation->EntityName.Key, "m8_dock");
}

// The start's walk of the mission folders lists each folder once: two or three links to "." and one to
// ".." in universe\missions made 2^40 listings (no frame in minutes). Every mission is read once, in its
// slot; the link up also reaches the modification's mission folder, which is then not read again.
TEST_F(MissionHeaders, TheMissionFoldersLinksListEachFolderOnce)
{
    namespace fs = std::filesystem;
    const fs::path missions = Chain.Dir / "universe" / "missions";
    Chain.Write("universe\\missions\\a.mission", "MISSION alpha\n");
    Chain.Write("universe\\missions\\sub\\b.mission", "MISSION beta\n");
    Chain.Write("universe\\mod_missions\\c.mission", "MISSION gamma\n");
    fs::create_directory_symlink("..", missions / "up");
    fs::create_directory_symlink("../missions", Chain.Dir / "universe" / "mod_missions" / "back");
    // A link that leads out of the data folder altogether; the count of four below leaves no room
    // for it.
    fs::create_directory_symlink("/", missions / "root");
    // Links pile up over the rounds: the first only adds l1, then the walk is tested with two and
    // with three.
    for (int links = 1; links <= 3; ++links) {
        fs::create_directory_symlink(".", missions / ("l" + std::to_string(links)));
        if (links == 1)
            continue;
        SCOPED_TRACE(std::to_string(links) + " links to \".\"");
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        files_test::CatchInputErrors catcher;
        InputWhole start;
        // One walk serves both calls, so the second knows the folders that the first already
        // reached through "up".
        FolderWalk walk;
        U->LoadMissionFolder("universe\\missions\\", walk);
        U->LoadMissionFolder("universe\\mod_missions\\", walk);
        // missions, its sub-folder, universe (through "up") and mod_missions below it.
        EXPECT_EQ(start.Folders.Used, 4);
        const char* names[] = {"", "alpha", "beta", "gamma"};
        for (int slot = 1; slot <= 3; ++slot) {
            ASSERT_NE(U->Missions[slot], nullptr) << slot;
            EXPECT_EQ(U->Missions[slot]->Name, names[slot]);
        }
        // Slot 4 is the first free one, where a mission read a second time would show up.
        EXPECT_EQ(U->Missions[4], nullptr);
    }
}

// A mission file as deep below the mission folder as the data pack's folders may go is read; one
// folder deeper is an input error naming that folder. The walk went on without a word until the
// folders' paths grew too long for the disk (some 2,000 levels), and left out what lay below.
TEST_F(MissionHeaders, AMissionFolderDeeperThanThePacksFoldersIsAnInputErrorNamingIt)
{
    // Tests both sides of the limit: the last depth allowed and the first one refused.
    for (const int depth : {MaxMissionFolderDepth, MaxMissionFolderDepth + 1}) {
        SCOPED_TRACE(depth);
        // The depth is part of the top folder's name, so the second run does not meet the first
        // run's tree.
        std::string folder = "universe\\missions" + std::to_string(depth) + "\\";
        const std::string top = folder;
        for (int level = 0; level < depth; ++level)
            folder += "d\\";
        Chain.Write(folder + "deep.mission", "MISSION deep\n");
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        files_test::CatchInputErrors catcher;
        std::string report;
        try {
            FolderWalk walk;
            U->LoadMissionFolder(top.c_str(), walk);
        } catch (const files_test::InputErrorThrown& e) {
            report = e.what();
        }
        if (depth == MaxMissionFolderDepth) {
            EXPECT_EQ(report, "");
            ASSERT_NE(U->Missions[1], nullptr);
            EXPECT_EQ(U->Missions[1]->Name, "deep");
        } else {
            // rfind with position 0 tests for a beginning: the report must open with the full path
            // of the folder that is one level too deep.
            EXPECT_EQ(report.rfind("File: " + folder + "\n", 0), 0u) << report;
            EXPECT_NE(report.find("Mission folders nested more than 64 deep"), std::string::npos) << report;
            EXPECT_EQ(U->Missions[1], nullptr);
        }
    }
}
