// The wormhole flight: its wormhole, its timeline (fade, camera, exit flash) at normal and fast speed,
// the run without sound and a picture of the flight half-way.
#include "astron/views/travel_scene.h"

#include <gtest/gtest.h>

#include <memory>

#include "astron/astron_scene_fixture.h"
#include "basic/math/random.h"
#include "engine/flare/sprite.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/engine_fx.h"
#include "engine/wormhole/wormhole.h"

namespace {

// Builds wormhole flights on a soundless engine and steps them by hand, comparing fade, camera
// position and exit flash with values worked out from the elapsed time. SetUp seeds the random
// numbers and prepares the flash definition before a scene exists, and MakeScene then initialises
// a scene on that shared engine. The tests drive time only through Update, so a zero step applies
// the state at the start without moving on. Effects counts the effect nodes in the scene, which
// shows whether the flash was spawned.
class TravelSceneTest : public AstronSceneTest {
protected:
    void SetUp() override
    {
        AstronSceneTest::SetUp();
        SeedRandom(13);
        // An engine without sound whose exit flash is a lasting lens flare, so that it can be seen.
        Owner = std::make_unique<EngineFx>();
        for (EfxDef& d : Owner->Defs)
            d.SetDefaults();
        EfxDef& flash = Owner->Defs[ATravelScene::ExitFlashEffect];
        flash.Id = ATravelScene::ExitFlashEffect;
        flash.Flare.Type = 2;
        flash.Flare.Size = 1.0f;
        flash.Flare.Sustain = 10.0f;
        Owner->DS = Device;
    }
    std::unique_ptr<ATravelScene> MakeScene(bool outward, bool fast)
    {
        auto scene = std::make_unique<ATravelScene>();
        // EXPECT is used because the ASSERT macros return without a value and would not compile in
        // a function that returns one.
        EXPECT_TRUE(scene->Init(Owner.get(), outward, fast, Device));
        return scene;
    }
    static int Effects(const SScene& scene)
    {
        int n = 0;
        for (const SObject* node = scene.Nodes.First; node; node = node->SceneNext)
            n += node->Kind == NodeKind::Effect;
        return n;
    }
    // The scenes get this as a raw pointer. They are locals of the test bodies, so they are
    // destroyed before the fixture and its engine.
    std::unique_ptr<EngineFx> Owner;
};

TEST_F(TravelSceneTest, TheFlightsWormholeFollowsItsKind)
{
    struct Case {
        bool Outward, Fast;
        int32_t Flags;
        int32_t Streaks;
    };
    // Only the outward flight at normal speed has flags 25, which is 57 without the bit of value
    // 32. A fast flight has no streaks and keeps 57 in both directions.
    for (const Case& c :
         {Case{false, false, 57, 40}, Case{true, false, 25, 40}, Case{false, true, 57, 0}, Case{true, true, 57, 0}}) {
        auto scene = MakeScene(c.Outward, c.Fast);
        ASSERT_NE(scene->Wormhole, nullptr);
        EXPECT_EQ(scene->Wormhole->Flags, c.Flags) << c.Outward << c.Fast;
        EXPECT_EQ(scene->Wormhole->StreakCount, c.Streaks);
        EXPECT_EQ(scene->Wormhole->Size, 200000.0f);
        EXPECT_EQ(scene->Wormhole->Outward, c.Outward);
        EXPECT_EQ(scene->Wormhole->DriftVector, (Vec3{0, 0, -2000000}));
        EXPECT_EQ(scene->Sound, nullptr);  // the engine has no sound output: the flight is silent
        EXPECT_EQ(scene->FadeSprite->BlendMode, 3);
    }
}

TEST_F(TravelSceneTest, TheTimelineFadesInRunsTheCameraDownAndFlashesAtTheEnd)
{
    auto scene = MakeScene(false, false);
    scene->Update(0.0f);
    EXPECT_EQ(scene->FadeSprite->Fade.Intensity, 1.0f);
    EXPECT_EQ(scene->CameraPos, (Vec3{0, 0, -1400000}));
    for (int frame = 1; frame <= 90; ++frame) {  // 4.5 s
        scene->Update(0.05f);
        // The expectation starts from the scene's own Elapsed, so rounding summed over the frames
        // does not count as an error. At 2.5 s d is 0.5, giving a fade of 0.03125 and a camera z
        // of -700000.
        const float d = std::min(0.2f * scene->Elapsed, 1.0f);
        ASSERT_NEAR(scene->FadeSprite->Fade.Intensity, std::pow(1.0f - d, 5.0f), 1e-5f);
        ASSERT_NEAR(scene->CameraPos.z, (d - 1.0f) * 1400000.0f, 1.0f);
        ASSERT_EQ(scene->Flashed, scene->Elapsed >= 5.0f - 0.47f) << scene->Elapsed;
    }
    // 90 steps of 0.05 s give 4.5 s, just short of the flash at 5 - 0.47 = 4.53 s.
    EXPECT_EQ(Effects(*scene), 0);
    scene->Update(0.05f);  // 4.55 s: the exit flash
    EXPECT_TRUE(scene->Flashed);
    EXPECT_EQ(Effects(*scene), 1);
    for (int frame = 0; frame < 20; ++frame)
        scene->Update(0.05f);
    EXPECT_EQ(Effects(*scene), 1);  // spawned once
    EXPECT_GE(scene->Elapsed, ATravelScene::FlightTime);
    EXPECT_EQ(scene->FadeSprite->Fade.Intensity, 0.0f);
    EXPECT_EQ(scene->CameraPos, (Vec3{}));  // at the wormhole's mouth
}

TEST_F(TravelSceneTest, AFastFlightStartsHalfWayAndIsOverInAThirdOfASecond)
{
    auto scene = MakeScene(true, true);
    scene->Update(0.0f);
    EXPECT_EQ(scene->CameraPos, (Vec3{0, 0, -1000000}));  // half of the outward length
    float real = 0.0f;
    while (!scene->Flashed) {
        scene->Update(0.01f);
        real += 0.01f;
        // Ends the test if the flash never comes; otherwise this loop would run for ever.
        ASSERT_LT(real, 1.0f);
    }
    // Flight time runs 15 times as fast as real time, so the flash is due after 0.302 s. Steps of
    // 0.01 s first pass it at 0.31 s, hence a tolerance of slightly more than one step.
    EXPECT_NEAR(real, 4.53f / 15.0f, 0.011f);
    while (scene->Elapsed < ATravelScene::FlightTime) {
        scene->Update(0.01f);
        real += 0.01f;
    }
    EXPECT_NEAR(real, 5.0f / 15.0f, 0.011f);
    EXPECT_EQ(scene->CameraPos, (Vec3{}));
}

TEST_F(TravelSceneTest, TheFadeIsWhiteAtTheStartAndClearFromFiveSecondsOn)
{
    struct Case {
        float Elapsed, Intensity;
    };
    // The fade is the fifth power of the remaining share: at 2.5 s half is left, and 0.5 to the
    // fifth is 0.03125. Times before the start and after the end are held at 1 and 0.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{2.5f, 0.03125f}, Case{5.0f, 0.0f}, Case{7.0f, 0.0f}, Case{1e9f, 0.0f},
                          Case{-1.0f, 1.0f}})
        EXPECT_NEAR(ATravelScene::FadeAt(c.Elapsed), c.Intensity, 1e-6f) << c.Elapsed;
}

TEST_F(TravelSceneTest, TheFlightHalfWay)
{
    auto scene = MakeScene(false, false);
    // 50 steps of 0.05 s make 2.5 s, half of the five-second flight and well before the exit
    // flash.
    for (int frame = 0; frame < 50; ++frame)
        scene->Update(0.05f);
    BeginFrame(0xFF000000);
    scene->Render();
    EndFrame();
    ExpectScreen("travel_half_way", 30);
}

}  // namespace
