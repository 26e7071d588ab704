#pragma once
// SWormholeStreaks: the tunnel of a jump gate, nine flare trails along a Bezier curve through a row
// of wandering control points. Trail 0 is the core line; trails 1 to 8 are glowing bands whose
// brightness runs along the tunnel with its phase. The gate that owns the tunnel links it: it pins the
// two end points to the gates (A and B) and, with effects, keeps a glow at each end and one at the
// meeting point T. Spawn opens a jump wormhole (SWormholeJump) on a point of the tunnel.
#include <cstdint>
#include <vector>

#include "basic/math/vector.h"
#include "engine/scene/scene_volume.h"
#include "engine/scene/smooth_mover.h"

class DFlareTrail;
class SEfx;
class SWormholeJump;

class SWormholeStreaks : public SVolume {
public:
    static constexpr int32_t TrailCount = 9;
    // The effect definition of the glows at the tunnel's ends and at its meeting point.
    static constexpr int32_t GlowEffect = 3;

    SWormholeStreaks() = default;
    // Frees the trails, releases the held effects and lets go of the jump wormholes still open.
    ~SWormholeStreaks() override;

    // Binds the node (kind 42): movers spread along the z axis from -1 to 1, nine trails of
    // pointsPerTrail points each. False when the node or a trail cannot be made, or with fewer than
    // two movers or points.
    bool Init(SScene* scene, int32_t movers, int32_t pointsPerTrail);
    // Shows or hides the node and its trails.
    void SetDetail(bool visible);
    // Opens a jump wormhole near the position (see wormhole_streaks.cpp); none when it cannot be made.
    SWormholeJump* Spawn(const Vec3& position, bool chooseSlot, bool open);

    void Update(float dt) override;

    // The world position of tunnel point i (clamped into the table).
    Vec3 PointAt(int32_t i) const;
    // Takes a jump wormhole off the list (its destructor calls this).
    void Forget(SWormholeJump* jump);

    bool Reversed = false;
    float Scale = 1.0f;
    bool Linked = false;
    bool WithEffects = false;
    Vec3 T{}, A{}, B{};
    int32_t MoverCount = 0;
    std::vector<SmoothMover> Movers;
    int32_t PointsPerTrail = 0;
    DFlareTrail* Trails[TrailCount] = {};
    float TrailSizes[TrailCount] = {};
    // Per point: the three width factors and their drift state.
    std::vector<Vec3> WidthFactors, WidthTargets, WidthSpeeds;
    std::vector<Vec3> Points;  // world positions
    float Phase = 0.0f;
    SEfx* Effects[3] = {};  // at T, at A, at B
    float Unit = 0.0f;
    std::vector<SWormholeJump*> Jumps;

private:
    Vec3 RandomMoverPoint(int32_t i) const;
    void UpdateEffects();
    void ReleaseEffects();
    void UpdateMovers(float dt);
    void UpdateTrails(float dt);
};
