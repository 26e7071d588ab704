// The silhouette extraction and extrusion of a stencil shadow volume (CPU side).
#include <utility>
#include <vector>

#include "basic/mesh/mesh.h"
#include "basic/mesh/shadow_volume.h"

bool BuildShadowVolumeGeometry(const DMeshObject& object, const Vec3& l, ShadowVolumeGeometry& out)
{
    out.VertexCount = 0;
    out.TriangleCount = 0;
    // Work tables sized to the object: the use count and direction bit of each edge, the volume
    // vertex of each shadow vertex (0xFFFF: not emitted yet).
    std::vector<uint8_t> useCount(size_t(object.EdgeCount), 0);
    std::vector<uint8_t> reversed(size_t(object.EdgeCount), 0);
    std::vector<uint16_t> volumeVertex(size_t(object.ShadowVertexCount), 0xFFFF);

    // Faces turned towards the light mark their edges; an edge used by exactly one of them is on the
    // silhouette.
    for (int32_t f = 0; f < object.FaceCount; ++f) {
        const DMeshObject::Face& face = object.Faces[f];
        if (Vec3Dot(face.Normal, l) > 0.0f)
            continue;
        for (int k = 0; k < 3; ++k) {
            uint16_t e = face.Edges[k];
            if (e >= object.EdgeCount)
                continue;
            if (useCount[e] < 2)
                ++useCount[e];
            if (useCount[e] == 1)
                reversed[e] = (face.Reversed >> k) & 1;
        }
    }

    int32_t indexCount = 0;
    auto emit = [&](uint16_t v, int32_t& result) {
        if (volumeVertex[v] != 0xFFFF) {
            result = volumeVertex[v];
            return true;
        }
        if (out.VertexCount + 2 > ShadowVolumeCapacity)
            return false;
        const Vec3 p = object.ShadowVertices[v];
        out.Vertices[out.VertexCount] = p;
        out.Vertices[out.VertexCount + 1] = p + l;
        volumeVertex[v] = static_cast<uint16_t>(out.VertexCount);
        result = out.VertexCount;
        out.VertexCount += 2;
        return true;
    };
    for (int32_t e = 0; e < object.EdgeCount; ++e) {
        if (useCount[e] != 1)
            continue;
        const uint16_t first = object.Edges[e][0], second = object.Edges[e][1];
        if (first >= object.ShadowVertexCount || second >= object.ShadowVertexCount)
            continue;
        int32_t a = 0, b = 0;
        if (!emit(first, a) || !emit(second, b) || indexCount + 6 > ShadowVolumeCapacity) {
            out.VertexCount = 0;
            out.TriangleCount = 0;
            return false;
        }
        if (reversed[e])
            std::swap(a, b);
        const int32_t quad[6] = {a, a + 1, b, b, a + 1, b + 1};
        for (int32_t i : quad)
            out.Indices[indexCount++] = static_cast<uint16_t>(i);
        out.TriangleCount += 2;
    }
    return out.TriangleCount > 0;
}
