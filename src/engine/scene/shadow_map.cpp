#include "engine/scene/shadow_map.h"

#include <cfloat>
#include <cmath>

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "engine/scene/render_target.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_volume.h"

using namespace gfx;

SShadowMap* SShadowMap::Shared = nullptr;

SShadowMap* SShadowMap::Get(DSpace* ds)
{
    if (Shared)
        return Shared;
    if (!ds)
        return nullptr;
    auto* map = new SShadowMap;
    map->DS = ds;
    map->Size = 1024;
    map->DepthRemap = MatrixScaling(1.0f, 1.0f, 0.5f) * MatrixTranslation(0.0f, 0.0f, 0.5f);
    const float half = 0.5f + 0.5f / float(map->Size);
    map->TexBias = MatrixIdentity();
    map->TexBias._11 = 0.5f;
    map->TexBias._22 = -0.5f;
    map->TexBias._41 = half;
    map->TexBias._42 = half;
    map->TexBias._43 = -0.005f;
    if (!map->CreateSurfaces()) {
        LogPrint("SShadowMap::Get: the shadow map's surfaces cannot be made; drawing goes on without shadows");
        delete map;
        return nullptr;
    }
    Shared = map;
    return map;
}

void SShadowMap::Free()
{
    delete Shared;
    Shared = nullptr;
}

SShadowMap::~SShadowMap()
{
    ReleaseSurfaces();
    if (Shared == this)
        Shared = nullptr;
}

bool SShadowMap::CreateSurfaces()
{
    const auto size = uint32_t(Size);
    Texture* shadow = nullptr;
    if (DS->FloatShadowMaps) {
        if (result::Failed(
                DS->CreateTexture(size, size, 1, Usage::RenderTarget, Format::R32F, Pool::Default, &shadow)) ||
            !shadow)
            return false;
        if (result::Failed(shadow->GetSurfaceLevel(0, &ColourSurface)) ||
            result::Failed(DS->CreateDepthStencilSurface(size, size, Format::D16, 0, true, &DepthSurface))) {
            shadow->Release();
            return false;
        }
    } else {
        if (result::Failed(
                DS->CreateTexture(size, size, 1, Usage::DepthStencil, Format::D24S8, Pool::Default, &shadow)) ||
            !shadow)
            return false;
        if (result::Failed(DS->CreateTexture(size, size, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default,
                                             &ColourTexture)) ||
            !ColourTexture || result::Failed(ColourTexture->GetSurfaceLevel(0, &ColourSurface)) ||
            result::Failed(shadow->GetSurfaceLevel(0, &DepthSurface))) {
            shadow->Release();
            return false;
        }
    }
    // The texture the mesh shaders sample: a texture object of the device wrapper (made blank and
    // 1 x 1, then given the map's device texture) that the map owns and deletes itself.
    ShadowTexture = DTexture::CreateBlank(DS, 1, 1, TexDisplayFormat, Pool::Default, 0, false);
    if (!ShadowTexture) {
        shadow->Release();
        return false;
    }
    ShadowTexture->Texture->Release();
    ShadowTexture->Texture = shadow;
    ShadowTexture->Width = ShadowTexture->TexWidth = Size;
    ShadowTexture->Height = ShadowTexture->TexHeight = Size;
    return true;
}

void SShadowMap::ReleaseSurfaces()
{
    if (ColourSurface)
        ColourSurface->Release();
    if (DepthSurface)
        DepthSurface->Release();
    if (ColourTexture)
        ColourTexture->Release();
    delete ShadowTexture;
    ColourSurface = DepthSurface = nullptr;
    ColourTexture = nullptr;
    ShadowTexture = nullptr;
}

void SShadowMap::CreateResource()
{
    ReleaseSurfaces();
    ULVAX_ASSERT(CreateSurfaces());
}

void SShadowMap::Render(SObject* const* nodes, int32_t count)
{
    if (count <= 0 || !nodes || !ColourSurface || !DepthSurface)
        return;
    const Matrix keptView = DS->View, keptProjection = DS->Projection;
    DS->Device->SetRenderTarget(0, ColourSurface);
    DS->Device->SetDepthStencilSurface(DepthSurface);
    const Viewport viewport{0, 0, uint32_t(Size), uint32_t(Size), 0.0f, 1.0f};
    DS->SetViewport(&viewport);
    if (DS->FloatShadowMaps)
        DS->Device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0xFFFFFFFFu, 1.0f, 0);
    else
        DS->Device->Clear(0, nullptr, ClearFlags::ZBuffer, 0, 1.0f, 0);

    // A light along the up axis (the default one, straight down) would give a view without sideways
    // axes that puts every node on one point of the map: such a light looks with +z as its up.
    const bool vertical =
        std::fabs(LightDir.x) < 1e-4f * std::fabs(LightDir.y) && std::fabs(LightDir.z) < 1e-4f * std::fabs(LightDir.y);
    Matrix view;
    MatrixLookAt(view, {0, 0, 0}, LightDir, vertical ? Vec3{0, 0, 1} : Vec3{0, 1, 0}, 0.0f);
    DS->SetView(view);

    // The light-space box of all the nodes' cubes. A box node's cube is its box (a ship's hull): its
    // bare world matrix would fit the map to a cube of one unit round the node's origin, and the map
    // would cut off every shadow beyond it.
    Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int32_t n = 0; n < count; ++n) {
        auto* volume = dynamic_cast<SVolume*>(nodes[n]);
        const bool boxed = volume && volume->BoxMax.x > volume->BoxMin.x && volume->BoxMax.y > volume->BoxMin.y &&
                           volume->BoxMax.z > volume->BoxMin.z;
        const Matrix m = (boxed ? volume->GetWorldMatrix() : nodes[n]->World) * view;
        for (int i = 0; i < 8; ++i) {
            Vec3 p{};
            VecDirection(p, {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f}, m);
            lo = Vec3Min(lo, p);
            hi = Vec3Max(hi, p);
        }
    }
    // A box flat in one direction would make the fitted projection divide by zero.
    auto widen = [](float& a, float& b) {
        if (!(b - a > 1e-6f)) {
            a -= 0.5f;
            b += 0.5f;
        }
    };
    widen(lo.x, hi.x);
    widen(lo.y, hi.y);
    widen(lo.z, hi.z);
    Matrix fit;
    FitProjection(fit, lo, hi);
    DS->SetProjection(fit * DepthRemap);
    ShadowMatrix = DS->GetViewProj() * TexBias;

    if (DS->FloatShadowMaps)
        DS->UseVertexShader(18);
    DS->DisableStage(0);
    // The float map keeps the depth as colour (the depth shader writes it), so its colour writes stay
    // on; the depth-texture path only needs the depth.
    DS->SetColorWrite(DS->FloatShadowMaps);
    DS->SetZBuffer(true, true);
    SScene* scene = nodes[0]->Scene;
    if (scene)
        scene->TexturePass = true;
    for (int32_t n = 0; n < count; ++n)
        nodes[n]->RenderTree();
    if (scene)
        scene->TexturePass = false;
    DS->SetColorWrite(true);
    DS->SetZBuffer(false, false);

    DS->Device->SetRenderTarget(0, DS->BackBuffer);
    DS->Device->SetDepthStencilSurface(DS->ZBuffer);
    DS->SetViewport(&DS->Viewport);
    DS->SetProjection(keptProjection);
    DS->SetView(keptView);
}
