/*
 * Renders the scene's surroundings into the six faces of one shared cube texture. Get creates the
 * map on first use and hands the same one to later callers; Render borrows the scene's view and
 * projection, draws the scene once per face and puts everything back. The texture and depth
 * surface can be dropped and remade by CreateResource while the map object itself lives on.
 */
#include "engine/scene/env_cube_map.h"

#include "basic/app/dapplication.h"
#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "engine/scene/scene.h"

using namespace gfx;

EnvCubeMap* EnvCubeMap::Shared = nullptr;

// The face must be 0 to 5, in Direct3D's order +x, -x, +y, -y, +z, -z. Faces 2 and 3 look along
// the y axis, so they need another up vector: one parallel to the direction gives no view matrix.
void CubeFaceAxes(int face, Vec3& direction, Vec3& up)
{
    static const Vec3 directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    direction = directions[face];
    up = face == 2 ? Vec3{0, 0, -1} : face == 3 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
}

EnvCubeMap* EnvCubeMap::Get(DSpace* ds)
{
    if (!Shared) {
        if (!ds)
            return nullptr;
        auto* map = new EnvCubeMap;
        map->DS = ds;
        map->Size = 256;
        if (!map->CreateSurfaces()) {
            LogPrint("EnvCubeMap::Get: the cube map's surfaces cannot be made; drawing goes on without it");
            delete map;
            return nullptr;
        }
        Shared = map;
    }
    // Counts calls that returned the map. Free deletes it whatever this count says, so pointers
    // obtained here must not be used after Free.
    ++Shared->Users;
    return Shared;
}

void EnvCubeMap::Free()
{
    delete Shared;
    Shared = nullptr;
}

EnvCubeMap::~EnvCubeMap()
{
    ReleaseSurfaces();
    if (Shared == this)
        Shared = nullptr;
}

bool EnvCubeMap::CreateSurfaces()
{
    const auto size = uint32_t(Size);
    if (result::Failed(DS->CreateCubeTexture(size, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &Cube)) ||
        !Cube) {
        Cube = nullptr;
        return false;
    }
    if (result::Failed(DS->CreateDepthStencilSurface(size, size, DS->ZBufferFormat, 0, false, &Depth)) || !Depth) {
        Depth = nullptr;
        // The cube texture made above stays in Cube; ReleaseSurfaces frees it.
        return false;
    }
    return true;
}

void EnvCubeMap::ReleaseSurfaces()
{
    if (Depth)
        Depth->Release();
    if (Cube)
        Cube->Release();
    // Cleared so that a second release does nothing and Render returns early while there are no
    // surfaces.
    Depth = nullptr;
    Cube = nullptr;
}

void EnvCubeMap::CreateResource()
{
    ReleaseSurfaces();
    ULVAX_ASSERT(CreateSurfaces());
}

void EnvCubeMap::Render()
{
    if (!Scene || !Cube || !Depth)
        return;
    // Scene->Render works from these members, so they are saved here and restored after the last
    // face.
    const Matrix keptProjection = Scene->Projection, keptView = Scene->View;
    Scene->Projection = Projection;
    Scene->EnvMapPass = true;
    // The faces are a target of their own: no glow copy is drawn while they are rendered (the glow
    // target would hand the screen back as the target when it ends).
    bool keptOffscreen = false;
    if (TheApp) {
        keptOffscreen = TheApp->OffscreenPass;
        TheApp->OffscreenPass = true;
    }
    const Viewport viewport{0, 0, uint32_t(Size), uint32_t(Size), 0.0f, 1.0f};
    for (int face = 0; face < 6; ++face) {
        Surface* target = nullptr;
        if (result::Failed(Cube->GetCubeMapSurface(uint32_t(face), 0, &target)) || !target)
            continue;
        DS->Device->SetRenderTarget(0, target);
        DS->Device->SetDepthStencilSurface(Depth);
        // Direct3D 9 resets the viewport when the render target changes, so it is set after the
        // target.
        DS->SetViewport(&viewport);
        Vec3 direction{}, up{};
        CubeFaceAxes(face, direction, up);
        Matrix look;
        MatrixLookAt(look, {0, 0, 0}, direction, up, 0.0f);
        // Offset is applied before the face's rotation, so all six faces share one viewpoint.
        Scene->View = Offset * look;
        DS->Device->Clear(0, nullptr, ClearFlags::Target | ClearFlags::ZBuffer, 0, 1.0f, 0);
        Scene->Render();
        // GetCubeMapSurface added a reference; without this release the cube texture could not be
        // freed.
        target->Release();
    }
    if (TheApp)
        TheApp->OffscreenPass = keptOffscreen;
    Scene->EnvMapPass = false;
    Scene->Projection = keptProjection;
    Scene->View = keptView;
    // Goes back to the back buffer, not to whatever target was set on entry, so callers drawing
    // elsewhere must set their target again.
    DS->Device->SetRenderTarget(0, DS->BackBuffer);
    DS->Device->SetDepthStencilSurface(DS->ZBuffer);
    DS->SetViewport(&DS->Viewport);
}
