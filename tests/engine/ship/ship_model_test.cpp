// Ship models without drawing: blinking lights on their cycles and after blink codes, the boosters a
// mesh gives, booster strength, the throttle and its decay, the reignition delay of rear flames, dark
// boosters, the stage glow colour and the pick ellipsoid following the model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "basic/math/random.h"
#include "basic/mesh/mesh_fixture.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/sefx.h"
#include "engine/scene/pick_volume.h"
#include "engine/scene_fixture.h"
#include "engine/ship/ship_model.h"

namespace {

struct PointSpec {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<float> params;  // the first parameters; the rest are 0
};

// A hull box with a booster stage (a triangle facing -z, so its boost direction is +z) and the given
// named points, one frame showing the hull.
msh::File ShipFile(const std::vector<PointSpec>& points)
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(0.6f, 0.6f, 0.7f));
    b.AddBox({0, 0, 0}, {4, 2, 8});
    b.BeginStage(mshbuild::MakeMaterial(1, 0.5f, 0.2f), "", 0, 1);
    b.AddTriangle({0, 0, -8.1f}, {0, 1, -8.1f}, {1, 0, -8.1f});
    for (const PointSpec& p : points) {
        float params[msh::PointParams] = {};
        for (size_t i = 0; i < p.params.size() && i < size_t(msh::PointParams); ++i)
            params[i] = p.params[i];
        b.AddPoint(p.name, p.positions, params);
    }
    b.AddFrame(1, 0, "hull", 1);
    return b.Finish();
}

// A red light lit 0.3 s of every 1.5 s.
const PointSpec RedLight{"blink1", {{-4, 2, 0}, {4, 2, 0}}, {1, 0, 0, 0.0001f, 0.3f, 1.2f}};
// A rear booster pair (exhaust at the back, pushing along +z) and a side jet pushing along +x.
const PointSpec MainEngine{"boosters", {{0, 0, -8}, {0, 0, -10}}, {0, 0, 0, 1.0f, 1.0f}};
const PointSpec SideJet{"Boosters2", {{-4, 0, 0}, {-5, 0, 0}}, {0, 0, 0, 0.5f}};

class ShipModelTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(7); }

    SShipModel* MakeModel(const std::vector<PointSpec>& points, bool blinkOn = true, bool boostersOn = true)
    {
        Meshes.push_back(meshtest::Load(ShipFile(points)));
        auto* model = new SShipModel;
        EXPECT_TRUE(model->Init(&Scene, Meshes.back().get(), blinkOn, boostersOn, 50));
        model->Prepare();
        return model;
    }
    // Runs the scene for the given seconds in steps of dt.
    void Run(float seconds, float dt = 0.01f)
    {
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i)
            Scene.Update(dt);
    }
    static std::vector<SBoosters*> PointBoosters(SBoosterModel* model)
    {
        std::vector<SBoosters*> out;
        for (SBoosters* b = model->Boosters.First; b; b = b->NextBooster)
            if (!b->Stage)
                out.push_back(b);
        return out;
    }

    std::vector<meshtest::MeshPtr> Meshes;  // outlive the scene, whose models hold references
    TestScene Scene;
};

TEST_F(ShipModelTest, LightsComeFromBlinkPointsOnly)
{
    const PointSpec upper{"BLINK", {{0, 2, 0}}, {0, 1, 0, 0.0001f, 1, 1}};
    const PointSpec notALight{"blinker", {{0, 3, 0}}, {}};
    SShipModel* model = MakeModel({RedLight, upper, notALight});
    ASSERT_EQ(model->Blinks.Count, 2);
    const SBlink* red = model->Blinks.First;
    EXPECT_EQ(red->Kind, NodeKind::BlinkLight);
    EXPECT_EQ(red->Parent, model);
    EXPECT_FLOAT_EQ(red->Color[0], 1.0f);
    EXPECT_FLOAT_EQ(red->OnTime, 0.3f);
    EXPECT_FLOAT_EQ(red->OffTime, 1.2f);
    EXPECT_GE(red->Phase, 0.0f);
    EXPECT_LT(red->Phase, 1.5f);
    EXPECT_TRUE(model->BlinkOn);

    SShipModel* dark = MakeModel({RedLight}, false);
    EXPECT_EQ(dark->Blinks.Count, 0);
}

TEST_F(ShipModelTest, ALightIsDarkForItsOffTimeThenLitForItsOnTime)
{
    SShipModel* model = MakeModel({RedLight});
    SBlink* light = model->Blinks.First;
    light->Phase = 0.0f;
    int litSteps = 0;
    for (int i = 0; i < 300; ++i) {  // two whole cycles of 1.5 s
        Scene.Update(0.01f);
        light->Render();
        EXPECT_LT(light->Phase, 1.5f);
        litSteps += light->Lit;
    }
    EXPECT_NEAR(litSteps * 0.01f, 2 * 0.3f, 0.03f);

    // A hidden model shows no light, whatever the phase.
    light->Phase = 1.4f;
    model->Visible = false;
    light->Render();
    EXPECT_FALSE(light->Lit);
}

TEST_F(ShipModelTest, ALightWithoutACycleStaysLitAndFinite)
{
    SShipModel* model = MakeModel({{"blink", {{0, 0, 0}}, {1, 1, 1, 0.0001f, 0, 0}}});
    SBlink* light = model->Blinks.First;
    Run(1.0f);
    EXPECT_EQ(light->Phase, 0.0f);
    light->Render();
    EXPECT_TRUE(light->Lit);
}

// The lit and dark spans (seconds) the code shows from its start, each rounded to the step.
std::vector<float> CodeSpans(SBlinkModel* model, TestScene& scene, float seconds)
{
    std::vector<float> spans;
    bool lit = model->CodeLit;
    float span = 0.0f;
    for (int i = 0, n = int(seconds / 0.005f); i < n; ++i) {
        scene.Update(0.005f);
        if (model->CodeLit != lit) {
            spans.push_back(std::round(span * 100.0f) / 100.0f);
            span = 0.0f;
            lit = model->CodeLit;
        }
        span += 0.005f;
    }
    return spans;
}

TEST_F(ShipModelTest, BlinkCodesFlashShortLongAndPause)
{
    struct Case {
        const char* code;
        std::vector<float> spans;  // after the first step: lit, dark, lit, dark...
    };
    const Case cases[] = {
        // "1" 0.15 lit, gap 0.15, "2" 0.5 lit, gap 0.15 and the pause 1.0, then again.
        {"12x", {0.15f, 0.15f, 0.5f, 1.15f, 0.15f, 0.15f, 0.5f}},
        {"1", {0.15f, 0.15f, 0.15f, 0.15f}},
        {"2xx", {0.5f, 2.15f, 0.5f}},
    };
    for (const Case& c : cases) {
        SShipModel* model = MakeModel({RedLight});
        model->SetInscription(c.code);
        std::vector<float> spans = CodeSpans(model, Scene, 5.0f);
        ASSERT_GE(spans.size(), c.spans.size() + 1) << c.code;
        // The first span is the dark moment before the first step.
        for (size_t i = 0; i < c.spans.size(); ++i)
            EXPECT_NEAR(spans[i + 1], c.spans[i], 0.025f) << c.code << " span " << i;
        delete model;
    }

    // A code of pauses only never lights; the lights follow the code, not their cycles.
    SShipModel* model = MakeModel({RedLight});
    model->SetInscription("x-");
    SBlink* light = model->Blinks.First;
    for (int i = 0; i < 300; ++i) {
        Scene.Update(0.01f);
        light->Render();
        ASSERT_FALSE(model->CodeLit);
        ASSERT_FALSE(light->Lit);
    }
}

TEST_F(ShipModelTest, AnEmptyCodeReturnsTheLightsToTheirCycles)
{
    SShipModel* model = MakeModel({RedLight});
    model->SetInscription("1");
    Run(0.05f);
    EXPECT_TRUE(model->CodeLit);
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        model->SetInscription(empty);
        EXPECT_TRUE(model->Code.empty());
        EXPECT_FALSE(model->CodeLit);
        Run(1.0f);  // no step is read past the end of an empty code
        EXPECT_FALSE(model->CodeLit);
    }
    model->SetInscription("2");
    model->ClearInscription();
    Run(0.05f);
    EXPECT_FALSE(model->CodeLit);
}

TEST_F(ShipModelTest, BoostersFromStagesAndPointPairs)
{
    struct Case {
        std::vector<Vec3> positions;
        int boosters;
    };
    // Positions pair up; an odd last one is ignored.
    const Case cases[] = {{{{0, 0, -8}}, 0},
                          {{{0, 0, -8}, {0, 0, -9}}, 1},
                          {{{0, 0, -8}, {0, 0, -9}, {1, 0, -8}}, 1},
                          {{{0, 0, -8}, {0, 0, -9}, {1, 0, -8}, {1, 0, -9}}, 2}};
    for (const Case& c : cases) {
        SShipModel* model = MakeModel({{"boosters", c.positions, {0, 0, 0, 2.0f}}});
        EXPECT_EQ(int(PointBoosters(model).size()), c.boosters) << c.positions.size() << " positions";
        delete model;
    }

    SShipModel* model = MakeModel({MainEngine, SideJet});
    ASSERT_EQ(model->Boosters.Count, 3);
    const SBoosters* stage = model->Boosters.First;
    ASSERT_NE(stage->Stage, nullptr);
    EXPECT_EQ(stage->Kind, NodeKind::EngineBoosters);
    EXPECT_NEAR(stage->Direction.z, 1.0f, 1e-5f);  // the surface faces -z: it pushes along +z
    EXPECT_TRUE(stage->Rear);
    const std::vector<SBoosters*> points = PointBoosters(model);
    EXPECT_NEAR(points[0]->Direction.z, 1.0f, 1e-6f);
    EXPECT_TRUE(points[0]->Rear);
    EXPECT_FALSE(points[0]->Group);  // parameter 4 is 1
    EXPECT_FLOAT_EQ(points[0]->Scale, 1.0f);
    EXPECT_NEAR(points[1]->Direction.x, 1.0f, 1e-6f);
    EXPECT_FALSE(points[1]->Rear);

    SShipModel* noPoints = MakeModel({MainEngine}, true, false);
    EXPECT_EQ(noPoints->Boosters.Count, 1);
    EXPECT_FLOAT_EQ(noPoints->Visibility, 1.0f);
    EXPECT_FLOAT_EQ(noPoints->BoosterScale, 1.0f);
    EXPECT_FLOAT_EQ(noPoints->MaxAccel, 1000.0f);
    EXPECT_EQ(noPoints->SkipFrames, 2);
}

class BoosterTest : public ShipModelTest {
protected:
    void SetUp() override
    {
        ShipModelTest::SetUp();
        Flame.SetDefaults();
        Flame.Strip.Length = 10.0f;
        Flame.Flare.Type = 1;
        Flame.Flare.Color = {1, 0, 0, 1};
        Flame.Flare.ColorB = {0, 0, 1, 1};
        EngineGlow.SetDefaults();
        Model = MakeModel({MainEngine, SideJet});
        Model->FlameDef = &Flame;
        Model->EngineDef = &EngineGlow;
        Model->FlameSize = 2.0f;
        Model->EngineScale = 1.0f;
        const std::vector<SBoosters*> points = PointBoosters(Model);
        Main = points[0];
        Side = points[1];
    }
    EfxDef Flame{};
    EfxDef EngineGlow{};
    SShipModel* Model = nullptr;
    SBoosters* Main = nullptr;
    SBoosters* Side = nullptr;
};

TEST_F(BoosterTest, StrengthFollowsTheAccelerationAlongTheBoostDirection)
{
    // Half the full-strength acceleration, straight ahead. A new flame definition counts as a
    // restart: the main engine lights after the reignition delay.
    Model->Acceleration = {0, 0, 500};
    Run(0.99f);
    EXPECT_EQ(Main->Flame, nullptr);
    Run(0.03f);
    ASSERT_NE(Main->Flame, nullptr);
    EXPECT_EQ(Side->Flame, nullptr);  // it would push sideways
    EXPECT_NEAR(Main->Flame->IntensityFactor, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Main->Flame->Scale, 2.0f);  // FlameSize x the point's scale
    EXPECT_FLOAT_EQ(Main->Flame->Def.Strip.Length, 20.0f);  // the strip grows with the flame
    EXPECT_NEAR(Main->Flame->EndPos.z - Main->Flame->WorldPos.z, -10.0f, 1e-4f);
    EXPECT_EQ(Main->Flame->Def.Snake.Texture, 0);
    EXPECT_FLOAT_EQ(Model->ThrottleTarget, 0.5f);  // taken over by the throttle at the next update
    Scene.Update(0.01f);
    EXPECT_NEAR(Model->Throttle, 0.5f, 1e-5f);

    // Sideways: the side jet burns at half weight for the throttle; speed adds a tenth for rear
    // boosters; strengths stop at 1.
    Model->Acceleration = {3000, 0, 0};
    Model->Velocity = {0, 0, 2000};
    Scene.Update(0.1f);
    ASSERT_NE(Side->Flame, nullptr);
    EXPECT_FLOAT_EQ(Side->Flame->IntensityFactor, 1.0f);
    ASSERT_NE(Main->Flame, nullptr);
    EXPECT_NEAR(Main->Flame->IntensityFactor, 0.2f, 1e-5f);

    // Main engines that always burn fully.
    Model->MainFull = true;
    Model->Acceleration = {};
    Model->Velocity = {};
    Scene.Update(0.1f);
    ASSERT_NE(Main->Flame, nullptr);
    EXPECT_FLOAT_EQ(Main->Flame->IntensityFactor, 1.0f);
    EXPECT_EQ(Side->Flame, nullptr);
}

TEST_F(BoosterTest, TheEngineEffectOutlastsTheBoostersWhileTheThrottleDecays)
{
    Model->Acceleration = {0, 0, 1000};
    Run(1.1f);
    EXPECT_FLOAT_EQ(Model->Throttle, 1.0f);
    ASSERT_NE(Model->Engine, nullptr);
    EXPECT_FLOAT_EQ(Model->Engine->Scale, 1.0f);
    EXPECT_NEAR(Model->Engine->SoundFactor, 0.9f, 1e-6f);

    // The boosters raised the throttle target in the last frame: the decay starts a frame later.
    Model->Acceleration = {};
    Run(1.01f);
    EXPECT_EQ(Main->Flame, nullptr);
    EXPECT_NEAR(Model->Throttle, 0.7f, 1e-3f);
    ASSERT_NE(Model->Engine, nullptr);
    EXPECT_NEAR(Model->Engine->Scale, 0.85f, 1e-3f);
    EXPECT_NEAR(Model->Engine->SoundFactor, 0.7f * 0.49f + 0.2f, 1e-3f);
    Run(2.3f);
    EXPECT_NEAR(Model->Throttle, 0.01f, 1e-3f);
    EXPECT_NE(Model->Engine, nullptr);
    Run(0.05f);
    EXPECT_EQ(Model->Engine, nullptr);
    EXPECT_EQ(Model->EngineDefInUse, nullptr);
}

TEST_F(BoosterTest, ARearFlameReignitesOneSecondAfterItWentOut)
{
    Model->Acceleration = {0, 0, 1000};
    Run(1.1f);
    ASSERT_NE(Main->Flame, nullptr);
    Model->Acceleration = {};
    Run(0.1f);
    ASSERT_EQ(Main->Flame, nullptr);

    Model->Acceleration = {0, 0, 1000};
    Run(0.95f);
    EXPECT_EQ(Main->Flame, nullptr);
    EXPECT_LT(Model->Throttle, 0.98f);  // no booster holds the throttle up in the delay
    Run(0.1f);
    EXPECT_NE(Main->Flame, nullptr);

    // A side jet has no delay.
    Model->Acceleration = {1000, 0, 0};
    Scene.Update(0.01f);
    EXPECT_NE(Side->Flame, nullptr);
}

TEST_F(BoosterTest, NoBoosterBurnsBelowTheDarkScaleOrForAnotherRearGroup)
{
    Model->Acceleration = {1000, 0, 1000};
    Run(1.1f);
    ASSERT_NE(Main->Flame, nullptr);
    ASSERT_NE(Side->Flame, nullptr);

    Model->BoosterScale = 0.04f;
    Run(0.1f);
    for (SBoosters* b = Model->Boosters.First; b; b = b->NextBooster) {
        EXPECT_EQ(b->Flame, nullptr);
        EXPECT_EQ(b->Color, (ColorF{0, 0, 0, 1}));
    }
    Model->BoosterScale = 1.0f;
    Model->BoosterGroup = true;  // the main engine is of group 0
    Run(1.5f);
    EXPECT_EQ(Main->Flame, nullptr);
    EXPECT_NE(Side->Flame, nullptr);

    // A hidden model keeps its flames only where the point asks for exhaust trails.
    Model->Visible = false;
    Run(0.1f);
    EXPECT_EQ(Side->Flame, nullptr);
    // No flame definition: no flames, and no crash.
    Model->Visible = true;
    Model->FlameDef = nullptr;
    Run(0.1f);
    EXPECT_EQ(Side->Flame, nullptr);
}

TEST_F(BoosterTest, AStageBoosterGlowsInTheFlareColoursAndFlickers)
{
    SBoosters* stage = Model->Boosters.First;
    ASSERT_NE(stage->Stage, nullptr);
    Model->Acceleration = {0, 0, 1000};
    float lowest = 2.0f, highest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Scene.Update(0.01f);
        // Full strength: the flare's Color (red), scaled by a flicker between 0.5 and 1.
        EXPECT_EQ(stage->Color.g, 0.0f);
        EXPECT_EQ(stage->Color.b, 0.0f);
        EXPECT_EQ(stage->Color.a, 1.0f);
        lowest = std::min(lowest, stage->Color.r);
        highest = std::max(highest, stage->Color.r);
    }
    EXPECT_GE(lowest, 0.5f);
    EXPECT_LT(lowest, 0.6f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_GT(highest, 0.9f);

    // At rest the stage shows the second colour, flickering slowly.
    Model->Acceleration = {};
    Scene.Update(0.01f);
    EXPECT_EQ(stage->Color.r, 0.0f);
    EXPECT_GE(stage->Color.b, 0.5f);

    // Without a flare part the surface is black.
    Flame.Flare.Type = 0;
    Scene.Update(0.01f);
    EXPECT_EQ(stage->Color, (ColorF{0, 0, 0, 1}));
}

TEST_F(BoosterTest, MeasuredMotionSkipsTheFirstFrames)
{
    Model->TrackMotion = true;
    Model->Local = MatrixTranslation(0, 0, 100);
    Model->Dirty = true;
    for (int i = 1; i <= 4; ++i) {
        Model->Local._43 = 100.0f + 10.0f * float(i * i);  // accelerating at 20 units/s^2 in steps of 1 s
        Scene.Update(1.0f);
        if (i <= 2) {
            EXPECT_EQ(Model->Acceleration.z, 0.0f) << i;
        }
    }
    EXPECT_NEAR(Model->Velocity.z, 70.0f, 1e-3f);
    EXPECT_NEAR(Model->Acceleration.z, 20.0f, 1e-3f);
    // A frame without time measures nothing and starts the skipping again.
    Scene.Update(0.0f);
    EXPECT_EQ(Model->SkipFrames, 2);
}

TEST_F(ShipModelTest, ThePickEllipsoidFollowsTheModel)
{
    SShipModel* model = MakeModel({});
    auto* ellipsoid = dynamic_cast<PickEllipsoid*>(model->Volume);
    ASSERT_NE(ellipsoid, nullptr);
    EXPECT_EQ(ellipsoid->Active, 1);
    model->Local = MatrixTranslation(50, 0, 0);
    Scene.Update(0.1f);
    EXPECT_NEAR(ellipsoid->Centre.x, 50.0f, 1e-4f);
    EXPECT_TRUE(ellipsoid->PointInside({50, 0, 7.5f}));
    EXPECT_FALSE(ellipsoid->PointInside({50, 0, 9.0f}));
    EXPECT_FALSE(ellipsoid->PointInside({0, 0, 0}));
    PickVolume* hit = nullptr;
    float t = 0.0f;
    EXPECT_TRUE(Scene.Pick({50, 0, -100}, {0, 0, 1}, hit, t, 0));
    EXPECT_EQ(hit, ellipsoid);
}

TEST(ShipModelLoadTest, AMeshThatCannotBeHadFailsCleanly)
{
    TestScene scene;
    auto* model = new SShipModel;
    EXPECT_FALSE(model->InitByName(&scene, "no_such_ship", true, true, 50));
    delete model;
}

}  // namespace
