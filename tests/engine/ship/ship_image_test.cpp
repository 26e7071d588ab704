// Pictures of ship models on the drawing device, compared with reference images that were looked at
// by eye: the data set's corvette with its main engines burning, one bow jet firing sideways and its
// position lights lit; a shield struck on one side; a fortress shield with ripples and a glowing push;
// a fading ship seen through its distortion bubble, with the funnel of its charging long-range drive;
// waves of light running over a sphere and a corvette from where they were hit;
// an energy object set; and the sprites a swarm makes in the flare set.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "basic/device/dlight.h"
#include "basic/math/random.h"
#include "basic/math/scalar.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/mesh_fixture.h"
#include "basic/texture/texture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare_fixture.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/object_set.h"
#include "engine/fx/sefx.h"
#include "engine/fx/sprite_swarm.h"
#include "engine/scene/scene.h"
#include "engine/ship/distortion_bubble.h"
#include "engine/ship/drive_glow.h"
#include "engine/ship/fortress_shield.h"
#include "engine/ship/hit_wave.h"
#include "engine/ship/shield_grid.h"
#include "engine/ship/ship_model.h"
#include "models.h"
#include "support/png_image.h"

namespace {

class ShipImageTest : public FlareTest {
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        SeedRandom(5);
        Folder = ulvax::test::ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "%s/", Folder.c_str());
        Device->FourTextureShaders = false;
        Device->MeshDetail = 0;
        ASSERT_TRUE(Set->LoadTextures(true, true, true, true, false));
        Scene.Create(nullptr, Device, false);
        Scene.FlareSet = Set;
        Light = DLight::Create(Device);
        Light->Light.Type = gfx::LightType::Directional;
        Light->Light.Diffuse = gfx::ColorValue{1, 1, 1, 1};
        const Vec3 d = Vec3Normalize({0.4f, -0.8f, 0.5f});
        Light->Light.Direction = gfx::Vector3f{d.x, d.y, d.z};
        Light->Apply();
        Light->Enable(true);
    }
    void TearDown() override
    {
        Scene.Clear();
        while (SObject* n = Scene.EffectPool.First) {
            Scene.EffectPool.First = n->PoolNext;
            delete n;
        }
        Scene.EffectPool = {};
        Scene.FlareSet = nullptr;  // the fixture's set
        delete Light;
        Light = nullptr;
        FlareTest::TearDown();
    }

    // The camera at eye looking at target.
    void LookAt(const Vec3& eye, const Vec3& target)
    {
        Scene.CameraPos = eye;
        Scene.View = MatrixLookAtLH(eye, target, {0, 1, 0});
        Scene.Projection = MatrixPerspectiveFovLH(0.9f, float(ScreenWidth) / ScreenHeight, 1.0f, 2000.0f);
        Set->EyePos = eye;
    }
    SShipModel* AddShip(const char* name, const char* file = "ship")
    {
        for (const mshbuild::Model& m : mshbuild::Models())
            if (std::string(m.Path) == name) {
                const std::vector<uint8_t> bytes = meshtest::Bytes(m.Build());
                std::ofstream(Folder / (std::string(file) + ".msh"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            }
        auto* ship = new SShipModel;
        EXPECT_TRUE(ship->InitByName(&Scene, file, true, true, 50));
        ship->Prepare();
        return ship;
    }
    void Draw(const std::function<void()>& extra = {})
    {
        Frame(0.0f, [&] {
            Background();
            Device->SetRenderState(gfx::RenderState::Ambient, 0xFF404040);
            Scene.Render();
            if (extra)
                extra();
        });
    }

    std::filesystem::path Folder;
    SScene Scene;
    DLight* Light = nullptr;
};

}  // namespace

TEST_F(ShipImageTest, ACorvetteWithBoostersAndLights)
{
    LookAt({20, 85, -10}, {0, 0, -6});
    EfxDef flame{};
    flame.SetDefaults();
    flame.Strip.Texture = 11;
    flame.Strip.Additive = true;
    flame.Strip.Length = 14;
    flame.Strip.Radius = 4;
    flame.Strip.Color = {1, 0.8f, 0.4f, 1};
    flame.Strip.ColorB = {0.2f, 0.3f, 1, 1};
    flame.Strip.Sustain = 1;
    flame.Strip.Decay = -1;
    SShipModel* ship = AddShip("ships\\corvette");
    ship->FlameDef = &flame;
    ship->FlameSize = 1.0f;
    ship->MainFull = true;
    // Pushed towards -x: only the bow jet on the right (its exhaust leaving to +x) fires.
    ship->Acceleration = {-1000, 0, 0};
    ASSERT_EQ(ship->Boosters.Count, 2 + 4);  // two nozzle stages (two levels), four point pairs
    for (int i = 0; i < 25; ++i)
        Scene.Update(0.05f);
    int flames = 0;
    for (SBoosters* b = ship->Boosters.First; b; b = b->NextBooster)
        flames += b->Flame != nullptr;
    EXPECT_EQ(flames, 3);
    ASSERT_EQ(ship->Blinks.Count, 1);
    ship->Blinks.First->Phase = 1.3f;  // lit: 1.2 s dark, then 0.3 s lit
    Draw();
    Check("ship_boosters.png");
}

// A ship of each race of the data set in its own hull texture and bump map, with the shader path's
// bump-mapped mode: the Concord's lancer in pale panel-lined plating with rows of lit windows, the
// Dominion's bastion in bevelled warm grey armour plates with hazard stripes and glowing vents, the
// Drift's spindle in a green cellular hide with glowing veins.
TEST_F(ShipImageTest, EachRaceHasItsOwnHullLook)
{
    if (!Device->ShaderSupport)
        GTEST_SKIP() << "the device has no shaders";
    const std::string data = (ulvax::test::BinaryDir() / "generated-data").string();
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/textures/;%s/", data.c_str(), data.c_str());
    Device->FourTextureShaders = true;
    struct Look {
        const char* model;
        const char* texture;
        Vec3 eye;
        const char* file;
        const char* picture;
    };
    const Look looks[] = {
        {"ships\\lancer", "ships\\concord_plating", {24, 18, -28}, "lancer", "race_concord_lancer.png"},
        {"ships\\bastion", "ships\\dominion_armour", {75, 55, -90}, "bastion", "race_dominion_bastion.png"},
        {"ships\\spindle", "ships\\drift_hide", {95, 55, -105}, "spindle", "race_drift_spindle.png"},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.model);
        LookAt(look.eye, {0, 0, 0});
        SShipModel* ship = AddShip(look.model, look.file);
        ASSERT_NE(ship->Mesh, nullptr);
        // The hull stage carries the race's texture and its bump map.
        const DMeshStage* hull = nullptr;
        for (const DMeshObject* o = ship->Mesh->Objects.First; o; o = o->Next)
            for (const DMeshPart* p = o->Parts.First; p; p = p->Next)
                for (const DMeshStage* st = p->Stages.First; st; st = st->Next)
                    if (st->Texture && std::string(st->Texture->Name) == look.texture)
                        hull = st;
        ASSERT_NE(hull, nullptr);
        EXPECT_NE(hull->BumpTexture, nullptr);
        Scene.Update(0.01f);
        Draw();
        Check(look.picture);
        Scene.Clear();
    }
}

TEST_F(ShipImageTest, AShieldStruckOnOneSide)
{
    LookAt({95, 25, 45}, {0, 0, 0});
    SShipModel* ship = AddShip("ships\\corvette");
    ship->ExtentRadius = 1.15f;
    auto* grid = new SShieldGrid;
    ASSERT_TRUE(grid->Init(&Scene, ship, 1.0471975f, 5, 3, true));
    grid->Layers[1].ColorA = {0.3f, 0.6f, 1.0f, 1.0f};
    grid->Layers[1].ColorB = {0.1f, 0.3f, 1.0f, 1.0f};
    grid->Layers[2].ColorA = grid->Layers[2].ColorB = {0.2f, 1.0f, 0.5f, 1.0f};
    grid->Layers[0].Weight = 0.0f;  // idle shimmer in the blue and green layers only
    Scene.Update(0.01f);
    // A strong blue hit on the starboard bow and a weaker green one behind it, both towards the camera.
    grid->AddHit({25, 5, 25}, 4.0f, 1);
    grid->AddSideHit({25, 0, -20}, 2.0f, 2);
    Scene.Update(0.2f);
    EXPECT_EQ(grid->StrongCount, 4);
    Draw();
    Check("shield_hit.png");
}

TEST_F(ShipImageTest, HitWavesRunOverTheHulls)
{
    LookAt({0, 40, -150}, {0, 0, 0});
    // A sphere shows the band's shape: a bright blue-white ring round the hit, its tail fading
    // inwards to the hit point. The corvette, seen from the side, carries a broader orange wave near
    // its bow, fainter for its lower strength.
    SShipModel* sphere = AddShip("planets\\planet_sphere", "sphere");
    sphere->Local = MatrixScaling(30, 30, 30) * MatrixTranslation(-45, 0, 0);
    SShipModel* corvette = AddShip("ships\\corvette", "corvette");
    corvette->Local = MatrixRotationY(kHalfPi) * MatrixTranslation(40, 0, 0);
    sphere->Dirty = corvette->Dirty = true;
    auto* blue = new SHitWave;
    ASSERT_TRUE(blue->Init(sphere, {0.35f, 0.7f, 1.0f, 1.0f}, {0.8f, 0.95f, 1.0f, 1.0f}, 0.9f, 2200.0f));
    auto* orange = new SHitWave;
    ASSERT_TRUE(orange->Init(corvette, {1.0f, 0.45f, 0.15f, 1.0f}, {1.0f, 0.85f, 0.4f, 1.0f}, 0.9f, 1300.0f));
    orange->Width = 0.3f;
    Scene.Update(0.01f);
    blue->Centre = Vec3{-45, 0, 0} + Vec3Normalize({0.3f, 0.4f, -1.0f}) * 30.0f;
    orange->Centre = {35, 0, -8};  // the side towards the camera, behind the bow
    // The sphere's box radius is 30 x sqrt(3): the front stands 0.6 of it from the hit after 0.6 s.
    blue->Age = 0.6f;
    orange->Age = 0.6f;
    EXPECT_NEAR(blue->FrontRadius(), 0.6f * 30.0f * std::sqrt(3.0f) * 0.6f, 0.01f);
    Draw();
    Check("hit_waves.png");
}

TEST_F(ShipImageTest, AFortressShieldWithRipplesAndAPush)
{
    LookAt({0, 120, -420}, {0, 0, 0});
    SShipModel* station = AddShip("stations\\outpost");
    station->GeneratorPoints[0] = {0, 0, -46};
    station->GeneratorPoints[1] = {0, 0, 55};
    // The outpost's axis is z: turned upright, its generators are the shield's poles.
    station->Local = MatrixRotationX(-kHalfPi);
    auto* grid = new SShieldGrid;
    ASSERT_TRUE(grid->Init(&Scene, station, 1.0471975f, 5, 3, true));
    EXPECT_TRUE(grid->InitShield(150.0f));
    Scene.Update(0.01f);
    grid->AddHit({-100, 60, -100}, 40.0f, 1);
    grid->ForwardHit({90, -20, -120}, 30.0f);
    for (int i = 0; i < 10; ++i)
        Scene.Update(0.05f);
    Draw();
    Check("fortress_shield.png");
}

TEST_F(ShipImageTest, AFadingShipInItsBubbleWithTheDriveGlow)
{
    LookAt({90, 40, 60}, {0, 0, -20});
    SShipModel* ship = AddShip("ships\\corvette");
    ship->ExtentRadius = 1.1f;
    ship->Visibility = 0.7f;
    auto* bubble = new SShieldTarget;
    ASSERT_TRUE(bubble->Init(ship));
    ASSERT_NE(SShieldTarget::SharedTarget(), nullptr);
    auto* glow = new SShieldGlow;
    ASSERT_TRUE(glow->Init(ship));
    glow->JumpDirection = {0, 0, 1};
    glow->Charge = 1.2f;
    for (int i = 0; i < 10; ++i)
        Scene.Update(0.05f);
    Frame(0.0f, [&] {
        Background();
        Device->SetRenderState(gfx::RenderState::Ambient, 0xFF404040);
        Device->SetProjection(Scene.Projection);
        Device->SetView(Scene.View);
        // The ship goes into the shared image only; the bubble shows it.
        SShieldTarget::BeginShared();
        ship->RenderTree();
        SShieldTarget::EndShared();
        bubble->Render();
        glow->Render();
    });
    Check("bubble_and_drive_glow.png");
}

TEST_F(ShipImageTest, AnIcosahedronObjectSet)
{
    LookAt({0, 400, -1500}, {0, 0, 0});
    auto* set = new SObjectSet;
    ASSERT_TRUE(set->Init(&Scene, 300.0f, 300.0f, 2, 0.2f, false, nullptr));
    set->Visibility = 1.0f;
    set->Distance = 1600.0f;  // as the camera sees it
    for (int i = 0; i < 20; ++i)
        Scene.Update(0.05f);
    Draw();
    Check("object_set.png");
}

TEST_F(ShipImageTest, ASwarmMakesItsSpritesInTheFlareSet)
{
    auto* swarm = new SSpriteSwarm;
    ASSERT_TRUE(swarm->Create(&Scene, 40));
    ASSERT_EQ(swarm->Count(), 40);
    EXPECT_EQ(Set->AniFlares.Count, 40);
    Scene.Update(0.5f);
    for (const StarSprite& s : swarm->Sprites) {
        ASSERT_NE(s.AniFlare, nullptr);
        EXPECT_EQ(s.AniFlare->Kind, SSpriteSwarm::SpriteKind);
        EXPECT_GE(s.AniFlare->Size, 50000.0f);
        EXPECT_LT(s.AniFlare->Size, 150000.0f);
        EXPECT_GE(s.AniFlare->FrameRate, 20.0f);
        EXPECT_LE(s.AniFlare->FrameRate, 40.0f);
        EXPECT_LT(s.AniFlare->Time, s.AniFlare->Duration);
        const float d = Vec3Length(s.AniFlare->Position);
        EXPECT_GE(d, 150000.0f);
        EXPECT_LE(d, 250000.0f);
    }
    // The swarm gives its sprites back when it goes.
    delete swarm;
    EXPECT_EQ(Set->AniFlares.Count, 0);
}
