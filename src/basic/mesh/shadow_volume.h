#pragma once
// Stencil shadow volumes: the silhouette of an object's shadow geometry as seen along the light, each
// silhouette edge extruded into a quad. The volume is built on the CPU (BuildShadowVolumeGeometry) and
// then written into one shared dynamic vertex and index buffer that DMesh::DrawShadowVolume draws.
#include <cstdint>

#include "basic/math/vector.h"

struct DMeshObject;

// The capacity of the shared buffers: vertices (12 bytes each) and 16-bit indices.
inline constexpr int32_t ShadowVolumeCapacity = 30000;

struct ShadowVolumeGeometry {
    Vec3 Vertices[ShadowVolumeCapacity];
    uint16_t Indices[ShadowVolumeCapacity];
    int32_t VertexCount;
    int32_t TriangleCount;
};

// Builds the volume of the object for the light direction l (in object space, already scaled to the
// volume's length). False, with an empty volume, when there is no silhouette edge or when the volume
// would not fit the shared buffers (such an object casts no shadow).
bool BuildShadowVolumeGeometry(const DMeshObject& object, const Vec3& l, ShadowVolumeGeometry& out);

// The volume last built by DMesh::BuildShadowVolume (for tests and for the drawing).
const ShadowVolumeGeometry& LastShadowVolume();
