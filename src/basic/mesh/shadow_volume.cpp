// The shared shadow-volume buffers and the volume's upload and drawing.
#include "basic/mesh/shadow_volume.h"

#include <cstring>
#include <memory>

#include "basic/core/failure.h"
#include "basic/device/dlight.h"
#include "basic/device/dspace.h"
#include "basic/mesh/mesh.h"

namespace {

// One pair of buffers per device wrapper, kept by the wrapper and made on first use; the wrapper frees
// them when it is destroyed. They are dynamic device resources, re-created empty after a reset: every
// volume is built right before it is drawn.
void MakeShadowBuffers(DSpace* ds)
{
    if (!ds->Device || ds->ShadowVolumeVertices)
        return;
    ds->ShadowVolumeVertices = ds->CreateVertexBuffer(MeshFvf::Position, 12, ShadowVolumeCapacity, nullptr,
                                                      gfx::Usage::Dynamic | gfx::Usage::WriteOnly, gfx::Pool::Default);
    ds->ShadowVolumeIndices = ds->CreateIndexBuffer(ShadowVolumeCapacity, nullptr,
                                                    gfx::Usage::Dynamic | gfx::Usage::WriteOnly, gfx::Pool::Default);
}

std::unique_ptr<ShadowVolumeGeometry> Volume(new ShadowVolumeGeometry());

}  // namespace

const ShadowVolumeGeometry& LastShadowVolume() { return *Volume; }

bool DMesh::BuildShadowVolume(DMeshObject* object, float length)
{
    if (!DS || !DS->KeyLight || !object)
        return false;
    MakeShadowBuffers(DS);
    DSVertexBuffer* ShVolVertices = DS->ShadowVolumeVertices;
    DSIndexBuffer* ShVolIndices = DS->ShadowVolumeIndices;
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
    if (!DS || !DS->ShadowVolumeVertices || !DS->ShadowVolumeIndices || Volume->TriangleCount == 0)
        return;
    DS->SetFVF(MeshFvf::Position);
    DS->SetStream(0, DS->ShadowVolumeVertices, 12);
    DS->SetIndices(DS->ShadowVolumeIndices);
    // The wrapper's draw adds the triangles to the frame's triangle counter.
    DS->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(Volume->VertexCount), 0,
                             uint32_t(Volume->TriangleCount));
}
