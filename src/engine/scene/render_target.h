#pragma once
// EnvMapTarget: a texture that the program renders into. A device resource holding a render-target
// texture with its level-0 surface, an optional depth surface (its own, or shared with another
// target) and, made on first need, a second texture of the same size for a separable Gaussian blur.
// Rendering into it swaps the device wrapper's back buffer, depth surface, viewport and layout scale
// for the target's, so every drawing operation, the two-dimensional ones included, works unchanged
// inside the target. Its textures live in the default pool: a device reset releases them and makes
// them again empty; the user renders them again.
#include <cstdint>
#include <vector>

#include "basic/device/ds_resource.h"
#include "basic/device/render_pass_target.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "platform/gfx/gfx_device.h"

class DSpace;
class DTexture;
class DDynVertexBuffer;

class EnvMapTarget : public DSResource, public RenderPassTarget {
public:
    EnvMapTarget() = default;

    // Stores the values, takes one reference on the target itself (and on a shared depth target, whose
    // depth surface is then used instead of an own one) and makes the surfaces. False when a surface
    // cannot be made; the caller then drops the target (Unref).
    bool Create(DSpace* ds, int32_t width, int32_t height, int32_t pixelFormat, bool ownDepth,
                EnvMapTarget* sharedDepth = nullptr);
    // Makes the texture, its surface and the depth surface.
    bool CreateTexture();
    // Releases the depth, blur and target surfaces and frees both textures.
    void ReleaseSurfaces();
    // Makes the blur texture and its surface once; false (and the texture dropped) when that fails.
    bool EnsureTexture();
    // Makes the target current: clear clears it to colour 0 (and depth 1.0 and stencil 0 when clearAll
    // and it has a depth surface). Every BeginRender must be followed by EndRender before another
    // target is begun.
    void BeginRender(bool clear, bool clearAll) override;
    void EndRender() override;
    // Draws the whole target into the screen rectangle; point filtering when the rectangle has the
    // target's own size, else linear.
    void Draw(float x0, float y0, float x1, float y1, uint32_t colour) override;
    // Blurs the texture in place with a separable Gaussian of the radius (in pixels); the taps add up to
    // strength. Nothing happens for a radius of 1 or less, or when the blur texture cannot be made.
    void Blur(float radius, float strength) override;
    // Drops a reference; the target is deleted when none is left.
    void Unref() override;

    // Device reset: give up the surfaces before it, make them again after it (a failure then is a
    // fatal assertion "CreateSurfaces()").
    void ReleaseResource() override { ReleaseSurfaces(); }
    void CreateResource() override;

    DSpace* DS = nullptr;
    int32_t Width = 0, Height = 0;
    DTexture* Texture = nullptr;
    gfx::Surface* Surface = nullptr;
    DTexture* BlurTexture = nullptr;
    gfx::Surface* BlurSurface = nullptr;
    gfx::Surface* Depth = nullptr;
    int32_t RefCount = 0;
    int32_t PixelFormat = 0;
    bool OwnDepth = false;
    EnvMapTarget* SharedDepth = nullptr;
    DDynVertexBuffer* QuadBuffer = nullptr;

    // The device wrapper's state while rendering into the target.
    int32_t SavedWidth = 0, SavedHeight = 0;
    float SavedScaleX = 0, SavedScaleY = 0;
    gfx::Viewport SavedViewport{};
    gfx::Surface* SavedBackBuffer = nullptr;
    gfx::Surface* SavedZBuffer = nullptr;
    bool SavedOffscreenPass = false;

    // The blur's tap weights of the last Blur: count and values.
    int32_t BlurTaps = 0;
    std::vector<float> BlurWeights;

protected:
    ~EnvMapTarget() override;
};

// The matrix that maps the box [min, max] onto the cube [-1, 1]^3.
void FitProjection(Matrix& out, const Vec3& min, const Vec3& max);

// The blur's tap weights: as many taps as the radius rounded up to a multiple of `multiple` (8 on the
// full path, 4 on the reduced one); none for a radius of 1 or less, or one of MaxBlurRadius or more (no
// picture is that wide).
inline constexpr float MaxBlurRadius = 65536.0f;
std::vector<float> ComputeBlurWeights(float radius, float strength, int32_t multiple = 8);

// The render-pass target maker of the application's glow pass (SetRenderPassTargetMaker): a target in
// the display format with its own depth surface or none, made ready to be blurred when asked; none
// (and nothing left behind) when a surface cannot be made.
RenderPassTarget* MakeEnvMapTarget(DSpace* ds, int32_t width, int32_t height, bool ownDepth, bool blurrable);
