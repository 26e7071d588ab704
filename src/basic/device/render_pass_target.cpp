/*
 * Forwards target creation to one registered maker function, giving null without a maker or a
 * DSpace.
 */
#include "basic/device/render_pass_target.h"

namespace {
RenderPassTargetMaker Maker = nullptr;
}

void SetRenderPassTargetMaker(RenderPassTargetMaker maker) { Maker = maker; }

RenderPassTarget* MakeRenderPassTarget(DSpace* ds, int32_t width, int32_t height, bool ownDepth, bool blurrable)
{
    return Maker && ds ? Maker(ds, width, height, ownDepth, blurrable) : nullptr;
}
