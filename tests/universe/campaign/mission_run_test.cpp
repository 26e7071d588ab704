// Missions played: a start reads the body and the entity sections, moves the mission's objects into
// its location, applies its positions, starts its story mission and makes it the active mission;
// the end removes what the mission brought and keeps its objectives.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basic/files/out_file.h"
#include "basic/files/pack_file.h"
#include "script/core/script.h"
#include "universe/campaign/story.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/universe_fixture.h"

namespace {

// Each test starts from a small finished universe: two top-level locations, "Anchor" and "Marker",
// and the gate "G1" as the sole child of Anchor. The tests' child counts of 1 rest on that.
class MissionRun : public UniverseTest {
protected:
    MissionRun()
    {
        TheUniverse = U.get();
        Anchor = Place("Anchor");
        Place("Marker");
        auto* gate = new UGate();
        gate->InitKind();
        gate->SetName("G1");
        gate->SetParent(Anchor, 0);
        Gate = gate;
        // Finished as a start-up finishes the universe: the date and the player's race stand in the
        // global variables, as in every saved game.
        EXPECT_TRUE(U->FinishLoading());
    }
    // U belongs to the base fixture and is destroyed after this body, so the global no longer
    // points at the universe while it is torn down.
    ~MissionRun() override { TheUniverse = nullptr; }

    // Makes a location directly under the universe. The kind is initialised before the name and
    // parent are set, the order kept for every entity built in these tests.
    ULocation* Place(const char* name)
    {
        auto* place = new ULocation();
        place->InitKind();
        place->SetName(name);
        place->SetParent(U.get(), 0);
        return place;
    }

    ULocation* Anchor = nullptr;
    // Held so that a test can read where the mission's POSITIONS put "G1". It goes with Anchor, so
    // neither pointer may be used once a test deletes Anchor.
    UGate* Gate = nullptr;
};

// The order matters: deflocation stands before OBJECTIVES, so a start-up stops short of the
// objectives. The number 5 returns in the root names, and storymission 1 2 becomes ActMission {1,
// 2}. POSITIONS also lists a ship that does not exist, which must not make the start fail.
const char* const Mission = "MISSION 5\n"
                            "Name \"m_sweep\" storymission 1 2\n"
                            "deflocation \"Anchor\"\n"
                            "OBJECTIVES 1 \"Sweep the field\" 2 END\n"
                            "addlocation \"Marker\"\n"
                            "POSITIONS UlvaxGate \"G1\" 10 20 30 Ship \"Nobody\" 1 2 3 0 0 0 END\n"
                            "entities\n"
                            "  BGIMAGE Name \"Backdrop\" END\n"
                            "  LOCATION Name \"Wreckfield\" END\n"
                            "END\n"
                            "dynamic\n"
                            "  LOCATION Name \"Later\" END\n"
                            "END\n";

TEST_F(MissionRun, StartMovesTheMissionsObjectsAndEndRemovesThem)
{
    ASSERT_EQ(Load(Mission), "");
    UMission& m = *U->Missions[5];
    EXPECT_EQ(m.Objectives.size(), 0u) << "at start-up the body is read up to the default location";

    ASSERT_TRUE(m.Start(Anchor, false));
    EXPECT_EQ(U->ActiveMission, &m);
    EXPECT_EQ(ActiveMissionScript, m.Rules.get());
    EXPECT_EQ(m.Location, Anchor);
    EXPECT_EQ(U->Story->ActMission[0], 1);
    EXPECT_EQ(U->Story->ActMission[1], 2);
    EXPECT_EQ(U->Story->State, StoryInMission);
    // Without moveAll only the background images join the location; the rest stays with the mission.
    UEntity* backdrop = U->FindObjectByName("Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Parent(), Anchor);
    EXPECT_TRUE(backdrop->FromMission);
    // The entity has been read, but it hangs under the mission's own root, which a search of the
    // universe does not reach.
    EXPECT_EQ(U->FindObjectByName("Wreckfield"), nullptr);
    ASSERT_NE(m.EntitiesRoot, nullptr);
    // Both root names end in the mission's number: "Root" and "HRoot" with 5.
    EXPECT_EQ(m.EntitiesRoot->EntityName.Key, "Root5");
    ASSERT_NE(m.DynamicRoot, nullptr);
    EXPECT_EQ(m.DynamicRoot->EntityName.Key, "HRoot5");
    EXPECT_EQ(m.DynamicRoot->FirstChild()->EntityName.Key, "Later");
    // From the entry "G1" 10 20 30: x is 10 and z is 30.
    EXPECT_EQ(Gate->PosInScene.x, 10.0f);
    EXPECT_EQ(Gate->PosInScene.z, 30.0f);
    ASSERT_EQ(m.Objectives.size(), 2u) << "the start reads the whole body";
    EXPECT_EQ(m.Objectives[0].Primary, 1);
    ASSERT_EQ(m.AddLocation.size(), 1u);

    // While a mission is active no mission starts, this one included.
    EXPECT_FALSE(m.Start(Anchor, true));
    // A second mission in a file of its own (each mission reads its body from its file again).
    Chain.Write("universe\\second.ini", "MISSION 6\ndeflocation \"Marker\"\n");
    U->LoadDefinitionFile("universe\\second.ini");
    ASSERT_NE(U->Missions[6], nullptr);
    // The refusal must also leave the running mission in place, as the next check shows.
    EXPECT_FALSE(U->Missions[6]->Start(Anchor, true));
    EXPECT_EQ(U->ActiveMission, &m);

    // The mission's text does not set this value, so finding 2 after the end proves that the
    // objective itself was kept, not read again.
    m.Objectives[1].State = 2;
    m.End();
    EXPECT_EQ(U->ActiveMission, nullptr);
    EXPECT_EQ(ActiveMissionScript, nullptr);
    EXPECT_EQ(U->FindObjectByName("Backdrop"), nullptr) << "what the mission brought leaves with it";
    EXPECT_EQ(Anchor->ChildCount(), 1) << "the gate stays";
    EXPECT_EQ(m.EntitiesRoot, nullptr);
    EXPECT_EQ(m.Location, nullptr);
    ASSERT_EQ(m.Objectives.size(), 2u);
    EXPECT_EQ(m.Objectives[1].State, 2) << "the objectives outlast the end";

    // Started again with moveAll, everything of the entity sections joins the location.
    ASSERT_TRUE(U->Missions[6]->Start(Anchor, true));
    // Ended at once, because mission 5 could not start while 6 is active.
    U->Missions[6]->End();
    ASSERT_TRUE(m.Start(Anchor, true));
    ASSERT_NE(U->FindObjectByName("Wreckfield"), nullptr);
    EXPECT_EQ(U->FindObjectByName("Wreckfield")->Parent(), Anchor);
    EXPECT_EQ(U->FindObjectByName("Backdrop")->Parent(), Anchor);
    m.End();
    // Backdrop and Wreckfield had both joined Anchor beside the gate, and both are gone again.
    EXPECT_EQ(Anchor->ChildCount(), 1);
}

// The bad word stands after deflocation, so loading succeeds and the error comes up only when the
// start reads the sections.
TEST_F(MissionRun, EntitySectionsAreCheckedLikeAnyEntityFile)
{
    ASSERT_EQ(Load("MISSION 7\ndeflocation \"Anchor\"\nentities LOCATION Frob END END\n"), "");
    // Must be in place before the start, since it turns an input error into the exception caught
    // below.
    files_test::CatchInputErrors catcher;
    try {
        U->Missions[7]->Start(Anchor, true);
        ADD_FAILURE() << "no input error";
    } catch (const files_test::InputErrorThrown& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid keyword"), std::string::npos) << e.what();
    }
    EXPECT_EQ(U->FindObjectByName("Frob"), nullptr);
}

}  // namespace

namespace {

struct ForgetLog : StrategyScreenLink {
    std::vector<std::string> Forgotten;
    // Copies the key while the entity still exists, so the list can be compared after the
    // deletion.
    void ForgetObject(UEntity* entity) override { Forgotten.push_back(entity->EntityName.Key); }
};

TEST_F(MissionRun, DeletedEntitiesAreForgottenByTheMissionsTheStoryAndTheStrategyScreen)
{
    ASSERT_EQ(Load(Mission), "");
    UMission& m = *U->Missions[5];
    ASSERT_TRUE(m.Start(Anchor, false));
    ASSERT_EQ(m.AddLocation.size(), 1u);
    ForgetLog screen;
    // Set around this one deletion only: the log then holds just "Marker", and later deletions do
    // not reach a local object that has gone.
    TheStrategyScreen = &screen;
    delete U->FindObjectByName("Marker");
    TheStrategyScreen = nullptr;
    EXPECT_TRUE(m.AddLocation.empty()) << "no dangling reference stays in the mission";
    EXPECT_EQ(screen.Forgotten, std::vector<std::string>{"Marker"});

    auto* fleet = new UFleet();
    fleet->InitKind();
    fleet->SetParent(Anchor, 0);
    // The fleet stands inside Anchor, so deleting Anchor deletes it too, and the story's pointer
    // must become null without the fleet being deleted by name.
    U->Story->PlayersFleet = fleet;
    // Ended first, so that the location is not deleted under a running mission.
    m.End();
    delete Anchor;
    EXPECT_EQ(U->Story->PlayersFleet, nullptr);
    EXPECT_EQ(m.DefLocation, nullptr);
}

}  // namespace

namespace {

// Compares the saved text before and after a load, then checks the references, which equal texts
// alone would not prove.
TEST_F(MissionRun, AMissionUnderWayIsSavedAndReadBackWithTheLocationItMade)
{
    ASSERT_EQ(Load("MISSION 8\n"
                   "createlocation \"Anchor\" Name \"Camp\" END\n"
                   "OBJECTIVES 4 \"Hold the camp\" END\n"
                   "dynamic LOCATION Name \"Reserve\" END END\n"),
              "");
    UMission& m = *U->Missions[8];
    ASSERT_NE(m.DefLocation, nullptr);
    ASSERT_TRUE(m.Start(m.DefLocation, true));
    // This state and the variable below are not in the mission's text, so they can come back only
    // through the save.
    m.Objectives[0].State = -1;
    m.Vars->SetVar("wave", 3);

    const auto path = Chain.Dir / "mission.sav";
    // Writes the game and returns the file's bytes. The file is closed before it is read back, and
    // each call overwrites the same path, so the first text is kept in a string.
    auto save = [&] {
        OutFile out;
        EXPECT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        EXPECT_TRUE(U->WriteSave(out, nullptr, nullptr));
        EXPECT_TRUE(out.Close());
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    const std::string first = save();
    {
        // The block releases the input file before save() writes to the same path again.
        files_test::CatchInputErrors catcher;
        std::unique_ptr<InFile> file(Chain.Pack.OpenFile("mission.sav", nullptr, {.ReadWhole = true}));
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(U->LoadGame(*file, nullptr));
    }
    EXPECT_EQ(save(), first);
    // Collects every match, because a search for one object by name would not reveal a second
    // camp.
    EntityList camps;
    U->CollectMatching(NameIs, camps, "Camp", false);
    EXPECT_EQ(camps.size(), 1u) << "the mission's body read again makes no second camp";
    ASSERT_EQ(U->ActiveMission, &m);
    // The camp is looked up after the load rather than compared with an earlier pointer. The empty
    // case is handled because a failed EXPECT does not stop the test.
    EXPECT_EQ(m.DefLocation, camps.empty() ? nullptr : camps[0]);
    EXPECT_EQ(m.Location, m.DefLocation);
    ASSERT_EQ(m.Objectives.size(), 1u);
    EXPECT_EQ(m.Objectives[0].State, -1);
    EXPECT_EQ(m.Vars->GetVal("wave"), 3.0f);
    ASSERT_NE(m.DynamicRoot, nullptr);
    EXPECT_EQ(m.DynamicRoot->FirstChild()->EntityName.Key, "Reserve");
}

// A battle that records which universe ships it is asked to bring in.
struct RecordingBattle : UBattleLink {
    UEntity* BattleLocation() override { return nullptr; }
    // A refused ship is not recorded; any other is noted in the order it arrives.
    bool AddShip(UShip& ship, uint8_t) override
    {
        if (&ship == Refused)
            return false;
        Added.push_back(&ship);
        return true;
    }
    bool HasShip(const UShip& ship) override { return &ship == Present; }
    void DropReferences(UEntity&) override { }
    std::vector<UShip*> Added;
    // Affects HasShip alone; AddShip would still accept this ship.
    const UShip* Present = nullptr;
    const UShip* Refused = nullptr;
};

TEST_F(MissionRun, TheMissionsOwnShipsEnterTheRunningBattle)
{
    ASSERT_EQ(Load(Mission), "");
    UMission& m = *U->Missions[5];
    ASSERT_TRUE(m.Start(Anchor, false));
    ASSERT_NE(m.DynamicRoot, nullptr);
    std::vector<UShip*> ships;
    for (const char* name : {"Relief A", "Relief B", "Relief C"}) {
        auto* s = new UShip();
        s->InitKind();
        s->SetName(name);
        // The third stands below the dynamic location: ships at any depth count.
        s->SetParent(ships.size() == 2 ? m.DynamicRoot->FirstChild() : m.DynamicRoot.get(), 0);
        // Added last, so the size is 2 only while the third ship is being placed.
        ships.push_back(s);
    }
    EXPECT_TRUE(m.CreateTacticalShips()) << "without a battle there is nothing to do";
    RecordingBattle battle;
    battle.Present = ships[0];
    RunningBattle = &battle;
    // Relief A is already in the battle and is skipped; B and C are added, C from one level
    // deeper.
    EXPECT_TRUE(m.CreateTacticalShips());
    // Both lists are sorted by address, so the test does not depend on the order in which ships
    // are brought in.
    std::sort(battle.Added.begin(), battle.Added.end());
    std::vector<UShip*> expected{ships[1], ships[2]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(battle.Added, expected);
    battle.Added.clear();
    // One refusal is enough to make the whole call return false.
    battle.Refused = ships[1];
    EXPECT_FALSE(m.CreateTacticalShips());
    // The battle is a local object, so the global is cleared before the mission ends and the
    // object goes.
    RunningBattle = nullptr;
    m.End();
}

}  // namespace

TEST_F(MissionRun, EndRemovesWhatTheMissionBroughtWithEverythingInside)
{
    ASSERT_EQ(Load(Mission), "");
    UMission& m = *U->Missions[5];
    ASSERT_TRUE(m.Start(Anchor, true));
    UEntity* field = U->FindObjectByName("Wreckfield");
    ASSERT_NE(field, nullptr);
    // Something placed inside a brought object, and a hidden object a script brought to the location
    // with something of its own inside: they leave with their holders.
    auto* hold = new ULocation();
    hold->InitKind();
    hold->SetName("Hold");
    hold->SetParent(field, 0);
    UEntity* later = m.DynamicRoot->FirstChild();
    ASSERT_NE(later, nullptr);
    // Later now hangs under Anchor, not the dynamic root, so deleting that root alone would leave
    // it behind.
    later->SetParent(Anchor, 0);
    auto* cache = new ULocation();
    cache->InitKind();
    cache->SetName("Cache");
    cache->SetParent(later, 0);
    // Anchor holds four children here: the gate, Backdrop, Wreckfield and Later. Hold and Cache
    // sit one level deeper and must go with their parents.
    m.End();
    EXPECT_EQ(U->FindObjectByName("Hold"), nullptr);
    EXPECT_EQ(U->FindObjectByName("Later"), nullptr);
    EXPECT_EQ(U->FindObjectByName("Cache"), nullptr);
    EXPECT_EQ(Anchor->ChildCount(), 1) << "the gate stays";
}
