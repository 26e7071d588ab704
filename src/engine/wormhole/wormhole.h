#pragma once
// SWormhole: the glowing, pulsing funnel of a gate-network hub, of the travel flight, the intro and
// the movies. It draws up to three flare items at its mouth, two textured plates of the mist texture
// (a funnel or a flat stretched disc) whose texture coordinates scroll, and up to 1000 streaks (beam
// trails of the scene's flare set) that fall into the funnel through five slowly spinning rings, or
// out of it when Outward is set. The plates always open toward the viewer.
//
// SWormholeJump (see wormhole_streaks.h) is the short-lived wormhole of one jump through a gate's
// tunnel: it opens with an overshoot, stays, and closes in 5 seconds.
#include <cstdint>
#include <vector>

#include "basic/device/ds_resource.h"
#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_volume.h"

class DFlareItem;
class DFlareTrail;
class DSIndexBuffer;
class DSVertexBuffer;
class DTexture;

namespace NodeKind {
inline constexpr int32_t Wormhole = 40;
inline constexpr int32_t WormholeStreaks = 42;
inline constexpr int32_t WormholeJump = 43;
}  // namespace NodeKind

// The parts a wormhole is made of (SWormhole::Flags).
namespace WormholeFlag {
inline constexpr int32_t MouthFlare = 0x1;
inline constexpr int32_t HaloFlare = 0x2;
inline constexpr int32_t CoreFlare = 0x4;
inline constexpr int32_t Plates = 0x8;
inline constexpr int32_t Disc = 0x10;  // flat disc plates instead of the funnel
inline constexpr int32_t DiscSquareShade = 0x20;  // the disc darkens by c^2 instead of 1 - c
}  // namespace WormholeFlag

// A plate vertex: position, diffuse, specular, one texture pair (28 bytes).
struct WormholeVertex {
    Vec3 Position;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};
static_assert(sizeof(WormholeVertex) == 28, "the stride the plates are drawn with");

class SWormhole : public SVolume, public DSResource {
public:
    static constexpr int32_t RingCount = 5;
    static constexpr int32_t StreakSlots = 1000;
    static constexpr int32_t PlateRings = 20;  // rings of vertices per funnel
    static constexpr int32_t PlateSegments = 20;  // quads around a ring
    static constexpr int32_t PlateIndexCount = 2 * (PlateRings - 1) * PlateSegments * 6;  // 4560

    struct Ring {
        float InnerSq = 0.0f, OuterSq = 0.0f;  // squared radii: a streak's life runs through them
        float Rate1 = 0.0f, Rate2 = 0.0f;  // spin about y and about x
        Matrix Orientation = MatrixIdentity();
    };
    struct Streak {
        DFlareTrail* Trail = nullptr;
        Vec3 Direction{};  // in its ring's frame
        float LifeEnd = 0.0f;
        float Life = 0.0f;
        int32_t RingIndex = 0;
    };

    SWormhole() = default;
    // Frees the flare items and the streaks' trails back to the scene's flare set, the plate buffers and
    // the mist texture.
    ~SWormhole() override;

    // Binds the node and sets the defaults, makes the flare items of the flags, the rings, the plates
    // (flag Plates) and the random scroll phases. False when the node or a flare item cannot be made.
    bool Init(SScene* scene, float size, int32_t flags, const ColorF& color, int32_t kind);
    // Shows or hides the node with its flares; hiding also frees every streak.
    void SetPartsVisible(bool visible);

    void Update(float dt) override;
    // Places the core flare, turns the plates toward the camera and runs the box visibility test.
    void PreRender() override;
    // Draws the plates additively with the mist texture tinted by Color.
    void Render() override;

    // The plate buffers come back empty after a device reset: they are filled again at the next draw.
    void RestoreResource() override { PlatesUploaded = false; }

    // The squared-radius ring a streak of that life belongs to.
    static int32_t RingOfLife(float life);
    // The world ends of a live streak, with its direction d already turned into world space.
    void StreakEnds(const Vec3& d, float life, Vec3& from, Vec3& to) const;

    int32_t Flags = 0;
    float Size = 0.0f;
    float SpinRate = 0.017453292f;
    float PlateScrollV = 0.02f;
    float PlateScrollU = 0.02f;
    float StreakRate = 0.02f;
    ColorF Color{1, 1, 1, 1};
    int32_t StreakCount = 100;
    float StreakInnerRadius = 0.0f;
    float Flatten = 0.0f;
    float StreakWidth = 0.02f;
    bool UseStreakFrame = false;
    Matrix StreakFrame = MatrixIdentity();
    Vec3 DriftVector{};
    ColorF StreakColorNear{0.0f, 0.1f, 0.3f, 1.0f};
    ColorF StreakColorFar{0.4f, 0.7f, 1.0f, 1.0f};
    int32_t StreakMode = 2;
    bool Outward = false;
    bool Wrap = false;
    DFlareItem* MouthFlare = nullptr;
    DFlareItem* HaloFlare = nullptr;
    DFlareItem* CoreFlare = nullptr;
    float Pulse = 0.0f, PulseTarget = 0.0f;
    bool PulseRising = false;
    Ring Rings[RingCount];
    int32_t LiveStreaks = 0;
    std::vector<Streak> Streaks;  // StreakSlots records
    DTexture* MistTexture = nullptr;
    int32_t PlateVertexCount = 0;
    int32_t PlateIndexTotal = 0;
    std::vector<WormholeVertex> PlateVertices;
    std::vector<uint16_t> PlateIndices;
    float ScrollU1 = 0.0f, ScrollV1 = 0.0f, ScrollU2 = 0.0f, ScrollV2 = 0.0f;

private:
    void BuildPlates();
    void ScrollPlates(float dt);
    void UpdateStreaks(float dt);
    void StartStreak(Streak& s);
    bool MakeBuffers();

    DSVertexBuffer* VertexBuffer = nullptr;
    DSIndexBuffer* IndexBuffer = nullptr;
    bool PlatesUploaded = false;
};
