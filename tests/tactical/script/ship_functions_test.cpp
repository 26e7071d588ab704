// The ship script functions on a scene of two ships: switches, hiding, the per-race tables, shooters
// and the failure values for references that name no ship and races outside 0..64.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "script/core/script_object.h"
#include "script/script_fixture.h"
#include "tactical/fake_session.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/traffic.h"
#include "tactical/script/movement_functions.h"
#include "tactical/script/script_scene.h"
#include "tactical/script/selection_functions.h"
#include "tactical/script/ship_functions.h"
#include "tactical/tactical_fixture.h"
#include "universe/entities/mission.h"

namespace {

using script_test::Compiles;
using script_test::Eval;

// Drives the ship and movement script functions through script text and compares the returned
// number with the ship, scene, log or network state behind it. The constructor registers the
// functions and sets the script scene before anything is evaluated, then binds two ships' ids to
// "a" and "b". Each test evaluates in one shared context, so its calls build on each other and
// their order matters. Failing calls mostly answer 0, which lets several be added into one
// expression; where 0 alone does not tell why, the log text is checked as well.
class ShipFunctionsTest : public TacticalTest {
protected:
    ShipFunctionsTest()
    {
        RegisterSelectionFunctions();
        RegisterShipFunctions();
        RegisterMovementFunctions();
        SetScriptScene(Scene.get());
        Context = std::make_unique<ScriptArgs>();
        A = ModelessShip(NewUShip(1, 0, true));
        B = ModelessShip(NewUShip(1, 2));
        Context->SetVar("a", cScriptObject::IdValue(A));
        Context->SetVar("b", cScriptObject::IdValue(B));
    }
    // The derived destructor runs before the base fixture's members are destroyed, so the script
    // functions let go of the scene while it still exists.
    ~ShipFunctionsTest() override { SetScriptScene(nullptr); }
    float Run(const std::string& text) { return Eval(text, Context.get()); }

    std::unique_ptr<ScriptArgs> Context;
    TShip* A = nullptr;
    TShip* B = nullptr;
};

TEST_F(ShipFunctionsTest, SwitchesAndTheirFailureValues)
{
    // The rows run in order on the same two ships, and the fields are read only after the last
    // one. Arguments are floats: a switch stores any nonzero value as 1 (setUndamageable with 2),
    // while a number is cut to its whole part (3.9 flak targets become 3).
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"animateShip(a, 1)", 1},      {"setUndamageable(a, 2)", 1},  {"enableEvacBoats(a, 0)", 1},
        {"enableFortPass(a, 1)", 1},   {"enableMechaEmit(a, 0)", 1},  {"setFlakTargets(a, 3.9)", 1},
        {"setMisidentified(a, 1)", 1}, {"deleteShip(b)", 1},          {"animateShip(12345, 1)", 0},
        {"deleteShip(12345)", 0},      {"terminate(12345)", 0},       {"setFlakTargets(0, 1)", 0},
        {"renameShip(12345, 'x')", 0}, {"createShip(1, 65, 'x')", 0}, {"createShip(1, -1, 'x')", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(A->Animating, 1);
    EXPECT_EQ(A->Undamageable, 1);
    // The "enable" functions write fields of the opposite sense: enableEvacBoats with 0 leaves
    // EvacBoatsDisabled at 1, and enableFortPass with 1 leaves FortPassDisabled at 0.
    EXPECT_EQ(A->EvacBoatsDisabled, 1);
    EXPECT_EQ(A->FortPassDisabled, 0);
    EXPECT_EQ(A->MechaEmitDisabled, 1);
    EXPECT_EQ(A->FlakTargets, 3);
    EXPECT_EQ(A->Misidentify, 1);
    // deleteShip only marks the ship, so B can still be read here after the call.
    EXPECT_EQ(B->DelUShip, 1);
    EXPECT_EQ(B->MarkedForDeletion, 1);
    // On success renameShip answers the ship's id instead of 1.
    EXPECT_EQ(Run("renameShip(a, 'Tallow')"), cScriptObject::IdValue(A));
    EXPECT_STREQ(A->Name(), "Tallow");
}

TEST_F(ShipFunctionsTest, HidingAndThePerRaceTables)
{
    EXPECT_EQ(Run("unhideShip(a, 1)"), 1.0f);
    // 64 is the highest valid race, so this reads the last entry of the table that unhideShip with
    // 1 has filled.
    EXPECT_EQ(Run("getDetected(a, 64)"), 1.0f);
    // Hiding and then unhiding with 0 lifts the ban on detection without making the ship detected,
    // so both tables must end at 0 for every race.
    EXPECT_EQ(Run("hideShip(a) + unhideShip(a, 0)"), 2.0f);
    for (int r = 0; r < RaceCount; ++r) {
        EXPECT_EQ(A->Detected[r], 0);
        EXPECT_EQ(A->DetectDisabled[r], 0);
    }
    // Order matters here: freezeReconState without a race freezes the table, then the form with a
    // race thaws race 6 alone, which is why entry 0 stays 1 and entry 6 is 0 below. The getters
    // likewise read what the setters before them stored, with 3.7 cut to 3.
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"detectEnable(a, 3, 0)", 1},  {"identEnable(a, 4, 0)", 1},      {"scanEnable(a, 5, 0)", 1},
        {"freezeReconState(a, 1)", 1}, {"freezeReconState(a, 6, 0)", 1}, {"setIdentified(a, 2, 3.7)", 1},
        {"getIdentified(a, 2)", 3},    {"setScanned(a, 2, 1)", 1},       {"getScanned(a, 2)", 1},
        {"detectEnable(a, 65, 0)", 0}, {"getDetected(a, -1)", 0},        {"setIdentified(12345, 2, 1)", 0},
        {"setScanned(a, 70, 1)", 0},   {"getScanned(b, 2)", 0},          {"makeFullyKnown(12345)", 0},
        {"makeFullyKnown(b, 65)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(A->DetectDisabled[3], 1);
    EXPECT_EQ(A->IdentDisabled[4], 1);
    EXPECT_EQ(A->ScanDisabled[5], 1);
    EXPECT_EQ(A->ScanFrozen[0], 1);
    EXPECT_EQ(A->ScanFrozen[6], 0);
    EXPECT_EQ(A->LastIdentified[2], 3);
    EXPECT_EQ(A->LastScanned[2], 1);
    ASSERT_NE(A->Devices.First, nullptr);
    // Scanning a ship reaches its devices too, not just the ship's own table.
    EXPECT_EQ(A->Devices.First->Scanned[2], 1);

    // The first ship of a selection that a race has not scanned.
    EXPECT_EQ(Run("additem(1, 5) + additem(1, a) + additem(1, b)"), 2.0f);
    // The id 5 names no object and was not added, leaving A and B in that order. Race 2 has
    // already scanned A, so B is the answer; race 0 has scanned neither, so it gets A.
    EXPECT_EQ(Run("firstnotscanned(1, 2)"), cScriptObject::IdValue(B));
    EXPECT_EQ(Run("firstnotscanned(1, 0)"), cScriptObject::IdValue(A));
    // With B scanned as well nothing is left to find, so the sum is 1 + 0.
    EXPECT_EQ(Run("setScanned(b, 2, 1) + firstnotscanned(1, 2)"), 1.0f);
    EXPECT_EQ(Run("firstnotscanned(1, 99)"), 0.0f);
}

TEST_F(ShipFunctionsTest, ShootersCountWithinThreeTimeUnits)
{
    // A shooter is looked up by its AI unit index, so slot 4 of A's hit times belongs to B.
    B->AIUnitIndex = 4;
    A->ShotByUnits[4] = 10.0;
    A->ShotByUnits[7] = 11.0;
    A->ShotByUnits[0] = 12.0;  // never counted
    Scene->Time = 12.5;
    // The factor of 10 packs two answers into one number: 11 means both are 1. The hits are 2.5
    // and 1.5 time units old, so numShooters finds two.
    EXPECT_EQ(Run("isShot(a, b) * 10 + everShot(a, b)"), 11.0f);
    EXPECT_EQ(Run("numShooters(a)"), 2.0f);
    Scene->Time = 13.0;  // exactly three after the hit
    // The limit itself is excluded: 13 - 10 = 3 no longer counts, while slot 7, at 2 time units,
    // still does.
    EXPECT_EQ(Run("isShot(a, b)"), 0.0f);
    EXPECT_EQ(Run("numShooters(a)"), 1.0f);
    B->AIUnitIndex = 0;  // a shooter without a unit
    // Slot 0 holds a hit time of 12, yet index 0 means no unit, so even everShot must answer 0.
    EXPECT_EQ(Run("isShot(a, b) + everShot(a, b)"), 0.0f);
}

TEST_F(ShipFunctionsTest, OverloadsAndArgumentKinds)
{
    // These texts are only compiled. They cover the argument counts, including the two functions
    // that take an optional race, and strings given where numbers are expected or the reverse.
    struct Case {
        const char* text;
        bool compiles;
    } cases[] = {
        {"freezeReconState(a, 1)", true},  {"freezeReconState(a, 1, 1)", true}, {"freezeReconState(a)", false},
        {"makeFullyKnown(a)", true},       {"makeFullyKnown(a, 1)", true},      {"createShip(1, 0, 5)", false},
        {"createShip(1, 0, 'Ash')", true}, {"renameShip('a', 'b')", false},     {"hideShip(a, 1)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compiles(c.text), c.compiles) << c.text;
}

TEST_F(ShipFunctionsTest, PlacementSpeedsAndMovementFlags)
{
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"putShip(a, 100, 200, 300, 90, 0, 0)", 1},
        {"putShip(a, vec(1, 2, 3), 0, 0, 0, 0, 0)", 1},
        {"putShip(12345, 1, 2, 3, 0, 0, 0)", 0},
        {"setGlobalSpeedFactor(0.5)", 1},
        {"setMicroJumpArea(a, 10, 20, 30, 100, 200)", 1},
        {"shipGoRound(a, 1) + enableDodge(a, 1)", 2},
        {"forceOrient(a, 0, 90, 0)", 1},
        {"clearLongRangeDir(12345) + clearOrient(12345) + closeOff(12345)", 0},
        {"closeShip(a, 12345, 2)", 0},
        {"numDockPoints(12345) + numBreachPoints(12345, 0, 0)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    // The position comes from the second putShip, whose vec stands in for three separate
    // coordinates; it replaced 100, 200, 300, and the call with an unknown ship moved nothing.
    EXPECT_EQ(A->Position().x, 1.0f);
    EXPECT_EQ(A->Position().z, 3.0f);
    EXPECT_EQ(Scene->ShipSpeedFactor, 0.5f);
    EXPECT_EQ(A->MicroJumpArea.y, 20.0f);
    EXPECT_EQ(A->MicroJumpOuter, 200.0f);
    EXPECT_EQ(A->GoRound, 1);
    EXPECT_EQ(A->DodgeEnabled, 1);
    EXPECT_EQ(A->ForcedRotSet, 1);
    EXPECT_NEAR(A->ForcedRot.x, 1.5707964f, 1e-5f);  // pitch of 90 degrees, stored in radians
    EXPECT_EQ(Run("clearOrient(a)"), 1.0f);
    EXPECT_EQ(A->ForcedRotSet, 0);
    // A place that is not finite is refused and the ship stays where it was.
    EXPECT_EQ(Run("putShip(a, sqrt(-1), 0, 0, 0, 0, 0)"), 0.0f);
    EXPECT_EQ(A->Position().x, 1.0f);
}

TEST_F(ShipFunctionsTest, AttachPointsRelativePlacesAndFacing)
{
    // Counts are compared with a starting value, so the test does not depend on how many points
    // the ship already has.
    const int32_t before = A->GuideCount;
    const float breachBefore = Run("numBreachPoints(a, 0, 0)");
    EXPECT_EQ(Run("addDockPoint(a, 0, 0, 10, 0, 0, 20)"), 1.0f);
    EXPECT_EQ(Run("addBreachPoint(a, vec(1, 2, 3), 0, 0, vec(1, 2, 9), 0, 0)"), 1.0f);
    EXPECT_EQ(Run("addDockPoint(12345, 0, 0, 10, 0, 0, 20) + addDockPoint(a, sqrt(-1), 0, 0, 0, 0, 1)"), 0.0f);
    EXPECT_EQ(A->GuideCount, before + 2);
    // Dock and breach points share one list: numDockPoints rises by both additions,
    // numBreachPoints only by the second.
    EXPECT_EQ(Run("numDockPoints(a)"), float(before + 2));
    EXPECT_EQ(Run("numBreachPoints(a, 0, 0)"), breachBefore + 1.0f);
    const std::string last = std::to_string(before + 2);
    // Points are numbered from 1, so before + 2 is the breach point just added. The last argument
    // picks its second vector (1, 2, 9) when 1 and its first (1, 2, 3) when 0; the numbers 0 and
    // before + 3 fall just outside the list.
    EXPECT_EQ(Run("vlen(getDockPoint(a, " + last + ", 1))"), std::sqrt(1.0f + 4.0f + 81.0f));
    EXPECT_EQ(Run("vlen(getDockPoint(a, " + last + ", 0))"), std::sqrt(1.0f + 4.0f + 9.0f));
    EXPECT_EQ(Run("getDockPoint(a, 0, 0) + getDockPoint(a, " + std::to_string(before + 3) + ", 0)"), 0.0f);
    EXPECT_EQ(Run("getNavigPoint(a, 0) + getNavigPoint(a, 65)"), 0.0f);

    // B at 100 along x, unturned: an offset along its z lands beside it.
    EXPECT_EQ(Run("putShip(b, 100, 0, 0, 0, 0, 0)"), 1.0f);
    EXPECT_EQ(Run("putShipRel(a, b, 0, 0, 50, 1)"), 1.0f);
    EXPECT_NEAR(A->Position().x, 100.0f, 1e-3f);
    EXPECT_NEAR(A->Position().z, 50.0f, 1e-3f);
    // A stands at z = 50 and B at z = 0, so looking at B takes half a turn about y, and looking
    // away takes none.
    EXPECT_NEAR(A->UShipPtr->Orientation[1], 3.1415927f, 1e-4f) << "mode 1 faces the reference";
    EXPECT_EQ(Run("putShipRel(a, b, 0, 0, 50, 2)"), 1.0f);
    EXPECT_NEAR(A->UShipPtr->Orientation[1], 0.0f, 1e-4f) << "mode 2 faces away";
    EXPECT_EQ(Run("putShipRel(a, 12345, 0, 0, 50, 1)"), 0.0f);

    EXPECT_EQ(Run("forceOrient(a, b, 90)"), 1.0f);
    // A is still 50 along z from B, so facing it again gives a y angle of pi. The roll of 90
    // degrees is stored with its sign reversed, as -pi/2.
    EXPECT_NEAR(A->ForcedRot.y, 3.1415927f, 1e-4f);
    EXPECT_NEAR(A->ForcedRot.z, -1.5707964f, 1e-5f);
    EXPECT_EQ(Run("forceOrient(a, 12345, 0)"), 0.0f);
}

TEST_F(ShipFunctionsTest, LampsPartsTrafficAndLaunchedCraft)
{
    LogCapture log("ship_functions_lamps");
    auto* traffic = new TTraffic();
    traffic->Attach(Scene.get());
    Context->SetVar("t", cScriptObject::IdValue(traffic));
    // endTraffic answers 1 whatever it is given, so its effect shows only in the traffic count,
    // the ship list and the log below.
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"setLampSignal(a, 'SOS')", 1},
        {"setLampSignal(12345, 'SOS')", 0},
        {"clearLampSignal(b)", 1},
        {"clearLampSignal(12345)", 0},
        {"buildUfoFrom(a, 2, 0, 0, 0)", 0},  // the ship has no object set
        {"explode(a)", 0},  // not launched
        {"explode(12345)", 0},
        {"playShipAnim(a, 'doors', 1)", 1},
        {"playShipAnim(12345, 'doors', 1)", 0},
        {"endTraffic(a)", 1},  // a ship is no traffic: passed over
        {"endTraffic(12345)", 1},
        {"endTraffic(t)", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(A->Code, "SOS");
    EXPECT_EQ(Run("clearLampSignal(a)"), 1.0f);
    EXPECT_EQ(A->Code, "");
    EXPECT_EQ(Scene->Traffic.Count, 0) << "the traffic ended";
    EXPECT_TRUE(Scene->ActiveShips.Contains(A));
    EXPECT_TRUE(A->ScriptPartStates.empty()) << "kept only in a network game";
    const std::string text = log.Text();
    for (const char* line :
         {"\"setLampSignal\" (line 1): argument 1 (12345) names no ship",
          "\"buildUfoFrom\" (line 1): the ship has no object set", "\"explode\" (line 1): the ship was not launched",
          "\"endTraffic\" (line 1): argument 1 is a "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(ShipFunctionsTest, NetworkGamesAreToldOfScriptChanges)
{
    // With a session present, script changes are also sent as messages, which OfType picks out by
    // their type number.
    FakeSession server(true);
    const std::string longName(60, 'p');
    // "Hatch" switched on and "HATCH" switched off are the same part, so the first entry ends at
    // 0. The name of 60 characters makes the second entry and is cut to 50.
    EXPECT_EQ(Run("playShipAnim(a, 'Hatch', 1) + playShipAnim(a, 'HATCH', 0) + playShipAnim(a, '" + longName + "', 1)"),
              3.0f);
    ASSERT_EQ(A->ScriptPartStates.size(), 2u) << "one entry per name, whatever its case";
    EXPECT_EQ(A->ScriptPartStates[0].On, 0);
    EXPECT_EQ(A->ScriptPartStates[1].Name.size(), 50u);
    const auto anims = server.OfType(1082);
    ASSERT_EQ(anims.size(), 3u);
    // Bytes 4 to 53 hold the 50 characters of the name, byte 54 its closing zero and byte 55 the
    // switch, which makes 56 in all.
    EXPECT_EQ(anims[2].Bytes.size(), 56u);
    EXPECT_EQ(anims[2].Bytes[4 + 49], 'p');
    EXPECT_EQ(anims[2].Bytes[4 + 50], 0);
    EXPECT_EQ(anims[2].Bytes[55], 1);

    EXPECT_EQ(Run("putShip(a, 1, 2, 3, 0, 0, 0) + setFlakTargets(a, 2) + setFlakTargets(a, 2)"), 3.0f);
    ASSERT_EQ(server.OfType(1112).size(), 1u);
    EXPECT_EQ(server.OfType(1112)[0].Bytes.size(), 28u);
    // The second setFlakTargets repeats the value 2 and sends nothing, though it still answers 1.
    EXPECT_EQ(server.OfType(1224).size(), 1u) << "only a change is told";
    EXPECT_EQ(Run("setDetected(a, 3, 1) + setIdentified(a, 3, 2) + setScanned(a, 3, 1)"), 3.0f);
    const uint16_t number = NetNumber(A);
    for (uint16_t type : {1230, 1240, 1250}) {
        const auto sent = server.OfType(type);
        ASSERT_EQ(sent.size(), 1u) << type;
        EXPECT_EQ(sent[0].Bytes.size(), type == 1230 ? 7u : 6u) << type;
        // The three messages share a layout: the ship's number in bytes 2 and 3, low byte first,
        // then the race in byte 4.
        EXPECT_EQ(sent[0].Bytes[2] | (sent[0].Bytes[3] << 8), number) << type;
        EXPECT_EQ(sent[0].Bytes[4], 3) << type;
    }
    EXPECT_EQ(server.OfType(1240)[0].Bytes[5], 2);
}

TEST_F(ShipFunctionsTest, FleetEntriesAndDockingOut)
{
    LogCapture log("ship_functions_fleet_entries");
    EXPECT_EQ(Run("setFleetEntry(1, 1, 2, 3, 0, 0, 1)"), 0.0f);  // no mission
    UMission mission(*U);
    // The mission is a local object, so this pointer has to be cleared again before the test
    // returns.
    U->ActiveMission = &mission;
    struct Case {
        const char* text;
        float result;
    } cases[] = {
        {"setFleetEntry(2, 100, 200, 300, 0, 0, 1)", 1},
        {"setFleetEntry(0, 1, 2, 3, 0, 0, 1)", 0},
        {"setFleetEntry(6, 1, 2, 3, 0, 0, 1)", 0},
        {"setFleetEntry(3, sqrt(-1), 2, 3, 0, 0, 1)", 0},
        {"playerFleetEntry(2)", 1},
        {"playerFleetEntry(9)", 0},
        {"dockOut(a, a)", 0},
        {"dockOut(a, 12345)", 0},
        {"dockOut(12345, b)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text), c.result) << c.text;
    const FleetEntry& entry = mission.Fleets[2];
    EXPECT_EQ(entry.Defined, 1);
    EXPECT_EQ(entry.GateGiven, 1);
    // Gate[0] takes the first three coordinates and Gate[1] the last three, so these two checks
    // read the 200 and the final 1.
    EXPECT_EQ(entry.Gate[0][1], 200.0f);
    EXPECT_EQ(entry.Gate[1][2], 1.0f);
    // The place for entry 3 was not finite, and the refused call leaves the entry undefined.
    EXPECT_EQ(mission.Fleets[3].Defined, 0);
    EXPECT_EQ(Scene->PlayerFleetEntry, &mission.Fleets[2]);
    U->ActiveMission = nullptr;
    const std::string text = log.Text();
    for (const char* line :
         {"\"setFleetEntry\" (line 1): no mission is running",
          "\"setFleetEntry\" (line 1): fleet entry 6 is outside 1..5",
          "\"dockOut\" (line 1): a ship cannot dock out of itself", "\"playerFleetEntry\" (line 1): fleet entry 9"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(ShipFunctionsTest, ScriptMovesTakeShipsOutOfTheirFormationsButNotTheirLeaders)
{
    LogCapture log("ship_functions_formation_moves");
    // A formation of three under A, as the scene keeps it between its frames.
    TShip* c = ModelessShip(NewUShip(1, 0));
    auto* f = new TFormation();
    f->Attach(Scene.get());
    for (TShip* s : {A, B, c})
        f->AddShip(s);
    // The leader is set by hand after the ships are added, because closeAbs treats A differently
    // from B only through its being the leader.
    f->ForLeader = f->Leader = A;
    ASSERT_EQ(B->Formation, f);
    EXPECT_EQ(Run("closeAbs(b, 10, 20, 30)"), 1.0f);
    EXPECT_EQ(B->Formation, nullptr) << "a member leaves its formation";
    EXPECT_EQ(B->State.ClosingCount, 1);
    EXPECT_EQ(Run("closeAbs(a, 40, 50, 60)"), 1.0f);
    EXPECT_EQ(A->Formation, f) << "the leader keeps its formation";
    EXPECT_EQ(c->Formation, f);
    EXPECT_EQ(A->State.Closings[0].AbsPos.z, 60.0f);
    EXPECT_EQ(Run("closeShip(a, a, 2) + closeAbs(a, sqrt(-1), 0, 0)"), 0.0f);
    // A ship name that is too long is refused outright, not shortened.
    EXPECT_EQ(Run("renameShip(a, '" + std::string(300, 'x') + "')"), 0.0f);
    // A speed in percent leaves the absolute-speed mode and is clamped by the ship.
    A->Energy.AutoConsType[3] = 1;
    EXPECT_EQ(Run("setSpeedFactor(a, 5)"), 1.0f);
    EXPECT_EQ(A->Energy.AutoConsType[3], 0);
    // 5 percent would be 0.05; the ship raises it to its lower limit of 0.1.
    EXPECT_FLOAT_EQ(A->SpeedFactor, 0.1f);
    const std::string text = log.Text();
    for (const char* line : {"\"closeShip\" (line 1): a ship cannot close on itself",
                             "\"closeAbs\" (line 1): the point is not a finite number",
                             "\"renameShip\" (line 1): the name of 300 characters is too long"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(ShipFunctionsTest, AGlobalSpeedFactorThatIsNotANumberIsRefused)
{
    LogCapture log("ship_functions_global_speed");
    // A known factor is set first, so the check after the refused call can show that the old value
    // survives.
    EXPECT_EQ(Run("setGlobalSpeedFactor(0.5)"), 1.0f);
    EXPECT_FLOAT_EQ(Scene->ShipSpeedFactor, 0.5f);
    EXPECT_EQ(Run("setGlobalSpeedFactor(sqrt(-1))"), 0.0f);
    EXPECT_FLOAT_EQ(Scene->ShipSpeedFactor, 0.5f);
    EXPECT_NE(log.Text().find("\"setGlobalSpeedFactor\" (line 1): the speed factor is not a finite number"),
              std::string::npos)
        << log.Text();
}

}  // namespace
