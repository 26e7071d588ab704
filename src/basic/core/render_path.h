#pragma once
// The two programs are built from the same libraries: ulvax_dx9 takes the full render path and
// ulvax_dx8 (its entry compiled with ULVAX_DX8) the reduced one. The program entry records its path
// before anything else runs, so that every source asks here instead of testing the build flag,
// which only the entry is compiled with.
enum class RenderPath { Full, Reduced };

void SetRenderPath(RenderPath path);
RenderPath CurrentRenderPath();
inline bool ReducedRenderPath() { return CurrentRenderPath() == RenderPath::Reduced; }
