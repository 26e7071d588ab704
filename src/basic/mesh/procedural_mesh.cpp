// The procedural "@" meshes. A mesh found with more than one reference is shared as it is; one found
// with a single reference is either freshly created by the finder (and built here) or an earlier build
// whose users all released it, which is reused as it stands: its name fixes its contents.
#include "basic/mesh/procedural_mesh.h"

#include <cmath>
#include <cstdio>

#include "basic/device/dspace.h"
#include "basic/mesh/mesh.h"

namespace {

// The finder's mesh when it still needs building; otherwise sets result to what the caller returns.
DMesh* FindForBuild(DSpace* ds, const char* name, DMesh*& result)
{
    // result gets whatever the finder returned, so when this function returns null the caller
    // hands back result unchanged, be it null or a mesh that needs no building.
    DMesh* mesh = FindMeshIn(ds, name);
    result = mesh;
    // A non-zero Fvf is the mark of a mesh whose geometry has been set up. Only a mesh with a
    // single reference and Fvf 0 goes on to be built; the other cases are finished here.
    if (!mesh || mesh->RefCount > 1 || mesh->Fvf != 0)
        return nullptr;
    return mesh;
}

// Gives up a mesh whose building failed and returns null, so that a builder can end with one
// statement. The mesh must not be touched afterwards.
DMesh* Fail(DMesh* mesh)
{
    DMesh::Delete(mesh);
    return nullptr;
}

}  // namespace

// The mesh has a vertex format but no vertices or indices. Its non-zero Fvf lets a later call take
// it as already built.
DMesh* MakeNullMesh(DSpace* ds)
{
    DMesh* result = nullptr;
    DMesh* mesh = FindForBuild(ds, "@Null", result);
    if (!mesh)
        return result;
    if (!mesh->AllocGeometry(ds, 0, 0, false, MeshFvf::PositionNormalTex))
        return Fail(mesh);
    mesh->ComputeBounds();
    // The box is set by hand after ComputeBounds, so that these values stand: there are no
    // vertices to measure, and the mesh gets a small cube around the origin instead.
    mesh->BoxMin = Vec3{-0.01f, -0.01f, -0.01f};
    mesh->BoxMax = Vec3{0.01f, 0.01f, 0.01f};
    MatrixFromBox(mesh->BoxMatrix, mesh->BoxMin, mesh->BoxMax);
    // The inverse comes from the matrix just set, so box, matrix and inverse have to be changed
    // together.
    mesh->InvBoxMatrix = MatrixInverse(mesh->BoxMatrix);
    // The side is 0.01 - (-0.01) = 0.02, and the corner distance below is the length of (0.01,
    // 0.01, 0.01), about 0.0173.
    mesh->MaxSide = 0.02f;
    mesh->CornerDistance = Vec3Length(mesh->BoxMax);
    return mesh;
}

// Both faces lie in one triangle strip without indices: vertices 0 to 2n+1 form the front, 2n+2 to
// 4n+3 the back. The back has its own vertices because its normals point the other way.
DMesh* MakeRing(DSpace* ds, float radius0, float radius1, uint32_t n)
{
    char name[MeshNameSize];
    // %G keeps six significant digits, so radii that agree that far give the same name and share
    // one mesh.
    std::snprintf(name, sizeof name, "@Ring %G %G %u", radius0, radius1, n);
    DMesh* result = nullptr;
    DMesh* mesh = FindForBuild(ds, name, result);
    if (!mesh)
        return result;
    // No segments would divide the circle by zero; more than 16383 would not fit 16-bit vertex numbers.
    if (n == 0 || n > 16383)
        return Fail(mesh);
    // Two faces of n + 1 columns with two vertices each. The largest n, 16383, gives 65536
    // vertices, the last one numbered 65535.
    const int32_t vertexCount = int32_t(4 * n + 4);
    if (!mesh->AllocGeometry(ds, vertexCount, 0, false, MeshFvf::PositionNormalTex))
        return Fail(mesh);
    DMeshObject* object = DMeshObject::Load(mesh, nullptr);
    DMeshPart* part = DMeshPart::Load(object, nullptr);
    DMeshStage* stage = DMeshStage::Load(part, nullptr);
    stage->PrimitiveType = MeshPrimitive::TriangleStrip;
    stage->FirstVertex = 0;
    stage->VertexCount = vertexCount;
    // A strip has two triangles fewer than vertices. For n = 8 that is 36 vertices and 34
    // triangles: 16 for each face and 2 that join them.
    stage->PrimitiveCount = int32_t(4 * n + 2);
    const float angleStep = 6.2831855f / float(n);
    const float uStep = 1.0f / float(n);
    float angle = 0.0f, u = 0.0f;
    const Vec3 front{0, 0, -1}, back{0, 0, 1};
    // The column at i = n lies where column 0 does, but is needed as a separate one because u is 1
    // there and 0 at the start.
    for (uint32_t i = 0; i <= n; ++i) {
        const float c = std::cos(angle), s = std::sin(angle);
        const Vec3 outer{radius1 * c, radius1 * s, 0}, inner{radius0 * c, radius0 * s, 0};
        const int32_t a = int32_t(2 * i), b = int32_t(2 * i + 1);
        // The back lists inner before outer, the reverse of the front, which turns its winding
        // round. It also makes the joining triangles flat: for n = 8 vertices 16 to 19 are outer,
        // inner, inner, outer at the same angle.
        const int32_t backOuter = int32_t(2 * n + 3 + 2 * i), backInner = int32_t(2 * n + 2 + 2 * i);
        mesh->SetVertexPosition(a, outer);
        mesh->SetVertexNormal(a, front);
        mesh->SetVertexTexCoord(a, u, 1.0f);
        mesh->SetVertexPosition(b, inner);
        mesh->SetVertexNormal(b, front);
        mesh->SetVertexTexCoord(b, u, 0.0f);
        mesh->SetVertexPosition(backOuter, outer);
        mesh->SetVertexNormal(backOuter, back);
        mesh->SetVertexTexCoord(backOuter, u, 1.0f);
        mesh->SetVertexPosition(backInner, inner);
        mesh->SetVertexNormal(backInner, back);
        mesh->SetVertexTexCoord(backInner, u, 0.0f);
        angle += angleStep;
        u += uStep;
    }
    DMeshFrame* frame = DMeshFrame::Load(mesh, nullptr);
    frame->Object = object;
    if (!mesh->FillBuffers(true))
        return Fail(mesh);
    mesh->ComputeBounds();
    return mesh;
}

// Patches are built one after another into shared vertex and index arrays, each with its own stage
// that records where its share begins.
DMesh* MakeSphereSect(DSpace* ds, float lon0, float lon1, uint32_t P, uint32_t S, float lat0, float lat1, uint32_t Q,
                      uint32_t T, float uStart, float uEnd, float vStart, float vEnd, bool wrap, bool dynamic,
                      uint32_t fvf)
{
    char name[MeshNameSize];
    // Every parameter that shapes the mesh goes into the name, flags and format included, since
    // equal names share one mesh. A new parameter has to be added here too.
    std::snprintf(name, sizeof name, "@SphereSect %G %G %u %u %G %G %u %u %G %G %G %G %u %u %x", lon0, lon1, P, S, lat0,
                  lat1, Q, T, uStart, uEnd, vStart, vEnd, unsigned(wrap), unsigned(dynamic), fvf);
    DMesh* result = nullptr;
    DMesh* mesh = FindForBuild(ds, name, result);
    if (!mesh)
        return result;
    // Every count must be at least 1 (they divide the ranges), and every vertex must be reachable by a
    // 16-bit index.
    const uint64_t patchVertices = uint64_t(S + 1ull) * (T + 1ull);
    // Neighbouring patches do not share vertices. With P = 2, Q = 1 and S = T = 4 there are 25 * 2
    // = 50 vertices and 6 * 16 * 2 = 192 indices.
    const uint64_t vertexCount = patchVertices * P * Q;
    const uint64_t indexCount = 6ull * S * T * P * Q;
    if (P == 0 || Q == 0 || S == 0 || T == 0 || vertexCount > 65536 || indexCount > INT32_MAX)
        return Fail(mesh);
    if (!mesh->AllocGeometry(ds, int32_t(vertexCount), int32_t(indexCount), dynamic, fvf))
        return Fail(mesh);
    DMeshObject* object = DMeshObject::Load(mesh, nullptr);
    DMeshPart* part = DMeshPart::Load(object, nullptr);
    const float width = (lon1 - lon0) / float(P), height = (lat1 - lat0) / float(Q);
    int32_t vertex = 0, index = 0;
    for (uint32_t q = 0; q < Q; ++q) {
        for (uint32_t p = 0; p < P; ++p) {
            DMeshStage* stage = DMeshStage::Load(part, nullptr);
            stage->FirstVertex = vertex;
            stage->StartIndex = index;
            const float latStart = lat0 + float(q) * height, lonStart = lon0 + float(p) * width;
            for (uint32_t i = 0; i <= T; ++i) {
                const float lat = latStart + float(i) * height / float(T);
                const float v = vStart + float(i) * (vEnd - vStart) / float(T);
                for (uint32_t j = 0; j <= S; ++j) {
                    const float lon = lonStart + float(j) * width / float(S);
                    // u depends on the column within the patch and not on p, so each patch spans
                    // the whole range from uStart to uEnd; v does the same for the rows.
                    const float u = uStart + float(j) * (uEnd - uStart) / float(S);
                    // Latitude runs toward +y, and longitude 0 at latitude 0 is (1, 0, 0). The
                    // point has length 1, so it serves as the normal as well.
                    const Vec3 point{std::cos(lon) * std::cos(lat), std::sin(lat), std::sin(lon) * std::cos(lat)};
                    mesh->SetVertexPosition(vertex, point);
                    mesh->SetVertexNormal(vertex, point);
                    if (fvf == MeshFvf::DiffuseTex3)
                        mesh->SetVertexTexCoord(vertex, point.x, point.y, point.z);
                    else
                        mesh->SetVertexTexCoord(vertex, u, v);
                    ++vertex;
                    ++stage->VertexCount;
                }
            }
            for (uint32_t i = 0; i < T; ++i) {
                for (uint32_t j = 0; j < S; ++j) {
                    // r is the vertex one row after t in the same column. In a patch starting at
                    // vertex 0 with S = 2, the first cell has r = 3 and t = 0, giving the
                    // triangles 3, 0, 4 and 4, 0, 1. The indices count from the start of the mesh,
                    // since FirstVertex is already added.
                    const int32_t r = stage->FirstVertex + int32_t(j + (S + 1) * (i + 1));
                    const int32_t t = stage->FirstVertex + int32_t(j + (S + 1) * i);
                    const int32_t quad[6] = {r, t, r + 1, r + 1, t, t + 1};
                    for (int32_t k : quad)
                        mesh->Indices[index++] = uint16_t(k);
                    stage->PrimitiveCount += 2;
                }
            }
            // Clamping keeps filtering at a patch's border from blending in the texture's opposite
            // edge.
            if (!wrap)
                stage->AddressU = stage->AddressV = gfx::Address::Clamp;
        }
    }
    DMeshFrame* frame = DMeshFrame::Load(mesh, nullptr);
    frame->Object = object;
    // The buffers are filled last, once vertices, indices, stages and frame are complete.
    if (!mesh->FillBuffers(true))
        return Fail(mesh);
    mesh->ComputeBounds();
    return mesh;
}
