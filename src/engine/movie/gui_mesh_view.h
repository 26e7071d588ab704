#pragma once
// The mesh view of the old GUI's mesh components, made by the engine: a MeshView whose camera looks
// at the mesh's centre from the component's eye direction and distance, with a narrow lens (20
// degrees), turning the mesh at the component's rate.
#include <cstdint>

#include "basic/math/matrix.h"
#include "engine/movie/mesh_view.h"
#include "gui/components/gc_mesh.h"

class GuiMeshView : public GcMeshView {
public:
    // The maker GcMesh::MakeView takes: none when the device cannot show a mesh view.
    static GcMeshView* Make(DSpace* device);

    bool SetMeshByName(const char* name, int32_t option) override;
    void SetTexture(DTexture* texture) override;
    void Render(float dt, const GcViewport* clip) override;
    void Draw(const GcViewport* clip) override;

    // The device-pixel viewport the mesh is drawn into (clipped), false when nothing of it shows.
    bool DrawViewport(const GcViewport* clip, gfx::Viewport& out) const;

    MeshView View;
    Matrix Turn = MatrixIdentity();
    int32_t Option = 0;
};
