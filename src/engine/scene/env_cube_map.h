#pragma once
// EnvCubeMap: the shared 256-pixel environment cube map. A scene is rendered into its six faces from
// one point (the translation in Offset) for the reflections of mesh objects.
#include <cstdint>

#include "basic/device/ds_resource.h"
#include "basic/math/matrix.h"
#include "platform/gfx/gfx_device.h"

class DSpace;
class SScene;

class EnvCubeMap : public DSResource {
public:
    // The shared cube map, made on first use; none (and nothing kept) when its texture or depth
    // surface cannot be made. Every call counts one more user.
    static EnvCubeMap* Get(DSpace* ds);
    // Deletes the shared cube map (at shutdown).
    static void Free();
    static EnvCubeMap* Shared;

    // Renders Scene into the six faces (+x, -x, +y, -y, +z, -z), keeping the scene's camera.
    void Render();

    // Device reset: the surfaces are given up before it and made again (empty) after it; a failure
    // then is fatal ("CreateSurfaces()").
    void ReleaseResource() override { ReleaseSurfaces(); }
    void CreateResource() override;

    DSpace* DS = nullptr;
    SScene* Scene = nullptr;
    int32_t Users = 0;
    int32_t Size = 0;
    gfx::CubeTexture* Cube = nullptr;
    Matrix Projection = MatrixIdentity();
    Matrix Offset = MatrixIdentity();
    gfx::Surface* Depth = nullptr;

private:
    EnvCubeMap() = default;
    ~EnvCubeMap() override;
    bool CreateSurfaces();
    void ReleaseSurfaces();
};

// The direction and the up vector of face i (0..5: +x, -x, +y, -y, +z, -z) of a cube map.
void CubeFaceAxes(int face, Vec3& direction, Vec3& up);
