// The star-system view: building from a system, the orbit ring, picking, focus and close-up scaling,
// star lights with eclipses, the field of view, and pictures of a system and of a ringed planet.
#include <gtest/gtest.h>

#include <cmath>

#include "astron/bodies/planet.h"
#include "astron/bodies/star_node.h"
#include "astron/sky/cosmic_background.h"
#include "astron/system_fixture.h"
#include "basic/device/dlight.h"
#include "basic/math/random.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_trail.h"
#include "engine/flare/sprite.h"
#include "support/png_image.h"

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

TEST_F(SystemTest, SystemGetsANodePerLocationWithTheStarFirst)
{
    USystem* system = MakeSampleSystem();
    ASystemScene* v = Open(system);
    EXPECT_EQ(v->System, system);
    EXPECT_EQ(system->VisibleOnStarmap, 1);
    int nodes = 0;
    for (AObjectNode* n = v->FirstNode; n; n = n->NextNode)
        ++nodes;
    EXPECT_EQ(nodes, 5);
    ASSERT_TRUE(v->Bodies);
    EXPECT_EQ(v->Bodies->Owner, Star);
    ASSERT_TRUE(v->Stars);
    EXPECT_EQ(v->Stars->NextStar, nullptr);
    EXPECT_EQ(v->Stars->StarBody, Star);
    // The moon and the station hang below the planet's node; the planet carries a surface and a ring.
    auto* planet = static_cast<ABody*>(v->FindByObject(Planet));
    ASSERT_TRUE(planet && planet->Surface && planet->Surface->Ring);
    EXPECT_EQ(v->FindByObject(Moon)->ParentNode, planet);
    EXPECT_EQ(v->FindByName("HARBOR")->ParentNode, planet);
    EXPECT_TRUE(v->FindByName("Harbor")->DrawAsPoint);
    EXPECT_NEAR(planet->Surface->Radius, 30000.0f * 6.684587e-9f, 1e-9f);
    EXPECT_NEAR(planet->Surface->Ring->OuterRadius, 80000.0f * 6.684587e-9f, 1e-9f);
    // The first body added is focused.
    EXPECT_EQ(v->Focused, v->Bodies);
    // No ".bg" file: the generated sky alone.
    ASSERT_TRUE(v->Background && v->Background->Mist);
    EXPECT_EQ(v->Background->Mist->Clouds.size(), 12u);
    // Removing the planet's object's node leaves its children without a parent node.
    v->RemoveObject(Planet);
    EXPECT_EQ(v->FindByObject(Planet), nullptr);
    EXPECT_EQ(v->FindByObject(Moon)->ParentNode, nullptr);
    EXPECT_EQ(v->Bodies->NextBody->Owner, Moon);
}

TEST_F(SystemTest, OrbitRingFadesAlongTheUnitCircle)
{
    ASystemScene::CircleVertex ring[ASystemScene::CircleCount];
    ASystemScene::BuildCircle(ring);
    EXPECT_EQ(ring[0].Colour, 0xffffffffu);
    EXPECT_EQ(ring[149].Colour >> 24, 0u);
    // f grows by 0.001 for 50 steps, then by 0.0095; the last vertex closes the circle.
    struct Case {
        int k;
        float f;
    } cases[] = {{1, 0.001f}, {50, 0.05f}, {51, 0.0595f}, {148, 0.981f}, {149, 1.0f}};
    for (const Case& c : cases) {
        const float a = 6.2831855f * c.f;
        EXPECT_NEAR(ring[c.k].Position.x, std::cos(a), 1e-4f) << c.k;
        EXPECT_NEAR(ring[c.k].Position.z, std::sin(a), 1e-4f) << c.k;
        EXPECT_EQ(ring[c.k].Position.y, 0.0f);
        EXPECT_EQ(ring[c.k].Colour >> 24, uint32_t(std::lround((1.0f - c.f) * 255.0f))) << c.k;
    }
    for (int k = 1; k < ASystemScene::CircleCount; ++k)
        EXPECT_LE(ring[k].Colour >> 24, ring[k - 1].Colour >> 24);
}

TEST_F(SystemTest, PickingTakesTheSmallestRectangleThatStrictlyHoldsThePixel)
{
    ASystemScene* v = Open(MakeSampleSystem());
    AObjectNode* big = v->FindByObject(Star);
    AObjectNode* small = v->FindByObject(Moon);
    for (AObjectNode* n = v->FirstNode; n; n = n->NextNode)
        std::fill(n->ScreenRect, n->ScreenRect + 6, -100.0f);
    const float bigRect[6] = {10, 10, 0, 110, 110, 0}, smallRect[6] = {50, 50, 0, 60, 60, 0};
    std::copy(bigRect, bigRect + 6, big->ScreenRect);
    std::copy(smallRect, smallRect + 6, small->ScreenRect);
    struct Case {
        float x, y;
        AObjectNode* expected;
    } cases[] = {{55, 55, small},    {20, 20, big},     {10, 20, nullptr},  {60, 55, big},
                 {110, 50, nullptr}, {-1, 20, nullptr}, {5000, 20, nullptr}};
    for (const Case& c : cases) {
        v->PickAt(c.x, c.y);
        EXPECT_EQ(v->PickedNode, c.expected) << c.x << ", " << c.y;
    }
}

TEST_F(SystemTest, FocusingZoomsInOnlyAndNullFocusesNothing)
{
    ASystemScene* v = Open(MakeSampleSystem());
    AObjectNode* planet = v->FindByObject(Planet);
    v->FocusOn(nullptr, 0.5f, false, false, false);
    EXPECT_EQ(v->Focused, nullptr);
    v->FocusOn(planet, 0.0f, false, false, false);
    EXPECT_EQ(v->Focused, planet);
    EXPECT_NEAR(std::exp(v->Camera.OrbitMover.TargetPos.z), 0.02f, 1e-5f);
    // Already focused: a nearer distance is taken, a farther one never.
    v->Camera.ZoomTo(0.0f, 0.005f);
    v->FocusOn(planet, 0.0f, false, false, false);
    EXPECT_NEAR(std::exp(v->Camera.OrbitMover.TargetPos.z), 0.005f, 1e-6f);
    v->Camera.ZoomTo(0.0f, 0.5f);
    v->FocusOn(planet, 0.0f, false, false, false);
    EXPECT_NEAR(std::exp(v->Camera.OrbitMover.TargetPos.z), 0.02f, 1e-5f);
    // A close-up of a body with bodies below it frames them all.
    v->FocusOn(planet, 0.0f, true, false, false);
    EXPECT_NEAR(std::exp(v->Camera.OrbitMover.TargetPos.z), 0.003f * 1.3f, 1e-5f);
    // FocusObject takes the close-up node and switches the far bodies' detail off.
    EXPECT_TRUE(v->FocusObject(Moon));
    EXPECT_EQ(v->CloseUpNode, v->FindByObject(Moon));
    EXPECT_TRUE(v->CloseUpFocus);
}

TEST_F(SystemTest, CloseToTheFocusedBodyTheViewScalesAroundItsPlanet)
{
    ASystemScene* v = Open(MakeSampleSystem());
    AObjectNode* planet = v->FindByObject(Planet);
    AObjectNode* moon = v->FindByObject(Moon);
    v->FocusOn(moon, 0.0f, false, false, false);
    v->Camera.ZoomTo(0.0f, 0.005f);
    for (int i = 0; i < 3; ++i)
        v->Update(0.1f);
    ASSERT_TRUE(v->IsCloseUp());
    EXPECT_EQ(v->ZoomScale, ASystemScene::CloseUpScale);
    EXPECT_EQ(v->ScaleFrame, planet);  // a moon is framed around its planet
    // The frame sits at the origin; the moon 0.003 AU from it, scaled 2000-fold.
    EXPECT_NEAR(Vec3Length(planet->WorldPos), 0.0f, 1e-4f);
    EXPECT_NEAR(Vec3Length(moon->WorldPos), 0.003f * 2000.0f, 1e-2f);
    // The camera's distances were scaled once: it is still about 0.005 AU from the moon, unscaled.
    const float d = Vec3Distance(v->Camera.Eye, moon->WorldPos) / v->ZoomScale;
    EXPECT_NEAR(d, 0.005f, 0.001f);
    for (int i = 0; i < 3; ++i)
        v->Update(0.1f);
    EXPECT_NEAR(Vec3Distance(v->Camera.Eye, moon->WorldPos) / v->ZoomScale, d, 0.0005f);
    // Out again: the scale and the distances go back once.
    v->Camera.MinDistance = 0.0f;
    v->Camera.ZoomTo(0.0f, 0.05f * 2000.0f);
    for (int i = 0; i < 3; ++i)
        v->Update(0.1f);
    EXPECT_EQ(v->ZoomScale, 1.0f);
    EXPECT_EQ(v->ScaleFrame, nullptr);
    EXPECT_NEAR(Vec3Distance(v->Camera.Eye, moon->WorldPos), 0.05f, 0.01f);
    EXPECT_TRUE(Finite(v->Camera.Eye));
}

TEST_F(SystemTest, StarLightsPointAwayFromTheStarAndPlanetsEclipseIt)
{
    ASystemScene* v = Open(MakeSampleSystem());
    AStarNode* star = v->Stars;
    // Beyond the planet, on the line from the star: the planet (30000 km) hides the star.
    const Vec3 behind = Vec3{1.0f + 0.001f, 0, 0};
    v->UpdateStarLights(behind, 0.0f);
    EXPECT_TRUE(star->Eclipsed);
    EXPECT_EQ(star->DiffuseCol.r, 0.0f);
    EXPECT_EQ(star->AmbientCol.g, 0.0f);
    EXPECT_EQ(star->SpecularCol.r, 0.0f);
    EXPECT_NEAR(star->LightDir.x, 1.0f, 1e-4f);
    // Only bodies at least as large as the minimum eclipse radius count.
    v->UpdateStarLights(behind, 1.0f);
    EXPECT_FALSE(star->Eclipsed);
    EXPECT_GT(star->DiffuseCol.r, 0.0f);
    EXPECT_GT(v->StarBrightness, 0.0f);
    // Off the line the star shines; farther points see it dimmer.
    v->UpdateStarLights(Vec3{0, 0, 1}, 0.0f);
    EXPECT_FALSE(star->Eclipsed);
    const float near = star->BrightnessAt(Vec3{0, 0, 1}), far = star->BrightnessAt(Vec3{0, 0, 16});
    EXPECT_NEAR(near / far, 4.0f, 1e-3f);
    // A star too faint at the point switches its light off and adds nothing to the sum.
    Star->Size = 0.00001f;
    v->UpdateStarLights(Vec3{0, 0, 30}, 0.0f);
    EXPECT_EQ(star->Brightness, 0.0f);
    EXPECT_FALSE(star->Light->Enabled);
    EXPECT_EQ(v->StarBrightness, 0.0f);
}

TEST_F(SystemTest, SystemWithoutAStarOrFieldOfViewStillShowsWithoutNaN)
{
    USystem* system = MakeSystem("sys_dark");
    UCelestial* rogue = MakeBody(system, "Rogue", CelestialPlanet, 5000.0f, 0.0f);
    rogue->Mesh = "cindra";
    rogue->SetPosition(Vec3{2, 0, 0});
    system->PrepareTree();
    ASystemScene* v = Open(system);
    EXPECT_EQ(v->Stars, nullptr);
    EXPECT_EQ(v->Bodies->Owner, rogue);
    v->UpdateStarLights(Vec3{0, 0, 0}, 0.0f);
    EXPECT_EQ(v->StarBrightness, 0.0f);
    EXPECT_TRUE(v->FocusStar(0.0f));  // the first body stands in for the star
    v->ResetView(1.0f);
    for (int i = 0; i < 5; ++i)
        v->Update(0.1f);
    // No engine settings: the default field of view.
    EXPECT_FLOAT_EQ(v->FieldOfView, DefaultFieldOfView);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            ASSERT_TRUE(std::isfinite(v->BaseProjection.m[r][c]));
    EXPECT_NE(v->BaseProjection.m[0][0], 0.0f);
    EXPECT_TRUE(Finite(v->Camera.Eye));
    EXPECT_GE(v->SystemRadius(), 30.0f);
    BeginFrame(0xff000000u);
    v->Render();
    EndFrame();
}

// The pictures: the whole system from its ideal camera direction with orbits and the star's light on
// the planets; then the ringed planet from close by, lit from the side so that its day and night
// halves, the ring's bands and gap and the atmosphere's rim all show.
TEST_F(SystemTest, PicturesOfTheSystemAndOfTheRingedPlanet)
{
    SeedRandom(17);
    USystem* system = MakeSampleSystem();
    // The planet's axis leans, so that the star lights its ring from above.
    Planet->Spin.Obliquity = -0.45f;
    system->UpdateTree();
    ASystemScene* v = Open(system);
    v->Camera.LookAt(Vec3{0.6f, 1.6f, -2.2f}, Vec3{0.3f, 0, 0}, 0.0f);
    v->Focused = nullptr;
    for (int i = 0; i < 3; ++i)
        v->Update(0.05f);
    BeginFrame(0xff000000u);
    v->Render();
    v->DrawOrbits();
    EndFrame();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = ReadPixels(nullptr, &width, &height);
    ulvax::test::ArgbImage whole{width, height, pixels};
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/astron/reference/star_system.png",
                                                whole, 24, 300),
              "");

    // Close to the planet: the view switches to its frame, where the planet sits at the origin.
    AObjectNode* planet = v->FindByObject(Planet);
    v->FocusOn(planet, 0.0f, false, false, false);
    v->Camera.MinDistance = 0.0f;
    v->Camera.LookAt(Vec3{1.0f - 0.0003f, 0.0004f, -0.0011f}, Vec3{1, 0, 0}, 0.0f);
    for (int i = 0; i < 4; ++i)
        v->Update(0.05f);
    ASSERT_TRUE(v->IsCloseUp());
    BeginFrame(0xff000000u);
    v->Render();
    EndFrame();
    pixels = ReadPixels(nullptr, &width, &height);
    int lit = 0;
    for (uint32_t p : pixels)
        lit += (p & 0xffffffu) != 0;
    EXPECT_GT(lit, width * height / 8);
    ulvax::test::ArgbImage close{width, height, pixels};
    EXPECT_EQ(ulvax::test::CompareWithReference(ulvax::test::SourceDir() / "tests/astron/reference/ringed_planet.png",
                                                close, 24, 300),
              "");
}

TEST_F(SystemTest, HubShowsItsWormholeAndOneUneclipsedStarLight)
{
    auto* hub = new UUlvax;
    hub->InitKind();
    hub->SetName("weave");
    const float colour[4] = {0.5f, 0.8f, 1.0f, 1.0f};
    std::copy(colour, colour + 4, hub->Color);
    hub->NumStars = 400;
    hub->SetParent(U.get(), 0);
    ASystemScene* v = Open(hub);
    EXPECT_EQ(v->Hub, hub);
    EXPECT_EQ(v->System, nullptr);
    ASSERT_TRUE(v->HubStar && v->HubWormhole);
    EXPECT_EQ(v->Stars, v->HubStar);
    // The hub's sky has point stars instead of star-field patches.
    EXPECT_EQ(v->Background->StarCount, 400);
    EXPECT_EQ(v->Camera.MaxDistance, 100000.0f);
    // Nothing to fly to at the hub.
    EXPECT_TRUE(v->FocusObject(nullptr));
    EXPECT_EQ(v->CloseUpNode, nullptr);
    v->UpdateStarLights(Vec3{0, 0, 5000}, 0.0f);
    EXPECT_FALSE(v->HubStar->Eclipsed);
    EXPECT_NEAR(v->HubStar->StarColor.r, 0.5f * 0.6f, 1e-5f);
    EXPECT_NEAR(v->HubStar->DiffuseCol.b, 0.8f * 1.0f * 0.9f, 1e-5f);
    for (int i = 0; i < 3; ++i)
        v->Update(0.1f);
    BeginFrame(0xff000000u);
    v->Render();
    EndFrame();
    EXPECT_TRUE(Finite(v->Camera.Eye));
}

TEST_F(SystemTest, FogBodyClothesTheViewWhileTheCameraIsInsideIt)
{
    USystem* system = MakeSampleSystem();
    UCelestial* cloud = MakeBody(Star, "Veil", CelestialComet, 100.0f, 3.0f);
    cloud->FogDensity = 0.5f;
    cloud->FogHiding = 0.4f;
    auto* beacon = new UNavPoint;
    beacon->InitKind();
    beacon->SetName("Beacon");
    beacon->SetParent(cloud, 0);
    beacon->OrbitMode = OrbitFixed;
    const float grey[4] = {0.6f, 0.6f, 0.7f, 1.0f};
    std::copy(grey, grey + 4, cloud->FogColor);
    system->PrepareTree();
    system->UpdateTree();
    ASystemScene* v = Open(system);
    auto* fog = static_cast<ABody*>(v->FindByObject(cloud));
    ASSERT_TRUE(fog->FogFlare);
    for (DFlareTrail* t : fog->FogTrails)
        ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(fog->ViewRadius(), 0.033422936f);
    // Far away: no fog.
    v->Update(0.1f);
    EXPECT_EQ(v->FogDensity, 0.0f);
    EXPECT_EQ(v->FogSprite->Fade.Intensity, 0.0f);
    EXPECT_TRUE(fog->FogFlare->Active);
    // Deep inside, looking at a beacon in the cloud: the body's fog, at full strength from 0.7 of its
    // radius inwards.
    v->FocusOn(v->FindByObject(beacon), 0.0f, false, false, false);
    v->Camera.LookAt(Vec3{3.0f, 0.005f, 0.0f}, Vec3{3.0f, 0.0f, 0.0f}, 0.0f);
    v->Update(0.1f);
    EXPECT_FLOAT_EQ(v->FogDensity, 0.5f);
    EXPECT_FLOAT_EQ(v->FogHiding, 0.4f);
    EXPECT_FLOAT_EQ(v->FogSprite->Fade.Intensity, 1.0f);
    // A local fog (a battle's) overrides it.
    v->LocalFogDensity = 0.2f;
    v->LocalFogColor = ColorF{1, 0, 0, 1};
    v->Update(0.1f);
    EXPECT_FLOAT_EQ(v->FogDensity, 0.2f);
    EXPECT_EQ(v->FogSprite->Colour.g, 0.0f);
    EXPECT_GT(v->FogSprite->Colour.r, 0.0f);
}
