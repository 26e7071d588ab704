/*
 * Builds each panel from two untextured batches, one for the filled area and one for its border
 * lines, and draws the fill first so that the lines stay on top. The constructors reserve the
 * vertex and index room that the setters write into later, and the destructors free it. The two
 * gradient setters share one fill batch, so both restate its texture, mode, primitive kind and
 * counts.
 */
#include "newgui/controls/shape/gui_shapes.h"

#include "newgui/render/gui_quads.h"

namespace {

// A line loop through four corners as a line list.
void SetLoop(GuiQuads* q, const GuiPoint (&p)[4], uint32_t colour)
{
    // Pairs of indices are edges, so four corners need the 8 indices that both outline batches
    // reserve.
    static const uint16_t loop[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    q->SetIndexedPoints(p, 4, loop, 8, colour, 0x42, GuiLineList);
}

}  // namespace

GuiQuadPair::GuiQuadPair()
{
    mFillQuads = new GuiQuads(false, 4, GuiTriFan);
    mOutlineQuads = new GuiQuads(false, 4, 8, GuiLineList);
}

GuiQuadPair::~GuiQuadPair()
{
    delete mFillQuads;
    delete mOutlineQuads;
}

void GuiQuadPair::Set(const GuiRect& r, uint32_t outline, uint32_t fill)
{
    mRect = r;
    mFillQuads->SetQuad(r, fill, nullptr);
    const GuiPoint p[4] = {{r.Left + 1, r.Top + 1}, {r.Right, r.Top + 1}, {r.Right, r.Bottom}, {r.Left + 1, r.Bottom}};
    SetLoop(mOutlineQuads, p, outline);
}

void GuiQuadPair::Draw()
{
    mFillQuads->Draw();
    mOutlineQuads->Draw();
}

GuiShapeBox::GuiShapeBox()
{
    // Room for the larger layout: four columns by two rows of vertices, and three quads of six
    // indices.
    mFillQuads = new GuiQuads(false, 8, 18, GuiTriList);
    mOutlineQuads = new GuiQuads(false, 4, 8, GuiLineList);
    mFillQuads->mMode = 0x42;
    mOutlineQuads->mMode = 0x42;
}

GuiShapeBox::~GuiShapeBox()
{
    delete mFillQuads;
    delete mOutlineQuads;
}

void GuiShapeBox::Set(const GuiRect& r, float w, uint32_t edge, uint32_t centre, uint32_t outline)
{
    // A rectangle from 0 to 100 with w = 20 gives g = 40 and columns at 0, 40, 60 and 100.
    const float g = (r.Left + r.Right) / 2 - w / 2;
    const float xs[4] = {r.Left, g, g + w, r.Right};
    GuiVertex* v = mFillQuads->mVertices;
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = i == 0 || i == 3 ? edge : centre;
        v[i] = {xs[i], r.Top, c, 0, 0};
        v[4 + i] = {xs[i], r.Bottom, c, 0, 0};
    }
    // Three quads between the columns, two triangles each.
    for (int k = 0; k < 3; ++k) {
        uint16_t* idx = mFillQuads->mIndices + 6 * k;
        // The vertex below column k is 4 + k, so k = 1 gives triangles 1, 2, 6 and 1, 6, 5.
        idx[0] = uint16_t(k);
        idx[1] = uint16_t(k + 1);
        idx[2] = uint16_t(5 + k);
        idx[3] = uint16_t(k);
        idx[4] = uint16_t(5 + k);
        idx[5] = uint16_t(4 + k);
    }
    mFillQuads->mTexture = nullptr;
    mFillQuads->mMode = 0x42;
    mFillQuads->mPrimKind = GuiTriList;
    mFillQuads->SetCounts(8, 18, 6);
    mFillQuads->Touch();
    SetOutline(r, outline);
}

void GuiShapeBox::SetFrame(const GuiRect& r, uint32_t top, uint32_t bottom, uint32_t outline)
{
    GuiVertex* v = mFillQuads->mVertices;
    v[0] = {r.Left, r.Top, top, 0, 0};
    v[1] = {r.Right, r.Top, top, 0, 0};
    v[2] = {r.Right, r.Bottom, bottom, 0, 0};
    v[3] = {r.Left, r.Bottom, bottom, 0, 0};
    mFillQuads->mTexture = nullptr;
    mFillQuads->mMode = 0x42;
    mFillQuads->mPrimKind = GuiTriFan;
    // The fan takes its four vertices in order and uses no indices.
    mFillQuads->SetCounts(4, 0, 2);
    mFillQuads->Touch();
    SetOutline(r, outline);
}

void GuiShapeBox::SetOutline(const GuiRect& r, uint32_t outline)
{
    // Stored even when it is 0, because Draw tests it to skip a loop left from an earlier call.
    mOutlineColour = outline;
    if (outline == 0)
        return;
    const GuiPoint p[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    SetLoop(mOutlineQuads, p, outline);
}

void GuiShapeBox::Draw()
{
    mFillQuads->Draw();
    if (mOutlineColour != 0)
        mOutlineQuads->Draw();
}
