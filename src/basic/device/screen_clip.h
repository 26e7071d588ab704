#pragma once
// Clipping of a pixel rectangle to the screen (the device wrapper's back buffer), so that a viewport
// made from layout coordinates is always one the device accepts.
#include <cstdint>

#include "platform/gfx/gfx_types.h"

class DSpace;

// Clips the viewport's rectangle (X, Y, Width, Height) to a screen of the given size in place and
// returns it: a rectangle whose X or Y lies at or beyond the screen's width or height becomes
// (0, 0, 1, 1); otherwise a width or height that reaches past the edge is cut to end at it, and a
// width or height of 0 becomes 1. The depth range is left alone.
gfx::Viewport& ClipRectToScreen(gfx::Viewport& viewport, uint32_t screenWidth, uint32_t screenHeight);
// The same against the device wrapper's current width and height.
gfx::Viewport& ClipRectToScreen(gfx::Viewport& viewport, const DSpace& ds);
