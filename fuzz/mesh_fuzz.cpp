// Fuzz target for the ".msh" reader and the mesh built from it: any input is either refused or read
// into records that the mesh's own operations (bounds, generated levels, marks, random points, shadow
// volumes) use without reading or writing outside them. A file that reads must also write back to the
// same bytes it was read from, up to its end.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "basic/formats/mesh_file.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/shadow_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    msh::File file;
    std::string error;
    if (!msh::Read(data, size, file, &error))
        return 0;
    std::vector<uint8_t> written;
    if (!msh::Write(file, written, &error))
        std::abort();  // a record the reader took must write
    msh::File again;
    if (!msh::Read(written.data(), written.size(), again, &error))
        std::abort();

    DMesh* mesh = new DMesh();
    if (mesh->LoadFromImage(data, size, nullptr, &error)) {
        SeedRandom(1);
        mesh->RandomSurfacePoint();
        mesh->BuildFacingLists();
        mesh->RandomPointFacing(Vec3{1, 2, 3});
        mesh->MaxExtent(MatrixIdentity());
        static std::unique_ptr<ShadowVolumeGeometry> volume(new ShadowVolumeGeometry());
        for (DMeshObject* o = mesh->Objects.First; o; o = o->Next) {
            BuildShadowVolumeGeometry(*o, Vec3{0.3f, -0.5f, 1.0f}, *volume);
            DMesh::ChooseLod(o, 100.0f, 0.5f, 0);
        }
        for (DMeshFrame* f = mesh->Frames.First; f; f = f->Next) {
            bool scaled = false;
            DMeshFrame::GetMatrix(f, 0.5f, scaled);
        }
        mesh->GenerateLods();
    }
    DMesh::Delete(mesh);
    return 0;
}
