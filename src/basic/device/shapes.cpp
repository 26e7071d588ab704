/*
 * Turns two-dimensional paths into triangles with soft edges and draws them. MoveTo, LineTo, ArcTo
 * and EndPath record points and count in advance the vertices and indices they will need; Draw
 * locks buffers of those sizes, fills them and corrects the counts; SetViewport then renders from
 * the buffers and counts alone. A point's offsets depend on the direction that follows it, so they
 * are filled in by the next LineTo or by EndPath, not when the point is added. Init must supply
 * the device before Draw, and Clear starts a new shape in the same storage.
 */
#include "basic/device/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_clip.h"
#include "basic/device/screen_vertex.h"

namespace {

constexpr float Pi = 3.14159265358979f;

// The colour scaled per channel, packed as A8R8G8B8.
uint32_t Pack(const ColorF& c, float r, float g, float b, float a)
{
    return ColorToArgb({c.r * r, c.g * g, c.b * b, c.a * a});
}

void Normalise(float& x, float& y)
{
    const float len = std::sqrt(x * x + y * y);
    // A vector this short is left as it is, which avoids dividing by zero: a segment of zero
    // length keeps the direction (0, 0) and so gets no offsets and no cap length.
    if (len > 0.001f) {
        x /= len;
        y /= len;
    }
}

}  // namespace

// The shape owns both buffer objects, which are freed before they are deleted; DS is only
// borrowed.
DShape::~DShape()
{
    if (Vertices)
        Vertices->Free();
    if (Indices)
        Indices->Free();
    delete Vertices;
    delete Indices;
    FreePoints();
}

void DShape::Init(DSpace* ds)
{
    DS = ds;
    LineWidth = 0.5f;
    EdgeWidth = 1.0f;
    Colour = {1, 1, 1, 1};
}

// Keeps the point records and the buffers for reuse. With Count at 0, the EndPath inside the next
// MoveTo does nothing.
void DShape::Clear()
{
    Count = 0;
    VertexCount = IndexCount = FillVertexCount = 0;
}

// Releases the records but not the vertex and index counts, so SetViewport can still render what
// was built.
void DShape::FreePoints()
{
    Points.clear();
    Points.shrink_to_fit();
    Count = 0;
}

void DShape::SetRefPoint(float x, float y)
{
    RefX = x;
    RefY = y;
    RefSet = true;
}

// The returned reference holds only until the next AddPoint, since growing Points can move every
// record.
ShapePoint& DShape::AddPoint(float x, float y, float z)
{
    if (size_t(Count) >= Points.size())
        Points.resize(Points.size() + 10);
    ShapePoint& p = Points[size_t(Count++)];
    // A slot used before Clear still holds its old flags and offsets, so it is reset first.
    p = ShapePoint{};
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.Colour = Colour;
    return p;
}

// (nx, ny) is the normal, longer than 1 at a mitred corner. With the default widths 0.5 and 1, a
// unit normal gives a half width of 0.25 and an outer offset of 1.25.
void DShape::SetOffsets(ShapePoint& p, float nx, float ny)
{
    const float half = LineWidth * 0.5f, outer = LineWidth * 0.5f + EdgeWidth;
    p.HalfX = nx * half;
    p.HalfY = ny * half;
    p.OuterX = nx * outer;
    p.OuterY = ny * outer;
}

ShapePoint* DShape::MoveTo(float x, float y, float z, float dirX, float dirY)
{
    // Must come first: closing the previous path needs its LastDir, which is overwritten below.
    EndPath();
    // With a start direction the first LineTo mitres against it and adds no cap.
    if (dirX != NoDirection) {
        Normalise(dirX, dirY);
        LastDir[0] = dirX;
        LastDir[1] = dirY;
    } else {
        LastDir[0] = NoDirection;
    }
    ShapePoint& p = AddPoint(x, y, z);
    p.Start = true;
    VertexCount += 4;
    if (RefSet) {
        p.RefX = RefX;
        p.RefY = RefY;
        p.RefColour = RefColour;
    }
    return &p;
}

ShapePoint* DShape::LineTo(float x, float y, float z)
{
    if (Count == 0)
        return nullptr;
    ShapePoint* last = &Points[size_t(Count - 1)];
    if (last->Ended)
        return last;
    float dx = x - last->X, dy = y - last->Y;
    Normalise(dx, dy);
    // First segment without a start direction: the offsets are square to the segment, and the cap
    // points backwards, costing two triangles (6 indices).
    if (LastDir[0] == NoDirection) {
        SetOffsets(*last, -dy, dx);
        if (EdgeWidth > 0) {
            last->CapX = -dx * EdgeWidth;
            last->CapY = -dy * EdgeWidth;
            IndexCount += 6;
        }
    } else {
        // Dividing the difference of the directions by their cross product gives the mitre that
        // keeps the full width on both segments. Turning from (1, 0) to (0, 1): c = -1 and the
        // normal is (-1, 1), of length 1.41. When c is 0 there is no corner to mitre, and the
        // segment's own normal serves.
        const float c = dx * LastDir[1] - dy * LastDir[0];
        if (c != 0.0f)
            SetOffsets(*last, (LastDir[0] - dx) / c, (LastDir[1] - dy) / c);
        else
            SetOffsets(*last, -dy, dx);
    }
    LastDir[0] = dx;
    LastDir[1] = dy;
    // AddPoint can move the records, so the work on last has to be finished before this.
    ShapePoint& p = AddPoint(x, y, z);
    VertexCount += 4;
    // Three strips (edge, core, edge) of two triangles each: 18 indices.
    IndexCount += 18;
    if (RefSet) {
        p.Filled = true;
        p.RefX = RefX;
        p.RefY = RefY;
        p.RefColour = RefColour;
        FillVertexCount += 3;
    }
    return &p;
}

ShapePoint* DShape::ArcTo(float x, float y, float cx, float cy, int32_t segments)
{
    if (Count == 0)
        return nullptr;
    const ShapePoint& last = Points[size_t(Count - 1)];
    if (last.Ended)
        return &Points[size_t(Count - 1)];
    const float a0 = std::atan2(last.Y - cy, last.X - cx);
    float a1 = std::atan2(y - cy, x - cx);
    // Keeps the sweep towards increasing angle: from 90 to 0 degrees, a1 becomes 360 and the arc
    // covers 270. Equal angles give no sweep, not a full circle.
    if (a1 < a0)
        a1 += 2 * Pi;
    const int32_t n = std::max(segments, 1);
    const float r0 = std::hypot(last.X - cx, last.Y - cy);
    const float step = (a1 - a0) / float(n);
    const float dr = (std::hypot(x - cx, y - cy) - r0) / float(n);
    // Places the n - 1 inner points; the end is added with its exact coordinates, free of
    // rounding. The loop uses only values copied out of last, whose record LineTo may move.
    for (int32_t k = 1; k < n; ++k) {
        const float r = r0 + float(k) * dr, a = a0 + float(k) * step;
        LineTo(cx + r * std::cos(a), cy + r * std::sin(a), 0.0f);
    }
    return LineTo(x, y, 0.0f);
}

void DShape::EndPath(float dirX, float dirY)
{
    if (Count == 0)
        return;
    ShapePoint& last = Points[size_t(Count - 1)];
    // A lone start point has no segment to end. The Ended test lets Draw call this on each build
    // without counting the cap twice.
    if (last.Start || last.Ended)
        return;
    last.Ended = true;
    if (dirX == NoDirection) {
        SetOffsets(last, -LastDir[1], LastDir[0]);
        if (EdgeWidth > 0) {
            last.CapX = LastDir[0] * EdgeWidth;
            last.CapY = LastDir[1] * EdgeWidth;
            IndexCount += 6;
        }
    } else {
        Normalise(dirX, dirY);
        SetOffsets(last, LastDir[0] - dirX, LastDir[1] - dirY);
    }
}

bool DShape::Draw(float ox, float oy, float s, float r, float g, float b, float a, float rr, float rg, float rb,
                  float ra)
{
    EndPath();
    if (VertexCount == 0 || !DS)
        return false;
    if (!Vertices)
        Vertices = new DDynVertexBuffer(DS, 100, ScreenVertexFVF, sizeof(ScreenVertex), false);
    if (!Indices)
        Indices = new DDynIndexBuffer(DS, 100, false);
    // The cross-sections come first in the buffer, the fill triangles after them.
    const int32_t total = VertexCount + FillVertexCount;
    auto* v = static_cast<ScreenVertex*>(Vertices->Lock(0, total));
    if (!v)
        return false;
    // The indices are rewritten on every build: their pattern follows the path structure (starts and
    // caps), so a rebuilt shape of equal or smaller size must not draw with the previous ones.
    uint16_t* idx = IndexCount > 0 ? Indices->Lock(0, IndexCount) : nullptr;
    if (IndexCount > 0 && !idx) {
        Vertices->Unlock();
        return false;
    }
    // Fill slots that stay unused, and anything in a vertex that put does not set, are left zero.
    std::memset(v, 0, sizeof(ScreenVertex) * size_t(total));
    const float sx = DS->ScaleX, sy = DS->ScaleY;
    auto put = [&](ScreenVertex& out, float x, float y, float z, uint32_t colour) {
        out.X = x * sx;
        out.Y = y * sy;
        out.Z = z;
        out.Rhw = 1.0f;
        out.Colour = colour;
    };
    ScreenVertex* fill = v + VertexCount;
    int32_t written = 0;
    // Only Count points exist; VertexCount is 4 per point.
    const int32_t points = std::min(Count, VertexCount / 4);
    for (int32_t i = 0; i < points; ++i) {
        const ShapePoint& p = Points[size_t(i)];
        const float px = ox + s * p.X, py = oy + s * p.Y;
        const uint32_t core = Pack(p.Colour, r, g, b, a);
        // Same colour with alpha 0, so that only the opacity fades across the edge.
        const uint32_t edge = core & 0x00FFFFFF;
        ScreenVertex* q = v + 4 * i;
        // The four run across the line from one outer edge to the other. The offsets are added
        // after s is applied, so s changes the path's size but not its line width.
        put(q[0], px + p.OuterX + p.CapX, py + p.OuterY + p.CapY, p.Z, edge);
        put(q[1], px + p.HalfX, py + p.HalfY, p.Z, core);
        put(q[2], px - p.HalfX, py - p.HalfY, p.Z, core);
        put(q[3], px - p.OuterX + p.CapX, py - p.OuterY + p.CapY, p.Z, edge);
        if (p.Filled && i > 0 && fill + 3 <= v + total) {
            const ShapePoint& m = Points[size_t(i - 1)];
            const uint32_t mref = Pack(m.RefColour, rr, rg, rb, ra);
            put(fill[0], ox + s * m.RefX, oy + s * m.RefY, m.Z, mref);
            put(fill[1], ox + s * m.X, oy + s * m.Y, m.Z, mref);
            put(fill[2], px, py, p.Z, Pack(p.RefColour, rr, rg, rb, ra));
            fill += 3;
        }
        const int32_t w = 4 * i;
        auto tri = [&](int32_t i0, int32_t i1, int32_t i2) {
            // Keeps writes inside the locked range, and returns before idx is touched when it is
            // null, as IndexCount is then 0.
            if (written + 3 > IndexCount)
                return;
            idx[written++] = uint16_t(i0);
            idx[written++] = uint16_t(i1);
            idx[written++] = uint16_t(i2);
        };
        if (p.CapX != 0.0f || p.CapY != 0.0f) {
            tri(w, w + 1, w + 3);
            tri(w + 3, w + 1, w + 2);
        }
        // Joins this section to the previous one. For i = 1, w is 4: the pairs 0-1 and 4-5 bound
        // one edge, 1-2 and 5-6 the core, 2-3 and 6-7 the other edge.
        if (!p.Start && i > 0) {
            tri(w - 3, w - 4, w + 1);
            tri(w + 1, w - 4, w);
            tri(w - 2, w - 3, w + 2);
            tri(w + 2, w - 3, w + 1);
            tri(w - 1, w - 2, w + 3);
            tri(w + 3, w - 2, w + 2);
        }
    }
    // A counted cap that got no length (a segment of zero length) wrote no indices: draw only what
    // was written, never stale or unwritten indices.
    IndexCount = written;
    FillVertexCount = int32_t(fill - (v + VertexCount));
    Vertices->Unlock();
    if (idx)
        Indices->Unlock();
    return true;
}

void DShape::SetViewport(const ShapeViewport* viewport)
{
    // Needs an earlier Draw that made the vertex buffer.
    if (VertexCount == 0 || !DS || !Vertices || !Vertices->Buffer)
        return;
    if (viewport) {
        // The origin truncated and the size rounded up, in pixels; a part left of or above the screen
        // is cut off, and the rest is clipped to the screen so that the device always accepts it.
        auto toPixels = [](float origin, float size, float scale, uint32_t& at, uint32_t& extent) {
            double o = std::trunc(double(origin) * scale), e = std::ceil(double(size) * scale);
            if (!(o == o) || !(e == e))  // not a number
                o = e = 0;
            // A negative origin shortens the extent: origin -10 and size 100 become 0 and 90.
            if (o < 0) {
                e += o;
                o = 0;
            }
            // Limited before the cast, because converting a double outside the range of uint32_t
            // is undefined.
            at = uint32_t(std::min(o, 4294967295.0));
            extent = uint32_t(std::clamp(e, 0.0, 4294967295.0));
        };
        gfx::Viewport vp{0, 0, 0, 0, viewport->MinZ, viewport->MaxZ};
        toPixels(viewport->X, viewport->Width, DS->ScaleX, vp.X, vp.Width);
        toPixels(viewport->Y, viewport->Height, DS->ScaleY, vp.Y, vp.Height);
        ClipRectToScreen(vp, *DS);
        DXCHECK(DS->SetViewport(&vp));
    }
    DS->DisableStage(0);
    DS->SetZBuffer(true, true);
    DS->SetBlendMode(1);
    DS->SetFVF(ScreenVertexFVF);
    DS->SetStream(0, Vertices->Buffer, sizeof(ScreenVertex));
    if (Indices && Indices->Buffer)
        DS->SetIndices(Indices->Buffer);
    // Fills are drawn first so that the lines blend over them; they start at vertex VertexCount
    // and use no indices.
    if (FillVertexCount > 0)
        DS->DrawPrimitive(gfx::PrimitiveType::TriangleList, uint32_t(VertexCount), uint32_t(FillVertexCount / 3));
    if (IndexCount > 0 && Indices && Indices->Buffer)
        DS->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(VertexCount), 0,
                                 uint32_t(IndexCount / 3));
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
    if (viewport)
        DXCHECK(DS->SetViewport(&DS->Viewport));
}
