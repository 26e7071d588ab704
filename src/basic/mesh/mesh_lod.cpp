// Generated levels of detail (three coarser parts that keep an even share of each stage's triangles)
// and the damage-mark meshes of parts (their triangles with planar texture coordinates, vertices merged).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "basic/core/memory.h"
#include "basic/formats/mesh_file.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/mesh_device.h"

namespace {

// Appends a new part in front of the object's list holding the share of P's triangles, each kept
// stage copied with its indices appended to work. Triangle lists are thinned; other stages are kept
// whole (they have no triangles to drop).
void AddReducedPart(DMesh& mesh, DMeshObject* object, const DMeshPart* source, float threshold, float fraction,
                    std::vector<uint16_t>& work)
{
    DMeshPart* part = MemNew<DMeshPart>();
    part->DS = source->DS;
    part->Mesh = source->Mesh;
    part->Object = object;
    part->Threshold = threshold;
    object->Parts.Prepend(part);
    float acc = 0.0f;
    // The copy of the source's first transparent stage marks where the part's transparent stages
    // begin; when that copy keeps no triangle, the next kept copy takes the mark.
    bool transparentPending = false;
    for (const DMeshStage* s = source->Stages.First; s; s = s->Next) {
        DMeshStage* copy = s->Clone();
        copy->Part = part;
        part->Stages.Append(copy);
        if (s == source->FirstTransparent)
            transparentPending = true;
        if (s->PrimitiveType == MeshPrimitive::TriangleList) {
            copy->StartIndex = mesh.IndexCount + static_cast<int32_t>(work.size());
            copy->PrimitiveCount = 0;
            for (int32_t t = 0; t < s->PrimitiveCount; ++t) {
                acc += fraction;
                if (acc >= 1.0f) {
                    const uint16_t* tri = mesh.Indices + s->StartIndex + 3 * t;
                    work.insert(work.end(), tri, tri + 3);
                    ++copy->PrimitiveCount;
                    acc -= 1.0f;
                }
            }
        }
        if (copy->PrimitiveCount == 0) {
            part->RemoveStage(copy);
            continue;
        }
        if (transparentPending) {
            part->FirstTransparent = copy;
            transparentPending = false;
        }
        if (copy->Reflective)
            part->Reflective = true;
    }
}

}  // namespace

void DMesh::GenerateLods()
{
    if (IndexCount == 0 || !Indices)
        return;
    std::vector<uint16_t> work;
    work.reserve(size_t(IndexCount) * 3);
    for (DMeshObject* o = Objects.First; o; o = o->Next) {
        DMeshPart* last = o->LastPart();
        if (!last)
            continue;
        while (o->Parts.First != last) {
            DMeshPart* p = o->Parts.First;
            o->Parts.Remove(p);
            GeometryBytes -= p->MarkVertexCount * msh::MarkVertexSize + p->MarkIndexCount * 2;
            p->Free();
            MemDelete(p);
        }
        AddReducedPart(*this, o, last, MaxSide * 2.0f, 0.85f, work);
        AddReducedPart(*this, o, last, MaxSide * 4.5f, 0.5f, work);
        AddReducedPart(*this, o, last, MaxSide * 12.0f, 0.15f, work);
    }
    const int32_t added = static_cast<int32_t>(work.size());
    Indices = static_cast<uint16_t*>(MemRealloc(Indices, size_t(IndexCount) * 2, size_t(IndexCount + added) * 2));
    if (added)
        std::memcpy(Indices + IndexCount, work.data(), size_t(added) * 2);
    IndexCount += added;
    GeometryBytes += added * 2;
    meshdev::ReleaseIndexBuffer(*this);
    if (meshdev::CreateIndexBuffer(*this))
        meshdev::UploadIndices(*this);
    for (DMeshObject* o = Objects.First; o; o = o->Next) {
        for (DMeshPart* p = o->Parts.First; p && p != o->LastPart(); p = p->Next) {
            GeometryBytes -= p->MarkVertexCount * msh::MarkVertexSize + p->MarkIndexCount * 2;
            DMeshPart::BuildMarkMesh(p);
            GeometryBytes += p->MarkVertexCount * msh::MarkVertexSize + p->MarkIndexCount * 2;
        }
    }
    ComputeBounds();
}

namespace {

// The axis of the largest absolute component: y over x only when strictly larger, z over both only
// when strictly larger.
int NormalAxis(const Vec3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int axis = 0;
    float best = ax;
    if (ay > best) {
        axis = 1;
        best = ay;
    }
    if (az > best)
        axis = 2;
    return axis;
}

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash {
    size_t operator()(const CellKey& k) const
    {
        return size_t(uint64_t(k.x) * 73856093u) ^ size_t(uint64_t(k.y) * 19349663u) ^
               size_t(uint64_t(k.z) * 83492791u);
    }
};

}  // namespace

void DMeshPart::BuildMarkMesh(DMeshPart* part)
{
    part->FreeMarks();
    const DMesh& mesh = *part->Mesh;
    int64_t triangles = 0;
    for (const DMeshStage* s = part->Stages.First; s; s = s->Next)
        if (s->PrimitiveType == MeshPrimitive::TriangleList)
            triangles += s->PrimitiveCount;
    std::vector<msh::MarkVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(size_t(triangles) * 3);
    indices.reserve(size_t(triangles) * 3);

    // Merging looks for a vertex within 0.0001 in every component; such a vertex lies in the same or a
    // neighbouring cell of 0.0001. The lowest-numbered match is reused.
    constexpr float tolerance = 0.0001f;
    std::unordered_multimap<CellKey, uint16_t, CellHash> cells;
    // Cell numbers are clamped (and NaN taken as 0) so that any float position gives a valid key;
    // clamped positions are far from everything else, and the exact comparison still decides.
    auto cellNumber = [&](float v) -> int64_t {
        const double c = std::floor(double(v) / double(tolerance));
        if (!(c == c))
            return 0;
        return int64_t(std::clamp(c, -1e15, 1e15));
    };
    auto cellOf = [&](const Vec3& p) { return CellKey{cellNumber(p.x), cellNumber(p.y), cellNumber(p.z)}; };
    auto vertexIndex = [&](int32_t i) -> int32_t {
        if (mesh.IndexCount)
            return i >= 0 && i < mesh.IndexCount ? mesh.Indices[i] : -1;
        return i;
    };
    for (const DMeshStage* s = part->Stages.First; s; s = s->Next) {
        if (s->PrimitiveType != MeshPrimitive::TriangleList)
            continue;
        for (int32_t t = 0; t < s->PrimitiveCount; ++t) {
            int32_t v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = vertexIndex(mesh.IndexCount ? s->StartIndex + 3 * t + k : s->FirstVertex + 3 * t + k);
            int votes[3] = {0, 0, 0};
            for (int32_t i : v)
                ++votes[NormalAxis(mesh.GetVertexNormal(i))];
            int axis = 0;
            if (votes[2] > votes[0] && votes[2] > votes[1])
                axis = 2;
            else if (votes[1] > votes[0])
                axis = 1;
            // Mark indices are 16-bit: stop once the merged vertices would not fit.
            if (vertices.size() + 3 > 0xFFFF)
                break;
            for (int32_t i : v) {
                const Vec3 p = mesh.GetVertex(i);
                float a, b;
                if (axis == 0) {
                    a = p.z;
                    b = p.y;
                } else if (axis == 1) {
                    a = p.x;
                    b = p.z;
                } else {
                    a = p.x;
                    b = p.y;
                }
                const msh::MarkVertex mv{p, 0, 0, a + 0.5f, 0.5f - b};
                const CellKey c = cellOf(p);
                int32_t found = -1;
                for (int64_t dx = -1; dx <= 1; ++dx)
                    for (int64_t dy = -1; dy <= 1; ++dy)
                        for (int64_t dz = -1; dz <= 1; ++dz) {
                            auto range = cells.equal_range(CellKey{c.x + dx, c.y + dy, c.z + dz});
                            for (auto it = range.first; it != range.second; ++it) {
                                const msh::MarkVertex& o = vertices[it->second];
                                if (std::fabs(o.Position.x - p.x) < tolerance &&
                                    std::fabs(o.Position.y - p.y) < tolerance &&
                                    std::fabs(o.Position.z - p.z) < tolerance && std::fabs(o.U - mv.U) < tolerance &&
                                    std::fabs(o.V - mv.V) < tolerance && (found < 0 || it->second < found))
                                    found = it->second;
                            }
                        }
                if (found < 0) {
                    found = static_cast<int32_t>(vertices.size());
                    vertices.push_back(mv);
                    cells.emplace(c, static_cast<uint16_t>(found));
                }
                indices.push_back(static_cast<uint16_t>(found));
            }
        }
    }
    part->MarkVertexCount = static_cast<int32_t>(vertices.size());
    part->MarkIndexCount = static_cast<int32_t>(indices.size());
    if (!vertices.empty()) {
        part->MarkVertices = static_cast<uint8_t*>(MemAlloc(vertices.size() * msh::MarkVertexSize));
        std::memcpy(part->MarkVertices, vertices.data(), vertices.size() * msh::MarkVertexSize);
    }
    if (!indices.empty()) {
        part->MarkIndices = static_cast<uint16_t*>(MemAlloc(indices.size() * 2));
        std::memcpy(part->MarkIndices, indices.data(), indices.size() * 2);
    }
}
