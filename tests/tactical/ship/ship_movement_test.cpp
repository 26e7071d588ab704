// Ship movement: manoeuvres under movement orders run tick by tick with their expected end states,
// avoidance of obstacles and of the battle's edge, orders that must not poison a position, ships that
// must not steer, and the behaviour capability flags.
#include <cmath>
#include <functional>
#include <string>

#include "../fake_session.h"
#include "../tactical_fixture.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "engine/ship/shield_grid.h"
#include "tactical/ai/tai_unit.h"
#include "tactical/device/tweapon.h"
#include "tactical/fleet/tformation.h"
#include "tactical/fleet/tgate.h"
#include "universe/definitions/device_type.h"
#include "universe/definitions/ship_class.h"
#include "universe/entities/battle_space.h"

namespace {

constexpr float Pi = 3.14159265f;

class TacShipMovement : public TacticalTest {
protected:
    TacShipMovement()
    {
        SeedRandom(3);
        // Range bands of 0..500, ..1500, ..3000, ..6000, ..12000 and a class of speed 100 without range
        // behaviours, so that the manoeuvres are measured against round numbers.
        const float bounds[6] = {0, 500, 1500, 3000, 6000, 12000};
        for (int r = 1; r <= 5; ++r) {
            U->Cats.Ranges[r].Lower = bounds[r - 1];
            U->Cats.Ranges[r].Upper = bounds[r];
            U->Cats.Ranges[r].Middle = (bounds[r - 1] + bounds[r]) * 0.5f;
        }
        UShipClass& cls = U->ShipClasses[1];
        cls.Velocity = 100.0f;
        cls.RotVelFact = 1.0f;
        for (int32_t& k : cls.RangeBehav)
            k = 0;
        Scene->SceneRadius = 70000.0f;
    }

    // A ship of class 1 with its devices (an engine among them) at a place.
    TShip* Ship(int32_t race, const Vec3& at)
    {
        TShip* s = ModelessShip(NewUShip(1, race, true));
        // Without an energy budget the engine runs at the full speed factor.
        s->UsesEnergy = 0;
        s->ExtentRadius = 50.0f;
        s->GoRound = 1;
        s->SetPosition(at, {});
        return s;
    }

    // Runs the battle for some seconds in frames of 0.1 s, every fifth an energy tick.
    void Run(float seconds, const std::function<void()>& eachFrame = nullptr)
    {
        const int frames = int(seconds * 10.0f + 0.5f);
        for (int f = 1; f <= frames; ++f) {
            Scene->EnergyTick = f % 5 == 0;
            for (TShip* s = Scene->ActiveShips.First; s; s = s->ListNext)
                s->UpdateFrame(0.1f);
            if (eachFrame)
                eachFrame();
        }
        Scene->EnergyTick = 0;
    }

    static bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

}  // namespace

TEST_F(TacShipMovement, AClientsShipWobblesOnlyAsTheServerTellsIt)
{
    // A ship just released from a formation slot jinks and wobbles: the server picks the wobble and
    // sends it (one turn message of full size); a client's copy waits for that message.
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "client");
        FakeSession session(server);
        TShip* s = Ship(0, {0.0f, 0.0f, 0.0f});
        s->UpdateEnergyAndEngine();
        s->ReleaseTimer = 1.0f;
        Scene->EnergyTick = 1;
        s->Update();
        Scene->EnergyTick = 0;
        EXPECT_EQ(s->MvRotDev.Moving, server);
        int turns = 0;
        for (const SentMessage& m : session.Sent)
            if (m.Type() == 1220) {
                ++turns;
                EXPECT_EQ(m.Bytes.size(), 21u);
            }
        EXPECT_EQ(turns, server ? 1 : 0);
    }
}

TEST_F(TacShipMovement, ManoeuvresEndWhereTheirOrdersSay)
{
    struct Case {
        const char* what;
        Vec3 start;
        int32_t mode;  // 0: fly to the point; else close on the target ship in that mode
        int32_t range;
        float minDistance, maxDistance;  // to the point or the target at the end
    };
    const Case cases[] = {
        {"fly to a point", {0, 0, 0}, 0, 0, 0, 200},
        {"fly to a point behind", {5000, 2000, -3000}, 0, 0, 0, 200},
        {"hold the band of range 3", {9000, 0, 0}, 2, 3, 1500, 3000},
        {"hold the band of range 2 from too close", {300, 0, 100}, 2, 2, 500, 1500},
        {"stay beyond range 2", {800, 0, 0}, 3, 2, 1500, 1e9f},
        {"keep to range 4 from its inside edge", {4000, 0, 0}, 4, 4, 2000, 3100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TShip* target = Ship(1, {0, 0, 0});
        TShip* s = Ship(0, c.start);
        const Vec3 point{3000, 0, 4000};
        ASSERT_TRUE(c.mode == 0 ? s->MoveTo(point, false) : s->CloseShip(target, c.range, c.mode, false));
        ASSERT_NE(s->EngineDevice, nullptr);
        Run(240.0f);
        const Vec3 goal = c.mode == 0 ? point : target->Position();
        const float d = Vec3Distance(s->Position(), goal);
        EXPECT_GE(d, c.minDistance);
        EXPECT_LE(d, c.maxDistance);
        EXPECT_TRUE(Finite(s->Position()));
        // The universe ship follows the tactical one.
        EXPECT_LT(Vec3Distance(s->UShipPtr->Position, s->Position()), 1.0f);
        Scene->DeleteShip(s);
        Scene->DeleteShip(target);
    }
}

TEST_F(TacShipMovement, AShipFacesWhereItFliesAndArrivesOnce)
{
    TShip* s = Ship(0, {0, 0, 0});
    ASSERT_TRUE(s->MoveTo({8000, 0, 0}, false));
    Run(60.0f);
    // Heading toward +x: the model's forward axis has turned toward it on the way.
    const Vec3 forward = Vec3Normalize(Vec3{s->World.m[2][0], s->World.m[2][1], s->World.m[2][2]});
    EXPECT_GT(forward.x, 0.7f);
    EXPECT_GT(s->Position().x, 500.0f);
    EXPECT_EQ(s->State.Closings[0].Reached, 0);
    Run(240.0f);
    EXPECT_EQ(s->State.Closings[0].Reached, 1);
}

TEST_F(TacShipMovement, ShipsSteerRoundObstaclesAndStayInTheBattle)
{
    UObstacle rock;
    rock.InitKind();
    rock.Radius = 1000.0f;
    rock.Races[0] = 1;
    Scene->Obstacles.Add(&rock);
    TShip* s = Ship(0, {-4000, 0, 10});
    ASSERT_TRUE(s->MoveTo({4000, 0, 0}, false));
    float closest = 1e9f;
    Run(200.0f, [&] { closest = std::min(closest, Vec3Length(s->Position())); });
    EXPECT_GT(closest, 900.0f);
    EXPECT_LT(Vec3Distance(s->Position(), {4000, 0, 0}), 300.0f);
    Scene->Obstacles.RemoveAll();

    // A ship far outside the battle's edge comes back inside it.
    TShip* stray = Ship(0, {90000, 0, 0});
    stray->UpdateEnergyAndEngine();
    Run(400.0f);
    EXPECT_LT(Vec3Length(stray->Position()), 71000.0f);
}

// A fort's raised shield keeps out ships of races that are not its friends, and ships whose script
// forbids them to pass; a friend flies through. A hostile ship inside keeps clear of the surface.
TEST_F(TacShipMovement, FortShieldsStopShipsOfOtherRacesAndThoseForbiddenToPass)
{
    RaceAI(0, RelationHostile);
    RaceAI(2, RelationHostile);
    struct Case {
        const char* what;
        int32_t race;
        bool forbidden;
        bool passes;
    } cases[] = {
        {"a hostile ship", 0, false, false},
        {"a ship of the fort's own race", 2, false, true},
        {"an own ship forbidden to pass", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TShip* fort = Ship(2, {0, 0, 0});
        fort->GoRound = 0;
        fort->MakeFullyKnown();  // seen by the player's race: drawn, so ships steer round it
        auto* grid = new SShieldGrid();
        fort->ShieldGrid = grid;
        grid->Up = true;
        grid->ShieldRadius = 1500.0f;
        fort->ShieldCollapsed = 0;
        ASSERT_TRUE(fort->IsShielded());
        TShip* s = Ship(c.race, {-5000, 0, 10});
        s->FortPassDisabled = c.forbidden;
        ASSERT_TRUE(s->MoveTo({5000, 0, 0}, false));
        float closest = 1e9f;
        Run(250.0f, [&] { closest = std::min(closest, Vec3Length(s->Position())); });
        if (c.passes)
            EXPECT_LT(closest, 1500.0f);
        else
            EXPECT_GT(closest, 1500.0f);
        EXPECT_TRUE(Finite(s->Position()));
        Scene->DeleteShip(s);
        fort->ShieldGrid = nullptr;
        delete grid;
        Scene->DeleteShip(fort);
    }
}

// The pace of an AI formation: its leader flies no faster than its slowest follower; a follower near
// its place keeps to 1.2 times its leader's pace, switched on below 200 from its place and off above
// 500 (kept in between).
TEST_F(TacShipMovement, AFormationFliesAtItsSlowestMembersPace)
{
    RaceAI(0, RelationHostile);
    auto unitShip = [&](float speed) {
        TShip* s = Ship(0, {0, 0, 0});
        s->AIUnitIndex = Scene->TakeAIUnitIndex();
        auto* unit = new TAIUnit();
        unit->Init(Scene->RaceAI[0], s);
        s->UpdateEnergyAndEngine();
        s->SpeedFactor = speed;
        return s;
    };
    TShip* leader = unitShip(0.5f);
    TShip* slow = unitShip(0.4f);
    TShip* fast = unitShip(1.0f);
    ASSERT_TRUE(leader->AIUnit && leader->AIUnit->DecisionMaker && fast->AIUnit->DecisionMaker);
    ASSERT_NE(leader->EngineDevice, nullptr);
    const float base = 100.0f * leader->EngineDevice->Type()->Engine.VelocityFactor;
    TAIDecisionMaker& lead = *leader->AIUnit->DecisionMaker;
    lead.FormLeader = 1;
    lead.Followers[0] = slow->AIUnit;
    lead.Followers[1] = fast->AIUnit;
    lead.FollowerCount = 2;
    EXPECT_FLOAT_EQ(leader->FormationSpeedFactor(base), 0.4f);

    TAIDecisionMaker& follow = *fast->AIUnit->DecisionMaker;
    follow.LeaderUnit = leader->AIUnit;
    struct Step {
        float distance;
        float factor;
    } steps[] = {{600, 1.0f}, {300, 1.0f}, {150, 0.6f}, {450, 0.6f}, {550, 1.0f}};
    for (const Step& st : steps) {
        follow.PositionDistance = st.distance;
        EXPECT_FLOAT_EQ(fast->FormationSpeedFactor(base), st.factor) << st.distance;
    }
    lead.FollowerCount = 0;
    follow.LeaderUnit = nullptr;
    EXPECT_FLOAT_EQ(fast->FormationSpeedFactor(base), 1.0f);
    EXPECT_EQ(fast->LeaderSpeed, 0);
}

// A member given an order of its own leaves its formation (which forms again without it); the leader
// takes orders and keeps its formation, unless it is bound for a jump gate, when it keeps its course;
// clearing a ship's movement takes it out of its formation.
TEST_F(TacShipMovement, OrdersTakeMembersOutOfTheirFormationButNotALeaderBoundForAGate)
{
    RaceAI(0, RelationHostile);
    auto unitShip = [&](const Vec3& at) {
        TShip* s = Ship(0, at);
        s->AIUnitIndex = Scene->TakeAIUnitIndex();
        auto* unit = new TAIUnit();
        unit->Init(Scene->RaceAI[0], s);
        return s;
    };
    TShip* lead = unitShip({0, 0, 0});
    TShip* wing = unitShip({300, 0, 0});
    TShip* third = unitShip({600, 0, 0});
    TShip* fourth = unitShip({900, 0, 0});
    auto* f = new TFormation();
    f->Attach(Scene.get());
    for (TShip* s : {lead, wing, third, fourth})
        f->AddShip(s);
    f->ForLeader = lead;
    f->Form(false);
    ASSERT_EQ(f->Leader, lead);
    ASSERT_EQ(wing->Formation, f);

    ASSERT_TRUE(wing->MoveTo({1000, 0, 0}, false));
    EXPECT_EQ(wing->Formation, nullptr);
    EXPECT_EQ(wing->State.ClosingCount, 1);
    EXPECT_FALSE(f->Contains(wing));
    ASSERT_TRUE(third->CloseShip(wing, 2, 2, false));
    EXPECT_EQ(third->Formation, nullptr);
    EXPECT_EQ(f->Leader, lead) << "formed again under its leader";

    ASSERT_TRUE(lead->MoveTo({0, 0, 2000}, false));
    EXPECT_EQ(lead->Formation, f) << "the leader keeps its formation";
    EXPECT_EQ(lead->State.ClosingCount, 1);

    auto* gate = new TGate();
    f->ForGate = gate;
    lead->State.ClosingCount = 0;
    EXPECT_TRUE(lead->MoveTo({0, 0, 4000}, false));
    EXPECT_TRUE(lead->CloseShip(wing, 2, 2, false));
    EXPECT_EQ(lead->State.ClosingCount, 0) << "a leader bound for a gate keeps its course";
    f->ForGate = nullptr;
    delete gate;

    fourth->ClearMovement();
    EXPECT_EQ(fourth->Formation, nullptr);
    lead->ClearMovement();
    EXPECT_EQ(lead->Formation, nullptr);
}

TEST_F(TacShipMovement, OrdersThatWouldPoisonAPositionAreRefused)
{
    TShip* s = Ship(0, {100, 200, 300});
    // To its own place: it stays, without a NaN anywhere.
    ASSERT_TRUE(s->MoveTo({100, 200, 300}, false));
    Run(5.0f);
    EXPECT_TRUE(Finite(s->Position()));
    EXPECT_LT(Vec3Distance(s->Position(), {100, 200, 300}), 1.0f);
    // Points that are not finite are refused and leave the last order in place.
    for (const Vec3& bad : {Vec3{std::nanf(""), 0, 0}, Vec3{0, INFINITY, 0}, Vec3{0, 0, -INFINITY}}) {
        EXPECT_FALSE(s->MoveTo(bad, false));
        EXPECT_EQ(s->State.Closings[0].AbsPos, (Vec3{100, 200, 300}));
    }
    // A ship cannot close on itself; a range beyond the categories is held to the last one.
    EXPECT_FALSE(s->CloseShip(s, 2, 2, false));
    TShip* other = Ship(1, {5000, 0, 0});
    ASSERT_TRUE(s->CloseShip(other, 9, 3, false));
    EXPECT_EQ(s->State.Closings[0].Range, 5);
    Run(5.0f);
    EXPECT_TRUE(Finite(s->Position()));
}

TEST_F(TacShipMovement, ShipsThatMustNotSteerStandStill)
{
    struct Case {
        const char* what;
        std::function<void(TShip*)> prepare;
        bool hidden;
    };
    const Case cases[] = {
        {"docked", [](TShip* s) { s->State.Docking = 4; }, false},
        {"in a long-range jump", [](TShip* s) { s->LongRangeProgress = 10.0f; }, true},
        {"without an engine",
         [](TShip* s) {
             s->EngineDevice = nullptr;
             s->LatestEngine = nullptr;
             while (s->Devices.First)
                 delete s->Devices.First;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TShip* s = Ship(0, {0, 0, 0});
        s->MoveTo({3000, 0, 0}, false);
        c.prepare(s);
        Run(20.0f);
        EXPECT_LT(Vec3Length(s->Position()), 1.0f);
        EXPECT_EQ(s->Hidden, c.hidden);
        Scene->DeleteShip(s);
    }
}

TEST_F(TacShipMovement, BehavioursSetTheCapabilityFlagsAndDrifting)
{
    struct Case {
        int32_t behaviour;
        const char* flags;  // picked, selected, targeted, placed, physical, energy, jump, 8, detect, detected,
            // scanned, unit
        bool drifting;
    };
    const Case cases[] = {
        {0, "111111111111", false}, {1, "111111100111", false}, {2, "101110000101", true},
        {3, "000001000000", false}, {4, "001110000100", true},  {5, "111101010000", false},
    };
    TShip* s = Ship(0, {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        s->SetBehaviour(c.behaviour);
        const uint8_t got[12] = {s->CanBePicked, s->CanBeSelected, s->CanBeTargeted, s->CanBePlaced,
                                 s->IsPhysical,  s->UsesEnergy,    s->CanJump,       s->EighthFlag,
                                 s->CanDetect,   s->CanBeDetected, s->CanBeScanned,  s->CountsAsUnit};
        std::string flags;
        for (uint8_t f : got)
            flags += char('0' + f);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(bool(s->State.Drifting), c.drifting);
        EXPECT_EQ(s->UShipPtr->Behaviour, c.behaviour);
    }
    // A value beyond the table is stored and leaves the flags alone.
    s->SetBehaviour(9);
    EXPECT_EQ(s->UShipPtr->Behaviour, 9);
    EXPECT_EQ(s->CanBePicked, 1);
    // A drifting wreck moves on its own velocity, finite.
    s->SetBehaviour(2);
    s->UShipPtr->ConstVel = {10, 0, 0};
    Run(3.0f);
    EXPECT_NEAR(s->Position().x, 30.0f, 0.5f);
}

TEST_F(TacShipMovement, CloseInShipsSitAboveADockedDrainCraftOrGoForTheDevicesTheirWeaponsHunt)
{
    TShip* hunter = Ship(0, {0, 0, 0});
    TWeapon* weapon = nullptr;
    for (TDevice* d = hunter->Devices.First; d && !weapon; d = d->Next)
        weapon = d->AsWeapon();
    ASSERT_NE(weapon, nullptr);
    UDeviceType* weaponType = weapon->Type();
    ASSERT_NE(weaponType, nullptr);
    // One device of the prey sits in a slot with one mount point looking along +X, in a 25 degree arc.
    ModelSlot slot;
    slot.PointCount = 1;
    slot.Points[0].Direction = {1, 0, 0};
    slot.ArcCos = 0.9063f;

    struct Case {
        const char* what;
        int32_t range;
        bool drainDocked;  // the prey is a docked drain craft
        bool hunts;  // the hunter's weapon type hunts devices and is aimed at the prey
        bool marked;  // the prey's device is scanned and marked by the hunter's race
        int32_t kind;
    } cases[] = {
        {"docked drain craft, close", 2, true, false, false, 11},
        {"docked drain craft, farther", 3, true, false, false, 0},
        {"hunted device", 2, false, true, true, 10},
        {"hunting weapon, nothing marked", 2, false, true, false, 0},
        {"marked device, no hunting weapon", 2, false, false, true, 0},
        {"hunted device, farther", 3, false, true, true, 0},
    };
    for (const Case& c : cases) {
        TShip* prey = Ship(2, {0, 0, 1000});
        prey->World = MatrixRotationY(Pi / 2) * MatrixTranslation({0, 0, 1000});
        prey->CraftKind = c.drainDocked ? 8 : 0;
        prey->State.Docking = c.drainDocked ? 4 : 0;
        TDevice* device = prey->Devices.First;
        ASSERT_NE(device, nullptr);
        device->Mount = &slot;
        device->Scanned[0] = c.marked;
        device->Targeted[0] = c.marked;
        weaponType->Weapon.Purpose[3] = c.hunts;
        weapon->Target = c.hunts ? prey : nullptr;
        hunter->RBehav = 0;
        hunter->RBehShip = nullptr;
        hunter->SetPosition({0, 0, 0}, {});
        ASSERT_TRUE(hunter->CloseShip(prey, c.range, 2, false)) << c.what;
        Scene->EnergyTick = 1;
        hunter->Update();
        Scene->EnergyTick = 0;
        EXPECT_EQ(hunter->RBehav, c.kind) << c.what;
        if (c.kind == 11) {
            // About 20 degrees off the prey's vertical axis, 1500 out, in the prey's frame.
            EXPECT_NEAR(Vec3Length(hunter->RBehCenter), 1500.0f, 0.5f) << c.what;
            EXPECT_GE(hunter->RBehCenter.y / 1500.0f, 0.939f) << c.what;
        }
        if (c.kind == 10) {
            const Vec3 dir = Vec3Normalize(hunter->RBehCenter);
            EXPECT_GE(dir.x, 0.906f) << c.what << ": inside the slot's arc round the mount point";
            // The point is the offset taken through the prey's world matrix.
            const Vec3 point = hunter->RangeBehaviourPoint();
            const Vec3 expected = Vec3TransformCoord(hunter->RBehCenter, prey->World);
            EXPECT_NEAR(Vec3Distance(point, expected), 0.0f, 0.01f) << c.what;
            // The prey turned its +X axis away from the world's: the point lies along the turned axis.
            const Vec3 mountAxis = Vec3Normalize(Vec3TransformNormal({1, 0, 0}, prey->World));
            ASSERT_LT(mountAxis.x, 0.1f);
            EXPECT_GE(Vec3Dot(Vec3Normalize(point - Vec3{0, 0, 1000}), mountAxis), 0.9f) << c.what;
        }
        device->Mount = nullptr;
        weapon->Target = nullptr;
        hunter->ClearMovement();
        hunter->RBehShip = nullptr;
        Scene->DeleteShip(prey);
    }
    weaponType->Weapon.Purpose[3] = 0;
}
