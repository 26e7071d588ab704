// Mesh and scene drawing of the reduced program on the real (offscreen) device: the mode each stage
// takes in each pass, and pictures of a mesh in its drawing modes and of a shadowed scene, compared
// with reference images (tests/d3d8/reference).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dlight.h"
#include "basic/mesh/mesh_device_fixture.h"
#include "basic/texture/texture.h"
#include "d3d8/mesh_passes.h"
#include "engine/scene/env_cube_map.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/render_target.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_picture_fixture.h"
#include "engine/scene/shadow_map.h"
#include "engine/ship/inscription_texture.h"
#include "reduced_fixture.h"
#include "support/png_image.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace {

using mshbuild::MakeMaterial;
using scenepicture::BoxFile;
using scenepicture::Checker;
using scenepicture::Ridges;

class ReducedSceneTest : public scenepicture::ScenePictureTest {
protected:
    ReducedSceneTest() : ScenePictureTest("d3d8") { }

    void SetUp() override
    {
        Path = std::make_unique<ReducedPathScope>();
        ScenePictureTest::SetUp();
        // The reduced device offers four textures a pass: meshes load their bump maps and lookup.
        Device->FourTextureShaders = (DSpace::GetAdapterCaps(Device->D3D, 0) & CapFourTextureShaders) != 0;
        // The checkered skin's bump map of ridges, and the lighting lookup the bump-mapped modes read.
        WriteTexture("hullskin__bump", 32, Ridges);
        // The same pair in formats without alpha.
        WriteTexture("opaqueskin", 32, Checker, "X8R8G8B8");
        WriteTexture("opaqueskin__bump", 32, Ridges, "X8R8G8B8");
        WriteTexture("fx/illum_map", 64, scenepicture::IllumLookup);
    }
    void TearDown() override
    {
        ScenePictureTest::TearDown();
        Path.reset();
    }

    // A 64 x 64 reflection map of four coloured quadrants with a white cross, for the reflecting modes.
    EnvMapTarget* MakeReflectionMap()
    {
        auto* env = new EnvMapTarget;
        EXPECT_TRUE(env->Create(Device, 64, 64, TexDisplayFormat, true));
        EXPECT_GE(Device->Device->SetRenderTarget(0, env->Surface), 0);
        const gfx::Rect quadrants[4] = {{0, 0, 32, 32}, {32, 0, 64, 32}, {0, 32, 32, 64}, {32, 32, 64, 64}};
        const uint32_t colours[4] = {0xFFE04020u, 0xFF20C040u, 0xFF3050F0u, 0xFFF0D020u};
        for (int i = 0; i < 4; ++i)
            Device->Device->Clear(1, &quadrants[i], gfx::ClearFlags::Target, colours[i], 1.0f, 0);
        const gfx::Rect cross[2] = {{30, 0, 34, 64}, {0, 30, 64, 34}};
        Device->Device->Clear(2, cross, gfx::ClearFlags::Target, 0xFFFFFFFFu, 1.0f, 0);
        Device->Device->SetRenderTarget(0, Device->BackBuffer);
        Device->Device->SetDepthStencilSurface(Device->ZBuffer);
        return env;
    }

    std::unique_ptr<ReducedPathScope> Path;
};

// The mode of a stage in each pass, by what its mesh and stage hold.
TEST_F(ReducedSceneTest, EachPassChoosesItsModeFromTheStageAndMesh)
{
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    SMeshObject* plain = AddObject("plain", BoxFile({1, 1, 1}, "hullskin"), MatrixIdentity());
    SMeshObject* bare = AddObject("bare", BoxFile({1, 1, 1}, ""), MatrixIdentity());
    SMeshObject* opaqueBox = AddObject("opaque", BoxFile({1, 1, 1}, "opaqueskin"), MatrixIdentity());
    ASSERT_TRUE(plain->Mesh && bare->Mesh && opaqueBox->Mesh);
    DMeshStage* opaque = opaqueBox->Mesh->Objects.First->Parts.First->Stages.First;
    ASSERT_NE(opaque->BumpTexture, nullptr);
    DMeshStage* textured = plain->Mesh->Objects.First->Parts.First->Stages.First;
    DMeshStage* untextured = bare->Mesh->Objects.First->Parts.First->Stages.First;
    ASSERT_TRUE(textured && untextured);
    ASSERT_NE(textured->BumpTexture, nullptr) << "the bump map is found by the texture's name";
    DTexture* env = textured->Texture;  // any texture stands for the reflection map here
    struct Case {
        const char* Name;
        DMeshStage* Stage;
        bool BumpOn, Reflective, Env;
        int32_t Pass;
        bool Lit, Glow;
        int32_t Mode;
    };
    const Case cases[] = {
        {"lit, textured", textured, false, false, false, MeshPassColour, true, false, 1},
        {"lit, untextured", untextured, false, false, false, MeshPassColour, true, false, 2},
        {"lit, bump-mapped, maps with alpha", textured, true, false, false, MeshPassColour, true, false, 4},
        {"lit, bump-mapped, opaque maps", opaque, true, false, false, MeshPassColour, true, false, 3},
        {"lit, bump map off", opaque, false, false, false, MeshPassColour, true, false, 1},
        {"unlit reflecting, opaque texture", opaque, false, true, true, MeshPassColour, false, false, 9},
        {"unlit", textured, true, false, false, MeshPassColour, false, false, 0},
        {"unlit reflecting, texture with alpha", textured, false, true, true, MeshPassColour, false, false, 0},
        {"unlit reflecting, untextured", untextured, false, true, true, MeshPassColour, false, false, 9},
        {"reflecting without a map", textured, false, true, false, MeshPassColour, false, false, 0},
        {"slot 9, textured", textured, false, false, false, MeshPassSlot9, true, false, 5},
        {"slot 9, untextured", untextured, false, false, false, MeshPassSlot9, true, false, 6},
        {"reflection pass", textured, false, true, true, MeshPassReflection, true, false, 7},
        {"reflection pass, bump-mapped", textured, true, true, true, MeshPassReflection, true, false, 8},
        {"reflection pass, not reflecting", textured, false, false, true, MeshPassReflection, true, false, -1},
        {"reflection pass, glowing", textured, false, true, true, MeshPassReflection, true, true, -1},
    };
    for (const Case& c : cases) {
        DMesh* mesh = c.Stage->Mesh;
        mesh->BumpEnabled = c.BumpOn;
        mesh->EnvTexture = c.Env ? env : nullptr;
        c.Stage->Reflective = c.Reflective;
        EXPECT_EQ(ReducedStageMode(*c.Stage, c.Pass, c.Lit, c.Glow), c.Mode) << c.Name;
    }
    plain->Mesh->EnvTexture = bare->Mesh->EnvTexture = opaqueBox->Mesh->EnvTexture = nullptr;
}

// The reflection pass lays the reflection over the colour pass: additive, without depth writes, also
// for an opaque stage (whose colour pass blends nothing).
TEST_F(ReducedSceneTest, TheReflectionPassAddsWhateverTheStageBlends)
{
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    SMeshObject* box = AddObject("mirror", BoxFile({1, 1, 1}, "opaqueskin"), MatrixIdentity());
    ASSERT_TRUE(box->Mesh);
    DMeshStage* stage = box->Mesh->Objects.First->Parts.First->Stages.First;
    ASSERT_EQ(stage->Blend, 0u);
    box->Mesh->EnvTexture = stage->Texture;
    box->Mesh->BumpEnabled = false;
    stage->Reflective = true;
    int32_t mode = -1;
    Device->SetStream(0, box->Mesh->VertexBuf, box->Mesh->VertexSize);
    Device->SetIndices(box->Mesh->IndexBuf);
    Device->UploadShaderMatrices();
    ReducedStageDraw(*stage, MeshPassReflection, true, false, mode);
    EXPECT_EQ(mode, 7);
    uint32_t on = 0, src = 0, dst = 0, zwrite = 1;
    Device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &on);
    Device->GetRenderState(gfx::RenderState::SrcBlend, &src);
    Device->GetRenderState(gfx::RenderState::DestBlend, &dst);
    Device->GetRenderState(gfx::RenderState::ZWriteEnable, &zwrite);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(src, uint32_t(gfx::Blend::One));
    EXPECT_EQ(dst, uint32_t(gfx::Blend::One));
    EXPECT_EQ(zwrite, 0u);
    stage->Part->ResetStates();
    Device->SetBlendMode(0);
    Device->SetStream(0, nullptr, 0);
    Device->SetIndices(nullptr);
    box->Mesh->EnvTexture = nullptr;
}

TEST_F(ReducedSceneTest, ALitMeshInItsShaderModes)
{
    // Left: the lit textured mode; right: a box bump-mapped with maps without alpha. One picture.
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    SMeshObject* lit = AddObject("lit", BoxFile({2, 1.6f, 1.6f}, "hullskin"),
                                 MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f) * MatrixTranslation(-3.2f, 0, 0));
    SMeshObject* bumped = AddObject("bumped", BoxFile({2, 1.6f, 1.6f}, "opaqueskin"),
                                    MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f) * MatrixTranslation(3.2f, 0, 0));
    ASSERT_TRUE(Device->ShaderSupport);
    // Only the right box keeps its bump map.
    DMeshStage* litStage = lit->Mesh->Objects.First->Parts.First->Stages.First;
    litStage->BumpTexture->Release();
    litStage->BumpTexture = nullptr;
    ASSERT_NE(bumped->Mesh->Objects.First->Parts.First->Stages.First->BumpTexture, nullptr);
    DrawFrame();
    ExpectScreen("mesh_shader_modes");
}

// A device whose shaders cannot be made: the reduced program draws without them.
class ReducedSceneWithoutShaders : public ReducedSceneTest {
protected:
    void SetUp() override
    {
        gfx::Faults().RefuseShader = [](const char*) { return true; };
        ReducedSceneTest::SetUp();
    }
    void TearDown() override
    {
        ReducedSceneTest::TearDown();
        gfx::ResetTestFaults();
    }
};

TEST_F(ReducedSceneWithoutShaders, AMeshTakesTheFixedFunctionMode)
{
    ASSERT_FALSE(Device->ShaderSupport);
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    AddObject("hull", BoxFile({3, 2, 2}, "hullskin"), MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f));
    DrawFrame();
    ExpectScreen("mesh_fixed_function");
}

// A reflecting mesh without shaders takes mode 9: the reflection map on stage 1 at the camera-space
// reflection vector, added over the texture by the stage's reflectivity.
TEST_F(ReducedSceneWithoutShaders, AReflectingMeshTakesTheFixedFunctionReflectionMode)
{
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    SMeshObject* box = AddObject("mirror", BoxFile({3, 2, 2}, "opaqueskin", 1, 1, 1, 0.7f),
                                 MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f));
    ASSERT_TRUE(box->Mesh);
    DMeshStage* stage = box->Mesh->Objects.First->Parts.First->Stages.First;
    ASSERT_TRUE(stage->Reflective);
    box->EnvMap = MakeReflectionMap();
    DrawFrame();
    EXPECT_EQ(ReducedStageMode(*stage, MeshPassColour, false, false), 9);
    ExpectScreen("mesh_reflection_fixed_function");
    box->EnvMap->Unref();
    box->EnvMap = nullptr;
}

// The lit modes without a texture (2) and with a reflection pass over the colour pass: mode 7 after
// the textured mode 1 (left), mode 8 after the bump-mapped mode 3 (right), and the untextured box in
// the middle. The reflecting boxes are dark, so that the reflection map's quadrants show on them.
TEST_F(ReducedSceneTest, ReflectingAndUntexturedMeshesInTheirShaderModes)
{
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    const Matrix turn = MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f);
    SMeshObject* plain = AddObject("plainmirror", BoxFile({1.4f, 1.4f, 1.4f}, "hullskin", 0.35f, 0.35f, 0.35f, 0.8f),
                                   turn * MatrixTranslation(-4.2f, 0, 0));
    SMeshObject* bare =
        AddObject("bare", BoxFile({1.4f, 1.4f, 1.4f}, "", 0.8f, 0.5f, 0.3f), turn * MatrixTranslation(0, 0, 0));
    SMeshObject* bumped = AddObject("bumpmirror", BoxFile({1.4f, 1.4f, 1.4f}, "opaqueskin", 0.35f, 0.35f, 0.35f, 0.8f),
                                    turn * MatrixTranslation(4.2f, 0, 0));
    ASSERT_TRUE(plain->Mesh && bare->Mesh && bumped->Mesh);
    DMeshStage* plainStage = plain->Mesh->Objects.First->Parts.First->Stages.First;
    plainStage->BumpTexture->Release();
    plainStage->BumpTexture = nullptr;
    EnvMapTarget* env = MakeReflectionMap();
    plain->EnvMap = bumped->EnvMap = env;
    DrawFrame();
    EXPECT_EQ(ReducedStageMode(*plainStage, MeshPassReflection, true, false), 7);
    EXPECT_EQ(
        ReducedStageMode(*bumped->Mesh->Objects.First->Parts.First->Stages.First, MeshPassReflection, true, false), 8);
    EXPECT_EQ(ReducedStageMode(*bare->Mesh->Objects.First->Parts.First->Stages.First, MeshPassColour, true, false), 2);
    ExpectScreen("mesh_reflection_modes");
    plain->EnvMap = bumped->EnvMap = nullptr;
    env->Unref();
}

// A material's detail texture: its grain of light and dark grey squares lies over the texture, in the
// lit textured mode (left) and the bump-mapped mode (right), as a pass of its own after the colour.
TEST_F(ReducedSceneTest, ADetailTextureLaysItsGrainOverTheColour)
{
    WriteTexture("grain", 16, [](int x, int y) {
        const uint8_t v = ((x / 8) + (y / 8)) % 2 ? 192 : 64;
        return std::array<uint8_t, 4>{v, v, v, 255};
    });
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    SMeshObject* lit = AddObject("grained_lit", BoxFile({2, 1.6f, 1.6f}, ""),
                                 MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f) * MatrixTranslation(-3.2f, 0, 0));
    SMeshObject* bumped = AddObject("grained_bumped", BoxFile({2, 1.6f, 1.6f}, ""),
                                    MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f) * MatrixTranslation(3.2f, 0, 0));
    ASSERT_TRUE(lit->Mesh->LoadBumpedTexture(0, "hullskin", "grain"));
    ASSERT_TRUE(bumped->Mesh->LoadBumpedTexture(0, "opaqueskin", "grain"));
    ASSERT_NE(bumped->Mesh->Objects.First->Parts.First->Stages.First->BumpTexture, nullptr);
    DMeshStage* litStage = lit->Mesh->Objects.First->Parts.First->Stages.First;
    ASSERT_NE(litStage->BumpTexture, nullptr);
    litStage->BumpTexture->Release();
    litStage->BumpTexture = nullptr;
    DrawFrame();
    ExpectScreen("mesh_detail");
}

TEST_F(ReducedSceneTest, BumpMappedMeshesWithASecondLight)
{
    // A second, weaker light from below left: the bump-mapped modes take it in their own way (mode 3
    // in its two-light shaders, mode 4 in an added pass).
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    DLight* fill = DLight::Create(Device);
    fill->Light.Type = gfx::LightType::Directional;
    fill->Light.Diffuse = gfx::ColorValue{0.2f, 0.3f, 0.6f, 1};
    fill->Light.Specular = gfx::ColorValue{0.2f, 0.3f, 0.6f, 1};
    const Vec3 d = Vec3Normalize({-0.6f, 0.8f, 0.4f});
    fill->Light.Direction = gfx::Vector3f{d.x, d.y, d.z};
    fill->Apply();
    fill->Enable(true);
    AddObject("alpha", BoxFile({2, 1.6f, 1.6f}, "hullskin"),
              MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f) * MatrixTranslation(-3.2f, 0, 0));
    AddObject("opaque", BoxFile({2, 1.6f, 1.6f}, "opaqueskin"),
              MatrixRotationYawPitchRoll(0.6f, 0.4f, 0.0f) * MatrixTranslation(3.2f, 0, 0));
    ASSERT_NE(Device->FillLight, nullptr);
    DrawFrame();
    ExpectScreen("mesh_second_light");
    delete fill;
}

TEST_F(ReducedSceneTest, AStencilShadowedSceneWithOneSidedStencil)
{
    ASSERT_TRUE(Device->HasStencil);
    EXPECT_FALSE(Device->TwoSidedStencil);
    Device->StencilShadows = true;
    MakeScene({0, 9, -14}, {0.3f, -1.0f, 0.2f});
    SMeshObject* block = AddObject("block", BoxFile({1.5f, 1.5f, 1.5f}, "hullskin"), MatrixTranslation(0, 2.5f, 0));
    SMeshObject* floor = AddObject("floor", BoxFile({8, 0.5f, 8}, "", 0.9f, 0.9f, 0.9f), MatrixTranslation(0, -1, 0));
    block->SetShadowCaster(true);
    floor->SetShadowCaster(true);
    DrawFrame();
    EXPECT_TRUE(Scene->ShadowsRequested);
    ExpectScreen("shadowed_scene");
}

// The reduced shadow map: the occluder drawn into a depth texture as the light sees it, and the
// checkered receiver below it shaded where that texture says the occluder is nearer the light. (The
// map fits the casters' unit cubes: the occluder's mesh fills its own.)
TEST_F(ReducedSceneTest, AShadowMappedSceneThroughTheDepthTexture)
{
    ASSERT_FALSE(Device->FloatShadowMaps);
    EXPECT_TRUE(Device->ShadowMaps) << "the reduced device offers the depth textures its shadow maps need";
    const Vec3 light{0.5f, -1.0f, 0.3f};
    MakeScene({0, 9, -14}, light);
    SMeshObject* block = AddObject("block", BoxFile({1, 1, 1}, "hullskin"),
                                   MatrixScaling(1.3f) * MatrixRotationYawPitchRoll(0.5f, 0.0f, 0.0f) *
                                       MatrixTranslation(-1.0f, 3.0f, 0));
    SMeshObject* floor =
        AddObject("floor", BoxFile({8, 0.5f, 8}, "hullskin", 0.6f, 0.6f, 0.6f), MatrixTranslation(0, -1, 0));
    SShadowMap* map = SShadowMap::Get(Device);
    ASSERT_NE(map, nullptr) << "a colour target and a D24S8 depth texture of the map's size";
    EXPECT_NE(map->ColourTexture, nullptr);
    map->LightDir = Vec3Normalize(light);
    block->ShadowMap = floor->ShadowMap = map;
    Scene->Update(0.0f);
    BeginFrame(0xFF101828);
    Device->SetRenderState(gfx::RenderState::Ambient, 0xFF303030);
    SObject* caster = block;
    map->Render(&caster, 1);
    // The map's pass leaves the back buffer with its depth surface current again.
    gfx::Surface* target = nullptr;
    gfx::Surface* depth = nullptr;
    ASSERT_GE(Device->Device->GetRenderTarget(0, &target), 0);
    ASSERT_GE(Device->Device->GetDepthStencilSurface(&depth), 0);
    EXPECT_EQ(target, Device->BackBuffer);
    EXPECT_EQ(depth, Device->ZBuffer);
    target->Release();
    depth->Release();
    Scene->Render();
    EndFrame();
    ExpectScreen("shadow_mapped_scene");
}

// What the reduced device cannot make is left out, logged, and the frame is drawn without it: a
// texture whose file holds only a floating-point format (none is made; the table's float rows count
// as unsupported), and a shadow map when the device refuses depth textures (the scene is drawn
// without shadows).
TEST_F(ReducedSceneTest, WhatTheReducedDeviceLacksIsLeftOutAndLogged)
{
    const auto log = Folder / "run.log";
    LogSetPath(log.string().c_str());
    LogEnabled = true;
    WriteTexture("floatskin", 32, Checker, "A16B16G16R16F");
    EXPECT_EQ(Device->GetTexture("floatskin"), nullptr);
    for (int row = ReducedFormatRows; row < FormatRows; ++row)
        EXPECT_EQ(DTexture::CreateBlank(Device, 16, 16, row, gfx::Pool::Managed, 0, false), nullptr) << row;
    gfx::Faults().RefuseFormat = [](uint32_t usage, uint32_t type, uint32_t) {
        return (usage & gfx::Usage::DepthStencil) && type == gfx::ResourceType::Texture;
    };
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    SMeshObject* box = AddObject("box", BoxFile({2, 1.6f, 1.6f}, "hullskin"), MatrixIdentity());
    ASSERT_TRUE(box->Mesh);
    EXPECT_EQ(SShadowMap::Get(Device), nullptr);
    DrawFrame();
    LogEnabled = false;
    LogSetPath("");
    gfx::ResetTestFaults();
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
    int drawn = 0;
    for (uint32_t p : image.Pixels)
        drawn += p != 0xFF101828u;
    EXPECT_GT(drawn, 1000) << "the box is drawn";
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Texture 'floatskin' refused: no pixel format in it that the device supports"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("the shadow map's surfaces cannot be made"), std::string::npos) << text;
}

// Render targets the reduced device refuses (here every render-target format): each user goes on
// without its target, the log names what was left out, and the frame is drawn.
TEST_F(ReducedSceneTest, RenderTargetsTheDeviceRefusesAreLeftOutAndLogged)
{
    const auto log = Folder / "run.log";
    LogSetPath(log.string().c_str());
    LogEnabled = true;
    gfx::Faults().RefuseFormat = [](uint32_t usage, uint32_t, uint32_t) {
        return (usage & gfx::Usage::RenderTarget) != 0;
    };
    struct Case {
        const char* what;
        std::function<bool()> make;
        const char* logged;
    };
    const Case cases[] = {
        {"an environment map",
         [&] {
             auto* target = new EnvMapTarget;
             const bool made = target->Create(Device, 64, 48, TexDisplayFormat, true);
             target->Unref();
             return made;
         },
         "Render target of 64 x 48 (pixel format 99) cannot be made"},
        {"the glow pass's target",
         [&] {
             RenderPassTarget* target = MakeEnvMapTarget(Device, 128, 96, true, true);
             if (target)
                 target->Unref();
             return target != nullptr;
         },
         "Render target of 128 x 96"},
        {"the cube map", [&] { return EnvCubeMap::Get(Device) != nullptr; }, "the cube map's surfaces cannot be made"},
        {"the shadow map", [&] { return SShadowMap::Get(Device) != nullptr; },
         "the shadow map's surfaces cannot be made"},
        {"a name inscription",
         [&] {
             InscriptionTexture inscription;
             return inscription.Create(Device, 256, 64) && inscription.InitPrinter("fonts\\earth", 0xFF808080u);
         },
         "The inscriptions' render target of 256 x 64 cannot be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.make());
    }
    MakeScene({0, 0, -12}, {0.5f, -0.7f, 1.0f});
    AddObject("box", BoxFile({2, 1.6f, 1.6f}, "hullskin"), MatrixIdentity());
    DrawFrame();
    LogEnabled = false;
    LogSetPath("");
    gfx::ResetTestFaults();
    ulvax::test::ArgbImage image;
    image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
    int drawn = 0;
    for (uint32_t p : image.Pixels)
        drawn += p != 0xFF101828u;
    EXPECT_GT(drawn, 1000) << "the box is drawn";
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Case& c : cases)
        EXPECT_NE(text.find(c.logged), std::string::npos) << c.what << "\n" << text;
}

}  // namespace
