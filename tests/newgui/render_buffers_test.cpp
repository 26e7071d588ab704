// The GUI renderer's buffer chains without a device: best-fit ranges with split and merge, growth by
// nodes, and which batches an upload writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/render/gui_render.h"

namespace {

// Builds vertex batches and checks, through the renderer's global chains and counters, where their
// ranges land and which of them an upload writes. Constructing a GuiQuads takes a range from the
// static or dynamic chain, deleting it gives the range back, and filling it marks it for the next
// UploadAll. The chains are shared static state, so the fixture creates them before a test and
// destroys them after it, and expected offsets count from an empty node. Fills and frame drawing
// are tested without the fixture, on the arrays the batches keep themselves.
class RenderBuffersTest : public ::testing::Test {
protected:
    void SetUp() override { GuiRender::Create(); }
    void TearDown() override { GuiRender::Destroy(); }

    struct RangeView {
        int FirstVertex, VertexCount, FirstIndex, IndexCount;
        bool Free;
    };
    // Copies the ranges in link order, which the tests expect to be vertex order. A range without
    // an owner is free.
    static std::vector<RangeView> Ranges(const GuiBuffers* node)
    {
        std::vector<RangeView> out;
        for (const GuiBufferRange* r = node->mRanges; r; r = r->Next)
            out.push_back({r->FirstVertex, r->VertexCount, r->FirstIndex, r->IndexCount, r->Owner == nullptr});
        return out;
    }
    static int Nodes(const GuiBuffers* chain)
    {
        int n = 0;
        for (; chain; chain = chain->mNextNode)
            ++n;
        return n;
    }
};

TEST_F(RenderBuffersTest, AFirstQuadSplitsTheEmptyNodeAndLeavesTheRestFree)
{
    // The node starts as one free range of 4096 vertices and 6144 indices. Four vertices without
    // indices leave 4092 from offset 4, and all the indices.
    GuiQuads q(false, 4, GuiTriFan);
    const auto r = Ranges(GuiRender::StaticChain);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].Free);
    EXPECT_EQ(r[0].VertexCount, 4);
    EXPECT_EQ(r[0].IndexCount, 0);
    EXPECT_TRUE(r[1].Free);
    EXPECT_EQ(r[1].FirstVertex, 4);
    EXPECT_EQ(r[1].VertexCount, 4092);
    EXPECT_EQ(r[1].IndexCount, 6144);
    EXPECT_EQ(GuiRender::StaticChain->mFreeVertices, 4092);
    EXPECT_EQ(GuiRender::VerticesInUse, 4);
    EXPECT_EQ(Nodes(GuiRender::DynamicChain), 1);
    EXPECT_EQ(Ranges(GuiRender::DynamicChain).size(), 1u) << "a static batch leaves the dynamic chain alone";
}

TEST_F(RenderBuffersTest, ARequestLargerThanANodeMakesANodeOfDoubledCapacities)
{
    // 5000 vertices exceed 4096, so the vertex capacity doubles once to 8192. The 30 indices fit,
    // so the index capacity stays at 6144.
    GuiQuads big(false, 5000, 30, GuiTriList);
    ASSERT_EQ(Nodes(GuiRender::StaticChain), 2);
    const GuiBuffers* node = GuiRender::StaticChain->mNextNode;
    EXPECT_EQ(node->mVertexCapacity, 8192);
    EXPECT_EQ(node->mIndexCapacity, 6144);
    EXPECT_EQ(big.mRange->Node, node);
    // Two nodes of the starting size, one static and one dynamic, plus the new one, at 28 bytes a
    // vertex and 2 an index.
    EXPECT_EQ(GuiRender::BufferBytes(), 2 * (4096 * 28 + 6144 * 2) + 8192 * 28 + 6144 * 2);
}

TEST_F(RenderBuffersTest, AFreeRangeOfAtMostFourSpareVerticesIsHandedOutWhole)
{
    // Fill the node so that a hole of 14 vertices and 20 indices remains between two batches.
    GuiQuads a(false, 100, 0, GuiTriList);
    GuiQuads* hole = new GuiQuads(false, 14, 20, GuiTriList);
    // Keeps the hole apart from the free tail of the node, with which it would otherwise merge
    // when freed.
    GuiQuads b(false, 100, 0, GuiTriList);
    delete hole;
    GuiQuads fits(false, 10, 10, GuiTriList);  // 14 is not more than 10 + 4: taken whole
    EXPECT_EQ(fits.mRange->VertexCount, 14);
    EXPECT_EQ(fits.mRange->IndexCount, 20);
    EXPECT_EQ(fits.mRange->FirstVertex, 100);
}

TEST_F(RenderBuffersTest, FreeingThreeAdjacentRangesInAnyOrderLeavesOneFreeRange)
{
    // next_permutation reaches all six orders only from the sorted one. In 0, 2, 1 the last range
    // freed has free neighbours on both sides and must join them.
    std::array<int, 3> order{0, 1, 2};
    do {
        // Each order starts from a fresh node, so that nothing left by one pass affects the next.
        GuiRender::Destroy();
        GuiRender::Create();
        GuiQuads* q[3];
        for (auto& p : q)
            p = new GuiQuads(false, 40, 60, GuiTriList);
        for (int i : order)
            delete q[i];
        const auto r = Ranges(GuiRender::StaticChain);
        ASSERT_EQ(r.size(), 1u) << order[0] << order[1] << order[2];
        EXPECT_TRUE(r[0].Free);
        EXPECT_EQ(r[0].VertexCount, 4096);
        EXPECT_EQ(r[0].IndexCount, 6144);
        EXPECT_EQ(GuiRender::VerticesInUse, 0);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(RenderBuffersTest, BestFitTakesTheSmallestHoleThatHolds)
{
    GuiQuads a(false, 10, 0, GuiTriList);
    GuiQuads* large = new GuiQuads(false, 50, 50, GuiTriList);
    GuiQuads b(false, 10, 0, GuiTriList);
    GuiQuads* small = new GuiQuads(false, 20, 20, GuiTriList);
    GuiQuads c(false, 10, 0, GuiTriList);
    // Read before the batch is deleted. The sizes before it put it at 10 + 50 + 10 = 70.
    const int smallStart = small->mRange->FirstVertex;
    delete large;
    delete small;
    // The holes of 50 and 20 and the free tail would all hold 12 vertices. The hole of 20 is the
    // smallest, and as 20 is more than 12 + 4 it is split.
    GuiQuads d(false, 12, 12, GuiTriList);
    EXPECT_EQ(d.mRange->FirstVertex, smallStart);
    EXPECT_EQ(d.mRange->VertexCount, 12) << "the hole is split";
}

TEST_F(RenderBuffersTest, UploadWritesOnlyChangedVisibleBatches)
{
    GuiQuads a(false, 4, GuiTriFan), b(false, 4, GuiTriFan);
    a.SetQuad({0, 0, 10, 10}, 0xFFFFFFFF, nullptr);
    b.SetQuad({0, 0, 10, 10}, 0xFFFFFFFF, nullptr);
    GuiRender::UploadAll();
    EXPECT_EQ(GuiRender::BatchesWritten, 2);
    EXPECT_EQ(a.mDirty, 0);
    EXPECT_EQ(GuiRender::StaticChain->mNeedsUpload, 0);

    GuiRender::UploadAll();
    EXPECT_EQ(GuiRender::BatchesWritten, 0) << "nothing changed";

    b.SetQuad({5, 5, 10, 10}, 0xFFFFFFFF, nullptr);
    GuiRender::UploadAll();
    // Batch a shares the static node with b but is not written again.
    EXPECT_EQ(GuiRender::BatchesWritten, 1);

    // An invisible batch keeps its range but is not written; shown again it is written.
    a.SetVisible(false);
    // Marks both the batch and its node as changed, so that the count of 0 below comes from the
    // batch being invisible and not from its being unchanged.
    a.mDirty = 1;
    GuiRender::MarkDirty(a.mRange);
    GuiRender::UploadAll();
    EXPECT_EQ(GuiRender::BatchesWritten, 0);
    EXPECT_NE(a.mRange, nullptr);
    a.SetVisible(true);
    GuiRender::UploadAll();
    EXPECT_EQ(GuiRender::BatchesWritten, 1);
}

TEST_F(RenderBuffersTest, DynamicNodesAndNodesAfterAResetRewriteEveryVisibleBatch)
{
    GuiQuads d1(true, 4, GuiTriFan), d2(true, 4, GuiTriFan), s1(false, 4, GuiTriFan), s2(false, 4, GuiTriFan);
    for (GuiQuads* q : {&d1, &d2, &s1, &s2})
        q->SetQuad({0, 0, 1, 1}, 0xFFFFFFFF, nullptr);
    GuiRender::UploadAll();
    d1.SetQuad({0, 0, 2, 2}, 0xFFFFFFFF, nullptr);
    GuiRender::UploadAll();
    // Both d1 and d2 count although only d1 changed; the unchanged static pair adds nothing.
    EXPECT_EQ(GuiRender::BatchesWritten, 2) << "a discarded dynamic buffer is written whole";

    GuiRender::StaticChain->RestoreResource();
    GuiRender::UploadAll();
    EXPECT_EQ(GuiRender::BatchesWritten, 2) << "after a reset the static node is written whole";
}

TEST_F(RenderBuffersTest, BatchesOutlivingTheRendererKeepNoRange)
{
    GuiQuads* q = new GuiQuads(false, 4, GuiTriFan);
    // Takes the range away from a living batch, so the fill and the delete below must work without
    // one. TearDown calls Destroy again, which must therefore bear a second call.
    GuiRender::Destroy();
    EXPECT_EQ(q->mRange, nullptr);
    q->SetQuad({0, 0, 1, 1}, 0xFFFFFFFF, nullptr);
    delete q;
}

TEST(GuiQuadsFills, QuadsPointsAndTheirCounts)
{
    GuiQuads q(false, 8, 12, GuiTriList);
    q.mMode = 0x41;
    q.SetQuad({1, 2, 11, 22}, 0xFF00FF00, nullptr);
    EXPECT_EQ(q.mMode, 0x42) << "an untextured quad takes the vertex colour";
    EXPECT_EQ(q.mPrimKind, GuiTriFan);
    // SetQuad replaces the triangle list given at construction: a fan of four vertices makes two
    // triangles without indices.
    EXPECT_EQ(q.mVertexCount, 4);
    EXPECT_EQ(q.mIndexCount, 0);
    EXPECT_EQ(q.mPrimCount, 2);
    // X, Y, U, V of each corner, from the top left through the top right and bottom right to the
    // bottom left.
    const float expect[4][4] = {{1, 2, 0, 0}, {11, 2, 1, 0}, {11, 22, 1, 1}, {1, 22, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.mVertices[i].X, expect[i][0]);
        EXPECT_EQ(q.mVertices[i].Y, expect[i][1]);
        EXPECT_EQ(q.mVertices[i].U, expect[i][2]);
        EXPECT_EQ(q.mVertices[i].V, expect[i][3]);
        EXPECT_EQ(q.mVertices[i].Colour, 0xFF00FF00u);
    }
    q.SetTiledQuad({0, 0, 96, 40}, 0xFFFFFFFF, nullptr, 32, 16);
    // Vertex 2, the bottom right, carries both repeat counts: 96 / 32 = 3 and 40 / 16 = 2.5.
    EXPECT_FLOAT_EQ(q.mVertices[2].U, 3.0f);
    EXPECT_FLOAT_EQ(q.mVertices[2].V, 2.5f);

    // Points: primitives never reach beyond the points given, and the fill is cut to the capacity.
    const GuiPoint pts[10] = {};
    struct Case {
        int kind, count, prims;
    };
    // A line list uses two points a primitive and a triangle list three; strips give count - 1
    // lines or count - 2 triangles. Ten points are cut to 8, hence 7 lines.
    for (const Case c : {Case{GuiLineList, 6, 3}, Case{GuiLineStrip, 6, 5}, Case{GuiTriList, 6, 2},
                         Case{GuiTriStrip, 6, 4}, Case{GuiPointList, 6, 6}, Case{GuiLineStrip, 10, 7}}) {
        q.SetPoints(pts, c.count, 0xFFFFFFFF, 0x42, c.kind);
        EXPECT_EQ(q.mVertexCount, std::min(c.count, 8));
        EXPECT_EQ(q.mPrimCount, c.prims) << "kind " << c.kind << " count " << c.count;
    }
    // Index 7 is within the capacity of 8 but beyond the 3 points given, so it becomes 0.
    const uint16_t idx[4] = {0, 1, 7, 1};
    q.SetIndexedPoints(pts, 3, idx, 4, 0xFFFFFFFF, 0x42, GuiLineList);
    EXPECT_EQ(q.mIndexCount, 4);
    EXPECT_EQ(q.mPrimCount, 2);
    EXPECT_EQ(q.mIndices[2], 0) << "an index beyond the points is not drawn from another batch";
}

}  // namespace

namespace {

TEST(GuiDrawFrame, FillsFourBatchesAndKeepsTheLooksOfExistingOnes)
{
    GuiQuadList list;
    list.AddQuads(nullptr, 0xFF123456, 0x41, 4, GuiTriFan);  // an entry before the frame
    // The last argument, -1, appends the frame's four batches after the existing entry.
    DrawFrame(list, {0.4f, 0.6f, 100.4f, 50.6f}, {8, 6, 10, 4}, nullptr, nullptr, nullptr, nullptr, 16, 16, 8, 8,
              0xFFFFFFFF, 0x51, -1);
    ASSERT_EQ(list.Count(), 5);
    GuiQuads* corners = list.At(1);
    EXPECT_EQ(corners->mVertexCount, 16);
    EXPECT_EQ(corners->mIndexCount, 24);
    EXPECT_EQ(corners->mPrimCount, 8);
    EXPECT_EQ(corners->mPrimKind, GuiTriList);
    EXPECT_EQ(corners->mMode, 0x51);
    // The snapped rectangle is (0, 1, 100, 51); the bottom-right corner is quad 3.
    EXPECT_EQ(corners->mVertices[12].X, 90);
    EXPECT_EQ(corners->mVertices[12].Y, 47);
    EXPECT_EQ(corners->mVertices[14].X, 100);
    EXPECT_EQ(corners->mVertices[14].Y, 51);
    EXPECT_EQ(corners->mVertices[12].U, 0.5f);
    EXPECT_FLOAT_EQ(corners->mVertices[1].U, 0.5f) << "no corner picture: half the sheet";
    // Quad n takes its vertices from 4n and its indices from 6n, as two triangles sharing a
    // diagonal.
    const uint16_t quad1[6] = {4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(corners->mIndices[6 + i], quad1[i]);
    GuiQuads* hEdges = list.At(2);
    EXPECT_EQ(hEdges->mVertexCount, 8);
    // The inner width is 100 - 8 - 10 = 82, and an edge tile is 16 wide.
    EXPECT_FLOAT_EQ(hEdges->mVertices[1].U, 82.0f / 16) << "the inner width in edge tiles";
    GuiQuads* middle = list.At(4);
    EXPECT_EQ(middle->mPrimKind, GuiTriFan);
    EXPECT_FLOAT_EQ(middle->mVertices[2].U, 82.0f / 8);
    // The inner height is 50 - 6 - 4 = 40, in middle tiles of 8.
    EXPECT_FLOAT_EQ(middle->mVertices[2].V, 40.0f / 8);

    // Drawn again into the same entries with another look: the entries keep theirs.
    DrawFrame(list, {0, 0, 40, 40}, {8, 8, 8, 8}, nullptr, nullptr, nullptr, nullptr, 16, 16, 8, 8, 0xFF00FF00, 0x41,
              1);
    // A last argument of 1 refills entries 1 to 4 in place, so the corners pointer still refers to
    // the list's batch.
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(corners->mMode, 0x51);
    EXPECT_EQ(corners->mColour, 0xFFFFFFFFu);
    // The geometry follows the new rectangle although colour and mode do not.
    EXPECT_EQ(corners->mVertices[14].X, 40);
    EXPECT_EQ(list.At(0)->mColour, 0xFF123456u);

    // Zero and inverted sizes make no failure.
    DrawFrame(list, {50, 50, 10, 10}, {8, 8, 8, 8}, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0xFFFFFFFF, 0x41,
              1);
    // The tile sizes, which divide the inner size in the repeats above, are all zero here, and the
    // rectangle runs backwards; the same entries are still reused.
    EXPECT_EQ(list.Count(), 5);
}

}  // namespace
