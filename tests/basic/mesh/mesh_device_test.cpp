// Meshes on the drawing device: loading by name through the pack chain into the device's mesh list,
// sharing and trimming, bad files and missing textures, procedural meshes shared by name, texture
// edits, generated levels of detail and shadow volumes on device buffers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "basic/core/log.h"
#include "basic/device/dlight.h"
#include "basic/mesh/procedural_mesh.h"
#include "basic/mesh/shadow_volume.h"
#include "basic/texture/texture.h"
#include "mesh_device_fixture.h"
#include "models.h"
#include "support/test_host.h"
#include "support/test_paths.h"
#include "tex_encode.h"

namespace {

using namespace meshtest;
using mshbuild::MakeMaterial;

class MeshDeviceTest : public MeshFolderTest {
protected:
    void SetUp() override
    {
        MeshFolderTest::SetUp();
        Device->StencilShadows = true;
    }

    // A 4 x 4 texture of one colour (A8R8G8B8 with alpha when alpha < 255, else X8R8G8B8).
    void WriteTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        RgbaImage image;
        image.Width = image.Height = 4;
        for (int i = 0; i < 16; ++i)
            image.Pixels.insert(image.Pixels.end(), {r, g, b, a});
        TexFileContent content;
        AddFormat(content, image, TexFormatByName(a < 255 ? "A8R8G8B8" : "X8R8G8B8"), 0);
        WriteBytes(name + ".tex", WriteTexFile(content));
    }

    msh::File TexturedBox(const std::vector<std::string>& textures)
    {
        mshbuild::MeshBuilder b;
        b.BeginObject(1);
        b.BeginPart(0.0f);
        float x = 0;
        for (const std::string& t : textures) {
            b.BeginStage(MakeMaterial(1, 1, 1), t, 0);
            b.AddBox({x, 0, 0}, {0.5f, 0.5f, 0.5f});
            x += 2;
        }
        b.AddFrame(1, 0, "box", 1);
        return b.Finish();
    }

    // Builds and draws the shadow volume of a box for a key light.
    void CheckShadowVolume()
    {
        WriteMesh("box", BoxFile());
        DMesh* mesh = Device->FindMesh("box");
        ASSERT_NE(mesh, nullptr);
        // Without a key light there is no volume.
        EXPECT_FALSE(mesh->BuildShadowVolume(mesh->Objects.First, 10.0f));
        DLight* light = DLight::Create(Device);
        ASSERT_NE(light, nullptr);
        light->Light.Type = gfx::LightType::Directional;
        light->Light.Diffuse = gfx::ColorValue{1, 1, 1, 1};
        light->Light.Direction = gfx::Vector3f{0.3f, 0.4f, 1.0f};
        light->Apply();
        light->Enable(true);
        ASSERT_EQ(Device->KeyLight, light);
        Device->SetWorld(MatrixIdentity());
        EXPECT_TRUE(mesh->BuildShadowVolume(mesh->Objects.First, 10.0f));
        EXPECT_EQ(LastShadowVolume().TriangleCount, 12);
        // The volume's buffers belong to the device wrapper, not to a mesh of the cache.
        EXPECT_NE(Device->ShadowVolumeVertices, nullptr);
        EXPECT_NE(Device->ShadowVolumeIndices, nullptr);
        EXPECT_EQ(Device->Meshes.Count, 1);
        EXPECT_EQ(Device->Meshes.First, mesh);
        const Vec3 step = LastShadowVolume().Vertices[1] - LastShadowVolume().Vertices[0];
        EXPECT_NEAR(Vec3Length(step), 10.0f, 1e-3f);
        BeginFrame(0);
        const int32_t triangles = Device->Counters.Values[FrameCounters::Triangles];
        mesh->DrawShadowVolume();
        EXPECT_EQ(Device->Counters.Values[FrameCounters::Triangles], triangles + 12);
        EndFrame();
        delete light;
        mesh->Release();
    }
};

TEST_F(MeshDeviceTest, FoundByNameSharedAndTrimmed)
{
    WriteMesh("Box", BoxFile());
    const int32_t before = Device->Meshes.Count;
    DMesh* a = Device->FindMesh("box");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->RefCount, 1);
    EXPECT_EQ(Device->Meshes.Count, before + 1);
    EXPECT_NE(a->VertexBuf, nullptr);
    EXPECT_NE(a->IndexBuf, nullptr);
    int32_t markBytes = 0;
    for (const DMeshPart* p = a->Objects.First->Parts.First; p; p = p->Next)
        markBytes += p->MarkVertexCount * 28 + p->MarkIndexCount * 2;
    EXPECT_GT(markBytes, 0);
    EXPECT_EQ(a->GeometryBytes, a->VertexCount * 56 + a->IndexCount * 2 + markBytes);
    EXPECT_FALSE(a->Loading());
    DMesh* b = Device->FindMesh("BOX");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount, 2);
    EXPECT_EQ(static_cast<DMesh*>(Device->Meshes.Last), a);
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(a->Release(), 0);  // never below 0
    // Unreferenced meshes stay until the cache is trimmed below its budget.
    EXPECT_EQ(LookupMesh(Device, "box"), a);
    Device->MeshBudget = 0;
    Device->TrimCaches();
    EXPECT_EQ(LookupMesh(Device, "box"), nullptr);
    EXPECT_EQ(Device->Meshes.Count, before);
}

TEST_F(MeshDeviceTest, ReferencedMeshesSurviveTrimming)
{
    WriteMesh("one", BoxFile());
    WriteMesh("two", BoxFile({2, 2, 2}));
    DMesh* one = Device->FindMesh("one");
    DMesh* two = Device->FindMesh("two");
    ASSERT_TRUE(one && two);
    two->Release();
    Device->MeshBudget = 0;
    Device->TrimCaches();
    EXPECT_EQ(LookupMesh(Device, "one"), one);
    EXPECT_EQ(LookupMesh(Device, "two"), nullptr);
    // A mesh kept to its owner goes as soon as its last reference does.
    std::snprintf(one->Name, sizeof one->Name, "private");
    one->DestroyOnRelease = true;
    EXPECT_EQ(LookupMesh(Device, "one"), nullptr);
    EXPECT_EQ(one->Release(), 0);
    EXPECT_EQ(LookupMesh(Device, "private"), nullptr);
}

// A release on a mesh that holds no reference has nothing to drop: the mesh stays, even when it is
// marked to go with its last reference, and its next real reference still counts.
TEST_F(MeshDeviceTest, AReleaseWithoutAReferenceKeepsTheMesh)
{
    WriteMesh("kept", BoxFile());
    DMesh* mesh = Device->FindMesh("kept");
    ASSERT_NE(mesh, nullptr);
    std::snprintf(mesh->Name, sizeof mesh->Name, "own");
    mesh->DestroyOnRelease = true;
    mesh->RefCount = 0;  // its owner let go without a release
    EXPECT_EQ(mesh->Release(), 0);
    EXPECT_EQ(LookupMesh(Device, "own"), mesh) << "still in the cache";
    mesh->AddRef();
    EXPECT_EQ(mesh->Release(), 0);
    EXPECT_EQ(LookupMesh(Device, "own"), nullptr) << "the last real reference destroys it";
}

// Every load trims the cache: unreferenced meshes beyond the budget go, least recently used first.
TEST_F(MeshDeviceTest, LoadsKeepTheCacheWithinItsBudget)
{
    for (const char* name : {"a", "b", "c"})
        WriteMesh(name, BoxFile());
    DMesh* a = Device->FindMesh("a");
    DMesh* b = Device->FindMesh("b");
    ASSERT_TRUE(a && b);
    Device->MeshBudget = a->GeometryBytes + b->GeometryBytes;  // room for two
    a->Release();
    b->Release();
    DMesh* c = Device->FindMesh("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LookupMesh(Device, "a"), nullptr);  // the least recently used went
    EXPECT_EQ(LookupMesh(Device, "b"), b);
    EXPECT_EQ(LookupMesh(Device, "c"), c);
    c->Release();
}

// Missing and damaged files give none and leave no mesh, log indentation or texture path behind. A
// file that was found steps the loading screen even when it is refused; a missing one does not.
TEST_F(MeshDeviceTest, MissingAndDamagedFilesLeaveNothingBehind)
{
    ulvax::test::TestHost host;
    std::vector<uint8_t> bytes = Bytes(TriangleFile());
    bytes.erase(bytes.end() - 5, bytes.end());
    WriteBytes("cut.msh", bytes);
    WriteTexture("tx", 255, 0, 0);
    const int32_t count = Device->Meshes.Count;
    const int32_t indent = LogIndent;
    const std::string path = Device->TexturePath;
    EXPECT_EQ(Device->FindMesh("nowhere"), nullptr);
    EXPECT_EQ(host.Redraws, 0);
    EXPECT_EQ(Device->FindMesh("cut"), nullptr);
    EXPECT_EQ(host.Redraws, 1);
    EXPECT_EQ(Device->Meshes.Count, count);
    EXPECT_EQ(LogIndent, indent);
    EXPECT_EQ(std::string(Device->TexturePath), path);
}

// A stage texture is looked up along the texture path and then in the mesh's own folder.
TEST_F(MeshDeviceTest, StageTexturesAreFoundBesideTheMesh)
{
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/elsewhere/", Folder.c_str());
    WriteMesh("ships/ship", TexturedBox({"hull"}));
    WriteTexture("ships/hull", 0, 255, 0);
    DMesh* mesh = Device->FindMesh("ships/ship");
    ASSERT_NE(mesh, nullptr);
    const DMeshStage* s = mesh->Objects.First->Parts.First->Stages.First;
    ASSERT_NE(s->Texture, nullptr);
    EXPECT_STREQ(s->Texture->Name, "hull");
    EXPECT_EQ(s->AddressU, gfx::Address::Wrap);
    EXPECT_EQ(mesh->TextureBytes, s->Texture->Bytes);
    EXPECT_EQ(std::string(Device->TexturePath), (Folder / "elsewhere/").string());
    mesh->Release();
}

TEST_F(MeshDeviceTest, MissingStageTextureIsFatal)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    WriteMesh("bare", TexturedBox({"absent"}));
    EXPECT_EXIT(Device->FindMesh("bare"), ::testing::ExitedWithCode(3), "Missing texture 'absent'");
}

// The mesh-quality setting drops the last one or two levels of each object, never the first.
TEST_F(MeshDeviceTest, MeshDetailDropsTheFinestLevels)
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    for (float threshold : {900.0f, 300.0f, 0.0f}) {
        b.BeginPart(threshold);
        b.BeginStage(MakeMaterial(1, 1, 1));
        b.AddBox({0, 0, 0}, {1, 1, 1});
    }
    b.BeginObject(2);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddBox({0, 0, 0}, {1, 1, 1});
    b.AddFrame(1, 0, "f", 1);
    WriteMesh("levels", b.Finish());
    const struct {
        int32_t Detail;
        int32_t Parts;
        float LastThreshold;
    } cases[] = {{0, 3, 0.0f}, {1, 2, 300.0f}, {2, 1, 900.0f}};
    for (const auto& c : cases) {
        Device->MeshDetail = c.Detail;
        DMesh* mesh = DMesh::Create(Device, "levels", false, nullptr);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Objects.First->Parts.Count, c.Parts) << c.Detail;
        EXPECT_EQ(mesh->Objects.First->Parts.Last->Threshold, c.LastThreshold);
        EXPECT_EQ(mesh->Objects.Last->Parts.Count, 1);
        DMesh::Delete(mesh);
    }
}

TEST_F(MeshDeviceTest, WithoutStencilShadowsTheShadowDataIsNotKept)
{
    Device->StencilShadows = false;
    WriteMesh("box", BoxFile());
    DMesh* mesh = Device->FindMesh("box");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Objects.First->FaceCount, 0);
    mesh->Release();
}

// Procedural meshes are shared by their names; one found again after all its users released it is
// reused as it stands.
TEST_F(MeshDeviceTest, ProceduralMeshesAreSharedByName)
{
    DMesh* ring = MakeRing(Device, 1.0f, 2.0f, 3);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->RefCount, 1);
    EXPECT_NE(ring->VertexBuf, nullptr);
    EXPECT_EQ(MakeRing(Device, 1.0f, 2.0f, 3), ring);
    EXPECT_EQ(ring->RefCount, 2);
    DMesh* other = MakeRing(Device, 1.0f, 2.5f, 3);
    EXPECT_NE(other, ring);
    const int32_t bytes = ring->GeometryBytes;
    ring->Release();
    ring->Release();
    EXPECT_EQ(MakeRing(Device, 1.0f, 2.0f, 3), ring);
    EXPECT_EQ(ring->RefCount, 1);
    EXPECT_EQ(ring->GeometryBytes, bytes);  // not built a second time
    EXPECT_EQ(ring->Objects.Count, 1);
    DMesh* null = MakeNullMesh(Device);
    EXPECT_EQ(MakeNullMesh(Device), null);
    const float pi = 3.14159265f;
    DMesh* sphere = MakeSphereSect(Device, 0, 2 * pi, 1, 8, pi / 2, -pi / 2, 1, 4, 0, 1, 0, 1, true, false,
                                   MeshFvf::PositionNormalTex);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(MakeSphereSect(Device, 0, 2 * pi, 1, 8, pi / 2, -pi / 2, 1, 4, 0, 1, 0, 1, true, false,
                             MeshFvf::PositionNormalTex),
              sphere);
    EXPECT_EQ(Device->FindMesh(sphere->Name), sphere);
}

// With the illumination map, built meshes of the tangent format get unit tangents and binormals along
// the texture's directions: on a sphere, u runs with the longitude and v with the latitude.
TEST_F(MeshDeviceTest, TangentsOfBuiltMeshes)
{
    Device->FourTextureShaders = true;
    WriteTexture("fx/illum_map", 255, 255, 255);
    const float pi = 3.14159265f;
    DMesh* sphere =
        MakeSphereSect(Device, 0, 2 * pi, 1, 16, pi / 2, -pi / 2, 1, 8, 0, 1, 0, 1, true, false, MeshFvf::Tangent);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(sphere->IllumMap, nullptr);
    int checked = 0;
    for (int32_t i = 0; i < sphere->VertexCount; ++i) {
        const Vec3 p = sphere->GetVertex(i);
        if (std::fabs(p.y) > 0.9f)
            continue;  // away from the poles
        Vec3 tangent, binormal;
        std::memcpy(&tangent, sphere->Vertices + size_t(i) * 56 + 32, 12);
        std::memcpy(&binormal, sphere->Vertices + size_t(i) * 56 + 44, 12);
        EXPECT_NEAR(Vec3Length(tangent), 1.0f, 1e-4f);
        EXPECT_NEAR(Vec3Length(binormal), 1.0f, 1e-4f);
        // u grows with the longitude: along (-sin lon, 0, cos lon), at right angles to the normal.
        const Vec3 east = Vec3Normalize(Vec3{-p.z, 0, p.x});
        EXPECT_GT(Vec3Dot(tangent, east), 0.9f) << i;
        // v grows towards the south pole (latitude falling).
        EXPECT_LT(binormal.y, 0.0f) << i;
        ++checked;
    }
    EXPECT_GT(checked, 50);
    sphere->Release();
}

TEST_F(MeshDeviceTest, TextureEdits)
{
    WriteTexture("plate", 200, 200, 200);
    WriteTexture("__inscription__", 0, 0, 255);
    WriteTexture("team_red", 255, 0, 0);
    WriteTexture("team_blue", 0, 0, 255);
    WriteMesh("ship", TexturedBox({"plate", "__inscription__", "plate", "__inscription__"}));
    DMesh* mesh = Device->FindMesh("ship");
    ASSERT_NE(mesh, nullptr);
    DMeshPart* part = mesh->Objects.First->Parts.First;
    ASSERT_EQ(part->Stages.Count, 4);

    // The inscription stages are redirected to slot 0 with their specular scaled.
    part->Stages.At(1)->Material.Specular = gfx::ColorValue{1, 1, 1, 1};
    EXPECT_TRUE(mesh->SetTextureParam("__INSCRIPTION__", 0, 0.4f));
    EXPECT_EQ(part->Stages.At(1)->TextureSlot, 0);
    EXPECT_FLOAT_EQ(part->Stages.At(1)->Material.Specular.r, 0.4f);
    EXPECT_EQ(part->Stages.At(1)->AddressU, gfx::Address::Border);
    EXPECT_EQ(part->Stages.At(0)->TextureSlot, -1);
    EXPECT_FALSE(mesh->SetTextureParam("__inscription__", 5, 1.0f));  // only slots 0..4 exist

    // Team colours: every "plate" stage takes the new texture.
    DTexture* plate = part->Stages.First->Texture;
    const int32_t plateRefs = plate->RefCount;
    mesh->ReplaceTexture("plate", "team_red");
    EXPECT_STREQ(part->Stages.At(0)->Texture->Name, "team_red");
    EXPECT_STREQ(part->Stages.At(2)->Texture->Name, "team_red");
    EXPECT_EQ(plate->RefCount, plateRefs - 2);
    mesh->ReplaceTexture("team_red", "no_such_texture");  // nothing happens
    EXPECT_STREQ(part->Stages.At(0)->Texture->Name, "team_red");

    // Removing the inscription stages: the part keeps the rest; removing the only stage leaves none.
    EXPECT_FALSE(mesh->SetTextureParam("__inscription__", -1, 0.0f));  // removed, none redirected
    EXPECT_EQ(part->Stages.Count, 2);
    EXPECT_FALSE(mesh->RemoveTexture("__inscription__"));
    EXPECT_TRUE(mesh->RemoveTexture("team_red"));
    EXPECT_EQ(part->Stages.Count, 0);
    EXPECT_EQ(part->FirstTransparent, nullptr);
    mesh->Release();
}

TEST_F(MeshDeviceTest, SetTexturesTakesOneEntryPerStage)
{
    WriteTexture("a", 255, 0, 0);
    WriteTexture("b", 0, 255, 0);
    WriteMesh("pair", TexturedBox({"a", "a"}));
    DMesh* mesh = Device->FindMesh("pair");
    ASSERT_NE(mesh, nullptr);
    DTexture* b = Device->GetTexture("b");
    DTexture* textures[2] = {b, nullptr};
    mesh->SetTextures(textures, nullptr, gfx::Address::Mirror);
    const DMeshPart* part = mesh->Objects.First->Parts.First;
    EXPECT_EQ(part->Stages.First->Texture, b);
    EXPECT_EQ(part->Stages.First->AddressU, gfx::Address::Mirror);
    EXPECT_EQ(part->Stages.Last->Texture, nullptr);
    EXPECT_EQ(part->Stages.Last->AddressU, gfx::Address::Wrap);  // unchanged for an empty entry
    EXPECT_EQ(b->RefCount, 2);
    b->Release();
    mesh->Release();
}

// Every model of our data set loads by its game path ("\" separators) under the mesh folder, with
// its levels, frames, points and closed shadow geometry.
TEST_F(MeshDeviceTest, DataSetModelsLoadByGamePath)
{
    std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "%s/meshes\\", Folder.c_str());
    // The ships' name plates take the inscription texture of the generated data.
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "%s/;%s/", Folder.c_str(),
                  (ulvax::test::BinaryDir() / "generated-data" / "textures").string().c_str());
    for (const mshbuild::Model& model : mshbuild::Models()) {
        std::string relative = std::string("meshes/") + model.Path + ".msh";
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        WriteBytes(relative, Bytes(model.Build()));
    }
    for (const mshbuild::Model& model : mshbuild::Models()) {
        SCOPED_TRACE(model.Path);
        DMesh* mesh = Device->FindMesh(model.Path);
        ASSERT_NE(mesh, nullptr);
        EXPECT_GT(mesh->Objects.Count, 0);
        EXPECT_GT(mesh->Frames.Count, 0);
        EXPECT_GT(mesh->MaxSide, 0.5f);
        for (const DMeshObject* o = mesh->Objects.First; o; o = o->Next) {
            EXPECT_GT(o->FaceCount, 0);
            // Closed solids: a light from any side gives a silhouette.
            auto volume = std::make_unique<ShadowVolumeGeometry>();
            EXPECT_TRUE(BuildShadowVolumeGeometry(*o, Vec3{0.2f, -0.7f, 0.5f}, *volume));
            EXPECT_EQ(volume->VertexCount % 2, 0);
        }
        mesh->Release();
    }
    DMesh* corvette = LookupMesh(Device, "ships\\corvette");
    ASSERT_NE(corvette, nullptr);
    EXPECT_EQ(corvette->SequenceCount, 1);
    EXPECT_EQ(corvette->Objects.First->Parts.Count, 3);
    bool boosters = false, blink = false;
    for (const DMeshPoint* p = corvette->Objects.First->Points.First; p; p = p->Next) {
        boosters = boosters || p->Type == "boosters";
        blink = blink || (p->Type == "blink" && p->Text == "1");
    }
    EXPECT_TRUE(boosters && blink);
}

// The build writes the data set's meshes into the base pack; they load from it by name along the
// game's mesh path "meshes\\".
TEST_F(MeshDeviceTest, DataSetMeshesLoadFromTheBasePack)
{
    const std::filesystem::path programs = ulvax::test::BinaryDir() / "bin";
    ASSERT_TRUE(std::filesystem::exists(programs / "ulvax_00.dat")) << "the build writes the base pack";
    CloseDataPacks();
    OpenDataPacks((programs.string() + "/").c_str(), "");
    std::snprintf(Device->MeshPath, sizeof Device->MeshPath, "meshes\\");
    std::snprintf(Device->TexturePath, sizeof Device->TexturePath, "textures\\");
    for (const mshbuild::Model& model : mshbuild::Models()) {
        DMesh* mesh = Device->FindMesh(model.Path);
        EXPECT_NE(mesh, nullptr) << model.Path;
        if (mesh)
            mesh->Release();
    }
    CloseDataPacks();
    OpenDataPacks("", "");
}

TEST_F(MeshDeviceTest, GeneratedLevelsGetANewIndexBuffer)
{
    WriteMesh("corvette", mshbuild::Models()[0].Build());
    DMesh* mesh = Device->FindMesh("corvette");
    ASSERT_NE(mesh, nullptr);
    const int32_t indices = mesh->IndexCount;
    mesh->GenerateLods();
    EXPECT_GT(mesh->IndexCount, indices);
    ASSERT_NE(mesh->IndexBuf, nullptr);
    EXPECT_EQ(mesh->IndexBuf->Desc.Size, uint32_t(mesh->IndexCount) * 2);
    for (DMeshObject* o = mesh->Objects.First; o; o = o->Next)
        EXPECT_EQ(o->Parts.Count, 4);
    mesh->Release();
}

TEST_F(MeshDeviceTest, ShadowVolumeOfTheKeyLight) { CheckShadowVolume(); }
// The shared shadow buffers serve a second device wrapper too (each test makes its own).
TEST_F(MeshDeviceTest, ShadowVolumeOnAnotherDevice) { CheckShadowVolume(); }

}  // namespace
