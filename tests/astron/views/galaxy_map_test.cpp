// The galaxy map's scene: its camera (turning and zooming within limits, the fly-to and its fade, the
// reset and the view blend), its markers, and a picture of the data set's galaxy.
#include "astron/views/galaxy_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "astron/astron_scene_fixture.h"
#include "astron/views/galaxy_model.h"
#include "basic/math/random.h"
#include "universe/entities/entity.h"
#include "universe/entities/star_system.h"
#include "universe/universe.h"

namespace {

// Steps a galaxy scene by hand and checks where its camera, fade and markers end up. A test makes
// a scene, adds markers for entities, starts a movement with a call such as Rotate or FlyToStar,
// advances it through Update and then reads the movers, whose Pos holds the current value. An
// entity serves as the key by which its marker is found again. The home distance is a static of
// the scene class and outlives a scene, so SetUp puts it back before a test begins.
class GalaxyMapTest : public AstronSceneTest {
protected:
    void SetUp() override
    {
        AstronSceneTest::SetUp();
        AGalaxyScene::HomeDistance = -10000.0f;
        // A fixed seed keeps random content alike from run to run, which the picture comparison
        // needs.
        SeedRandom(5);
    }
    std::unique_ptr<AGalaxyScene> MakeScene()
    {
        auto scene = std::make_unique<AGalaxyScene>();
        EXPECT_TRUE(scene->Init(nullptr, Device));
        return scene;
    }
    static void Run(AGalaxyScene& scene, float seconds, float step = 0.05f)
    {
        // The small margin absorbs the rounding that builds up in t, so 0.6 s at 0.05 s gives
        // twelve steps and not a thirteenth.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
            scene.Update(step);
    }
    // Fixture members outlive the scene, which is local to a test, so a marker's entity stays
    // valid as long as the marker. Unmarked is never given to AddStar and stands for a failed
    // lookup.
    UEntity Near, Far, Unmarked;
};

TEST_F(GalaxyMapTest, RotationStaysWithinItsLimitsAndTheZoomCarriesOver)
{
    auto scene = MakeScene();
    EXPECT_EQ(scene->EyeMover.Pos, (Vec3{0, 0, -10000}));
    scene->Rotate(Vec3{1.0f, -2.0f, 100.0f});  // far beyond every limit
    Run(*scene, 0.6f);
    EXPECT_EQ(AGalaxyScene::HomeDistance, -10000.0f);  // zooming out stops at the nearest home
    // The eye circles the origin, so the direction from eye to origin gives the angles. The
    // expected values are the limits of 10 degrees up or down and 20 degrees sideways, in radians.
    const Vec3 d = Vec3Normalize(-scene->EyeMover.Pos);
    EXPECT_NEAR(std::asin(d.y), -0.17453294f, 1e-4f);
    EXPECT_NEAR(std::atan2(d.x, d.z), -0.34906587f, 1e-4f);
    EXPECT_NEAR(Vec3Length(scene->EyeMover.Pos), 10000.0f, 1.0f);
    scene->Rotate(Vec3{0.0f, 0.0f, -100.0f});
    Run(*scene, 0.6f);
    // One unit of z moves the home distance by 500, so -100 asks for -60000 and is held at -20000.
    EXPECT_EQ(AGalaxyScene::HomeDistance, -20000.0f);
    EXPECT_NEAR(Vec3Length(scene->EyeMover.Pos), 20000.0f, 1.0f);
    // The next galaxy scene starts at the zoom this one left.
    scene.reset();
    auto next = MakeScene();
    EXPECT_EQ(next->EyeMover.Pos, (Vec3{0, 0, -20000}));
    next->Rotate(Vec3{0.0f, 0.0f, 3.0f});
    // -20000 + 3 * 500 = -18500, within the limits. The home distance changes in Rotate itself,
    // with no Update needed.
    EXPECT_EQ(AGalaxyScene::HomeDistance, -18500.0f);
}

TEST_F(GalaxyMapTest, FlyingToAStarEndsNearItWithAFadeInItsLastMoments)
{
    auto scene = MakeScene();
    AStarMarker* near = scene->AddStar(&Near, Vec3{3000, -2000, 500}, 0.4f);
    ASSERT_NE(near, nullptr);
    // A marker lies 40000 deeper than the position handed in: z 500 becomes 40500.
    EXPECT_EQ(near->Position, (Vec3{3000, -2000, 40500}));

    // An object without a marker changes nothing.
    scene->FlyToStar(false, &Unmarked);
    EXPECT_FALSE(scene->EyeMover.Moving || scene->TargetMover.Moving || scene->RollMover.Moving);
    EXPECT_EQ(scene->SelectedStar, nullptr);

    const Vec3 h{0, 0, -10000};
    const Vec3 p = near->Position;
    scene->FlyToStar(false, &Near);
    EXPECT_EQ(scene->SelectedStar, near);
    struct Step {
        float Until;  // seconds since the start of the flight
        float Fade;
    };
    // Nothing before the last 0.7 s, then white falling to 0.02 at the arrival, then clear.
    float t = 0.0f;
    // The flight takes 2 s and the fade starts at 1.3 s, following 1 - 0.98 * (t - 1.3) / 0.7. At
    // 1.65 s that is 0.51, at 1.95 s it is 0.09.
    for (const Step& s : {Step{1.0f, 0.0f}, Step{1.3f, 0.0f}, Step{1.65f, 1.0f - 0.98f * 0.5f}, Step{1.95f, 0.09f}}) {
        // t carries over from row to row, so the rows sample one single flight and must stay in
        // rising order.
        while (t < s.Until - 1e-4f) {
            scene->Update(0.05f);
            t += 0.05f;
        }
        EXPECT_NEAR(scene->FadeLevel, s.Fade, 0.02f) << "at " << s.Until << " s";
    }
    Run(*scene, 0.2f);
    EXPECT_FALSE(scene->EyeMover.Moving);
    EXPECT_EQ(scene->FadeLevel, 0.0f);
    // The eye stops after nine tenths of the way from home to the star, here at (2700, -1800,
    // 35450), while the target goes all the way to the star.
    EXPECT_LT(Vec3Distance(scene->EyeMover.Pos, h + 0.9f * (p - h)), 1.0f);
    EXPECT_LT(Vec3Distance(scene->TargetMover.Pos, p), 1.0f);
    EXPECT_NEAR(scene->RollMover.Pos.x, 0.4f, 1e-4f);

    // The view blend: the projection zooms in fiftyfold and the fade reaches white.
    scene->StartViewBlend();
    scene->Update(0.15f);
    // Half of the 0.3 s blend is over, so the zoom is 1 + 49 * 0.5 = 25.5 and the fade 0.02 * 25.5
    // = 0.51. At zoom 50 the same product reaches 1, and it begins at the 0.02 where a flight's
    // fade ends.
    EXPECT_NEAR(scene->FadeLevel, 0.02f * (1.0f + 49.0f * 0.5f), 0.02f);
    Run(*scene, 0.2f);
    EXPECT_FALSE(scene->ViewMover.Moving);
    EXPECT_NEAR(scene->ViewMover.Pos.x, 50.0f, 1e-3f);
    // _22 depends on the view angle alone, so the aspect and depth range given here do not affect
    // the ratio.
    EXPECT_NEAR(scene->Projection._22 / MatrixPerspectiveFovLH(AGalaxyScene::ViewAngle, 1.0f, 0.1f, 400000.0f)._22,
                50.0f, 0.05f);

    // The reset with immediate set puts everything home at once.
    scene->ResetView(true);
    scene->Update(0.0f);
    EXPECT_EQ(scene->EyeMover.Pos, h);
    EXPECT_EQ(scene->TargetMover.Pos, (Vec3{}));
    EXPECT_EQ(scene->RollMover.Pos.x, 0.0f);
    // The view mover holds a zoom factor, so its rest value is 1 and not 0.
    EXPECT_EQ(scene->ViewMover.Pos.x, 1.0f);
}

TEST_F(GalaxyMapTest, AnImmediateFlightArrivesAtOnce)
{
    auto scene = MakeScene();
    ASSERT_NE(scene->AddStar(&Far, Vec3{-20000, 8000, 0}, -0.2f), nullptr);
    scene->FlyToStar(true, &Far);
    const Vec3 p{-20000, 8000, 40000};
    const Vec3 h{0, 0, -10000};
    // No Update has run, so the immediate flight must have set the positions itself.
    EXPECT_LT(Vec3Distance(scene->EyeMover.Pos, h + 0.9f * (p - h)), 1e-2f);
    EXPECT_EQ(scene->TargetMover.Pos, p);
    EXPECT_NEAR(scene->RollMover.Pos.x, -0.2f, 1e-6f);
    // Without an object the selected star is flown to again.
    scene->ResetView(true);
    // This relies on ResetView keeping SelectedStar; the camera went home but the selection did
    // not.
    scene->FlyToStar(true, nullptr);
    EXPECT_EQ(scene->TargetMover.Pos, p);
}

TEST_F(GalaxyMapTest, MarkersProjectToTheScreenAndForgetThemselves)
{
    auto scene = MakeScene();
    AStarMarker* near = scene->AddStar(&Near, Vec3{0, 0, 0}, 0.0f);
    // The depth offset puts this marker at z -20000, still behind the eye at -10000. The other one
    // lies on the view axis and so lands in the middle of the screen.
    AStarMarker* far = scene->AddStar(&Far, Vec3{0, 0, -60000}, 0.0f);  // behind the eye
    ASSERT_TRUE(near && far);
    EXPECT_EQ(scene->StarNodes.Count, 2);
    scene->Update(0.0f);
    BeginFrame(0xFF000000);
    scene->Render();
    EndFrame();
    EXPECT_TRUE(near->Visible);
    EXPECT_NEAR(near->ScreenPos.x, ScreenWidth / 2.0f, 0.5f);
    EXPECT_NEAR(near->ScreenPos.y, ScreenHeight / 2.0f, 0.5f);
    EXPECT_FALSE(far->Visible);

    scene->FindStar(&Near);
    EXPECT_EQ(scene->PointedStar, near);
    // Looking up an entity without a marker clears the pointed star instead of keeping the last
    // one.
    scene->FindStar(&Unmarked);
    EXPECT_EQ(scene->PointedStar, nullptr);
    scene->FindStar(&Near);
    scene->FlyToStar(true, &Near);
    // Both pointers refer to this marker by now, so its destructor has to clear them as well as
    // leave the list; otherwise the scene would keep dangling pointers.
    delete near;
    EXPECT_EQ(scene->PointedStar, nullptr);
    EXPECT_EQ(scene->SelectedStar, nullptr);
    EXPECT_EQ(scene->StarNodes.Count, 1);
    scene->RemoveStars();
    EXPECT_EQ(scene->StarNodes.Count, 0);
}

TEST_F(GalaxyMapTest, EveryStarSystemOfTheUniverseGetsAMarkerInOrder)
{
    auto universe = std::make_unique<Universe>();
    // BuildStars takes no argument, so the global must name this universe before the systems are
    // made and the markers built.
    TheUniverse = universe.get();
    struct Place {
        Vec3 Position;
        float Roll;
    };
    const Place places[] = {{{1000, 2000, 0}, 0.1f}, {{-30000, 500, 1200}, -0.3f}, {{0, -45000, -800}, 0.0f}};
    std::vector<USystem*> systems;
    for (const Place& p : places) {
        auto* system = new USystem;
        system->InitKind();
        system->Position = p.Position;
        system->Roll = p.Roll;
        systems.push_back(system);
    }
    // Something that is not a star system gets no marker.
    auto* other = new UEntity;
    other->InitKind();
    other->SetParent(universe.get(), 0);
    auto scene = MakeScene();
    ASSERT_TRUE(scene->BuildStars());
    ASSERT_EQ(scene->StarNodes.Count, 3);
    int i = 0;
    // The list has to follow the order in which the systems were created, since places and systems
    // are indexed alike.
    for (AStarMarker* m = scene->StarNodes.First; m; m = m->NextMarker, ++i) {
        EXPECT_EQ(m->System, systems[size_t(i)]);
        EXPECT_EQ(m->Position, (places[i].Position + Vec3{0, 0, 40000}));
        EXPECT_EQ(m->Roll, places[i].Roll);
    }
    // Building again replaces the markers.
    scene->FindStar(systems[1]);
    ASSERT_TRUE(scene->BuildStars());
    EXPECT_EQ(scene->StarNodes.Count, 3);
    EXPECT_EQ(scene->PointedStar, nullptr);
    // The scene goes first, while the global and the universe its markers refer to still exist.
    scene.reset();
    TheUniverse = nullptr;
}

TEST_F(GalaxyMapTest, TheGalaxyPicture)
{
    auto scene = MakeScene();
    // Without clouds the picture would show a missing galaxy file as a mere pixel difference, so
    // this stops the test earlier.
    ASSERT_FALSE(scene->Model->Mist->Clouds.empty());
    scene->Rotate(Vec3{0.1f, 0.2f, 0.0f});
    // Lets the turn finish, so that the picture does not depend on a camera in mid-movement.
    Run(*scene, 0.6f);
    BeginFrame(0xFF000000);
    scene->Render();
    EndFrame();
    ExpectScreen("galaxy_map", 40);
}

}  // namespace
