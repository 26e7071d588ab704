// The component's draw batches and the primitive emitters the kinds build their look with. Every
// emitter reserves its vertices in the desktop's shared buffer (AddBatch) and writes them in device
// pixels; it draws nothing for the frame when the batch table or the buffer is full.
#include <algorithm>
#include <cmath>

#include "basic/device/dspace.h"
#include "basic/device/screen_clip.h"
#include "basic/texture/texture.h"
#include "gui/core/gc_component.h"
#include "gui/gc_desktop.h"

namespace {

// A size or position in device pixels, bounded to what a viewport can hold (a hostile page's sizes
// must not overflow the conversion).
uint32_t DevicePixels(float v) { return std::isnan(v) ? 0 : uint32_t(std::clamp(v, 0.0f, 1.0e9f)); }

// RenderBatches passes these numbers straight to DrawPrimitive, so they must agree with the
// device's own.
constexpr int32_t PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6;

// Depth 0 and a w of 1 go with positions that are already in device pixels.
void Put(ScreenVertex& v, float x, float y, uint32_t colour, float u = 0.0f, float vv = 0.0f)
{
    v = ScreenVertex{x, y, 0.0f, 1.0f, colour, u, vv};
}

// The fallback of 1 for a missing texture or an empty size lets the emitters divide by these
// results without a check.
float ImageWidth(const DTexture* t) { return t && t->Width > 0 ? float(t->Width) : 1.0f; }
float ImageHeight(const DTexture* t) { return t && t->Height > 0 ? float(t->Height) : 1.0f; }
float TexWidth(const DTexture* t) { return t && t->TexWidth > 0 ? float(t->TexWidth) : ImageWidth(t); }
float TexHeight(const DTexture* t) { return t && t->TexHeight > 0 ? float(t->TexHeight) : ImageHeight(t); }

}  // namespace

// Claims a batch slot and its vertices, and returns the place to write them, or null when nothing
// can be drawn. The caller has to fill all count vertices, since the batch is already recorded by
// then.
ScreenVertex* GcComponent::AddBatch(int32_t count, int32_t primitive, DTexture* texture, bool linear, int32_t blend)
{
    if (!Batches || BatchCount >= BatchCapacity || !Desktop || count <= 0)
        return nullptr;
    // Reserved before the slot is taken, so a full buffer leaves BatchCount unchanged.
    ScreenVertex* vertices = Desktop->ReserveVertices(count);
    if (!vertices)
        return nullptr;
    GcBatch& b = Batches[size_t(BatchCount++)];
    b.Primitive = primitive;
    b.Texture = texture;
    b.Blend = blend;
    b.Linear = linear;
    // Count and First are stored in 16 bits, so callers must keep a batch, and its offset in the
    // shared buffer, within 65535.
    b.Count = uint16_t(count);
    b.First = uint16_t(vertices - Desktop->VertexData());
    return vertices;
}

void GcComponent::RenderBatches(const GcViewport* viewport)
{
    if (BatchCount == 0 || !Desktop)
        return;
    DSpace* ds = Desktop->Device;
    if (!ds || !ds->Device || !Desktop->BindVertices())
        return;
    bool viewportSet = false;
    if (OwnViewPort || viewport) {
        gfx::Viewport vp{};
        // The component's own viewport takes precedence over the one handed down by the parent.
        if (OwnViewPort) {
            vp.X = uint32_t(ViewPort.X);
            vp.Y = uint32_t(ViewPort.Y);
            vp.Width = DevicePixels(std::ceil(float(ViewPort.Width) * ScaleX()));
            vp.Height = DevicePixels(std::ceil(float(ViewPort.Height) * ScaleY()));
        } else {
            vp.X = DevicePixels(float(viewport->X) * ScaleX());
            vp.Y = DevicePixels(float(viewport->Y) * ScaleY());
            // Sizes are rounded up while positions are cut to whole pixels, so a fractional scale
            // does not lose the last column: a width of 101 at scale 1.5 gives 152.
            vp.Width = DevicePixels(std::ceil(float(viewport->Width) * ScaleX()));
            vp.Height = DevicePixels(std::ceil(float(viewport->Height) * ScaleY()));
        }
        vp.MinZ = 0.0f;
        vp.MaxZ = 1.0f;
        ClipRectToScreen(vp, *ds);
        ds->SetViewport(&vp);
        viewportSet = true;
    }
    // The filters another drawer left on stage 0: a textured batch sets its own and gives them back.
    uint32_t magFilter = gfx::Filter::Linear, minFilter = gfx::Filter::Linear;
    ds->Device->GetSamplerState(0, gfx::SamplerState::MagFilter, &magFilter);
    ds->Device->GetSamplerState(0, gfx::SamplerState::MinFilter, &minFilter);
    for (int32_t i = 0; i < BatchCount; ++i) {
        const GcBatch& b = Batches[size_t(i)];
        uint32_t n = b.Count, primitives = 0;
        // The vertex count means something different for each primitive: 5 vertices of a line
        // strip make 4 lines, and 4 of a triangle strip make 2 triangles. Fans share the strip's
        // rule in the default case.
        switch (b.Primitive) {
        case PointList: primitives = n; break;
        case LineList: primitives = n / 2; break;
        case LineStrip: primitives = n ? n - 1 : 0; break;
        case TriangleList: primitives = n / 3; break;
        default: primitives = n >= 2 ? n - 2 : 0; break;
        }
        if (!primitives)
            continue;
        if (b.Texture && b.Texture->Texture) {
            b.Texture->Bind(0);
            // Several emitters produce texture coordinates beyond 1 to repeat an image, which
            // needs wrapping instead of clamping.
            ds->SetAddressMode(0, gfx::Address::Wrap);
            ds->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
            ds->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
            const uint32_t filter = b.Linear ? gfx::Filter::Linear : gfx::Filter::Point;
            ds->SetSamplerState(0, gfx::SamplerState::MagFilter, filter);
            ds->SetSamplerState(0, gfx::SamplerState::MinFilter, filter);
        }
        ds->SetBlendMode(b.Blend);
        ds->DrawPrimitive(uint32_t(b.Primitive), b.First, primitives);
        if (b.Texture && b.Texture->Texture) {
            // Stage 0 is switched off again so that a following batch without a texture is drawn
            // from its vertex colours alone.
            ds->SetAddressMode(0, gfx::Address::Clamp);
            ds->DisableStage(0);
            ds->SetTexture(0, nullptr);
            ds->SetSamplerState(0, gfx::SamplerState::MagFilter, magFilter);
            ds->SetSamplerState(0, gfx::SamplerState::MinFilter, minFilter);
        }
    }
    // Gives the device back its full viewport, so the clip does not reach whatever is drawn next.
    if (viewportSet)
        ds->SetViewport(&ds->Viewport);
}

// ---- emitters ---------------------------------------------------------------------------------------

void GcComponent::EmitThickLine(float x1, float y1, float x2, float y2, const ColorF& colour)
{
    ScreenVertex* v = AddBatch(6, LineList, nullptr, true, 1);
    if (!v)
        return;
    // The ends are rounded to whole pixels so that the one-pixel offsets below give lines directly
    // beside the main one.
    const float sx = ScaleX(), sy = ScaleY();
    float ax = std::round(x1 * sx), ay = std::round(y1 * sy), bx = std::round(x2 * sx), by = std::round(y2 * sy);
    const uint32_t c = ColorToArgb(colour);
    // The lower endpoint first.
    if (ay >= by) {
        Put(v[0], ax, ay, c);
        Put(v[1], bx, by, c);
    } else {
        Put(v[0], bx, by, c);
        Put(v[1], ax, ay, c);
    }
    // The left endpoint (the upper one when both have the same x) and the right one.
    float lx = ax, ly = ay, rx = bx, ry = by;
    if (bx < ax || (bx == ax && by < ay)) {
        std::swap(lx, rx);
        std::swap(ly, ry);
    }
    // Two more lines, one to each side, give the thickness. For (10, 10) to (50, 10) they run from
    // (10, 11) to (49, 10) and from (11, 10) to (50, 9).
    Put(v[2], lx, ly + 1.0f, c);
    Put(v[3], rx - 1.0f, ry, c);
    Put(v[4], lx + 1.0f, ly, c);
    Put(v[5], rx, ry - 1.0f, c);
}

void GcComponent::EmitPolyline(float originX, float originY, const float* points, int32_t count, const ColorF& colour)
{
    if (count <= 0)
        return;
    ScreenVertex* v = AddBatch(count, LineStrip, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    const uint32_t c = ColorToArgb(colour);
    // The points are x, y pairs, so the array must hold 2 * count floats.
    for (int32_t i = 0; i < count; ++i)
        Put(v[i], (originX + points[2 * i]) * sx, (originY + points[2 * i + 1]) * sy, c);
}

void GcComponent::EmitTexturedBand(float x1, float y1, float x2, float y2, float halfWidth, DTexture* texture,
                                   const ColorF& colour)
{
    const float sx = ScaleX(), sy = ScaleY();
    const float ax = x1 * sx, ay = y1 * sy, bx = x2 * sx, by = y2 * sy;
    const float len = std::hypot(bx - ax, by - ay);
    // Written as a negation so that a NaN length is turned away along with zero, before the
    // divisions by it.
    if (!(len > 0.0f))
        return;
    ScreenVertex* v = AddBatch(4, TriangleStrip, texture, true, 1);
    if (!v)
        return;
    // The line's perpendicular scaled to halfWidth, which is in device pixels and is not scaled
    // again. From (0, 0) to (30, 40) the length is 50, and a halfWidth of 5 gives the offset (-4,
    // 3).
    const float nx = -(by - ay) / len * halfWidth, ny = (bx - ax) / len * halfWidth;
    // The image repeats along the band at its own width: a length of 50 with an image 20 wide
    // gives 2.5 repeats.
    const float u = len / ImageWidth(texture);
    const uint32_t c = ColorToArgb(colour);
    Put(v[0], ax + nx, ay + ny, c, 0.0f, 0.0f);
    Put(v[1], ax - nx, ay - ny, c, 0.0f, 1.0f);
    Put(v[2], bx + nx, by + ny, c, u, 0.0f);
    Put(v[3], bx - nx, by - ny, c, u, 1.0f);
}

void GcComponent::EmitTexturedQuad(DTexture* texture, const float xs[4], const float ys[4], const ColorF& colour,
                                   int32_t blend, bool mirror, bool linear)
{
    // The corners must come in strip order: upper left, upper right, lower left, lower right.
    // Going round the outline instead would fold the quad over itself.
    ScreenVertex* v = AddBatch(4, TriangleStrip, texture, linear, blend);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    // The image may fill just a part of its texture: 100 pixels in a texture 128 wide end at u =
    // 0.78125. Going on to 1 would show the unused rest.
    const float u1 = ImageWidth(texture) / TexWidth(texture), v1 = ImageHeight(texture) / TexHeight(texture);
    const float us[4] = {mirror ? u1 : 0.0f, mirror ? 0.0f : u1, mirror ? u1 : 0.0f, mirror ? 0.0f : u1};
    const float vs[4] = {0.0f, 0.0f, v1, v1};
    // With point filtering the corners move half a pixel left and up, which lines texels up with
    // pixels on a device whose pixel centres lie at whole coordinates.
    const float shift = linear ? 0.0f : -0.5f;
    const uint32_t c = ColorToArgb(colour);
    for (int i = 0; i < 4; ++i)
        Put(v[i], xs[i] * sx + shift, ys[i] * sy + shift, c, us[i], vs[i]);
}

void GcComponent::EmitTexturedRect(DTexture* texture, float left, float top, float right, float bottom,
                                   const ColorF& colour, int32_t blend, bool mirror, bool linear)
{
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    EmitTexturedQuad(texture, xs, ys, colour, blend, mirror, linear);
}

void GcComponent::EmitStripedRect(DTexture* texture, float left, float top, float right, float bottom, bool fine,
                                  const ColorF& colour, int32_t blend)
{
    ScreenVertex* v = AddBatch(4, TriangleStrip, texture, false, blend);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    // One repeat for every 4 or 8 device pixels, whatever the scale: a height of 40 at scale 1.5
    // is 60 pixels and gives 15 fine repeats. Point filtering keeps the stripes from blurring into
    // each other.
    const float vb = (bottom - top) * sy / (fine ? 4.0f : 8.0f);
    const uint32_t c = ColorToArgb(colour);
    Put(v[0], left * sx, top * sy, c, 0.0f, 0.0f);
    Put(v[1], right * sx, top * sy, c, 1.0f, 0.0f);
    Put(v[2], left * sx, bottom * sy, c, 0.0f, vb);
    Put(v[3], right * sx, bottom * sy, c, 1.0f, vb);
}

void GcComponent::EmitTriangle(float x1, float y1, float x2, float y2, float x3, float y3, const ColorF& c1,
                               const ColorF& c2, const ColorF& c3)
{
    ScreenVertex* v = AddBatch(3, TriangleList, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    Put(v[0], x1 * sx, y1 * sy, ColorToArgb(c1));
    Put(v[1], x2 * sx, y2 * sy, ColorToArgb(c2));
    Put(v[2], x3 * sx, y3 * sy, ColorToArgb(c3));
}

void GcComponent::EmitHLine(float x, float y, float length, const ColorF& c1, const ColorF& c2)
{
    ScreenVertex* v = AddBatch(2, LineList, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    Put(v[0], x * sx, y * sy, ColorToArgb(c1));
    // The length counts the first pixel too, so x = 10 with length 5 ends at 14.
    Put(v[1], (x + length - 1.0f) * sx, y * sy, ColorToArgb(c2));
}

void GcComponent::EmitVLine(float x, float y, float length, const ColorF& c1, const ColorF& c2)
{
    ScreenVertex* v = AddBatch(2, LineList, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    Put(v[0], x * sx, y * sy, ColorToArgb(c1));
    Put(v[1], x * sx, (y + length - 1.0f) * sy, ColorToArgb(c2));
}

void GcComponent::EmitRect(float left, float top, float right, float bottom, const ColorF& colour, DTexture* texture,
                           int32_t blend)
{
    ScreenVertex* v = AddBatch(4, TriangleStrip, texture, true, blend);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    const float xs[4] = {left * sx, right * sx, left * sx, right * sx};
    const float ys[4] = {top * sy, top * sy, bottom * sy, bottom * sy};
    const uint32_t c = ColorToArgb(colour);
    // Texture coordinates follow the screen position and not the rectangle, so neighbouring
    // rectangles continue one pattern without a seam. At x = 160 an image 64 wide is at u = 2.5,
    // which relies on the wrapping in RenderBatches.
    for (int i = 0; i < 4; ++i)
        Put(v[i], xs[i], ys[i], c, texture ? xs[i] / ImageWidth(texture) : 0.0f,
            texture ? ys[i] / ImageHeight(texture) : 0.0f);
}

void GcComponent::EmitGradientRect(float left, float top, float right, float bottom, const ColorF& c1, const ColorF& c2,
                                   const ColorF& c3, const ColorF& c4)
{
    ScreenVertex* v = AddBatch(4, TriangleStrip, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    // The colours go to upper left, upper right, lower left and lower right; callers choose the
    // direction of a fade by which pair is equal.
    Put(v[0], left * sx, top * sy, ColorToArgb(c1));
    Put(v[1], right * sx, top * sy, ColorToArgb(c2));
    Put(v[2], left * sx, bottom * sy, ColorToArgb(c3));
    Put(v[3], right * sx, bottom * sy, ColorToArgb(c4));
}

void GcComponent::EmitFrame(float left, float top, float right, float bottom, const ColorF& colour)
{
    ScreenVertex* v = AddBatch(5, LineStrip, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    // Each corner is rounded once and shared by two sides, so the sides meet exactly. The fifth
    // vertex repeats the first to close the strip.
    const float l = std::round(left * sx), t = std::round(top * sy), r = std::round(right * sx),
                b = std::round(bottom * sy);
    const uint32_t c = ColorToArgb(colour);
    Put(v[0], l, t, c);
    Put(v[1], r, t, c);
    Put(v[2], r, b, c);
    Put(v[3], l, b, c);
    Put(v[4], l, t, c);
}

void GcComponent::EmitGrid(float x, float y, float offsetX, float offsetY, float width, float height, int32_t columns,
                           int32_t rows, const ColorF& colour)
{
    // The batch's vertex count is 16 bits; a grid beyond that draws nothing.
    if (columns <= 0 || rows <= 0 || columns > MaxGridLines || rows > MaxGridLines)
        return;
    // Two vertices for each line, and one line more than there are cells: 4 columns and 3 rows
    // need 10 + 8 = 18. The loops below write exactly this many.
    const int32_t count = 2 * (columns + 1) + 2 * (rows + 1);
    ScreenVertex* v = AddBatch(count, LineList, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    const float x0 = x + offsetX, y0 = y + offsetY;
    const uint32_t c = ColorToArgb(colour);
    int32_t n = 0;
    for (int32_t i = 0; i <= columns; ++i) {
        // Worked out from i each time instead of adding up a step, so rounding errors do not grow
        // across the grid.
        const float gx = (x0 + float(i) * width / float(columns)) * sx;
        Put(v[n++], gx, y0 * sy, c);
        Put(v[n++], gx, (y0 + height) * sy, c);
    }
    for (int32_t j = 0; j <= rows; ++j) {
        const float gy = (y0 + float(j) * height / float(rows)) * sy;
        Put(v[n++], x0 * sx, gy, c);
        Put(v[n++], (x0 + width) * sx, gy, c);
    }
}

void GcComponent::EmitCircle(float cx, float cy, int32_t radius, const ColorF& colour)
{
    ScreenVertex* v = AddBatch(17, LineStrip, nullptr, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    const uint32_t c = ColorToArgb(colour);
    for (int i = 0; i < 16; ++i) {
        // The step is an eighth of pi, so 16 steps go once round.
        const float a = float(i) * 0.3926991f;
        Put(v[i], (cx + float(radius) * std::cos(a)) * sx, (cy + float(radius) * std::sin(a)) * sy, c);
    }
    // Repeats the point at angle 0 from the plain radius, so the outline closes without depending
    // on the rounding of the last angle.
    Put(v[16], (cx + float(radius)) * sx, cy * sy, c);
}

void GcComponent::EmitFadeRect(float left, float top, float right, float bottom, const ColorF& colour, bool vertical)
{
    // Keeps the colour and drops just the alpha, so blending between the corners does not drift
    // towards another shade. The full colour ends up at the bottom, or at the right when not
    // vertical.
    const ColorF clear{colour.r, colour.g, colour.b, 0.0f};
    if (vertical)
        EmitGradientRect(left, top, right, bottom, clear, clear, colour, colour);
    else
        EmitGradientRect(left, top, right, bottom, clear, colour, clear, colour);
}

void GcComponent::EmitCutOutline(float left, float top, float right, float bottom, float cut, int32_t style, float* xs,
                                 float* ys, int32_t& count) const
{
    const float sx = ScaleX(), sy = ScaleY();
    // The cut uses the vertical scale on both axes, which keeps the cut corners at 45 degrees when
    // the two scales differ.
    const float l = left * sx, t = top * sy, r = right * sx, b = bottom * sy, c = cut * sy;
    count = 0;
    // Nothing is checked against the size of the arrays: the styles here give 4 points with no
    // cut, 5 with one and 6 with two, and both callers pass room for 8.
    auto add = [&](float x, float y) {
        xs[count] = x;
        ys[count] = y;
        ++count;
    };
    // Clockwise from the top edge; a cut corner gives two points.
    const bool lt = style == 0 || style == 3, rt = style == 1 || style == 3, rb = style == 4 || style == 6,
               lb = style == 5 || style == 6;
    // With the upper left corner cut, the outline starts after the cut and its second point is
    // added last, so closing the outline draws the cut itself. Style 0 on (0, 0) to (100, 50) with
    // a cut of 10 at scale 1 gives (10, 0), (100, 0), (100, 50), (0, 50), (0, 10).
    if (lt)
        add(l + c, t);
    else
        add(l, t);
    if (rt) {
        add(r - c, t);
        add(r, t + c);
    } else {
        add(r, t);
    }
    if (rb) {
        add(r, b - c);
        add(r - c, b);
    } else {
        add(r, b);
    }
    if (lb) {
        add(l + c, b);
        add(l, b - c);
    } else {
        add(l, b);
    }
    if (lt)
        add(l, t + c);
}

void GcComponent::EmitCutFrame(float left, float top, float right, float bottom, float cut, int32_t style,
                               const ColorF& colour)
{
    // Style 10 has no cut corner and gives the plain rectangle; a style not listed draws nothing.
    if (style != 0 && style != 1 && style != 3 && style != 4 && style != 5 && style != 6 && style != 10)
        return;
    float xs[8], ys[8];
    int32_t n = 0;
    // The outline comes first because its number of points decides the size of the batch, with one
    // more to return to the start.
    EmitCutOutline(left, top, right, bottom, cut, style, xs, ys, n);
    ScreenVertex* v = AddBatch(n + 1, LineStrip, nullptr, true, 1);
    if (!v)
        return;
    const uint32_t c = ColorToArgb(colour);
    for (int32_t i = 0; i < n; ++i)
        Put(v[i], std::round(xs[i]), std::round(ys[i]), c);
    Put(v[n], std::round(xs[0]), std::round(ys[0]), c);
}

void GcComponent::EmitCutShape(float left, float top, float right, float bottom, float cut, int32_t style,
                               const ColorF& colour, DTexture* texture, bool tiled, int32_t blend)
{
    if (style != 0 && style != 1 && style != 3 && style != 4 && style != 5 && style != 6 && style != 10 && style != 20)
        return;
    // Style 20 has the body of style 6, with both lower corners cut, and gets two extra triangles
    // at the top further down.
    const int32_t shape = style == 20 ? 6 : style;
    float xs[8], ys[8];
    int32_t n = 0;
    EmitCutOutline(left, top, right, bottom, cut, shape, xs, ys, n);
    const float sx = ScaleX(), sy = ScaleY();
    const float l = left * sx, t = top * sy, r = right * sx, b = bottom * sy;
    // A rectangle without width or height would divide by zero in the texture coordinates below.
    const float w = r - l != 0.0f ? r - l : 1.0f, h = b - t != 0.0f ? b - t : 1.0f;
    const uint32_t c = ColorToArgb(colour);
    // Across, the texture spans the rectangle once. Down, it either does the same or, when tiled,
    // repeats every 4 device pixels.
    auto put = [&](ScreenVertex& vx, float x, float y) {
        Put(vx, x, y, c, (x - l) / w, tiled ? (y - t) / 4.0f : (y - t) / h);
    };
    if (n == 4) {
        ScreenVertex* v = AddBatch(6, TriangleList, texture, !tiled, blend);
        if (!v)
            return;
        put(v[0], l, t);
        put(v[1], r, t);
        put(v[2], l, b);
        put(v[3], r, t);
        put(v[4], r, b);
        put(v[5], l, b);
    } else {
        // A fan of triangles around the rectangle's centre, which lies inside every cut outline.
        ScreenVertex* v = AddBatch(3 * n, TriangleList, texture, !tiled, blend);
        if (!v)
            return;
        const float cx = (l + r) * 0.5f, cy = (t + b) * 0.5f;
        for (int32_t i = 0; i < n; ++i) {
            // Wraps to the first point after the last, so the final triangle closes the shape. An
            // outline of 6 points makes 6 triangles and 18 vertices.
            const int32_t j = (i + 1) % n;
            put(v[3 * i], cx, cy);
            put(v[3 * i + 1], xs[i], ys[i]);
            put(v[3 * i + 2], xs[j], ys[j]);
        }
    }
    if (style != 20)
        return;
    // This takes a second slot in the batch table; if none is free, the body stays without its
    // upper triangles.
    ScreenVertex* v = AddBatch(6, TriangleList, texture, !tiled, blend);
    if (!v)
        return;
    const float ct = cut * sy;
    // The triangles stand on the top edge and reach above the rectangle. With left 0, top 50 and a
    // scaled cut of 10, the left one is (0, 40), (0, 50), (10, 50), and the right one mirrors it.
    // Their v is negative there, which wrapping allows.
    put(v[0], l, t - ct);
    put(v[1], l, t);
    put(v[2], l + ct, t);
    put(v[3], r, t - ct);
    put(v[4], r, t);
    put(v[5], r - ct, t);
}

void GcComponent::EmitHexagon(float x, float y, float radius, DTexture* texture, uint32_t colourWord)
{
    ScreenVertex* v = AddBatch(8, TriangleFan, texture, true, 1);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    Put(v[0], x * sx, y * sy, colourWord, 0.5f, 0.5f);
    // Seven points for six corners: the last angle, 345 degrees, is the same direction as the
    // first, -15, and closes the fan.
    for (int i = 0; i < 7; ++i) {
        const float a = float(-15 + 60 * i) * 0.017453292f;
        // Sum and difference of sine and cosine turn the angle by 45 degrees and lengthen it by
        // the square root of 2, so a radius of 10 puts the corners about 14.14 from the centre. At
        // 45 degrees p is 1.414 and q is 0, which gives u = 1.07, slightly past the image's edge.
        const float p = std::sin(a) + std::cos(a), q = std::cos(a) - std::sin(a);
        Put(v[i + 1], (x + radius * p) * sx, (y + radius * q) * sy, colourWord, 0.5f + 0.4f * p, 0.5f + 0.4f * q);
    }
}

void GcComponent::EmitPixelRect(DTexture* texture, float left, float top, float right, float bottom,
                                const ColorF& colour, int32_t blend)
{
    ScreenVertex* v = AddBatch(4, TriangleStrip, texture, false, blend);
    if (!v)
        return;
    const float sx = ScaleX(), sy = ScaleY();
    // Both sides are cut to whole pixels and moved by the same half, so the width stays a whole
    // number: 40.3 to 104.9 becomes 39.5 to 103.5.
    const float l = std::floor(left * sx) - 0.5f, r = std::floor(right * sx) - 0.5f;
    const float t = top * sy, b = bottom * sy + 0.5f;
    // Across, one texel falls on each device pixel, so those 64 pixels reach u = 0.5 in a texture
    // 128 wide. Down, the image is stretched over the full height instead.
    const float u = (r - l) / TexWidth(texture), vb = ImageHeight(texture) / TexHeight(texture);
    const uint32_t c = ColorToArgb(colour);
    Put(v[0], l, t, c, 0.0f, 0.0f);
    Put(v[1], r, t, c, u, 0.0f);
    Put(v[2], l, b, c, 0.0f, vb);
    Put(v[3], r, b, c, u, vb);
}
