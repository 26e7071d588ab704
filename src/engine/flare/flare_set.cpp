/*
 * Owns the lights, animated sprites and trails of a scene along with the vertex batches, textures
 * and occlusion query they share. Records are taken from pools and linked into lists, which Render
 * walks once per pass. It projects the lights, finds their visibility, lets them fill the row
 * batches, then draws trails, animated sprites and rows in that order. Rows, trail batches and
 * animated textures are addressed by their table index, so the tables, batches and drawing loops
 * must stay in step.
 */
#include "engine/flare/flare_set.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "basic/core/failure.h"
#include "basic/core/log.h"
#include "basic/core/settings.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/math/matrix.h"
#include "basic/texture/texture.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_trail.h"

using namespace gfx;

// ---- tables ----------------------------------------------------------------------------------------

const FlareTextureSlot FlareTextures[FlareTextureCount] = {
    {"fx\\flare_disca", 1.0f, 1.0f},    {"fx\\flare_disc", 1.0f, 1.0f},         {"fx\\flare_glow", 0.68f, 0.68f},
    {"fx\\flare_star", 0.81f, 0.81f},   {"fx\\flare_gring", 1.0f, 0.67f},       {"fx\\flare_ring", 1.0f, 1.0f},
    {"fx\\flare_streak", 1.0f, 0.07f},  {"fx\\flare_refl_ring", 1.0f, 1.0f},    {"fx\\flare_refl_even", 1.0f, 1.0f},
    {"fx\\flare_refl_dim", 1.0f, 1.0f}, {"fx\\flare_refl_rainbow", 1.0f, 1.0f}, {"fx\\beam", 0.0f, 0.0f},
    {"fx\\flame", 0.0f, 0.0f},          {"fx\\cloud_snake", 0.0f, 0.0f},        {"fx\\cloud_snake_circ", 1.0f, 1.0f},
};

// Each row gives a texture slot, depth test and blend mode, and has its own batch. The row number
// is also the drawing order, so rows 4 and 9 have equal settings yet draw at different times. The
// item code uses these numbers directly, so rows cannot be reordered alone.
const FlareRow FlareRows[FlareRowCount] = {
    {-1, true, 2}, {2, true, 2},  {2, true, 3},  {1, true, 6},  {2, false, 2},  {4, false, 2}, {4, false, 3},
    {6, false, 3}, {1, true, 2},  {2, false, 2}, {2, false, 3}, {3, false, 2},  {3, false, 3}, {5, false, 3},
    {2, false, 3}, {7, false, 3}, {8, false, 3}, {9, false, 3}, {10, false, 3}, {14, true, 2},
};

// TrailBatchOf finds a row by slot and blend, so that pair must stay unique in the table.
const TrailBatchRow TrailBatches[TrailBatchCount] = {
    {11, 2, false}, {11, 3, false}, {12, 2, false}, {12, 3, false}, {13, 2, true}, {13, 3, true}, {11, 6, true},
};

namespace {

// A file appears once for each blend mode it is drawn with, since a batch is drawn with a single
// blend. The positions matter: MakeAniBatch singles out index 15, and appended textures follow the
// last built-in one.
constexpr AniTextureEntry BuiltInAniTextures[AniTextureBuiltIn] = {
    {"fx\\explosion_C", 6},
    {"fx\\ionize_A", 6},
    {"fx\\explosion_A", 3},
    {"fx\\explosion_B", 3},
    {"fx\\ionize_A", 3},
    {"fx\\ebomb_A", 3},
    {"asteroids\\astsprite_01", 1},
    {"asteroids\\astsprite_02", 1},
    {"asteroids\\astsprite_03", 1},
    {"asteroids\\astsprite_04", 1},
    {"asteroids\\nebsprite_01", 1},
    {"asteroids\\nebsprite_02", 1},
    {"asteroids\\nebsprite_03", 1},
    {"asteroids\\nebsprite_04", 1},
    {"fx\\fireadd_08", 3},
    {"fx\\part_glow", 3},
    {"fx\\explosion_C", 2},
    {"fx\\explosion_D", 2},
    {"fx\\mecha", 2},
    {"fx\\part_wreck_A", 1},
    {"fx\\part_wreck_B", 1},
    {"fx\\part_wreck_C", 1},
    {"fx\\part_wreck_D", 1},
};

// The sine table is shared by all sets, so only the first Init fills it.
bool SineTableBuilt = false;

// The size of the first batch of each kind.
constexpr int32_t RowVertices = 600;
constexpr int32_t TrailVertices = 600;
constexpr int32_t PointVertices = 100;
// Room for one quad, while an occlusion measurement adds two: the batch must be able to grow and
// keep the first.
constexpr int32_t TestQuadVertices = 6;
constexpr uint32_t SetTestColour = 0xFF5555AA;

DDynVertexBuffer* NewBatch(DSpace* ds, int32_t vertices, uint32_t fvf, int32_t stride)
{
    // Not discarding: a batch that grows while it is being filled keeps what it holds.
    return new DDynVertexBuffer(ds, vertices, fvf, stride, false, true, false, true);
}

// Empties a batch but keeps its buffer. Null is accepted because point batches exist only where
// the device has BigPoints and later texture entries may have no batch yet.
void ResetBatch(DDynVertexBuffer* b)
{
    if (b) {
        b->Unlock();
        b->Used = 0;
    }
}

void DeleteBatch(DDynVertexBuffer*& b)
{
    delete b;
    b = nullptr;
}

// Render states take 32-bit integers, so a float goes in as its bit pattern: 1.0 becomes
// 0x3F800000.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// The built-in rows are constant-initialised, so the table is complete before any code runs.
AniTextureEntry AniTextures[AniTextureLimit] = {
    BuiltInAniTextures[0],  BuiltInAniTextures[1],  BuiltInAniTextures[2],  BuiltInAniTextures[3],
    BuiltInAniTextures[4],  BuiltInAniTextures[5],  BuiltInAniTextures[6],  BuiltInAniTextures[7],
    BuiltInAniTextures[8],  BuiltInAniTextures[9],  BuiltInAniTextures[10], BuiltInAniTextures[11],
    BuiltInAniTextures[12], BuiltInAniTextures[13], BuiltInAniTextures[14], BuiltInAniTextures[15],
    BuiltInAniTextures[16], BuiltInAniTextures[17], BuiltInAniTextures[18], BuiltInAniTextures[19],
    BuiltInAniTextures[20], BuiltInAniTextures[21], BuiltInAniTextures[22],
};
int32_t AniTextureCount = AniTextureBuiltIn;
// One entry per whole degree, so index 30 holds about 0.5; a caller must bring its angle into
// 0-359 first.
float FlareSineTable[360];

// Only the table is restored. Batches and textures that a set has already made stay with that set
// until it is destroyed.
void ResetAniTextures()
{
    for (int i = 0; i < AniTextureLimit; ++i)
        AniTextures[i] = i < AniTextureBuiltIn ? BuiltInAniTextures[i] : AniTextureEntry{};
    AniTextureCount = AniTextureBuiltIn;
}

// Returns the new index, or -1 with the table unchanged when the name is null, the table is full
// or the name leaves no room for its terminating zero. A set that already exists makes the batch
// when GetAniTexture first asks for the index.
int32_t AppendAniTexture(const char* file, int32_t blend)
{
    if (!file || AniTextureCount >= AniTextureLimit || std::strlen(file) >= AniTextureNameSize)
        return -1;
    AniTextureEntry& e = AniTextures[AniTextureCount];
    std::snprintf(e.File, sizeof e.File, "%s", file);
    e.Blend = blend;
    return AniTextureCount++;
}

// Writes only position and colour, so depth, Rhw and texture coordinates must be set already. The
// two triangles are left-bottom, left-top, right-bottom and right-bottom, left-top, right-top, the
// order in which AllocVertices writes its coordinates.
void SetQuadCorners(ScreenVertex* v, float left, float top, float right, float bottom, uint32_t colour)
{
    const float xs[6] = {left, left, right, right, left, right};
    const float ys[6] = {bottom, top, bottom, bottom, top, top};
    for (int i = 0; i < 6; ++i) {
        v[i].X = xs[i];
        v[i].Y = ys[i];
        v[i].Colour = colour;
    }
}

// Moves the colour a fifth of the way to white: a channel of 0.5 becomes 0.6. It goes with blend
// mode 6, which the drawing loops use while Inverted is set.
ColorF InvertedColour(const ColorF& c) { return ColorLerp(c, ColorF{1, 1, 1, 1}, 0.2f); }

// Read from the settings at each call, so a change takes effect without rebuilding the set.
bool FlareQuality() { return (Settings.Display_Flags & 0x100) != 0; }

// ---- creation and destruction ----------------------------------------------------------------------

bool DFlareSet::Init(DSpace* ds)
{
    DS = ds;
    // The lists are emptied without freeing records, so Init belongs to a set that has none yet.
    Items = {};
    AniFlares = {};
    Trails = {};
    // The streak strip is one unit long and 0.07 high to each side, turned by 40 degrees
    // (0.6981317 radians). Turning it once here spares each streak the sine and cosine.
    const float a = 0.6981317f, c = std::cos(a), s = std::sin(a);
    const Vec2 corners[4] = {{-1, 0.07f}, {1, 0.07f}, {-1, -0.07f}, {1, -0.07f}};
    for (int i = 0; i < 4; ++i)
        StreakCorners[i] = {corners[i].x * c - corners[i].y * s, corners[i].x * s + corners[i].y * c};
    for (int r = 0; r < FlareRowCount; ++r)
        Rows[r] = NewBatch(ds, RowVertices, ScreenVertexFVF, sizeof(ScreenVertex));
    for (int i = 0; i < AniTextureCount; ++i)
        MakeAniBatch(i);
    for (int t = 0; t < TrailBatchCount; ++t)
        TrailBatchBuffers[t] = NewBatch(ds, TrailVertices, TrailVertexFVF, sizeof(TrailVertex));
    PointBatch = NewBatch(ds, PointVertices, ScreenVertexFVF, sizeof(ScreenVertex));
    TestQuadBatch = NewBatch(ds, TestQuadVertices, ScreenVertexFVF, sizeof(ScreenVertex));
    // Must come before CreateQuery, which makes no query when a read-back object exists.
    if (MakeFlareReadBack && !ReadBack)
        ReadBack = MakeFlareReadBack(this);
    CreateQuery();
    // An Aspect of 4/3 gives a factor of 1.
    AspectFactor = ds->Aspect * 0.75f;
    GlareColour = {80.0f / 255.0f, 20.0f / 255.0f, 10.0f / 255.0f, 1.0f};
    AxisQuadUnit = 250.0f;
    GlareSize = 0.22f;
    if (!SineTableBuilt) {
        for (int i = 0; i < 360; ++i)
            FlareSineTable[i] = std::sin(float(i) * 0.017453292f);
        SineTableBuilt = true;
    }
    return true;
}

// May be called again for the same index: an existing batch is kept and reported as success.
bool DFlareSet::MakeAniBatch(int32_t index)
{
    if (index < 0 || index >= AniTextureCount)
        return false;
    AniBatch& b = AniBatches[index];
    if (b.Quads)
        return true;
    // The number of sprites the first buffers hold: 1000 for index 15, 300 for blend 1 and 100
    // otherwise. A quad takes six vertices, so these are 6000, 1800 and 600; a point sprite takes
    // one.
    const int32_t n = index == 15 ? 1000 : AniTextures[index].Blend == 1 ? 300 : 100;
    b.Quads = NewBatch(DS, 6 * n, ScreenVertexFVF, sizeof(ScreenVertex));
    if (DS->BigPoints)
        b.Points = NewBatch(DS, n, PointSpriteVertexFVF, sizeof(PointSpriteVertex));
    return true;
}

FlareReadBack* (*MakeFlareReadBack)(DFlareSet* set) = nullptr;

// Does nothing when a query exists, a read-back object does the tests or there is no device, so
// Init and CreateResource can both call it.
void DFlareSet::CreateQuery()
{
    if (Query || ReadBack || !DS || !DS->Device)
        return;
    DXCheck(DS->Device->CreateQuery(QueryType::Occlusion, &Query),
            "DS->Device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &Query)", __FILE__, __LINE__);
}

// The particle systems that write into a set are released before it goes (set by the particle
// manager).
void (*FlareSetDestroyHook)(DFlareSet* set) = nullptr;

DFlareSet::~DFlareSet()
{
    // Runs first, while the batches and lists that the hook's users may still refer to exist.
    if (FlareSetDestroyHook)
        FlareSetDestroyHook(this);
    // Removing the first record moves the list on to the next, so each record is unlinked before
    // it is deleted.
    while (Items.First) {
        DFlareItem* i = Items.Remove(Items.First);
        delete i;
    }
    while (AniFlares.First) {
        DAniFlare* f = AniFlares.Remove(AniFlares.First);
        delete f;
    }
    while (Trails.First) {
        DFlareTrail* t = Trails.Remove(Trails.First);
        delete t;
    }
    ItemPool.Clear();
    AniPool.Clear();
    TrailPool.Clear();
    for (auto& b : TrailBatchBuffers)
        DeleteBatch(b);
    for (auto*& t : Textures) {
        if (t)
            t->Release();
        t = nullptr;
    }
    if (Query)
        Query->Release();
    Query = nullptr;
    delete ReadBack;
    ReadBack = nullptr;
    delete[] Visibility;
    Visibility = nullptr;
    // Walks the whole array, not just AniTextureCount, so batches made before the table was reset
    // are freed as well.
    for (AniBatch& b : AniBatches) {
        if (b.Texture)
            b.Texture->Release();
        DeleteBatch(b.Quads);
        DeleteBatch(b.Points);
        b = AniBatch{};
    }
    for (auto& r : Rows)
        DeleteBatch(r);
    DeleteBatch(TestQuadBatch);
    DeleteBatch(PointBatch);
}

// Gives up only the query. Until CreateResource makes a new one, CountPixels returns 0 and lights
// tested by query count as hidden.
void DFlareSet::ReleaseResource()
{
    if (Query)
        Query->Release();
    Query = nullptr;
}

void DFlareSet::CreateResource() { CreateQuery(); }

// Drops the vertices waiting in all batches; the buffers and textures stay.
void DFlareSet::ResetBuffers()
{
    ResetBatch(PointBatch);
    ResetBatch(TestQuadBatch);
    for (auto* r : Rows)
        ResetBatch(r);
    for (AniBatch& b : AniBatches) {
        ResetBatch(b.Quads);
        ResetBatch(b.Points);
    }
    for (auto* t : TrailBatchBuffers)
        ResetBatch(t);
}

// ---- textures --------------------------------------------------------------------------------------

bool DFlareSet::GetTextureSlot(int32_t slot)
{
    if (slot < 0 || slot >= FlareTextureCount)
        return false;
    if (!Textures[slot])
        Textures[slot] = DS->GetTexture(FlareTextures[slot].File);
    // True says only that the slot number is valid. The texture may still be null, so the drawing
    // code checks it, and a null one is asked for again at the next call.
    return true;
}

bool DFlareSet::GetAniTexture(int32_t index)
{
    if (index < 0 || index >= AniTextureCount || !MakeAniBatch(index))
        return false;
    AniBatch& b = AniBatches[index];
    if (b.Texture)
        return true;
    // One failed load is remembered, so a missing file is neither searched for nor logged again
    // each time a flare asks.
    if (b.Failed)
        return false;
    b.Texture = DS->GetTexture(AniTextures[index].File);
    if (!b.Texture) {
        b.Failed = true;
        LogPrint("Flares: the animated texture \"%s\" is missing\n", AniTextures[index].File);
        return false;
    }
    return true;
}

// Loads textures ahead of their first use. The result speaks only for the animated ones: a missing
// flare or trail texture does not make it false.
bool DFlareSet::LoadTextures(bool ghosts, bool gring, bool discs, bool trailTextures, bool animated)
{
    for (int s : {2, 3, 5, 6})
        GetTextureSlot(s);
    if (ghosts)
        for (int s = 7; s <= 10; ++s)
            GetTextureSlot(s);
    if (gring)
        GetTextureSlot(4);
    if (discs) {
        GetTextureSlot(0);
        GetTextureSlot(1);
    }
    if (trailTextures)
        for (int s = 11; s <= 14; ++s)
            GetTextureSlot(s);
    // The load stands before ok in the condition, so the remaining textures are still loaded after
    // one has failed.
    bool ok = true;
    if (animated)
        for (int i = 0; i < AniTextureCount; ++i)
            ok = GetAniTexture(i) && ok;
    return ok;
}

// ---- vertices --------------------------------------------------------------------------------------

ScreenVertex* DFlareSet::AllocVertices(DDynVertexBuffer* batch, bool quad, int32_t slot)
{
    // Appends one quad or one point to the batch and fills in defaults. Callers must be ready for
    // null, which comes from a missing batch or a failed lock.
    if (!batch)
        return nullptr;
    const int32_t n = quad ? 6 : 1;
    auto* v = static_cast<ScreenVertex*>(batch->Lock(batch->Used, n));
    if (!v)
        return nullptr;
    float umin = 0, vmin = 0, umax = 1, vmax = 1;
    // The texture range is centred: an extent of 0.07 gives 0.465 to 0.535. Slot -1 keeps the full
    // range from 0 to 1.
    if (slot >= 0 && slot < FlareTextureCount) {
        umin = 0.5f - FlareTextures[slot].UExtent / 2;
        umax = 0.5f + FlareTextures[slot].UExtent / 2;
        vmin = 0.5f - FlareTextures[slot].VExtent / 2;
        vmax = 0.5f + FlareTextures[slot].VExtent / 2;
    }
    if (!quad) {
        v[0] = ScreenVertex{0, 0, 0, 1, 0, 0, 0};
        return v;
    }
    const float u[6] = {umin, umin, umax, umax, umin, umax};
    const float w[6] = {vmax, vmin, vmax, vmax, vmin, vmin};
    // Depth 0 and Rhw 1 stay in force for callers that set only corners and colour, such as the
    // streak and the axis quads.
    for (int i = 0; i < 6; ++i)
        v[i] = ScreenVertex{0, 0, 0, 1, 0, u[i], w[i]};
    return v;
}

// ---- records ---------------------------------------------------------------------------------------

DFlareItem* DFlareSet::AddItem()
{
    // The record comes from the pool and Init links it, so the caller gets an item that is already
    // part of the next pass.
    DFlareItem* item = ItemPool.Take();
    if (!item->Init(this)) {
        Items.Remove(item);
        ItemPool.Return(item);
        return nullptr;
    }
    return item;
}

// Unlinks before returning the record to the pool. The caller must drop its pointer, since the
// pool may hand the same record out again.
void DFlareSet::FreeItem(DFlareItem* item)
{
    if (!item)
        return;
    Items.Remove(item);
    ItemPool.Return(item);
}

DAniFlare* DFlareSet::AddFlare(int32_t kind)
{
    DAniFlare* f = AniPool.Take();
    // Init fails for a bad kind or a missing texture. The record then goes back to the pool and
    // the caller gets null.
    if (!f->Init(this, kind)) {
        AniFlares.Remove(f);
        AniPool.Return(f);
        return nullptr;
    }
    return f;
}

// Null is accepted, so an owner whose AddFlare failed can call this without a check.
void DFlareSet::Free(DAniFlare* flare)
{
    if (!flare)
        return;
    AniFlares.Remove(flare);
    AniPool.Return(flare);
}

DFlareTrail* DFlareSet::AddLongItem()
{
    DFlareTrail* t = TrailPool.Take();
    if (!t->Init(this)) {
        Trails.Remove(t);
        TrailPool.Return(t);
        return nullptr;
    }
    return t;
}

void DFlareSet::FreeLongItem(DFlareTrail* trail)
{
    if (!trail)
        return;
    Trails.Remove(trail);
    TrailPool.Return(trail);  // the ring goes with the record's reset
}

// Gives -1 when no batch has this slot and blend together, for example slot 12 with blend 6.
int32_t DFlareSet::TrailBatchOf(int32_t slot, int32_t blend)
{
    for (int i = 0; i < TrailBatchCount; ++i)
        if (TrailBatches[i].Slot == slot && TrailBatches[i].Blend == blend)
            return i;
    return -1;
}

// ---- light -----------------------------------------------------------------------------------------

bool DFlareSet::LightAt(const Vec3& point, float radius, float lowSize, float highSize, Vec3& direction, ColorF& colour)
{
    // Both results are set before the search, so on false the caller has a zero direction and
    // black.
    direction = {0, 0, 0};
    colour = {0, 0, 0, 1};
    bool any = false;
    for (DFlareItem* i = Items.First; i; i = i->Next) {
        if ((i->Flags & FlareNoLight) || !i->Active || i->Size < lowSize)
            continue;
        const Vec3 d = point - i->Position;
        const float distance = Vec3Length(d);
        // At almost no distance there is no usable direction, and the division further down would
        // blow up.
        if (distance < 0.001f)
            continue;
        // Full strength inside the radius, then falling with the square: at twice the radius a
        // light counts a quarter. The radius must not be 0.
        const float f = std::max(distance / radius, 1.0f);
        // With lowSize 100 and highSize 300, a light of size 200 weighs 0.5, and at twice the
        // radius 0.125. The two sizes must differ; a light larger than highSize weighs more than
        // 1.
        const float weight = (i->Size - lowSize) / (highSize - lowSize) / (f * f);
        const ColorF c{(i->ColourA.r + i->ColourB.r) * 0.5f * weight, (i->ColourA.g + i->ColourB.g) * 0.5f * weight,
                       (i->ColourA.b + i->ColourB.b) * 0.5f * weight, 1.0f};
        colour.r += c.r;
        colour.g += c.g;
        colour.b += c.b;
        // Adds the unit vector from the light to the point, scaled by the light's brightness as
        // seen by the eye, so brighter lights pull the common direction toward their own.
        direction += d * ((0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b) / distance);
        any = true;
    }
    if (!any)
        return false;
    direction = Vec3Normalize(direction);
    return true;
}

// ---- the pass --------------------------------------------------------------------------------------

uint32_t DFlareSet::CountPixels(uint32_t primitive, uint32_t first, const char* beginText, const char* endText)
{
    // Without a query the count is 0, which the callers take as hidden.
    if (!Query)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    DXCheck(Query->Issue(gfx::Issue::Begin), beginText, __FILE__, __LINE__);
    // One point, or the two triangles of one quad.
    DS->DrawPrimitive(primitive, first, primitive == PrimitiveType::PointList ? 1 : 2);
    DXCheck(Query->Issue(gfx::Issue::End), endText, __FILE__, __LINE__);
    uint32_t pixels = 0;
    Code r;
    // Waits until the graphics device has finished the query; the flush makes sure the commands
    // are sent, or the wait might not end. An error such as a lost device ends the loop and counts
    // as 0 pixels.
    while ((r = Query->GetData(&pixels, sizeof pixels, 1 /* flush */)) == result::False) { }
    if (r != result::Ok)
        pixels = 0;
    // Adds up over the pass, as Render sets it to 0 at the start.
    QueryWaitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return pixels;
}

// Draws each queued point inside its own query and stores 1 or 0 under the point's vertex index,
// which the items kept as TestPoint. Must run after all items have been prepared and before their
// visibility is updated.
void DFlareSet::RunPointTests()
{
    // The buffer must be unlocked before the device draws from it.
    PointBatch->Unlock();
    DS->SetRenderState(RenderState::DitherEnable, 0);
    DS->SetZBuffer(true, false);
    DS->DisableStage(0);
    DS->SetStream(0, PointBatch->Buffer, sizeof(ScreenVertex));
    const int32_t n = PointBatch->Used;
    // Grows by at least 128 entries: from 128, a need for 130 gives 256, and a need for 300 gives
    // 300. New entries start at 0.
    if (VisibilityCapacity < n) {
        const int32_t grown = std::max(VisibilityCapacity + 128, n);
        auto* v = new uint8_t[size_t(grown)]();
        if (Visibility)
            std::memcpy(v, Visibility, size_t(VisibilityCapacity));
        delete[] Visibility;
        Visibility = v;
        VisibilityCapacity = grown;
    }
    // The points must count pixels against the depth buffer without showing up in the picture.
    DS->SetColorWrite(false);
    for (int32_t i = 0; i < n; ++i)
        Visibility[i] = CountPixels(PrimitiveType::PointList, uint32_t(i), "Query->Issue(D3DISSUE_BEGIN)",
                                    "Query->Issue(D3DISSUE_END)") > 0
                            ? 1
                            : 0;
    DS->SetColorWrite(true);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::DitherEnable, 1);
}

// Draws one pass for the current head. It expects the scene's depth buffer to be complete, since
// both the occlusion tests and the depth-tested rows compare against it.
void DFlareSet::Render()
{
    if (!DS || !DS->Device)
        return;
    QueryWaitSeconds = 0.0;
    // A later head reuses the step taken here, because the pass before it has already set
    // PendingTime to 0. Without this, its flashes would stand still.
    if (DS->Head <= 1)
        TimeStep = PendingTime;
    DS->SetFVF(ScreenVertexFVF);
    // Prepare multiplies by this scale, so it must be set before the items are walked.
    ItemScale = DS->Projection._22 / AspectFactor * 0.70020753f;
    SpriteScale = ItemScale * DS->ScaleY;

    // Items: projection and the single-pixel test points (index 0 is a reference point of no item).
    ResetBatch(PointBatch);
    if (ScreenVertex* ref = AllocVertices(PointBatch, false, -1))
        *ref = ScreenVertex{0, 0, 0, 1, SetTestColour, 0, 0};
    // All items are prepared first, so that their test points lie together in one batch before any
    // is drawn.
    for (DFlareItem* i = Items.First; i; i = i->Next)
        i->Prepare();
    if (ReadBack) {
        // Pixels that cannot be read leave the frame without flares (and the time for the next one).
        if (!ReadBack->TestPoints())
            return;
        for (DFlareItem* i = Items.First; i; i = i->Next)
            i->UpdateVisibility(TimeStep);
        ReadBack->EndTest();
    } else {
        RunPointTests();
        for (DFlareItem* i = Items.First; i; i = i->Next)
            i->UpdateVisibility(TimeStep);
    }
    // Emptied only now, as the items add their elements in the Draw calls below and DrawRows sends
    // them at the end.
    for (auto* r : Rows)
        ResetBatch(r);
    for (DFlareItem* i = Items.First; i; i = i->Next)
        i->Draw();

    DS->SetAlphaOp(0, TexOp::Disable);
    const bool fog = FogDensity > 0.0f;
    uint32_t fogColour = 0;
    if (fog) {
        // The scene's fog colour is kept because black replaces it for these draws. DrawAniFlares
        // puts it back for textures of blend 1.
        DS->GetRenderState(RenderState::FogColor, &fogColour);
        DS->SetRenderState(RenderState::FogEnable, 1);
        DS->SetRenderState(RenderState::FogTableMode, FogMode::Exp);
        DS->SetRenderState(RenderState::FogDensity, FloatBits(FogDensity));
        DS->SetRenderState(RenderState::FogColor, 0);
    }
    if (Trails.First)
        DrawTrails(fogColour);
    // DrawTrails leaves its own vertex format set, while everything after it uses screen vertices.
    DS->SetFVF(ScreenVertexFVF);
    if (AniFlares.First)
        DrawAniFlares(fog, fogColour);
    DrawRows();
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
    // Cleared at the end because the trails read it during the pass. Time added afterwards counts
    // for the next one.
    PendingTime = 0.0f;
}

void DFlareSet::DrawTrails(uint32_t)
{
    // Emptied before the updates, since the batches drawn below hold what the trails add there.
    for (auto* b : TrailBatchBuffers)
        ResetBatch(b);
    for (DFlareTrail* t = Trails.First; t;) {
        DFlareTrail* next = t->Next;  // a stopped trail may free itself
        // Uses PendingTime rather than TimeStep, so a second head moves the trails by 0 and does
        // not age them twice.
        t->Update(PendingTime, false);
        t = next;
    }
    DS->SetWorld(MatrixIdentity());
    DS->SetZBuffer(true, false);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    DS->SetFVF(TrailVertexFVF);
    for (int i = 0; i < TrailBatchCount; ++i) {
        DDynVertexBuffer* b = TrailBatchBuffers[i];
        if (!b || b->Used == 0)
            continue;
        b->Unlock();
        GetTextureSlot(TrailBatches[i].Slot);
        DTexture* tex = Textures[TrailBatches[i].Slot];
        if (!tex || !tex->Texture)
            continue;  // a missing trail texture draws nothing
        DS->SetTexture(0, tex->Texture);
        // Set for each batch because only some trail textures repeat along V; the clamp after the
        // loop restores the state for the sprites and rows.
        DS->SetSamplerState(0, SamplerState::AddressV, TrailBatches[i].WrapV ? Address::Wrap : Address::Clamp);
        DS->SetBlendMode(Inverted ? 6 : TrailBatches[i].Blend);
        DS->SetStream(0, b->Buffer, sizeof(TrailVertex));
        DS->DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(b->Used / 3));
    }
    DS->SetSamplerState(0, SamplerState::AddressV, Address::Clamp);
}

// Lets each flare add its sprite to the batch of its texture, then draws every filled batch with
// as few state changes as its texture and blend need.
void DFlareSet::DrawAniFlares(bool fog, uint32_t fogColour)
{
    for (AniBatch& b : AniBatches) {
        ResetBatch(b.Quads);
        ResetBatch(b.Points);
    }
    for (DAniFlare* f = AniFlares.First; f; f = f->Next)
        f->Draw();
    // Sprites are hidden by nearer things but write no depth, so they do not cut into each other.
    DS->SetZBuffer(true, false);
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    // Point sprites are switched on only around the point draws: the drawing device takes sprite
    // texture coordinates for every primitive while they are on, which would blank the quads.
    if (DS->BigPoints) {
        // The shader reads the matrix from four constant registers starting at 14, laid out
        // transposed.
        const Matrix vp = MatrixTranspose(DS->GetViewProj());
        DS->SetVertexShaderConstant(14, vp.Data(), 4);
    }
    for (int i = 0; i < AniTextureCount; ++i) {
        AniBatch& b = AniBatches[i];
        const bool quads = b.Quads && b.Quads->Used > 0, sprites = b.Points && b.Points->Used > 0;
        if (!quads && !sprites)
            continue;
        DS->SetTexture(0, b.Texture ? b.Texture->Texture : nullptr);
        // Blend 1 uses the texture's alpha and fades into the scene's fog colour; the other modes
        // work without alpha and fade to black.
        if (AniTextures[i].Blend == 1) {
            if (fog)
                DS->SetRenderState(RenderState::FogColor, fogColour);
            DS->SetAlphaOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
        } else {
            if (fog)
                DS->SetRenderState(RenderState::FogColor, 0);
            DS->SetAlphaOp(0, TexOp::Disable);
        }
        DS->SetBlendMode(Inverted ? 6 : AniTextures[i].Blend);
        if (quads) {
            b.Quads->Unlock();
            DS->SetStream(0, b.Quads->Buffer, sizeof(ScreenVertex));
            DS->DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(b.Quads->Used / 3));
        }
        if (sprites) {
            b.Points->Unlock();
            DS->SetRenderState(RenderState::PointSpriteEnable, 1);
            DS->UseVertexShader(14);
            DS->SetStream(0, b.Points->Buffer, sizeof(PointSpriteVertex));
            DS->DrawPrimitive(PrimitiveType::PointList, 0, uint32_t(b.Points->Used));
            // Leaves the vertex shader and returns to the screen format, which the quads of the
            // next batch need.
            DS->SetFVF(ScreenVertexFVF);
            DS->SetRenderState(RenderState::PointSpriteEnable, 0);
        }
    }
    DS->SetAlphaOp(0, TexOp::Disable);
}

// Sends the rows in table order, skipping empty ones. Each row sets its own depth test and blend,
// so nothing carries over from the row before.
void DFlareSet::DrawRows()
{
    for (int r = 0; r < FlareRowCount; ++r) {
        DDynVertexBuffer* b = Rows[r];
        if (b && b->Used > 0) {
            b->Unlock();
            DS->SetZBuffer(FlareRows[r].DepthTest, false);
            DS->SetBlendMode(Inverted ? 6 : FlareRows[r].Blend);
            DS->SetStream(0, b->Buffer, sizeof(ScreenVertex));
            const int32_t slot = FlareRows[r].Slot;
            // Row 0 holds the tiny items as single untextured points, one vertex each.
            if (slot < 0) {
                DS->SetColorOp(0, TexOp::Disable);
                DS->DrawPrimitive(PrimitiveType::PointList, 0, uint32_t(b->Used));
            } else {
                // Loads the texture at first use if LoadTextures has not done so.
                GetTextureSlot(slot);
                DTexture* tex = Textures[slot];
                if (tex && tex->Texture) {  // a missing flare texture draws nothing
                    DS->SetTexture(0, tex->Texture);
                    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
                    DS->DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(b->Used / 3));
                }
            }
        }
        // Stands outside the check for an empty row, so fog goes off even when row 0 has no
        // points. The other rows need no device fog, as DFlareItem::Draw has already weighted
        // their colours.
        if (r == 0)
            DS->SetRenderState(RenderState::FogEnable, 0);
    }
}
