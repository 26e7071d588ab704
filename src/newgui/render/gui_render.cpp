/*
 * Shares a few large device buffers among many GUI batches and draws neighbouring batches with as
 * few calls as it can. Two chains of nodes, one static and one dynamic, hand out ranges through
 * Register; a changed batch flags its node, and UploadAll copies the flagged nodes into their
 * buffers. Between BeginRender and EndRender, DrawBatch does not draw at once but collects batches
 * in the single pending run, which Flush issues when the next batch cannot join. Whatever changes
 * device state or the viewport has to flush first, or waiting batches would be drawn under the
 * wrong state.
 */
#include "newgui/render/gui_render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_vertex.h"
#include "basic/texture/texture.h"
#include "newgui/render/gui_quads.h"

GuiBuffers* GuiRender::StaticChain = nullptr;
GuiBuffers* GuiRender::DynamicChain = nullptr;
int GuiRender::VerticesInUse = 0;
int GuiRender::IndicesInUse = 0;
int GuiRender::BatchesWritten = 0;
int GuiRender::DrawCalls = 0;

namespace {

// Doubles the base until the request fits: base 1000 and 3000 wanted give 4000. Growth stops once
// 2^30 is reached, so the result still fits an int.
int RoundUpCapacity(int base, int wanted)
{
    int64_t c = base;
    while (c < wanted && c < (int64_t(1) << 30))
        c *= 2;
    return int(c);
}

}  // namespace

// ---- nodes ------------------------------------------------------------------------------------------

GuiBuffers::GuiBuffers(bool dynamic, int vertices, int indices)
{
    mDynamic = dynamic ? 1 : 0;
    mVertexCapacity = RoundUpCapacity(BaseVertices, vertices);
    mIndexCapacity = RoundUpCapacity(BaseIndices, indices);
    mFreeVertices = mVertexCapacity;
    mFreeIndices = mIndexCapacity;
    // A node starts as one free range over its whole capacity. From then on its list covers the
    // buffers without gaps in ascending order, which Upload relies on for its running positions
    // and Free for merging neighbours.
    mRanges = new GuiBufferRange;
    mRanges->VertexCount = mVertexCapacity;
    mRanges->IndexCount = mIndexCapacity;
    mRanges->Node = this;
    // Without a device the node still hands out ranges; its buffers are then not created here, and
    // DrawBatch skips nodes that lack them.
    if (DS && DS->Device) {
        const uint32_t usage = gfx::Usage::WriteOnly | (dynamic ? uint32_t(gfx::Usage::Dynamic) : 0u);
        VtxBuff = DS->CreateVertexBuffer(ScreenVertexFVF, sizeof(ScreenVertex), uint32_t(mVertexCapacity), nullptr,
                                         usage, gfx::Pool::Default);
        IdxBuff = DS->CreateIndexBuffer(uint32_t(mIndexCapacity), nullptr, usage, gfx::Pool::Default);
    }
}

GuiBuffers::~GuiBuffers()
{
    for (GuiBufferRange* r = mRanges; r;) {
        GuiBufferRange* next = r->Next;
        // A batch that outlives the renderer keeps no range.
        if (r->Owner)
            r->Owner->mRange = nullptr;
        delete r;
        r = next;
    }
    if (VtxBuff)
        VtxBuff->Release();
    if (IdxBuff)
        IdxBuff->Release();
}

// Best fit: of all free ranges large enough in both vertices and indices, the one with the fewest
// vertices wins, then the one with the fewest indices. The search runs from this node onward, so
// it has to be called on the head of a chain to see all of it. The caller must set Owner on the
// result, since a range without one counts as free.
GuiBufferRange* GuiBuffers::Alloc(int v, int i)
{
    GuiBufferRange* best = nullptr;
    for (GuiBuffers* node = this; node; node = node->mNextNode) {
        if (node->mFreeVertices < v || node->mFreeIndices < i)
            continue;
        for (GuiBufferRange* r = node->mRanges; r; r = r->Next) {
            if (r->Owner || r->VertexCount < v || r->IndexCount < i)
                continue;
            if (!best || r->VertexCount < best->VertexCount ||
                (r->VertexCount == best->VertexCount && r->IndexCount <= best->IndexCount))
                best = r;
        }
    }
    // The new node goes in behind this one, so the chain's head pointer stays valid. Its
    // capacities are rounded up from the request, so the nested call finds room and does not add
    // another node.
    if (!best) {
        GuiBuffers* node = new GuiBuffers(mDynamic != 0, v, i);
        node->mNextNode = mNextNode;
        mNextNode = node;
        return node->Alloc(v, i);
    }
    // Split only when more than 4 vertices and more than 4 indices would be left over. From a
    // range of 100 and 150, a request for 40 and 60 leaves a free 60 and 90; a request for 40 and
    // 148 takes the whole range. A batch can therefore own more than it asked for, which is why
    // its counts and the range's are compared separately later.
    if (best->VertexCount > v + 4 && best->IndexCount > i + 4) {
        GuiBufferRange* rest = new GuiBufferRange;
        rest->FirstVertex = best->FirstVertex + v;
        rest->VertexCount = best->VertexCount - v;
        rest->FirstIndex = best->FirstIndex + i;
        rest->IndexCount = best->IndexCount - i;
        rest->Node = best->Node;
        rest->Next = best->Next;
        best->Next = rest;
        best->VertexCount = v;
        best->IndexCount = i;
    }
    best->Node->mFreeVertices -= best->VertexCount;
    best->Node->mFreeIndices -= best->IndexCount;
    GuiRender::VerticesInUse += best->VertexCount;
    GuiRender::IndicesInUse += best->IndexCount;
    return best;
}

void GuiBuffers::Free(GuiBufferRange* range)
{
    if (!range || !range->Owner)
        return;
    GuiBuffers* node = range->Node;
    range->Owner = nullptr;
    node->mFreeVertices += range->VertexCount;
    node->mFreeIndices += range->IndexCount;
    GuiRender::VerticesInUse -= range->VertexCount;
    GuiRender::IndicesInUse -= range->IndexCount;
    // Merging with free neighbours keeps two free ranges from lying side by side, so room is not
    // lost to splinters: freeing 40..99 next to a free 0..39 gives one range 0..99. The range may
    // be deleted here, so the pointer is dead for the caller afterwards.
    if (GuiBufferRange* next = range->Next; next && !next->Owner) {
        range->VertexCount += next->VertexCount;
        range->IndexCount += next->IndexCount;
        range->Next = next->Next;
        delete next;
    }
    GuiBufferRange* prev = nullptr;
    // The list is linked forward only, so the previous range is found by walking from the start.
    for (GuiBufferRange* r = node->mRanges; r && r != range; r = r->Next)
        prev = r;
    if (prev && !prev->Owner) {
        prev->VertexCount += range->VertexCount;
        prev->IndexCount += range->IndexCount;
        prev->Next = range->Next;
        delete range;
    }
}

void GuiBuffers::Upload()
{
    if (!mNeedsUpload)
        return;
    ScreenVertex* va = nullptr;
    uint16_t* ia = nullptr;
    // Discard gives up the old contents of a dynamic buffer, so each visible batch of that node
    // has to be written again below. A static buffer keeps its contents, and there only dirty
    // batches are copied unless a full refresh is due.
    const uint32_t flags = mDynamic ? uint32_t(gfx::Lock::Discard) : 0u;
    if (VtxBuff && IdxBuff) {
        DXCHECK(DS->LockVertexBuffer(VtxBuff, 0, 0, reinterpret_cast<void**>(&va), flags));
        DXCHECK(DS->LockIndexBuffer(IdxBuff, 0, 0, reinterpret_cast<void**>(&ia), flags));
    }
    int vpos = 0, ipos = 0;
    for (GuiBufferRange* r = mRanges; r; r = r->Next) {
        GuiQuads* b = r->Owner;
        if (b && b->mVertices && b->mVisible && (mFullRefresh || mDynamic || b->mDirty)) {
            // Line kinds keep their coordinates; the other kinds, points included, are moved by
            // half a pixel, so 10 becomes 10.5.
            const float o = b->mPrimKind == GuiLineList || b->mPrimKind == GuiLineStrip ? 0.0f : 0.5f;
            const int nv = std::min(b->mVertexCount, r->VertexCount);
            const int ni = std::min(b->mIndexCount, r->IndexCount);
            if (va && ia) {
                for (int k = 0; k < nv; ++k) {
                    const GuiVertex& s = b->mVertices[k];
                    va[vpos + k] = ScreenVertex{s.X + o, s.Y + o, 0.0f, 1.0f, s.Colour, s.U, s.V};
                }
                // A batch numbers its vertices from 0, while the buffer needs positions within the
                // node: index 3 of a range starting at vertex 100 is written as 103.
                for (int k = 0; k < ni; ++k)
                    ia[ipos + k] = uint16_t(b->mIndices[k] + r->FirstVertex);
            }
            b->mDirty = 0;
            ++GuiRender::BatchesWritten;
        }
        // The positions advance past free, hidden and unchanged ranges too, so they stay equal to
        // the start of the next range.
        vpos += r->VertexCount;
        ipos += r->IndexCount;
    }
    if (va && ia) {
        DXCHECK(IdxBuff->Buffer->Unlock());
        DXCHECK(VtxBuff->Buffer->Unlock());
    }
    mNeedsUpload = 0;
}

// Buffers in the default pool lose their contents when the device is reset. The flags make the
// next Upload write visible batches even when they are not dirty.
void GuiBuffers::RestoreResource()
{
    mFullRefresh = 1;
    mNeedsUpload = 1;
}

// ---- the renderer -----------------------------------------------------------------------------------

void GuiRender::Create()
{
    if (StaticChain)
        return;
    StaticChain = new GuiBuffers(false, GuiBuffers::BaseVertices, GuiBuffers::BaseIndices);
    DynamicChain = new GuiBuffers(true, GuiBuffers::BaseVertices, GuiBuffers::BaseIndices);
    VerticesInUse = IndicesInUse = 0;
}

void GuiRender::Destroy()
{
    // The pending run points at a node that is about to be deleted, so it is dropped instead of
    // drawn.
    DropPending();
    for (GuiBuffers* chain : {StaticChain, DynamicChain})
        for (GuiBuffers* n = chain; n;) {
            GuiBuffers* next = n->mNextNode;
            delete n;
            n = next;
        }
    StaticChain = DynamicChain = nullptr;
    VerticesInUse = IndicesInUse = 0;
}

GuiBufferRange* GuiRender::Register(GuiQuads* batch)
{
    GuiBuffers* chain = batch->mDynamic ? DynamicChain : StaticChain;
    if (!chain)
        return nullptr;
    GuiBufferRange* r = chain->Alloc(batch->mVertexCap, batch->mIndexCap);
    r->Owner = batch;
    return r;
}

void GuiRender::Unregister(GuiBufferRange* range) { GuiBuffers::Free(range); }

// Only flags the node; the copying waits for UploadAll, so several fills before it cost one copy.
void GuiRender::MarkDirty(GuiBufferRange* range)
{
    if (range)
        range->Node->mNeedsUpload = 1;
}

void GuiRender::UploadAll()
{
    BatchesWritten = 0;
    for (GuiBuffers* n = StaticChain; n; n = n->mNextNode)
        n->Upload();
    for (GuiBuffers* n = DynamicChain; n; n = n->mNextNode)
        n->Upload();
}

void GuiRender::BeginRender()
{
    // Draws left from before are issued under the old states, and ahead of the reset, so they do
    // not count towards the new DrawCalls.
    Flush();
    DrawCalls = 0;
    if (!DS || !DS->Device)
        return;
    DS->SetFVF(ScreenVertexFVF);
    for (uint32_t s = 0; s < 3; ++s) {
        DS->SetFilter(s, int32_t(gfx::Filter::Point));
        DS->SetAddressMode(s, gfx::Address::Wrap);
    }
    DS->SetRenderState(gfx::RenderState::CullMode, gfx::Cull::None);
    DS->SetRenderState(gfx::RenderState::LastPixel, 1);
}

void GuiRender::EndRender()
{
    // The last run still needs the GUI's filters, addressing and blending, so it is drawn before
    // they are reset.
    Flush();
    if (!DS || !DS->Device)
        return;
    for (uint32_t s = 0; s < 3; ++s)
        DS->SetFilter(s, -1);
    DS->SetTextureFactor(0);
    DS->SetBlendMode(0);
    DS->DisableStage(2);
    DS->DisableStage(1);
    DS->DisableStage(0);
    for (uint32_t s = 0; s < 3; ++s)
        DS->SetAddressMode(s, gfx::Address::Clamp);
}

namespace {

uint32_t VertexOp(int bits)
{
    switch (bits & GuiModeVertexMask) {
    case 0x02: return gfx::TexOp::Add;
    case 0x04: return gfx::TexOp::Modulate;
    default: return gfx::TexOp::Modulate2x;
    }
}

uint32_t ColourOp(int bits)
{
    switch (bits & GuiModeColourMask) {
    case 0x08: return gfx::TexOp::Add;
    case 0x10: return gfx::TexOp::Modulate;
    default: return gfx::TexOp::Modulate2x;
    }
}

void Stage(uint32_t stage, uint32_t op, uint32_t a1, uint32_t a2)
{
    DS->SetColorOp(stage, op, int32_t(a1), int32_t(a2));
    DS->SetAlphaOp(stage, op, int32_t(a1), int32_t(a2));
}

const uint32_t PrimitiveOfKind[6] = {gfx::PrimitiveType::TriangleList, gfx::PrimitiveType::TriangleStrip,
                                     gfx::PrimitiveType::TriangleFan,  gfx::PrimitiveType::LineList,
                                     gfx::PrimitiveType::LineStrip,    gfx::PrimitiveType::PointList};

}  // namespace

// Builds the texture stages from the mode bits, using one stage for each combination needed. Mode
// 0x45 takes texture times vertex colour in stage 0 and ends there; 0x1D adds stage 1, which
// multiplies that result by the batch colour and doubles it. With only vertex colour, as in 0x42,
// no stage is set up and disabling stage 0 lets the diffuse colour through.
void GuiRender::SetCombineMode(int mode)
{
    uint32_t used = 0;
    const bool texture = mode & GuiModeTexture;
    const bool vertex = mode & GuiModeVertexMask;
    const bool colour = mode & GuiModeColourMask;
    if (texture) {
        if (vertex)
            Stage(used++, VertexOp(mode), gfx::TexArg::Texture, gfx::TexArg::Diffuse);
        if (colour) {
            // When the vertex stage ran, this one continues from its result; otherwise it starts
            // from the texture. The counter is raised afterwards because another argument of the
            // same call reads it.
            Stage(used, ColourOp(mode), used == 0 ? gfx::TexArg::Texture : gfx::TexArg::Current, gfx::TexArg::TFactor);
            ++used;
        }
        if (!vertex && !colour)
            Stage(used++, gfx::TexOp::SelectArg1, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    } else if (vertex) {
        if (colour)
            Stage(used++, ColourOp(mode), gfx::TexArg::Diffuse, gfx::TexArg::TFactor);
    } else if (colour) {
        Stage(used++, gfx::TexOp::SelectArg1, gfx::TexArg::TFactor, gfx::TexArg::Diffuse);
    }
    DS->DisableStage(used);
    static const int32_t BlendOfBits[4] = {0, 2, 1, 4};
    // The two blend bits become an index from 0 to 3: 0x40 shifts down to 2 and selects entry 1.
    DS->SetBlendMode(BlendOfBits[(mode & GuiModeBlendMask) >> 5]);
}

namespace {

// Draws waiting to be issued: consecutive batches of one node drawn with the same state, whose
// ranges follow each other and are filled to their ends, are drawn with one call. Only list kinds
// merge (a strip or fan cannot be continued by another).
struct PendingRun {
    bool Active = false;
    GuiBuffers* Node = nullptr;
    DTexture* Texture = nullptr;
    uint32_t Colour = 0;
    int Mode = 0, Kind = 0, Filter = 0;
    bool Indexed = false;
    int FirstVertex = 0, FirstIndex = 0;
    int VertexSpan = 0;  // vertices from FirstVertex to the end of the last batch's vertices
    int Primitives = 0;
    int NextVertex = 0, NextIndex = 0;  // where a following batch must start to join
    bool Open = false;  // the last batch filled its range, so another may join after it
    std::vector<GuiRect> Boxes;  // the box of each batch in the run
};

// Boxes that only touch do not overlap: a primitive's right and bottom edges cover no pixel.
bool Overlap(const GuiRect& a, const GuiRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
PendingRun Pending;

}  // namespace

void GuiRender::DropPending() { Pending.Active = false; }

void GuiRender::Flush()
{
    if (!Pending.Active)
        return;
    PendingRun& run = Pending;
    run.Active = false;
    if (run.Texture) {
        run.Texture->Bind(0);
        if (run.Filter >= 0 && run.Filter <= 2)
            DS->SetFilter(0, run.Filter + 1);
    } else {
        DS->SetTexture(0, nullptr);
    }
    DS->SetTextureFactor(run.Colour);
    SetCombineMode(run.Mode);
    DS->SetStream(0, run.Node->VtxBuff, sizeof(ScreenVertex));
    DS->SetIndices(run.Node->IdxBuff);
    if (run.Indexed)
        DXCHECK(DS->DrawIndexedPrimitive(PrimitiveOfKind[run.Kind], uint32_t(run.FirstVertex), uint32_t(run.VertexSpan),
                                         uint32_t(run.FirstIndex), uint32_t(run.Primitives)));
    else
        DXCHECK(DS->DrawPrimitive(PrimitiveOfKind[run.Kind], uint32_t(run.FirstVertex), uint32_t(run.Primitives)));
    ++DrawCalls;
}

void GuiRender::DrawBatch(GuiBufferRange* range, uint32_t colour, int mode, DTexture* texture, int kind, int filter)
{
    if (!range || !range->Owner || range->Owner->mVertexCount <= 0 || !DS || !DS->Device)
        return;
    GuiQuads* b = range->Owner;
    GuiBuffers* node = range->Node;
    if (!node->VtxBuff || !node->IdxBuff || kind < 0 || kind > 5)
        return;
    const bool indexed = b->mIndexCount > 0;
    const int vertices = std::min(b->mVertexCount, range->VertexCount);
    const bool list = kind == GuiTriList || kind == GuiLineList || kind == GuiPointList;
    PendingRun& run = Pending;
    const bool sameState = run.Active && list && run.Node == node && run.Texture == texture && run.Colour == colour &&
                           run.Mode == mode && run.Kind == kind && run.Filter == filter && run.Indexed == indexed;
    const int perPrimitive = kind == GuiTriList ? 3 : kind == GuiLineList ? 2 : 1;
    // A batch is full when nothing unused lies between its last primitive and the end of its
    // range, since a merged call would draw that gap too. Six vertices of a triangle list with 2
    // primitives qualify; seven do not, as 2 * 3 is 6.
    const bool full = indexed ? b->mIndexCount == range->IndexCount
                              : b->mVertexCount == range->VertexCount && b->mPrimCount * perPrimitive == vertices;
    // After the run: drawn in the order asked for.
    const bool after = sameState && run.Open && range->FirstVertex == run.NextVertex &&
                       (!indexed || range->FirstIndex == run.NextIndex);
    // Before the run (widgets draw back to front, while their batches were made front to back): the
    // batch would be drawn first, which changes nothing only when it overlaps none of the run.
    const bool before =
        sameState && !after && full && range->FirstVertex + range->VertexCount == run.FirstVertex &&
        (!indexed || range->FirstIndex + range->IndexCount == run.FirstIndex) &&
        std::none_of(run.Boxes.begin(), run.Boxes.end(), [b](const GuiRect& box) { return Overlap(b->mBounds, box); });
    if (after) {
        // The span is measured from the run's start: a run at vertex 0 joined by a batch of 4
        // vertices at 4 spans 8. The joining batch need not be full; if it is not, it closes the
        // run to later ones.
        run.VertexSpan = range->FirstVertex + vertices - run.FirstVertex;
        run.Primitives += b->mPrimCount;
    } else if (before) {
        // The run grows downwards: one starting at vertex 8 with a span of 4, joined by a range at
        // 4, now starts at 4 and spans 8. Its span must be widened before its start is
        // overwritten.
        run.VertexSpan += run.FirstVertex - range->FirstVertex;
        run.FirstVertex = range->FirstVertex;
        run.FirstIndex = range->FirstIndex;
        run.Primitives += b->mPrimCount;
    } else {
        Flush();
        run.Active = true;
        run.Node = node;
        run.Texture = texture;
        run.Colour = colour;
        run.Mode = mode;
        run.Kind = kind;
        run.Filter = filter;
        run.Indexed = indexed;
        run.FirstVertex = range->FirstVertex;
        run.FirstIndex = range->FirstIndex;
        run.VertexSpan = vertices;
        run.Primitives = b->mPrimCount;
        run.Boxes.clear();
    }
    run.Boxes.push_back(b->mBounds);
    if (before)
        return;  // the run's end stays where it was
    // Another batch may join after this one only when its primitives end where its range ends.
    run.NextVertex = range->FirstVertex + range->VertexCount;
    run.NextIndex = range->FirstIndex + b->mIndexCount;
    run.Open = list && full;
}

void GuiRender::SetViewport(const GuiRect& r)
{
    // Waiting batches belong to the old viewport.
    Flush();
    const GuiPoint screen = GetScreenSize();
    GuiRect v{0, 0, screen.X, screen.Y};
    // An empty rectangle, or one wholly off the screen, selects the whole screen.
    if (r.Left < r.Right && r.Top < r.Bottom) {
        // The right and bottom edges name the last pixel inside, hence the added 1: 10 to 109
        // gives a width of 100.
        GuiRect clipped{r.Left, r.Top, r.Right + 1, r.Bottom + 1};
        RectIntersect(clipped, GuiRect{0, 0, screen.X, screen.Y});
        if (clipped.Left < clipped.Right && clipped.Top < clipped.Bottom)
            v = clipped;
    }
    if (!DS || !DS->Device)
        return;
    gfx::Viewport vp{};
    vp.X = uint32_t(int(v.Left));
    vp.Y = uint32_t(int(v.Top));
    vp.Width = uint32_t(int(v.Right - v.Left));
    vp.Height = uint32_t(int(v.Bottom - v.Top));
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    DXCHECK(DS->SetViewport(&vp));
}

GuiRect GuiRender::GetViewport()
{
    if (!DS || !DS->Device) {
        const GuiPoint s = GetScreenSize();
        return {0, 0, s.X, s.Y};
    }
    gfx::Viewport vp{};
    DXCHECK(DS->GetViewport(&vp));
    // The edges returned here lie one past the last pixel, unlike those SetViewport takes: 10 with
    // a width of 100 gives 110.
    return {float(vp.X), float(vp.Y), float(vp.X + vp.Width), float(vp.Y + vp.Height)};
}

GuiPoint GuiRender::TextureSize(const DTexture* texture)
{
    if (!texture)
        return {0, 0};
    return {float(texture->Width), float(texture->Height)};
}

GuiPoint GuiRender::GetScreenSize()
{
    // Without a device size a fixed one is reported, so callers do not get a screen of zero width
    // or height.
    if (!DS || DS->Width <= 0 || DS->Height <= 0)
        return {1024.0f, 768.0f};
    return {float(DS->Width), float(DS->Height)};
}

int GuiRender::BufferBytes()
{
    // Sums capacities, not the parts in use, at 2 bytes an index. The sum is kept in 64 bits and
    // capped, so it cannot turn negative as an int.
    int64_t bytes = 0;
    for (GuiBuffers* chain : {StaticChain, DynamicChain})
        for (GuiBuffers* n = chain; n; n = n->mNextNode)
            bytes += int64_t(n->mVertexCapacity) * int64_t(sizeof(ScreenVertex)) + int64_t(n->mIndexCapacity) * 2;
    return int(std::min<int64_t>(bytes, INT32_MAX));
}
