// Quad pairs, shape boxes and the phase animation's sweeps, read from their batches.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "newgui/controls/shape/gui_phase_anim.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/render/gui_quads.h"

namespace {

TEST(GuiShapesTest, QuadPairOutlineLiesInsideTheFillsTopLeftAndOnItsBottomRight)
{
    GuiQuadPair pair;
    pair.Set({10, 20, 50, 40}, 0xFF00FF00, 0x80000000);
    const GuiQuads* fill = pair.mFillQuads;
    EXPECT_EQ(fill->mVertexCount, 4);
    EXPECT_EQ(fill->mMode, 0x42);
    EXPECT_EQ(fill->mVertices[0].X, 10.0f);
    EXPECT_EQ(fill->mVertices[2].Y, 40.0f);
    EXPECT_EQ(fill->mVertices[1].Colour, 0x80000000u);
    const GuiQuads* line = pair.mOutlineQuads;
    ASSERT_EQ(line->mVertexCount, 4);
    ASSERT_EQ(line->mIndexCount, 8);
    EXPECT_EQ(line->mPrimKind, GuiLineList);
    EXPECT_EQ(line->mPrimCount, 4);
    const float expected[4][2] = {{11, 21}, {50, 21}, {50, 40}, {11, 40}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(line->mVertices[i].X, expected[i][0]);
        EXPECT_EQ(line->mVertices[i].Y, expected[i][1]);
        EXPECT_EQ(line->mVertices[i].Colour, 0xFF00FF00u);
    }
}

TEST(GuiShapesTest, ShapeBoxBlendsFromTheEdgesToItsBandAndMayBeVertical)
{
    GuiShapeBox box;
    box.Set({0, 0, 100, 10}, 20, 0xFF000000, 0xFFFFFFFF, 0);
    const GuiQuads* f = box.mFillQuads;
    ASSERT_EQ(f->mVertexCount, 8);
    ASSERT_EQ(f->mIndexCount, 18);
    const float xs[4] = {0, 40, 60, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f->mVertices[i].X, xs[i]);
        EXPECT_EQ(f->mVertices[4 + i].X, xs[i]);
        EXPECT_EQ(f->mVertices[4 + i].Y, 10.0f);
        EXPECT_EQ(f->mVertices[i].Colour, i == 0 || i == 3 ? 0xFF000000u : 0xFFFFFFFFu);
    }
    // Every index stays inside the 8 vertices and the triangles cover the three column gaps.
    std::set<int> used(f->mIndices, f->mIndices + 18);
    EXPECT_EQ(used.size(), 8u);
    EXPECT_EQ(box.mOutlineColour, 0u);

    // A band as wide as the box: the inner columns sit on the edges, so the centre colour fills it.
    box.Set({0, 0, 100, 10}, 100, 0xFF000000, 0xFFFFFFFF, 0xFF112233);
    EXPECT_EQ(f->mVertices[1].X, 0.0f);
    EXPECT_EQ(f->mVertices[2].X, 100.0f);
    EXPECT_EQ(box.mOutlineQuads->mVertices[1].X, 100.0f);
    EXPECT_EQ(box.mOutlineQuads->mVertices[0].Colour, 0xFF112233u);

    box.SetFrame({5, 5, 15, 25}, 0xFF0000FF, 0xFFFF0000, 0);
    EXPECT_EQ(f->mVertexCount, 4);
    EXPECT_EQ(f->mIndexCount, 0);
    EXPECT_EQ(f->mPrimCount, 2);
    EXPECT_EQ(f->mVertices[1].Colour, 0xFF0000FFu);
    EXPECT_EQ(f->mVertices[2].Colour, 0xFFFF0000u);
}

GuiPhaseAnimDesc Grid(int mode)
{
    GuiPhaseAnimDesc d;
    d.Rect = {0, 0, 100, 50};
    d.FirstX = 5;
    d.FirstY = 5;
    d.SpacingX = 10;
    d.SpacingY = 10;
    d.Base = 0xFF202020;
    d.Highlight = 0xFFFFFFFF;
    d.Mode = mode;
    d.HalfWidthX = 10;
    d.HalfWidthY = 5;
    d.Duration = 1.0f;
    d.Pause = 0.5f;
    return d;
}

TEST(GuiPhaseAnimTest, SweepsPauseAndAlternateByMode)
{
    // Mode 0: sweep (1 s), pause (0.5 s), sweep again; the band moves left to right.
    GuiPhaseAnim h(Grid(0));
    h.Advance(0.5f);
    EXPECT_EQ(h.mPhase, 0);
    EXPECT_FLOAT_EQ(h.mBand[2], -10 + 0.5f * 120);
    h.Advance(0.6f);
    EXPECT_EQ(h.mPhase, 1);
    EXPECT_EQ(h.mBand[2], -1000.0f);
    h.Advance(0.5f);
    EXPECT_EQ(h.mPhase, 0);

    // Mode 2: a long frame passes through several phases: 0 -> 1 -> 2 within 1.7 s.
    GuiPhaseAnim alt(Grid(2));
    alt.Advance(1.7f);
    EXPECT_EQ(alt.mPhase, 2);
    EXPECT_NEAR(alt.mPhaseTime, 0.2f, 1e-5f);
    EXPECT_NEAR(alt.mBand[2], -5 + 0.2f * 60, 1e-4f);
    alt.Advance(1.0f);
    EXPECT_EQ(alt.mPhase, 3);
    alt.Advance(0.4f);
    EXPECT_EQ(alt.mPhase, 0);

    GuiPhaseAnim v(Grid(1));
    EXPECT_EQ(v.mPhase, 2);
    v.Advance(1.2f);
    EXPECT_EQ(v.mPhase, 3);
    v.Advance(0.3f);
    EXPECT_EQ(v.mPhase, 2);

    // Zero durations and pauses, or an endless frame time, do not hang.
    GuiPhaseAnimDesc still = Grid(2);
    still.Duration = still.Pause = 0;
    GuiPhaseAnim s(still);
    s.Advance(5.0f);
    h.Advance(1e9f);
    EXPECT_LT(h.mPhaseTime, 1.5f);
}

TEST(GuiPhaseAnimTest, LinesTakeTheBandColoursAndThePauseShowsTheBase)
{
    GuiPhaseAnim anim(Grid(0));
    anim.Advance(0.5f);  // band centre at x 50, from 40 to 60
    const GuiQuads* q = anim.mLines;
    EXPECT_EQ(anim.ColourAtX(50), 0xFFFFFFFFu);
    EXPECT_EQ(anim.ColourAtX(30), 0xFF202020u);
    EXPECT_EQ(anim.ColourAtX(45), 0xFF909090u);
    EXPECT_EQ(anim.ColourAtY(25), 0xFF202020u);
    // 10 vertical lines of one segment; 5 horizontal lines split at the band's three points.
    EXPECT_EQ(q->mVertexCount, 10 * 2 + 5 * 5);
    EXPECT_EQ(q->mIndexCount, 10 * 2 + 5 * 8);
    EXPECT_LE(q->mVertexCount, q->mVertexCap);
    bool sawHighlight = false;
    for (int i = 0; i < q->mVertexCount; ++i)
        sawHighlight |= q->mVertices[i].Colour == 0xFFFFFFFFu;
    EXPECT_TRUE(sawHighlight);

    anim.Advance(0.6f);
    ASSERT_EQ(anim.mPhase, 1);
    for (int i = 0; i < q->mVertexCount; ++i)
        EXPECT_EQ(q->mVertices[i].Colour, 0xFF202020u);
    EXPECT_EQ(q->mVertexCount, 15 * 2);
}

}  // namespace
