// The scene's frame update: the time scale by role and controls, the steps a frame is cut into, the
// energy ticks and AI period timers they drive, the hub's pull and the effect strengths, and the
// deletion sweep.
#include <cmath>
#include <string>
#include <vector>

#include "../tactical_fixture.h"
#include "basic/math/matrix.h"
#include "tactical/net/tactical_session.h"
#include "tactical/ship/tship.h"
#include "universe/entities/battle_space.h"
#include "universe/entities/gate_hub.h"

namespace {

using TacSceneUpdate = TacticalTest;

// A network session that only says what role this machine plays; it sends nothing.
struct RoleSession : TacticalSession {
    bool Server = false;
    bool IsServer() const override { return Server; }
    bool IsClient() const override { return !Server; }
    void SendToPlayer(uint32_t, const uint8_t*, size_t, bool) override { }
    void SendToServer(const uint8_t*, size_t, bool) override { }
    uint32_t LocalPlayerId() const override { return 1; }
    int32_t LocalPlayerSlot() const override { return 0; }
    uint32_t PlayerId(const GPlayerRecord*) const override { return 0; }
    int32_t PlayerTeamNumber(const GPlayerRecord*) const override { return 0; }
    GTeamDef* PlayerTeam(const GPlayerRecord*) const override { return nullptr; }
    int32_t PlayerIndex(const GPlayerRecord*) const override { return -1; }
    int32_t PlayerSlot(const GPlayerRecord*) const override { return -1; }
    int32_t SlotOfPlayer(uint32_t) const override { return -1; }
    bool TeamCommandPanel(const GTeamDef*) const override { return false; }
};

struct SessionScope {
    explicit SessionScope(TacticalSession* s) { TacticalNet = s; }
    ~SessionScope() { TacticalNet = nullptr; }
};

}  // namespace

TEST_F(TacSceneUpdate, TheTimeScaleFollowsRoleAndControls)
{
    struct Case {
        const char* what;
        int role;  // 0 single play, 1 client, 2 multiplayer server, 3 skirmish server
        uint8_t freeze, pause, fastForward;
        int32_t placement;
        float gameSpeed;
        float scale, dt;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 0, 1.0f, 1.0f, 0.1f},
        {"paused", 0, 0, 1, 0, 0, 1.0f, 0.0f, 0.1f},
        {"placing", 0, 0, 0, 0, 1, 1.0f, 0.0f, 0.1f},
        {"fast forward beats pause and placement", 0, 0, 1, 1, 2, 1.0f, 3.0f, 0.1f},
        {"frozen frames take no time even in fast forward", 0, 1, 0, 1, 0, 1.0f, 3.0f, 0.0f},
        {"game speed", 0, 0, 0, 0, 0, 2.0f, 2.0f, 0.1f},
        {"a client runs on", 1, 1, 1, 1, 1, 2.0f, 1.0f, 0.1f},
        {"a multiplayer server runs on", 2, 1, 1, 0, 0, 2.0f, 1.0f, 0.1f},
        {"a skirmish server pauses", 3, 0, 1, 0, 0, 1.0f, 0.0f, 0.1f},
        {"a skirmish server freezes", 3, 1, 0, 0, 0, 1.0f, 1.0f, 0.0f},
    };
    RoleSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.Server = c.role >= 2;
        SessionScope scope(c.role ? &session : nullptr);
        Scene->Skirmish = c.role == 3;
        Scene->BattleType = c.role == 3 ? 1 : 0;
        Scene->Freeze = c.freeze;
        Scene->Pause = c.pause;
        Scene->FastForward = c.fastForward;
        Scene->PlacementMode = c.placement;
        Scene->GameSpeed = c.gameSpeed;
        float dt = 0.1f;
        EXPECT_EQ(Scene->TimeScaleFor(dt), c.scale);
        EXPECT_EQ(dt, c.dt);
    }
}

TEST_F(TacSceneUpdate, FramesAreCutIntoEnergyPeriods)
{
    struct Case {
        float scaled, period, speed;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {1.25f, 0.5f, 1.0f, {0.5f, 0.5f, 0.25f}},  // two and a half periods: three steps
        {0.5f, 0.5f, 1.0f, {0.5f}},
        {0.2f, 0.5f, 1.0f, {0.2f}},
        {2.0f, 0.5f, 2.0f, {2.0f}},  // any other speed: one step of the whole time
        {0.0f, 0.5f, 1.0f, {0.0f}},  // a zero frame still runs once (the camera's opening update)
        {1.0f, 0.0f, 1.0f, {1.0f}},  // no period: one step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaled);
        float steps[16];
        const int32_t n = TScene::SplitSteps(c.scaled, c.period, c.speed, steps, 16);
        ASSERT_EQ(size_t(n), c.steps.size());
        for (int32_t i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(steps[i], c.steps[size_t(i)]);
    }
    // A frame far longer than the step table holds is cut off rather than written past it.
    float steps[4];
    EXPECT_EQ(TScene::SplitSteps(100.0f, 0.5f, 1.0f, steps, 4), 4);
}

TEST_F(TacSceneUpdate, StepsDriveTimeEnergyTicksAndTheAITimers)
{
    // The data set's energy period is 0.5 s; the AI periods are 1.1, 1.2 and 1.0 s.
    ASSERT_FLOAT_EQ(U->EnergySystem.Period, 0.5f);
    U->AI.SPPeriod = 1.1f;
    U->AI.TPPeriod = 1.2f;
    U->AI.COPeriod = 1.0f;
    Scene->GameSpeed = 1.0f;
    Scene->SPTimer = 1.1f;
    Scene->TPTimer = 1.2f;
    Scene->COTimer = 1.0f;
    Scene->EnergyTimer = 0.5f;
    Scene->Update(0.0f);
    EXPECT_DOUBLE_EQ(Scene->Time, 0.0);
    EXPECT_FALSE(Scene->EnergyTick);

    int ticks = 0, coExpiries = 0;
    for (int frame = 0; frame < 10; ++frame) {  // 2.5 s in frames of 0.25 s
        Scene->Update(0.25f);
        ticks += Scene->EnergyTick;
        coExpiries += Scene->COExpired;
    }
    EXPECT_NEAR(Scene->Time, 2.5, 1e-4);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(coExpiries, 2);  // at 1.0 s and 2.0 s
    EXPECT_GT(Scene->COTimer, 0.0f);

    // A client never restarts the AI timers: once run out, the distances are rebuilt in every step.
    RoleSession client;
    SessionScope scope(&client);
    int clientExpiries = 0;
    for (int frame = 0; frame < 8; ++frame) {
        Scene->Update(0.25f);
        clientExpiries += Scene->COExpired;
    }
    // The timer ran out at 3.0 s and stays out: every later step rebuilds the distances.
    EXPECT_EQ(clientExpiries, 7);
    EXPECT_LE(Scene->COTimer, 0.0f);
}

TEST_F(TacSceneUpdate, DistancesPairOnlyShipsWithUnitIndices)
{
    TShip* a = ModelessShip(NewUShip(1, 0));
    TShip* b = ModelessShip(NewUShip(1, 1));
    TShip* rock = ModelessShip(NewUShip(1, -1));
    a->AIUnitIndex = 3;
    b->AIUnitIndex = 7;
    a->Local.m[3][0] = 1000.0f;
    b->Local.m[3][0] = 4000.0f;
    rock->Local.m[3][0] = 1.0f;
    Scene->UpdateDistances();
    EXPECT_FLOAT_EQ(Scene->Distance[3][7], 3000.0f);
    EXPECT_FLOAT_EQ(Scene->Distance[7][3], 3000.0f);
    EXPECT_EQ(Scene->DistanceCategory[3][7], U->GetRangeCategory(3000.0f));
    EXPECT_EQ(Scene->Distance[0][3], 0.0f);
}

// Near the hub a ship without a gravity engine takes random hits of s^2 x radius x 0.002 of its hull
// (s the hub's pull strength at the ship) on energy ticks where a draw falls below s; a ship whose
// engine holds against gravity takes none.
TEST_F(TacSceneUpdate, TheHubTearsAtShipsWithoutAGravityEngine)
{
    UUlvax hub;
    hub.Gravity = 0.0f;  // no drift: the ships stay where the pull strength is known
    hub.Damaging = 0.5f;
    Scene->Hub = &hub;
    U->DeviceTypes[21].Engine.Gravity = 1;
    auto place = [&](std::vector<int32_t> devices) {
        UShip* u = NewUShip(1, 0);
        for (int32_t t : devices)
            EXPECT_NE(u->AddDevice(t, 0), nullptr) << t;
        TShip* s = ModelessShip(u);
        u->Armor = 0.0f;
        for (TDevice* d = s->Devices.First; d; d = d->Next)
            d->SetActive(true, false);
        const Vec3 at{0.0f, 10000.0f, 0.0f};  // pull strength 1 x Damaging
        s->SetPosition(at, {});
        s->Local = s->World = MatrixTranslation(at);
        s->WorldPos = at;
        return s;
    };
    TShip* plain = place({20});
    TShip* held = place({21});
    ASSERT_TRUE(held->EngineDevice && held->EngineDevice->Type()->Engine.Gravity);
    const float hp = plain->Class()->HPmax;
    // One hit is 0.5^2 x 100 x 0.002 = 0.05 of HPmax, times 0.7..1.3.
    int ticks = 0;
    while (plain->UShipPtr->HullDamage == 0.0f && ticks < 40) {
        Scene->EnergyTick = 1;
        plain->UpdateFrame(0.1f);
        held->UpdateFrame(0.1f);
        ++ticks;
    }
    EXPECT_GE(plain->UShipPtr->HullDamage, 0.05f * 0.7f * hp - 1e-3f);
    EXPECT_LE(plain->UShipPtr->HullDamage, 0.05f * 1.3f * hp + 1e-3f);
    EXPECT_EQ(held->UShipPtr->HullDamage, 0.0f);
    Scene->Hub = nullptr;
}

TEST_F(TacSceneUpdate, TheHubPullsAndAreasAddTheirStrength)
{
    UUlvax hub;
    hub.Gravity = 0.5f;
    hub.Damaging = 0.2f;
    Vec3 pull;
    EXPECT_EQ(Scene->HubPull({20000, 0, 0}, &pull), 0.0f);  // no hub
    Scene->Hub = &hub;
    EXPECT_EQ(Scene->HubPull({1500, 0, 0}, &pull), 100000.0f);
    EXPECT_EQ(pull, (Vec3{}));
    // At 10000 from the centre g is 1: full damage, and a pull of 1100 x gravity toward the centre.
    EXPECT_FLOAT_EQ(Scene->HubPull({0, 10000, 0}, &pull), 0.2f);
    EXPECT_NEAR(pull.y, -550.0f, 1e-2f);
    // Beyond 110000 nothing but the constant part pulls.
    EXPECT_EQ(Scene->HubPull({200000, 0, 0}, &pull), 0.0f);
    EXPECT_NEAR(pull.x, -50.0f, 1e-3f);
    Scene->HubReverted = 1;
    EXPECT_EQ(Scene->HubPull({0, 10000, 0}, &pull), 0.0f);
    Scene->Hub = nullptr;

    UEffect near, far, other;
    for (UEffect* e : {&near, &far, &other})
        e->InitKind();
    near.Category = far.Category = 2;
    other.Category = 3;
    near.DecayType = DecayLinear;
    near.Radius = 100;
    near.DecayRad = 200;
    far.Center = {5000, 0, 0};
    far.Strength = 0.25f;
    Scene->EffectAreas.Add(&near);
    Scene->EffectAreas.Add(&far);
    Scene->EffectAreas.Add(&other);
    Scene->EffectBaseStrength = 0.5f;
    EXPECT_FLOAT_EQ(Scene->EffectStrengthAt({150, 0, 0}, 2), 0.75f);
    EXPECT_FLOAT_EQ(Scene->EffectStrengthAt({150, 0, 0}, 1), 0.5f);
    EXPECT_FLOAT_EQ(Scene->EffectStrengthAt({150, 0, 0}, 3), 1.0f);
    Scene->EffectAreas.RemoveAll();
}

TEST_F(TacSceneUpdate, ShipsMarkedForDeletionGoAtTheEndOfTheStep)
{
    TShip* a = ModelessShip(NewUShip(1, 0));
    TShip* b = ModelessShip(NewUShip(1, 0));
    TShip* c = ModelessShip(NewUShip(1, 0));
    Scene->ActiveShips.Unlink(c);
    Scene->ParkedShips.Append(c);
    a->MarkedForDeletion = 1;
    c->MarkedForDeletion = 1;
    Scene->Update(0.1f);
    EXPECT_EQ(Scene->ActiveShips.Count, 1);
    EXPECT_EQ(Scene->ActiveShips.First, b);
    EXPECT_EQ(Scene->ParkedShips.Count, 0);
}
