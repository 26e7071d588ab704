/*
 * Keeps the render path in one process-wide variable, Full until set, without locking.
 */
#include "basic/core/render_path.h"

namespace {
RenderPath Path = RenderPath::Full;
}

void SetRenderPath(RenderPath path) { Path = path; }

RenderPath CurrentRenderPath() { return Path; }
