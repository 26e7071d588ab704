#include "engine/movie/mesh_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "basic/core/log.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_clip.h"
#include "basic/mesh/mesh.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/scene.h"

namespace {

// The node kind of the model (a plain mesh object).
constexpr int32_t ModelKind = 10;
constexpr float MeshDegreesToRadians = 0.017453292f;
// The light every mesh view draws with, and the number of views that hold it.
DLight* SharedLight = nullptr;
int32_t SharedLightUsers = 0;

}  // namespace

bool MeshView::Init(DSpace* ds)
{
    Free();
    if (!ds)
        return false;
    if (!SharedLight) {
        SharedLight = DLight::Create(ds);
        if (!SharedLight) {
            LogPrint("MeshView::Init: no light slot is free");
            return false;
        }
        SharedLight->Light.Type = gfx::LightType::Directional;
    }
    ++SharedLightUsers;
    HoldsLight = true;
    DS = ds;
    Scene = new SScene;
    Scene->Create(nullptr, ds, false);
    return true;
}

bool MeshView::SetMesh(DMesh* mesh)
{
    if (!Scene)
        return false;
    if (Object) {
        delete Object;
        Object = nullptr;
    }
    if (!mesh)
        return true;
    auto* object = new SMeshObject;
    if (!object->Init(Scene, mesh, nullptr, ModelKind) || !object->Prepare()) {
        delete object;
        return false;
    }
    // The model is seen alone and small: always its full detail.
    object->KeepDetail = true;
    Object = object;
    return true;
}

void MeshView::Render(float dt)
{
    if (!Scene || !Object || !Object->Mesh)
        return;
    Angle += TurnRate * dt;
    if (Angle >= 360.0f)
        Angle -= 360.0f * float(int32_t(Angle / 360.0f));
    const DMesh* mesh = Object->Mesh;
    const Vec3 centre = (mesh->BoxMin + mesh->BoxMax) * 0.5f;
    // The model turns about the centre of its box, which stays at the origin.
    Object->Local = MatrixTranslation(-centre.x, -centre.y, -centre.z) * MatrixRotationY(Angle * MeshDegreesToRadians);
    Object->Dirty = true;
    Scene->Update(dt);
    const float d = CameraDistance > 0.0f ? CameraDistance : 1.0f;
    // The camera sees the unturned model from its front left quarter, from above by Tilt.
    const float yaw = -2.3561945f;
    const Vec3 eye{d * std::sin(yaw) * std::cos(Tilt), d * std::sin(Tilt), -d * std::cos(yaw) * std::cos(Tilt)};
    Scene->CameraPos = eye;
    Scene->View = MatrixLookAtLH(eye, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const float aspect = float(std::max(Viewport.Width, 1u)) / float(std::max(Viewport.Height, 1u));
    Scene->Projection = MatrixPerspectiveFovLH(0.7853982f, aspect, d * 0.05f, d * 4.0f);
}

void MeshView::Draw()
{
    if (!DS || !Scene || !Object || !SharedLight)
        return;
    gfx::Viewport saved{};
    DS->GetViewport(&saved);
    gfx::Viewport vp = Viewport;
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    ClipRectToScreen(vp, *DS);
    DS->SetViewport(&vp);
    // The depth clear covers the viewport only: the model is hidden by nothing outside its rectangle.
    DS->ClearZBuffer();

    std::vector<DLight*> others;
    for (DLight* l = DS->EnabledLights.First; l; l = l->Next)
        if (l != SharedLight)
            others.push_back(l);
    for (DLight* l : others)
        l->Enable(false);
    // The light shared by every view takes this view's colours and direction.
    const float b = std::max(Brightness, 0.0f);
    const ColorF& specular = OwnSpecular ? SpecularColor : LightColor;
    SharedLight->Light.Diffuse = gfx::ColorValue{LightColor.r * b, LightColor.g * b, LightColor.b * b, 1.0f};
    SharedLight->Light.Specular = gfx::ColorValue{specular.r * b, specular.g * b, specular.b * b, 1.0f};
    const Vec3 d = Vec3Length(LightDirection) > 0.0f ? Vec3Normalize(LightDirection) : Vec3{0.0f, 0.0f, 1.0f};
    SharedLight->Light.Direction = gfx::Vector3f{d.x, d.y, d.z};
    SharedLight->Apply();
    SharedLight->Enable(!Wireframe);
    uint32_t ambient = 0;
    DS->GetRenderState(gfx::RenderState::Ambient, &ambient);
    DS->SetRenderState(gfx::RenderState::Ambient, Ambient);
    Object->Lighting = Object->CullCCW = Object->Texturing = !Wireframe;
    if (Wireframe)
        DS->SetRenderState(gfx::RenderState::FillMode, gfx::Fill::Wireframe);

    Scene->Render();

    // The mesh may be drawn elsewhere too (the cache shares it): it leaves with its textures on.
    if (Object->Mesh)
        Object->Mesh->Untextured = false;
    if (Wireframe)
        DS->SetRenderState(gfx::RenderState::FillMode, gfx::Fill::Solid);
    DS->SetRenderState(gfx::RenderState::Ambient, ambient);
    SharedLight->Enable(false);
    for (DLight* l : others)
        l->Enable(true);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(gfx::RenderState::Lighting, 0);
    DS->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
    DS->SetViewport(&saved);
}

void MeshView::Free()
{
    // The scene deletes its nodes, the model among them.
    delete Scene;
    Scene = nullptr;
    Object = nullptr;
    if (HoldsLight) {
        HoldsLight = false;
        if (--SharedLightUsers == 0) {
            delete SharedLight;
            SharedLight = nullptr;
        }
    }
    DS = nullptr;
}
