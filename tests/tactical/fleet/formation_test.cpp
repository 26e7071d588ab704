// Formations: colour slots, forming (who leads, who is dropped, the shape and the slots), the start of a
// jump, arranging by a transit order, the script view, and the TFORMATION block with its input errors.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/sound/sound_table.h"
#include "tactical/fleet/formation_fixture.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgate.h"
#include "tactical/fleet/transit_order.h"
#include "universe/definitions/rule_records.h"
#include "universe/definitions/ship_class_jump.h"

namespace {

using TacFormation = FormationTest;

// Makes a formation and hands back the bare pointer, even when the attach fails, because EXPECT
// does not stop the test. A test may delete it, let Update delete it once it has run out of
// members, or leave it in the scene's list.
TFormation* Attached(TScene* scene)
{
    auto* f = new TFormation();
    EXPECT_TRUE(f->Attach(scene));
    return f;
}

TEST_F(TacFormation, FourColourSlotsAreSharedOutAndGivenBack)
{
    std::vector<TFormation*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(Attached(Scene.get()));
    // Slots go out lowest first. With 0 to 3 taken, the fifth formation finds none free and falls
    // back to index 0 next to its owner.
    const int expected[] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(made[size_t(i)]->ColorIndex, expected[i]) << "formation " << i;
    EXPECT_EQ(Scene->Formations.Count, 5);
    delete made[2];
    EXPECT_EQ(Scene->FormationColourUsed[2], 0);
    // The fifth formation has index 0 too, so clearing the slot by index alone on deletion would
    // take the colour away from the first formation, which is still alive.
    delete made[4];
    EXPECT_EQ(Scene->FormationColourUsed[0], 1) << "the fifth shared slot 0 without owning it";
    TFormation* again = Attached(Scene.get());
    EXPECT_EQ(again->ColorIndex, 2) << "the freed slot is taken again";
    // Five made, two deleted and one more attached leave 4.
    EXPECT_EQ(Scene->Formations.Count, 4);
}

TEST_F(TacFormation, AMemberWithoutAnAIUnitIsDroppedAndTheEmptyFormationGoes)
{
    // The last argument, false, makes the ship without an AI unit. Adding such a ship still works;
    // only Form sorts it out.
    TShip* lone = Ship(0, 100.0f, {}, false);
    TFormation* f = Attached(Scene.get());
    f->AddShip(lone);
    EXPECT_EQ(lone->Formation, f);
    f->Form(false);
    EXPECT_EQ(lone->Formation, nullptr);
    EXPECT_EQ(f->ShipCount, 0);
    EXPECT_EQ(f->Leader, nullptr);
    // Form empties the formation but leaves the object alive, which is why its fields could be
    // read above. Update is what deletes it, so f must not be touched after this call.
    f->Update(0.0f);
    EXPECT_EQ(Scene->Formations.Count, 0) << "the empty formation deleted itself";
}

// Runs one set of four ships through five wishes for leader and maneuver. Each round builds its
// own ships and formation and removes them at the end, so nothing carries over into the next case.
TEST_F(TacFormation, FormingChoosesTheLeaderAndGivesTheShape)
{
    ASSERT_TRUE(Loaded);
    struct Case {
        const char* What;
        int ForLeader;  // index, -1 for none
        int32_t ForManeuver;
        int Leader;
        int32_t Maneuver;
        bool Shaped;  // the leader leads an AI formation
    } cases[] = {
        {"the largest member without a wish", -1, 0, 1, 1, true},
        {"the wanted leader", 2, 0, 2, 1, true},
        {"maneuver 3 without a device is dropped for the default", -1, 3, 1, 1, true},
        {"a maneuver without a shape gives no orders", -1, 7, 1, 7, false},
        {"the arrowhead", -1, 2, 1, 2, true},
    };
    for (const Case& c : cases) {
        // The radii are 120, 300, 200 and 90, so index 1 leads when nobody is asked for. The
        // fourth ship is of race 2, which separates being a member from following the leader.
        std::vector<TShip*> ships = {Ship(0, 120.0f, {0, 0, 0}), Ship(0, 300.0f, {0, 0, 1000}),
                                     Ship(0, 200.0f, {0, 0, 2000}), Ship(2, 90.0f, {0, 0, 3000})};
        TFormation* f = Attached(Scene.get());
        for (TShip* s : ships)
            f->AddShip(s);
        // These wishes have to be set before Form, which reads them to pick the leader and the
        // maneuver.
        f->ForLeader = c.ForLeader < 0 ? nullptr : ships[size_t(c.ForLeader)];
        f->ForManeuver = c.ForManeuver;
        f->Form(false);
        ASSERT_EQ(f->Leader, ships[size_t(c.Leader)]) << c.What;
        const TAIDecisionMaker* lead = f->Leader->AIUnit->DecisionMaker.get();
        if (c.ForManeuver == 3) {
            // Maneuver 3 has no device among the members: it is dropped for the default one.
            EXPECT_EQ(f->ForManeuver, 0) << c.What;
        }
        EXPECT_EQ(f->Maneuver, c.Maneuver) << c.What;
        EXPECT_EQ(lead->FormLeader != 0, c.Shaped) << c.What;
        EXPECT_EQ(lead->FormationID, TheUniverse->Maneuvers[c.Maneuver].FormShape) << c.What;
        // The members of the leader's race follow, larger ships in the first slots; the Korrath ship
        // is a member without following.
        int followers = 0;
        // Counts who should follow: race 0 has three ships, so a forming maneuver gives 2
        // followers. With maneuver 7 the count stays 0, and the leader's FollowerCount must then
        // be 0 as well.
        for (TShip* s : ships)
            if (c.Shaped && s != f->Leader && s->RaceIndex() == 0) {
                EXPECT_EQ(s->AIUnit->DecisionMaker->LeaderUnit, f->Leader->AIUnit) << c.What;
                ++followers;
            }
        EXPECT_EQ(lead->FollowerCount, followers) << c.What;
        EXPECT_EQ(ships[3]->AIUnit->DecisionMaker->LeaderUnit, nullptr) << c.What;
        // Neighbours are compared, so the bound i + 1 keeps the second index inside the list. With
        // ship 1 leading the radii run 200, 120; with ship 2 leading they run 300, 120.
        for (int i = 0; i + 1 < lead->FollowerCount; ++i)
            EXPECT_GE(lead->Followers[i]->Ship->Radius(), lead->Followers[i + 1]->Ship->Radius()) << c.What;
        // The ship of the other race is checked here too: it does not follow the leader but still
        // takes the formation's maneuver. With maneuver 7 the members' own maneuver stays 0.
        for (TShip* s : ships)
            EXPECT_EQ(s->State.Maneuver, c.Shaped ? c.Maneuver : 0) << c.What << ": members take a maneuver that forms";
        // The formation goes before its ships, so that the loop below can see on live ships that
        // its deletion cleared their links and broke up the AI formation.
        delete f;
        for (TShip* s : ships) {
            EXPECT_EQ(s->Formation, nullptr) << c.What;
            EXPECT_FALSE(s->AIUnit->DecisionMaker->LeadsFormation()) << c.What << ": the AI formation is gone too";
            Scene->DeleteShip(s);
        }
    }
}

// Checks slot positions by number. The slot unit comes from the leader's radius, not the
// follower's, so wings of radius 50 and 40 stand equally far out.
TEST_F(TacFormation, WingsTakeTheirSlotsBesideTheLeader)
{
    ASSERT_TRUE(Loaded);
    TShip* leader = Ship(0, 100.0f, {1000.0f, 0.0f, 0.0f});
    TShip* big = Ship(0, 50.0f, {0.0f, 0.0f, 5000.0f});
    TShip* small = Ship(0, 40.0f, {0.0f, 0.0f, -5000.0f});
    TFormation* f = Attached(Scene.get());
    // The small ship is added first and still ends up in the second slot, which shows that size
    // and not the order of adding decides.
    for (TShip* s : {small, leader, big})
        f->AddShip(s);
    f->ForManeuver = 1;  // line abreast: (-1, 0, 0), (1, 0, 0), ...
    f->Form(false);
    ASSERT_EQ(f->Leader, leader);
    f->PutWings(false);
    // 2.4 times the leader's radius of 100 is 240, so the big ship belongs at x = 1000 - 240 = 760
    // and the small one at 1240. Their starting places 5000 away along z must be gone.
    const float unit = 2.4f * 100.0f;
    struct Case {
        TShip* Ship;
        Vec3 At;
    } cases[] = {{big, {1000.0f - unit, 0.0f, 0.0f}}, {small, {1000.0f + unit, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        const Vec3 at = c.Ship->Position();
        EXPECT_NEAR(at.x, c.At.x, 0.01f);
        EXPECT_NEAR(at.y, c.At.y, 0.01f);
        EXPECT_NEAR(at.z, c.At.z, 0.01f);
    }
    // The compact placement of a transit order pulls the slots in and behind.
    const Vec3 compact = big->AIUnit->SlotPosition(3);
    // 0.7 of 240 is 168, so the compact slot lies at x = 832 instead of 760.
    EXPECT_NEAR(compact.x, 1000.0f - 0.7f * unit, 0.01f);
    float value = 0.0f;
    // A ship's GetProperty takes the value first and the name second, the reverse of the
    // formation's own GetProperty. Objects are answered as the number that IdValue makes of them,
    // flags as 1.
    EXPECT_TRUE(big->GetProperty(value, "formleader"));
    EXPECT_EQ(value, cScriptObject::IdValue(leader));
    EXPECT_TRUE(leader->GetProperty(value, "isformleader"));
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(big->GetProperty(value, "formedinto"));
    EXPECT_EQ(value, cScriptObject::IdValue(f));
    EXPECT_TRUE(big->GetProperty(value, "maneuver"));
    EXPECT_EQ(value, 1.0f);
}

// Walks through the start of a jump: waiting for places, handing out start times, letting them run
// down, forming, and falling back to the beginning. In each round the members update first and the
// formation after them, so that it decides on their latest state.
TEST_F(TacFormation, ReadyMembersGetTheirStartTimesAndTheFormationForms)
{
    ASSERT_TRUE(Loaded);
    SeedRandom(7);
    std::vector<TShip*> ships = {Ship(0, 200.0f), Ship(0, 100.0f, {500, 0, 0}), Ship(0, 100.0f, {-500, 0, 0})};
    TFormation* f = Attached(Scene.get());
    for (TShip* s : ships)
        f->AddShip(s);
    f->Form(false);
    // The start is decided on an energy tick, and no scene update runs here to raise one, so the
    // test sets the flag by hand.
    Scene->EnergyTick = 1;
    // One member out of place is enough to hold back the whole formation.
    ships[1]->State.Formed = 0;
    for (TShip* s : ships)
        s->UpdateFormationJump(0.0f);
    f->Update(0.0f);
    EXPECT_FALSE(f->Started) << "a member out of place holds the start";
    for (TShip* s : ships) {
        s->State.Formed = 1;
        s->UpdateFormationJump(0.0f);
    }
    f->Update(0.0f);
    ASSERT_TRUE(f->Started);
    EXPECT_EQ(f->NumStartShips, 3);
    // The first member starts without delay, and the others draw a time from 0.3 to 1.0 seconds.
    // The checks are ranges, so they do not depend on the exact random numbers.
    EXPECT_EQ(ships[0]->FormTime, 0.0f);
    for (size_t i = 1; i < ships.size(); ++i) {
        EXPECT_EQ(ships[i]->FormStartIndex, int32_t(i));
        EXPECT_GE(ships[i]->FormTime, 0.3f);
        EXPECT_LE(ships[i]->FormTime, 1.0f);
    }
    EXPECT_FALSE(f->Formed) << "not formed while start times run";
    // One second is the longest start time that can be drawn, so a single step of 1.0 runs each of
    // them out.
    for (TShip* s : ships)
        s->UpdateFormationJump(1.0f);
    f->Update(0.0f);
    EXPECT_TRUE(f->Formed);
    ships[2]->State.Formed = 0;
    ships[2]->UpdateFormationJump(0.0f);
    f->Update(0.0f);
    EXPECT_FALSE(f->Formed);
    EXPECT_FALSE(f->Started) << "a member that falls out of place starts it all again";
}

// A member is in place by its own distance from its slot, as its AI measured it, not by the point its
// flight path runs to: a ship that lags behind while that point hovers at the slot is out of place, so
// the formation does not form and break on every other energy tick.
TEST_F(TacFormation, AMemberIsInPlaceByItsOwnDistanceFromItsSlot)
{
    ASSERT_TRUE(Loaded);
    TShip* leader = Ship(0, 100.0f);
    TShip* member = Ship(0, 50.0f, {0.0f, 0.0f, -3000.0f});
    TFormation* f = Attached(Scene.get());
    for (TShip* s : {leader, member}) {
        f->AddShip(s);
        // Without this update the ships may have no EngineDevice yet, and the member would not
        // steer; the assertion further down guards that condition.
        s->UpdateEnergyAndEngine();
    }
    f->ForManeuver = 1;
    f->Form(false);
    ASSERT_EQ(f->Leader, leader);
    TAIDecisionMaker* d = member->AIUnit->DecisionMaker.get();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->LeaderUnit, leader->AIUnit);
    ASSERT_NE(member->EngineDevice, nullptr) << "the member steers only with an engine";
    Scene->EnergyTick = 1;
    // The limit is twice the member's radius of 50, and it is strict: 99 is in place, exactly 100
    // is not. The values go in and out again so that a flag left over from the round before would
    // be noticed.
    const struct {
        float Distance;
        uint8_t Formed;
    } cases[] = {{10000.0f, 0}, {99.0f, 1}, {100.0f, 0}, {20.0f, 1}};
    for (const auto& c : cases) {
        d->PositionDistance = c.Distance;
        // The flight path's point is put right on the slot in each round. A check that measured
        // from this point would call the member in place even at a distance of 10000.
        member->AttPos.Position = member->AIUnit->SlotPosition(0);
        member->Update();
        EXPECT_EQ(member->State.Formed, c.Formed) << "distance " << c.Distance << ", twice the radius 100";
    }
    // The leader of a formation bound for a gate is there when the ship itself is, not its flight
    // path's point.
    TGate* gate = MakeTemporaryGate(Scene.get(), GateKind::Arrival, {0.0f, 0.0f, 5000.0f}, {0.0f, 0.0f, 1.0f});
    ASSERT_NE(gate, nullptr);
    f->Gate = gate;
    // The leader's place is 2000 in front of the gate: 5000 along z plus 2000 along its direction
    // gives 7000.
    const Vec3 mouth{0.0f, 0.0f, 7000.0f};
    leader->AttPos.Position = mouth;
    leader->Update();
    EXPECT_EQ(leader->State.Formed, 0) << "the leader itself is still at the origin";
    // Now the ship itself is moved, to 50 beside the spot, which shows that it need not be there
    // exactly.
    leader->SetPosition(mouth + Vec3{0.0f, 50.0f, 0.0f}, Vec3{0.0f, 0.0f, 0.0f});
    leader->Update();
    EXPECT_EQ(leader->State.Formed, 1);
    // The formation must let go of the gate before the gate is deleted, or it would keep a pointer
    // to freed memory.
    f->Gate = nullptr;
    DeleteGate(gate);
}

TEST_F(TacFormation, TheScriptSeesTheFormation)
{
    TFormation* f = Attached(Scene.get());
    struct Case {
        const char* Name;
        bool Answered;
        float Value;
    } cases[] = {{"formation", true, 1.0f}, {"maneuver", true, 0.0f}, {"leader", true, 0.0f}, {"speed", false, 0.0f}};
    for (const Case& c : cases) {
        // The start value of -5 is none of the expected answers, so a property that reports
        // success without writing a value fails the check. For an unknown name only the refusal is
        // checked.
        float value = -5.0f;
        EXPECT_EQ(f->GetProperty(c.Name, value), c.Answered) << c.Name;
        if (c.Answered) {
            EXPECT_EQ(value, c.Value) << c.Name;
        }
    }
    EXPECT_STREQ(f->Name(), "formation");
    EXPECT_STREQ(f->TypeName(), "formation");
    EXPECT_EQ(static_cast<cScriptObject*>(f)->AsFormation(), f);
}

TEST_F(TacFormation, ATransitOrderPlacesShipsByNameLeaderTypeAndClass)
{
    ASSERT_TRUE(Loaded);
    TShip* leader = Ship(0, 300.0f);
    TShip* named = Ship(0, 100.0f);
    named->SetName("Tallow");
    TShip* other = Ship(0, 100.0f);
    TFormation* f = Attached(Scene.get());
    for (TShip* s : {leader, named, other})
        f->AddShip(s);
    f->Form(false);
    ASSERT_EQ(f->Leader, leader);
    TransitOrder order;
    order.SetValid(true);
    order.SetMode(0);
    // The slots are filled against the order of the ships: class at 0, name at 1, leader at 5. The
    // unused slots 2 to 4 in between must be skipped and not end the search.
    TransitOrder::Slot byClass;
    byClass.Used = true;
    byClass.ShipClass = other->Class()->Id;
    byClass.Position = {0.0f, 0.0f, 900.0f};
    TransitOrder::Slot byName;
    byName.Used = true;
    std::snprintf(byName.Name, sizeof byName.Name, "%s", "TALLOW");
    byName.Position = {0.0f, 0.0f, 700.0f};
    TransitOrder::Slot byLeader;
    byLeader.Used = true;
    byLeader.Leader = true;
    byLeader.Position = {0.0f, 0.0f, 500.0f};
    order.SetSlot(0, byClass);
    order.SetSlot(1, byName);
    order.SetSlot(5, byLeader);
    f->Arrange(&order, false);
    EXPECT_EQ(named->Position().z, 700.0f) << "names match without regard to case";
    EXPECT_EQ(leader->Position().z, 500.0f);
    EXPECT_EQ(other->Position().z, 900.0f) << "the class slot takes the one left";
    TransitOrder none;
    // The leader is moved away from 500 first, so that a placement by the invalid order would
    // show.
    leader->SetPosition({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    f->Arrange(&none, false);
    EXPECT_EQ(leader->Position().z, 0.0f) << "an order that is not valid places nothing";
}

TEST_F(TacFormation, APlacementModeTurnsTheFormationAndANegativeOneTheOtherWay)
{
    ASSERT_TRUE(Loaded);
    TShip* leader = Ship(0, 300.0f);
    TFormation* f = Attached(Scene.get());
    f->AddShip(leader);
    f->Form(false);
    // Gives the direction the leader faces after an order of the given mode. The ship is reset and
    // the random numbers are seeded alike on each call; without that, modes 1 and -1 would turn by
    // different draws and could not be compared as opposites.
    auto facing = [&](int32_t mode) {
        leader->SetPosition({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        TransitOrder order;
        order.SetValid(true);
        order.SetMode(mode);
        SeedRandom(21);
        f->Arrange(&order, false);
        return Vec3Normalize(Vec3TransformNormal({0.0f, 0.0f, 1.0f}, leader->World));
    };
    const Vec3 ahead = facing(1);
    const Vec3 back = facing(-1);
    EXPECT_NEAR(ahead.x, -back.x, 1e-4f);
    EXPECT_NEAR(ahead.y, -back.y, 1e-4f);
    EXPECT_NEAR(ahead.z, -back.z, 1e-4f);
    // For a unit vector the y part is the sine of the pitch. The limit of 0.4 times pi is 72
    // degrees, so y may reach about 0.951 either way.
    EXPECT_LE(std::fabs(ahead.y), std::sin(0.4f * 3.1416f) + 1e-4f) << "the pitch stays within 0.8 of a half turn";
    const Vec3 still = facing(0);
    EXPECT_NEAR(still.z, 1.0f, 1e-5f) << "mode 0 places by slots only";
}

TEST_F(TacFormation, ShipsArriveThroughAGateAfterTheirDelay)
{
    ASSERT_TRUE(Loaded);
    SeedRandom(5);
    TShip* a = Ship(0, 300.0f, {0.0f, 0.0f, 0.0f});
    TShip* b = Ship(0, 100.0f, {500.0f, 0.0f, 0.0f});
    TShip* c = Ship(0, 100.0f, {-500.0f, 0.0f, 0.0f});
    // This ship stays outside the formation and stands for the race whose view of the arrivals is
    // checked at the end.
    Ship(2, 100.0f, {0.0f, 0.0f, 9000.0f}, false);
    Scene->CountShipsPerRace();
    PtrList ships;
    for (TShip* s : {a, b, c})
        ships.Add(s);
    ASSERT_TRUE(Scene->CreateFormation(ships, nullptr, 4.0f, false));
    // Only the list is emptied. The formation has its members by now, and the ships are used
    // further on.
    ships.RemoveAll();
    ASSERT_EQ(Scene->Formations.Count, 1);
    auto* f = static_cast<TFormation*>(Scene->Formations.First->Item);
    ASSERT_NE(f->OutGate, nullptr);
    EXPECT_EQ(f->Maneuver, ManeuverId::Arrive);
    ASSERT_EQ(f->Leader, a);
    const Vec3 expected = f->OutGate->Position() + f->OutGate->Direction * 2000.0f;
    EXPECT_NEAR(Vec3Distance(a->Position(), expected), 0.0f, 0.5f) << "the leader comes out in front of the gate";
    // The first energy tick hands out the start times: the first member at the delay, the others up
    // to a second later.
    Scene->EnergyTick = 1;
    for (TShip* s : {a, b, c})
        s->UpdateFormationJump(0.0f);
    f->Update(0.0f);
    ASSERT_TRUE(f->Started);
    EXPECT_EQ(a->FormTime, 4.0f);
    for (TShip* s : {b, c}) {
        EXPECT_GE(s->FormTime, 4.3f);
        EXPECT_LE(s->FormTime, 5.0f);
        // An arriving ship counts its progress down from 1.5 to 0 or below, while a leaving one
        // counts up from -0.5 to 1.
        EXPECT_EQ(s->JumpProgress, 1.5f);
    }
    // Half-second steps: the gate opens as the leader's time runs out, then every member passes.
    bool opened = false;
    // The 40 steps are 20 seconds, well beyond the longest start time of 5, and they stop the loop
    // should the formation not end.
    for (int step = 0; step < 40 && Scene->Formations.Count > 0; ++step) {
        for (TShip* s : {a, b, c})
            s->UpdateFormationJump(0.5f);
        f->Update(0.5f);
        // Update deletes the formation when the last member is through, so the scene's count has
        // to be asked again before f is read.
        if (Scene->Formations.Count > 0)
            opened = opened || f->OutGateOpen;
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(Scene->Formations.Count, 0) << "the formation ends once every member is through";
    for (TShip* s : {a, b, c}) {
        EXPECT_EQ(s->Formation, nullptr);
        EXPECT_LE(s->JumpProgress, 0.0f);
        EXPECT_TRUE(s->IsDetectedBy(2)) << "arrivals are seen by every race";
    }
}

TEST_F(TacFormation, AnExpressFormationLeavesThroughItsGate)
{
    ASSERT_TRUE(Loaded);
    TShip* a = Ship(0, 300.0f, {0.0f, 0.0f, 0.0f});
    TShip* b = Ship(0, 100.0f, {500.0f, 0.0f, 0.0f});
    TGate* gate = MakeTemporaryGate(Scene.get(), GateKind::Arrival, {0.0f, 0.0f, 3000.0f}, {0.0f, 0.0f, -1.0f});
    ASSERT_NE(gate, nullptr);
    PtrList ships;
    for (TShip* s : {a, b})
        ships.Add(s);
    TFormation* f = Scene->MakeFormation(ships, nullptr, gate, true);
    ships.RemoveAll();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Maneuver, ManeuverId::Leave);
    EXPECT_EQ(f->Gate, gate);
    Scene->EnergyTick = 1;
    for (TShip* s : {a, b})
        s->UpdateFormationJump(0.0f);
    f->Update(0.0f);
    ASSERT_TRUE(f->Started) << "an express jump does not wait for places";
    EXPECT_EQ(a->JumpProgress, -0.5f);
    // A second update of no length lets the formation ask for its gate without moving the ships
    // along.
    f->Update(0.0f);
    EXPECT_TRUE(f->GateOpen);
    EXPECT_EQ(gate->OpenRequests, 1);
    for (int step = 0; step < 40 && Scene->Formations.Count > 0; ++step) {
        for (TShip* s : {a, b})
            s->UpdateFormationJump(0.25f);
        f->Update(0.25f);
    }
    EXPECT_EQ(Scene->Formations.Count, 0) << "the formation ends once every member has passed";
    for (TShip* s : {a, b}) {
        EXPECT_GE(s->JumpProgress, 1.0f);
        // The ships are only marked and not yet deleted, so their fields can still be read after
        // the formation is gone.
        EXPECT_EQ(s->MarkedForDeletion, 1) << "the ships leave the battle";
        EXPECT_EQ(s->DelEvent, 1) << "with \"JumpedOut\"";
    }
    EXPECT_EQ(gate->OpenRequests, 0) << "the formation closed the gate it opened";
}

// A member passing its formation's gate shows its class's jump tunnel: two effects of the class's jump
// effect at the gate, the second half as large again, in the ship's colours. They end when the member
// is through, and at once when it leaves the formation in the middle of the jump.
TEST_F(TacFormation, JumpingMembersShowTheirClassTunnelWhilePassingTheGate)
{
    ASSERT_TRUE(Loaded);
    EngineFx fx;  // default effect definitions, enough to spawn the tunnel
    fx.Sounds = std::make_unique<SoundTable>(nullptr);
    Scene->Owner = &fx;
    TShip* a = Ship(0, 300.0f, {0.0f, 0.0f, 0.0f});
    TShip* b = Ship(0, 100.0f, {500.0f, 0.0f, 0.0f});
    TShip* c = Ship(0, 100.0f, {-500.0f, 0.0f, 0.0f});
    const EffectRef jump = ShipClassJumpEffect(a->Class());
    ASSERT_NE(jump.Id, 0) << "the data set's lancers jump with a tunnel";
    const float civ[4] = {0.9f, 0.2f, 0.1f, 1.0f};
    // Gives b colours of its own, so that the tint check below can tell a ship's colours from ones
    // shared by the whole formation.
    std::copy(civ, civ + 4, b->CivColors[0]);
    TGate* gate = MakeTemporaryGate(Scene.get(), GateKind::Arrival, {0.0f, 0.0f, 3000.0f}, {0.0f, 0.0f, -1.0f});
    ASSERT_NE(gate, nullptr);
    PtrList ships;
    for (TShip* s : {a, b, c})
        ships.Add(s);
    TFormation* f = Scene->MakeFormation(ships, nullptr, gate, true);
    ships.RemoveAll();
    ASSERT_NE(f, nullptr);
    // The effect nodes of the battle that are still shown.
    const auto shown = [&](const SEfx* fx) {
        for (SObject* n = Scene->Nodes.First; n; n = n->SceneNext)
            if (n == fx)
                return !static_cast<const SEfx*>(n)->Finished;
        return false;
    };
    Scene->EnergyTick = 1;
    for (TShip* s : {a, b, c}) {
        s->UpdateFormationJump(0.0f);
        EXPECT_EQ(f->TunnelEffect(s, 0), nullptr) << "no tunnel before the jump starts";
    }
    f->Update(0.0f);
    ASSERT_TRUE(f->Started);
    int passing = 0;
    bool removed = false;
    for (int step = 0; step < 40 && Scene->Formations.Count > 0; ++step) {
        for (TShip* s : {a, b, c}) {
            // Skips c after it has been taken out, as well as members the formation has let go.
            if (s->Formation != f)
                continue;
            s->UpdateFormationJump(0.25f);
            const bool through = s->FormTime <= 0.0f && s->JumpProgress < 1.0f;
            SEfx* first = f->TunnelEffect(s, 0);
            SEfx* second = f->TunnelEffect(s, 1);
            // Checks both directions: the tunnel must be there from the moment the start time runs
            // out until progress reaches 1, and must be missing before and after.
            ASSERT_EQ(first != nullptr, through) << "step " << step << " progress " << s->JumpProgress;
            ASSERT_EQ(second != nullptr, through);
            if (!through)
                continue;
            ++passing;
            EXPECT_FLOAT_EQ(first->Scale, jump.Param);
            EXPECT_FLOAT_EQ(second->Scale, 1.5f * jump.Param);
            EXPECT_LT(Vec3Distance(first->WorldPos, gate->Position()), 1e-2f);
            EXPECT_LT(Vec3Distance(second->WorldPos, gate->Position()), 1e-2f);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(first->TintA[k], s->CivColors[0][k]);
            // A member taken out in the middle of its jump ends its tunnel at once.
            if (s == c && !removed) {
                removed = true;
                f->RemoveShip(c);
                EXPECT_EQ(f->TunnelEffect(c, 0), nullptr);
                EXPECT_FALSE(shown(first));
                EXPECT_FALSE(shown(second));
            }
        }
        if (Scene->Formations.Count > 0)
            f->Update(0.25f);
    }
    EXPECT_TRUE(removed);
    // Steps are a quarter of a second, so one second each for a and b makes 2 times 4 = 8. The
    // third ship adds just one step, as it is removed the first time it passes.
    EXPECT_GE(passing, 8) << "each member shows its tunnel for its second through the gate";
    // The fixture's scene would outlive the local fx that its Owner points to, so it has to be
    // destroyed before the test returns.
    Scene.reset();  // while the effects' definitions and sounds are still there
}

TEST(TacTransitOrder, SlotsKeepTheirLayout)
{
    TransitOrder order;
    TransitOrder::Slot s;
    s.Used = true;
    std::memset(s.Name, 'x', TransitNameSize);
    s.Name[TransitNameSize] = 0;
    s.Leader = true;
    s.ShipType = 7;
    s.ShipClass = 12;
    s.Position = {1.0f, 2.0f, 3.0f};
    s.Angles = {0.5f, 0.25f, 0.125f};
    order.SetSlot(TransitSlotCount - 1, s);
    // The last slot has index TransitSlotCount - 1 but starts TransitRecordSize * TransitSlotCount
    // bytes in: one record's room lies ahead of slot 0, so slot i begins at record i + 1.
    const uint8_t* r = order.Bytes + TransitRecordSize * TransitSlotCount;
    EXPECT_EQ(r[0], 1);
    // Byte 0 is the used flag, the name takes bytes 1 to 64, and the leader flag follows at 65. A
    // terminator written after a full name would overwrite that flag.
    EXPECT_EQ(r[65], 1) << "a 64-character name fills its field without a terminator";
    const TransitOrder::Slot back = order.GetSlot(TransitSlotCount - 1);
    EXPECT_EQ(std::string(back.Name), std::string(TransitNameSize, 'x'));
    EXPECT_EQ(back.ShipType, 7);
    EXPECT_EQ(back.ShipClass, 12);
    EXPECT_EQ(back.Angles.z, 0.125f);
    EXPECT_FALSE(order.GetSlot(TransitSlotCount).Used) << "slots past the table read as unused";
    order.SetPlace({4.0f, 5.0f, 6.0f}, {0.1f, 0.2f, 0.3f});
    // The mode must keep its sign in the bytes, since a negative one turns the formation the other
    // way.
    order.SetMode(-3);
    EXPECT_EQ(order.Mode(), -3);
    EXPECT_EQ(order.Position().y, 5.0f);
    EXPECT_EQ(order.Angles().z, 0.3f);
}

TEST_F(TacFormation, TheBlockReadsBackWhatItWrote)
{
    ASSERT_TRUE(Loaded);
    TShip* a = Ship(0, 300.0f);
    TShip* b = Ship(0, 100.0f, {500, 0, 0});
    TFormation* f = Attached(Scene.get());
    for (TShip* s : {a, b})
        f->AddShip(s);
    f->ForLeader = a;
    f->ForManeuver = 2;
    f->Form(false);
    f->ExpressJump = 1;
    f->TargetEntry = -2;
    f->OutDelay = 4.0f;
    f->ArrangeTime = 1.25f;
    f->PipeExit.SetValid(true);
    f->PipeExit.SetPlace({10.0f, 20.0f, 30.0f}, {0.0f, 1.0f, 0.0f});
    f->SetVar("stage", 2.0f);
    // Saved now because f is deleted before the block is read.
    const uint32_t id = f->cScriptObject::Id();
    const auto path = Chain.Dir / "formation.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        f->Write(out, "\t");
        out.Close();
    }
    // The old formation goes first, so that its id and its two ships are free. The ships stay in
    // the scene, where the ids in the block must find them again.
    delete f;
    auto in = Chain.Open("formation.txt");
    ASSERT_TRUE(in);
    char word[TokenBufferSize];
    // The caller takes the block's keyword; Read starts with what follows it.
    in->ReadIdent(word, sizeof word, "TFORMATION");
    TFormation* back = Attached(Scene.get());
    {
        files_test::CatchInputErrors catcher;
        back->Read(*in);
    }
    EXPECT_EQ(back->cScriptObject::Id(), id);
    EXPECT_EQ(back->ShipCount, 2);
    EXPECT_EQ(back->FirstShip, a);
    EXPECT_EQ(back->LastShip, b);
    EXPECT_EQ(b->Formation, back);
    EXPECT_EQ(back->Leader, a);
    EXPECT_EQ(back->ForLeader, a);
    EXPECT_EQ(back->ForManeuver, 2);
    EXPECT_EQ(back->Maneuver, 2);
    EXPECT_EQ(back->ExpressJump, 1);
    EXPECT_EQ(back->TargetEntry, -2);
    EXPECT_EQ(back->OutDelay, 4.0f);
    EXPECT_EQ(back->ArrangeTime, 1.25f);
    EXPECT_EQ(back->PipeExit.Position().z, 30.0f);
    EXPECT_TRUE(back->PipeExit.Valid());
    EXPECT_EQ(back->GetVal("stage"), 2.0f);
}

TEST_F(TacFormation, BrokenBlocksAreInputErrors)
{
    TShip* ship = Ship(0, 100.0f, {}, false);
    // Both ids belong to objects that exist, so these cases reach the check of the object's kind
    // instead of failing because nothing was found.
    const std::string shipId = FormationHexId(ship->ScriptId());
    const std::string areaId = FormationHexId(Scene->Area(1)->Id());
    const std::string shortHex = " 00 01 02";
    struct Case {
        std::string Text;
        // Only the start of the message, as it is looked for right after "Description: "; the real
        // text may go on.
        const char* Error;
    } cases[] = {
        {"Ship 0 END", "No object"},
        {"Ship " + areaId + " END", "Not a ship"},
        {"ForLeader " + areaId + " END", "Not a ship"},
        {"Leader 0x7FFFFFF0 END", "Object not found"},
        {"ForDevice " + shipId + " END", "Not a device"},
        {"Device " + areaId + " END", "Not a device"},
        {"ForGate " + shipId + " END", "Not a gate"},
        {"OutGate " + shipId + " END", "Not a gate"},
        {"Maneuver 10 END", "Invalid maneuver ID"},
        {"ForManeuver 0 END", "Invalid maneuver ID"},
        {"ColorIndex 4 END", "Invalid colour index"},
        {"PipeExit" + shortHex, "Transit order shorter"},
        {"PipeExit 0G END", "Invalid hexadecimal byte"},
        {"Wingspan 3 END", "Invalid keyword"},
    };
    for (const Case& c : cases) {
        // A read that breaks off may leave the formation half filled, so each case gets a new one.
        TFormation* f = Attached(Scene.get());
        const std::string report =
            files_test::InputErrorOf(Chain, "formation.txt", c.Text, [&](InFile& in) { f->Read(in); });
        EXPECT_NE(report.find(std::string("Description: ") + c.Error), std::string::npos) << c.Text << ": " << report;
        delete f;
    }
}

}  // namespace
