// Levels of detail: the choice by distance, detail and index, the generated coarser levels and the
// damage-mark meshes.
#include <cstring>

#include "mesh_fixture.h"

namespace {

using namespace meshtest;
using mshbuild::MakeMaterial;

// An object with parts of thresholds 1000, 300 and 0 in file order (1, 2 and 3 boxes).
msh::File ThreeLevels(bool byDetail)
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    const float thresholds[3] = {1000, 300, 0};
    for (int level = 0; level < 3; ++level) {
        b.BeginPart(byDetail ? -1.0f : thresholds[level]);
        b.BeginStage(MakeMaterial(1, 1, 1));
        for (int k = 0; k <= level; ++k)
            b.AddBox({float(3 * k), 0, 0}, {1, 1, 1});
    }
    b.AddFrame(1, 0, "f", 1);
    return b.Finish();
}

TEST(MeshLod, ChoiceByDistanceAndIndex)
{
    MeshPtr mesh = Load(ThreeLevels(false));
    ASSERT_TRUE(mesh);
    const DMeshObject* o = mesh->Objects.First;
    const DMeshPart* far = o->Parts.First;
    const DMeshPart* middle = far->Next;
    const DMeshPart* near = o->Parts.Last;
    const struct {
        float Distance;
        int32_t LodIndex;
        const DMeshPart* Expected;
    } cases[] = {
        {500, 0, middle}, {2000, 0, far},  {1000, 0, far},    {300, 0, middle}, {100, 0, near},
        {0, 0, near},     {5000, 1, near}, {5000, 2, middle}, {0, 3, far},      {0, 9, far},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DMesh::ChooseLod(o, c.Distance, 0.0f, c.LodIndex), c.Expected) << c.Distance << " " << c.LodIndex;
    EXPECT_EQ(DMesh::ChooseLod(nullptr, 0, 0, 0), nullptr);
}

// Levels chosen by detail: the first whose key reaches the asked detail; the most detailed level's
// key is always 1.
TEST(MeshLod, ChoiceByDetail)
{
    MeshPtr mesh = Load(ThreeLevels(true));
    ASSERT_TRUE(mesh);
    const DMeshObject* o = mesh->Objects.First;
    ASSERT_TRUE(o->ByDetail);
    const DMeshPart* far = o->Parts.First;
    // Keys: (12/36)^4 -> 0.05 at least, (24/36)^4 = 0.1975, 1.
    EXPECT_FLOAT_EQ(far->DetailKey, 0.05f);
    EXPECT_NEAR(far->Next->DetailKey, 0.19753f, 1e-4f);
    EXPECT_EQ(DMesh::ChooseLod(o, 0, 1.0f, 0), o->Parts.Last);
    EXPECT_EQ(DMesh::ChooseLod(o, 0, 0.1f, 0), far->Next);
    EXPECT_EQ(DMesh::ChooseLod(o, 0, 0.01f, 0), far);
    EXPECT_EQ(DMesh::ChooseLod(o, 0, 2.0f, 0), o->Parts.Last);
}

std::vector<int32_t> StageCounts(const DMeshPart* p)
{
    std::vector<int32_t> counts;
    for (const DMeshStage* s = p->Stages.First; s; s = s->Next)
        counts.push_back(s->PrimitiveCount);
    return counts;
}

// Generating levels keeps only the most detailed part and puts three thinned copies before it, with
// an even share of every stage's triangles; a stage that keeps nothing is left out.
TEST(MeshLod, GeneratedLevelsThinEachStage)
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(50.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddBox({0, 0, 0}, {1, 1, 1});
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    for (int k = 0; k < 5; ++k)
        b.AddBox({float(3 * k), 0, 0}, {1, 1, 1});  // 60 triangles
    b.BeginStage(MakeMaterial(0, 1, 0));
    for (int k = 0; k < 3; ++k)
        b.AddBox({float(3 * k), 3, 0}, {1, 1, 1});  // 36 triangles
    b.BeginStage(MakeMaterial(0, 0, 1, 0.5f), "", 0, 0, 0.5f);
    b.AddTriangle({0, 0, 5}, {0, 1, 5}, {1, 0, 5});  // 1 transparent triangle
    b.AddFrame(1, 0, "f", 1);
    MeshPtr mesh = Load(b.Finish());
    ASSERT_TRUE(mesh);
    const int32_t indicesBefore = mesh->IndexCount;
    const DMeshPart* detailed = mesh->Objects.First->Parts.Last;
    mesh->GenerateLods();
    const DMeshObject* o = mesh->Objects.First;
    ASSERT_EQ(o->Parts.Count, 4);
    EXPECT_EQ(o->Parts.Last, detailed);
    const DMeshPart* p12 = o->Parts.First;
    const DMeshPart* p45 = p12->Next;
    const DMeshPart* p2 = p45->Next;
    EXPECT_FLOAT_EQ(p2->Threshold, mesh->MaxSide * 2.0f);
    EXPECT_FLOAT_EQ(p45->Threshold, mesh->MaxSide * 4.5f);
    EXPECT_FLOAT_EQ(p12->Threshold, mesh->MaxSide * 12.0f);
    // The running share (a float sum of the fraction per triangle) carries across the stages of a
    // part: 60 x 0.15 sums to just under 9, so the first stage keeps 8 and the next one the rest.
    EXPECT_EQ(StageCounts(p2), (std::vector<int32_t>{51, 30, 1}));
    EXPECT_EQ(StageCounts(p45), (std::vector<int32_t>{30, 18}));  // half a triangle keeps nothing
    EXPECT_EQ(StageCounts(p12), (std::vector<int32_t>{8, 6}));
    EXPECT_EQ(p2->FirstTransparent, p2->Stages.Last);
    EXPECT_TRUE(p2->Reflective);
    EXPECT_EQ(p45->FirstTransparent, nullptr);
    EXPECT_EQ(p12->FirstTransparent, nullptr);
    EXPECT_FALSE(p12->Reflective);
    EXPECT_EQ(mesh->IndexCount, indicesBefore + 3 * (82 + 48 + 14));
    // Every kept triangle is one of the detailed part's, and the new ranges are inside the indices.
    for (const DMeshPart* p = o->Parts.First; p != detailed; p = p->Next) {
        EXPECT_GT(p->MarkIndexCount, 0);
        for (const DMeshStage* s = p->Stages.First; s; s = s->Next) {
            EXPECT_LE(s->StartIndex + 3 * s->PrimitiveCount, mesh->IndexCount);
            EXPECT_GE(s->StartIndex, indicesBefore);
        }
    }
    // Distances choose them: beyond 12 sides the coarsest.
    EXPECT_EQ(DMesh::ChooseLod(o, mesh->MaxSide * 13, 0, 0), p12);
    EXPECT_EQ(DMesh::ChooseLod(o, mesh->MaxSide * 3, 0, 0), p2);
    EXPECT_EQ(DMesh::ChooseLod(o, 0, 0, 0), detailed);
}

// When the copy of the first transparent stage keeps no triangle, the next transparent stage that
// keeps some takes the mark, so it is still drawn in the transparent pass.
TEST(MeshLod, TheTransparentMarkMovesOnWhenTheFirstTransparentStageKeepsNothing)
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(MakeMaterial(1, 1, 1));
    b.AddBox({0, 0, 0}, {1, 1, 1});  // 12 opaque triangles
    b.BeginStage(MakeMaterial(0, 0, 1, 0.5f), "", 0, 0, 0.5f);
    b.AddTriangle({0, 0, 5}, {0, 1, 5}, {1, 0, 5});  // the first transparent stage: 1 triangle
    b.BeginStage(MakeMaterial(0, 1, 0, 0.5f), "", 0, 0, 0.5f);
    for (int k = 0; k < 4; ++k)
        b.AddBox({float(3 * k), 3, 0}, {1, 1, 1});  // 48 transparent triangles
    b.AddFrame(1, 0, "f", 1);
    MeshPtr mesh = Load(b.Finish());
    ASSERT_TRUE(mesh);
    const DMeshPart* detailed = mesh->Objects.First->Parts.Last;
    ASSERT_EQ(detailed->FirstTransparent, detailed->Stages.First->Next);
    mesh->GenerateLods();
    const DMeshPart* p12 = mesh->Objects.First->Parts.First;
    // 12 x 0.15 keeps one opaque triangle and leaves 0.8; the single transparent triangle brings it
    // to 0.95, short of a whole one, so that stage is left out.
    ASSERT_EQ(StageCounts(p12).size(), 2u);
    EXPECT_EQ(p12->Stages.First->PrimitiveCount, 1);
    EXPECT_EQ(p12->FirstTransparent, p12->Stages.Last);
    for (const DMeshPart* p = mesh->Objects.First->Parts.First; p != detailed; p = p->Next)
        EXPECT_EQ(p->FirstTransparent, p->Stages.First->Next) << "part of threshold " << p->Threshold;
}

// The damage-mark mesh: every triangle projected along its main axis, equal vertices merged.
TEST(MeshLod, MarkMeshMergesVerticesPerProjection)
{
    MeshPtr mesh = Load(BoxFile({1, 2, 3}));
    ASSERT_TRUE(mesh);
    DMeshPart* part = mesh->Objects.First->Parts.Last;
    DMeshPart::BuildMarkMesh(part);
    // A box: 6 faces of 4 corners, each face its own projection, so 24 vertices and 36 indices.
    EXPECT_EQ(part->MarkVertexCount, 24);
    EXPECT_EQ(part->MarkIndexCount, 36);
    for (int32_t i = 0; i < part->MarkIndexCount; ++i)
        EXPECT_LT(part->MarkIndices[i], part->MarkVertexCount);
    // The face at +z projects along z: u = x + 0.5, v = 0.5 - y.
    bool found = false;
    for (int32_t i = 0; i < part->MarkVertexCount; ++i) {
        const Vec3 p = part->MarkPosition(i);
        float uv[2];
        std::memcpy(uv, part->MarkVertices + size_t(i) * 28 + 20, 8);
        if (p == Vec3{1, 2, 3} && uv[0] == 1.5f && uv[1] == -1.5f)
            found = true;
    }
    EXPECT_TRUE(found);
    // Rebuilding gives the same counts (the old arrays are freed first).
    DMeshPart::BuildMarkMesh(part);
    EXPECT_EQ(part->MarkVertexCount, 24);
}

}  // namespace
