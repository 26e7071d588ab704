/*
 * Works out a screen rectangle and texture coordinates for each picture and writes them into a
 * batch as one textured quad. The single-picture functions all end in Fill; bars, frames and split
 * gauges are put together from them, with the neighbours' picture sizes deciding where a piece
 * starts and stops. Along an axis drawn once, coordinates end at image size over surface size;
 * along a repeated axis they count repeats of the image. A missing batch is skipped, and a missing
 * texture counts as having no size.
 */
#include "newgui/paint/painters.h"

#include <cmath>

#include "basic/texture/texture.h"
#include "newgui/anim/gui_animator.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"

namespace {

// Both sizes are needed because an image may fill only part of its surface: 100 pixels on a
// surface of 128 end at coordinate 0.78125.
struct Sizes {
    float w = 0, h = 0;  // image
    float W = 0, H = 0;  // texture surface
};

Sizes SizesOf(const DTexture* t)
{
    if (!t)
        return {};
    // Without a surface size the image size stands in, which makes the picture end at coordinate
    // 1.
    return {float(t->Width), float(t->Height), float(t->TexWidth > 0 ? t->TexWidth : t->Width),
            float(t->TexHeight > 0 ? t->TexHeight : t->Height)};
}

// a / b, or 0 for a texture without size (a missing texture draws nothing).
float Ratio(float a, float b) { return b > 0 ? a / b : 0.0f; }

void Fill(GuiQuads* batch, const GuiRect& quad, DTexture* texture, const GuiRect& uv, uint32_t colour, int mode)
{
    if (!batch)
        return;
    batch->SetTexturedQuad(quad, colour, texture, uv);
    batch->mMode = mode;
}

}  // namespace

void DrawImage(GuiQuads* batch, GuiPoint p, DTexture* texture, uint32_t colour, int mode)
{
    const Sizes s = SizesOf(texture);
    Fill(batch, {p.X, p.Y, p.X + s.w, p.Y + s.h}, texture, {0, 0, Ratio(s.w, s.W), Ratio(s.h, s.H)}, colour, mode);
}

void DrawImageCentered(GuiQuads* batch, GuiPoint c, DTexture* texture, uint32_t colour, int mode)
{
    const Sizes s = SizesOf(texture);
    GuiRect r{c.X - s.w / 2, c.Y - s.h / 2, c.X - s.w / 2 + s.w, c.Y - s.h / 2 + s.h};
    // Only the snapped left and top are used below. DrawImage adds the image size again, so
    // snapping moves the picture but cannot change its size.
    GuiSnapRect(r);
    DrawImage(batch, {r.Left, r.Top}, texture, colour, mode);
}

void DrawImageStretched(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode)
{
    const Sizes s = SizesOf(texture);
    Fill(batch, r, texture, {0, 0, Ratio(s.w, s.W), Ratio(s.h, s.H)}, colour, mode);
}

void DrawImageRight(GuiQuads* batch, GuiPoint p, DTexture* texture, uint32_t colour, int mode)
{
    const Sizes s = SizesOf(texture);
    Fill(batch, {p.X - s.w, p.Y, p.X, p.Y + s.h}, texture, {0, 0, Ratio(s.w, s.W), Ratio(s.h, s.H)}, colour, mode);
}

void DrawImageTileX(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode)
{
    const Sizes s = SizesOf(texture);
    // The bottom of r is ignored: the strip is as high as the image. A width of 250 with an image
    // 100 wide gives 2.5 repeats. Coordinate 1 is the end of the surface, so this count suits
    // pictures that fill their surface along the repeated axis.
    Fill(batch, {r.Left, r.Top, r.Right, r.Top + s.h}, texture, {0, 0, Ratio(r.Width(), s.w), Ratio(s.h, s.H)}, colour,
         mode);
}

void DrawImageTileY(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode)
{
    const Sizes s = SizesOf(texture);
    // The same along y: the right edge of r is ignored and the strip is as wide as the image.
    Fill(batch, {r.Left, r.Top, r.Left + s.w, r.Bottom}, texture, {0, 0, Ratio(s.w, s.W), Ratio(r.Height(), s.h)},
         colour, mode);
}

void DrawImageTiled(GuiQuads* batch, const GuiRect& r, DTexture* texture, uint32_t colour, int mode)
{
    const Sizes s = SizesOf(texture);
    Fill(batch, r, texture, {0, 0, Ratio(r.Width(), s.w), Ratio(r.Height(), s.h)}, colour, mode);
}

void DrawImageSplit(GuiQuads* batchA, DTexture* textureA, GuiQuads* batchB, DTexture* textureB, const GuiRect& r,
                    float splitX, uint32_t colour, int mode)
{
    // Rounding to a whole pixel, halves upwards (12.5 becomes 13), lets both parts share one exact
    // edge.
    const float s = std::floor(splitX + 0.5f);
    const Sizes a = SizesOf(textureA);
    const Sizes b = SizesOf(textureB);
    // With the cut at or beyond an edge a single picture is left, and it goes into batch A even
    // when it is texture B. For a rectangle from 10 to 110, a cut at 10 shows B alone and a cut at
    // 110 shows A alone.
    if (s <= r.Left || s >= r.Right) {
        DrawImage(batchA, {r.Left, r.Top}, s <= r.Left ? textureB : textureA, colour, mode);
        if (batchB)
            batchB->SetVisible(false);
        return;
    }
    // The part shown keeps the picture's scale: with left 10, cut 40 and a surface 128 wide, u
    // ends at 30 / 128.
    Fill(batchA, {r.Left, r.Top, s, r.Top + a.h}, textureA, {0, 0, Ratio(s - r.Left, a.W), Ratio(a.h, a.H)}, colour,
         mode);
    // B starts at the same distance into its picture as A stopped, so the image runs on across the
    // cut. The right and bottom edges come from A's size, which means the two pictures should be
    // equally large.
    Fill(batchB, {s, r.Top, r.Left + a.w, r.Top + a.h}, textureB,
         {Ratio(s - r.Left, b.W), 0, Ratio(b.w, b.W), Ratio(b.h, b.H)}, colour, mode);
}

void DrawImageSplitTiled(GuiQuads* batchA, DTexture* textureA, GuiQuads* batchB, DTexture* textureB, const GuiRect& r,
                         float splitX, uint32_t colour, int mode)
{
    const float s = std::floor(splitX + 0.5f);
    const Sizes a = SizesOf(textureA);
    if (s <= r.Left || s >= r.Right) {
        // The bottom edge passed here has no effect, as DrawImageTileX takes the height from the
        // texture it draws.
        DrawImageTileX(batchA, {r.Left, r.Top, r.Right, r.Top + a.h}, s <= r.Left ? textureB : textureA, colour, mode);
        if (batchB)
            batchB->SetVisible(false);
        return;
    }
    DrawImageTileX(batchA, {r.Left, r.Top, s, r.Top + a.h}, textureA, colour, mode);
    // Unlike in DrawImageSplit, B's pattern starts afresh at the cut.
    DrawImageTileX(batchB, {s, r.Top, r.Right, r.Top + a.h}, textureB, colour, mode);
}

namespace {

void HorizontalBar(GuiQuads* l, GuiQuads* m, GuiQuads* rt, const GuiRect& r, DTexture* left, DTexture* middle,
                   DTexture* right, uint32_t colour, int mode)
{
    // The end pieces keep their own widths and the middle fills what is left: from 0 to 200 with
    // ends of 16 and 24, it runs from 16 to 176.
    const float lw = SizesOf(left).w;
    const float rw = SizesOf(right).w;
    DrawImage(l, {r.Left, r.Top}, left, colour, mode);
    DrawImageTileX(m, {r.Left + lw, r.Top, r.Right - rw, r.Bottom}, middle, colour, mode);
    DrawImage(rt, {r.Right - rw, r.Top}, right, colour, mode);
}

// The batch at the index, made (one quad) and appended when the list has none there yet.
GuiQuads* Built(GuiQuadList& list, int index, DTexture* texture, uint32_t colour, int mode)
{
    // An existing batch is returned as it is. A new one lands at the end of the list, so callers
    // ask for indices in ascending order without gaps.
    if (GuiQuads* b = list.At(index))
        return b;
    return list.AddQuads(texture, colour, mode, 4, GuiTriFan);
}

}  // namespace

void DrawFrameTiles(GuiQuadList& list, int first, const GuiRect& r, DTexture* left, DTexture* middle, DTexture* right,
                    uint32_t colour, int mode)
{
    HorizontalBar(list.At(first), list.At(first + 1), list.At(first + 2), r, left, middle, right, colour, mode);
}

void DrawFrameBuild(GuiQuadList& list, const GuiRect& r, DTexture* left, DTexture* middle, DTexture* right,
                    uint32_t colour, int mode, int first)
{
    // An index outside the list means append. With five batches, first = 4 reuses one and adds
    // two, while first = -1 adds three on every call.
    if (first < 0 || first > list.Count())
        first = list.Count();
    GuiQuads* l = Built(list, first, left, colour, mode);
    GuiQuads* m = Built(list, first + 1, middle, colour, mode);
    GuiQuads* rt = Built(list, first + 2, right, colour, mode);
    HorizontalBar(l, m, rt, r, left, middle, right, colour, mode);
}

void BuildVerticalBar(GuiQuadList& list, const GuiRect& r, DTexture* top, DTexture* middle, DTexture* bottom,
                      uint32_t colour, int mode, int first)
{
    if (first < 0 || first > list.Count())
        first = list.Count();
    GuiQuads* t = Built(list, first, top, colour, mode);
    GuiQuads* m = Built(list, first + 1, middle, colour, mode);
    GuiQuads* b = Built(list, first + 2, bottom, colour, mode);
    // The end pieces keep their own heights and the middle repeats downwards between them.
    const float th = SizesOf(top).h;
    const float bh = SizesOf(bottom).h;
    DrawImage(t, {r.Left, r.Top}, top, colour, mode);
    DrawImageTileY(m, {r.Left, r.Top + th, r.Right, r.Bottom - bh}, middle, colour, mode);
    DrawImage(b, {r.Left, r.Bottom - bh}, bottom, colour, mode);
}

void DrawFrameInto(GuiQuadList& list, const GuiFrameTextures& set, const GuiRect& r, uint32_t colour, int mode)
{
    DTexture* const* p = set.Piece;
    // Piece and batch numbers agree, row by row. The left corners set the heights of the top and
    // bottom rows for the side pieces and the centre, so the right corners should be as high as
    // the left ones.
    const Sizes tl = SizesOf(p[0]), tr = SizesOf(p[2]), l = SizesOf(p[3]), rt = SizesOf(p[5]), bl = SizesOf(p[6]),
                br = SizesOf(p[8]);
    DrawImage(list.At(0), {r.Left, r.Top}, p[0], colour, mode);
    DrawImageTileX(list.At(1), {r.Left + tl.w, r.Top, r.Right - tr.w, r.Bottom}, p[1], colour, mode);
    DrawImage(list.At(2), {r.Right - tr.w, r.Top}, p[2], colour, mode);
    DrawImageTileY(list.At(3), {r.Left, r.Top + tl.h, r.Right, r.Bottom - bl.h}, p[3], colour, mode);
    if (p[4])
        DrawImageTiled(list.At(4), {r.Left + l.w, r.Top + tl.h, r.Right - rt.w, r.Bottom - bl.h}, p[4], colour, mode);
    DrawImageTileY(list.At(5), {r.Right - rt.w, r.Top + tl.h, r.Right, r.Bottom - bl.h}, p[5], colour, mode);
    DrawImage(list.At(6), {r.Left, r.Bottom - bl.h}, p[6], colour, mode);
    DrawImageTileX(list.At(7), {r.Left + bl.w, r.Bottom - bl.h, r.Right - br.w, r.Bottom}, p[7], colour, mode);
    DrawImage(list.At(8), {r.Right - br.w, r.Bottom - bl.h}, p[8], colour, mode);
}

namespace {

uint32_t Channel(float v)
{
    // The fraction is cut off, not rounded, and the result is held to 0..255 so that a channel
    // cannot spill into its neighbour: 200 * 1.5 gives 255.
    const int c = int(v);
    return uint32_t(c < 0 ? 0 : c > 255 ? 255 : c);
}

}  // namespace

uint32_t ScaleAlpha(uint32_t colour, float factor)
{
    return (Channel(float(colour >> 24) * factor) << 24) | (colour & 0x00FFFFFF);
}

uint32_t ScaleRGB(uint32_t colour, float factor)
{
    // Alpha passes through unchanged: 0xFF804020 scaled by 0.5 becomes 0xFF402010.
    uint32_t out = colour & 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= Channel(float((colour >> shift) & 0xFF) * factor) << shift;
    return out;
}

uint32_t LerpARGB(uint32_t a, uint32_t b, float t) { return LerpColourChannels(a, b, t); }
