#pragma once
// The atmosphere glow disc: a flat disc of concentric rings of 50 vertices, built once per star-system
// view and drawn scaled around every planet with an atmosphere. Its normals bend from the disc's axis
// at the centre to the disc's plane at the rim, so that the star lights brighten the lit side of the
// halo; its alpha is 0 everywhere and the one outer ring at radius 1.07 is black, so the glow fades
// out beyond the silhouette.
#include <cstdint>
#include <vector>

#include "basic/math/vector.h"

// One glow vertex: position, normal, diffuse, specular, one texture pair (40 bytes).
struct GlowVertex {
    Vec3 Position{};
    Vec3 Normal{};
    uint32_t Diffuse = 0;
    uint32_t Specular = 0;
    float U = 0.0f, V = 0.0f;
};
static_assert(sizeof(GlowVertex) == 40, "the glow's vertex stride");

// XYZ | NORMAL | DIFFUSE | SPECULAR | TEX1.
inline constexpr uint32_t GlowVertexFVF = 0x1D2;

struct GlowDisc {
    static constexpr int32_t RingVertices = 50;
    static constexpr int32_t RingCount = 12;
    // The ring that lies at radius 1.07 with a black diffuse: the rim the glow fades out toward.
    static constexpr int32_t RimRing = RingCount - 1;
    static constexpr float RimRadius = 1.07f;

    std::vector<GlowVertex> Vertices;
    std::vector<uint16_t> Indices;

    // The radius of ring i: 0 for the first, growing by a fixed step to 1 at the ring before the rim.
    static float RingRadius(int32_t ring);
    // Fills Vertices and Indices.
    void Build();
    int32_t TriangleCount() const { return int32_t(Indices.size() / 3); }
};
