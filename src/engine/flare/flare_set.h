#pragma once
// DFlareSet: the light layer of a scene. It collects everything the scene draws as screen-space light
// (lens-flare items, animated sprites and trails) and draws it in one pass after the scene's geometry,
// with shared vertex batches, the flare textures, the record pools and one occlusion query. The set is
// a device resource: around a device reset it gives up and re-creates its query and starts its
// batches empty again.
#include <cstdint>

#include "basic/device/ds_resource.h"
#include "basic/device/intrusive_list.h"
#include "basic/device/screen_vertex.h"
#include "basic/math/color.h"
#include "basic/math/vector.h"

class DSpace;
class DTexture;
class DDynVertexBuffer;
class DFlareItem;
class DFlareSet;
class DAniFlare;
class DFlareTrail;
namespace gfx {
class Query;
}

// ---- vertices --------------------------------------------------------------------------------------

// A vertex of trails (world space) with a diffuse and a specular colour and one texture pair.
struct TrailVertex {
    float X, Y, Z;
    uint32_t Colour;
    uint32_t Specular;
    float U, V;
};
static_assert(sizeof(TrailVertex) == 28, "the stride the trail batches draw with");
constexpr uint32_t TrailVertexFVF = 0x1C2;  // XYZ | DIFFUSE | SPECULAR | TEX1

// A point-sprite vertex: world position, point size, colour.
struct PointSpriteVertex {
    float X, Y, Z;
    float Size;
    uint32_t Colour;
};
static_assert(sizeof(PointSpriteVertex) == 20, "the stride of the point-sprite batches");
constexpr uint32_t PointSpriteVertexFVF = 0x062;  // XYZ | PSIZE | DIFFUSE

// ---- static tables ---------------------------------------------------------------------------------

constexpr int FlareTextureCount = 15;
constexpr int FlareRowCount = 20;
constexpr int TrailBatchCount = 7;
constexpr int AniTextureLimit = 43;
constexpr int AniTextureBuiltIn = 23;
constexpr int AniTextureNameSize = 64;

// A flare texture slot: the file and the extents of the texture rectangle centred on (0.5, 0.5).
struct FlareTextureSlot {
    const char* File;
    float UExtent, VExtent;
};
extern const FlareTextureSlot FlareTextures[FlareTextureCount];

// An element batch: its texture slot (-1: untextured single points), depth test and blend mode.
struct FlareRow {
    int32_t Slot;
    bool DepthTest;
    int32_t Blend;
};
extern const FlareRow FlareRows[FlareRowCount];

// A trail batch: texture slot, blend mode and whether the texture's v coordinate wraps.
struct TrailBatchRow {
    int32_t Slot;
    int32_t Blend;
    bool WrapV;
};
extern const TrailBatchRow TrailBatches[TrailBatchCount];

// The animated textures: the 23 built-in ones, then those the effect definitions append.
struct AniTextureEntry {
    char File[AniTextureNameSize];
    int32_t Blend;
};
extern AniTextureEntry AniTextures[AniTextureLimit];
extern int32_t AniTextureCount;
// Appends an animated texture; its index, or -1 when the table is full or the name does not fit.
int32_t AppendAniTexture(const char* file, int32_t blend);
// Forgets the appended entries (the built-in ones stay).
void ResetAniTextures();

// sin(i degrees) for i = 0..359, built by the first set.
extern float FlareSineTable[360];

// Writes the corners of the screen rectangle (left, top)-(right, bottom) and the colour into the six
// vertices of a quad, in the quads' order: left-bottom, left-top, right-bottom, right-bottom, left-top,
// right-top (texture coordinates, depth and rhw stay as they are).
void SetQuadCorners(ScreenVertex* v, float left, float top, float right, float bottom, uint32_t colour);

// Moves a colour 20 % towards white (the look of an inverted set).
ColorF InvertedColour(const ColorF& c);
// Whether display quality (bit 0x100 of the display flags) is on.
bool FlareQuality();

// ---- pools -----------------------------------------------------------------------------------------

// Free records of one kind, chained through their Next link. Taking pops the head or makes a fresh
// record; returning resets the record to its zero state and pushes it. Pools only grow.
template <class T> struct FlarePool {
    T* Head = nullptr;
    int32_t Count = 0;

    T* Take()
    {
        if (!Head)
            return new T{};
        T* r = Head;
        Head = r->Next;
        r->Next = nullptr;
        --Count;
        return r;
    }
    void Return(T* r)
    {
        *r = T{};
        r->Next = Head;
        Head = r;
        ++Count;
    }
    void Clear()
    {
        while (Head) {
            T* r = Head;
            Head = r->Next;
            delete r;
        }
        Count = 0;
    }
};

// The batches of one animated texture: quads (6 screen vertices a sprite) and, when the device has
// big points, point sprites.
struct AniBatch {
    DTexture* Texture = nullptr;
    bool Failed = false;  // the texture was tried and is missing
    DDynVertexBuffer* Quads = nullptr;
    DDynVertexBuffer* Points = nullptr;
};

// ---- the set ---------------------------------------------------------------------------------------

// The occlusion test of a device without occlusion queries: the set's marker points are drawn into the
// back buffer and their pixels read back. The reduced program installs its maker at start-up; without
// one the set counts pixels with an occlusion query.
class FlareReadBack {
public:
    virtual ~FlareReadBack() = default;
    // Draws and reads back the marker points of the set's point batch (its items prepared). False when
    // the pixels cannot be read: the set then draws nothing more in this frame.
    virtual bool TestPoints() = 0;
    // The visibility (0 or 1) of a tested item's marker point, between TestPoints and EndTest.
    virtual float PointVisibility(const DFlareItem& item) = 0;
    // The visible share (0..1) of a large item's disc.
    virtual float MeasureDisc(DFlareItem& item) = 0;
    // After every item's update.
    virtual void EndTest() = 0;
};
extern FlareReadBack* (*MakeFlareReadBack)(DFlareSet* set);

class DFlareSet : public DSResource {
public:
    DFlareSet() = default;
    ~DFlareSet() override;

    // Creates the pools, batches, query and tables; true.
    bool Init(DSpace* ds);

    // Device reset: the query goes before the reset and comes back after it; the batches start empty.
    void ReleaseResource() override;
    void CreateResource() override;
    void RestoreResource() override { ResetBuffers(); }
    void ResetBuffers();

    // Loads the flare slots always needed (2, 3, 5, 6) and the optional groups. False only when an
    // animated texture is asked for and missing.
    bool LoadTextures(bool ghosts, bool gring, bool discs, bool trailTextures, bool animated);
    bool GetTextureSlot(int32_t slot);
    bool GetAniTexture(int32_t index);

    // Appends 6 vertices (a quad with the slot's texture rectangle) or 1 vertex to a screen-vertex
    // batch; none when the batch cannot be locked.
    ScreenVertex* AllocVertices(DDynVertexBuffer* batch, bool quad, int32_t slot);

    DFlareItem* AddItem();
    void FreeItem(DFlareItem* item);
    DAniFlare* AddFlare(int32_t kind);
    void Free(DAniFlare* flare);
    DFlareTrail* AddLongItem();
    void FreeLongItem(DFlareTrail* trail);

    // The light the set's items throw on a point: direction (unit) and colour; false when none.
    bool LightAt(const Vec3& point, float radius, float lowSize, float highSize, Vec3& direction, ColorF& colour);

    // The pass, once per frame and display head, after the scene's geometry.
    void Render();

    // The batch of a trail's texture slot and blend mode, or -1.
    static int32_t TrailBatchOf(int32_t slot, int32_t blend);

    DSpace* DS = nullptr;
    bool Inverted = false;
    bool HideAll = false;
    float AspectFactor = 1.0f;
    float AxisQuadUnit = 250.0f;
    float GlareSize = 0.22f;
    ColorF GlareColour{80.0f / 255.0f, 20.0f / 255.0f, 10.0f / 255.0f, 1.0f};
    float FogDensity = 0.0f;
    Vec3 EyePos{};
    IntrusiveList<DFlareItem> Items;
    IntrusiveList<DAniFlare> AniFlares;
    IntrusiveList<DFlareTrail> Trails;
    float PendingTime = 0.0f;
    float TimeStep = 0.0f;
    Vec2 StreakCorners[4]{};
    DDynVertexBuffer* PointBatch = nullptr;
    DDynVertexBuffer* TestQuadBatch = nullptr;
    gfx::Query* Query = nullptr;
    FlareReadBack* ReadBack = nullptr;  // in place of the query, on a device without queries
    uint8_t* Visibility = nullptr;
    int32_t VisibilityCapacity = 0;
    DTexture* Textures[FlareTextureCount] = {};
    DDynVertexBuffer* Rows[FlareRowCount] = {};
    AniBatch AniBatches[AniTextureLimit];
    DDynVertexBuffer* TrailBatchBuffers[TrailBatchCount] = {};
    FlarePool<DFlareItem> ItemPool;
    FlarePool<DAniFlare> AniPool;
    FlarePool<DFlareTrail> TrailPool;
    float ItemScale = 0.0f;
    float SpriteScale = 0.0f;
    // Time spent waiting for occlusion results in the last pass (seconds), for the benchmark.
    double QueryWaitSeconds = 0.0;

    // The pixel count of one draw between the query's begin and end (0 when the request fails).
    uint32_t CountPixels(uint32_t primitive, uint32_t first, const char* beginText, const char* endText);

private:
    bool MakeAniBatch(int32_t index);
    void CreateQuery();
    void RunPointTests();
    void DrawTrails(uint32_t fogColour);
    void DrawAniFlares(bool fog, uint32_t fogColour);
    void DrawRows();
};

// Called first by a set's destructor, so that the particle systems writing into the set can let go
// of its records (set by the particle manager; none by default).
extern void (*FlareSetDestroyHook)(DFlareSet* set);

// The styles of lens-flare items (types 1-14); other types change nothing.
namespace DFlares {
void SetBlendType(DFlareItem* item, int32_t type, bool alternate);
}
