// The mesh's calls into the device wrapper, the texture cache, the packs and the application.
#include "basic/mesh/mesh_device.h"

#include <cstring>
#include <memory>

#include "basic/core/app_host.h"
#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/files/pack_file.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"

namespace meshdev {

int32_t MeshDetail(const DSpace* ds) { return ds ? ds->MeshDetail : 0; }
// With no wrapper this answers true, while the neighbouring settings fall back to 0 or false.
bool StencilShadows(const DSpace* ds) { return ds ? ds->StencilShadows : true; }
bool FourTextureShaders(const DSpace* ds) { return ds && ds->FourTextureShaders; }
bool ShaderSupport(const DSpace* ds) { return ds && ds->ShaderSupport; }
bool Dedicated(const DSpace* ds) { return !ds || !ds->Device || HostIsDedicated(); }

// Prev alone cannot tell an unlinked mesh from the head of the list, since both have none, so a
// mesh without Prev counts as linked only when it is First.
bool IsLinked(const DSpace* ds, const DMesh* mesh) { return ds && (mesh->Prev || ds->Meshes.First == mesh); }

// The links live inside the mesh, so appending one that is already in the list would overwrite
// them and break the chain. A linked mesh is therefore moved instead.
void LinkLast(DSpace* ds, DMesh* mesh)
{
    if (!ds)
        return;
    if (IsLinked(ds, mesh))
        ds->Meshes.MoveToEnd(mesh);
    else
        ds->Meshes.Append(mesh);
}

void Unlink(DSpace* ds, DMesh* mesh)
{
    if (ds)
        ds->Meshes.Remove(mesh);
}

DMesh* FirstMesh(const DSpace* ds) { return ds ? static_cast<DMesh*>(ds->Meshes.First) : nullptr; }

DTexture* GetTexture(DSpace* ds, const char* name) { return ds && name ? ds->GetTexture(name) : nullptr; }

void AddRef(DTexture* texture)
{
    if (texture)
        texture->AddRef();
}

// Takes the pointer by reference so that the holder's field is cleared too; a second call on the
// same field then does nothing and cannot drop someone else's reference.
void Release(DTexture*& texture)
{
    if (texture)
        texture->Release();
    texture = nullptr;
}

const char* TextureName(const DTexture* texture) { return texture ? texture->Name : ""; }
int32_t TextureBytes(const DTexture* texture) { return texture ? texture->Bytes : 0; }

// The range test comes before the table lookup, so a texture whose format lies outside TexPixForms
// reads as having no alpha.
bool TextureHasAlpha(const DTexture* texture)
{
    return texture && texture->PixelFormat >= 0 && texture->PixelFormat < TexFormatCount &&
           (TexPixForms[texture->PixelFormat].Flags & TexHasAlpha) != 0;
}

// True does not promise a buffer: with no device or no vertices there is nothing to create,
// VertexBuf stays as it was and the call still succeeds. False means that the device was asked and
// gave none.
bool CreateVertexBuffer(DMesh& mesh, bool dynamic)
{
    if (!mesh.DS || !mesh.DS->Device || mesh.VertexCount <= 0)
        return true;
    // No initial data is passed; UploadVertices fills the buffer later from the system-memory
    // array.
    mesh.VertexBuf = mesh.DS->CreateVertexBuffer(mesh.Fvf, mesh.VertexSize, uint32_t(mesh.VertexCount), nullptr,
                                                 dynamic ? gfx::Usage::Dynamic : 0u, gfx::Pool::Default);
    return mesh.VertexBuf != nullptr;
}

// Follows the rule of CreateVertexBuffer: a mesh without indices succeeds with no buffer, and its
// stages are then drawn straight from the vertices.
bool CreateIndexBuffer(DMesh& mesh)
{
    if (!mesh.DS || !mesh.DS->Device || mesh.IndexCount <= 0)
        return true;
    mesh.IndexBuf = mesh.DS->CreateIndexBuffer(uint32_t(mesh.IndexCount), nullptr, 0, gfx::Pool::Default);
    return mesh.IndexBuf != nullptr;
}

void ReleaseIndexBuffer(DMesh& mesh)
{
    if (mesh.IndexBuf)
        mesh.IndexBuf->Release();
    mesh.IndexBuf = nullptr;
}

void ReleaseBuffers(DMesh& mesh)
{
    ReleaseIndexBuffer(mesh);
    if (mesh.VertexBuf)
        mesh.VertexBuf->Release();
    mesh.VertexBuf = nullptr;
}

void UploadVertices(DMesh& mesh)
{
    if (!mesh.VertexBuf || !mesh.VertexBuf->Buffer || !mesh.Vertices)
        return;
    void* buf = nullptr;
    DXCheck(mesh.DS->LockVertexBuffer(mesh.VertexBuf, 0, 0, &buf, 0), "DS->LockVertexBuffer(VertexBuf, 0, 0, &buf, 0)",
            __FILE__, __LINE__);
    // The system-memory array must hold VertexCount vertices of VertexSize bytes: 100 vertices of
    // the 56-byte file format copy 5600 bytes.
    std::memcpy(buf, mesh.Vertices, size_t(mesh.VertexCount) * mesh.VertexSize);
    mesh.VertexBuf->Buffer->Unlock();
}

void UploadIndices(DMesh& mesh)
{
    if (!mesh.IndexBuf || !mesh.IndexBuf->Buffer || !mesh.Indices)
        return;
    void* buf = nullptr;
    DXCheck(mesh.DS->LockIndexBuffer(mesh.IndexBuf, 0, 0, &buf, 0), "DS->LockIndexBuffer(IndexBuf, 0, 0, &buf, 0)",
            __FILE__, __LINE__);
    // Indices are 16 bits wide, so 300 of them copy 600 bytes.
    std::memcpy(buf, mesh.Indices, size_t(mesh.IndexCount) * 2);
    mesh.IndexBuf->Buffer->Unlock();
}

void PreLoad(DMesh& mesh)
{
    if (mesh.VertexBuf && mesh.VertexBuf->Buffer)
        mesh.VertexBuf->Buffer->PreLoad();
    if (mesh.IndexBuf && mesh.IndexBuf->Buffer)
        mesh.IndexBuf->Buffer->PreLoad();
    // Goes through every level of detail, not just the one in view, because PickLod may switch to
    // another at the next draw. A texture shared by several stages is asked once for each of them.
    for (DMeshObject* o = mesh.Objects.First; o; o = o->Next)
        for (DMeshPart* p = o->Parts.First; p; p = p->Next)
            for (DMeshStage* s = p->Stages.First; s; s = s->Next) {
                if (s->Texture && s->Texture->Texture)
                    s->Texture->Texture->PreLoad();
                if (s->BumpTexture && s->BumpTexture->Texture)
                    s->BumpTexture->Texture->PreLoad();
            }
}

bool ReadMeshFile(DSpace* ds, const char* name, std::vector<uint8_t>& bytes, std::string& folder)
{
    if (!PackChain)
        return false;
    std::string fileName = std::string(name) + ".msh";
    std::unique_ptr<InFile> file(PackChain->OpenFile(fileName.c_str(), ds ? ds->MeshPath : "", {.ReadWhole = true}));
    if (!file)
        return false;
    // An empty file is still a success and leaves bytes empty; only a missing pack chain or an
    // unopened file returns false.
    bytes.resize(file->Size);
    if (file->Size) {
        // A file already read whole is copied from its memory. Otherwise it is read here, and the
        // array is cut to the count Read returns, so a short read leaves no zero-filled tail.
        if (file->Data)
            std::memcpy(bytes.data(), file->Data.get(), file->Size);
        else
            bytes.resize(file->Read(bytes.data(), file->Size));
    }
    // The name of the opened file is preferred because the search along the mesh path may have
    // found it in another folder than the requested name tells.
    const std::string& opened = file->Name.empty() ? fileName : file->Name;
    // Game paths separate folders with "\"; names given as disk paths may use "/".
    size_t cut = opened.find_last_of("\\:/");
    // The separator is kept: "Meshes\Ship.msh" is cut at 6 and gives "Meshes\", and "C:Ship.msh"
    // gives "C:".
    folder = cut == std::string::npos ? std::string(".\\") : opened.substr(0, cut + 1);
    return true;
}

// Each push needs a matching PopTexturePath with the returned string, on failure too, or the
// folder stays on the path for later texture searches. "Tex" with folder "Meshes\" becomes
// "Tex;Meshes\".
std::string PushTextureFolder(DSpace* ds, const std::string& folder)
{
    if (!ds)
        return std::string();
    std::string kept = ds->TexturePath;
    std::string path = kept + ";" + folder;
    // A path too long for the fixed buffer is cut short here, but the previous path was copied
    // before, so putting it back loses nothing.
    std::snprintf(ds->TexturePath, sizeof ds->TexturePath, "%s", path.c_str());
    return kept;
}

void PopTexturePath(DSpace* ds, const std::string& previous)
{
    if (ds)
        std::snprintf(ds->TexturePath, sizeof ds->TexturePath, "%s", previous.c_str());
}

void TrimCaches(DSpace* ds)
{
    if (ds)
        ds->TrimCaches();
}

void SetResetTiming(DSpace* ds)
{
    if (ds)
        ds->ResetTiming = true;
}

void DrawLoadingScreen() { HostDrawScreen(); }

}  // namespace meshdev
