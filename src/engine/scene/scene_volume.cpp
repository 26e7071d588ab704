/*
 * Turns a box given in a node's own frame into what drawing needs each frame: distance, apparent
 * size, visibility and the choice of point drawing. Prepare derives the box matrices from the
 * corners, Update marks the world caches stale when the transform changed, and PreRender reads
 * them through getters that compute on demand. An attached node copies its parent's results
 * instead, so the parent's PreRender has to run first.
 */
#include "engine/scene/scene_volume.h"

#include "basic/device/dspace.h"
#include "engine/scene/scene.h"

namespace {

// The corners of the cube [-1, 1]^3 in the order the box code walks them.
Vec3 CubeCorner(int i) { return {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f}; }

}  // namespace

bool SVolume::Prepare()
{
    MatrixFromBox(BoxMatrix, BoxMin, BoxMax);
    InvBoxMatrix = MatrixInverse(BoxMatrix);
    Vec3 corner{};
    VecDirection(corner, {1.0f, 1.0f, 1.0f}, BoxMatrix);
    // For a box from (-1, -2, -2) to (1, 2, 2) this is sqrt(1 + 4 + 4) = 3.
    Radius = Vec3Length(corner);
    return true;
}

void SVolume::Update(float dt)
{
    UpdateTransform(dt);
    if (Changed)
        InvWorldValid = BoxWorldValid = WorldToBoxValid = false;
}

void SVolume::PreRender()
{
    if (InheritAlpha)
        Alpha = Parent ? Parent->Alpha : 1.0f;
    if (Attached) {
        if (Parent) {
            Distance = Parent->Distance;
            ApparentSize = Parent->ApparentSize * SizeFactor;
            Visible = Parent->Enabled && Parent->Visible;
            DrawAsPoint = Parent->DrawAsPoint;
        } else {
            Visible = true;
        }
        return;
    }
    Distance = Vec3Length(WorldPos - Scene->CameraPos);
    if (Distance > 0.0f) {
        // This call also refreshes BoxCentre, which the size formula below subtracts.
        const Matrix& boxWorld = GetWorldMatrix();
        Vec3 corner{};
        VecDirection(corner, {1.0f, 1.0f, 1.0f}, boxWorld);
        ApparentSize = Vec3Length(corner - BoxCentre) * SizeFactor / Distance;
    } else {
        ApparentSize = SizeFactor;
    }
    if (Alpha > 0.0f) {
        // A copy, because the camera-relative case overwrites the translation and the cached
        // matrix must keep its own.
        Matrix m = GetWorldMatrix();
        if (CameraRelative) {
            m._41 = Scene->CameraPos.x;
            m._42 = Scene->CameraPos.y;
            m._43 = Scene->CameraPos.z;
        }
        Visible = Scene->TestBox(m, ScreenMin, ScreenMax);
    } else {
        Visible = false;
    }
    if (Visible) {
        const float w = ScreenMax.x - ScreenMin.x;
        const float h = ScreenMax.y - ScreenMin.y;
        ScreenSize = w > h ? w : h;
        DrawAsPoint = ScreenSize < 2.0f;
    }
    ++DS->Counters.Values[FrameCounters::SceneNodes];
}

// A new box starts as zeros, so it takes in the origin unless the corners are set first.
void SVolume::Enclose(const Vec3& point)
{
    BoxMin = Vec3Min(BoxMin, point);
    BoxMax = Vec3Max(BoxMax, point);
}

void SVolume::FitFrustum(const Matrix& matrix)
{
    for (int i = 0; i < 8; ++i) {
        Vec3 p{};
        VecDirection(p, CubeCorner(i), matrix);
        Enclose(p);
    }
}

const Matrix& SVolume::GetInvLocalMatrix()
{
    if (!InvWorldValid) {
        InvWorld = MatrixInverse(World);
        InvWorldValid = true;
    }
    return InvWorld;
}

const Matrix& SVolume::GetWorldMatrix()
{
    if (!BoxWorldValid) {
        BoxWorld = BoxMatrix * World;
        BoxCentre = {BoxWorld._41, BoxWorld._42, BoxWorld._43};
        BoxWorldValid = true;
    }
    return BoxWorld;
}

const Matrix& SVolume::GetInvWorldMatrix()
{
    if (!WorldToBoxValid) {
        // Inverting a product reverses its order: BoxMatrix * World is undone by World's inverse,
        // then the box's.
        WorldToBox = GetInvLocalMatrix() * InvBoxMatrix;
        WorldToBoxValid = true;
    }
    return WorldToBox;
}

const Vec3& SVolume::GetWorldPos()
{
    GetWorldMatrix();
    return BoxCentre;
}
