#pragma once
// RenderPassTarget: a texture that a pass of the frame draws into instead of the back buffer, such as
// the frame's glow image. The application frame and the mesh drawer use targets through this
// interface; the scene renderer makes them (EnvMapTarget) and registers its maker, so that the
// foundation needs nothing of the layers above it.
#include <cstdint>

class DSpace;

class RenderPassTarget {
public:
    // Makes the target current: clear clears it to colour 0 (and depth and stencil too with clearAll).
    // Every BeginRender is followed by EndRender before another target is begun.
    virtual void BeginRender(bool clear, bool clearAll) = 0;
    virtual void EndRender() = 0;
    // Draws the whole target into the screen rectangle.
    virtual void Draw(float x0, float y0, float x1, float y1, uint32_t colour) = 0;
    // Blurs the target in place (radius in pixels; the taps add up to strength).
    virtual void Blur(float radius, float strength) = 0;
    // Drops a reference; the target is deleted when none is left.
    virtual void Unref() = 0;

protected:
    ~RenderPassTarget() = default;
};

// Makes a target of width x height in the display format, with its own depth surface (ownDepth) and,
// with blurrable, ready to be blurred; none when it cannot be made.
using RenderPassTargetMaker = RenderPassTarget* (*)(DSpace* ds, int32_t width, int32_t height, bool ownDepth,
                                                    bool blurrable);

// The maker of the layer that owns the render targets; none until it is registered.
void SetRenderPassTargetMaker(RenderPassTargetMaker maker);
// A new target from the registered maker; none without a maker or when it fails.
RenderPassTarget* MakeRenderPassTarget(DSpace* ds, int32_t width, int32_t height, bool ownDepth, bool blurrable);
