// The universe object script functions on the data set's definitions: objects by name, a system on
// the star map, a ship's devices and resource points, and their failure values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "basic/core/log.h"
#include "basic/files/constants.h"
#include "basic/files/files_fixture.h"
#include "basic/files/pack_file.h"
#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "script/text/dialog_manager.h"
#include "support/test_paths.h"
#include "universe/campaign/npc.h"
#include "universe/campaign/story.h"
#include "universe/definitions/device_type.h"
#include "universe/entities/device.h"
#include "universe/entities/location.h"
#include "universe/entities/location_kinds.h"
#include "universe/entities/ship.h"
#include "universe/entities/star_system.h"
#include "universe/script/universe_functions.h"
#include "universe/universe.h"

namespace {

using script_test::Compiles;
using script_test::Eval;

// The log goes to a scratch file for the helper's lifetime.
class LogCapture {
public:
    // The path is set before logging is switched on, so no captured line can go to the path used
    // before.
    explicit LogCapture(const std::string& name) : Path(ulvax::test::ScratchDir(name) / "test.log")
    {
        LogSetPath(Path.string().c_str());
        LogEnabled = true;
    }
    // Logging is switched off before the path is cleared. The earlier log state is not restored,
    // so a capture nested in another would end the outer one too.
    ~LogCapture()
    {
        LogEnabled = false;
        LogSetPath("");
    }
    // Reads the file from its start on each call, so a test can look at the log while the capture
    // is still running.
    std::string Text() const
    {
        std::ifstream in(Path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path Path;
};

// Builds the tree universe > Kess (system) > Port (location) > Tallow (ship) over the real
// definitions, anew for each test. The raw pointers are shortcuts into that tree, and the fixture
// never deletes them itself.
class UniverseFunctionsTest : public ::testing::Test {
protected:
    UniverseFunctionsTest() : Chain("universe_functions")
    {
        RegisterUniverseFunctions();
        // Constants and dialog definitions are global and outlive a test, so leftovers are cleared
        // before the definition files define them again.
        Constants::Clear();
        cDialogManager::ClearDefinitions();
        U = std::make_unique<Universe>();
        TheUniverse = U.get();
        U->DefineConstants = true;
        // This pack is local to the constructor. PackChain may point to it only while the
        // definition files load and must move on to Chain's pack before the constructor returns,
        // or it would dangle.
        PackFile data;
        data.Open(nullptr, "ulvax");
        data.Folder = (ulvax::test::SourceDir() / "data").string() + "/";
        PackChain = &data;
        for (const char* path :
             {"universe\\tactics\\races.ini", "universe\\tactics\\tacticsbase.ini", "universe\\tactics\\tacticsai.ini",
              "universe\\tactics\\tacticstypes.ini", "universe\\strategy\\strategytypes.ini"})
            U->LoadDefinitionFile(path);
        PackChain = &Chain.Pack;
        // Runs once the last definition file is in and before the ship below takes its class from
        // those definitions.
        U->FinishLoading();
        System = new USystem();
        System->InitKind();
        System->SetName("Kess");
        System->SetParent(U.get(), 0);
        Port = new ULocation();
        Port->InitKind();
        Port->SetName("Port");
        Port->SetParent(System, 0);
        Ship = new UShip();
        Ship->InitKind();
        Ship->SetKey("Tallow");
        // EXPECT rather than ASSERT, because ASSERT returns from the function on failure and
        // cannot be used in a constructor.
        EXPECT_TRUE(Ship->SetShipClass(1));
        Ship->SetParent(Port, 0);
    }
    ~UniverseFunctionsTest() override
    {
        // The global pointer is dropped first, so nothing can reach the universe through it while
        // the tree is being destroyed.
        TheUniverse = nullptr;
        U.reset();
        Constants::Clear();
    }
    // Counts the ship's direct children only. A device without a type is skipped, and that check
    // must come before its Id is read.
    int Devices(int32_t type)
    {
        int n = 0;
        for (UEntity* c = Ship->FirstChild(); c; c = c->NextSibling())
            if (c->IsKind(KindDevice) && static_cast<UDevice*>(c)->Type && static_cast<UDevice*>(c)->Type->Id == type)
                ++n;
        return n;
    }

    files_test::LooseChain Chain;
    std::unique_ptr<Universe> U;
    USystem* System = nullptr;
    ULocation* Port = nullptr;
    UShip* Ship = nullptr;
};

TEST_F(UniverseFunctionsTest, ObjectsByNameAndTheStarMap)
{
    // Objects reach a script as numeric IDs, so each result is compared with IdValue of the
    // expected object; 0 stands for no object. Eval's second argument is the context object the
    // function works on.
    EXPECT_EQ(Eval("uGetUniverse()"), cScriptObject::IdValue(U.get()));
    EXPECT_EQ(Eval("uGet('Port')"), cScriptObject::IdValue(Port));
    EXPECT_EQ(Eval("uGet('Nowhere')"), 0.0f);
    EXPECT_EQ(Eval("uGetC('Port')", System), cScriptObject::IdValue(Port));
    EXPECT_EQ(Eval("uGetC('Kess')", Port), 0.0f) << "only below the context";
    EXPECT_EQ(Eval("uGetC('Port')"), 0.0f) << "no context";
    EXPECT_EQ(Eval("uShowSystem(1)", System), 1.0f);
    EXPECT_EQ(System->VisibleOnStarmap, 1);
    EXPECT_EQ(Eval("uShowSystem(1)", Port), 0.0f);
}

TEST_F(UniverseFunctionsTest, DevicesAndResourcePointsOfTheContextShip)
{
    const float device = Eval("uInstallDevice(1)", Ship);
    ASSERT_NE(device, 0.0f);
    // Installing the same type again adds a second device instead of replacing the first. The new
    // ID is not known beforehand, so only a value other than 0 is asked for.
    EXPECT_EQ(Eval("uInstallDevice(1)", Ship) != 0.0f, true);
    EXPECT_EQ(Devices(1), 2);
    EXPECT_EQ(Eval("uInstallDevice(0) + uInstallDevice(100000)", Ship), 0.0f);
    // The pointer is used only up to the removal below, which takes every device of type 1 off the
    // ship, this one included.
    auto* d = static_cast<UDevice*>(cScriptObject::FromValue(device));
    EXPECT_EQ(Eval("uSetRequired(1)", d), 1.0f);
    EXPECT_EQ(d->FromShipType, 1);
    // One call removes both devices, even the one just marked as required.
    EXPECT_EQ(Eval("uRemoveDevice(1)", Ship), 1.0f);
    EXPECT_EQ(Devices(1), 0);
    // Fractions are cut off, not rounded: 25.7 gives 25. A negative amount still succeeds but is
    // held at 0, as the field is unsigned.
    EXPECT_EQ(Eval("uSetResourcePoints(25.7)", Ship), 1.0f);
    EXPECT_EQ(Ship->AvailResourcePoints, 25u);
    EXPECT_EQ(Eval("uSetResourcePoints(-3)", Ship), 1.0f);
    EXPECT_EQ(Ship->AvailResourcePoints, 0u);
    // A location is a valid object of the wrong kind, so each ship or device function must return
    // 0 on it.
    for (const char* text : {"uSetResourcePoints(5)", "uResurrect()", "uRepair()", "uInstallDevice(1)",
                             "uRemoveDevice(1)", "uSetRequired(1)"})
        EXPECT_EQ(Eval(text, Port), 0.0f) << text << " on a location";
    // Wrong argument types are refused at compile time, before any object is looked up.
    EXPECT_FALSE(Compiles("uGet(5)"));
    EXPECT_FALSE(Compiles("uInstallDevice('x')"));
}

// The story's objects, the player's fleet, the per-race flags of a ship, moves in the tree and the
// device stock, each with its bad-argument rows.
class UniverseStoryFunctionsTest : public UniverseFunctionsTest {
protected:
    // Runs after the base constructor, so definitions and tree already exist. Race 2 is the
    // player's, hence the index 2 in the flag checks. Wing is in the fleet while Ship stands
    // beside it in the port, and Station starts without a main ship; the tests rely on both.
    UniverseStoryFunctionsTest()
    {
        U->SetPlayersRace(2);
        U->Story = std::make_unique<UStory>(*U);
        Depot = new UEntity();
        Depot->InitKind();
        Depot->SetParent(U.get(), 0);
        U->Story->Depot = Depot;
        Fleet = new UFleet();
        Fleet->InitKind();
        Fleet->SetName("Home");
        Fleet->SetParent(Port, 0);
        U->Story->PlayersFleet = Fleet;
        Wing = new UShip();
        Wing->InitKind();
        EXPECT_TRUE(Wing->SetShipClass(1));
        Wing->SetParent(Fleet, 0);
        Station = new UStation();
        Station->InitKind();
        Station->SetParent(System, 0);
        Crew = new UNpc();
        Crew->InitKind();
        Crew->SetParent(U.get(), 0);
        // Opens the scope that holds Ref's variables; the destructor pops it again while the
        // universe still exists.
        Globals.PushScope();
    }
    ~UniverseStoryFunctionsTest() override { Globals.PopScope(); }
    // An object reference for a script text: a global variable holding the object's ID (0 for none).
    std::string Ref(const cScriptObject* object)
    {
        // The counter gives each call a new name (ref1, ref2 and so on), so a text built earlier
        // keeps naming its object and can be evaluated repeatedly.
        const std::string name = "ref" + std::to_string(++Refs);
        Globals.SetVar(name.c_str(), cScriptObject::IdValue(object));
        return "U." + name;
    }

    ScriptArgs Globals{'U'};
    int Refs = 0;
    UEntity* Depot = nullptr;
    UFleet* Fleet = nullptr;
    UShip* Wing = nullptr;
    UStation* Station = nullptr;
    UNpc* Crew = nullptr;
};

TEST_F(UniverseStoryFunctionsTest, StoryObjectsPerRaceFlagsAndLevels)
{
    EXPECT_EQ(Eval("uGetStoryDepot()"), cScriptObject::IdValue(Depot));
    EXPECT_EQ(Eval("uGetPlayersFleet()"), cScriptObject::IdValue(Fleet));

    // The sum 2 means both calls returned 1. The argument 2 is stored as 1: the flag only tells
    // zero from non-zero.
    EXPECT_EQ(Eval("uSetDetected(1) + uSetIdentified(2)", Wing), 2.0f);
    EXPECT_EQ(Wing->Detected[2], 1);
    EXPECT_EQ(Wing->Identified[2], 1);
    EXPECT_EQ(Wing->Detected[0] + Wing->Identified[0], 0) << "only the player's race";
    EXPECT_EQ(Eval("uSetIdentified(0)", Wing), 1.0f);
    EXPECT_EQ(Wing->Identified[2], 0);

    // The fleet's level reaches the ships in it: detected and identified exactly at level 4.
    EXPECT_EQ(Eval("uSetDetectionLevel(4)", Fleet), 1.0f);
    EXPECT_EQ(Fleet->DetectionLevel, 4);
    EXPECT_EQ(Wing->Detected[2] + Wing->Identified[2], 2);
    // 2.9 is cut to level 2, and falling below 4 clears both flags again, so their sum goes from 2
    // to 0.
    EXPECT_EQ(Eval("uSetDetectionLevel(2.9)", Fleet), 1.0f);
    EXPECT_EQ(Fleet->DetectionLevel, 2);
    EXPECT_EQ(Wing->Detected[2] + Wing->Identified[2], 0);
    EXPECT_EQ(Eval("uSetDetectionLevel(3)", Port), 1.0f);
    EXPECT_EQ(Port->DetectionLevel, 3);

    // A player's race outside the race table changes no flag.
    U->PlayersRace = RaceCount;
    // RaceCount is one past the last race index. It is written straight to the field so that the
    // function itself has to refuse it instead of indexing past the flag arrays.
    EXPECT_EQ(Eval("uSetDetected(1)", Wing), 0.0f);

    LogCapture log("universe_story_refusals");
    for (const char* text : {"uSetDetected(1)", "uSetIdentified(1)", "uSetDetectionLevel(4)"})
        EXPECT_EQ(Eval(text, System), 0.0f) << text << " on a star system";
    EXPECT_EQ(Eval("uSetAnalisisLevel(1)"), 0.0f) << "no context";
    EXPECT_NE(log.Text().find("uSetDetectionLevel: the context object is no location"), std::string::npos)
        << log.Text();
    U->Story.reset();
    EXPECT_EQ(Eval("uGetStoryDepot() + uGetPlayersFleet()"), 0.0f) << "no story";
}

TEST_F(UniverseStoryFunctionsTest, MovesInTheTree)
{
    // Evaluated as the object whose parent changes; the new parent is given by its ID.
    auto move = [&](UEntity* who, const char* fn, UEntity* to) {
        // A null target becomes a variable holding 0, which the function takes as no object. The
        // moves below build on each other, so their order matters.
        return Eval(std::string(fn) + "(" + Ref(to) + ")", who);
    };
    EXPECT_EQ(move(Ship, "uSetParent", Fleet), 1.0f);
    EXPECT_EQ(Ship->Parent(), Fleet);
    EXPECT_EQ(move(Ship, "uSetParent", nullptr), 1.0f);
    EXPECT_EQ(Ship->Parent(), U.get()) << "no object: under the universe";
    EXPECT_EQ(move(Port, "uSetParent", Depot), 1.0f);
    EXPECT_EQ(Port->Parent(), Depot);

    // A crew member sent to a station boards its main ship; a station without one refuses.
    LogCapture log("universe_moves");
    EXPECT_EQ(move(Crew, "uSetParent", Station), 0.0f);
    EXPECT_EQ(Crew->Parent(), U.get());
    // Being a child of the station is not enough: MainShip is set separately, and the crew member
    // then lands in that ship, not in the station.
    Ship->SetParent(Station, 0);
    Station->MainShip = Ship;
    EXPECT_EQ(move(Crew, "uSetParent", Station), 1.0f);
    EXPECT_EQ(Crew->Parent(), Ship);

    // Under itself or its own descendant the subtree would leave the tree: refused, nothing moves.
    EXPECT_EQ(move(Port, "uSetParent", Fleet), 0.0f) << "the fleet stands in the port";
    EXPECT_EQ(move(Port, "uSetParent", Port), 0.0f);
    EXPECT_EQ(Port->Parent(), Depot);
    EXPECT_EQ(Fleet->Parent(), Port);
    EXPECT_EQ(move(U.get(), "uSetParent", nullptr), 0.0f) << "the universe stays the root";
    EXPECT_EQ(move(nullptr, "uSetParent", nullptr), 0.0f) << "no context";
    EXPECT_NE(log.Text().find("uSetParent: the new parent lies inside the entity"), std::string::npos);
    EXPECT_FALSE(Compiles("uSetParent(5)")) << "a number literal names no object";
}
TEST_F(UniverseStoryFunctionsTest, FleetRepairsReproductionAndRebuildType)
{
    // The flags are set to 0 by hand on all three ships, so a 1 afterwards can only come from the
    // repair call.
    Wing->RepairDone = 0;
    auto* inner = new UShip();
    inner->InitKind();
    ASSERT_TRUE(inner->SetShipClass(1));
    // A plain entity between fleet and ship puts the inner ship two levels down, so a search of
    // direct children alone would miss it.
    auto* group = new UEntity();
    group->InitKind();
    group->SetParent(Fleet, 0);
    inner->SetParent(group, 0);
    inner->RepairDone = 0;
    Ship->RepairDone = 0;
    EXPECT_EQ(Eval("uRepairPlayersFleet(0, 0)"), 1.0f);
    EXPECT_EQ(Wing->RepairDone, 1);
    EXPECT_EQ(inner->RepairDone, 1) << "every depth below the fleet";
    EXPECT_EQ(Ship->RepairDone, 0) << "not in the fleet";

    EXPECT_EQ(Eval("uSetResurrectShipType(7.9)", Wing), 1.0f);
    EXPECT_EQ(Wing->RebuildShipType, 7);

    // Reproducible types are added, never cleared; a source without a table changes nothing.
    Ship->ReprDevTypes = std::make_unique<uint8_t[]>(DeviceTypeCount);
    Ship->ReprDevTypes[3] = Ship->ReprDevTypes[499] = 1;
    const std::string copyFromShip = "uCopyReproducableDevTypes(" + Ref(Ship) + ")";
    // The inner ship has no table: the call succeeds, yet the target is not given an empty one.
    EXPECT_EQ(Eval("uCopyReproducableDevTypes(" + Ref(inner) + ")", Wing), 1.0f);
    EXPECT_EQ(Wing->ReprDevTypes, nullptr);
    EXPECT_EQ(Eval(copyFromShip, Wing), 1.0f);
    ASSERT_NE(Wing->ReprDevTypes, nullptr);
    // Type 3 leaves the source and type 10 joins it before the second copy, which tells merging
    // from overwriting.
    Ship->ReprDevTypes[3] = 0;
    Ship->ReprDevTypes[10] = 1;
    EXPECT_EQ(Eval(copyFromShip, Wing), 1.0f);
    int set = 0;
    for (int i = 0; i < DeviceTypeCount; ++i)
        set += Wing->ReprDevTypes[i];
    // The first copy brought 3 and 499, the second added 10 and kept 3. The sum over the whole
    // table is 3, so no other type was set.
    EXPECT_EQ(set, 3);
    EXPECT_EQ(Wing->ReprDevTypes[3] + Wing->ReprDevTypes[10] + Wing->ReprDevTypes[499], 3);

    for (const std::string& text : {std::string("uSetResurrectShipType(2)"), copyFromShip})
        EXPECT_EQ(Eval(text, Fleet), 0.0f) << text << " on a fleet";
    EXPECT_EQ(Eval("uCopyReproducableDevTypes(0)", Wing), 0.0f) << "no source";
    U->Story->PlayersFleet = nullptr;
    EXPECT_EQ(Eval("uRepairPlayersFleet(1, 1)"), 0.0f);
}

TEST_F(UniverseStoryFunctionsTest, DeviceStockSetsAndAvailability)
{
    // The rows run in order on one stock, each starting from the count the row before left.
    struct Case {
        const char* text;
        float result;
        int32_t stock;  // of type 5 afterwards
    } cases[] = {
        {"uAddDevicesToStock(5, 3)", 1, 3},
        {"uAddDevicesToStock(5, 2.7)", 1, 5},
        {"uAddDevicesToStock(5, -1.5)", 1, 3},
        {"uAddDevicesToStock(5, -10)", 1, 0},
        {"uAddDevicesToStock(5, pow(10, 10))", 1, MaxDeviceStock},
        {"uAddDevicesToStock(500, 1)", 0, MaxDeviceStock},
        {"uAddDevicesToStock(-1, 1)", 0, MaxDeviceStock},
        {"uClearResourceStock()", 1, 0},
        {"uAddDevicesToStock(5, 1)", 1, 1},
    };
    // Fractions are cut after adding: 5 - 1.5 = 3.5 leaves 3, where cutting the amount to -1 first
    // would leave 4. 3 - 10 is held at 0, and 10 to the power 10, too large for a 32-bit count, is
    // held at MaxDeviceStock. Types 500 and -1 are refused and leave the stock alone.
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.text), c.result) << c.text;
        EXPECT_EQ(U->Story->DevTypeStock[5], c.stock) << c.text;
    }
    // A second type at the far end of the table shows that clearing reaches more than type 5.
    U->Story->DevTypeStock[499] = 4;
    EXPECT_EQ(Eval("uClearResourceStock()"), 1.0f);
    EXPECT_EQ(U->Story->DevTypeStock[499], 0);

    auto* device = static_cast<UDevice*>(cScriptObject::FromValue(Eval("uInstallDevice(1)", Ship)));
    ASSERT_NE(device, nullptr);
    UDeviceType* type = U->DeviceType(1);
    // The sets are written on the type itself, and the installed device answers through its type,
    // so the results do not depend on the data files.
    type->Sets[40] = 1;
    type->Sets[41] = 0;
    struct SetCase {
        const char* text;
        float result;
    } sets[] = {{"uInSet(40)", 1}, {"uInSet(41)", 0}, {"uInSet(40.6)", 1}, {"uInSet(150)", 0}, {"uInSet(-1)", 0}};
    // 40.6 is cut to set 40; 150 and -1 are no valid sets and give 0 instead of reading outside
    // the table.
    for (const SetCase& c : sets)
        EXPECT_EQ(Eval(c.text, device), c.result) << c.text;
    EXPECT_EQ(Eval("uInSet(40)", Ship), 0.0f) << "a ship is no device";

    type->Available = 0;
    EXPECT_EQ(Eval("uEnableDevType(1, 1)"), 1.0f);
    EXPECT_EQ(type->Available, 1);
    EXPECT_EQ(Eval("uEnableDevType(1, 0)"), 1.0f);
    EXPECT_EQ(type->Available, 0);
    // Type 0 is refused just like numbers beyond either end of the table.
    EXPECT_EQ(Eval("uEnableDevType(0, 1) + uEnableDevType(500, 1) + uEnableDevType(-3, 1)"), 0.0f);
    U->Story.reset();
    EXPECT_EQ(Eval("uClearResourceStock() + uAddDevicesToStock(5, 1)"), 0.0f) << "no story";
}

}  // namespace
