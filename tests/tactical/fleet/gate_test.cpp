// Tactical gates: open and close requests, the temporary gate that closes and goes, locking and the
// script properties, the sub-gates of a carried hub gate, micro jumps, the pipe gate a joining client
// is sent, the save block, and the gates the battle builds from the universe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../data_set_ai.h"
#include "../fake_session.h"
#include "../ship/fleet_fixture.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "basic/math/random.h"
#include "engine/wormhole/wormhole_jump.h"
#include "engine/wormhole/wormhole_streaks.h"
#include "script/core/script.h"
#include "script/core/vobject.h"
#include "script/functions/script_function.h"
#include "script/units/ai_scripts.h"
#include "tactical/ai/command/tcommand.h"
#include "tactical/fleet/formation_gates.h"
#include "tactical/fleet/tgate.h"
#include "tactical/script/ai_functions.h"
#include "universe/definitions/theory.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate.h"
#include "universe/entities/gate_hub.h"

namespace {

// Shared base of the gate tests. Gates made here are linked into the fixture's scene and deleted
// by the tests themselves, except for temporary ones, which the scene's update removes once they
// have faded.
class GateTest : public FleetTest {
protected:
    GateTest()
    {
        // The gates' tunnels take their flares from the scene's flare set.
        Scene->Create(nullptr, Device, true);
        // A fixed seed makes each run draw the same random numbers, so a result that depends on
        // them repeats.
        SeedRandom(11);
    }

    int32_t GateCount() const
    {
        // The walk goes over the scene's node list instead of Scene->Gates, so it counts by node
        // kind and finds sub-gates and micro-jump holes too. Tests use it to see that a gate's
        // node has really left the scene.
        int32_t n = 0;
        for (SObject* node = Scene->Nodes.First; node; node = node->SceneNext)
            n += node->Kind == GateNodeKind;
        return n;
    }

    TGate* NewGate(int32_t kind, UGate* gate = nullptr, UPipe* pipe = nullptr, const Vec3* at = nullptr)
    {
        // The caller owns the gate and deletes it, unless it is made temporary and closes by
        // itself. EXPECT is used because ASSERT returns without a value and can't stand in a
        // function that returns a pointer; after a failed Init the gate is therefore still handed
        // back.
        auto* g = new TGate;
        EXPECT_TRUE(g->Init(Scene.get(), kind, gate, pipe, nullptr, at));
        return g;
    }

    UUlvax* NewHub(int32_t gates)
    {
        // The hub's gates get Port as their parent and are tied to the hub by SetHub alone. Tests
        // reach them through hub->Gates and delete the hub after the tactical gates that refer to
        // them.
        auto* hub = new UUlvax;
        hub->InitKind();
        hub->SetName("TestHub");
        for (int32_t i = 0; i < gates; ++i) {
            auto* g = new UGate;
            g->InitKind();
            // Names count from 1 while the list counts from 0, so hub->Gates[0] is "Gate 1". The
            // lookups by name in the tests rely on this.
            g->SetName(("Gate " + std::to_string(i + 1)).c_str());
            g->SetParent(Port, 0);
            g->SetHub(hub);
        }
        return hub;
    }

    // Runs the scene graph (every gate's frame step) for `seconds` in steps of `step`.
    void Run(float seconds, float step = 0.05f)
    {
        // The small tolerance keeps rounding in the summed time from adding a step: Run(1.0f)
        // makes 20 steps of 0.05, even if t ends a hair below 1. A duration that is no multiple of
        // the step is rounded up to a whole step.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
            Scene->SScene::Update(step);
    }
};

TEST_F(GateTest, OpenRequestsAreCountedAndOnlyTheLastCloseStartsTheClosing)
{
    struct Case {
        const char* Ops;  // o: open, c: close(0.5)
        int32_t Requests;
        bool Closing;
        float Target;
    };
    // In "occ" the first close takes the count from 1 to 0 and starts the closing, and the second
    // finds no request and leaves it at 0. In "occo" the later open calls the closing off again.
    // The count does not go below 0, so a surplus close can't cancel a later open.
    const Case cases[] = {
        {"c", 0, false, 0.0001f},  // closing a gate nobody opened changes nothing
        {"o", 1, false, 1.0f},    {"oo", 2, false, 1.0f}, {"ooc", 1, false, 1.0f},
        {"oocc", 0, true, 1.0f},  {"occ", 0, true, 1.0f}, {"occo", 1, false, 1.0f},
    };
    for (const Case& c : cases) {
        TGate* g = NewGate(GateKind::FormationOut);
        for (const char* op = c.Ops; *op; ++op) {
            if (*op == 'o')
                g->Open(false);
            else
                g->Close(0.5f);
        }
        // No scene step runs between the requests and these checks, so a closing gate is still
        // waiting out its 0.5 s delay. That is why "oocc" expects a target of 1 although Closing
        // is already set.
        EXPECT_EQ(g->OpenRequests, c.Requests) << c.Ops;
        EXPECT_EQ(g->Closing, c.Closing) << c.Ops;
        EXPECT_FLOAT_EQ(g->TargetLevel, c.Target) << c.Ops;
        delete g;
    }
    // After the delay a lasting gate rests at 0.1, not 0; an instant open jumps to the full level.
    TGate* g = NewGate(GateKind::FormationOut);
    EXPECT_EQ(g->Open(true), 1);
    EXPECT_FLOAT_EQ(g->Level, 1.0f);
    EXPECT_FLOAT_EQ(g->FlashGain, 0.0f) << "an instant open does not flash";
    g->Close(0.5f);
    // One second is just enough: 0.5 s of delay, then the fall from 1 to 0.1 at 2 per second,
    // which takes 0.45 s. That is the rate of a gate without a streak node; with one, the level
    // would fall by 0.1 per second and still be far from rest.
    Run(1.0f);
    EXPECT_FALSE(g->Closing);
    EXPECT_FLOAT_EQ(g->TargetLevel, 0.1f);
    EXPECT_FLOAT_EQ(g->Level, 0.1f);
    EXPECT_EQ(GateCount(), 1);
    delete g;
    EXPECT_EQ(GateCount(), 0);
}

TEST_F(GateTest, ATemporaryGateClosesAfterItsDelayAndGoesOnceFaded)
{
    // The gate is opened gradually, so its level is still rising from 0 during the 0.5 s delay. At
    // 2 per second it reaches at most 1 by then and needs at most another 0.5 s to fade, which
    // gives the limits of 0.5 and 1 s checked at the end.
    TGate* g = NewGate(GateKind::MicroJump);
    g->Open(false);
    g->Close(0.5f);
    g->Temporary = true;
    float gone = -1.0f;
    for (int32_t frame = 1; frame <= 40 && gone < 0.0f; ++frame) {
        Scene->SScene::Update(0.05f);
        // Once the count is 0 the scene has deleted the gate and g points at freed memory. Hence g
        // is read only in the other branch, and the loop ends as soon as the time is noted.
        if (GateCount() == 0)
            gone = 0.05f * float(frame);
        else if (frame == 9) {
            // Frame 9 is at 0.45 s, the last frame clearly before the 0.5 s delay runs out.
            EXPECT_TRUE(g->Closing) << "still open before the delay";
        }
    }
    EXPECT_GT(gone, 0.5f);
    EXPECT_LE(gone, 1.0f + 1e-3f) << "at most half a second of fading without a streak node";
}

TEST_F(GateTest, TheLevelMovesTowardItsTargetAtTheRatesOfItsNodes)
{
    struct Case {
        float Level, Target, Dt;
        bool Streaks;
        float Expected;
    };
    // The expected values give the rates: 2 per second both ways without streaks, and with streaks
    // 0.5 per second up but only 0.1 down. The last three rows would overshoot and must stop on
    // the target: 0.95 plus 0.2 gives 1, and both 0.05 and 0.15 end at 0.1, approached from below
    // and from above.
    const Case cases[] = {
        {0.0f, 1.0f, 0.1f, false, 0.2f}, {0.0f, 1.0f, 0.1f, true, 0.05f},  {1.0f, 0.0f, 0.1f, false, 0.8f},
        {1.0f, 0.0f, 0.1f, true, 0.99f}, {0.95f, 1.0f, 0.1f, false, 1.0f}, {0.05f, 0.1f, 1.0f, true, 0.1f},
        {0.15f, 0.1f, 1.0f, true, 0.1f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TGate::StepLevel(c.Level, c.Target, c.Dt, c.Streaks), c.Expected)
            << c.Level << " -> " << c.Target << (c.Streaks ? " with streaks" : "");
    // The flash rises with the pulse and dies quickly at its very start.
    EXPECT_FLOAT_EQ(TGate::FlashOf(1.0f, 1.0f), 0.0f);
    // A second argument of 0.99 and one of 0.49 both give about 0.5, while 1.0 gives 0. The first
    // hundredth away from 1.0 thus already brings the flash to half.
    EXPECT_NEAR(TGate::FlashOf(1.0f, 0.99f), 0.5f, 1e-4f);
    EXPECT_NEAR(TGate::FlashOf(1.0f, 0.49f), 0.5f, 1e-4f);
    // With a first argument of 0 there is no flash, even in the middle of the pulse.
    EXPECT_FLOAT_EQ(TGate::FlashOf(0.0f, 0.5f), 0.0f);
}

TEST_F(GateTest, LockingAUniverseGateAndItsScriptProperties)
{
    UUlvax* hub = NewHub(1);
    UGate* u = hub->Gates[0];
    u->LeadsToUlvax = 1;
    // A value other than 0, so that the reset done by the first locking shows further down.
    u->LockTick = 40;
    const Vec3 at{100, 200, 300};
    TGate* g = NewGate(GateKind::Universe, u, nullptr, &at);
    ASSERT_NE(g->Streaks, nullptr);
    EXPECT_FLOAT_EQ(g->Fade, 1.0f);
    EXPECT_STREQ(g->TypeName(), "gate");
    EXPECT_STREQ(g->Name(), "Gate 1");
    u->DetectionLevel = 4;  // the universe gate then shows its hub's name; the tactical gate keeps its own
    EXPECT_STREQ(g->DisplayName(), "Gate 1");
    EXPECT_EQ(g->AsGate(), g);
    // The lookup ignores case, as the script property names do: "GATE" and "Locked" below reach
    // the same properties as their lower-case forms.
    EXPECT_EQ(Scene->FindGateByName("gate 1"), g);
    EXPECT_EQ(Scene->FindGateByUObject(u), g);
    EXPECT_EQ(Scene->FindGateByName("Gate 2"), nullptr);

    // Starts at a value that none of the properties read here returns, so a getter that reports
    // success without writing its result is noticed.
    float v = -1.0f;
    ASSERT_TRUE(g->GetVar("GATE", v));
    EXPECT_EQ(v, 1.0f);
    ASSERT_TRUE(g->GetVar("uobject", v));
    // Scripts pass objects as float values. FromValue turns such a value back into the object,
    // which must be the universe gate itself and not the tactical gate.
    EXPECT_EQ(cScriptObject::FromValue(v), static_cast<cScriptObject*>(u));
    ASSERT_TRUE(g->GetVar("position", v));
    auto* pos = dynamic_cast<VVector*>(cScriptObject::FromValue(v));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->V, at);
    EXPECT_FALSE(g->GetVar("speed", v));

    // The mouth's wormhole opens while the gate is unlocked and the streaks shine fully.
    Run(0.5f);
    EXPECT_NE(g->Wormhole, nullptr);
    EXPECT_FLOAT_EQ(g->Streaks->Scale, 1.0f);
    ASSERT_TRUE(g->GetVar("locked", v));
    EXPECT_EQ(v, 0.0f);

    // The script property takes the same effect as SetLocked: the flag lands on the universe gate,
    // and its LockTick goes from 40 back to 0.
    g->SetVar("Locked", 1.0f);
    EXPECT_EQ(u->Locked, 1);
    EXPECT_EQ(u->LockTick, 0u);
    ASSERT_TRUE(g->GetVar("locked", v));
    EXPECT_EQ(v, 1.0f);
    Run(1.0f);
    EXPECT_EQ(g->Wormhole, nullptr) << "locking closes the mouth";
    // After 1 s at 0.4 per second the scale is 1 - 0.4 = 0.6, which is what the expression works
    // out to. The next 2 s would take off 0.8 more, so the following check shows that the fall
    // stops at 0.2.
    EXPECT_NEAR(g->Streaks->Scale, 0.2f + 0.8f * 0.5f, 1e-3f) << "the streaks fall toward 0.2 at 0.4 per second";
    Run(2.0f);
    EXPECT_NEAR(g->Streaks->Scale, 0.2f, 1e-4f);

    // A marker value: had the repeated lock been treated as a change, LockTick would be reset to 0
    // as it was by the first one.
    u->LockTick = 7;
    g->SetLocked(true);  // no change: nothing happens
    EXPECT_EQ(u->LockTick, 7u);
    g->SetLocked(false);
    EXPECT_EQ(u->Locked, 0);

    // A gate of no universe gate has nothing to lock.
    TGate* hole = NewGate(GateKind::FormationOut);
    // The write is ignored without an error. Reading "locked" and "uobject" still succeeds and
    // gives 0, so a script can ask any gate without knowing its kind first.
    hole->SetVar("locked", 1.0f);
    ASSERT_TRUE(hole->GetVar("locked", v));
    EXPECT_EQ(v, 0.0f);
    ASSERT_TRUE(hole->GetVar("uobject", v));
    EXPECT_EQ(v, 0.0f);
    delete hole;
    // The tactical gate goes before the hub, because it holds a pointer to one of the hub's gates.
    // Its destructor also takes it out of Scene->Gates, which the lookup and the count after it
    // confirm.
    delete g;
    EXPECT_EQ(Scene->FindGateByName("Gate 1"), nullptr);
    EXPECT_EQ(Scene->Gates.Count, 0);
    delete hub;
}

TEST_F(GateTest, AHubGateCarriesFiveSubGatesTakenFromItsHubInTurn)
{
    // Two gates for five sub-gates force the choice to wrap around: the sub-gates get hub gates 0,
    // 1, 0, 1, 0.
    UUlvax* hub = NewHub(2);
    TGate* carrier = NewGate(GateKind::Universe, hub->Gates[0]);
    carrier->CreateHubGates();
    ASSERT_EQ(carrier->SubGates.Count, HubSubGateCount);
    EXPECT_EQ(GateCount(), 1 + HubSubGateCount);
    int32_t i = 0;
    for (PtrNode* n = carrier->SubGates.First; n; n = n->Next, ++i) {
        auto* sub = static_cast<TGate*>(n->Item);
        EXPECT_EQ(sub->UGateObject, hub->Gates[size_t(i % 2)]) << "sub-gate " << i;
        EXPECT_EQ(sub->Partner, carrier);
        EXPECT_TRUE(sub->HubPart);
        // Odd places in the list are mirrored onto the other side of the carrier's streaks.
        EXPECT_FLOAT_EQ(sub->HubOffset.x, i % 2 == 0 ? -0.5f : 0.5f) << "sub-gate " << i;
        // The offsets are in the space of the carrier's streak node, not in world units; the check
        // against Streaks->World further down turns them into places in the scene.
        EXPECT_GE(sub->HubOffset.z, -0.8f);
        EXPECT_LE(sub->HubOffset.z, 0.8f);
    }
    // The sub-gates ride on the carrier's streak node once it is switched on.
    carrier->Streaks->Linked = true;
    // No ship carries this gate, so the test has set Linked on the streak node itself. The
    // sub-gates take up their parent, their link and their place in the frame step, so the scene
    // has to run before they are looked at; 0.1 s makes two steps.
    Run(0.1f);
    for (PtrNode* n = carrier->SubGates.First; n; n = n->Next) {
        auto* sub = static_cast<TGate*>(n->Item);
        EXPECT_EQ(sub->Streaks->Parent, carrier->Streaks);
        EXPECT_TRUE(sub->Streaks->Linked);
        ASSERT_NE(sub->Wormhole, nullptr);
        EXPECT_LT(Vec3Distance(sub->Position(), Vec3TransformCoord(sub->HubOffset, carrier->Streaks->World)), 1e-2f);
    }
    // Clearing deletes the sub-gates at once and leaves the carrier usable. They are then created
    // anew so that the carrier's destructor has some to remove as well.
    carrier->ClearHubGates();
    EXPECT_EQ(GateCount(), 1);
    carrier->CreateHubGates();
    delete carrier;
    EXPECT_EQ(GateCount(), 0) << "the sub-gates go with their carrier";

    // A hub without gates gives no sub-gates, with a line in the log.
    LogCapture log("empty_hub");
    UUlvax* empty = NewHub(0);
    UGate* lone = hub->Gates[1];
    // The gate stays in the first hub's list and only its back pointer is changed. It has to be
    // set back before the empty hub is deleted, or the gate would keep a pointer to freed memory.
    lone->Hub = empty;  // a hub whose list has lost its gates
    TGate* bare = NewGate(GateKind::Universe, lone);
    bare->CreateHubGates();
    EXPECT_EQ(bare->SubGates.Count, 0);
    EXPECT_NE(log.Text().find("has no gates"), std::string::npos);
    delete bare;
    EXPECT_EQ(GateCount(), 0);
    lone->Hub = hub;
    delete empty;
    delete hub;
}

TEST_F(GateTest, AStationWithAStargateAnchorCarriesTheScenesGate)
{
    // Without a gate in the scene the spindle's stargate dummy is ignored.
    TShip* early = Ship(6, 0);
    ASSERT_NE(early, nullptr);
    // The ship looks for a gate when it is made and finds none. HasStargate is set all the same,
    // since it tells of the anchor on the model and not of a gate being held.
    EXPECT_EQ(early->CarriedGate, nullptr);
    EXPECT_EQ(early->HasStargate, 1);

    UUlvax* hub = NewHub(3);
    TGate* gate = NewGate(GateKind::Universe, hub->Gates[0]);
    // Made after the gate, because the station takes the scene's gate during its own creation.
    // Taking it also creates the sub-gates.
    TShip* station = Ship(6, 0);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->CarriedGate, gate);
    EXPECT_EQ(gate->SubGates.Count, HubSubGateCount);
    station->UpdateFrame(0.05f);
    // The spindle's anchor is 60 above its centre, pointing up: the gate stands 2000 further up.
    EXPECT_LT(Vec3Distance(gate->Position(), Vec3TransformCoord(Vec3{0, 2060, 0}, station->World)), 1e-2f);
    EXPECT_TRUE(gate->Streaks->Linked);
    // The streaks start at the anchor itself, 60 above the centre, while the gate's own position
    // is at 60 + 2000 = 2060.
    EXPECT_LT(Vec3Distance(gate->Streaks->A, Vec3TransformCoord(Vec3{0, 60, 0}, station->World)), 1e-2f);
    // A behaviour other than 0 drops the gate and its sub-gates; the gate stays in the scene.
    station->SetBehaviour(1);
    EXPECT_EQ(station->CarriedGate, nullptr);
    EXPECT_EQ(gate->SubGates.Count, 0);
    EXPECT_EQ(Scene->Gates.Count, 1);
    // A gate that goes leaves no ship holding it.
    station->SetBehaviour(0);
    // Takes the gate up again so that the deletion below meets a ship that holds it. The gate's
    // destructor must clear CarriedGate, or the station would go on using a deleted gate in its
    // next frame.
    station->TakeSceneGate();
    EXPECT_EQ(station->CarriedGate, gate);
    delete gate;
    EXPECT_EQ(station->CarriedGate, nullptr);
    EXPECT_EQ(GateCount(), 0);
    delete hub;
}

TEST_F(GateTest, AMicroJumpOpensAGateAtEachEndAndMovesTheShip)
{
    FakeSession server(true);
    TShip* ship = Ship(1, 0);
    ASSERT_NE(ship, nullptr);
    const Vec3 start = ship->Position();
    const Vec3 target = start + Vec3{3000, 0, 0};
    // Emptied so that just the messages of the jump are counted.
    server.Sent.clear();

    // A refused jump must leave no trace: no gate, no message to the clients and no change of
    // position.
    ship->CanJump = 0;
    EXPECT_FALSE(ship->StartJump(target));
    EXPECT_EQ(GateCount(), 0);
    EXPECT_TRUE(server.Sent.empty());
    EXPECT_EQ(ship->Position(), start);

    ship->CanJump = 1;
    ASSERT_TRUE(ship->StartJump(target));
    EXPECT_LT(Vec3Distance(ship->Position(), target), 1e-2f);
    std::vector<TGate*> gates;
    // The checks below take gates[0] as the gate at the start and gates[1] as the one at the
    // target, so they rely on the order of the scene's node list.
    for (SObject* node = Scene->Nodes.First; node; node = node->SceneNext)
        if (node->Kind == GateNodeKind)
            gates.push_back(static_cast<TGate*>(node));
    ASSERT_EQ(gates.size(), 2u);
    for (TGate* g : gates) {
        EXPECT_EQ(g->GateKind, GateKind::MicroJump);
        EXPECT_TRUE(g->Temporary);
        EXPECT_TRUE(g->Closing);
        EXPECT_FLOAT_EQ(g->TunnelRadius, 4000.0f);
    }
    // The mouths sit half the ship's length ahead of where it leaves and behind where it arrives.
    const Vec3 ahead = gates[0]->Position() - start;
    EXPECT_GT(Vec3Length(ahead), 1.0f);
    // Both mouths are the same vector d away from the ship's two places: the first at start + d,
    // the second at target - d. With a jump of 3000 along x they lie between start and target.
    EXPECT_LT(Vec3Distance(ahead, target - gates[1]->Position()), 1e-2f);
    // Each mouth faces the ship: the first lies ahead of it and points back along -x, the second
    // lies behind the arrival point and points along +x.
    EXPECT_LT(Vec3Distance(gates[0]->Direction, Vec3{-1, 0, 0}), 1e-4f);
    EXPECT_LT(Vec3Distance(gates[1]->Direction, Vec3{1, 0, 0}), 1e-4f);
    // The whole jump is told in a single message, not in one per gate.
    ASSERT_EQ(server.Sent.size(), 1u);
    EXPECT_EQ(server.Sent[0].Type(), 1221);
    EXPECT_EQ(server.Sent[0].Bytes.size(), 16u);
    Run(1.5f);
    EXPECT_EQ(GateCount(), 0) << "both ends close and go";

    // A non-finite target is refused.
    EXPECT_FALSE(ship->StartJump(Vec3{NAN, 0, 0}));
    EXPECT_EQ(GateCount(), 0);
}

TEST_F(GateTest, AMicroJumpTargetLiesInTheAreaShellOrWhereTheFlightPathLeads)
{
    TShip* ship = Ship(1, 0);
    ASSERT_NE(ship, nullptr);
    ship->CanJump = 1;
    ship->MicroJumpArea = Vec3{500, -200, 900};
    // With equal inner and outer values the shell has no thickness. Whatever direction a jump
    // picks, the ship must end 500 from the centre, so the check needs no knowledge of the random
    // draw.
    ship->MicroJumpInner = ship->MicroJumpOuter = 500.0f;
    for (int32_t i = 0; i < 5; ++i) {
        ship->MicroJumpToArea();
        EXPECT_NEAR(Vec3Distance(ship->Position(), ship->MicroJumpArea), 500.0f, 0.05f);
    }
    // Lets the gates of the five jumps close and go before the second half of the test.
    Run(1.5f);

    // Without an outer value the ship jumps to where its flight path runs in 1000 s with no base vector.
    ship->MicroJumpOuter = 0.0f;
    ship->AttPos.Position = ship->Position();
    ship->AttPos.BaseVelocity = Vec3{0, 0, 50};
    ship->AttPos.Speed = 10.0f;
    // The path is copied before the jump, because the jump itself clears the ship's BaseVelocity.
    // Using the same Advance for the expected point leaves the mathematics of the path out of the
    // test: it checks the 1000 s and the missing base vector.
    FlightPath expected = ship->AttPos;
    expected.BaseVelocity = Vec3{0, 0, 0};
    Vec3 point{}, velocity{};
    expected.Advance(1000.0f, point, velocity);
    ship->MicroJumpToArea();
    EXPECT_LT(Vec3Distance(ship->Position(), point), 1e-2f);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(ship->AttPos.BaseVelocity, (Vec3{0, 0, 0}));
}

TEST_F(GateTest, AJoiningClientGetsThePipeGatesAndRefusesBadOnes)
{
    auto* pipe = new UPipe;
    pipe->InitKind();
    pipe->SetName("Drain");
    // Each value differs from the others, so two fields swapped in writing or reading the message
    // would show.
    pipe->Entry = Vec3{10, 20, 30};
    pipe->EntryRadius = 40.0f;
    pipe->Exit = Vec3{50, 60, 70};
    pipe->ExitInner = 80.0f;
    pipe->ExitOuter = 90.0f;
    pipe->ChargeTime = 2.5f;
    pipe->SetParent(Port, 0);
    std::vector<uint8_t> bytes;
    {
        // The inner block ends the server session before the client session below begins. Only the
        // bytes of the message are carried across.
        FakeSession server(true);
        Scene->BuildPipeGates();
        ASSERT_EQ(Scene->Gates.Count, 1);
        auto* gate = static_cast<TGate*>(Scene->Gates.First->Item);
        EXPECT_EQ(gate->GateKind, GateKind::Pipe);
        EXPECT_EQ(gate->Pipe, pipe);
        // The tunnel's radius is not taken from the pipe, whose entry radius is 40 here.
        EXPECT_FLOAT_EQ(gate->TunnelRadius, 1200.0f);
        EXPECT_EQ(gate->Position(), pipe->Entry);
        Scene->SendStateToClient(5);
        for (const SentMessage& m : server.Sent)
            if (m.Type() == 1054)
                bytes = m.Bytes;
        // The 44 bytes are a head of 4, with the gate's number in bytes 2 and 3, and ten floats of
        // 4 bytes: entry (3), entry radius, exit (3), inner and outer exit values, and charge
        // time.
        ASSERT_EQ(bytes.size(), 44u);
        delete gate;
    }

    FakeSession client(false);
    ASSERT_TRUE(ReceivePipeGate(Scene.get(), bytes.data(), bytes.size()));
    ASSERT_EQ(Scene->Gates.Count, 1);
    auto* copy = static_cast<TGate*>(Scene->Gates.First->Item);
    ASSERT_NE(copy->Pipe, nullptr);
    EXPECT_EQ(copy->Pipe->Entry, pipe->Entry);
    EXPECT_EQ(copy->Pipe->EntryRadius, 40.0f);
    EXPECT_EQ(copy->Pipe->Exit, pipe->Exit);
    EXPECT_EQ(copy->Pipe->ExitInner, 80.0f);
    EXPECT_EQ(copy->Pipe->ExitOuter, 90.0f);
    EXPECT_EQ(copy->Pipe->ChargeTime, 2.5f);
    // The number travels low byte first: bytes 0x34 0x12 would read as 0x1234.
    EXPECT_EQ(NetNumber(copy), uint16_t(bytes[2] | bytes[3] << 8));
    delete copy;

    struct Bad {
        const char* What;
        size_t Size;
        int32_t Field;  // a float field (0..9) to spoil, -1 for none
        float Value;
    };
    const Bad bad[] = {{"short", 43, -1, 0},
                       {"long", 45, -1, 0},
                       {"empty", 0, -1, 0},
                       {"NaN entry", 44, 0, NAN},
                       {"infinite radius", 44, 3, INFINITY},
                       {"negative radius", 44, 3, -1}};
    LogCapture log("pipe_gate");
    for (const Bad& b : bad) {
        std::vector<uint8_t> m = bytes;
        // At least one byte is kept so that data() points at real storage in the empty case too;
        // the size handed to the receiver is still 0. The 45-byte case gets a zero added at its
        // end.
        m.resize(std::max<size_t>(b.Size, 1), 0);
        // The floats begin after the 4 bytes of the head, so field 3, the entry radius, is written
        // at byte 4 + 4 * 3 = 16.
        if (b.Field >= 0)
            std::memcpy(m.data() + 4 + 4 * b.Field, &b.Value, 4);
        EXPECT_FALSE(ReceivePipeGate(Scene.get(), m.data(), b.Size)) << b.What;
        // A refusal must not leave a half-made gate in the scene.
        EXPECT_EQ(Scene->Gates.Count, 0) << b.What;
    }
    EXPECT_NE(log.Text().find("Message 1054: refused"), std::string::npos);
}

TEST_F(GateTest, TheSaveBlockCarriesTheVariablesAndRefusesOtherKeywords)
{
    TGate* g = NewGate(GateKind::FormationOut);
    const auto path = Chain.Dir / "gate.txt";
    {
        OutFile out;
        ASSERT_TRUE(out.OpenWrite(path.string().c_str(), nullptr));
        // Both forms go into one file, one after the other with the same indent, so the same head
        // line has to turn up twice.
        g->WriteGate(out, "\t");
        g->WriteBare(out, "\t");
        out.Close();
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    char head[32];
    std::snprintf(head, sizeof head, "\n\tTGATE 0x%08X\n", unsigned(g->ScriptId()));
    std::string s = text.str();
    // Carriage returns are dropped so that the comparison with "\n" holds whichever line ends were
    // written.
    std::erase(s, '\r');
    ASSERT_EQ(s.find(head), 0u) << s;
    EXPECT_NE(s.find("\t\tVARS"), std::string::npos) << s;
    // Searching from position 1 steps over the head found at 0, so a hit can only be the second
    // block.
    EXPECT_NE(s.find(head, 1), std::string::npos) << "the bare block";

    // The text begins after the TGATE line, as ReadGate expects. The first END closes the
    // variables, so "Level" is read as a keyword of the gate block and refused; the text without
    // it passes below.
    const std::string report = files_test::InputErrorOf(Chain, "universe\\gate.txt", "VARS\nEND\nLevel 1\nEND\n",
                                                        [&](InFile& f) { g->ReadGate(f); });
    EXPECT_NE(report.find("Invalid keyword"), std::string::npos) << report;
    EXPECT_EQ(
        files_test::InputErrorOf(Chain, "universe\\gate2.txt", "VARS\nEND\nEND\n", [&](InFile& f) { g->ReadGate(f); }),
        "(no input error)");
    delete g;
}

TEST_F(GateTest, TheBattleBuildsAGateForItsGateLocationAndOnePerHubGateAtTheHub)
{
    UUlvax* hub = NewHub(3);
    // Elsewhere only the first gate location of the battle gets a gate.
    Scene->Locations.RemoveAll();
    Scene->Locations.Add(hub->Gates[1]);
    Scene->Locations.Add(hub->Gates[2]);
    Scene->BuildGates();
    ASSERT_EQ(Scene->Gates.Count, 1);
    EXPECT_EQ(static_cast<TGate*>(Scene->Gates.First->Item)->UGateObject, hub->Gates[1]);
    Scene->DeleteGates();
    EXPECT_EQ(GateCount(), 0);

    // With a hub set, the locations no longer decide: the list still holds two gates, yet all
    // three of the hub get one, each at its own PosInUlvax.
    Scene->Hub = hub;
    Scene->BuildGates();
    EXPECT_EQ(Scene->Gates.Count, 3);
    for (PtrNode* n = Scene->Gates.First; n; n = n->Next)
        EXPECT_EQ(static_cast<TGate*>(n->Item)->Position(), static_cast<TGate*>(n->Item)->UGateObject->PosInUlvax);
    Scene->DeleteGates();
    // Puts the scene back before the hub is deleted, so that neither Scene->Hub nor the location
    // list is left pointing at the hub or its gates.
    Scene->Hub = nullptr;
    Scene->Locations.RemoveAll();
    Scene->Locations.Add(Port);
    delete hub;
}

}  // namespace

namespace {

// A battle that opens with a camera gate (a ship of the player's race has just left through it) starts
// with the camera flying to a view point 2000 in front of the gate; the gate is then forgotten.
TEST_F(GateTest, ABattleOpeningOnACameraGateFliesTheCameraToTheGate)
{
    UUlvax* hub = NewHub(1);
    const Vec3 at{0, 240, 1500};
    TGate* gate = NewGate(GateKind::Universe, hub->Gates[0], nullptr, &at);
    // Two frame steps let the gate settle before the camera takes its place and direction from it.
    Run(0.1f);
    Scene->CameraGate = gate;
    Scene->InitCamera();
    EXPECT_EQ(Scene->CameraGate, nullptr);
    EXPECT_EQ(Scene->LookedShip, nullptr);
    for (int frame = 0; frame < 40; ++frame)
        Scene->Camera.Update(0.05f);
    // The direction is normalised first, so the 2000 is a true distance whatever length the vector
    // has. The 40 frames above give the camera 2 s to get there, and 50 units are allowed for the
    // rest of the way.
    const Vec3 eye = GatePosition(gate) + Vec3Normalize(GateDirection(gate)) * 2000.0f;
    EXPECT_LT(Vec3Distance(Scene->Camera.Eye, eye), 50.0f);
    delete gate;
    delete hub;
}

TEST_F(GateTest, TheCameraFliesIntoTheCameraGateUntilItIsThere)
{
    UUlvax* hub = NewHub(1);
    const Vec3 at{0, 240, 1500};
    TGate* gate = NewGate(GateKind::Universe, hub->Gates[0], nullptr, &at);
    Run(0.1f);
    Scene->CameraIntoGate();
    EXPECT_EQ(Scene->CameraFlightMode, 0) << "no camera gate, no flight";

    Scene->Camera.LookAt({0, 0, -5000}, {0, 0, 0}, 0.0f);
    Scene->Camera.Update(0.0f);
    Scene->CameraGate = gate;
    Scene->CameraIntoGate();
    EXPECT_EQ(Scene->CameraFlightMode, 1);
    EXPECT_EQ(Scene->LookedShip, nullptr);
    // Read after the frame steps above. The element at half the size is a real point as long as
    // the list is not empty.
    const Vec3 middle = gate->Streaks->Points[gate->Streaks->Points.size() / 2];
    int32_t frames = 0;
    // The cap of 200 frames, or 10 s, keeps a flight that does not arrive from hanging the test;
    // the mode check after the loop then fails.
    for (; frames < 200 && Scene->CameraFlightMode == 1; ++frames) {
        // The camera moves first and UpdateCameraFlight then judges the new place. This way the
        // eye is still within 50 of the middle when the loop ends.
        Scene->Camera.Update(0.05f);
        Scene->UpdateCameraFlight();
    }
    EXPECT_EQ(Scene->CameraFlightMode, 0) << "the flight ends within 50 of the tunnel's middle";
    EXPECT_LT(Vec3Distance(Scene->Camera.Eye, middle), 50.0f);
    EXPECT_EQ(Scene->CameraGate, gate) << "the camera gate stays set";
    delete gate;
    // The gate's destructor clears the scene's pointer, which would otherwise outlive the gate.
    EXPECT_EQ(Scene->CameraGate, nullptr);
    delete hub;
}

}  // namespace

namespace {

// The gate suite's scene with what formations need: the command definitions and the AI scripts, so
// that ships get AI units.
class PipeGateTest : public GateTest {
protected:
    PipeGateTest()
    {
        EXPECT_TRUE(tactical_test::LoadDataSetAI());
        U->PlayersRace = 0;
        Scene->PlayerRaceIndex = 0;
    }
    ~PipeGateTest() override
    {
        // The order matters: the scene goes first because its ships and their AI units use the
        // scripts and command definitions freed after it. Left to the base class, the scene would
        // be destroyed after this body, when those are already gone.
        Scene.reset();
        FreeAIScripts();
        TCommand::FreeDefinitions();
        DeleteScripts(DeferredScripts());
    }
    TShip* FleetShip(const Vec3& at, bool inFleet)
    {
        TShip* s = Ship(1, 0);
        EXPECT_NE(s, nullptr);
        s->SetBehaviour(0);
        s->SetPosition(at, Vec3{});
        s->MakeFullyKnown();
        EXPECT_TRUE(s->EnterRaceAI());
        // What makes a ship count as one of a fleet is that Fleet is set; Port is used for it
        // here.
        s->Fleet = inFleet ? Port : nullptr;
        return s;
    }
};

TEST_F(PipeGateTest, APipeTakesTheFleetShipsAtItsEntranceIntoFormationsOfTheirOwn)
{
    FakeSession server(true);
    auto* pipe = new UPipe;
    pipe->InitKind();
    pipe->Entry = Vec3{0, 0, 0};
    pipe->EntryRadius = 500.0f;
    pipe->ChargeTime = 0.0f;
    pipe->SetParent(Port, 0);
    Scene->BuildPipeGates();
    ASSERT_EQ(Scene->Gates.Count, 1);
    auto* gate = static_cast<TGate*>(Scene->Gates.First->Item);

    struct Placed {
        Vec3 At;
        bool InFleet;
        bool Taken;
    };
    // The second ship is sqrt(300² + 200²), about 361, from the entrance and so inside the radius
    // of 500. The third stands exactly where the first does, so only its missing fleet can keep it
    // out.
    const Placed placed[] = {{{100, 0, 0}, true, true},
                             {{0, -300, 200}, true, true},
                             {{100, 0, 0}, false, false},  // not of a fleet
                             {{900, 0, 0}, true, false}};  // beyond the entrance
    std::vector<TShip*> ships;
    for (const Placed& p : placed)
        ships.push_back(FleetShip(p.At, p.InFleet));
    server.Sent.clear();
    // A single frame step is enough: with a charge time of 0 every fitting ship is taken at the
    // same expiry.
    Run(0.05f);
    for (size_t i = 0; i < ships.size(); ++i)
        EXPECT_EQ(ships[i]->Formation != nullptr, placed[i].Taken) << "ship " << i;
    if (ships[0]->Formation && ships[1]->Formation) {
        EXPECT_NE(ships[0]->Formation, ships[1]->Formation) << "a formation of its own each";
    }
    int32_t messages = 0;
    for (const SentMessage& m : server.Sent)
        if (m.Type() == 1222) {
            ++messages;
            EXPECT_EQ(m.Bytes.size(), 30u);
        }
    EXPECT_EQ(messages, 2);
    EXPECT_FLOAT_EQ(gate->PipeTimer, 1.0f) << "the timer restarts at 1 s at least";

    // With a capture interval one ship is taken per expiry, and a waiting ship is not taken again.
    TFormation* first = ships[0]->Formation;
    pipe->ChargeTime = 3.0f;
    TShip* late1 = FleetShip(Vec3{50, 50, 0}, true);
    TShip* late2 = FleetShip(Vec3{50, 50, 0}, true);
    // Twenty steps use up the 1 s left on the timer, and the expiry falls in the last of them. The
    // timer therefore still shows the full 3 s below, with nothing counted off yet.
    Run(1.0f);
    EXPECT_EQ(ships[0]->Formation, first);
    // Both late ships stand at the same point about 71 from the entrance, so either may be chosen;
    // the sum only asks that exactly one was.
    EXPECT_EQ(int(late1->Formation != nullptr) + int(late2->Formation != nullptr), 1);
    EXPECT_FLOAT_EQ(gate->PipeTimer, 3.0f);
}

}  // namespace

namespace {

TEST_F(PipeGateTest, JumpOutLeadsOnlyThroughAUniverseGateWhoseSecretIsScanned)
{
    TShip* ship = FleetShip({0, 0, 0}, false);
    TCommand* jumpOut = TCommand::FindByName("JumpOut");
    ASSERT_NE(jumpOut, nullptr);
    UUlvax* hub = NewHub(1);
    UGate* u = hub->Gates[0];
    const Vec3 at{0, 0, 3000};
    TGate* bound = NewGate(GateKind::Universe, u, nullptr, &at);
    TGate* hole = NewGate(GateKind::MicroJump);
    UTheory secret;
    // Scanning counts as complete when Scanned reaches Point, so 1 and 2 of 3 are refused and 3 is
    // accepted.
    secret.Point = 3;
    struct Case {
        const char* What;
        TGate* Gate;
        UTheory* Secret;
        int32_t Scanned;
        bool Accepted;
    } cases[] = {
        {"a micro-jump hole leads nowhere", hole, nullptr, 0, false},
        {"a universe gate without a secret", bound, nullptr, 0, true},
        {"a secret scanned 1 of 3", bound, &secret, 1, false},
        {"a secret scanned 2 of 3", bound, &secret, 2, false},
        {"a secret fully scanned", bound, &secret, 3, true},
    };
    for (const Case& c : cases) {
        u->Secret = c.Secret;
        secret.Scanned = c.Scanned;
        EXPECT_EQ(jumpOut->CanApply(ship, c.Gate), c.Accepted) << c.What;
    }
    // The secret is a local object, so the universe gate must let go of it before the test
    // returns.
    u->Secret = nullptr;
}

}  // namespace
