// Frame transforms: tracks, pivot, rest rotation, scale and the hierarchy.
#include <cmath>

#include "mesh_fixture.h"

namespace {

using namespace meshtest;
using mshbuild::LinearKey;

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

MeshPtr LoadFrames(const std::function<void(mshbuild::MeshBuilder&)>& frames)
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(1, 1, 1));
    b.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    frames(b);
    return Load(b.Finish());
}

TEST(MeshFrame, WithoutAPositionTrackTheTransformIsTheIdentity)
{
    MeshPtr mesh = LoadFrames([](mshbuild::MeshBuilder& b) {
        b.AddFrame(1, 0, "f", 1, {1, 2, 3}, {0.5f, 0.5f, 0.5f});
        b.AddTrack(3, 1.0f);
        b.AddTrack(6, 3.0f);
        b.AddTrack(7, 3.0f);
        b.AddTrack(8, 3.0f);
    });
    ASSERT_TRUE(mesh);
    bool scaled = true;
    EXPECT_EQ(DMeshFrame::GetMatrix(mesh->Frames.First, 0.0f, scaled), MatrixIdentity());
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(MatrixIsIdentity(mesh->Frames.First->WorldMatrix));
}

// The pivot lands on the tracked position whatever the rotation and scale; offsets from the pivot
// are scaled, then turned by the track's angles after the rest angles.
TEST(MeshFrame, PivotRotationScaleAndPosition)
{
    const Vec3 pivot{1, 2, 3}, position{4, 5, 6};
    MeshPtr mesh = LoadFrames([&](mshbuild::MeshBuilder& b) {
        b.AddFrame(1, 0, "f", 1, pivot, {0.3f, 0.2f, 0.1f});
        b.AddTrack(0, position.x);
        b.AddTrack(1, position.y);
        b.AddTrack(2, position.z);
        b.AddTrack(3, 0.5f);
        b.AddTrack(4, 0.25f);
        b.AddTrack(5, 0.125f);
        b.AddTrack(6, 2.0f);
        b.AddTrack(7, 2.0f);
        b.AddTrack(8, 2.0f);
    });
    ASSERT_TRUE(mesh);
    const DMeshFrame* f = mesh->Frames.First;
    EXPECT_TRUE(f->Scaled);
    ExpectNear(Vec3TransformCoord(pivot, f->LocalMatrix), position);
    const Vec3 offset{0.5f, -0.25f, 1.0f};
    Matrix rest, turn;
    MatrixFromPosAngles(rest, Vec3{0, 0, 0}, Vec3{-0.2f, 0.3f, -0.1f});
    MatrixFromPosAngles(turn, Vec3{0, 0, 0}, Vec3{-0.25f, 0.5f, -0.125f});
    const Vec3 expected = position + Vec3TransformNormal(Vec3TransformNormal(offset * 2.0f, turn), rest);
    ExpectNear(Vec3TransformCoord(pivot + offset, f->LocalMatrix), expected);
    EXPECT_EQ(f->WorldMatrix, f->LocalMatrix);
}

TEST(MeshFrame, UnitScaleIsNotScaled)
{
    MeshPtr mesh = LoadFrames([](mshbuild::MeshBuilder& b) {
        b.AddFrame(1, 0, "f", 1);
        b.AddTrack(0, 0.0f);
        b.AddTrack(6, 1.0f);
        b.AddTrack(7, 1.0f);
        b.AddTrack(8, 1.0f);
    });
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->Frames.First->Scaled);
}

// Keyed tracks are evaluated at the asked time; the stored matrices are those at time 0, and a
// child's world matrix is its local matrix followed by its parent's world matrix.
TEST(MeshFrame, KeyedTracksAndTheHierarchy)
{
    MeshPtr mesh = LoadFrames([](mshbuild::MeshBuilder& b) {
        b.AddFrame(1, 0, "parent", 0);
        b.AddTrack(0, 0.0f, {LinearKey(0.0f, 10.0f), LinearKey(2.0f, 20.0f)});
        b.AddTrack(1, 0.0f);
        b.AddTrack(2, 0.0f);
        b.AddTrack(3, 0.0f, {LinearKey(0.0f, 0.0f), LinearKey(1.0f, 1.5707964f)});
        b.AddFrame(2, 1, "child", 1);
        b.AddTrack(0, 0.0f);
        b.AddTrack(1, 0.0f);
        b.AddTrack(2, 5.0f);
    });
    ASSERT_TRUE(mesh);
    const DMeshFrame* parent = mesh->Frames.First;
    const DMeshFrame* child = parent->Next;
    ASSERT_EQ(child->Parent, parent);
    ASSERT_EQ(child->Object, mesh->Objects.First);
    bool scaled = false;
    ExpectNear(Vec3TransformCoord(Vec3{0, 0, 0}, DMeshFrame::GetMatrix(parent, 1.0f, scaled)), Vec3{15, 0, 0});
    // At time 0 the parent sits at x = 10 unturned; the child 5 ahead of it.
    ExpectNear(Vec3TransformCoord(Vec3{0, 0, 0}, child->WorldMatrix), Vec3{10, 0, 5});
    // At time 1 the parent is turned a quarter about y: the child's offset along z turns onto an axis
    // in the xz plane, 5 away from the parent's position.
    const Matrix world = DMeshFrame::GetMatrix(child, 1.0f, scaled) * DMeshFrame::GetMatrix(parent, 1.0f, scaled);
    const Vec3 p = Vec3TransformCoord(Vec3{0, 0, 0}, world);
    EXPECT_NEAR(Vec3Length(p - Vec3{15, 0, 0}), 5.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(p.x - 15.0f), 5.0f, 1e-4f);
}

}  // namespace
