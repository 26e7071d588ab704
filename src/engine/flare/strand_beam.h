#pragma once
// SStrandBeam: a beam of three twisting, flickering strands between the node's position and a target
// (a frame and a radius), drawn as one dynamic triangle mesh in the scene's translucent pass. Each
// strand is a row of nodes along the beam whose offsets drift; nodes that reach the target's sphere
// lie on it. Each node gives four vertices: a core vertex at the beam's source (so that fans spread
// from the source to the strands), a centre vertex on the strand, an outer vertex beside it and a
// transparent rim vertex far out.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "engine/scene/scene_object.h"

class DSVertexBuffer;
class DSIndexBuffer;

// The vertex of the beam mesh: world position, diffuse and specular colours, one texture pair.
struct BeamVertex {
    float X, Y, Z;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};
static_assert(sizeof(BeamVertex) == 28, "the stride the beam is drawn with");
constexpr uint32_t BeamVertexFVF = 0x1C2;  // XYZ | DIFFUSE | SPECULAR | TEX1

class SStrandBeam : public SObject {
public:
    static constexpr int32_t StrandCount = 3;
    static constexpr int32_t BeamNodeCount = 41;
    static constexpr int32_t VertexCount = StrandCount * BeamNodeCount * 4;  // 492
    static constexpr int32_t TriangleCount = StrandCount * (BeamNodeCount - 1) * 5;  // 600

    ~SStrandBeam() override;

    bool Init(SScene* scene, int32_t kind);
    bool Prepare() override { return true; }
    void Update(float dt) override;
    void Render() override;

    float HalfLength = 1.5f;
    float StrandRadius = 1.0f;
    float Fade = 0.0f;
    Matrix Target = MatrixIdentity();
    float TargetRadius = 1.0f;
    bool EndOnly = false;
    ColorF Core{0, 0, 0.1f, 1};
    ColorF Inner{0, 0, 0.3f, 1};
    ColorF Outer{0.1f, 0.3f, 0.5f, 1};
    bool Flickering = false;
    ColorF Flicker{0, 0, 0, 0};

    struct Node {
        Vec3 Jitter{}, JitterTarget{}, JitterSpeed{};
        float Bright = 0.0f, BrightTarget = 0.0f, BrightSpeed = 0.0f;
    };
    struct Strand {
        float Offset[2] = {}, OffsetTarget[2] = {}, OffsetSpeed[2] = {};
        Node Nodes[BeamNodeCount];
    };
    Strand Strands[StrandCount];
    DSVertexBuffer* Vertices = nullptr;
    DSIndexBuffer* Indices = nullptr;
    bool PulsePhase = false;
};
