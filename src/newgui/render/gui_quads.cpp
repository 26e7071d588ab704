/*
 * Turns rectangles, points and tiled or textured quads into vertices held in memory, ready for
 * GuiRender to copy and draw. Construction goes through Make, which allocates the arrays and takes
 * a range from the renderer; the destructor gives that range back. The fill methods write vertices
 * and draw state first, then SetCounts, then Touch, which recomputes the bounds, shows the batch
 * and flags its range for upload. Draw only passes the range and state to GuiRender::DrawBatch, so
 * new vertices reach the device buffers with the next upload, not at the draw itself.
 */
#include "newgui/render/gui_quads.h"

#include <algorithm>
#include <cstring>

#include "basic/core/log.h"
#include "newgui/render/gui_render.h"

GuiQuads::GuiQuads(bool dynamic, int vertexCap, int primKind)
{
    Make(dynamic, vertexCap, 0, primKind);
    mMode = 0x08;
}

GuiQuads::GuiQuads(bool dynamic, int vertexCap, int indexCap, int primKind)
{
    Make(dynamic, vertexCap, indexCap, primKind);
    mMode = 0x45;
}

void GuiQuads::Make(bool dynamic, int vertexCap, int indexCap, int primKind)
{
    if (vertexCap < 0 || vertexCap > MaxVertices || indexCap < 0) {
        LogPrint("GUI batch of %d vertices and %d indices: capacities held to 0..%d", vertexCap, indexCap, MaxVertices);
        // A batch over the limit is cut rather than refused: 20000 glyphs ask for 80000 vertices
        // and get 65536.
        vertexCap = std::clamp(vertexCap, 0, MaxVertices);
        indexCap = std::clamp(indexCap, 0, 6 * MaxVertices);
    }
    mDynamic = dynamic ? 1 : 0;
    mVertexCap = vertexCap;
    mIndexCap = indexCap;
    mPrimKind = primKind;
    mVertices = new GuiVertex[size_t(vertexCap)]();
    if (indexCap > 0)
        mIndices = new uint16_t[size_t(indexCap)]();
    // Register reads mDynamic to pick the chain and the two capacities to size the range, so they
    // must be set by now. It returns null while the renderer has no chains; the batch can still be
    // filled, but its draws do nothing.
    mRange = GuiRender::Register(this);
}

GuiQuads::~GuiQuads()
{
    // The range is null when the renderer was destroyed first, since a node's destructor clears
    // mRange in its batches; Unregister accepts that.
    GuiRender::Unregister(mRange);
    delete[] mVertices;
    delete[] mIndices;
}

// The box covers only the vertices in use, so the counts have to be set before this call.
// DrawBatch relies on it to decide whether a batch may be drawn ahead of others.
void GuiQuads::Touch()
{
    if (mVertexCount > 0) {
        mBounds = {mVertices[0].X, mVertices[0].Y, mVertices[0].X, mVertices[0].Y};
        for (int i = 1; i < mVertexCount; ++i) {
            mBounds.Left = std::min(mBounds.Left, mVertices[i].X);
            mBounds.Top = std::min(mBounds.Top, mVertices[i].Y);
            mBounds.Right = std::max(mBounds.Right, mVertices[i].X);
            mBounds.Bottom = std::max(mBounds.Bottom, mVertices[i].Y);
        }
    } else {
        mBounds = GuiRect{};
    }
    mDirty = 1;
    mVisible = 1;
    GuiRender::MarkDirty(mRange);
}

void GuiQuads::SetCounts(int vertices, int indices, int primitives)
{
    mVertexCount = std::clamp(vertices, 0, mVertexCap);
    mIndexCount = std::clamp(indices, 0, mIndexCap);
    mPrimCount = std::max(primitives, 0);
}

void GuiQuads::SetVisible(bool visible)
{
    if ((mVisible != 0) == visible)
        return;
    mVisible = visible ? 1 : 0;
    // Upload skips hidden batches yet clears the node's request, and a discarding lock drops their
    // old contents, so a batch shown again has to ask for a fresh copy.
    if (visible)
        Touch();
}

void GuiQuads::Draw(uint32_t colour, int mode)
{
    if (mVisible)
        GuiRender::DrawBatch(mRange, colour, mode, mTexture, mPrimKind, mFilter);
}

void GuiQuads::Transform(const GuiMatrix& matrix)
{
    for (int i = 0; i < mVertexCount; ++i) {
        GuiPoint p{mVertices[i].X, mVertices[i].Y};
        MatrixTransformPoint(matrix, p);
        mVertices[i].X = p.X;
        mVertices[i].Y = p.Y;
    }
    Touch();
}

void GuiQuads::FillQuad(const GuiRect& r, uint32_t colour, DTexture* texture, const GuiRect& uv)
{
    mTexture = texture;
    mColour = colour;
    mPrimKind = GuiTriFan;
    // A fan needs all four corners; a smaller batch is emptied instead, and DrawBatch skips it
    // because it has no vertices.
    if (mVertexCap < 4) {
        SetCounts(0, 0, 0);
        Touch();
        return;
    }
    const GuiVertex v[4] = {{r.Left, r.Top, colour, uv.Left, uv.Top},
                            {r.Right, r.Top, colour, uv.Right, uv.Top},
                            {r.Right, r.Bottom, colour, uv.Right, uv.Bottom},
                            {r.Left, r.Bottom, colour, uv.Left, uv.Bottom}};
    std::copy(v, v + 4, mVertices);
    SetCounts(4, 0, 2);
    Touch();
}

void GuiQuads::SetQuad(const GuiRect& r, uint32_t colour, DTexture* texture)
{
    if (!texture) {
        mMode = 0x42;
        mFilter = GuiFilterPoint;
    }
    FillQuad(r, colour, texture, GuiRect{0, 0, 1, 1});
}

void GuiQuads::SetTexturedQuad(const GuiRect& r, uint32_t colour, DTexture* texture, const GuiRect& uv)
{
    FillQuad(r, colour, texture, uv);
}

void GuiQuads::SetTiledQuad(const GuiRect& r, uint32_t colour, DTexture* texture, float tileW, float tileH)
{
    // A tile of no size repeats nothing: the texture is stretched once over the quad.
    if (!(tileW > 0) || !(tileH > 0)) {
        static int reports = 20;  // a layout made every frame would fill the log
        if (reports > 0 && reports--)
            LogPrint("GUI tiled quad with tiles of %g x %g pixels: the texture is stretched instead", tileW, tileH);
    }
    // A quad 100 pixels wide with 32 pixel tiles gets u = 3.125, which repeats the texture because
    // BeginRender selects wrap addressing. Each axis falls back to 1 on its own, so a zero tileW
    // leaves the vertical tiling intact.
    const float u = tileW > 0 ? r.Width() / tileW : 1.0f;
    const float v = tileH > 0 ? r.Height() / tileH : 1.0f;
    FillQuad(r, colour, texture, GuiRect{0, 0, u, v});
}

namespace {

// Primitives drawn from n vertices (or indices) of a kind: never more than the points hold.
int PrimitivesOf(int kind, int n)
{
    // Leftover points are dropped: 8 points make 2 list triangles, 6 strip or fan triangles, 4
    // separate lines or 7 joined ones.
    switch (kind) {
    case GuiTriList: return n / 3;
    case GuiTriStrip:
    case GuiTriFan: return std::max(n - 2, 0);
    case GuiLineList: return n / 2;
    case GuiLineStrip: return std::max(n - 1, 0);
    default: return n;
    }
}

}  // namespace

void GuiQuads::SetPoints(const GuiPoint* points, int count, uint32_t colour, int mode, int primKind)
{
    const int n = points ? std::clamp(count, 0, mVertexCap) : 0;
    for (int i = 0; i < n; ++i) {
        mVertices[i].X = points[i].X;
        mVertices[i].Y = points[i].Y;
        mVertices[i].Colour = colour;
    }
    mTexture = nullptr;
    mFilter = GuiFilterPoint;
    mColour = colour;
    mMode = mode;
    mPrimKind = primKind;
    SetCounts(n, 0, PrimitivesOf(primKind, n));
    Touch();
}

void GuiQuads::SetIndexedPoints(const GuiPoint* points, int count, const uint16_t* indices, int indexCount,
                                uint32_t colour, int mode, int primKind)
{
    const int n = points ? std::clamp(count, 0, mVertexCap) : 0;
    const int ni = indices && n > 0 ? std::clamp(indexCount, 0, mIndexCap) : 0;
    for (int i = 0; i < n; ++i) {
        mVertices[i].X = points[i].X;
        mVertices[i].Y = points[i].Y;
        mVertices[i].Colour = colour;
    }
    // An index beyond the points would draw another batch's vertices: it takes the first point.
    for (int i = 0; i < ni; ++i)
        mIndices[i] = indices[i] < n ? indices[i] : 0;
    mTexture = nullptr;
    mFilter = GuiFilterPoint;
    mColour = colour;
    mMode = mode;
    mPrimKind = primKind;
    // Primitives come from the indices, not the points: 4 points with 6 indices give 2 triangles.
    SetCounts(n, ni, PrimitivesOf(primKind, ni));
    Touch();
}

GuiQuads* NewGlyphBatch(int glyphs)
{
    auto* q = new GuiQuads(true, glyphs * 4, glyphs * 6, GuiTriList);
    q->SetVisible(false);
    return q;
}

GuiQuads* NewFixedGlyphBatch(size_t glyphs)
{
    const int n = int(glyphs) + 1;
    return new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
}
