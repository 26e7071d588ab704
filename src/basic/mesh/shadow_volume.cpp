// The shared shadow-volume buffers and the volume's upload and drawing.
#include "basic/mesh/shadow_volume.h"

#include <cstring>
#include <memory>

#include "basic/core/failure.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/mesh/mesh.h"

namespace {

// One pair of buffers per device wrapper, created on first use. They are held by a mesh record of
// their own in the device's mesh list, which keeps one reference to it (so the cache trimming passes it
// over) until the device wrapper is destroyed; that frees the buffers while the device still exists.
// They are dynamic device resources, re-created empty after a reset: every volume is built right
// before it is drawn.
constexpr char BufferHolderName[] = "@ShadowVolume";

DMesh* ShadowBuffers(DSpace* ds, bool create)
{
    DMesh* holder = LookupMesh(ds, BufferHolderName);
    if (holder || !create)
        return holder;
    holder = FindMeshIn(ds, BufferHolderName);
    if (!holder)
        return nullptr;
    holder->Fvf = MeshFvf::Position;
    holder->VertexSize = 12;
    if (ds->Device) {
        holder->VertexBuf = ds->CreateVertexBuffer(MeshFvf::Position, 12, ShadowVolumeCapacity, nullptr,
                                                   gfx::Usage::Dynamic | gfx::Usage::WriteOnly, gfx::Pool::Default);
        holder->IndexBuf = ds->CreateIndexBuffer(ShadowVolumeCapacity, nullptr,
                                                 gfx::Usage::Dynamic | gfx::Usage::WriteOnly, gfx::Pool::Default);
    }
    return holder;
}

std::unique_ptr<ShadowVolumeGeometry> Volume(new ShadowVolumeGeometry());

}  // namespace

const ShadowVolumeGeometry& LastShadowVolume() { return *Volume; }

bool DMesh::BuildShadowVolume(DMeshObject* object, float length)
{
    if (!DS || !DS->KeyLight || !object)
        return false;
    DMesh* buffers = ShadowBuffers(DS, true);
    DSVertexBuffer* ShVolVertices = buffers ? buffers->VertexBuf : nullptr;
    DSIndexBuffer* ShVolIndices = buffers ? buffers->IndexBuf : nullptr;
    // The key light's direction in the object's space, scaled to the volume's length.
    const gfx::Vector3f& d = DS->KeyLight->Light.Direction;
    Vec3 l;
    TransformPoint(l, Vec3{d.x, d.y, d.z}, DS->GetInverseWorld());
    l = Vec3Normalize(l) * length;
    const bool built = BuildShadowVolumeGeometry(*object, l, *Volume);
    if (ShVolVertices && ShVolVertices->Buffer && ShVolIndices && ShVolIndices->Buffer) {
        void* vertices = nullptr;
        void* indices = nullptr;
        DXCheck(DS->LockVertexBuffer(ShVolVertices, 0, 0, &vertices, gfx::Lock::Discard),
                "DS->LockVertexBuffer(ShVolVertices, 0, 0, (void**)&ShVolVertP, D3DLOCK_DISCARD)", __FILE__, __LINE__);
        DXCheck(DS->LockIndexBuffer(ShVolIndices, 0, 0, &indices, gfx::Lock::Discard),
                "DS->LockIndexBuffer(ShVolIndices, 0, 0, (void**)&I, D3DLOCK_DISCARD)", __FILE__, __LINE__);
        std::memcpy(vertices, Volume->Vertices, size_t(Volume->VertexCount) * sizeof(Vec3));
        std::memcpy(indices, Volume->Indices, size_t(Volume->TriangleCount) * 3 * sizeof(uint16_t));
        ShVolVertices->Buffer->Unlock();
        ShVolIndices->Buffer->Unlock();
    }
    return built;
}

void DMesh::DrawShadowVolume()
{
    DMesh* buffers = DS ? ShadowBuffers(DS, false) : nullptr;
    if (!buffers || !buffers->VertexBuf || !buffers->IndexBuf || Volume->TriangleCount == 0)
        return;
    DS->SetFVF(MeshFvf::Position);
    DS->SetStream(0, buffers->VertexBuf, 12);
    DS->SetIndices(buffers->IndexBuf);
    // The wrapper's draw adds the triangles to the frame's triangle counter.
    DS->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(Volume->VertexCount), 0,
                             uint32_t(Volume->TriangleCount));
}
