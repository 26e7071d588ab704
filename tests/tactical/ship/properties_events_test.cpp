// A ship's script properties read and written by name, its own variables under other names, refused
// names; the events it raises to the mission script: selection, script areas, docking arrival and
// entry, and the detection changes.
#include <cstring>
#include <string>
#include <utility>

#include "../fake_session.h"
#include "../tactical_fixture.h"
#include "engine/ship/shield_grid.h"
#include "script/core/script.h"
#include "script/core/vobject.h"
#include "script/script_fixture.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/scene/tarea.h"

namespace {

// Both ships are class 1. Own belongs to race 0, which the constructor also makes the player's
// race, and Other belongs to race 2. The selection and detection tests depend on that split
// between own side and enemy.
class TacShipScript : public TacticalTest {
protected:
    TacShipScript()
    {
        U->Scanning = ScanningDef{};
        Scene->PlayerRaceIndex = 0;
        Own = ModelessShip(NewUShip(1, 0, true));
        Other = ModelessShip(NewUShip(1, 2));
        // Ships made later inside a test do not pass through this loop, so a test that needs one
        // of these flags sets it itself, as the targeting test does for its third ship.
        for (TShip* s : {Own, Other})
            s->CanBeSelected = s->CanBeTargeted = 1;
    }

    float Get(TShip* s, const char* name)
    {
        // EXPECT_TRUE does not stop the test, so a failed read still returns a value. This
        // sentinel makes the comparison that follows fail with a recognisable number.
        float v = -12345.0f;
        EXPECT_TRUE(s->GetVar(name, v)) << name;
        return v;
    }

    TShip* Own = nullptr;
    TShip* Other = nullptr;
};

TEST_F(TacShipScript, PropertiesReadAndWrittenByNameWithoutRegardToCase)
{
    const float hpMax = Own->Class()->HPmax;
    ASSERT_GT(hpMax, 0.0f);
    // "Damage" is a percentage of the class's HPmax, while "HP" is what remains after HullDamage.
    // With an HPmax of 200, writing Damage 50 stores a HullDamage of 100 and hp reads 100; writing
    // HP 190 stores a HullDamage of 10.
    Own->SetVar("Damage", 50.0f);
    EXPECT_FLOAT_EQ(Own->UShipPtr->HullDamage, hpMax * 0.5f);
    EXPECT_FLOAT_EQ(Get(Own, "hp"), hpMax * 0.5f) << "\"HP\" and \"hp\" are one property";
    Own->SetVar("HP", hpMax - 10.0f);
    EXPECT_FLOAT_EQ(Own->UShipPtr->HullDamage, 10.0f);
    EXPECT_EQ(Get(Own, "hpmax"), hpMax);

    // Set and read differ only where the property limits its range: transportrace turns -1 into 0
    // and 70 into 64. The other two rows must come back unchanged.
    struct Case {
        const char* name;
        float set, read;
    } cases[] = {
        {"transportrace", -1.0f, 0.0f},
        {"transportrace", 70.0f, 64.0f},
        {"security", 0.25f, 0.25f},
        {"commandbehaviour", 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        Own->SetVar(c.name, c.set);
        EXPECT_EQ(Get(Own, c.name), c.read) << c.name << " " << c.set;
    }
    EXPECT_EQ(Get(Own, "race"), 0.0f);
    EXPECT_EQ(Get(Own, "class"), 1.0f);
    EXPECT_EQ(Get(Own, "reservelevel"), 0.0f) << "no reserve capacity";
    EXPECT_EQ(Get(Own, "shieldlevel"), 0.0f) << "the shield is collapsed";
    // Objects travel through the float interface as identifier values, so the property is compared
    // with the identifier of the UShip and not with a pointer.
    EXPECT_EQ(Get(Own, "uobject"), cScriptObject::IdValue(Own->UShipPtr));

    // Composite values are new typed values.
    Own->SetPosition({1, 2, 3}, {});
    // FromValue turns the number back into an object and Cast checks its type. The null check has
    // to pass before the static_cast below may be used.
    auto* pos = VObject::Cast(cScriptObject::FromValue(Get(Own, "position")), VTypeVector);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(static_cast<VVector*>(pos)->V, (Vec3{1, 2, 3}));
    auto* name = new VString("Kestrel Nine");
    Own->SetVar("name", cScriptObject::IdValue(name));
    EXPECT_STREQ(Own->UShipPtr->Name(), "Kestrel Nine");
    Own->SetVar("name", 0.0f);
    EXPECT_STREQ(Own->UShipPtr->Name(), "Kestrel Nine") << "not a string: nothing changes";
    EXPECT_FALSE(Own->SetName(std::string(51, 'x').c_str())) << "longer than the message holds";
    EXPECT_TRUE(Own->SetName(std::string(50, 'y').c_str()));

    // "closing" reads the first order only.
    Own->State.ClosingCount = 2;
    // Mode 2 is what reads as closing. It sits in the second slot here and must not count; once
    // the first slot gets it, "closing" turns to 1 and the ship and range are read from that same
    // slot.
    Own->State.Closings[0].Mode = 3;
    Own->State.Closings[1].Mode = 2;
    EXPECT_EQ(Get(Own, "closing"), 0.0f);
    Own->State.Closings[0].Mode = 2;
    Own->State.Closings[0].Ship = Other;
    Own->State.Closings[0].Range = 4;
    EXPECT_EQ(Get(Own, "closing"), 1.0f);
    EXPECT_EQ(Get(Own, "closedship"), cScriptObject::IdValue(Other));
    EXPECT_EQ(Get(Own, "closedrange"), 4.0f);
}

// The bounding box, the fort's cover, the AI's orders and the owning player.
TEST_F(TacShipScript, BoxFortDirectionAndPlayerProperties)
{
    Own->BoxMin = {-1.0f, -2.0f, -3.0f};
    Own->BoxMax = {4.0f, 5.0f, 6.0f};
    // The second name is written in mixed case on purpose, so the loop also covers the case-blind
    // lookup for properties that return a vector.
    for (const auto& [name, corner] : {std::pair{"boxmin", Own->BoxMin}, std::pair{"BoxMax", Own->BoxMax}}) {
        auto* v = VObject::Cast(cScriptObject::FromValue(Get(Own, name)), VTypeVector);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(static_cast<VVector*>(v)->V, corner) << name;
    }

    // Cover by a fort: the centre distance the scene keeps against the fort's shield radius.
    TShip* fort = ModelessShip(NewUShip(1, 0));
    auto* grid = new SShieldGrid();
    fort->ShieldGrid = grid;
    grid->ShieldRadius = 500.0f;
    // These indices choose the cells of Scene->Distance that the property reads. The loop fills
    // both [3][4] and [4][3], so the result does not depend on which ship comes first in the
    // lookup.
    Own->AIUnitIndex = 3;
    fort->AIUnitIndex = 4;
    // Two conditions must hold: an enclosing ship is set, and the distance is no more than its
    // shield radius. A distance of 100 without a fort gives 0; with the radius at 500, a distance
    // of 500 still counts and 501 does not.
    struct Cover {
        const char* what;
        TShip* enclosing;
        float distance;
        float expected;
    } cover[] = {
        {"no fort", nullptr, 100.0f, 0.0f},
        {"well inside", fort, 300.0f, 1.0f},
        {"on the edge", fort, 500.0f, 1.0f},
        {"beyond", fort, 501.0f, 0.0f},
    };
    for (const Cover& c : cover) {
        Own->EnclosingShieldShip = c.enclosing;
        Scene->Distance[3][4] = Scene->Distance[4][3] = c.distance;
        EXPECT_EQ(Get(Own, "fullyunderfort"), c.expected) << c.what;
    }
    // The grid belongs to this test. Both links are cleared before the delete, so neither ship can
    // reach the freed grid during teardown.
    Own->EnclosingShieldShip = nullptr;
    fort->ShieldGrid = nullptr;
    delete grid;

    // The AI's orders give the ship a direction.
    EXPECT_EQ(Get(Own, "hasdirection"), 0.0f) << "no AI unit";
    Own->SetBehaviour(0);
    // From here on the scene hands out the index, replacing the 3 written by hand for the distance
    // table. The race AI is set up before Init, which is given Scene->RaceAI[0].
    Own->AIUnitIndex = Scene->TakeAIUnitIndex();
    RaceAI(0, RelationHostile);
    auto* unit = new TAIUnit();
    unit->Init(Scene->RaceAI[0], Own);
    ASSERT_NE(Own->AIUnit, nullptr);
    ASSERT_NE(Own->AIUnit->DecisionMaker, nullptr);
    TAIDecisionMaker& d = *Own->AIUnit->DecisionMaker;
    struct Direction {
        const char* what;
        // A lambda without captures converts to a plain function pointer, so each row can set a
        // single field of the decision maker.
        void (*set)(TAIDecisionMaker&, TShip*);
        float expected;
    } directions[] = {
        {"nothing", [](TAIDecisionMaker&, TShip*) {}, 0.0f},
        {"a move", [](TAIDecisionMaker& m, TShip*) { m.Command.MoveActive = 1; }, 1.0f},
        {"fire", [](TAIDecisionMaker& m, TShip*) { m.Command.FireActive = 1; }, 1.0f},
        {"guard", [](TAIDecisionMaker& m, TShip*) { m.Command.GuardActive = 1; }, 1.0f},
        {"a territory", [](TAIDecisionMaker& m, TShip* o) { m.Territory.Center = o; }, 1.0f},
    };
    for (const Direction& c : directions) {
        // Every row starts with all orders cleared, so a reading of 1 can come only from the field
        // that row sets.
        d.Command.MoveActive = d.Command.FireActive = d.Command.GuardActive = 0;
        d.Territory.Center = nullptr;
        c.set(d, Other);
        EXPECT_EQ(Get(Own, "hasdirection"), c.expected) << c.what;
    }
    d.Territory.Center = nullptr;

    // The owning player, by the identifier in the value's bits, on a server only.
    FakePlayer player{77, 1, 0, -1};  // a team of its own, no race slot
    // SetVar takes a float, but the player's identifier is carried in its bits. A numeric
    // conversion would not do: 77.0f has the bits 0x429A0000, not 77. The value 0.0f has all bits
    // clear, so it stands for identifier 0, which unbinds the player below.
    auto bits = [](uint32_t id) {
        float v;
        std::memcpy(&v, &id, sizeof v);
        return v;
    };
    {
        // The block ends the client session before the server session is created, so the two never
        // exist together.
        FakeSession client(false);
        client.Players.push_back(&player);
        Other->SetVar("player", bits(77));
        EXPECT_EQ(Other->NetPlayer, nullptr) << "a client binds nothing";
    }
    FakeSession server(true);
    server.Players.push_back(&player);
    Other->SetVar("player", bits(77));
    EXPECT_EQ(Other->NetPlayer, FakeSession::Record(player));
    Other->SetVar("player", bits(78));
    EXPECT_EQ(Other->NetPlayer, FakeSession::Record(player)) << "no such player: nothing changes";
    Other->SetVar("player", 0.0f);
    EXPECT_EQ(Other->NetPlayer, nullptr);
}

TEST_F(TacShipScript, OtherNamesAreOwnVariablesAndBadNamesAreRefused)
{
    // A name that matches no property is stored as a variable of the ship, and GetVar then finds
    // it and returns true.
    Own->SetVar("myCounter", 7.0f);
    EXPECT_EQ(Get(Own, "myCounter"), 7.0f);
    Own->SetVar("radius", 99.0f);  // read only: becomes a variable, the ship is unchanged
    // The built-in property wins over the variable of the same name, so the stored 99 does not
    // hide the real radius.
    EXPECT_EQ(Get(Own, "radius"), Own->Radius());

    // The capture has to exist before the refused calls. The search at the end proves that a
    // refusal was logged, but not which of the three calls logged it.
    LogCapture log("tac_ship_bad_names");
    float v = 5.0f;
    EXPECT_FALSE(Own->GetVar("", v));
    EXPECT_FALSE(Own->GetVar(std::string(200, 'a').c_str(), v));
    Own->SetVar(std::string(200, 'b').c_str(), 1.0f);
    EXPECT_NE(log.Text().find("property name"), std::string::npos);
}

TEST_F(TacShipScript, SelectingAndTargetingThroughTheSelectedProperty)
{
    Own->SetVar("selected", 1.0f);
    EXPECT_EQ(Own->Selected, 1);
    EXPECT_EQ(Scene->Selection.Count, 1);
    // The same property acts differently by side: a ship of the player's race joins the scene's
    // selection, while an enemy is stored as the scene's target.
    Other->SetVar("selected", 1.0f);
    EXPECT_EQ(Scene->TargetShip, Other) << "an enemy becomes the HUD target";
    TShip* third = ModelessShip(NewUShip(1, 2));
    third->CanBeTargeted = 1;
    // The third ship can be targeted too, so the only thing that sets it apart from Other is that
    // it is not the current target. Clearing must compare the ship before it drops the target.
    third->SetVar("selected", 0.0f);
    EXPECT_EQ(Scene->TargetShip, Other) << "clearing another ship leaves the target";
    Other->SetVar("selected", 0.0f);
    EXPECT_EQ(Scene->TargetShip, nullptr);
}

// Adds a mission script that turns events into numbers. Its rules write to the variables under the
// letter U, some counting how often an event came and others keeping the area, race or location it
// carried. A test calls a ship or scene method and then reads the result with Vars.GetVal.
class TacShipEvents : public TacShipScript {
protected:
    TacShipEvents()
    {
        Vars.PushScope();
        Mission = script_test::ReadScript(Chain, R"S(
Rule Event Selected Action "U.selected := U.selected + 1" END
Rule Event Deselected Action "U.deselected := U.deselected + 1" END
Rule Event AreaEntered Action "U.entered := U.entered + 1; U.area := E.area" END
Rule Event AreaLeft Action "U.left := U.left + 1" END
Rule Event Arriving Action "U.arriving := E.location" END
Rule Event Docked Action "U.docked := E.location" END
Rule Event Breached Action "U.breached := E.location" END
Rule Event Launched Action "U.launched := E.location" END
Rule Event Detected Action "U.detected := U.detected + 1; U.race := E.race" END
Rule Event Undetected Action "U.undetected := U.undetected + 1" END
)S");
        // The script is attached to its owner before it becomes the active mission script, so no
        // event can reach it unattached.
        Mission->Attach(&Owner);
        ActiveMissionScript = Mission.get();
        Scene->ScriptEvents = 1;
        // Selection events depend on this switch; the selection test turns it off to show that the
        // ship is still selected but the script hears nothing.
        Scene->GUIEnable[2] = 1;
    }
    ~TacShipEvents() override
    {
        // Mission is destroyed only after this body has run. The global is a plain pointer, so it
        // must be cleared here or it would outlive the script it points to. The scope pushed in
        // the constructor is popped here to keep the two balanced.
        ActiveMissionScript = nullptr;
        Vars.PopScope();
    }

    ScriptArgs Vars{'U'};
    ScriptArgs Owner;
    // Declared last, so it is destroyed first, while the owner it was attached to still exists.
    std::unique_ptr<cScript> Mission;
};

TEST_F(TacShipEvents, SelectionRaisesOnlyOnChanges)
{
    // Each call is made twice: the first changes the state and the second repeats it. Both
    // counters must therefore stand at 1, not 2.
    Own->SetSelected(true);
    Own->SetSelected(true);
    Own->SetSelected(false);
    Own->SetSelected(false);
    EXPECT_EQ(Vars.GetVal("selected"), 1.0f);
    EXPECT_EQ(Vars.GetVal("deselected"), 1.0f);
    Scene->GUIEnable[2] = 0;
    Own->SetSelected(true);
    EXPECT_EQ(Own->Selected, 1);
    EXPECT_EQ(Vars.GetVal("selected"), 1.0f) << "no event while the HUD's selection is switched off";
    {
        FakeSession net(true);  // a network game: only the local player's ships
        Other->SetSelected(true);
        EXPECT_EQ(Other->Selected, 0);
    }
}

TEST_F(TacShipEvents, AreasAreEnteredOnTheirRadiusAndLeft)
{
    Own->UShipPtr->Behaviour = 0;
    Scene->Areas[3] = new TArea(3);
    // The centre lies 100 away from the origin and the radius is also 100, so a ship at the origin
    // is exactly on the edge, which counts as inside.
    Scene->Areas[3]->SetPoint({0, 0, 100}, 100.0f);
    Own->SetPosition({0, 0, 0}, {});
    Own->UpdateAreas();
    EXPECT_EQ(Own->Areas[3], 1) << "exactly on the radius is inside";
    EXPECT_EQ(Vars.GetVal("entered"), 1.0f);
    EXPECT_EQ(Vars.GetVal("area"), 3.0f);
    Own->UpdateAreas();
    EXPECT_EQ(Vars.GetVal("entered"), 1.0f) << "no change, no event";
    Own->LongRangeProgress = 1.0f;
    // The ship is now 600 from the centre, far outside the radius of 100, yet the flag holds while
    // LongRangeProgress is set. Once that is back to 0, the next update clears the flag and raises
    // the event without any further move.
    Own->SetPosition({0, 0, -500}, {});
    Own->UpdateAreas();
    EXPECT_EQ(Own->Areas[3], 1) << "in long-range movement the flags stay";
    Own->LongRangeProgress = 0.0f;
    Own->UpdateAreas();
    EXPECT_EQ(Own->Areas[3], 0);
    EXPECT_EQ(Vars.GetVal("left"), 1.0f);
}

// The stages run in order: 2 on the way to the outer point, 3 at the outer point and then inwards,
// 4 docked, 5 launching, 0 free. Each call to UpdateDockingStage handles one step, and here it
// returns true only when the launch is complete. Moving is cleared by hand to stand for a finished
// move.
TEST_F(TacShipEvents, DockingStagesWaitForTheMovesAndTheOpenGuide)
{
    TShip* carrier = ModelessShip(NewUShip(1, 0));
    // The first position is the inner point and the second the outer one, as the move targets
    // checked further down show.
    ASSERT_NE(carrier->AddAttachPoint(GuideDock, {0, 0, 10}, {0, 0, 100}), nullptr);
    const double id = cScriptObject::IdValue(carrier);
    Own->State.DockTarget = carrier;
    Own->State.DockGuide = 0;
    // A docking links both sides: the ship names its target and guide, and the guide names the
    // ship. The test writes both links itself because it starts in the middle of the approach.
    carrier->Guides[0].Ship = Own;
    Own->State.Docking = 2;
    Own->MvPos.Moving = true;
    EXPECT_FALSE(Own->UpdateDockingStage()) << "the move to the outer point carries the ship";
    EXPECT_EQ(Own->State.Docking, 2);
    Own->MvPos.Moving = false;
    EXPECT_FALSE(Own->UpdateDockingStage());
    EXPECT_EQ(Own->State.Docking, 3);
    EXPECT_EQ(Own->State.DockOpen, 0);
    EXPECT_EQ(Vars.GetVal("arriving"), id);

    // At the outer point the ship waits for the guide; a guide without doors opens with the doors step.
    EXPECT_FALSE(Own->UpdateDockingStage());
    EXPECT_EQ(Own->State.DockOpen, 0) << "closed guide";
    // The guide has no name or link, so it opens even though the combat argument is false. Only
    // after this call can the ship's next update set DockOpen and start the move inwards.
    carrier->UpdateDockDoors(false);
    EXPECT_EQ(carrier->Guides[0].Open, 1);
    EXPECT_FALSE(Own->UpdateDockingStage());
    EXPECT_EQ(Own->State.DockOpen, 1);
    EXPECT_EQ(Own->MvPos.TargetPos, (Vec3{0, 0, 10})) << "on to the inner point";
    Own->MvPos.Moving = false;
    EXPECT_FALSE(Own->UpdateDockingStage());
    EXPECT_EQ(Own->State.Docking, 4);
    EXPECT_EQ(Vars.GetVal("docked"), id);

    // The launch: out through the guide to the outer point, where the ship is free and steers again.
    ASSERT_TRUE(Own->BeginDockOut(carrier, nullptr));
    EXPECT_EQ(Own->State.Docking, 5);
    // The first update of stage 5 starts the move to the outer point, and the second finds it
    // still running. The one after the move ends frees both sides, clearing the ship's target and
    // the guide's ship.
    EXPECT_FALSE(Own->UpdateDockingStage());
    EXPECT_EQ(Own->MvPos.TargetPos, (Vec3{0, 0, 100}));
    EXPECT_FALSE(Own->UpdateDockingStage()) << "still moving out";
    Own->MvPos.Moving = false;
    EXPECT_TRUE(Own->UpdateDockingStage());
    EXPECT_EQ(Own->State.Docking, 0);
    EXPECT_EQ(Own->State.DockTarget, nullptr);
    EXPECT_EQ(carrier->Guides[0].Ship, nullptr);
    EXPECT_EQ(Vars.GetVal("launched"), id);

    // A guide index beyond the target's guides is left alone.
    TShip* stray = ModelessShip(NewUShip(1, 0));
    stray->State.DockTarget = carrier;
    // The carrier has a single guide, at index 0. Both the stage update and a direct call to
    // OnDocked must leave the stage at 2 when the index has no guide behind it.
    stray->State.DockGuide = 7;
    stray->State.Docking = 2;
    EXPECT_FALSE(stray->UpdateDockingStage());
    stray->OnDocked();
    EXPECT_EQ(stray->State.Docking, 2);
}

TEST_F(TacShipEvents, ABreachIsMarkedNearTheInnerPointAndAClientOnlyRidesTheMoves)
{
    TShip* target = ModelessShip(NewUShip(1, 2));
    ASSERT_NE(target->AddAttachPoint(GuideBreach, {0, 0, 0}, {0, 0, 2000}), nullptr);
    target->Guides[0].Ship = Own;
    target->UpdateDockDoors(true);
    Own->State.DockTarget = target;
    Own->State.DockGuide = 0;
    Own->State.Docking = 3;
    // The state is placed directly in the inward move, with the guide open and Moving set, so that
    // only the distance to the inner point varies between the cases.
    Own->State.DockOpen = 1;
    Own->MvPos.Moving = true;
    const float r = Own->Radius();
    // The limit is the ship's own radius, inclusive: 1.01 times the radius leaves the guide
    // unmarked, exactly the radius marks it. The inner point is the origin, so the z position is
    // the distance itself.
    struct Case {
        float distance;
        int32_t breached;
    } cases[] = {{r * 3.0f, 0}, {r * 1.01f, 0}, {r, 1}, {r * 0.5f, 1}};
    for (const Case& c : cases) {
        // The mark is reset for every case; otherwise the last case would pass on the mark left by
        // the one before it.
        target->Guides[0].Breached = 0;
        Own->MvPos.Pos = {0, 0, c.distance};
        EXPECT_FALSE(Own->UpdateDockingStage());
        EXPECT_EQ(target->Guides[0].Breached, c.breached) << c.distance;
    }
    // Arrival at a breach guide leads to stage 4 like any docking, but raises Breached, with the
    // entered ship as its location.
    Own->MvPos.Moving = false;
    Own->UpdateDockingStage();
    EXPECT_EQ(Own->State.Docking, 4);
    EXPECT_EQ(Vars.GetVal("breached"), cScriptObject::IdValue(target));

    FakeSession client(false);
    // With the move finished, the same state went from 2 to 3 in the docking test above. On a
    // client it has to stay at 2.
    Own->State.Docking = 2;
    EXPECT_FALSE(Own->UpdateDockingStage());
    EXPECT_EQ(Own->State.Docking, 2) << "the stage change reaches a client as a message";
}

TEST_F(TacShipEvents, DockDoorsOpenForAnOccupiedDockInCombatOnly)
{
    // Two guides of one numbered dock (the second linked to the first) and one without doors.
    TShip* carrier = ModelessShip(NewUShip(1, 0));
    ShipGuide* named = carrier->AddAttachPoint(GuideDock, {0, 0, 10}, {0, 0, 100});
    ShipGuide* linked = carrier->AddAttachPoint(GuideDock, {5, 0, 10}, {5, 0, 100});
    ShipGuide* bare = carrier->AddAttachPoint(GuideDock, {9, 0, 10}, {9, 0, 100});
    ASSERT_TRUE(named && linked && bare);
    // Only the first guide carries the dock's name; the second belongs to the dock through its
    // Link, and the third has neither.
    std::strcpy(named->Name, "dock1");
    linked->Link = named;
    // The rows build on each other and must keep their order: the third expects 1 only because the
    // second opened the doors. A ship at the linked guide opens the named one as well, since the
    // guides of a dock share one state.
    struct Case {
        const char* what;
        bool combat;
        TShip* atLinked;
        int32_t open;
    } cases[] = {
        {"free dock in combat", true, nullptr, 0},
        {"linked guide taken", true, Own, 1},
        {"out of combat the doors keep their state", false, nullptr, 1},
        {"freed in combat", true, nullptr, 0},
    };
    for (const Case& c : cases) {
        linked->Ship = c.atLinked;
        carrier->UpdateDockDoors(c.combat);
        EXPECT_EQ(named->Open, c.open) << c.what;
        EXPECT_EQ(linked->Open, c.open) << c.what;
        EXPECT_EQ(bare->Open, 1) << c.what;
    }
}

TEST_F(TacShipEvents, DetectionChangesReachTheMissionScript)
{
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    U->Scanning.Period = 1.0f;
    U->Scanning.DetectBase = 5.0f;
    U->Scanning.DetectRange = 1000.0f;
    Scene->ScanEnabled = 1;
    for (TShip* s : {Own, Other})
        s->CanDetect = s->CanBeDetected = 1;
    Own->UShipPtr->DetectBase = Other->UShipPtr->DetectBase = 1.0f;
    // Own and Other are each seen by the opposite race, which makes two Detected events.
    Scene->UpdateDetection();
    EXPECT_EQ(Vars.GetVal("detected"), 2.0f) << "each race detects the other's ship";
    Other->WorldPos = {0, 0, 1e6f};
    Own->CanDetect = 0;
    Scene->UpdateDetection();
    // The distance separates the ships both ways, so Own may be lost to race 2 in the same update.
    // The count is therefore only a lower bound, and the flag below checks the change that
    // matters, Other lost to race 0.
    EXPECT_GE(Vars.GetVal("undetected"), 1.0f);
    EXPECT_EQ(Other->Detected[0], 0);
}

}  // namespace
