// The zoom between the galaxy map and a system: the fields it builds from a system's values, its
// movers and projection, and a picture of each field.
#include "astron/views/zoom_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "astron/astron_scene_fixture.h"
#include "astron/sky/cosmic_fields.h"
#include "basic/math/random.h"
#include "engine/flare/flare_item.h"
#include "universe/entities/star_system.h"

namespace {

// Builds zoom scenes with either a star cloud or a galaxy band and checks the field's contents,
// the movers over time and the rendered result. These eight colours are passed directly to Build
// or copied into a system's background for Init, so both ways in use the same input. After
// building, a test starts a movement and advances it with Update; a zero step makes the new state
// visible without letting time pass. The random seed is set before each build in MakeScene, which
// keeps the pictures repeatable.
const float kZoomColours[8] = {0.45f, 0.7f, 1.0f, 1.25f, 0.5f, 0.6f, 0.4f, 0.3f};

class ZoomSceneTest : public AstronSceneTest {
protected:
    std::unique_ptr<AZoomScene> MakeScene(bool starCloud, int32_t numStars = 60)
    {
        SeedRandom(9);
        auto scene = std::make_unique<AZoomScene>();
        EXPECT_TRUE(scene->Build(nullptr, kZoomColours, numStars, starCloud, Device));
        return scene;
    }
    static void Run(AZoomScene& scene, float seconds)
    {
        // The small margin keeps rounding in t from adding a step: 0.15 s must give exactly three
        // updates, even if the sum ends slightly below 0.15.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            scene.Update(0.05f);
    }
};

TEST_F(ZoomSceneTest, TheFieldFollowsTheChoiceAndTheSystemsStarCount)
{
    struct Case {
        bool StarCloud;
        int32_t NumStars;
        int32_t Kind;
        size_t Stars, Flares;
    };
    // A cloud holds five stars for each one in the system's count, so 59 gives 295, and a negative
    // count gives an empty cloud. The flare is there at 60 but not at 59. The band has no star
    // vertices and a fixed number of flares.
    for (const Case& c : {Case{true, 60, NodeKind::StarCloud, 300, 1}, Case{true, 59, NodeKind::StarCloud, 295, 0},
                          Case{true, -4, NodeKind::StarCloud, 0, 0},
                          Case{false, 60, NodeKind::GalaxyBand, 0, size_t(AGalaxyBand::FlareCount)}}) {
        auto scene = MakeScene(c.StarCloud, c.NumStars);
        ASSERT_NE(scene->Field, nullptr);
        EXPECT_EQ(scene->StarCloud, c.StarCloud);
        EXPECT_EQ(scene->Field->Kind, c.Kind);
        EXPECT_EQ(scene->Field->StarVertices.size(), c.Stars) << c.NumStars;
        EXPECT_EQ(scene->Field->FlareItems.size(), c.Flares) << c.NumStars;
    }
}

TEST_F(ZoomSceneTest, TheFieldIsTheSystemsOwn)
{
    // The scenes keep a pointer to this system, so it is declared before them and outlives them.
    USystem system;
    std::copy(kZoomColours, kZoomColours + 8, system.Background);
    system.NumStars = 60;
    for (bool starCloud : {true, false}) {
        AZoomScene scene;
        ASSERT_TRUE(scene.Init(nullptr, &system, starCloud, Device));
        EXPECT_EQ(scene.System, &system);
        ASSERT_NE(scene.Field, nullptr);
        EXPECT_EQ(0, std::memcmp(scene.Field->Colors, kZoomColours, sizeof kZoomColours));
        EXPECT_EQ(scene.Field->StarVertices.size(), starCloud ? 300u : 0u);
    }
    // A star count beyond what a cloud holds is cut, never wrapped into a negative count.
    system.NumStars = 0xFFFFFFFFu;
    AZoomScene huge;
    // Taken as a signed 32-bit number, this count would be -1 and leave the cloud empty, as -4
    // does above.
    ASSERT_TRUE(huge.Init(nullptr, &system, true, Device));
    EXPECT_EQ(huge.Field->StarVertices.size(), size_t(AStarCloud::MaxStars));
}

TEST_F(ZoomSceneTest, TheViewOpensMovesOutAndResets)
{
    auto scene = MakeScene(true);
    // The later checks are relative to this scale, so they do not depend on the projection's
    // actual numbers.
    const float baseScale = scene->BaseProjection._22;
    scene->Update(0.0f);
    EXPECT_NEAR(scene->Projection._22, 0.1f * baseScale, 1e-4f);  // the view opens with a zoom-out
    EXPECT_NEAR(scene->FadeLevel, 0.002f, 1e-5f);
    Run(*scene, 0.15f);
    // The scale goes from 0.1 to 1 at 3 per second: after 0.15 s it is 0.1 + 0.45 = 0.55, and it
    // arrives at 0.3 s. The next run goes past that point, so the projection can be compared
    // exactly.
    EXPECT_NEAR(scene->ViewMover.Pos.x, 0.55f, 1e-3f);  // at a constant speed
    Run(*scene, 0.2f);
    EXPECT_EQ(scene->Projection, scene->BaseProjection);

    scene->MoveOut(true);
    scene->Update(0.0f);
    EXPECT_EQ(scene->CameraPos, (Vec3{0, 0, 80000}));
    scene->ResetMovers();
    Run(*scene, 0.5f);
    // From 80000 the way back takes one second, so half of it is left after 0.5 s. The following
    // 0.55 s overshoots the end, where the camera must rest at exactly zero.
    EXPECT_NEAR(scene->CameraPos.z, 40000.0f, 1.0f);  // back at a constant speed
    Run(*scene, 0.55f);
    EXPECT_EQ(scene->CameraPos, (Vec3{}));

    // After a view blend the reset brings back the unscaled projection at once.
    scene->StartViewBlend();
    Run(*scene, 0.2f);
    EXPECT_GT(scene->Projection._22, 10.0f * baseScale);
    scene->ResetMovers();
    scene->Update(0.0f);
    EXPECT_EQ(scene->Projection, scene->BaseProjection);

    auto band = MakeScene(false);
    band->MoveOut(false);
    Run(*band, 1.25f);
    EXPECT_NEAR(band->CameraPos.z, 20000.0f, 1.0f);
    EXPECT_EQ(band->FadeLevel, 0.0f);
    Run(*band, 1.0f);
    // 0.25 / 0.7 is about 0.357, so the expected level is 1 - 0.98 * 0.643, or about 0.37. At 1.25
    // s the fade was still 0, although the camera was already moving.
    EXPECT_NEAR(band->FadeLevel, 1.0f - 0.98f * (1.0f - 0.25f / 0.7f), 0.02f);
}

TEST_F(ZoomSceneTest, FieldPictures)
{
    for (bool starCloud : {true, false}) {
        auto scene = MakeScene(starCloud, 400);
        // The opening zoom lasts 0.3 s, so it is finished before the move out begins and the
        // picture shows the move alone.
        Run(*scene, 0.4f);
        scene->MoveOut(false);
        Run(*scene, 1.0f);
        BeginFrame(0xFF000000);
        scene->Render();
        EndFrame();
        ExpectScreen(starCloud ? "zoom_star_cloud" : "zoom_galaxy_band", 20);
    }
}

}  // namespace
