// Drawing meshes: the blending and depth-writing rules of a stage, the passes, and every render mode
// against small reference images (tests/basic/mesh/reference, compared with a tolerance).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "basic/device/dlight.h"
#include "basic/texture/texture.h"
#include "engine/scene/render_target.h"
#include "mesh_device_fixture.h"
#include "models.h"
#include "support/png_image.h"
#include "support/test_host.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace {

using namespace meshtest;
using mshbuild::MakeMaterial;

class MeshDrawTest : public MeshFolderTest {
protected:
    void TearDown() override
    {
        delete Light;
        Light = nullptr;
        MeshFolderTest::TearDown();
    }

    // A 16 x 16 checker of two colours (with alpha when either alpha is below 255).
    void WriteChecker(const std::string& name, const uint8_t a[4], const uint8_t b[4])
    {
        RgbaImage image;
        image.Width = image.Height = 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* c = ((x / 4) + (y / 4)) % 2 ? a : b;
                image.Pixels.insert(image.Pixels.end(), c, c + 4);
            }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName(a[3] < 255 || b[3] < 255 ? "A8R8G8B8" : "X8R8G8B8"), 0);
        WriteBytes(name + ".tex", WriteTexFile(content));
    }
    // A 16 x 16 grain of dark (64) and light (192) grey squares of 8 pixels, around middle grey.
    void WriteGrain(const std::string& name)
    {
        RgbaImage image;
        image.Width = image.Height = 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t v = ((x / 8) + (y / 8)) % 2 ? 192 : 64;
                image.Pixels.insert(image.Pixels.end(), {v, v, v, 255});
            }
        TexFileContent content;
        AddFormat(content, image, TexFormatByName("X8R8G8B8"), 0);
        WriteBytes(name + ".tex", WriteTexFile(content));
    }
    DMesh* LoadMesh(const std::string& name, const msh::File& file)
    {
        WriteMesh(name, file);
        return Device->FindMesh(name.c_str());
    }

    // A lit scene: camera 5 before the origin, one white directional key light, depth test on.
    void BeginScene(const Matrix& world)
    {
        if (!Light)
            Light = DLight::Create(Device);
        Light->Light.Type = gfx::LightType::Directional;
        Light->Light.Diffuse = gfx::ColorValue{1, 1, 1, 1};
        Light->Light.Specular = gfx::ColorValue{1, 1, 1, 1};
        Light->Light.Direction = gfx::Vector3f{0.4f, -0.6f, 1.0f};
        Light->Apply();
        Light->Enable(true);
        BeginFrame(0xFF203040);
        Device->SetView(MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
        Device->SetProjection(MatrixPerspectiveFovLH(0.8f, float(ScreenWidth) / ScreenHeight, 0.5f, 100.0f));
        Device->SetWorld(world);
        Device->SetRenderState(gfx::RenderState::Lighting, 1);
        Device->SetRenderState(gfx::RenderState::Ambient, 0xFF404040);
        Device->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::CCW);
        Device->SetZBuffer(true, true);
    }
    void DrawAll(DMesh* mesh, int32_t passFlags = 1)
    {
        for (DMeshFrame* f = mesh->Frames.First; f; f = f->Next) {
            if (!f->Object)
                continue;
            Device->SetWorld(f->WorldMatrix * World);
            mesh->PickLod(f->Object, 0.0f, 1.0f, true, true, 0, passFlags);
        }
    }
    void ExpectImage(const char* name, int tolerance = 24)
    {
        EndFrame();
        ulvax::test::ArgbImage image;
        image.Pixels = ReadPixels(nullptr, &image.Width, &image.Height);
        const std::filesystem::path reference =
            ulvax::test::SourceDir() / "tests/basic/mesh/reference" / (std::string(name) + ".png");
        EXPECT_EQ(ulvax::test::CompareWithReference(reference, image, tolerance, 60), "");
    }

    DLight* Light = nullptr;
    Matrix World = MatrixRotationYawPitchRoll(0.7f, 0.5f, 0.0f);
};

// A box with a grey opaque stage and, in front of it, a half-transparent red slab.
msh::File BoxAndSlab(const std::string& boxTexture = "", float reflectivity = 0.0f)
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.8f, 0.8f, 0.8f, 0.5f), "", 0);
    b.AddBox({0.2f, 0, -1.4f}, {1.2f, 0.3f, 0.05f});
    b.BeginStage(MakeMaterial(0.7f, 0.7f, 0.75f, 1.0f, 0.6f), boxTexture, 0, 0, reflectivity);
    b.AddBox({0, 0, 0}, {1, 1, 1});
    b.AddFrame(1, 0, "box", 1);
    msh::File f = b.Finish();
    f.Objects[0].Parts[0].Stages[0].Mat.Diffuse = Vec4{0.9f, 0.1f, 0.1f, 0.5f};
    return f;
}

// The rules of a stage for blending, alpha testing and depth writing, read back from the device.
TEST_F(MeshDrawTest, BlendingAndDepthWritingByStage)
{
    const uint8_t solid[4] = {255, 255, 255, 255}, clear[4] = {255, 255, 255, 0};
    WriteChecker("tex", solid, clear);
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    for (uint8_t blend = 0; blend < 4; ++blend) {
        b.BeginStage(MakeMaterial(1, 1, 1), "tex", blend);
        b.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    }
    b.AddFrame(1, 0, "f", 1);
    DMesh* mesh = LoadMesh("blend", b.Finish());
    ASSERT_NE(mesh, nullptr);
    DMeshPart* part = mesh->Objects.First->Parts.First;
    struct Case {
        int Stage;
        float Opacity;
        bool Unlit;
        uint32_t Blend, ZWrite, AlphaTest, SrcBlend;
    };
    const Case cases[] = {
        {0, 1.0f, false, 0, 1, 0, 0},  // opaque: no blending, writes depth
        {0, 0.5f, false, 1, 1, 0, gfx::Blend::SrcAlpha},  // faded: blended, still writes depth
        {1, 1.0f, false, 0, 1, 1, 0},  // alpha-tested at 128
        {2, 1.0f, false, 1, 0, 0, gfx::Blend::SrcAlpha},  // blended, no depth
        {3, 1.0f, false, 1, 0, 0, gfx::Blend::SrcAlpha},  // added
        {0, 1.0f, true, 0, 0, 0, 0},  // unlit meshes never write depth
    };
    BeginFrame(0);
    Device->SetStream(0, mesh->VertexBuf, mesh->VertexSize);
    Device->SetIndices(mesh->IndexBuf);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.Stage << " opacity " << c.Opacity << " unlit " << c.Unlit);
        mesh->Opacity = c.Opacity;
        mesh->Unlit = c.Unlit;
        Device->SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
        int32_t mode = -1;
        part->Stages.At(c.Stage)->Draw(true, false, false, mode);
        EXPECT_EQ(mode, 0);
        uint32_t v = 0;
        Device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &v);
        EXPECT_EQ(v, c.Blend);
        Device->GetRenderState(gfx::RenderState::ZWriteEnable, &v);
        EXPECT_EQ(v, c.ZWrite);
        Device->GetRenderState(gfx::RenderState::AlphaTestEnable, &v);
        EXPECT_EQ(v, c.AlphaTest);
        if (c.AlphaTest) {
            Device->GetRenderState(gfx::RenderState::AlphaRef, &v);
            EXPECT_EQ(v, 128u);
        }
        if (c.Blend) {
            Device->GetRenderState(gfx::RenderState::SrcBlend, &v);
            EXPECT_EQ(v, c.SrcBlend);
        }
    }
    // Additive blending adds the source.
    int32_t mode = -1;
    part->Stages.At(3)->Draw(true, false, false, mode);
    uint32_t dest = 0;
    Device->GetRenderState(gfx::RenderState::DestBlend, &dest);
    EXPECT_EQ(dest, gfx::Blend::One);
    EndFrame();
    mesh->Release();
}

// The opaque pass draws the box; the transparent slab is drawn only when the pass flags ask for it.
TEST_F(MeshDrawTest, FixedFunctionOpaqueAndTransparentPasses)
{
    DMesh* mesh = LoadMesh("boxslab", BoxAndSlab());
    ASSERT_NE(mesh, nullptr);
    BeginScene(World);
    DrawAll(mesh, 0);
    ExpectImage("mode0_opaque_pass");
    BeginScene(World);
    DrawAll(mesh, 1);
    ExpectImage("mode0_both_passes");
    mesh->Release();
}

TEST_F(MeshDrawTest, FixedFunctionTexturedFadedAndHot)
{
    const uint8_t light[4] = {230, 210, 120, 255}, dark[4] = {40, 60, 140, 255};
    WriteChecker("checker", light, dark);
    DMesh* mesh = LoadMesh("textured", BoxAndSlab("checker"));
    ASSERT_NE(mesh, nullptr);
    BeginScene(World);
    DrawAll(mesh);
    ExpectImage("mode0_textured");
    mesh->Opacity = 0.5f;
    mesh->Temperature = 3.0f;
    mesh->Objects.First->Parts.First->Stages.First->Material.Emissive = gfx::ColorValue{0.2f, 0.1f, 0.0f, 1.0f};
    BeginScene(World);
    DrawAll(mesh);
    ExpectImage("mode0_faded_hot");
    mesh->Release();
}

// A texture with alpha on an opaque stage shows the tint where the texture is transparent.
TEST_F(MeshDrawTest, FixedFunctionTintThroughTextureAlpha)
{
    // The holes are white with alpha 0: the tint shows through them, modulated by the texture.
    const uint8_t solid[4] = {60, 60, 60, 255}, hole[4] = {255, 255, 255, 0};
    WriteChecker("decal", solid, hole);
    DMesh* mesh = LoadMesh("tinted", BoxAndSlab("decal"));
    ASSERT_NE(mesh, nullptr);
    mesh->Objects.First->Parts.First->Stages.First->Tint = ColorF{0.1f, 0.9f, 0.2f, 1.0f};
    BeginScene(World);
    DrawAll(mesh, 0);
    ExpectImage("mode0_tint");
    mesh->Release();
}

// The lit shader modes read the texture's alpha as the fixed-function mode does: the tint shows
// where the alpha is below 1 and nowhere else. The textured shader mode gives the fixed-function
// picture of the holed decal (its specular highlight differs a little: the tolerance), and the
// bump-mapped mode shows the tint through the same holes.
TEST_F(MeshDrawTest, ShaderPathShowsTheTintThroughTextureAlphaAsTheFixedFunctionPathDoes)
{
    if (!Device->ShaderSupport)
        GTEST_SKIP() << "the device has no shaders";
    const uint8_t solid[4] = {60, 60, 60, 255}, hole[4] = {255, 255, 255, 0};
    WriteChecker("decal", solid, hole);
    DMesh* mesh = LoadMesh("tinted", BoxAndSlab("decal"));
    ASSERT_NE(mesh, nullptr);
    mesh->Objects.First->Parts.First->Stages.First->Tint = ColorF{0.1f, 0.9f, 0.2f, 1.0f};
    mesh->TangentShaders = true;
    BeginScene(World);
    DrawAll(mesh, 0);
    ExpectImage("mode0_tint", 80);
    mesh->Release();

    const uint8_t flat[4] = {128, 128, 255, 255}, bumpy[4] = {200, 128, 200, 255};
    const uint8_t illum[4] = {255, 255, 255, 255};
    WriteChecker("decal__bump", flat, bumpy);
    WriteChecker("fx/illum_map", illum, illum);
    Device->FourTextureShaders = true;
    DMesh* bumped = LoadMesh("tintbump", BoxAndSlab("decal"));
    ASSERT_NE(bumped, nullptr);
    ASSERT_NE(bumped->Objects.First->Parts.First->Stages.First->BumpTexture, nullptr);
    bumped->Objects.First->Parts.First->Stages.First->Tint = ColorF{0.1f, 0.9f, 0.2f, 1.0f};
    bumped->TangentShaders = true;
    BeginScene(World);
    DrawAll(bumped, 0);
    ExpectImage("mode20_tint");
    bumped->Release();
    Device->SetFVF(MeshFvf::PositionNormalTex);
}

TEST_F(MeshDrawTest, FixedFunctionReflection)
{
    const uint8_t sky[4] = {120, 140, 200, 255}, ground[4] = {90, 40, 10, 255};
    WriteChecker("env", sky, ground);
    DMesh* mesh = LoadMesh("mirror", BoxAndSlab("", 0.8f));
    ASSERT_NE(mesh, nullptr);
    mesh->Objects.First->Parts.First->Stages.First->Material.Diffuse = gfx::ColorValue{0.3f, 0.3f, 0.3f, 1.0f};
    mesh->Objects.First->Parts.First->Stages.First->Material.Ambient = gfx::ColorValue{0.3f, 0.3f, 0.3f, 1.0f};
    ASSERT_NE(mesh, nullptr);
    DTexture* env = Device->GetTexture("env");
    ASSERT_NE(env, nullptr);
    mesh->EnvTexture = env;
    ReflectivePartDrawn = false;
    BeginScene(World);
    DrawAll(mesh, 0);
    EXPECT_TRUE(ReflectivePartDrawn);
    ExpectImage("mode9_reflective");
    // Without the environment texture the same stage draws in mode 0.
    mesh->EnvTexture = nullptr;
    BeginScene(World);
    DrawAll(mesh, 0);
    ExpectImage("mode0_without_env");
    env->Release();
    mesh->Release();
}

TEST_F(MeshDrawTest, ShaderModes)
{
    if (!Device->ShaderSupport)
        GTEST_SKIP() << "the device has no shaders";
    const uint8_t light[4] = {230, 210, 120, 255}, dark[4] = {40, 60, 140, 255};
    const uint8_t flat[4] = {128, 128, 255, 255}, bumpy[4] = {200, 128, 200, 255};
    const uint8_t illum[4] = {255, 255, 255, 255};
    WriteChecker("checker", light, dark);
    WriteChecker("checker__bump", flat, bumpy);
    WriteChecker("fx/illum_map", illum, illum);

    DMesh* plain = LoadMesh("plain", BoxAndSlab());
    DMesh* textured = LoadMesh("textured", BoxAndSlab("checker"));
    ASSERT_TRUE(plain && textured);
    plain->TangentShaders = textured->TangentShaders = true;
    BeginScene(World);
    DrawAll(plain);
    ExpectImage("mode2_shader_plain");
    BeginScene(World);
    DrawAll(textured);
    ExpectImage("mode1_shader_textured");

    // With the illumination map the stages take their bump companions.
    Device->FourTextureShaders = true;
    DMesh* bumped = LoadMesh("bumped", BoxAndSlab("checker"));
    ASSERT_NE(bumped, nullptr);
    ASSERT_NE(bumped->IllumMap, nullptr);
    const DMeshStage* box = bumped->Objects.First->Parts.First->Stages.First;
    ASSERT_NE(box->BumpTexture, nullptr);
    EXPECT_EQ(bumped->BumpTextureBytes, box->BumpTexture->Bytes);
    bumped->TangentShaders = true;
    BeginScene(World);
    DrawAll(bumped);
    ExpectImage("mode20_bump");
    bumped->RemoveBumpTextures();
    EXPECT_EQ(bumped->BumpTextureBytes, 0);
    EXPECT_EQ(box->BumpTexture, nullptr);
    plain->Release();
    textured->Release();
    bumped->Release();
    // Leave no shader bound (the device holds what is bound until something else is).
    Device->SetFVF(MeshFvf::PositionNormalTex);
}

// A material given a texture with a detail texture shows the detail's grain repeated finely over the
// texture, in the fixed-function mode and in the bump-mapped shader mode; a translucent stage shows no
// grain. Refused requests change nothing.
TEST_F(MeshDrawTest, DetailTexturesLayTheirGrainOverTheirMaterial)
{
    const uint8_t light[4] = {230, 210, 120, 255}, dark[4] = {40, 60, 140, 255};
    WriteChecker("granite", light, dark);
    WriteGrain("grain");
    DMesh* mesh = LoadMesh("rock", BoxAndSlab());
    ASSERT_NE(mesh, nullptr);
    // Opaque stages come first: material 0 is the box, 1 the translucent slab.
    DMeshStage* box = mesh->Objects.First->Parts.First->Stages.First;
    DMeshStage* slab = box->Next;
    ASSERT_NE(slab, nullptr);
    EXPECT_FALSE(mesh->LoadBumpedTexture(0, "no_such_texture", "grain"));
    EXPECT_FALSE(mesh->LoadBumpedTexture(0, "granite", "no_such_grain"));
    EXPECT_FALSE(mesh->LoadBumpedTexture(2, "granite", "grain"));
    EXPECT_FALSE(mesh->LoadBumpedTexture(-1, "granite", "grain"));
    EXPECT_EQ(box->Texture, nullptr);
    EXPECT_EQ(box->DetailTexture, nullptr);
    ASSERT_TRUE(mesh->LoadBumpedTexture(0, "granite", "grain"));
    ASSERT_TRUE(box->Texture && box->DetailTexture);
    EXPECT_STREQ(box->Texture->Name, "granite");
    EXPECT_STREQ(box->DetailTexture->Name, "grain");
    EXPECT_EQ(box->BumpTexture, nullptr) << "no bump maps without the illumination map";
    EXPECT_EQ(box->AddressU, gfx::Address::Wrap);
    EXPECT_EQ(slab->Texture, nullptr);
    EXPECT_EQ(slab->DetailTexture, nullptr);
    EXPECT_EQ(mesh->TextureBytes, box->Texture->Bytes);
    BeginScene(World);
    DrawAll(mesh);
    ExpectImage("detail_fixed");

    // Faded, the box is blended and takes no grain: it draws as it would without the detail texture.
    mesh->Opacity = 0.5f;
    BeginScene(World);
    DrawAll(mesh);
    EndFrame();
    const std::vector<uint32_t> faded = ReadPixels();
    DTexture* grain = box->DetailTexture;
    box->DetailTexture = nullptr;
    BeginScene(World);
    DrawAll(mesh);
    EndFrame();
    EXPECT_EQ(ReadPixels(), faded);
    box->DetailTexture = grain;
    mesh->Release();

    if (!Device->ShaderSupport)
        GTEST_SKIP() << "the device has no shaders";
    // With the illumination map the material takes the texture's bump companion too.
    const uint8_t flat[4] = {128, 128, 255, 255}, bumpy[4] = {200, 128, 200, 255};
    const uint8_t illum[4] = {255, 255, 255, 255};
    WriteChecker("granite__bump", flat, bumpy);
    WriteChecker("fx/illum_map", illum, illum);
    Device->FourTextureShaders = true;
    DMesh* bumped = LoadMesh("bumped_rock", BoxAndSlab());
    ASSERT_TRUE(bumped && bumped->IllumMap);
    ASSERT_TRUE(bumped->LoadBumpedTexture(0, "granite", "grain"));
    const DMeshStage* bumpedBox = bumped->Objects.First->Parts.First->Stages.First;
    ASSERT_NE(bumpedBox->BumpTexture, nullptr);
    EXPECT_STREQ(bumpedBox->BumpTexture->Name, "granite__bump");
    EXPECT_EQ(bumped->BumpTextureBytes, bumpedBox->BumpTexture->Bytes);
    bumped->TangentShaders = true;
    BeginScene(World);
    DrawAll(bumped);
    ExpectImage("detail_bump");
    bumped->Release();
    Device->SetFVF(MeshFvf::PositionNormalTex);
}

// An unlit mesh draws with the key light's diffuse and specular colours off, and puts them back.
TEST_F(MeshDrawTest, UnlitMeshesDarkenTheKeyLightWhileTheyDraw)
{
    DMesh* mesh = LoadMesh("boxslab", BoxAndSlab());
    ASSERT_NE(mesh, nullptr);
    mesh->Unlit = true;
    BeginScene(World);
    DrawAll(mesh, 0);
    EXPECT_EQ(Light->Light.Diffuse.r, 1.0f);
    EXPECT_EQ(Light->Light.Specular.g, 1.0f);
    ExpectImage("mode0_unlit");
    mesh->Release();
}

// With the glow pass the stages are drawn a second time into the application's glow target, lit by
// their emissive colour only (diffuse and ambient are off there).
TEST_F(MeshDrawTest, GlowPassDrawsIntoTheGlowTarget)
{
    ulvax::test::TestHost host;
    EnvMapTarget* glow = new EnvMapTarget;
    ASSERT_TRUE(glow->Create(Device, 64, 64, TexDisplayFormat, true));
    host.Glow = glow;
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(0.2f, 0.9f, 0.2f, 1.0f, 0.0f, 0.0f));
    b.AddBox({0, 0, 0}, {1, 1, 1});
    b.AddFrame(1, 0, "box", 1);
    msh::File f = b.Finish();
    f.Objects[0].Parts[0].Stages[0].Mat.Emissive = Vec4{0.9f, 0.0f, 0.0f, 1.0f};
    DMesh* mesh = LoadMesh("glowing", f);
    ASSERT_NE(mesh, nullptr);
    auto centreOfGlow = [&]() {
        int w = 0, h = 0;
        const std::vector<uint32_t> px = ReadPixels(glow->Surface, &w, &h);
        return px[size_t(glow->Height / 2) * w + glow->Width / 2];
    };
    for (bool on : {false, true}) {
        glow->BeginRender(true, true);  // black
        glow->EndRender();
        mesh->GlowPass = on;
        BeginScene(World);
        DrawAll(mesh, 0);
        EndFrame();
        const uint32_t centre = centreOfGlow();
        if (on) {
            EXPECT_GT(int((centre >> 16) & 0xFF), 150) << std::hex << centre;  // the emissive red
            EXPECT_LT(int((centre >> 8) & 0xFF), 40) << std::hex << centre;  // no diffuse green
        } else {
            EXPECT_EQ(centre & 0xFFFFFF, 0u) << std::hex << centre;
        }
    }
    host.Glow = nullptr;
    glow->Unref();
    mesh->Release();
}

// Levels of detail drawn by distance: the generated coarse levels draw fewer triangles.
TEST_F(MeshDrawTest, DistantObjectsDrawCoarserLevels)
{
    DMesh* mesh = LoadMesh("sphere", mshbuild::Models()[3].Build());  // the planet sphere
    ASSERT_NE(mesh, nullptr);
    mesh->GenerateLods();
    BeginScene(MatrixIdentity());
    int32_t previous = 1 << 30;
    for (float sides : {0.0f, 3.0f, 6.0f, 20.0f}) {
        const int32_t before = Device->Counters.Values[FrameCounters::Triangles];
        const DMeshPart* drawn = mesh->PickLod(mesh->Objects.First, sides * mesh->MaxSide, 1.0f, true, true, 0, 1);
        const int32_t drawnTriangles = Device->Counters.Values[FrameCounters::Triangles] - before;
        EXPECT_EQ(drawnTriangles, drawn->PrimitiveTotal);
        EXPECT_LT(drawnTriangles, previous) << sides;
        previous = drawnTriangles;
    }
    EndFrame();
    mesh->Release();
}

}  // namespace
