#pragma once
// SShieldGlow: the long-range drive glow (scene node kind 91). While a ship charges its long-range
// drive, a funnel of twenty glowing rings opens behind it along the jump direction, with a lens-flare
// item at its mouth and a looping 3-D sound whose volume and pitch follow the charge. Past full charge
// (overdrive) the funnel lengthens, the flare grows and the sound falls silent.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class DFlareItem;
class DSIndexBuffer;
class DSVertexBuffer;
class SoundEmitter;
class SShipModel;

namespace NodeKind {
inline constexpr int32_t ShieldGlow = 91;
}  // namespace NodeKind

class SShieldGlow : public SObject {
public:
    static constexpr int32_t RingVertices = 20;
    static constexpr int32_t Rings = 20;
    static constexpr int32_t VertexCount = RingVertices * Rings;  // 400
    static constexpr int32_t TriangleCount = 2 * RingVertices * (Rings - 1);  // 760
    // The engine sound of the charging drive.
    static constexpr int32_t ChargeSound = 116;

    // Releases the buffers and the sound emitter and returns the flare item.
    ~SShieldGlow() override;
    // A root node in the owner's scene with its flare item, its sound emitter (silent) and its rings.
    bool Init(SShipModel* owner);

    void Update(float dt) override;
    void PreRender() override { Visible = true; }
    void Render() override;

    // The funnel's length in units of the owner's extent radius, for a charge.
    static float LengthFactor(float charge);

    SShipModel* Owner = nullptr;
    Vec3 JumpDirection{};  // set by owner, world space
    float Charge = 0.0f;  // set by owner: 0 hidden, 1 full, above 1 overdrive
    DFlareItem* Item = nullptr;
    SoundEmitter* Emitter = nullptr;
    bool Shown = false;  // the funnel is drawn (the flare item follows it when there is one)
    float RingDirections[VertexCount][2] = {};
    ColorF RingColours[VertexCount] = {};
    DSVertexBuffer* Vertices = nullptr;
    DSIndexBuffer* Indices = nullptr;
    float SpinAngle = 0.0f;
    float RingScroll = 0.0f;

private:
    void GenerateRing(int32_t ring);
    void FillVertices(float u, float overdrive, float length);
};
