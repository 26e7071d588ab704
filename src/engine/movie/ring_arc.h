#pragma once
// RingArc: one animated piece of the intro's rings: a band of stepped height between two radii, with
// glowing edges, that waits, blinks, fades and turns. Arcs that are not solid carry a thin spoke (the
// end piece) before their start, which turns at half their speed.
//
// Geometry lies in ring space: one unit is half the screen height; the owner sets the projection that
// scales x by 1 / aspect and the ring centre.
#include <cstdint>
#include <vector>

#include "basic/math/vector.h"
#include "engine/scene/scene.h"

class DSpace;
class DSVertexBuffer;
class RingArc;

// A scene that shows ring arcs: their list, the blink toggle that arcs in their hold time follow and
// the ring centre on the screen (in ring space).
class SRingScene : public SScene {
public:
    Vec2 RingCentre{};
    std::vector<RingArc*> Rings;  // in creation order
    bool BlinkToggle = false;  // arcs in their hold time show only while it is set
};

struct RingGlowVertex {
    Vec3 Position;
    uint32_t Colour;
};

class RingArc {
public:
    ~RingArc();

    // Appends the arc to the scene's rings (first of all, so that it stays listed when the build
    // fails), fills both buffers and takes the spin. False when the buffers cannot be made.
    bool Build(SRingScene* scene, float start, float end, int32_t hold, float inner, float outer, int32_t steps,
               float spin, bool solid);
    void Update(float dt);
    void Render(bool endPass);

    // The band and glow vertices that Build writes into the buffers (also kept for the tests).
    void BuildGeometry(float start, float end, int32_t hold, float inner, float outer, int32_t steps);

    DSpace* DS = nullptr;
    SRingScene* Scene = nullptr;
    float Delay = 0.0f;  // seconds before it is first drawn
    float Hold = 0.0f;  // seconds it blinks at full strength
    bool Solid = false;  // a closed ring without glow ends
    int32_t VertexCount = 0;  // band vertices, 6 x segments + 6
    int32_t GlowCount = 0;  // glow vertices written
    int32_t GlowMainCount = 0;  // glow vertices before the end piece's glow
    DSVertexBuffer* Band = nullptr;
    DSVertexBuffer* Glow = nullptr;
    float Angle = 0.0f;
    float Spin = 0.0f;  // radians per second
    float Alpha = 0.0f;
    std::vector<Vec3> BandVertices;
    std::vector<RingGlowVertex> GlowVertices;

private:
    void AddBandQuad(float a, float a2, float r1, float r2);
    void AddArcGlow(float a, float a2, float r, float r2, uint32_t colour);
    void AddRadialGlow(float a, float width, float q1, float q2, uint32_t colour);
    void AddGlow(const Vec3& p, uint32_t colour);
    size_t GlowCapacity() const { return size_t(VertexCount) * 10; }
};
