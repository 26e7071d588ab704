/*
 * Records the reduced path and points two global hooks, for making flare read-backs and drawing
 * mesh parts, at this folder's functions.
 */
#include "d3d8/reduced_path.h"

#include "basic/core/render_path.h"
#include "basic/mesh/mesh.h"
#include "d3d8/flare_readback.h"
#include "d3d8/mesh_passes.h"

namespace {

FlareReadBack* MakePixelReadBack(DFlareSet* set) { return new FlarePixelReadBack(set); }

}  // namespace

void InstallReducedRenderPath()
{
    SetRenderPath(RenderPath::Reduced);
    MakeFlareReadBack = MakePixelReadBack;
    ReducedMeshPartDraw = ReducedPartDraw;
}
