/*
 * Turns a list of corner points into a soft-edged polygon in screen space and wraps it as a page
 * component. Changing the points recomputes the corner normals; Transform turns, scales and moves
 * points and normals; Build lays rings of vertices along those normals and uploads them. The calls
 * must therefore run in the order Transform, Build, Draw. The triangle indices depend on the
 * outline and the Fill and Edge switches, not on position or colour, so they outlive most builds.
 * The component keeps its settings as given, makes the polygon from them in Setup and feeds it the
 * current key frame in each dirty Update.
 */
#include "gui/components/dpolygon.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_clip.h"
#include "basic/files/in_file.h"
#include "gui/components/gc_keyword.h"
#include "gui/core/gc_read_budget.h"
#include "gui/core/gc_work_count.h"
#include "gui/gc_desktop.h"

namespace {

ColorF Clamp01(const ColorF& c)
{
    return ColorF{std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                  std::clamp(c.a, 0.0f, 1.0f)};
}

// Compares the byte that alpha converts to, not the float, because that byte is what reaches the
// vertices.
bool Opaque(const ColorF& c) { return ColorChannelToByte(c.a) == 255; }

// Whether g lies inside the triangle (a, b, c): a corner never does; the horizontal line through g
// is cut with the sides, and g is inside when it lies strictly between two cuts (three cuts, through
// a corner, count as outside).
bool Inside(const DPolygon::Point& g, const DPolygon::Point& a, const DPolygon::Point& b, const DPolygon::Point& c)
{
    const DPolygon::Point* corners[3] = {&a, &b, &c};
    // Corners are matched by value, so a repeated point lying exactly on a corner does not block
    // an ear either.
    for (const DPolygon::Point* p : corners)
        if (p->X == g.X && p->Y == g.Y)
            return false;
    float cuts[3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const DPolygon::Point& p = *corners[i];
        const DPolygon::Point& q = *corners[(i + 1) % 3];
        if (!((p.Y <= g.Y && g.Y <= q.Y) || (q.Y <= g.Y && g.Y <= p.Y)))
            continue;
        // A horizontal side counts as one cut at q.X, which also keeps the divisor from being
        // zero. For the triangle (0,0), (4,0), (0,4) and g = (1,1), the cuts are at 3 and 0, and 0
        // < 1 < 3 puts g inside.
        cuts[n++] = p.Y == q.Y ? q.X : p.X + (g.Y - p.Y) * (q.X - p.X) / (q.Y - p.Y);
    }
    if (n != 2)
        return false;
    return std::min(cuts[0], cuts[1]) < g.X && g.X < std::max(cuts[0], cuts[1]);
}

}  // namespace

DPolygon::DPolygon(DSpace* ds) : DS(ds) { }

// Defined here, where dyn_buffer.h is included: the header has just forward declarations of the
// buffer classes, and a unique_ptr needs the full type to delete its object.
DPolygon::~DPolygon() { FreeBuffers(); }

bool DPolygon::Init()
{
    Points.clear();
    Regular = false;
    Form = 2;
    return true;
}

// Twice the signed area of the outline; the sign tells which way the corners run. The square
// (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, and the same corners in reverse order give
// -2.
float DPolygon::Orientation() const
{
    float s = 0.0f;
    const size_t n = Points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = Points[i];
        const Point& q = Points[(i + 1) % n];
        s += q.Y * p.X - q.X * p.Y;
    }
    return s;
}

void DPolygon::ComputeNormals()
{
    const size_t n = Points.size();
    if (n == 0)
        return;
    // Flips the side normals of an outline that runs the other way, so that they point outwards in
    // both cases and the rings of Build grow outwards.
    const float f = Orientation() < 0.0f ? -1.0f : 1.0f;
    auto normalise = [](float& x, float& y) {
        const float len = std::sqrt(x * x + y * y);
        // A vector this short, such as the side between two equal points, stays as it is instead
        // of being divided by almost nothing.
        if (len > 0.001f) {
            x /= len;
            y /= len;
        }
    };
    for (size_t i = 0; i < n; ++i) {
        Point& p = Points[i];
        const Point& q = Points[(i + n - 1) % n];
        const Point& r = Points[(i + 1) % n];
        float e1x = f * (p.Y - q.Y), e1y = f * (q.X - p.X);
        float e2x = f * (r.Y - p.Y), e2y = f * (p.X - r.X);
        normalise(e1x, e1y);
        normalise(e2x, e2y);
        float dx = e1x + e2x, dy = e1y + e2y;
        normalise(dx, dy);
        const float t = e1x * e2x + e1y * e2y;
        // Lengthens the corner normal so that both sides, moved along it, end up one unit away. At
        // a right angle t is 0 and the factor 1.414: corner (0,0) of the unit square gets (-0.707,
        // -0.707) * 1.414 = (-1, -1). Where the side normals are exactly opposite, t is -1 and the
        // formula would divide by zero.
        const float factor = t > -1.0f ? std::sqrt(2.0f / (t + 1.0f)) : FLT_MAX;
        p.Nx = dx * factor;
        p.Ny = dy * factor;
    }
    GcWorkCount::Get().NormalsComputed += n;
}

void DPolygon::AddPoint(float x, float y)
{
    Points.push_back(Point{x, y});
    Regular = false;
    ShapeChanged = true;
    // The whole outline is redone for each point: a new last point replaces the closing side,
    // which changes the normals of its neighbours, and it can reverse the sign of the area.
    ComputeNormals();
}

void DPolygon::ClearPoints()
{
    Points.clear();
    Regular = false;
    // With no points left, this empties the index list and zeroes the part counts, so Draw has
    // nothing of the old outline to show.
    BuildIndices();
}

void DPolygon::MakeRegular(int32_t n, float radius, float startDegrees)
{
    if (n <= 0)
        return;
    // Points on a circle in the order of their angles, within one round: a convex outline (the
    // rounding of its corners aside), whose fill is a fan.
    Regular = Points.empty();
    // For n = 4 and a start of -22.5 the angles are -22.5, 67.5, 157.5, 247.5 and 337.5: five
    // points, the last on top of the first. The MaxRegularPoints cap ends the loop even when step
    // is too small to change angle, and it holds the four vertex rings to 4 * 4096 = 16384
    // vertices, well within 16-bit indices.
    const float step = 360.0f / float(n);
    // A point for every angle up to start + 360: the last may repeat the first. The normals depend on
    // the whole outline only, so they are computed once, when all points are there.
    for (float angle = startDegrees; angle <= startDegrees + 360.0f && Points.size() < MaxRegularPoints;
         angle += step) {
        float xy[2];
        RotateDiagonal(xy, radius, angle);
        Points.push_back(Point{xy[0], xy[1]});
    }
    ShapeChanged = true;
    ComputeNormals();
}

void DPolygon::Transform(float scaleX, float scaleY, float degrees, float moveX, float moveY, float pivotX,
                         float pivotY, const ColorF& add, const ColorF& mul)
{
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    // The bounds start inside out so that the first point sets all four. Without points they stay
    // that way, which Build's tests for a positive extent catch.
    Bounds[0] = Bounds[1] = FLT_MAX;
    Bounds[2] = Bounds[3] = -FLT_MAX;
    for (Point& p : Points) {
        // The point is turned about the pivot first and scaled afterwards, so the scale acts along
        // the screen axes and not along the turned shape. At 90 degrees an offset of (1, 0)
        // becomes (0, -1).
        p.Tx = pivotX + ((p.Y - pivotY) * s + (p.X - pivotX) * c) * scaleX + moveX;
        p.Ty = pivotY + ((p.Y - pivotY) * c - (p.X - pivotX) * s) * scaleY + moveY;
        // The normal is turned but not scaled: the rim and edge widths are measured along it and
        // must not grow with the polygon.
        p.Tnx = p.Ny * s + c * p.Nx;
        p.Tny = c * p.Ny - p.Nx * s;
        Bounds[0] = std::min(Bounds[0], p.Tx);
        Bounds[1] = std::min(Bounds[1], p.Ty);
        Bounds[2] = std::max(Bounds[2], p.Tx);
        Bounds[3] = std::max(Bounds[3], p.Ty);
    }
    // The sum is clamped before mul is applied, so a channel of 0.8 with 0.5 added enters the
    // modulation as 1, not 1.3.
    TransformedFill = ColorModulate(
        Clamp01(ColorF{add.r + FillColor.r, add.g + FillColor.g, add.b + FillColor.b, add.a + FillColor.a}), mul);
    TransformedEdge = ColorModulate(
        Clamp01(ColorF{add.r + EdgeColor.r, add.g + EdgeColor.g, add.b + EdgeColor.b, add.a + EdgeColor.a}), mul);
}

// Appends the parts in the order fill, rim, edge band, fringe. Draw finds each part by adding up
// PartCount, so the two orders must stay the same.
void DPolygon::BuildIndices()
{
    IndexData.clear();
    std::fill(std::begin(PartCount), std::end(PartCount), 0);
    // Recorded ahead of the early returns, so that an outline with nothing to draw is not examined
    // again in every Build until something changes.
    IndexedPoints = Points.size();
    IndexedFill = Fill;
    IndexedEdge = Edge;
    ShapeChanged = false;
    const int32_t n = int32_t(Points.size());
    if (n < 3)
        return;
    ++GcWorkCount::Get().IndexBuilds;
    if (!Drawable())
        return;
    // ClipEars writes these numbers as vertex indices; they match because Build puts point i at
    // vertex i of the innermost ring.
    for (int32_t i = 0; i < n; ++i)
        Points[size_t(i)].Index = i;
    if (Fill) {
        if (Regular || Convex())
            FanIndices();
        else
            ClipEars();
        PartCount[0] = int32_t(IndexData.size());
    }
    // Joins two rings of n vertices with two triangles per side, j wrapping round to close the
    // outline. The two triangles wind in opposite directions, so both are visible only while
    // neither facing is culled.
    auto band = [&](int32_t inner, int32_t outer) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = (i + 1) % n;
            const uint16_t tri[6] = {uint16_t(inner + i), uint16_t(outer + i), uint16_t(outer + j),
                                     uint16_t(inner + j), uint16_t(outer + j), uint16_t(inner + i)};
            IndexData.insert(IndexData.end(), tri, tri + 6);
        }
        return 6 * n;
    };
    // Ring k starts at vertex k * n. An edged and filled square has 6 fill indices and 24 for each
    // of the three bands, 78 in all. Without Edge, Build makes just rings 0 and 1, so the other
    // two bands must be left out.
    PartCount[1] = band(0, n);
    if (Edge) {
        PartCount[2] = band(n, 2 * n);
        PartCount[3] = band(2 * n, 3 * n);
    }
}

bool DPolygon::Drawable() const
{
    // The area in double: the products of corners far below or above a pixel underflow or overflow in
    // float, which is what made every corner of a tiny outline look like an ear.
    double twiceArea = 0.0;
    const size_t n = Points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = Points[i];
        const Point& q = Points[(i + 1) % n];
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            return false;
        twiceArea += double(p.X) * double(q.Y) - double(q.X) * double(p.Y);
    }
    GcWorkCount::Get().TriangulationSteps += n;
    // The area is signed, so lobes running in opposite directions cancel: the figure of eight
    // (0,0), (1,1), (1,0), (0,1) sums to zero and is not drawn.
    return std::fabs(twiceArea) / 2.0 >= double(FLT_MIN);
}

bool DPolygon::Convex() const
{
    // Every corner turns the same way, and the turns add up to one round (a star turns twice).
    const size_t n = Points.size();
    int sign = 0;
    double turned = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Point& q = Points[(i + n - 1) % n];
        const Point& p = Points[i];
        const Point& r = Points[(i + 1) % n];
        const double ax = double(p.X) - q.X, ay = double(p.Y) - q.Y;
        const double bx = double(r.X) - p.X, by = double(r.Y) - p.Y;
        const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
        if (cross == 0.0 && dot < 0.0)
            return false;  // the outline goes back on itself
        if (cross != 0.0) {
            const int s = cross > 0.0 ? 1 : -1;
            if (sign != 0 && s != sign)
                return false;
            sign = s;
        }
        // The signed angle between the side coming in and the side going out.
        turned += std::atan2(cross, dot);
    }
    GcWorkCount::Get().TriangulationSteps += n;
    // The limit lies halfway between one round and two, which leaves room for rounding. A square
    // turns 4 * 90 = 360 degrees and passes; a five-pointed star drawn in one stroke turns 5 * 144
    // = 720 and fails, although its corners all turn the same way.
    return std::fabs(turned) < 3.0 * 3.14159265358979;
}

void DPolygon::FanIndices()
{
    // The triangles an ear clipping from the first corner cuts off a convex outline, in its order: a
    // fan from the last corner, the last triangle ending on it.
    const uint16_t n = uint16_t(Points.size());
    // Five corners give (4,0,1), (4,1,2) and then (2,3,4), n - 2 triangles in all. BuildIndices
    // has already turned away fewer than three points, so n - 3 below cannot go negative.
    for (uint16_t i = 0; i + 3 < n; ++i) {
        const uint16_t tri[3] = {uint16_t(n - 1), i, uint16_t(i + 1)};
        IndexData.insert(IndexData.end(), tri, tri + 3);
    }
    const uint16_t last[3] = {uint16_t(n - 3), uint16_t(n - 2), uint16_t(n - 1)};
    IndexData.insert(IndexData.end(), last, last + 3);
    GcWorkCount::Get().TriangulationSteps += n;
}

void DPolygon::ClipEars()
{
    // Ear clipping on the points in list order, for the outlines that are not convex: a page gives
    // such an outline at most 32 points (GcPolygon::MaxPoints), and the steps are bounded by what
    // such an outline can need, so that no outline costs more; past them the fill stays incomplete,
    // as when no ear is left.
    constexpr uint64_t MaxSteps = 32 * 32 * 32 * 2;
    const int32_t n = int32_t(Points.size());
    const bool negative = Orientation() < 0.0f;
    uint64_t insideTests = 0, steps = 0;
    // Holds the positions in Points of the corners not yet cut off, in outline order; Points
    // itself stays untouched.
    std::vector<int32_t> work(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        work[size_t(i)] = i;
    // A full search tries at most 32 corners at 1 + 32 steps each, and 32 points need 29 ears: 29
    // * 32 * 33 = 30624 steps, below the limit of 65536.
    while (work.size() > 3 && steps < MaxSteps) {
        bool clipped = false;
        for (size_t w = 0; w < work.size() && steps < MaxSteps; ++w) {
            ++steps;
            const Point& q = Points[size_t(work[w == 0 ? work.size() - 1 : w - 1])];
            const Point& p = Points[size_t(work[w])];
            const Point& r = Points[size_t(work[(w + 1) % work.size()])];
            // Has the sign of Orientation where the outline bulges at p and the opposite sign
            // where it is dented, and a dented corner can't be an ear.
            const float cross = (r.Y - q.Y) * (p.X - q.X) - (r.X - q.X) * (p.Y - q.Y);
            // Written as negated comparisons so that a cross that is not a number, from
            // overflowing products, skips the corner. In a positive outline a straight corner,
            // with cross 0, may still be cut off as a flat triangle.
            if (negative ? !(cross < 0.0f) : !(cross >= 0.0f))
                continue;
            bool empty = true;
            // Tests the points already cut off as well as those left in work. The three corners of
            // the ear are among them, and Inside rejects those by value.
            for (const Point& g : Points) {
                ++insideTests;
                ++steps;
                if (Inside(g, r, q, p)) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            IndexData.push_back(uint16_t(q.Index));
            IndexData.push_back(uint16_t(p.Index));
            IndexData.push_back(uint16_t(r.Index));
            // Taking p out makes q and r neighbours. The scan stops here because w no longer fits
            // the shortened list, and the next search starts again at the first corner.
            work.erase(work.begin() + ptrdiff_t(w));
            clipped = true;
            break;
        }
        if (!clipped)
            break;  // no ear: the fill stays incomplete
    }
    GcWorkCount::Get().InsideTests += insideTests;
    GcWorkCount::Get().TriangulationSteps += steps;
    // The last three corners form the closing triangle. With more left over, the search gave up,
    // and the ears found so far are the whole fill.
    if (work.size() == 3)
        for (int32_t i : work)
            IndexData.push_back(uint16_t(i));
}

void DPolygon::Build(bool force)
{
    if (!Fill && !Edge)
        return;
    // IndexedPoints starts at the greatest size_t, so the first Build makes the indices whatever
    // the flags say.
    if (force || ShapeChanged || IndexedPoints != Points.size() || IndexedFill != Fill || IndexedEdge != Edge)
        BuildIndices();
    const int32_t blend = ForceBlend ? ForceBlend : 1;
    // A gradient fill is blended even when TransformedFill is opaque, because its colours come
    // from GradCol1 and GradCol2, whose alpha is not looked at here. A plain opaque fill goes
    // without blending unless ForceBlend is set.
    PartBlend[0] = FillStyle != 0 ? blend : ForceBlend ? ForceBlend : Opaque(TransformedFill) ? 0 : 1;
    PartBlend[1] = blend;
    PartBlend[2] = Opaque(TransformedEdge) ? 0 : blend;
    PartBlend[3] = blend;
    const size_t n = Points.size();
    // Factors from virtual to back-buffer pixels; a missing device or a scale that is not positive
    // counts as 1, so the vertices can be built without a screen.
    const float sx = DS && DS->ScaleX > 0 ? DS->ScaleX : 1.0f, sy = DS && DS->ScaleY > 0 ? DS->ScaleY : 1.0f;
    const float w = EdgeWidth, e = Edge ? 1.0f : 0.0f;
    VertexData.assign(n * (Edge ? 4 : 2), ScreenVertex{0, 0, 0, 1, 0, 0, 0});
    const uint32_t fill = ColorToArgb(TransformedFill), edge = ColorToArgb(TransformedEdge);
    // The faded colours keep red, green and blue and drop just the alpha, so the soft border fades
    // out without shifting towards black.
    const uint32_t clearFill = ColorToArgb(ColorF{TransformedFill.r, TransformedFill.g, TransformedFill.b, 0});
    const uint32_t clearEdge = ColorToArgb(ColorF{TransformedEdge.r, TransformedEdge.g, TransformedEdge.b, 0});
    for (size_t i = 0; i < n; ++i) {
        const Point& p = Points[i];
        // With an edge, the innermost ring moves in by half the edge width so that the band is
        // centred on the outline. For width 4 at scale 1 and a normal of length 1, the rings lie
        // at -2, -1, +3 and +4: a solid band 4 wide with a one-pixel transition on either side.
        const float x1 = p.Tx * sx - e * w * sx * p.Tnx / 2.0f, y1 = p.Ty * sy - e * w * sy * p.Tny / 2.0f;
        uint32_t c1 = edge;
        if (Fill) {
            c1 = fill;
            // A negative t means no gradient, so the plain fill colour stays.
            float t = -1.0f;
            switch (FillStyle) {
            // Dividing by the scale brings the vertex back to virtual pixels, the unit of Bounds.
            // With bounds from 100 to 300, a vertex at 150 gets t = 0.25. A shape without height
            // takes 0 instead of dividing by zero.
            case 1: t = Bounds[3] > Bounds[1] ? (y1 / sy - Bounds[1]) / (Bounds[3] - Bounds[1]) : 0.0f; break;
            case 2: t = Bounds[2] > Bounds[0] ? (x1 / sx - Bounds[0]) / (Bounds[2] - Bounds[0]) : 0.0f; break;
            case 3: t = std::fabs(y1 / sy - GradientCentre[1]); break;
            case 4: t = std::fabs(x1 / sx - GradientCentre[0]); break;
            default: break;
            }
            if (t >= 0.0f)
                c1 = ColorToArgb(Vec4Lerp(GradCol1, GradCol2, t));
        }
        VertexData[i] = ScreenVertex{x1, y1, 0, 1, c1, 0, 0};
        // Without an edge this is the outermost ring and fades to clear; with one, it is where the
        // edge reaches its full colour.
        VertexData[n + i] = ScreenVertex{x1 + p.Tnx, y1 + p.Tny, 0, 1, Edge ? edge : clearFill, 0, 0};
        if (Edge) {
            VertexData[2 * n + i] =
                ScreenVertex{x1 + p.Tnx * (1 + w * sx), y1 + p.Tny * (1 + w * sy), 0, 1, edge, 0, 0};
            VertexData[3 * n + i] =
                ScreenVertex{x1 + p.Tnx * (2 + w * sx), y1 + p.Tny * (2 + w * sy), 0, 1, clearEdge, 0, 0};
        }
    }
    // Without a device the arrays are still complete, so Vertices and Indices can be read.
    if (!DS || !DS->Device || VertexData.empty() || IndexData.empty())
        return;
    // Buffers are made at the first upload and again after FreeBuffers, which is why Build, not
    // Draw, brings a freed polygon back.
    if (!VertexBuffer)
        VertexBuffer =
            std::make_unique<DDynVertexBuffer>(DS, 50, ScreenVertexFVF, int32_t(sizeof(ScreenVertex)), false);
    if (!IndexBuffer)
        IndexBuffer = std::make_unique<DDynIndexBuffer>(DS, 50, false);
    if (void* v = VertexBuffer->Lock(0, int32_t(VertexData.size()))) {
        std::memcpy(v, VertexData.data(), VertexData.size() * sizeof(ScreenVertex));
        VertexBuffer->Unlock();
    }
    if (uint16_t* ix = IndexBuffer->Lock(0, int32_t(IndexData.size()))) {
        std::memcpy(ix, IndexData.data(), IndexData.size() * sizeof(uint16_t));
        IndexBuffer->Unlock();
    }
}

void DPolygon::Draw(const GcViewport* viewport)
{
    if ((!Fill && !Edge) || VertexData.empty() || IndexData.empty() || !DS || !DS->Device || !VertexBuffer ||
        !IndexBuffer)
        return;
    DS->SetStream(0, VertexBuffer->Buffer, uint32_t(sizeof(ScreenVertex)));
    DS->SetIndices(IndexBuffer->Buffer);
    DS->SetFVF(ScreenVertexFVF);
    DS->DisableStage(0);
    DS->SetTexture(0, nullptr);
    if (viewport) {
        // Negative values are raised to 0 before the cast, since converting a negative float to an
        // unsigned integer is undefined. The size is rounded up to keep a partly covered last
        // pixel.
        gfx::Viewport vp{uint32_t(std::max(0.0f, float(viewport->X) * DS->ScaleX)),
                         uint32_t(std::max(0.0f, float(viewport->Y) * DS->ScaleY)),
                         uint32_t(std::max(0.0f, std::ceil(float(viewport->Width) * DS->ScaleX))),
                         uint32_t(std::max(0.0f, std::ceil(float(viewport->Height) * DS->ScaleY))),
                         viewport->MinZ,
                         viewport->MaxZ};
        ClipRectToScreen(vp, *DS);
        DS->SetViewport(&vp);
    }
    const uint32_t vertices = uint32_t(VertexData.size());
    uint32_t first = 0;
    for (int part = 0; part < 4; ++part) {
        const uint32_t count = uint32_t(PartCount[part]);
        // The rim is drawn even without a fill, because it is then the inner part of the edge; the
        // band needs a positive width.
        const bool drawn =
            (part == 0 && Fill) || part == 1 || (part == 2 && Edge && EdgeWidth > 0) || (part == 3 && Edge);
        if (count && drawn) {
            DS->SetBlendMode(PartBlend[part]);
            DS->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, vertices, first, count / 3);
        }
        // Advances past parts that were not drawn too, or the next part would start in the wrong
        // place. For the filled and edged square the parts start at 0, 6, 30 and 54.
        first += count;
    }
    // Puts the device's own viewport back, so that the clipping does not carry over to what is
    // drawn next.
    if (viewport)
        DS->SetViewport(&DS->Viewport);
}

void DPolygon::FreeBuffers()
{
    VertexBuffer.reset();
    IndexBuffer.reset();
}

// ---- the component ----------------------------------------------------------------------------------

GcComponent* GcPolygon::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    auto poly = std::make_unique<GcPolygon>(desktop);
    poly->ReadHeader(file);
    PolySettings s;
    char word[TokenBufferSize];
    while (GcComponent::NextWord(file, word, sizeof word)) {
        if (IsGcKeyword(word, "FillStyle")) {
            s.FillStyle = file->ReadInt();
        } else if (IsGcKeyword(word, "GradCol1")) {
            file->ReadColor(&s.GradCol1.r);
        } else if (IsGcKeyword(word, "GradCol2")) {
            file->ReadColor(&s.GradCol2.r);
        } else if (IsGcKeyword(word, "FillColor")) {
            file->ReadColor(&s.FillColor.r);
        } else if (IsGcKeyword(word, "EdgeColor")) {
            file->ReadColor(&s.EdgeColor.r);
        } else if (IsGcKeyword(word, "NoFill")) {
            s.Fill = false;
        } else if (IsGcKeyword(word, "NoEdge")) {
            s.Edge = false;
        } else if (IsGcKeyword(word, "ForceBlend")) {
            s.ForceBlend = file->ReadInt();
        } else if (IsGcKeyword(word, "EdgeWidth")) {
            s.EdgeWidth = file->ReadFloat();
        } else if (IsGcKeyword(word, "Point")) {
            // A 33rd point leaves its numbers where a word is expected.
            if (s.PointCount >= MaxPoints) {
                char next[TokenBufferSize];
                // Requires a word after the surplus Point and puts it back, so that the loop reads
                // it as the next keyword.
                if (file->ScanToken(next, sizeof next) != TokenIdent)
                    file->InputError("Not an identifier");
                file->PutBack();
                continue;
            }
            s.Points[s.PointCount][0] = file->ReadFloat();
            s.Points[s.PointCount][1] = file->ReadFloat();
            ++s.PointCount;
        } else if (IsGcKeyword(word, "NAngle")) {
            s.NAngleCount = file->ReadInt();
            s.NAngleRadius = file->ReadFloat();
        } else {
            poly->ReadKeyword(file, word);
        }
    }
    if (!poly->Setup(name, s))
        return nullptr;
    // Every corner is a vertex of each ring and a step of the triangulation: it weighs as a component.
    GcReadBudget::Charge(file, poly->Weight() - 1);
    return poly.release();
}

GcPolygon* GcPolygon::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const PolySettings& settings)
{
    auto poly = std::make_unique<GcPolygon>(desktop);
    poly->SetHeader(x, y, width, height);
    if (!poly->Setup(name, settings))
        return nullptr;
    return poly.release();
}

// Shared by Read, Create and Clone. It makes a fresh DPolygon from the settings, so changes made
// directly on the old one are not carried over.
bool GcPolygon::Setup(const char* name, const PolySettings& settings)
{
    Prepare(name);
    Settings = settings;
    Polygon = std::make_unique<DPolygon>(Desktop ? Desktop->Device : nullptr);
    if (!Polygon->Init())
        return false;
    Polygon->Fill = Settings.Fill;
    Polygon->EdgeColor = Settings.EdgeColor;
    Polygon->EdgeWidth = Settings.EdgeWidth;
    Polygon->Edge = Settings.Edge;
    Polygon->FillColor = Settings.FillColor;
    Polygon->FillStyle = Settings.FillStyle;
    Polygon->GradCol1 = Settings.GradCol1;
    Polygon->GradCol2 = Settings.GradCol2;
    Polygon->ForceBlend = Settings.ForceBlend;
    // PointCount is limited again here because Create takes settings from its caller, and a larger
    // count would read past the end of the array.
    for (int32_t i = 0; i < std::min(Settings.PointCount, int32_t(MaxPoints)); ++i) {
        Polygon->AddPoint(Settings.Points[i][0], Settings.Points[i][1]);
        MarkDirty();
    }
    // A regular polygon replaces the listed points. They are cleared first because MakeRegular
    // would otherwise append to them and leave Regular false. A negative count ends with no
    // points, and nothing is drawn.
    if (Settings.NAngleCount != 0) {
        Polygon->ClearPoints();
        Polygon->MakeRegular(Settings.NAngleCount, Settings.NAngleRadius,
                             -360.0f / (4.0f * float(Settings.NAngleCount)));
        MarkDirty();
    }
    TypeCode = GcTypePolygon;
    return true;
}

GcComponent* GcPolygon::Clone() const
{
    auto* poly = new GcPolygon(Desktop);
    poly->CopyBaseFrom(*this);
    poly->Setup(Name, Settings);
    return poly;
}

// One for the component and one per corner. Read charges Weight() - 1, the corners alone: 5 for a
// pentagon given by five points.
int64_t GcPolygon::Weight() const { return 1 + (Polygon ? int64_t(Polygon->Points.size()) : 0); }

bool GcPolygon::HitTestAt(float offsetX, float offsetY, int32_t x, int32_t y) const
{
    // The outline's points are placed around the component's position, so the tested point is
    // shifted by half the size before the base class checks it. With Width 100, an x of -50 is
    // tested as 0.
    return GcComponent::HitTestAt(offsetX, offsetY, x + Width / 2, y + Height / 2);
}

bool GcPolygon::HitTest(int32_t x, int32_t y) const { return GcComponent::HitTest(x + Width / 2, y + Height / 2); }

bool GcPolygon::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    // The base class still handles the message, but its answer is dropped: a polygon reports false
    // for all input.
    GcComponent::OnInput(x, y, message, param);
    return false;
}

void GcPolygon::FreeResources()
{
    // Draw skips the polygon until the next Build makes the buffers again, and Update calls Build
    // only while Dirty is set.
    if (Polygon)
        Polygon->FreeBuffers();
}

bool GcPolygon::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                       const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    if (Dirty && Polygon) {
        const GcKeyFrame& k = *CurrentKey;
        // Taken from Settings rather than from the polygon's own colours, which already hold the
        // last result; otherwise the change would build up with each update.
        Polygon->EdgeColor = TransformColor(Settings.EdgeColor);
        Polygon->FillColor = TransformColor(Settings.FillColor);
        Polygon->Transform(k.V[GcKeyFrame::ScaleX], k.V[GcKeyFrame::ScaleY], k.V[GcKeyFrame::Rot],
                           k.V[GcKeyFrame::PosX] + X + originX, k.V[GcKeyFrame::PosY] + Y + originY, Pivot[0], Pivot[1],
                           k.AddColor(), k.MulColor());
        // The triangles are made again only when the outline changed: a moved, turned or recoloured
        // polygon keeps them.
        Polygon->Build(false);
    }
    // Reached only when the base update succeeded; after a refused one Dirty stays set and the
    // build is made up for later.
    Dirty = false;
    return true;
}

bool GcPolygon::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    if (Polygon)
        Polygon->Draw(viewport);
    // Called after the polygon has put its own stream, indices, vertex format and texture state on
    // the device.
    if (Desktop)
        Desktop->PrepareDraw();
    return true;
}
