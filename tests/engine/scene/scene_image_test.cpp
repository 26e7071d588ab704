// Pictures of the scene graph on the drawing device, compared with reference images
// (tests/engine/reference): a lit mesh object, a damage mark, the stencil shadow of one object on
// another, the six faces of the environment cube map and the shadow map's depth.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "basic/app/dapplication.h"
#include "basic/core/settings.h"
#include "basic/device/dlight.h"
#include "basic/math/scalar.h"
#include "basic/mesh/mesh_device_fixture.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/texture/texture.h"
#include "engine/scene/env_cube_map.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/render_target.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_volume.h"
#include "engine/scene/shadow_map.h"
#include "scene_picture_fixture.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace {

using mshbuild::MakeMaterial;
using scenepicture::BoxFile;

class SceneImageTest : public scenepicture::ScenePictureTest {
protected:
    SceneImageTest() : ScenePictureTest("engine") { }
};

}  // namespace

TEST_F(SceneImageTest, ALitMeshObject)
{
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    AddObject("hull", BoxFile({3, 2, 2}, "hullskin"), MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f));
    DrawFrame();
    ExpectScreen("lit_mesh_object");
}

TEST_F(SceneImageTest, ADamageMarkAfterAHit)
{
    // Scorch rings: the mark texture's own pattern must show through the hit vertices' intensity.
    WriteTexture("scorch", 32, [](int x, int y) {
        const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f);
        const uint8_t v = uint8_t(127 + 127 * std::cos(d * 0.8f));
        return std::array<uint8_t, 4>{v, uint8_t(v / 2), 0, 255};
    });
    Settings.Display_Flags |= 0x2000;
    MakeScene({0, 0, -90}, {0.5f, -0.7f, 1.0f});
    // A sphere of radius 30: a hit of strength 1 reaches about 22 units, so the mark stays a spot.
    mshbuild::MeshBuilder m;
    m.BeginObject(1);
    m.BeginPart(0.0f);
    m.BeginStage(MakeMaterial(0.5f, 0.55f, 0.6f, 1.0f, 0.2f));
    m.AddSphere({0, 0, 0}, {30, 30, 30}, 24, 16);
    m.AddFrame(1, 0, "body", 1);
    SMeshObject* hull = AddObject("ball", m.Finish(), MatrixIdentity());
    ASSERT_TRUE(hull->AddMarks(7, "scorch", 10.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    ASSERT_TRUE(hull->HasMarks());
    const Vec3 spot = Vec3Normalize({-0.5f, 0.4f, -0.75f}) * 30.0f;
    hull->HitMarks(7, spot, 1.0f);
    DrawFrame();
    ExpectScreen("damage_mark");
}

// While the scene is drawn into another target, a damage mark draws no glow copy into the glow target.
TEST_F(SceneImageTest, ADamageMarkDrawsNoGlowCopyDuringAnotherPass)
{
    SetRenderPassTargetMaker(MakeEnvMapTarget);
    DApplication app;
    app.DS = Device;
    app.Width = ScreenWidth;
    app.Height = ScreenHeight;
    app.CreateRenderTargets(true);
    auto* glow = dynamic_cast<EnvMapTarget*>(app.GlowTarget);
    ASSERT_NE(glow, nullptr);
    WriteTexture("scorch", 8, [](int, int) { return std::array<uint8_t, 4>{255, 255, 255, 255}; });
    Settings.Display_Flags |= 0x2000;
    MakeScene({0, 0, -90}, {0.5f, -0.7f, 1.0f});
    mshbuild::MeshBuilder m;
    m.BeginObject(1);
    m.BeginPart(0.0f);
    m.BeginStage(MakeMaterial(0.5f, 0.55f, 0.6f, 1.0f, 0.2f));
    m.AddSphere({0, 0, 0}, {30, 30, 30}, 24, 16);
    m.AddFrame(1, 0, "body", 1);
    SMeshObject* hull = AddObject("ball", m.Finish(), MatrixIdentity());
    ASSERT_TRUE(hull->AddMarks(7, "scorch", 10.0f, 3, 0xFFFFFFFF, 0.0f, 0.0f));
    hull->HitMarks(7, Vec3{0, 0, -30}, 5.0f);
    Scene->Update(0.0f);
    BeginFrame(0xFF000000);
    glow->BeginRender(true, true);
    glow->EndRender();
    app.OffscreenPass = true;  // as while a target of another pass is rendered
    Scene->Render();
    app.OffscreenPass = false;
    EndFrame();
    int w = 0, h = 0;
    const std::vector<uint32_t> px = ReadPixels(glow->Surface, &w, &h);
    int lit = 0;
    for (uint32_t p : px)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0);
    app.CreateRenderTargets(false);
    app.DS = nullptr;
    SetRenderPassTargetMaker(nullptr);
}

TEST_F(SceneImageTest, AStencilShadowFallsOnTheObjectBelow)
{
    if (!Device->HasStencil)
        GTEST_SKIP() << "the device has no stencil buffer";
    Device->StencilShadows = true;  // before the meshes load, so that they keep their shadow geometry
    MakeScene({0, 9, -14}, {0.3f, -1.0f, 0.2f});
    SMeshObject* block = AddObject("block", BoxFile({1.5f, 1.5f, 1.5f}, "hullskin"), MatrixTranslation(0, 2.5f, 0));
    SMeshObject* floor = AddObject("floor", BoxFile({8, 0.5f, 8}, "", 0.9f, 0.9f, 0.9f), MatrixTranslation(0, -1, 0));
    block->SetShadowCaster(true);
    floor->SetShadowCaster(true);
    DrawFrame();
    EXPECT_TRUE(Scene->ShadowsRequested);
    ExpectScreen("shadow_volume");
}

// The full path's shadow map: bump-mapped meshes take the shadowed mode, which reads the map bound to
// stage 2 at the point's projected place (the bump map lies on stage 1 and the environment on 3). The
// checkered floor below the block loses the key light where the map says the block is nearer the
// light, and keeps it everywhere else.
TEST_F(SceneImageTest, AShadowMapDarkensTheBumpMappedFloorBelowItsCaster)
{
    if (!Device->FloatShadowMaps || !Device->DirectX9Class)
        GTEST_SKIP() << "the device has no float shadow maps";
    Device->FourTextureShaders = true;  // before the meshes load, so that they take their bump maps
    WriteTexture("hullskin__bump", 32, scenepicture::Ridges);
    WriteTexture("fx/illum_map", 64, scenepicture::IllumLookup);
    const Vec3 light{0.5f, -1.0f, 0.3f};
    MakeScene({0, 9, -14}, light);
    SMeshObject* block = AddObject("block", BoxFile({1, 1, 1}, "hullskin"),
                                   MatrixScaling(1.3f) * MatrixRotationYawPitchRoll(0.5f, 0.0f, 0.0f) *
                                       MatrixTranslation(-1.0f, 3.0f, 0));
    SMeshObject* floor =
        AddObject("floor", BoxFile({8, 0.5f, 8}, "hullskin", 0.6f, 0.6f, 0.6f), MatrixTranslation(0, -1, 0));
    SShadowMap* map = SShadowMap::Get(Device);
    ASSERT_NE(map, nullptr);
    map->LightDir = Vec3Normalize(light);
    block->ShadowMap = floor->ShadowMap = map;
    Scene->Update(0.0f);
    BeginFrame(0xFF101828);
    Device->SetRenderState(gfx::RenderState::Ambient, 0xFF303030);
    SObject* caster = block;
    map->Render(&caster, 1);
    Scene->Render();
    EndFrame();
    ExpectScreen("shadow_mapped_bump");
}

TEST_F(SceneImageTest, TheCubeMapFacesEachSeeTheirOwnSide)
{
    MakeScene({0, 0, -1}, {0.2f, -0.5f, 1.0f});
    // One box on each side of the centre, each in its own colour, with a white marker towards +z on
    // the boxes above and below (it shows the up vectors of the y faces).
    struct Side {
        Vec3 at;
        float r, g, b;
    };
    const Side sides[6] = {{{6, 0, 0}, 1, 0.2f, 0.2f}, {{-6, 0, 0}, 0.2f, 1, 1},   {{0, 6, 0}, 0.2f, 1, 0.2f},
                           {{0, -6, 0}, 1, 0.2f, 1},   {{0, 0, 6}, 0.2f, 0.2f, 1}, {{0, 0, -6}, 1, 1, 0.2f}};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "side" + std::to_string(i);
        SMeshObject* o = AddObject(name, BoxFile({1.5f, 1.5f, 1.5f}, "", sides[i].r, sides[i].g, sides[i].b),
                                   MatrixTranslation(sides[i].at));
        o->InEnvMap = true;
        for (SMeshPart* p = o->Parts.First; p; p = p->NextPart)
            p->InEnvMap = true;
    }
    for (float y : {5.0f, -5.0f}) {
        SMeshObject* marker =
            AddObject("marker", BoxFile({0.4f, 0.4f, 0.4f}, "", 1, 1, 1), MatrixTranslation(0, y, 2.0f));
        marker->InEnvMap = true;
        for (SMeshPart* p = marker->Parts.First; p; p = p->NextPart)
            p->InEnvMap = true;
    }
    EnvCubeMap* cube = EnvCubeMap::Get(Device);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(EnvCubeMap::Get(Device), cube);
    EXPECT_EQ(cube->Users, 2);
    cube->Scene = Scene;
    cube->Projection = MatrixPerspectiveFovLH(kHalfPi, 1.0f, 0.5f, 100.0f);
    const Matrix keptView = Scene->View;
    Scene->Update(0.0f);
    BeginFrame(0xFF000000);
    Device->SetRenderState(gfx::RenderState::Ambient, 0xFF505050);
    cube->Render();
    EndFrame();
    EXPECT_EQ(Scene->View, keptView);
    EXPECT_FALSE(Scene->EnvMapPass);
    EXPECT_EQ(Device->Viewport.Width, uint32_t(ScreenWidth));

    // The six faces side by side, each cut down to 64 x 64.
    ulvax::test::ArgbImage strip;
    strip.Width = 6 * 64;
    strip.Height = 64;
    strip.Pixels.assign(size_t(strip.Width) * strip.Height, 0);
    for (uint32_t face = 0; face < 6; ++face) {
        gfx::Surface* surface = nullptr;
        ASSERT_GE(cube->Cube->GetCubeMapSurface(face, 0, &surface), 0);
        int w = 0, h = 0;
        const std::vector<uint32_t> px = ReadPixels(surface, &w, &h);
        surface->Release();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                strip.Pixels[size_t(y) * strip.Width + face * 64 + x] =
                    px[size_t(y * 4 + 2) * w + x * 4 + 2] | 0xFF000000u;
    }
    ExpectImage(strip, "env_cube_map");
}

TEST_F(SceneImageTest, TheShadowMapHoldsTheDepthSeenFromTheLight)
{
    if (!Device->FloatShadowMaps)
        GTEST_SKIP() << "the device has no float shadow maps";
    MakeScene({0, 0, -12}, {0, -1, 0.3f});
    // A slanted slab and a block above it; the map fits the meshes' boxes.
    SMeshObject* slab = AddObject("slab", BoxFile({1, 0.1f, 1}, ""), MatrixScaling(4.0f) * MatrixRotationX(0.5f));
    SMeshObject* block =
        AddObject("block", BoxFile({1, 1, 1}, ""), MatrixScaling(0.8f) * MatrixTranslation(1.0f, 1.5f, -1.0f));
    Scene->Update(0.0f);
    SShadowMap* map = SShadowMap::Get(Device);
    ASSERT_NE(map, nullptr);
    map->LightDir = {0, -1, 0.3f};
    SObject* nodes[2] = {slab, block};
    BeginFrame(0xFF000000);
    map->Render(nodes, 2);
    EndFrame();
    EXPECT_FALSE(Scene->TexturePass);

    int w = 0, h = 0;
    const std::vector<uint32_t> px = ReadPixels(map->ColourSurface, &w, &h);
    ASSERT_EQ(w, 1024);
    ulvax::test::ArgbImage image;
    image.Width = image.Height = 128;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t r = (px[size_t(y * 8 + 4) * w + x * 8 + 4] >> 16) & 0xFF;
            image.Pixels.push_back(0xFF000000u | r << 16 | r << 8 | r);
        }
    ExpectImage(image, "shadow_map");
}

TEST_F(SceneImageTest, TheShadowMapFitsItsProjectionToTheNodesInLightSpace)
{
    MakeScene({0, 0, -12}, {0, -1, 0});
    SShadowMap* map = SShadowMap::Get(Device);
    if (!map)
        GTEST_SKIP() << "the device has no shadow maps";
    auto* node = new SObject;
    node->Init(Scene, nullptr, 1);
    node->Local = MatrixScaling(10.0f);
    Scene->Update(0.0f);
    map->LightDir = {0, 0, 1};
    SObject* nodes[1] = {node};
    map->Render(nodes, 1);
    // Light space is the world here (looking along +z): the box -10..10 maps onto the unit cube.
    Matrix fit;
    FitProjection(fit, {-10, -10, -10}, {10, 10, 10});
    const Matrix expected = fit * map->DepthRemap * map->TexBias;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(map->ShadowMatrix.Data()[i], expected.Data()[i], 1e-5f) << i;
    map->Render(nodes, 0);  // nothing to do

    // A box node (a ship's hull) is fitted by its box, not by the unit cube round its origin, which
    // would leave the hull outside the map; a box node without a box falls back to the unit cube.
    auto* hull = new SVolume;
    hull->Init(Scene, nullptr, 1);
    hull->BoxMin = {-20, -5, -60};
    hull->BoxMax = {20, 15, 70};
    hull->Prepare();
    hull->Local = MatrixTranslation(100, 0, 0);
    auto* boxless = new SVolume;
    boxless->Init(Scene, nullptr, 1);
    boxless->Local = MatrixTranslation(0, 0, -100);
    Scene->Update(0.0f);
    struct Case {
        SObject* node;
        Vec3 lo, hi;
    } cases[] = {{hull, {80, -5, -60}, {120, 15, 70}}, {boxless, {-1, -1, -101}, {1, 1, -99}}};
    for (Case& c : cases) {
        map->Render(&c.node, 1);
        FitProjection(fit, c.lo, c.hi);
        const Matrix boxExpected = fit * map->DepthRemap * map->TexBias;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(map->ShadowMatrix.Data()[i], boxExpected.Data()[i], 1e-5f) << i;
    }
}

// A mesh that is not in the file's vertex format (a built sphere) goes into the float shadow map as
// depth too: its middle, nearest to the light, is darker than a point towards its rim.
TEST_F(SceneImageTest, TheFloatShadowMapTakesTheDepthOfEveryVertexFormat)
{
    if (!Device->FloatShadowMaps)
        GTEST_SKIP() << "the device has no float shadow maps";
    MakeScene({0, 0, -12}, {0, 0, 1});
    DMesh* sphere = MakeSphereSect(Device, 0.0f, 2 * kPi, 1, 24, kHalfPi, -kHalfPi, 1, 16, 0, 1, 0, 1, false, false,
                                   MeshFvf::PositionNormalTex);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(sphere->Fvf, MeshFvf::Tangent);
    auto* ball = new SMeshObject;
    ASSERT_TRUE(ball->Init(Scene, sphere, nullptr, 50));
    sphere->Release();
    ball->Local = MatrixScaling(3.0f);
    ball->Prepare();
    Scene->Update(0.0f);
    SShadowMap* map = SShadowMap::Get(Device);
    ASSERT_NE(map, nullptr);
    map->LightDir = {0, 0, 1};
    SObject* nodes[1] = {ball};
    BeginFrame(0xFF000000);
    map->Render(nodes, 1);
    EndFrame();
    int w = 0, h = 0;
    const std::vector<uint32_t> px = ReadPixels(map->ColourSurface, &w, &h);
    ASSERT_EQ(w, 1024);
    auto depth = [&](int x, int y) { return int((px[size_t(y) * w + x] >> 16) & 0xFF); };
    const int middle = depth(512, 512), rim = depth(512 + 410, 512);
    EXPECT_LT(middle, 20) << "the nearest point of the sphere";
    EXPECT_GT(rim, middle + 30);
    EXPECT_LT(rim, 100);
}

// A light straight down (the map's default direction, along the view's up axis) and a light along any
// other axis give a shadow matrix that maps the nodes' box onto the map.
TEST_F(SceneImageTest, TheShadowMapMatrixHoldsForLightsAlongTheAxes)
{
    MakeScene({0, 0, -12}, {0, -1, 0});
    SShadowMap* map = SShadowMap::Get(Device);
    if (!map)
        GTEST_SKIP() << "the device has no shadow maps";
    auto* node = new SObject;
    node->Init(Scene, nullptr, 1);
    node->Local = MatrixScaling(2.0f) * MatrixTranslation(1, 2, 3);
    Scene->Update(0.0f);
    SObject* nodes[1] = {node};
    for (const Vec3 light : {map->LightDir, Vec3{0, 1, 0}, Vec3{0, -3, 0}, Vec3{1, 0, 0}, Vec3{0, 0, -1}}) {
        map->LightDir = light;
        map->Render(nodes, 1);
        float xlo = 2, xhi = -2, ylo = 2, yhi = -2, zlo = 2, zhi = -2;
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner{(i & 1) ? 3.0f : -1.0f, (i & 2) ? 4.0f : 0.0f, (i & 4) ? 5.0f : 1.0f};
            Vec3 t{};
            VecDirection(t, corner, map->ShadowMatrix);
            ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << light.x << light.y;
            xlo = std::min(xlo, t.x);
            xhi = std::max(xhi, t.x);
            ylo = std::min(ylo, t.y);
            yhi = std::max(yhi, t.y);
            zlo = std::min(zlo, t.z);
            zhi = std::max(zhi, t.z);
        }
        // The box fills the map across (within the half-texel offset) and in depth.
        EXPECT_NEAR(xlo, 0.0f, 2e-3f) << light.x << " " << light.y << " " << light.z;
        EXPECT_NEAR(xhi, 1.0f, 2e-3f);
        EXPECT_NEAR(ylo, 0.0f, 2e-3f);
        EXPECT_NEAR(yhi, 1.0f, 2e-3f);
        EXPECT_NEAR(zlo, -0.005f, 1e-3f);
        EXPECT_NEAR(zhi, 0.995f, 1e-3f);
    }
}

// A glowing mesh in the cube map draws no glow copy (the map is a target of its own), so the nodes after
// it still go into the face and nothing goes to the screen.
TEST_F(SceneImageTest, AGlowingMeshKeepsTheCubeMapFaceForTheNodesAfterIt)
{
    SetRenderPassTargetMaker(MakeEnvMapTarget);
    DApplication app;
    app.DS = Device;
    app.Width = ScreenWidth;
    app.Height = ScreenHeight;
    app.CreateRenderTargets(true);
    ASSERT_NE(app.GlowTarget, nullptr);
    MakeScene({0, 0, -1}, {0.2f, -0.5f, 1.0f});
    // Both boxes ahead of the +z face: the glowing one first, a red one after it beside it.
    SMeshObject* glowing = AddObject("glowing", BoxFile({1, 1, 1}, "", 1, 1, 1), MatrixTranslation(-2, 0, 6));
    SMeshObject* after = AddObject("after", BoxFile({1, 1, 1}, "", 1, 0, 0), MatrixTranslation(2, 0, 6));
    for (SMeshObject* o : {glowing, after}) {
        o->InEnvMap = true;
        for (SMeshPart* p = o->Parts.First; p; p = p->NextPart)
            p->InEnvMap = true;
    }
    ASSERT_TRUE(glowing->Glow);
    EnvCubeMap* cube = EnvCubeMap::Get(Device);
    ASSERT_NE(cube, nullptr);
    cube->Scene = Scene;
    cube->Projection = MatrixPerspectiveFovLH(kHalfPi, 1.0f, 0.5f, 100.0f);
    gfx::Surface* screen = Device->BackBuffer;
    Scene->Update(0.0f);
    BeginFrame(0xFF000000);
    Device->SetRenderState(gfx::RenderState::Ambient, 0xFF505050);
    cube->Render();
    EXPECT_EQ(Device->BackBuffer, screen);
    EndFrame();

    int w = 0, h = 0;
    std::vector<uint32_t> px = ReadPixels(nullptr, &w, &h);
    int lit = 0;
    for (uint32_t p : px)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0) << "pixels drawn on the screen";
    gfx::Surface* face = nullptr;
    ASSERT_GE(cube->Cube->GetCubeMapSurface(4, 0, &face), 0);
    px = ReadPixels(face, &w, &h);
    face->Release();
    int red = 0;
    for (uint32_t p : px)
        red += ((p >> 16) & 0xFF) > 60 && ((p >> 8) & 0xFF) < 30;
    EXPECT_GT(red, 100) << "the red box in the +z face";
    app.CreateRenderTargets(false);
    app.DS = nullptr;
    SetRenderPassTargetMaker(nullptr);
}
