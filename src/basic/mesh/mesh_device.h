#pragma once
// What the mesh code asks of the device wrapper, the texture cache, the packs and the application, in
// one place: every call the mesh makes outside its own records goes through these functions. Each
// accepts a mesh without device (DS none), which then keeps its geometry in system memory only; the
// file checker of the fuzz target and CPU-only tests run that way.
#include <cstdint>
#include <string>
#include <vector>

class DSpace;
class DTexture;
class DMesh;

namespace meshdev {

// --- Device settings the loader reads ------------------------------------------------------------
int32_t MeshDetail(const DSpace* ds);  // 0 when there is no device
bool StencilShadows(const DSpace* ds);
bool FourTextureShaders(const DSpace* ds);
bool ShaderSupport(const DSpace* ds);
bool Dedicated(const DSpace* ds);  // true: no buffers are filled

// --- The device's mesh list (least recently used first) -------------------------------------------
bool IsLinked(const DSpace* ds, const DMesh* mesh);
void LinkLast(DSpace* ds, DMesh* mesh);  // links it, or moves it, to the most recently used end
void Unlink(DSpace* ds, DMesh* mesh);
DMesh* FirstMesh(const DSpace* ds);

// --- Textures -------------------------------------------------------------------------------------
// The texture of that name with one reference, or none when it cannot be had.
DTexture* GetTexture(DSpace* ds, const char* name);
void AddRef(DTexture* texture);
// Releases the reference and clears the pointer (none is fine).
void Release(DTexture*& texture);
const char* TextureName(const DTexture* texture);
int32_t TextureBytes(const DTexture* texture);
bool TextureHasAlpha(const DTexture* texture);

// --- Buffers ----------------------------------------------------------------------------------------
bool CreateVertexBuffer(DMesh& mesh, bool dynamic);
bool CreateIndexBuffer(DMesh& mesh);
void ReleaseBuffers(DMesh& mesh);
void ReleaseIndexBuffer(DMesh& mesh);
// Copies the system-memory arrays into the device buffers (each locked whole).
void UploadVertices(DMesh& mesh);
void UploadIndices(DMesh& mesh);
void PreLoad(DMesh& mesh);

// --- Loading ----------------------------------------------------------------------------------------
// Reads "<name>.msh" through the pack chain along the device's mesh path; false when it is not found.
// folder receives the file's folder (".\" when it has none).
bool ReadMeshFile(DSpace* ds, const char* name, std::vector<uint8_t>& bytes, std::string& folder);
// Appends ";" and the folder to the texture path, returning the previous path to put back.
std::string PushTextureFolder(DSpace* ds, const std::string& folder);
void PopTexturePath(DSpace* ds, const std::string& previous);
void TrimCaches(DSpace* ds);
void SetResetTiming(DSpace* ds);
// Steps the game's loading animation.
void DrawLoadingScreen();

}  // namespace meshdev
