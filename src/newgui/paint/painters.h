#pragma once
// Painters: free functions that fill batches with a texture drawn at its own size, centred,
// right-aligned, stretched, repeated along one or both axes or cut in two, and three-piece bars and
// nine-slice frames made of such pieces; plus three colour functions. They only fill batches (each
// with one quad and the render mode given); the renderer draws them later. A texture's picture spans
// its image size of its (possibly larger) texture surface.
#include <cstdint>

#include "newgui/anim/gui_geometry.h"

class DTexture;
class GuiQuads;
class GuiQuadList;

// Nine textures: top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right; the
// centre may be missing.
struct GuiFrameTextures {
    DTexture* Piece[9] = {};
};

void DrawImage(GuiQuads* batch, GuiPoint p, DTexture* texture, uint32_t colour, int mode);
void DrawImageCentered(GuiQuads* batch, GuiPoint centre, DTexture* texture, uint32_t colour, int mode);
void DrawImageStretched(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode);
// p is the right edge and top.
void DrawImageRight(GuiQuads* batch, GuiPoint p, DTexture* texture, uint32_t colour, int mode);
void DrawImageTileX(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode);
void DrawImageTileY(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode);
void DrawImageTiled(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode);

// A gauge cut at splitX (rounded): texture A left of it in batch A, texture B right of it in batch B
// (hidden when the split lies outside the rectangle).
void DrawImageSplit(GuiQuads* batchA, DTexture* textureA, GuiQuads* batchB, DTexture* textureB, const GuiRect& r,
                    float splitX, uint32_t colour, int mode);
void DrawImageSplitTiled(GuiQuads* batchA, DTexture* textureA, GuiQuads* batchB, DTexture* textureB, const GuiRect& r,
                         float splitX, uint32_t colour, int mode);

// A horizontal three-piece bar into batches first, +1, +2 of the list (which must exist).
void DrawFrameTiles(GuiQuadList& list, int first, const GuiRect& r, DTexture* left, DTexture* middle, DTexture* right,
                    uint32_t colour, int mode);
// The same bar; batches the list does not have yet are created (one quad) and appended.
void DrawFrameBuild(GuiQuadList& list, const GuiRect& r, DTexture* left, DTexture* middle, DTexture* right,
                    uint32_t colour, int mode, int first);
// A vertical three-piece bar; missing batches are created and appended.
void BuildVerticalBar(GuiQuadList& list, const GuiRect& r, DTexture* top, DTexture* middle, DTexture* bottom,
                      uint32_t colour, int mode, int first);
// A nine-slice frame into the list's first nine batches (which must exist); without a centre texture
// the fifth batch is left untouched.
void DrawFrameInto(GuiQuadList& list, const GuiFrameTextures& set, const GuiRect& r, uint32_t colour, int mode);

uint32_t ScaleAlpha(uint32_t colour, float factor);
uint32_t ScaleRGB(uint32_t colour, float factor);
uint32_t LerpARGB(uint32_t a, uint32_t b, float t);
