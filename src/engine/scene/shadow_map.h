#pragma once
// SShadowMap: the shared 1024 x 1024 shadow map. A list of scene nodes is rendered into it as seen from
// a directional light, with a projection fitted to the nodes' boxes in light space; ShadowMatrix then
// maps world positions to the map's texture coordinates and depth, for the mesh shaders that look it
// up. With float shadow maps the map is an R32F texture holding the depth as colour; otherwise it is a
// depth texture behind a colour target that only serves as the target.
#include <cstdint>

#include "basic/device/ds_resource.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "platform/gfx/gfx_device.h"

class DSpace;
class DTexture;
class SObject;

class SShadowMap : public DSResource {
public:
    // The shared map, made on first use; none (and nothing kept) when its surfaces cannot be made.
    static SShadowMap* Get(DSpace* ds);
    // Deletes the shared map (at shutdown).
    static void Free();
    static SShadowMap* Shared;

    // Renders the nodes' trees into the map (nothing for no nodes).
    void Render(SObject* const* nodes, int32_t count);

    // Device reset: the surfaces are given up before it and made again (empty) after it; a failure
    // then is fatal ("CreateSurfaces()").
    void ReleaseResource() override { ReleaseSurfaces(); }
    void CreateResource() override;

    DSpace* DS = nullptr;
    int32_t Size = 0;
    DTexture* ShadowTexture = nullptr;  // the texture the shaders sample
    gfx::Texture* ColourTexture = nullptr;  // without float shadow maps: the colour target only
    Vec3 LightDir{0.0f, -1.0f, 0.0f};
    Matrix ShadowMatrix = MatrixIdentity();
    gfx::Surface* ColourSurface = nullptr;
    gfx::Surface* DepthSurface = nullptr;
    Matrix DepthRemap{};
    Matrix TexBias{};

private:
    SShadowMap() = default;
    ~SShadowMap() override;
    bool CreateSurfaces();
    void ReleaseSurfaces();
};
