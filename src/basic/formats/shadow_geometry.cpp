// Building an object's shadow geometry (the closed-surface description the shadow volumes extrude)
// from its triangles. Used by the mesh writer and by the tests.
#include <algorithm>
#include <bit>
#include <map>
#include <tuple>
#include <utility>

#include "basic/formats/mesh_file.h"

namespace msh {

// Welds the triangle corners into shared vertices, then finds each side in a map keyed by vertex
// pair, so neighbouring faces share one edge record. Every limit or index failure goes through
// `fits`, which stops the loops and empties the three lists at the end. An object without triangle
// stages returns true with empty lists.
bool BuildShadowGeometry(const File& file, Object& object)
{
    object.ShadowVertices.clear();
    object.Edges.clear();
    object.Faces.clear();
    if (object.Parts.empty())
        return false;
    using PositionKey = std::tuple<uint32_t, uint32_t, uint32_t>;
    std::map<PositionKey, uint16_t> positions;
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> edges;
    bool fits = true;
    auto shadowVertex = [&](const Vec3& p) -> uint16_t {
        // The key is the bit pattern, so the map has a strict order even for NaN; 0.0 and -0.0
        // stay separate vertices.
        PositionKey key{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y), std::bit_cast<uint32_t>(p.z)};
        auto it = positions.find(key);
        if (it != positions.end())
            return it->second;
        // Stops at 65535 entries, so the count itself still fits 16 bits.
        if (object.ShadowVertices.size() >= UINT16_MAX) {
            fits = false;
            return 0;
        }
        uint16_t n = static_cast<uint16_t>(object.ShadowVertices.size());
        object.ShadowVertices.push_back(p);
        positions.emplace(key, n);
        return n;
    };
    for (const Stage& s : object.Parts.back().Stages) {
        if (s.Primitive != FileTriangleList)
            continue;
        for (uint32_t t = 0; t < s.PrimitiveCount && fits; ++t) {
            Vec3 p[3];
            uint16_t v[3];
            for (int k = 0; k < 3; ++k) {
                // With an index list, the stage's range is read from StartIndex; without one,
                // vertices are taken in sequence from FirstVertex. A position past the index list
                // becomes UINT64_MAX, which the vertex bound below rejects.
                const uint64_t at = uint64_t{s.StartIndex} + 3 * t + k;
                uint64_t i = file.Indices.empty()       ? uint64_t{s.FirstVertex} + 3 * t + k
                             : at < file.Indices.size() ? file.Indices[at]
                                                        : UINT64_MAX;
                if (i >= file.Vertices.size()) {
                    fits = false;
                    break;
                }
                p[k] = file.Vertices[i].Position;
                v[k] = shadowVertex(p[k]);
            }
            if (!fits)
                break;
            // Compares welded numbers, so corners with different indices but the same position
            // also count as degenerate. Their vertices stay in the list.
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
                continue;
            Face face{};
            for (int k = 0; k < 3; ++k) {
                uint16_t a = v[k], b = v[(k + 1) % 3];
                std::pair<uint16_t, uint16_t> key{std::min(a, b), std::max(a, b)};
                auto it = edges.find(key);
                uint16_t e;
                if (it == edges.end()) {
                    if (object.Edges.size() >= UINT16_MAX) {
                        fits = false;
                        break;
                    }
                    e = static_cast<uint16_t>(object.Edges.size());
                    // The first face to use an edge fixes its direction. After face (0,1,2), face
                    // (2,1,3) finds edge 1-2 stored from 1, so its bit 0 is set.
                    object.Edges.push_back(Edge{a, b});
                    edges.emplace(key, e);
                } else {
                    e = it->second;
                }
                face.Edges[k] = e;
                if (object.Edges[e].First != a)
                    face.Reversed |= uint8_t(1u << k);
            }
            face.Normal = Vec3Normalize(Vec3Cross(p[1] - p[0], p[2] - p[0]));
            if (object.Faces.size() >= UINT16_MAX)
                fits = false;
            // A full edge list leaves only the corner loop, so the incomplete face is dropped
            // here.
            if (fits)
                object.Faces.push_back(face);
        }
    }
    if (!fits) {
        object.ShadowVertices.clear();
        object.Edges.clear();
        object.Faces.clear();
    }
    return fits;
}

}  // namespace msh
