// The device wrapper's mesh cache: meshes found again by name (ignoring case), created on first use.
#include <strings.h>

#include "basic/device/dspace.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/mesh_device.h"

DMesh* LookupMesh(DSpace* ds, const char* name)
{
    if (!ds || !name)
        return nullptr;
    for (DCacheItem* item = ds->Meshes.First; item; item = item->Next) {
        DMesh* mesh = static_cast<DMesh*>(item);
        if (strcasecmp(mesh->Name, name) == 0)
            return mesh;
    }
    return nullptr;
}

DMesh* FindMeshIn(DSpace* ds, const char* name)
{
    if (!name)
        return nullptr;
    DMesh* mesh = LookupMesh(ds, name);
    if (mesh)
        mesh->AddRef();
    else
        mesh = DMesh::Create(ds, name, false, nullptr);
    if (mesh)
        mesh->PreLoad();
    return mesh;
}

DMesh* DSpace::FindMesh(const char* name) { return FindMeshIn(this, name); }
