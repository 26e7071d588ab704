/*
 * Cuts a viewport to the screen in place; the DSpace overload turns a negative size into 0 and
 * passes it on.
 */
#include "basic/device/screen_clip.h"

#include "basic/device/dspace.h"

gfx::Viewport& ClipRectToScreen(gfx::Viewport& viewport, uint32_t screenWidth, uint32_t screenHeight)
{
    // Past this test X and Y lie below the screen size, so the subtractions cannot wrap: on a
    // screen 800 wide, X 700 with width 200 is cut to 100.
    if (viewport.X >= screenWidth || viewport.Y >= screenHeight) {
        viewport.X = viewport.Y = 0;
        viewport.Width = viewport.Height = 1;
        return viewport;
    }
    // Compared as differences, so that a huge width cannot wrap around past the edge.
    if (viewport.Width > screenWidth - viewport.X)
        viewport.Width = screenWidth - viewport.X;
    if (viewport.Height > screenHeight - viewport.Y)
        viewport.Height = screenHeight - viewport.Y;
    if (viewport.Width == 0)
        viewport.Width = 1;
    if (viewport.Height == 0)
        viewport.Height = 1;
    return viewport;
}

gfx::Viewport& ClipRectToScreen(gfx::Viewport& viewport, const DSpace& ds)
{
    return ClipRectToScreen(viewport, uint32_t(ds.Width > 0 ? ds.Width : 0), uint32_t(ds.Height > 0 ? ds.Height : 0));
}
