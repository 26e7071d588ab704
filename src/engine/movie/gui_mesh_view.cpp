/*
 * Shows one turning mesh inside a GUI component by driving a MeshView's scene with a camera of its
 * own. Render places the mesh, the eye and the projection, and Draw sets the viewport and hands
 * over to MeshView::Draw. Both must get the same clip rectangle: Render narrows the projection to
 * it and Draw narrows the viewport, so a mismatch would stretch or shift the picture.
 */
#include "engine/movie/gui_mesh_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/device/dspace.h"
#include "basic/mesh/mesh.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/scene.h"

namespace {

constexpr float DegreesToRadians = 0.017453292f;
constexpr float FieldOfView = 0.34906587f;  // 20 degrees
constexpr float NearPlane = 1.0f, FarPlane = 100000.0f;

// The view's rectangle in whole GUI units, narrowed to the clip rectangle; false when they do not meet.
bool ClippedRect(const float rect[4], const GcViewport* clip, GcViewport& out)
{
    // Fractions are cut off toward zero, so 10.9 becomes 10.
    GcViewport whole;
    whole.X = int32_t(rect[0]);
    whole.Y = int32_t(rect[1]);
    whole.Width = int32_t(rect[2]);
    whole.Height = int32_t(rect[3]);
    if (!clip) {
        out = whole;
        return true;
    }
    return IntersectViewports(out, &whole, clip);
}

}  // namespace

// The caller owns the returned view.
GcMeshView* GuiMeshView::Make(DSpace* device)
{
    auto* view = new GuiMeshView;
    if (!view->View.Init(device)) {
        delete view;
        return nullptr;
    }
    // The old GUI's views have a light of their own: a soft grey light from the front left above,
    // with much ambient light.
    view->View.LightColor = ColorF{0.4f, 0.4f, 0.4f, 1.0f};
    view->View.OwnSpecular = true;
    view->View.SpecularColor = ColorF{0.3f, 0.3f, 0.3f, 1.0f};
    view->View.Ambient = 0xFF999999;
    view->View.LightDirection = Vec3{-1.0f, -0.5f, 1.0f};
    return view;
}

bool GuiMeshView::SetMeshByName(const char* name, int32_t option)
{
    // The old model goes first, so a missing name or a failed load leaves the view empty rather
    // than showing the previous mesh.
    View.SetMesh(nullptr);
    Turn = MatrixIdentity();
    Option = option;
    // Draw mode 1 shows the mesh as lines.
    View.Wireframe = option == 1;
    if (!name || !*name || !View.DS)
        return false;
    DMesh* mesh = DMesh::Create(View.DS, name, false, nullptr);
    if (!mesh)
        return false;
    const bool shown = View.SetMesh(mesh);
    // The view holds its own reference by now, so the one from Create is given back, also when
    // SetMesh failed.
    mesh->Release();
    return shown;
}

void GuiMeshView::SetTexture(DTexture* texture)
{
    DMesh* mesh = View.Object ? View.Object->Mesh : nullptr;
    if (!mesh)
        return;
    // One entry per stage: the first takes the texture, the others none.
    size_t stages = 0;
    for (DMeshObject* o = mesh->Objects.First; o; o = o->Next)
        for (DMeshPart* p = o->Parts.First; p; p = p->Next)
            for (DMeshStage* s = p->Stages.First; s; s = s->Next)
                ++stages;
    if (stages == 0)
        return;
    std::vector<DTexture*> list(stages, nullptr);
    list[0] = texture;
    mesh->SetTextures(list.data(), nullptr, 0);
}

void GuiMeshView::Render(float dt, const GcViewport* clip)
{
    SScene* scene = View.Scene;
    SMeshObject* object = View.Object;
    if (!scene || !object || !object->Mesh)
        return;
    const DMesh* mesh = object->Mesh;
    const Vec3 centre = (mesh->BoxMin + mesh->BoxMax) * 0.5f;
    // The turn builds up in the matrix from frame to frame: a TurnRate of 90 with a dt of 0.5 adds
    // 45 degrees.
    Turn = Turn * MatrixRotationY(TurnRate * DegreesToRadians * dt);
    // The box centre is moved to the origin before the turn, so the mesh spins in place and the
    // camera can aim at the origin.
    object->Local = MatrixTranslation(-centre.x, -centre.y, -centre.z) * Turn;
    object->Dirty = true;
    scene->Update(dt);

    Vec3 dir{EyeDir[0], EyeDir[1], EyeDir[2]};
    const float length = Vec3Length(dir);
    dir = length > 0.0f ? dir * (1.0f / length) : Vec3{0.0f, 0.0f, -1.0f};
    float distance = EyeDistance;
    // EyeDistance then counts half box diagonals: a 30 by 40 by 0 box has a half diagonal of 25,
    // so 3 means 75 units.
    if (DistanceBySize)
        distance *= Vec3Length(mesh->BoxMax - mesh->BoxMin) * 0.5f;
    const Vec3 eye = dir * distance;
    scene->CameraPos = eye;
    scene->View = MatrixLookAtLH(eye, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const float aspect = Rect[3] > 0.0f ? Rect[2] / Rect[3] : 1.0f;
    scene->Projection = MatrixPerspectiveFovLH(FieldOfView, aspect, NearPlane, FarPlane);

    // Clipped, the projection is narrowed to the part of the rectangle that is seen, so the mesh
    // keeps its place and size on the screen.
    GcViewport seen;
    const int32_t w = int32_t(Rect[2]), h = int32_t(Rect[3]);
    // The size tests keep the divisions below from a zero width or height; a clip that cuts
    // nothing off needs no narrowing.
    if (clip && w > 0 && h > 0 && ClippedRect(Rect, clip, seen) && seen.Width > 0 && seen.Height > 0 &&
        (seen.Width != w || seen.Height != h)) {
        const float cw = float(seen.Width), ch = float(seen.Height);
        const float x = float(int32_t(Rect[0])), y = float(int32_t(Rect[1]));
        Matrix narrow = MatrixIdentity();
        // With a 200 wide rectangle at x 0 of which the right 100 is seen, _11 is 2 and _41 is -1:
        // the old centre lands on the left edge of the seen part, and the right edge stays at 1.
        narrow._11 = float(w) / cw;
        narrow._22 = float(h) / ch;
        narrow._41 = (float(w) + 2.0f * (x - float(seen.X)) - cw) / cw;
        // The sign is the reverse of the x term because screen y grows downward and clip space y
        // upward.
        narrow._42 = (ch - float(h) + 2.0f * (float(seen.Y) - y)) / ch;
        scene->Projection = scene->Projection * narrow;
    }
}

bool GuiMeshView::DrawViewport(const GcViewport* clip, gfx::Viewport& out) const
{
    if (!View.DS || int32_t(Rect[2]) == 0 || int32_t(Rect[3]) == 0)
        return false;
    GcViewport seen;
    // A strip less than 2 units wide or high counts as not seen.
    if (!ClippedRect(Rect, clip, seen) || seen.Width < 2 || seen.Height < 2)
        return false;
    const float sx = View.DS->ScaleX > 0.0f ? View.DS->ScaleX : 1.0f;
    const float sy = View.DS->ScaleY > 0.0f ? View.DS->ScaleY : 1.0f;
    // A negative edge is raised to 0 before the cast, since converting a negative float to an
    // unsigned integer is undefined. At a scale of 1.5 an X of 100 becomes 150.
    out.X = uint32_t(std::max(0.0f, float(seen.X) * sx));
    out.Y = uint32_t(std::max(0.0f, float(seen.Y) * sy));
    out.Width = uint32_t(float(seen.Width) * sx);
    out.Height = uint32_t(float(seen.Height) * sy);
    out.MinZ = 0.0f;
    out.MaxZ = 1.0f;
    // A small scale can still cut a side to 0: 2 units at 0.4 give 0.8, which becomes 0.
    return out.Width > 0 && out.Height > 0;
}

void GuiMeshView::Draw(const GcViewport* clip)
{
    if (!View.Object)
        return;
    gfx::Viewport vp{};
    if (!DrawViewport(clip, vp))
        return;
    View.Viewport = vp;
    View.Draw();
}
