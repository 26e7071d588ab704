// The atmosphere glow disc's geometry.
#include "astron/bodies/glow_disc.h"

#include <cmath>

namespace {

// Builds the disc's geometry in memory: Build lays the vertices out ring by ring with radii from
// RingRadius, then joins neighbouring rings with triangles whose indices rely on that layout.
constexpr float kRingStep = 0.12566371f;  // 2 pi / 50

}  // namespace

float GlowDisc::RingRadius(int32_t ring)
{
    if (ring == RimRing)
        return RimRadius;
    // The rim is left out of the division, so ring 5 lies at 5 / 10 = 0.5 and ring 10 at exactly
    // 1.
    return float(ring) / float(RimRing - 1);
}

void GlowDisc::Build()
{
    Vertices.assign(size_t(RingCount * RingVertices), GlowVertex{});
    for (int32_t ring = 0; ring < RingCount; ++ring) {
        float r = RingRadius(ring);
        // The last two rings carry normals in the disc's plane, the inner ones the hemisphere's.
        bool flat = ring >= RingCount - 2;
        for (int32_t k = 0; k < RingVertices; ++k) {
            float a = float(k) * kRingStep;
            GlowVertex& v = Vertices[size_t(ring * RingVertices + k)];
            v.Position = Vec3{std::cos(a) * r, std::sin(a) * r, 0.0f};
            if (flat)
                v.Normal = Vec3{std::cos(a), std::sin(a), 0.0f};
            else
                v.Normal = Vec3{v.Position.x, v.Position.y, std::sqrt(std::fmax(0.0f, 1.0f - r * r))};
            v.Diffuse = ring == RimRing ? 0x00000000u : 0x00ffffffu;
        }
    }
    Indices.clear();
    for (int32_t ring = 0; ring + 1 < RingCount; ++ring) {
        if (ring == RimRing)
            continue;
        int32_t base = ring * RingVertices;
        for (int32_t k = 0; k < RingVertices; ++k) {
            int32_t a = base + k;
            // The modulo closes the ring by joining vertex 49 back to vertex 0; the highest index
            // is 599, so 16 bits are enough.
            int32_t b = base + (k + 1) % RingVertices;
            const int32_t tri[6] = {a + RingVertices, a, b + RingVertices, b + RingVertices, a, b};
            for (int32_t i : tri)
                Indices.push_back(uint16_t(i));
        }
    }
}
