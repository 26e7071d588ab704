// Queries on a loaded mesh: vertices, random points on the surface (where hits and sparks appear), the
// facing lists behind RandomPointFacing, and the mesh's extent under a transform.
#include <algorithm>

#include "basic/core/memory.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"

namespace {

// rand() x count / 32768: an index in 0..count - 1 for count > 0.
int32_t PickIndex(int32_t count, RandomDraw draw) { return static_cast<int32_t>(int64_t{draw()} * count / 32768); }

}  // namespace

// Three draws lead to a point: a frame, a stage of that frame's last part, then a vertex of that
// stage. Each stage of the part is equally likely whatever its size, so vertices of small stages
// come up more often. The result is a vertex position, not a point inside a triangle.
Vec3 DMesh::RandomSurfacePoint(RandomDraw draw) const
{
    // A mesh whose frames carry no object has no surface: the zero vector (never an endless search).
    bool anyObject = false;
    for (const DMeshFrame* f = Frames.First; f && !anyObject; f = f->Next)
        anyObject = f->Object != nullptr;
    if (!anyObject)
        return Vec3{0, 0, 0};
    const DMeshFrame* frame = nullptr;
    // Frames without an object are drawn again, so the number of draws varies. The check above
    // makes sure there is one to find.
    do {
        frame = Frames.At(PickIndex(Frames.Count, draw));
    } while (!frame || !frame->Object);
    // GenerateLods puts its thinned parts in front, so the last part is the one with the most
    // triangles.
    const DMeshPart* part = frame->Object->LastPart();
    if (!part || part->Stages.Count == 0)
        return Vec3{0, 0, 0};
    const DMeshStage* stage = part->Stages.At(PickIndex(part->Stages.Count, draw));
    const int32_t vertex = stage->FirstVertex + PickIndex(stage->VertexCount, draw);
    return Vec3TransformCoord(GetVertex(vertex), frame->WorldMatrix);
}

// Sorts vertices once by the side of the box they lie on. The side is settled with the matrices of
// this call, while entries keep only vertex and frame, so RandomPointFacing still places the point
// with the frame's current WorldMatrix.
void DMesh::BuildFacingLists()
{
    if (FacingBuilt)
        return;
    FacingBuilt = true;
    for (DMeshFacingList& list : FacingLists) {
        list.Count = 0;
        // Each list starts with room for every vertex and is cut down to its real count at the
        // end.
        list.Entries = static_cast<DMeshFacingEntry*>(MemAlloc(size_t(VertexCount) * sizeof(DMeshFacingEntry)));
    }
    for (DMeshFrame* f = Frames.First; f; f = f->Next) {
        if (!f->Object || f->Animated)
            continue;
        const DMeshPart* part = f->Object->LastPart();
        if (!part)
            continue;
        for (const DMeshStage* s = part->Stages.First; s; s = s->Next) {
            for (int32_t i = s->FirstVertex; i < s->FirstVertex + s->VertexCount && i < VertexCount; ++i) {
                const Vec3 w = Vec3TransformCoord(GetVertex(i), f->WorldMatrix);
                const Vec3 c = Vec3TransformCoord(w, InvBoxMatrix);
                Vec3 n;
                TransformPoint(n, GetVertexNormal(i), f->WorldMatrix);
                // Keeps a vertex only when its normal leans outward, less than 90 degrees from its
                // direction in box space; a dot product of exactly 0 is dropped.
                if (Vec3Dot(Vec3Normalize(c), Vec3Normalize(n)) <= 0.0f)
                    continue;
                DMeshFacingList& list = FacingLists[Vec3MajorAxis(c)];
                // A vertex shared by several stages can appear more than once; keep within capacity.
                if (list.Count < VertexCount)
                    list.Entries[list.Count++] = DMeshFacingEntry{i, f};
            }
        }
    }
    for (DMeshFacingList& list : FacingLists) {
        list.Entries =
            static_cast<DMeshFacingEntry*>(MemRealloc(list.Entries, size_t(VertexCount) * sizeof(DMeshFacingEntry),
                                                      size_t(list.Count) * sizeof(DMeshFacingEntry)));
    }
}

// The point q goes through the same InvBoxMatrix and axis choice as the vertices did, so it
// selects the list for its own side. Unbuilt lists or an empty one fall back to any surface point.
Vec3 DMesh::RandomPointFacing(const Vec3& q, RandomDraw draw) const
{
    if (FacingBuilt) {
        const Vec3 c = Vec3TransformCoord(q, InvBoxMatrix);
        const DMeshFacingList& list = FacingLists[Vec3MajorAxis(c)];
        if (list.Count > 0) {
            const DMeshFacingEntry& e = list.Entries[PickIndex(list.Count, draw)];
            return Vec3TransformCoord(GetVertex(e.Vertex), e.Frame->WorldMatrix);
        }
    }
    return RandomSurfacePoint(draw);
}

// The result is the largest distance of a vertex from the origin after the transform, a radius
// rather than a width. It is 0 when no frame has geometry.
float DMesh::MaxExtent(const Matrix& matrix) const
{
    float extent = 0.0f;
    for (const DMeshFrame* f = Frames.First; f; f = f->Next) {
        if (!f->Object)
            continue;
        const DMeshPart* part = f->Object->LastPart();
        if (!part)
            continue;
        const Matrix m = f->WorldMatrix * matrix;
        for (const DMeshStage* s = part->Stages.First; s; s = s->Next)
            for (int32_t i = s->FirstVertex; i < s->FirstVertex + s->VertexCount; ++i)
                extent = std::max(extent, Vec3Length(Vec3TransformCoord(GetVertex(i), m)));
    }
    return extent;
}
