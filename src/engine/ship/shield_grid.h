#pragma once
// SShieldGrid: a ship's shield (scene node kind 90, a child of the ship's model). It shows the shield
// where it is struck: a table of up to 20 hits, each a patch of one small spherical-cap mesh drawn with
// a 32-frame animated texture and turned towards the impact; ten idle hits keep the shield shimmering
// while it rises or falls. The grid maps the unit sphere onto the ship (its World) and back (InvMatrix).
// A grid can instead carry a fortress shield (SFortShield), a whole wave-simulated bubble that takes
// the hits in place of the patches.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class DTexture;
class DFlareItem;
class DSVertexBuffer;
class DSIndexBuffer;
class SFortShield;
class SShipModel;

namespace NodeKind {
inline constexpr int32_t ShieldGrid = 90;
}  // namespace NodeKind

// A hit layer: the texture of its hits and the two colours a hit's colour is drawn between.
struct SShieldLayer {
    DTexture* Texture = nullptr;
    ColorF ColorA{};
    ColorF ColorB{};
    float Weight = 0.0f;
};

struct SShieldHit {
    bool Active = false;
    int32_t Layer = 0;
    float Strength = 0.0f;  // 0 for an idle hit
    Matrix Orientation{};
    ColorF Color{};
    int32_t FrameOffset = 0;
    float Duration = 0.0f;
    float Age = 0.0f;
    float AnimTime = 0.0f;
};

class SShieldGrid : public SObject {
public:
    static constexpr int32_t HitSlots = 20;
    static constexpr int32_t MaxStrongHits = 10;
    static constexpr int32_t IdleHits = 10;
    // Frames of the hit textures: 8 columns by 4 rows, shown at 25 frames a second.
    static constexpr int32_t HitFrames = 32;
    // The most cap segments whose vertices 16-bit indices can reach.
    static constexpr int32_t MaxSegments = 180;

    // Returns the generator items, frees the fortress shield, releases the textures and buffers and
    // clears the owner's pointer to the grid.
    ~SShieldGrid() override;

    // A child of the owner with a cap of the given angle (radians) and segments, and the layers. Down
    // when not up. Segments are kept within 1..MaxSegments; a layer count below 0 counts as 0.
    bool Init(SScene* scene, SShipModel* owner, float capAngle, int32_t segments, int32_t layers, bool up);
    // Gives the grid a fortress shield of that radius (below 0: the big shield). False when a part of
    // it cannot be made; the shield then still takes the hits but is not drawn.
    bool InitShield(float radius);

    // An impact at a world point: three strong patches near it (at most 10 strong ones), or an impulse
    // on the fortress shield. Nothing while the shield is not fully up, or for a layer it lacks.
    void AddHit(const Vec3& point, float strength, int32_t layer);
    // A single patch, or a weak impulse on the fortress shield.
    void AddSideHit(const Vec3& point, float strength, int32_t layer);
    // A continuous push on the fortress shield (beams); nothing without one.
    void ForwardHit(const Vec3& point, float strength);
    // Clears the fortress shield's pushes; nothing without one.
    void ResetWaves();

    // A new parent becomes the owner.
    void SetParent(SObject* parent) override;
    bool Prepare() override
    {
        UpdateMatrix();
        return true;
    }
    void Update(float dt) override;
    void PreRender() override { Visible = true; }
    void Render() override;

    // The frame of the hit's texture sheet shown now: 25 frames a second from its random start.
    static int32_t FrameOf(const SShieldHit& hit);
    // How much wider than the cap each patch is drawn: 1, more while the shield flashes or falls.
    float PatchScale() const;

    // World and InvMatrix from the owner (and the pick volume's matrices when it has one).
    void UpdateMatrix();

    // Counts every grid that was made, given a fortress shield, moved to another owner or deleted: a
    // list of the ships whose grid carries a fortress shield is still whole while it stands.
    static inline uint32_t Generation = 0;

    SShipModel* Owner = nullptr;
    bool BigShield = false;
    float ShieldRadius = 0.0f;
    int32_t LayerCount = 0;
    SShieldLayer* Layers = nullptr;
    float CollapseRate = 0.0f;
    float Flash = 0.0f;  // set by owner, 0..2
    bool Up = false;  // set by owner
    Matrix InvMatrix{};
    float Collapse = 0.0f;  // 0 fully up, 1 fully down
    SShieldHit Hits[HitSlots];
    int32_t ActiveCount = 0;
    int32_t StrongCount = 0;
    float CapAngle = 0.0f;
    int32_t Segments = 0;
    int32_t VertexCount = 0;
    int32_t TriangleCount = 0;
    Vec3* Directions = nullptr;
    DSVertexBuffer* Vertices = nullptr;
    DSIndexBuffer* Indices = nullptr;
    SFortShield* Fort = nullptr;
    DFlareItem* Generators[2] = {};
    bool GeneratorToggle = false;
    float PrevFlash = 0.0f;

private:
    // Takes the first free slot (none: nothing); angles (pitch, yaw, roll) given or random.
    void AddHitAt(float strength, int32_t layer, const Vec3* angles);
    // Idle hits start their lives again and are topped up to IdleHits active hits.
    void RefreshIdleHits();
    // What RefreshIdleHits does to the visual sequence, without the hits: for a shield that ends them
    // all in the same update.
    void SkipIdleHits();
    void EndHit(SShieldHit& hit);
    bool BuildCap();
    void UpdateGenerators(float dt);
    void DrawHit(const SShieldHit& hit);
};
