#pragma once
// DMesh: the program's mesh. One shared vertex array and one shared 16-bit index array, cut into
// objects (DMeshObject), their levels of detail (DMeshPart) and the material stages of each level
// (DMeshStage, one draw call each), with a hierarchy of animated frames (DMeshFrame) and named points
// (DMeshPoint). Meshes are loaded from ".msh" files (mesh_file.h) found along the device wrapper's
// MeshPath, or built by code under names beginning with "@" (procedural_mesh.h). Every mesh is reference
// counted and kept in the device wrapper's Meshes list, least recently used first, so that
// DSpace::FindMesh finds it again by name and the cache trimming frees unreferenced ones.
//
// Records are allocated zero-filled (MemNew) and linked into intrusive lists: each record carries its
// own links. The last part of an object is its most detailed level.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "basic/device/cache_item.h"
#include "basic/math/color.h"
#include "basic/math/keyframe_envelope.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"
#include "basic/math/vector.h"
#include "basic/mesh/mesh_list.h"
#include "platform/gfx/gfx_types.h"

class DSpace;
class DTexture;
class DSVertexBuffer;
class DSIndexBuffer;
class DMesh;
struct DMeshObject;
struct DMeshPart;
struct DMeshStage;
struct DMeshFrame;

namespace msh {
struct Object;
struct Part;
struct Stage;
struct Point;
struct Frame;
struct Track;
}  // namespace msh

// Vertex formats a mesh can hold (flexible vertex format codes) and their sizes.
namespace MeshFvf {
inline constexpr uint32_t Position = 2;  // 12 bytes
inline constexpr uint32_t PositionDiffuse = 66;  // 16 bytes
inline constexpr uint32_t PositionNormalTex = 274;  // 32 bytes
inline constexpr uint32_t Transformed = 324;  // 28 bytes: x, y, z, rhw, diffuse, u, v
inline constexpr uint32_t ColoredTex = 450;  // 28 bytes: position, diffuse, specular, u, v
inline constexpr uint32_t DiffuseTex3 = 65858;  // 28 bytes: position, diffuse, 3-float coordinate
inline constexpr uint32_t Tangent = 1311506;  // 56 bytes: the file format
}  // namespace MeshFvf

// The bytes of a vertex of the format, 0 for a format a mesh cannot hold.
uint32_t MeshVertexSize(uint32_t fvf);

inline constexpr int MeshNameSize = 260;
inline constexpr int MeshTextureSlots = 5;
inline constexpr int MeshMaxSequences = 20;
inline constexpr int MeshMaxTracks = 20;
inline constexpr int MeshPointParams = 15;

// Primitive types of a stage (device primitive codes).
namespace MeshPrimitive {
inline constexpr uint32_t PointList = 1;
inline constexpr uint32_t LineList = 2;
inline constexpr uint32_t TriangleList = 4;
inline constexpr uint32_t TriangleStrip = 5;
}  // namespace MeshPrimitive

// One animated value: Constant when there are no keys, else the key-frame envelope of the keys.
struct DMeshTrack {
    float Constant;
    KeyframeEnvelope Envelope;

    // Reads a track from its file record into a fresh track.
    static DMeshTrack* Load(const msh::Track& record);
    // The value at the time.
    float Evaluate(float time) const;
    void Free();
};

struct DMeshSequence {
    char Name[24];
    float Start;
    float Length;
};

// A named point of an object (the position of a blinking light, an engine...).
struct DMeshPoint {
    DMeshObject* Object;
    DMeshPoint* Prev;
    DMeshPoint* Next;
    std::string Type;  // the leading letters of the name (may be empty)
    std::string Text;  // the rest of the name
    float Params[MeshPointParams];
    int32_t PositionCount;
    Vec3* Positions;

    static DMeshPoint* Load(DMeshObject* owner, const msh::Point& record);
};

// One draw call with one material.
struct DMeshStage {
    DSpace* DS;
    DMesh* Mesh;
    DMeshPart* Part;
    DMeshStage* Prev;
    DMeshStage* Next;
    gfx::Material Material;  // power always 20
    uint8_t Booster;  // the stage's triangles are engine-exhaust surfaces
    ColorF Tint;
    float Reflectivity;
    bool Reflective;  // Reflectivity at least 0.05
    int32_t TextureSlot;  // -1: use Texture; 0..4: the mesh's TextureSlots
    DTexture* Texture;
    DTexture* BumpTexture;
    DTexture* DetailTexture;  // the surface's fine grain, laid over the drawn colour (none: no detail pass)
    uint32_t AddressU, AddressV;  // device address modes
    uint32_t Blend;  // 0..3
    uint32_t PrimitiveType;  // MeshPrimitive
    int32_t FirstVertex, VertexCount, StartIndex, PrimitiveCount;

    // Reads a stage into the part (appended in the transparent order), or with no record builds the
    // default stage. False when the record cannot be used.
    static DMeshStage* Load(DMeshPart* owner, const msh::Stage* record);
    // A copy with its textures referenced again (not linked anywhere).
    DMeshStage* Clone() const;
    void ReleaseTextures();
    // Draws the stage; see mesh_draw.cpp.
    void Draw(bool material, bool shaderPath, bool glow, int32_t& mode);
};

// The reduced program's form of DMeshPart::Draw, in several passes with its shader 1.1 and
// fixed-function modes (installed by that program at start-up; none: the single-pass form).
extern void (*ReducedMeshPartDraw)(DMeshPart* part, bool material, bool setFvf, int32_t passFlags);

// One level of detail of an object.
struct DMeshPart {
    DSpace* DS;
    DMesh* Mesh;
    DMeshObject* Object;
    DMeshPart* Prev;
    DMeshPart* Next;
    float Threshold;  // a distance, or negative for detail-chosen levels
    int32_t PrimitiveTotal;
    float DetailKey;
    bool Reflective;
    MeshList<DMeshStage> Stages;
    DMeshStage* FirstTransparent;
    int32_t MarkVertexCount, MarkIndexCount;
    uint8_t* MarkVertices;  // 28-byte vertices of format 450
    uint16_t* MarkIndices;

    // Reads a part into the object (appended), or with no record builds an empty one.
    static DMeshPart* Load(DMeshObject* owner, const msh::Part* record);
    void Free();
    void FreeMarks();
    // Removes and frees the stage (its textures released), keeping FirstTransparent valid.
    void RemoveStage(DMeshStage* stage);

    void Draw(bool material, bool setFvf, int32_t passFlags);
    void DrawStages(bool material, bool shaderPath, int32_t pass, int32_t& mode);
    void ResetStates();
    static void BuildMarkMesh(DMeshPart* part);

    // The position of mark vertex i (a 28-byte vertex of format 450), for readers of the mark mesh.
    Vec3 MarkPosition(int32_t i) const;
};

// A piece of geometry with its levels of detail.
struct DMeshObject {
    DSpace* DS;
    DMesh* Mesh;
    DMeshObject* Prev;
    DMeshObject* Next;
    uint16_t Id;
    Vec3 BoxMin, BoxMax;
    float SizeRatio;
    bool Largest;
    bool ByDetail;
    MeshList<DMeshPart> Parts;
    int32_t ShadowVertexCount, EdgeCount, FaceCount;
    Vec3* ShadowVertices;
    uint16_t (*Edges)[2];
    struct Face {
        uint16_t Edges[3];
        uint8_t Reversed;
        Vec3 Normal;
    };
    Face* Faces;
    MeshList<DMeshPoint> Points;

    static DMeshObject* Load(DMesh* owner, const msh::Object* record);
    void Free();
    DMeshPart* LastPart() const { return Parts.Last; }
};

// Frames and objects of a mesh by id (the first record of each id), for resolving frames quickly
// while a file is read.
struct DMeshFrameLookup {
    std::unordered_map<uint32_t, DMeshFrame*> Frames;
    std::unordered_map<uint16_t, DMeshObject*> Objects;
};

// A node of the frame hierarchy.
struct DMeshFrame {
    DMesh* Mesh;
    DMeshFrame* Prev;
    DMeshFrame* Next;
    uint32_t Id;
    DMeshFrame* Parent;
    DMeshObject* Object;
    char Name[52];
    uint8_t Extra1[40];
    uint8_t Extra2[40];
    Matrix PivotMatrix;
    Matrix RestRotation;
    DMeshTrack* Tracks[MeshMaxTracks];
    Matrix LocalMatrix;
    Matrix WorldMatrix;
    bool Scaled;
    bool Animated;
    bool SequenceAnimated[MeshMaxSequences];

    // Reads a frame into the mesh (appended), resolving its parent and object; none when either id
    // names no record (looked up in lookup when given, else among the mesh's records). With no
    // record builds a frame with identity matrices.
    static DMeshFrame* Load(DMesh* owner, const msh::Frame* record, const DMeshFrameLookup* lookup = nullptr);
    void Free();
    // The frame's transform at the time; scaled tells whether the scale track differs from 1.
    static Matrix GetMatrix(const DMeshFrame* frame, float time, bool& scaled);
};

// One entry of a facing list: a vertex and the frame that places it.
struct DMeshFacingEntry {
    int32_t Vertex;
    DMeshFrame* Frame;
};
struct DMeshFacingList {
    int32_t Count;
    DMeshFacingEntry* Entries;
};

// A mesh is one of the device's cached items: Prev, Next (its links in DS->Meshes) and RefCount come
// from DCacheItem. Made with new (zero-filled by value-initialisation) and freed with delete.
class DMesh : public DCacheItem {
public:
    DMesh() = default;
    ~DMesh() override;

    DSpace* DS;
    char Name[MeshNameSize];
    bool DestroyOnRelease;
    DTexture* TextureSlots[MeshTextureSlots];

    // Drawing parameters, set by the caller before each draw.
    float Temperature;
    float Opacity;
    bool TangentShaders;
    DTexture* EnvTexture;
    DTexture* SpecularTexture;
    bool BumpEnabled;
    float SpecularLevel;
    float ReflectScale;
    bool GlowPass;
    bool Unlit;
    bool Untextured;  // the stages draw without their textures (and detail textures)

    bool LoadInProgress;  // set while the file is read
    uint32_t Fvf;
    uint32_t VertexSize;
    int32_t VertexCount;
    int32_t IndexCount;
    uint8_t* Vertices;
    uint16_t* Indices;
    DSVertexBuffer* VertexBuf;
    DSIndexBuffer* IndexBuf;
    int32_t GeometryBytes;
    int32_t TextureBytes;
    int32_t BumpTextureBytes;
    Vec3 BoxMin, BoxMax;
    Matrix BoxMatrix;
    Matrix InvBoxMatrix;
    float MaxSide;
    float CornerDistance;
    DMeshFacingList FacingLists[6];
    bool FacingBuilt;
    DTexture* IllumMap;
    MeshList<DMeshObject> Objects;
    MeshList<DMeshFrame> Frames;
    uint32_t HeaderWord;
    int32_t SequenceCount;
    DMeshSequence Sequences[MeshMaxSequences];
    bool Dynamic;  // the vertex buffer is dynamic

    // --- Creation, loading, references ---------------------------------------------------------
    // A new mesh loaded under the name; none (and nothing left behind) when the load fails.
    static DMesh* Create(DSpace* ds, const char* name, bool dynamic, const Matrix* matrix);
    bool Load(DSpace* ds, const char* name, bool dynamic, const Matrix* matrix);
    // Builds the mesh from a parsed file image (the second half of Load, after the file was read); the
    // reason of a refusal goes to *error when given.
    bool LoadFromImage(const uint8_t* data, size_t size, const Matrix* matrix, std::string* error = nullptr);
    void AddRef();
    int32_t Release();
    // Frees everything the mesh holds and unlinks it from DS->Meshes (the cache then deletes it).
    void Destroy() override;
    // Destroys and deletes the mesh.
    static void Delete(DMesh* mesh);

    // The cache's view of the mesh.
    int64_t CacheBytes() const override { return GeometryBytes; }
    int64_t BumpMapBytes() const override { return BumpTextureBytes; }
    void DropBumpMaps() override { RemoveBumpTextures(); }
    bool Loading() const override { return LoadInProgress; }
    void PreLoad();
    void RemoveBumpTextures();
    bool AllocGeometry(DSpace* ds, int32_t vertexCount, int32_t indexCount, bool dynamic, uint32_t fvf);
    bool FillBuffers(bool computeTangents);
    void ComputeBounds();
    // Frees the geometry, records and device buffers but keeps the mesh linked under its name with
    // its references (a procedural mesh that is built again).
    void FreeContents();

    // --- Drawing ---------------------------------------------------------------------------------
    DMeshPart* PickLod(DMeshObject* object, float distance, float detail, bool material, bool setFvf, int32_t lodIndex,
                       int32_t passFlags);
    // The part PickLod would draw, without drawing.
    static DMeshPart* ChooseLod(const DMeshObject* object, float distance, float detail, int32_t lodIndex);

    // --- Shadow volumes --------------------------------------------------------------------------
    bool BuildShadowVolume(DMeshObject* object, float length);
    void DrawShadowVolume();

    // --- Vertex access ---------------------------------------------------------------------------
    void SetVertexPosition(int32_t i, const Vec3& p);
    void SetVertexNormal(int32_t i, const Vec3& n);
    void SetVertexTexCoord(int32_t i, float a, float b, float c = 0.0f);
    void SetVertexColors(int32_t i, uint32_t diffuse, uint32_t specular);
    Vec3 GetVertexNormal(int32_t i) const;
    Vec3 GetVertex(int32_t i) const;
    // Texture coordinate (u, v) of vertex i, zero for formats without one or outside the range.
    Vec2 GetVertexTexCoord(int32_t i) const;

    // --- Queries ---------------------------------------------------------------------------------
    // A vertex of a random frame and stage, and a vertex facing q; drawn from the given sequence.
    Vec3 RandomSurfacePoint(RandomDraw draw = Rand) const;
    Vec3 RandomPointFacing(const Vec3& q, RandomDraw draw = Rand) const;
    void BuildFacingLists();
    float MaxExtent(const Matrix& matrix) const;

    // --- Edits -----------------------------------------------------------------------------------
    void SetMaterial(const gfx::Material& material);
    void SetTextures(DTexture* const* textures, DTexture* const* bumpTextures, uint32_t addressMode);
    void ReplaceTexture(const char* oldName, const char* newName);
    bool SetTextureParam(const char* name, int32_t slot, float factor);
    // Gives the material (the stage at that place, from 0, of every level of detail) the texture,
    // with its bump companion ("__bump" added to the name) when the mesh takes bump maps, and the
    // detail texture; both repeat across the surface. False, with nothing changed, when the texture or
    // the detail texture cannot be had or no level has that material.
    bool LoadBumpedTexture(int32_t material, const char* texture, const char* detail);
    bool RemoveTexture(const char* name);
    void SetColors(const ColorF& diffuse, const ColorF& specular);
    void GenerateLods();

private:
    void LinkMostRecent();
    void Unlink();
    void ComputeSequenceFlags();
    void ComputeTangents();
};

// Raised when a reflective part was drawn with an environment texture in this frame; the tactical
// scene's renderer reads and clears it.
extern bool ReflectivePartDrawn;

// The device wrapper's mesh cache: the mesh of that name (ignoring case) with one more reference, else
// a newly created one; in both cases preloaded. The caller owns one reference. DSpace::FindMesh calls it.
DMesh* FindMeshIn(DSpace* ds, const char* name);
// The loaded mesh of that name (ignoring case) without adding a reference, or none.
DMesh* LookupMesh(DSpace* ds, const char* name);
