// Queries: vertices, random surface points, facing points and the extent under a transform.
#include "basic/math/random.h"

#include <cmath>

#include "mesh_fixture.h"

namespace {

using namespace meshtest;

bool IsPlacedVertex(const DMesh& mesh, const Vec3& p)
{
    for (const DMeshFrame* f = mesh.Frames.First; f; f = f->Next) {
        if (!f->Object)
            continue;
        for (int32_t i = 0; i < mesh.VertexCount; ++i)
            if (Vec3Distance(Vec3TransformCoord(mesh.GetVertex(i), f->WorldMatrix), p) < 1e-5f)
                return true;
    }
    return false;
}

// Two boxes: object 1 at the origin, object 2 placed 10 along x by its frame; plus a dummy frame.
msh::File TwoBoxes()
{
    mshbuild::MeshBuilder b;
    for (uint16_t id = 1; id <= 2; ++id) {
        b.BeginObject(id);
        b.BeginPart(0.0f);
        b.BeginStage(mshbuild::MakeMaterial(1, 1, 1));
        b.AddBox({0, 0, 0}, {1, 1, 1});
        b.BeginStage(mshbuild::MakeMaterial(1, 0, 0));
        b.AddBox({0, 2, 0}, {0.5f, 0.5f, 0.5f});
    }
    b.AddFrame(1, 0, "dummy", 0);
    b.AddFrame(2, 0, "one", 1);
    b.AddFrame(3, 0, "two", 2);
    b.AddTrack(0, 10.0f);
    b.AddTrack(1, 0.0f);
    b.AddTrack(2, 0.0f);
    return b.Finish();
}

TEST(MeshQuery, GetVertexOutsideTheRangeIsZero)
{
    MeshPtr mesh = Load(BoxFile());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetVertex(-1), (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh->GetVertex(mesh->VertexCount), (Vec3{0, 0, 0}));
    EXPECT_NE(mesh->GetVertex(0), (Vec3{0, 0, 0}));
}

// Random points are vertices of the most detailed parts, placed by their frames; every object and
// stage is reached.
TEST(MeshQuery, RandomSurfacePointsLieOnTheMesh)
{
    MeshPtr mesh = Load(TwoBoxes());
    ASSERT_TRUE(mesh);
    SeedRandom(7);
    bool seenFar = false, seenTop = false;
    for (int i = 0; i < 300; ++i) {
        const Vec3 p = mesh->RandomSurfacePoint();
        ASSERT_TRUE(IsPlacedVertex(*mesh, p)) << p.x << " " << p.y << " " << p.z;
        seenFar = seenFar || p.x > 5;
        seenTop = seenTop || p.y > 1.25f;
    }
    EXPECT_TRUE(seenFar);
    EXPECT_TRUE(seenTop);
}

// A mesh whose frames carry no object has no surface: the zero vector, without searching forever.
TEST(MeshQuery, RandomSurfacePointWithoutObjectsIsZero)
{
    msh::File f = TwoBoxes();
    for (msh::Frame& frame : f.Frames)
        frame.ObjectId = 0;
    MeshPtr mesh = Load(f);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->RandomSurfacePoint(), (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh->RandomPointFacing(Vec3{5, 0, 0}), (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh->MaxExtent(MatrixIdentity()), 0.0f);
}

// Facing points come from the side of the mesh the asked point lies on.
TEST(MeshQuery, RandomPointFacingPicksTheNearSide)
{
    // An ellipsoid: every side has vertices whose main axis is that side's (a box's corners would all
    // count as x, which wins ties).
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(1, 1, 1));
    b.AddSphere({0, 0, 0}, {2, 1, 1}, 16, 8);
    b.AddFrame(1, 0, "egg", 1);
    MeshPtr mesh = Load(b.Finish());
    ASSERT_TRUE(mesh);
    SeedRandom(3);
    // Before the lists exist, any surface point.
    EXPECT_TRUE(IsPlacedVertex(*mesh, mesh->RandomPointFacing(Vec3{100, 0, 0})));
    mesh->BuildFacingLists();
    EXPECT_TRUE(mesh->FacingBuilt);
    int total = 0;
    for (const DMeshFacingList& list : mesh->FacingLists)
        total += list.Count;
    EXPECT_GT(total, 0);
    const struct {
        Vec3 From;
        int Axis;
        float Sign;
    } cases[] = {{{100, 0, 0}, 0, 1}, {{-100, 3, 0}, 0, -1}, {{0, 50, 0}, 1, 1}, {{0, 0, -9}, 2, -1}};
    for (const auto& c : cases) {
        for (int i = 0; i < 50; ++i) {
            const Vec3 p = mesh->RandomPointFacing(c.From);
            const float component = c.Axis == 0 ? p.x : c.Axis == 1 ? p.y : p.z;
            EXPECT_GT(component * c.Sign, 0.0f);
        }
    }
    // A second build changes nothing.
    const int32_t before = mesh->FacingLists[0].Count;
    mesh->BuildFacingLists();
    EXPECT_EQ(mesh->FacingLists[0].Count, before);
}

TEST(MeshQuery, MaxExtentUnderATransform)
{
    MeshPtr mesh = Load(TwoBoxes());
    ASSERT_TRUE(mesh);
    // The farthest vertex: the second object's small box corner at (10.5, 2.5, 0.5) or its big box
    // corner (11, 1, 1).
    const float far = std::max(Vec3Length(Vec3{10.5f, 2.5f, 0.5f}), Vec3Length(Vec3{11, 1, 1}));
    EXPECT_NEAR(mesh->MaxExtent(MatrixIdentity()), far, 1e-4f);
    EXPECT_NEAR(mesh->MaxExtent(MatrixScaling(2.0f)), 2 * far, 1e-4f);
}

}  // namespace
