// Building the mesh's records from a file: stage order, points, transforms at load, bounds, derived
// sizes and sequence flags (without a device).
#include <cmath>
#include <cstring>

#include "mesh_fixture.h"

namespace {

using namespace meshtest;
using mshbuild::MakeMaterial;
using mshbuild::MeshBuilder;

std::vector<float> StageAlphas(const DMeshPart* part)
{
    std::vector<float> alphas;
    for (const DMeshStage* s = part->Stages.First; s; s = s->Next)
        alphas.push_back(s->Material.Diffuse.a);
    return alphas;
}

// Opaque stages are drawn before transparent ones and keep their file order; the first transparent
// stage marks where the transparent pass begins.
TEST(MeshLoad, OpaqueStagesPrecedeTransparentOnes)
{
    struct Case {
        std::vector<float> FileAlphas;
        std::vector<float> Order;
        int FirstTransparent;  // index in Order, -1 for none
    };
    const Case cases[] = {
        {{1.0f, 1.0f}, {1.0f, 1.0f}, -1},
        {{0.5f, 0.25f}, {0.5f, 0.25f}, 0},
        {{0.5f, 1.0f, 0.25f, 0.9f}, {1.0f, 0.5f, 0.25f, 0.9f}, 1},
        {{1.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.5f}, 2},
    };
    for (const Case& c : cases) {
        MeshBuilder b;
        b.BeginObject(1);
        b.BeginPart(0.0f);
        for (float a : c.FileAlphas) {
            b.BeginStage(MakeMaterial(1, 1, 1, a));
            b.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
        }
        b.AddFrame(1, 0, "f", 1);
        MeshPtr mesh = Load(b.Finish());
        ASSERT_TRUE(mesh);
        const DMeshPart* part = mesh->Objects.First->Parts.First;
        EXPECT_EQ(StageAlphas(part), c.Order);
        if (c.FirstTransparent < 0)
            EXPECT_EQ(part->FirstTransparent, nullptr);
        else
            EXPECT_EQ(part->FirstTransparent, part->Stages.At(c.FirstTransparent));
    }
}

TEST(MeshLoad, StageFieldsAreMapped)
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(-1.0f);
    b.BeginStage(MakeMaterial(0.5f, 0.5f, 0.5f), "", 2, 1, 0.3f);
    b.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    b.AddFrame(1, 0, "f", 1);
    msh::File f = b.Finish();
    f.Objects[0].Parts[0].Stages[0].Mat.Power = 3.0f;
    MeshPtr mesh = Load(f);
    ASSERT_TRUE(mesh);
    const DMeshObject* o = mesh->Objects.First;
    const DMeshPart* p = o->Parts.First;
    const DMeshStage* s = p->Stages.First;
    EXPECT_TRUE(o->ByDetail);  // negative threshold
    EXPECT_EQ(s->Material.Power, 20.0f);  // always 20
    EXPECT_EQ(s->Tint, (ColorF{1, 1, 1, 1}));
    EXPECT_TRUE(s->Reflective);
    EXPECT_TRUE(p->Reflective);
    EXPECT_EQ(s->Booster, 1);
    EXPECT_EQ(s->PrimitiveType, MeshPrimitive::TriangleList);
    EXPECT_EQ(s->TextureSlot, -1);
    // Without a texture the address modes and the blend stay unset.
    EXPECT_EQ(s->Blend, 0u);
    EXPECT_EQ(s->AddressU, 0u);
    EXPECT_EQ(s->PrimitiveCount, 1);
}

TEST(MeshLoad, PointTypeIsTheLeadingLetters)
{
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"blink", {"blink", ""}},
        {"blink12", {"blink", "12"}},
        {"12blink", {"", "12blink"}},
        {"slot_3", {"slot", "_3"}},
        {"", {"", ""}},
    };
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    for (const auto& c : cases)
        b.AddPoint(c.first, {{1, 2, 3}, {4, 5, 6}});
    b.AddFrame(1, 0, "f", 1);
    MeshPtr mesh = Load(b.Finish());
    ASSERT_TRUE(mesh);
    const DMeshPoint* p = mesh->Objects.First->Points.First;
    for (const auto& c : cases) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Type, c.second.first) << c.first;
        EXPECT_EQ(p->Text, c.second.second) << c.first;
        ASSERT_EQ(p->PositionCount, 2);
        EXPECT_EQ(p->Positions[1], (Vec3{4, 5, 6}));
        p = p->Next;
    }
}

// A matrix given to the load moves the positions (with the division by w) and nothing else.
TEST(MeshLoad, LoadMatrixMovesPositionsOnly)
{
    msh::File f = BoxFile();
    Matrix m = MatrixScaling(2.0f, 3.0f, 4.0f) * MatrixTranslation(10, 0, 0);
    m._44 = 2.0f;  // a w of 2 halves the result
    MeshPtr plain = Load(f);
    MeshPtr moved = Load(f, &m);
    ASSERT_TRUE(plain && moved);
    for (int32_t i = 0; i < plain->VertexCount; ++i) {
        const Vec3 p = plain->GetVertex(i);
        const Vec3 expected{(p.x * 2 + 10) / 2, p.y * 3 / 2, p.z * 4 / 2};
        const Vec3 got = moved->GetVertex(i);
        EXPECT_NEAR(got.x, expected.x, 1e-5f);
        EXPECT_NEAR(got.y, expected.y, 1e-5f);
        EXPECT_NEAR(got.z, expected.z, 1e-5f);
        EXPECT_EQ(moved->GetVertexNormal(i), plain->GetVertexNormal(i));
        EXPECT_EQ(std::memcmp(moved->Vertices + size_t(i) * 56 + 24, plain->Vertices + size_t(i) * 56 + 24, 32), 0);
    }
}

TEST(MeshLoad, BoundsAndDerivedSizes)
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(500.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddBox({0, 0, 0}, {1, 1, 1});  // 12 triangles
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddBox({0, 0, 0}, {2, 1, 1});
    b.AddBox({0, 0, 3}, {1, 1, 1});  // 24 triangles
    b.BeginObject(2);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    b.AddFrame(1, 0, "a", 1);
    b.AddFrame(2, 1, "b", 2);
    b.AddTrack(0, 0.0f);
    b.AddTrack(1, 5.0f);
    b.AddTrack(2, 0.0f);
    MeshPtr mesh = Load(b.Finish());
    ASSERT_TRUE(mesh);
    // The mesh box covers the most detailed parts placed by their frames: object 2 sits at y = 5.
    EXPECT_EQ(mesh->BoxMin, (Vec3{-2, -1, -1}));
    EXPECT_EQ(mesh->BoxMax, (Vec3{2, 5.5f, 4}));
    EXPECT_FLOAT_EQ(mesh->MaxSide, 6.5f);
    EXPECT_NEAR(mesh->CornerDistance, Vec3Length(mesh->BoxMax), 1e-4f);
    const Vec3 corner = Vec3TransformCoord(Vec3{-1, -1, -1}, mesh->BoxMatrix);
    EXPECT_NEAR(corner.x, -2, 1e-5f);
    EXPECT_NEAR(corner.y, -1, 1e-5f);
    EXPECT_NEAR(corner.z, -1, 1e-5f);
    const Vec3 back = Vec3TransformCoord(mesh->BoxMax, mesh->InvBoxMatrix);
    EXPECT_NEAR(back.x, 1, 1e-5f);
    EXPECT_NEAR(back.y, 1, 1e-5f);
    EXPECT_NEAR(back.z, 1, 1e-5f);

    const DMeshObject* first = mesh->Objects.First;
    const DMeshObject* second = first->Next;
    // Object boxes are in object space; the size ratio compares diagonals.
    EXPECT_EQ(second->BoxMin, (Vec3{-0.5f, -0.5f, -0.5f}));
    EXPECT_NEAR(first->SizeRatio, Vec3Length(Vec3{4, 2, 5}) / Vec3Length(Vec3{4, 6.5f, 5}), 1e-5f);
    EXPECT_TRUE(first->Largest);
    EXPECT_FALSE(second->Largest);
    // Detail keys: (12 / 24)^4 = 0.0625; the most detailed level has 1.
    EXPECT_EQ(first->Parts.First->PrimitiveTotal, 12);
    EXPECT_NEAR(first->Parts.First->DetailKey, 0.0625f, 1e-6f);
    EXPECT_EQ(first->Parts.Last->DetailKey, 1.0f);
}

TEST(MeshLoad, FlatMeshGetsADepthAndEmptyMeshAPointBox)
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddTriangle({0, 0, 2}, {0, 1, 2}, {1, 0, 2});
    b.AddFrame(1, 0, "f", 1);
    MeshPtr flat = Load(b.Finish());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->BoxMin.z, 2.0f);
    EXPECT_FLOAT_EQ(flat->BoxMax.z, 2.001f);
    EXPECT_TRUE(std::isfinite(flat->InvBoxMatrix._33));

    // No frame holds an object: a tiny box at the origin instead of an inverted infinite one.
    msh::File none = BoxFile();
    none.Frames[0].ObjectId = 0;
    MeshPtr empty = Load(none);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->BoxMin, (Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(empty->MaxSide, 0.001f);
    EXPECT_TRUE(std::isfinite(empty->CornerDistance));
}

// A frame's flags say which sequences move it: a key within a sequence's span (with 0.01 to spare).
TEST(MeshLoad, SequenceFlagsFollowTheKeys)
{
    MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    b.AddFrame(1, 0, "still", 1);
    b.AddTrack(0, 0.0f);
    b.AddFrame(2, 0, "moving", 0);
    b.AddTrack(4, 0.0f, {mshbuild::LinearKey(2.005f, 0.0f), mshbuild::LinearKey(3.0f, 1.0f)});
    b.AddFrame(3, 0, "scaled only", 0);
    b.AddTrack(10, 0.0f, {mshbuild::LinearKey(0.5f, 0.0f)});  // slots above 8 move nothing
    b.AddSequence("first", 0.0f, 2.0f);
    b.AddSequence("second", 2.5f, 1.0f);
    b.AddSequence("third", 3.0f, 4.0f);
    MeshPtr mesh = Load(b.Finish());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->SequenceCount, 3);
    EXPECT_EQ(mesh->Sequences[1].Length, -1.5f);
    EXPECT_STREQ(mesh->Sequences[2].Name, "third");
    const DMeshFrame* still = mesh->Frames.First;
    const DMeshFrame* moving = still->Next;
    EXPECT_FALSE(still->Animated);
    EXPECT_TRUE(moving->Animated);
    EXPECT_TRUE(moving->SequenceAnimated[0]);  // 2.005 < 2.01
    EXPECT_FALSE(moving->SequenceAnimated[1]);  // span 2.5..1.0 holds nothing
    EXPECT_TRUE(moving->SequenceAnimated[2]);
    EXPECT_FALSE(moving->Next->Animated);
}

}  // namespace
