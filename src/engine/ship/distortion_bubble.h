#pragma once
// SShieldTarget: the distortion bubble (scene node kind 92, a child of a ship's model). While the
// ship's visibility is below 1 (it fades in or out), the ship is drawn into one render target shared
// by all bubbles, and a wobbling two-layer sphere around the ship shows that image at its own screen
// position, additively, so that the ship shows as a shimmering refraction. The scene's normal pass
// never draws the bubble; the ship's own render draws it right after drawing itself into the shared
// target (BeginShared, the ship, EndShared, Render).
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class DSIndexBuffer;
class DSVertexBuffer;
class EnvMapTarget;
class SShipModel;

namespace NodeKind {
inline constexpr int32_t ShieldTarget = 92;
}  // namespace NodeKind

// The drifting state of one bubble vertex.
struct BubbleVertexState {
    Vec3 Direction;
    Vec3 Offset, OffsetTarget, OffsetSpeed;
    float GlowA, GlowATarget, GlowASpeed;
    float GlowB, GlowBTarget, GlowBSpeed;
};

class SShieldTarget : public SObject {
public:
    static constexpr int32_t Segments = 10;
    static constexpr int32_t VertexCount = 2 * (Segments + 1) * Segments;  // 220
    static constexpr int32_t TriangleCount = 2 * 2 * Segments * Segments;  // 400
    static constexpr int32_t TargetSize = 512;

    // Frees the buffers; the last bubble destroys the shared target.
    ~SShieldTarget() override;
    // A child of the owner; makes the shared target when there is none (a failure leaves none).
    bool Init(SShipModel* owner);

    // The shared target becomes current, cleared with its depth; EndShared restores the previous one.
    // Nothing without a shared target.
    static void BeginShared();
    static void EndShared();
    static EnvMapTarget* SharedTarget() { return Shared; }

    // The vertices drift while the owner fades.
    void Update(float dt) override;
    // Never drawn by the scene's normal pass.
    void PreRender() override { Visible = false; }
    // The bubble with the shared image; nothing while the owner is fully present, and nothing without
    // a shared target.
    void Render() override;

    // The bubble's size factors from the owner's visibility v: x and y scale, z scale, and the extra
    // glow of the two colour sets.
    struct Shape {
        float ScaleXY, ScaleZ, GlowA, GlowB;
    };
    static Shape ShapeFor(float visibility);

    SShipModel* Owner = nullptr;
    BubbleVertexState States[VertexCount] = {};
    DSVertexBuffer* Vertices = nullptr;
    DSIndexBuffer* Indices = nullptr;

private:
    bool OwnerFading() const;

    static EnvMapTarget* Shared;
    static int32_t BubbleCount;
};
