/*
 * Holds batches that it draws in the order they were added and deletes when cleared, including
 * those handed to it through Add. On top of that it builds a nine-slice frame from four
 * consecutive batches: corners, horizontal edges, vertical edges and centre, one for each texture.
 * A frame call creates the batches it does not find and refills those it does, so passing the same
 * first index again updates a frame in place.
 */
#include "newgui/render/gui_quad_list.h"

#include "newgui/render/gui_render.h"

GuiQuads* GuiQuadList::AddQuads(DTexture* texture, uint32_t colour, int mode, int vertexCap, int primKind)
{
    GuiQuads* b = new GuiQuads(mDynamic != 0, vertexCap, primKind);
    b->mTexture = texture;
    b->mColour = colour;
    b->mMode = mode;
    Add(b);
    return b;
}

GuiQuads* GuiQuadList::AddIndexed(DTexture* texture, uint32_t colour, int mode, int vertexCap, int indexCap,
                                  int primKind)
{
    GuiQuads* b = new GuiQuads(mDynamic != 0, vertexCap, indexCap, primKind);
    b->mTexture = texture;
    b->mColour = colour;
    b->mMode = mode;
    Add(b);
    return b;
}

int GuiQuadList::Add(GuiQuads* batch)
{
    // Refusing null here matters because Draw uses the stored pointers without a test.
    if (!batch)
        return -1;
    mBatches.push_back(batch);
    return int(mBatches.size()) - 1;
}

GuiQuads* GuiQuadList::At(int index) const
{
    return index >= 0 && index < int(mBatches.size()) ? mBatches[size_t(index)] : nullptr;
}

void GuiQuadList::Draw()
{
    for (GuiQuads* b : mBatches)
        if (b->mVisible)
            b->Draw(b->mColour, b->mMode);
}

void GuiQuadList::Clear()
{
    // Pointers obtained earlier from AddQuads, AddIndexed or At are dangling after this.
    for (GuiQuads* b : mBatches)
        delete b;
    mBatches.clear();
}

namespace {

// Appends quad k of an indexed batch: corners in the order top-left, top-right, bottom-right,
// bottom-left, texture coordinates from the uv rectangle in the same order; vertex colours untouched.
void PutQuad(GuiQuads* b, int k, const GuiRect& r, const GuiRect& uv)
{
    GuiVertex* v = b->mVertices + 4 * k;
    v[0].X = r.Left, v[0].Y = r.Top, v[0].U = uv.Left, v[0].V = uv.Top;
    v[1].X = r.Right, v[1].Y = r.Top, v[1].U = uv.Right, v[1].V = uv.Top;
    v[2].X = r.Right, v[2].Y = r.Bottom, v[2].U = uv.Right, v[2].V = uv.Bottom;
    v[3].X = r.Left, v[3].Y = r.Bottom, v[3].U = uv.Left, v[3].V = uv.Bottom;
    uint16_t* i = b->mIndices + 6 * k;
    // Quad k owns four vertices and six indices; k = 2 has base 8 and indices 8, 9, 10, 8, 10, 11.
    const uint16_t base = uint16_t(4 * k);
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int n = 0; n < 6; ++n)
        i[n] = uint16_t(base + order[n]);
}

GuiQuads* Entry(GuiQuadList& list, int index, bool indexed, int vertices, DTexture* texture, uint32_t colour, int mode)
{
    // The texture, colour and mode apply only to a batch made here; one already in the list keeps
    // its own.
    if (GuiQuads* b = list.At(index))
        return b;
    // Six indices for every four vertices: 16 vertices get 24, 8 get 12.
    return indexed ? list.AddIndexed(texture, colour, mode, vertices, vertices / 4 * 6, GuiTriList)
                   : list.AddQuads(texture, colour, mode, vertices, GuiTriFan);
}

void FillQuads(GuiQuads* b, const GuiRect* rects, const GuiRect* uvs, int count)
{
    // A batch already at this index may have been made with less room or without indices. It is
    // emptied so that nothing is written past its arrays.
    if (b->mVertexCap < 4 * count || b->mIndexCap < 6 * count || !b->mIndices) {
        b->SetCounts(0, 0, 0);
        b->Touch();
        return;
    }
    for (int k = 0; k < count; ++k)
        PutQuad(b, k, rects[k], uvs[k]);
    b->SetCounts(4 * count, 6 * count, 2 * count);
    b->Touch();
}

}  // namespace

void DrawFrame(GuiQuadList& list, const GuiRect& rect, const GuiRect& margins, DTexture* corner, DTexture* hEdge,
               DTexture* vEdge, DTexture* centre, float edgeTileW, float edgeTileH, float centreTileW,
               float centreTileH, uint32_t colour, int mode, int first)
{
    if (first < 0 || first > list.Count())
        first = list.Count();
    GuiRect r = rect;
    GuiSnapRect(r);
    // The texture coordinate of the corner picture's half, a half texel beyond it; a picture of one
    // pixel or none has no such texel.
    const float w = GuiRender::TextureSize(corner).X;
    // A picture 32 pixels wide gives 16 / 31, about 0.516. The corner's width alone decides m,
    // which is also used for v and for both edge pictures.
    const float m = w > 1.0f ? 0.5f * w / (w - 1.0f) : 0.5f;

    GuiQuads* corners = Entry(list, first, true, 16, corner, colour, mode);
    GuiQuads* hEdges = Entry(list, first + 1, true, 8, hEdge, colour, mode);
    GuiQuads* vEdges = Entry(list, first + 2, true, 8, vEdge, colour, mode);
    GuiQuads* middle = Entry(list, first + 3, false, 4, centre, colour, mode);

    // In the cell codes used here the high digit is the row, 0 to 2, and the low digit the column,
    // 1 to 3.
    const GuiRect cornerCells[4] = {RectNineSlice(r, margins, 0x01), RectNineSlice(r, margins, 0x03),
                                    RectNineSlice(r, margins, 0x21), RectNineSlice(r, margins, 0x23)};
    const GuiRect cornerUv[4] = {{0, 0, m, m}, {0.5f, 0, 1, m}, {0, 0.5f, m, 1}, {0.5f, 0.5f, 1, 1}};
    FillQuads(corners, cornerCells, cornerUv, 4);

    const GuiRect centreCell = RectNineSlice(r, margins, 0x12);
    // A centre 300 wide with tiles of 64 gives 4.6875 repeats; a tile size of 0 or less stretches
    // the picture once.
    const float uEnd = edgeTileW > 0 ? centreCell.Width() / edgeTileW : 1.0f;
    const GuiRect hCells[2] = {RectNineSlice(r, margins, 0x02), RectNineSlice(r, margins, 0x22)};
    // One picture holds both edges: its upper half is the top edge, its lower half the bottom
    // edge.
    const GuiRect hUv[2] = {{0, 0, uEnd, m}, {0, 0.5f, uEnd, 1}};
    FillQuads(hEdges, hCells, hUv, 2);

    const float vEnd = edgeTileH > 0 ? centreCell.Height() / edgeTileH : 1.0f;
    const GuiRect vCells[2] = {RectNineSlice(r, margins, 0x11), RectNineSlice(r, margins, 0x13)};
    // Here the left half of the picture is the left edge and the right half the right edge.
    const GuiRect vUv[2] = {{0, 0, m, vEnd}, {0.5f, 0, 1, vEnd}};
    FillQuads(vEdges, vCells, vUv, 2);

    // The centre is a single fan quad, so it bypasses FillQuads and receives its colour and
    // texture on every call.
    middle->SetTiledQuad(centreCell, colour, centre, centreTileW, centreTileH);
}
