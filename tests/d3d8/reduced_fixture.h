#pragma once
// The reduced program's path installed for one test: the device wrapper makes the reduced device and
// the drawing forms of src/d3d8 take the place of the first program's. Taken back afterwards, so that
// every case starts on the same path.
#include "basic/core/render_path.h"
#include "basic/mesh/mesh.h"
#include "d3d8/reduced_path.h"
#include "engine/flare/flare_set.h"

struct ReducedPathScope {
    ReducedPathScope() { InstallReducedRenderPath(); }
    ~ReducedPathScope()
    {
        SetRenderPath(RenderPath::Full);
        MakeFlareReadBack = nullptr;
        ReducedMeshPartDraw = nullptr;
    }
    ReducedPathScope(const ReducedPathScope&) = delete;
    ReducedPathScope& operator=(const ReducedPathScope&) = delete;
};
