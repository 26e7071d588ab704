// DMesh: creation, loading, references, destruction, geometry allocation, buffers and bounds.
#include "basic/mesh/mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/memory.h"
#include "basic/core/read_failure.h"
#include "basic/formats/mesh_file.h"
#include "basic/mesh/mesh_device.h"

// Bytes per vertex, for instance 56 for Tangent: position 12, normal 12, texture coordinates 8,
// tangent 12, binormal 12. The sizes have to agree with the offsets in LayoutOf and
// ComputeTangents. An unknown format gives 0, which AllocGeometry refuses.
uint32_t MeshVertexSize(uint32_t fvf)
{
    switch (fvf) {
    case MeshFvf::Position: return 12;
    case MeshFvf::PositionDiffuse: return 16;
    case MeshFvf::PositionNormalTex: return 32;
    case MeshFvf::Transformed: return 28;
    case MeshFvf::ColoredTex: return 28;
    case MeshFvf::DiffuseTex3: return 28;
    case MeshFvf::Tangent: return 56;
    default: return 0;
    }
}

// ---- creation and references --------------------------------------------------------------------

DMesh* DMesh::Create(DSpace* ds, const char* name, bool dynamic, const Matrix* matrix)
{
    DMesh* mesh = new DMesh();
    // Load takes a reference and links the mesh before it can fail, so a failed mesh goes through
    // Delete, which frees what was built and unlinks it.
    if (!mesh->Load(ds, name, dynamic, matrix)) {
        Delete(mesh);
        return nullptr;
    }
    return mesh;
}

void DMesh::Delete(DMesh* mesh)
{
    if (!mesh)
        return;
    mesh->Destroy();
    delete mesh;
}

DMesh::~DMesh()
{
    // Normally Destroy ran already (the cache or Delete called it); this only catches direct deletes.
    FreeContents();
    Unlink();
}

void DMesh::LinkMostRecent()
{
    if (DS)
        meshdev::LinkLast(DS, this);
}

void DMesh::Unlink()
{
    // Destroy and the destructor both come here, so the second call has to find the mesh unlinked
    // and do nothing.
    if (DS && meshdev::IsLinked(DS, this))
        meshdev::Unlink(DS, this);
}

void DMesh::AddRef()
{
    LinkMostRecent();
    ++RefCount;
}

int32_t DMesh::Release()
{
    // A release without a reference to drop changes nothing: only the last real reference destroys.
    if (RefCount == 0)
        return 0;
    // At 0 the mesh is deleted if DestroyOnRelease is set; otherwise it stays alive and AddRef can
    // take it up again. Both cases return 0, so the result alone does not tell whether the pointer
    // is still valid.
    if (--RefCount == 0 && DestroyOnRelease) {
        Delete(this);
        return 0;
    }
    return RefCount;
}

bool DMesh::Load(DSpace* ds, const char* name, bool dynamic, const Matrix* matrix)
{
    DS = ds;
    Dynamic = dynamic;
    AddRef();
    std::snprintf(Name, sizeof Name, "%s", name ? name : "");
    // A name starting with '@' reads no file: Load succeeds with an empty mesh, whose geometry can
    // then come from AllocGeometry.
    if (Name[0] == '@')
        return true;

    ++LogIndent;
    std::vector<uint8_t> bytes;
    std::string folder;
    // This return comes before LoadInProgress is set and the texture folder pushed, so just the
    // log indent has to be put back.
    if (!meshdev::ReadMeshFile(DS, Name, bytes, folder)) {
        --LogIndent;
        return false;
    }
    LoadInProgress = true;
    std::string keptPath = meshdev::PushTextureFolder(DS, folder);
    std::string error;
    bool ok = LoadFromImage(bytes.data(), bytes.size(), matrix, &error);
    if (!ok) {
        LogPrint("Mesh '%s' refused: %s", Name, error.c_str());
    } else {
        meshdev::TrimCaches(DS);
        meshdev::SetResetTiming(DS);
    }
    LoadInProgress = false;
    // Runs after success and failure alike; otherwise this mesh's texture folder would stay in
    // force for later loads.
    meshdev::PopTexturePath(DS, keptPath);
    --LogIndent;
    meshdev::DrawLoadingScreen();
    return ok;
}

// Builds the mesh in order of dependency: geometry, objects, the frames that refer to them, then
// the bounds, which need the frames' world matrices. A failure returns at once and leaves the
// finished pieces for FreeContents.
bool DMesh::LoadFromImage(const uint8_t* data, size_t size, const Matrix* matrix, std::string* error)
{
    msh::File file;
    if (!msh::Read(data, size, file, error, meshdev::StencilShadows(DS)))
        return false;
    if (file.Vertices.size() > INT32_MAX / msh::VertexSize || file.Indices.size() > INT32_MAX / 2)
        return ReadFailure(error, "too many vertices or indices");
    if (!AllocGeometry(DS, static_cast<int32_t>(file.Vertices.size()), static_cast<int32_t>(file.Indices.size()),
                       Dynamic, MeshFvf::Tangent))
        return ReadFailure(error, "the geometry could not be allocated");
    // The vertices are copied byte for byte, so the file's record must have the 56-byte Tangent
    // layout. The count check keeps the possibly null data() of an empty vector away from memcpy.
    if (VertexCount)
        std::memcpy(Vertices, file.Vertices.data(), size_t(VertexCount) * VertexSize);
    if (matrix) {
        for (int32_t i = 0; i < VertexCount; ++i) {
            Vec4 p = Vec3Transform(GetVertex(i), *matrix);
            // A w of 0 puts the vertex at the origin instead of dividing by zero.
            Vec3 q = p.w != 0.0f ? Vec3{p.x / p.w, p.y / p.w, p.z / p.w} : Vec3{0, 0, 0};
            SetVertexPosition(i, q);
        }
    }
    if (IndexCount)
        std::memcpy(Indices, file.Indices.data(), size_t(IndexCount) * 2);

    for (const msh::Object& o : file.Objects) {
        if (!DMeshObject::Load(this, &o))
            return ReadFailure(error, "an object could not be read");
    }
    DMeshFrameLookup lookup;
    for (DMeshObject* o = Objects.First; o; o = o->Next)
        lookup.Objects.emplace(o->Id, o);
    // A frame enters the lookup after its own Load, so a loading frame can find just those before
    // it in the file: parents have to come first.
    for (const msh::Frame& f : file.Frames) {
        DMeshFrame* frame = DMeshFrame::Load(this, &f, &lookup);
        if (!frame)
            return ReadFailure(error, "a frame names a parent or object that does not exist");
        lookup.Frames.emplace(frame->Id, frame);
    }
    ComputeBounds();
    // With false, the tangents and binormals copied from the file are kept.
    if (!FillBuffers(false))
        return ReadFailure(error, "the buffers could not be filled");
    HeaderWord = file.HeaderWord;
    SequenceCount = static_cast<int32_t>(file.Sequences.size());
    for (int32_t k = 0; k < SequenceCount; ++k) {
        const msh::Sequence& s = file.Sequences[k];
        std::snprintf(Sequences[k].Name, sizeof Sequences[k].Name, "%s", s.Name.c_str());
        Sequences[k].Start = s.Start;
        Sequences[k].Length = s.End - s.Start;
    }
    if (SequenceCount > 0)
        ComputeSequenceFlags();
    return true;
}

void DMesh::ComputeSequenceFlags()
{
    for (DMeshFrame* f = Frames.First; f; f = f->Next) {
        f->Animated = false;
        std::memset(f->SequenceAnimated, 0, sizeof f->SequenceAnimated);
        for (int32_t k = 0; k < SequenceCount; ++k) {
            const float s = Sequences[k].Start, l = Sequences[k].Length;
            for (int slot = 0; slot < 9; ++slot) {
                const DMeshTrack* t = f->Tracks[slot];
                if (!t)
                    continue;
                for (const EnvelopeKey& key : t->Envelope.Keys) {
                    // Widened by 0.01 at both ends so that boundary keys count despite rounding. A
                    // sequence with Start 10 and Length 15 takes keys at 10 and 25 but not at
                    // 25.02; a key where two sequences meet marks both.
                    if (s - 0.01f < key.Time && key.Time < s + l + 0.01f) {
                        f->SequenceAnimated[k] = true;
                        f->Animated = true;
                    }
                }
            }
        }
    }
}

// ---- destruction ----------------------------------------------------------------------------------

void DMesh::FreeContents()
{
    // What is freed is also reset, because this runs twice when the destructor follows Destroy:
    // the second pass must find empty lists, null geometry pointers and zero counts.
    for (DMeshFacingList& list : FacingLists) {
        MemFree(list.Entries);
        list = DMeshFacingList{};
    }
    FacingBuilt = false;
    // Frames point to objects through Object, so they go first and none is left pointing at a
    // freed object. Remove has to precede the deletion, as it advances the First that the loop
    // tests.
    while (DMeshFrame* f = Frames.First) {
        Frames.Remove(f);
        f->Free();
        MemDelete(f);
    }
    while (DMeshObject* o = Objects.First) {
        Objects.Remove(o);
        o->Free();
        MemDelete(o);
    }
    meshdev::Release(IllumMap);
    meshdev::ReleaseBuffers(*this);
    MemFree(Indices);
    MemFree(Vertices);
    Indices = nullptr;
    Vertices = nullptr;
    VertexCount = IndexCount = 0;
    GeometryBytes = TextureBytes = BumpTextureBytes = 0;
    Fvf = VertexSize = 0;
}

void DMesh::Destroy()
{
    FreeContents();
    Unlink();
}

void DMesh::PreLoad() { meshdev::PreLoad(*this); }

void DMesh::RemoveBumpTextures()
{
    for (DMeshObject* o = Objects.First; o; o = o->Next)
        for (DMeshPart* p = o->Parts.First; p; p = p->Next)
            for (DMeshStage* s = p->Stages.First; s; s = s->Next)
                meshdev::Release(s->BumpTexture);
    BumpTextureBytes = 0;
}

// ---- geometry -------------------------------------------------------------------------------------

bool DMesh::AllocGeometry(DSpace* ds, int32_t vertexCount, int32_t indexCount, bool dynamic, uint32_t fvf)
{
    // A mesh without a space gets it here together with a reference; one that got its space in
    // Load was counted there.
    if (!DS && ds) {
        DS = ds;
        AddRef();
    }
    Dynamic = dynamic;
    uint32_t size = MeshVertexSize(fvf);
    // Multiplied in 64 bits because the product can exceed int32_t: at 56 bytes, 38,347,922
    // vertices are the most that pass. A refusal here leaves the geometry fields unchanged, while
    // a later failure leaves partial geometry for FreeContents.
    if (size == 0 || vertexCount < 0 || indexCount < 0 || int64_t{vertexCount} * size > INT32_MAX)
        return false;
    Fvf = fvf;
    VertexSize = size;
    VertexCount = vertexCount;
    Vertices = static_cast<uint8_t*>(MemAlloc(size_t(vertexCount) * size));
    GeometryBytes += vertexCount * static_cast<int32_t>(size);
    if (vertexCount > 0 && !meshdev::CreateVertexBuffer(*this, dynamic))
        return false;
    // IllumMap also serves as a flag: FillBuffers recomputes tangents only for a mesh that has it.
    if (fvf == MeshFvf::Tangent && meshdev::FourTextureShaders(DS)) {
        IllumMap = meshdev::GetTexture(DS, "fx\\illum_map");
        if (!IllumMap)
            return false;
    }
    // A count of 0 means an unindexed mesh: no index memory or buffer is made, and ComputeTangents
    // takes its triangles from consecutive vertices.
    if (indexCount != 0) {
        IndexCount = indexCount;
        Indices = static_cast<uint16_t*>(MemAlloc(size_t(indexCount) * 2));
        GeometryBytes += indexCount * 2;
        if (!meshdev::CreateIndexBuffer(*this))
            return false;
    }
    // These are reset by every successful allocation, so a caller's own values have to be set
    // afterwards.
    Temperature = 1.0f;
    Opacity = 1.0f;
    SpecularLevel = 1.0f;
    ReflectScale = 1.0f;
    BumpEnabled = true;
    return true;
}

bool DMesh::FillBuffers(bool computeTangents)
{
    // A dedicated space reports success with nothing uploaded and no tangents computed.
    if (meshdev::Dedicated(DS))
        return true;
    // Has to precede the upload, since it changes the vertices in memory.
    if (computeTangents && IllumMap)
        ComputeTangents();
    meshdev::UploadVertices(*this);
    meshdev::UploadIndices(*this);
    meshdev::PreLoad(*this);
    return true;
}

// The tangent and binormal of every vertex of each triangle-list stage, from the texture coordinates'
// gradients over its triangles, added to the stored ones and normalised.
void DMesh::ComputeTangents()
{
    if (Fvf != MeshFvf::Tangent)
        return;
    // Offset 32 follows position, normal and texture coordinates (12 + 12 + 8), and 44 adds the
    // tangent's 12 bytes. They fit the Tangent format alone, hence the check above.
    auto tangent = [&](int32_t i) { return reinterpret_cast<Vec3*>(Vertices + size_t(i) * VertexSize + 32); };
    auto binormal = [&](int32_t i) { return reinterpret_cast<Vec3*>(Vertices + size_t(i) * VertexSize + 44); };
    for (DMeshObject* o = Objects.First; o; o = o->Next) {
        for (DMeshPart* p = o->Parts.First; p; p = p->Next) {
            for (DMeshStage* s = p->Stages.First; s; s = s->Next) {
                if (s->PrimitiveType != MeshPrimitive::TriangleList)
                    continue;
                for (int32_t t = 0; t < s->PrimitiveCount; ++t) {
                    int32_t idx[3];
                    for (int k = 0; k < 3; ++k)
                        idx[k] = IndexCount ? Indices[s->StartIndex + 3 * t + k] : s->FirstVertex + 3 * t + k;
                    // One index out of range drops the whole triangle before anything is written
                    // through tangent or binormal.
                    bool inside = true;
                    for (int32_t i : idx)
                        inside = inside && i >= 0 && i < VertexCount;
                    if (!inside)
                        continue;
                    Vec3 p0 = GetVertex(idx[0]), p1 = GetVertex(idx[1]), p2 = GetVertex(idx[2]);
                    Vec2 t0 = GetVertexTexCoord(idx[0]), t1 = GetVertexTexCoord(idx[1]), t2 = GetVertexTexCoord(idx[2]);
                    const float e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
                    const float e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
                    const float du1 = t1.x - t0.x, dv1 = t1.y - t0.y, du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
                    for (int c = 0; c < 3; ++c) {
                        // Treats coordinate c as a plane over (u, v) with normal n, whose slope is
                        // -n.y / n.x along u and -n.z / n.x along v. For e1 = 2, du1 = 1, dv1 = 0
                        // and e2 = 0, du2 = 0, dv2 = 1, n is (1, -2, 0): the coordinate grows by 2
                        // per unit of u and by 0 per unit of v.
                        Vec3 n = Vec3Cross({e1[c], du1, dv1}, {e2[c], du2, dv2});
                        // n.x depends on the texture coordinates alone; it is 0 when they span no
                        // area, and then no gradient exists.
                        if (n.x == 0.0f)
                            continue;
                        for (int32_t i : idx) {
                            float* tv = &tangent(i)->x;
                            float* bv = &binormal(i)->x;
                            tv[c] -= n.y / n.x;
                            bv[c] -= n.z / n.x;
                        }
                    }
                }
                // Waits until the stage's triangles are summed, so a shared vertex gets a blend of
                // their directions.
                for (int32_t i = s->FirstVertex; i < s->FirstVertex + s->VertexCount && i < VertexCount; ++i) {
                    *tangent(i) = Vec3Normalize(*tangent(i));
                    *binormal(i) = Vec3Normalize(*binormal(i));
                }
            }
        }
    }
}

namespace {

// Extends min/max by the untransformed or transformed vertices of an object's most detailed part.
void ExtendByPart(const DMesh& mesh, const DMeshPart* part, const Matrix* matrix, Vec3& min, Vec3& max)
{
    if (!part)
        return;
    for (const DMeshStage* s = part->Stages.First; s; s = s->Next) {
        for (int32_t i = s->FirstVertex; i < s->FirstVertex + s->VertexCount; ++i) {
            Vec3 p = mesh.GetVertex(i);
            if (matrix)
                p = Vec3TransformCoord(p, *matrix);
            min = Vec3Min(min, p);
            max = Vec3Max(max, p);
        }
    }
}

// A box that no vertex extended becomes the point at the origin; flat axes get a depth of 0.001.
void FinishBox(Vec3& min, Vec3& max)
{
    if (min.x > max.x || min.y > max.y || min.z > max.z)
        min = max = Vec3{0, 0, 0};
    if (min.x == max.x)
        max.x += 0.001f;
    if (min.y == max.y)
        max.y += 0.001f;
    if (min.z == max.z)
        max.z += 0.001f;
}

}  // namespace

void DMesh::ComputeBounds()
{
    // Inverted limits let the first vertex set both corners. If there is none, min stays above
    // max, which FinishBox recognises.
    BoxMin = Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
    BoxMax = Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // An object used by two frames counts at both places. The object boxes further down skip the
    // frame matrices and stay in the object's own space.
    for (DMeshFrame* f = Frames.First; f; f = f->Next)
        if (f->Object)
            ExtendByPart(*this, f->Object->LastPart(), &f->WorldMatrix, BoxMin, BoxMax);
    FinishBox(BoxMin, BoxMax);
    MatrixFromBox(BoxMatrix, BoxMin, BoxMax);
    InvBoxMatrix = MatrixIsIdentity(BoxMatrix) ? MatrixIdentity() : MatrixInverse(BoxMatrix);
    Vec3 side = BoxMax - BoxMin;
    MaxSide = std::max(side.x, std::max(side.y, side.z));
    CornerDistance = Vec3Length(Vec3TransformCoord(Vec3{1, 1, 1}, BoxMatrix));
    const float diagonal = Vec3Length(side);

    float greatest = 0.0f;
    DMeshObject* largest = nullptr;
    for (DMeshObject* o = Objects.First; o; o = o->Next) {
        o->BoxMin = Vec3{FLT_MAX, FLT_MAX, FLT_MAX};
        o->BoxMax = Vec3{-FLT_MAX, -FLT_MAX, -FLT_MAX};
        ExtendByPart(*this, o->LastPart(), nullptr, o->BoxMin, o->BoxMax);
        FinishBox(o->BoxMin, o->BoxMax);
        // An object diagonal of 5 in a mesh of diagonal 10 gives 0.5. Frame scaling affects the
        // mesh diagonal alone, so the ratio can exceed 1.
        o->SizeRatio = diagonal > 0.0f ? Vec3Length(o->BoxMax - o->BoxMin) / diagonal : 0.0f;
        for (DMeshPart* p = o->Parts.First; p; p = p->Next) {
            p->PrimitiveTotal = 0;
            for (DMeshStage* s = p->Stages.First; s; s = s->Next)
                p->PrimitiveTotal += s->PrimitiveCount;
        }
        // The keys need a second loop because each part is measured against the last one, whose
        // total must be known first.
        const DMeshPart* last = o->LastPart();
        if (last && last->PrimitiveTotal != 0) {
            for (DMeshPart* p = o->Parts.First; p; p = p->Next) {
                // The fourth power makes the key drop quickly: 500 primitives against 1000 give
                // 0.0625, while 400 give 0.0256 and are raised to 0.05. The last part gets 1.
                float key = std::pow(float(p->PrimitiveTotal) / float(last->PrimitiveTotal), 4.0f);
                p->DetailKey = std::max(key, 0.05f);
            }
        }
        o->Largest = false;
        // The strict comparison lets the first of equal objects win and passes over a ratio of 0.
        if (o->SizeRatio > greatest) {
            greatest = o->SizeRatio;
            largest = o;
        }
    }
    if (largest)
        largest->Largest = true;
}

// ---- vertex access --------------------------------------------------------------------------------

namespace {

// Byte offsets of the fields inside a vertex of each format (-1: the format has no such field).
struct VertexLayout {
    int Normal, Tex, Diffuse, Specular;
};

// Offsets have to fit the sizes in MeshVertexSize: ColoredTex has its texture coordinates at 20,
// and their 8 bytes end at 28. The position is at 0 in every format and so is not listed.
VertexLayout LayoutOf(uint32_t fvf)
{
    switch (fvf) {
    case MeshFvf::PositionDiffuse: return {-1, -1, 12, -1};
    case MeshFvf::PositionNormalTex: return {12, 24, -1, -1};
    case MeshFvf::Transformed: return {-1, 20, 16, -1};
    case MeshFvf::ColoredTex: return {-1, 20, 12, 16};
    case MeshFvf::DiffuseTex3: return {-1, 16, 12, -1};
    case MeshFvf::Tangent: return {12, 24, -1, -1};
    default: return {-1, -1, -1, -1};
    }
}

}  // namespace

// Like the other setters, this changes the copy in Vertices and ignores an index out of range;
// uploading is left to FillBuffers.
void DMesh::SetVertexPosition(int32_t i, const Vec3& p)
{
    if (i < 0 || i >= VertexCount)
        return;
    uint8_t* v = Vertices + size_t(i) * VertexSize;
    std::memcpy(v, &p, 12);
    if (Fvf == MeshFvf::Transformed) {
        const float rhw = 1.0f;
        std::memcpy(v + 12, &rhw, 4);
    }
}

void DMesh::SetVertexNormal(int32_t i, const Vec3& n)
{
    if (i < 0 || i >= VertexCount)
        return;
    // Elsewhere byte 12 holds a colour, the reciprocal w or the next vertex, which a normal would
    // overwrite.
    if (Fvf != MeshFvf::PositionNormalTex && Fvf != MeshFvf::Tangent)
        return;
    std::memcpy(Vertices + size_t(i) * VertexSize + 12, &n, 12);
}

void DMesh::SetVertexTexCoord(int32_t i, float a, float b, float c)
{
    if (i < 0 || i >= VertexCount)
        return;
    VertexLayout l = LayoutOf(Fvf);
    if (l.Tex < 0)
        return;
    uint8_t* v = Vertices + size_t(i) * VertexSize + l.Tex;
    const float t[3] = {a, b, c};
    // Two-coordinate formats ignore c; writing 12 bytes there would run into the tangent or the
    // next vertex.
    std::memcpy(v, t, Fvf == MeshFvf::DiffuseTex3 ? 12 : 8);
}

void DMesh::SetVertexColors(int32_t i, uint32_t diffuse, uint32_t specular)
{
    if (i < 0 || i >= VertexCount)
        return;
    VertexLayout l = LayoutOf(Fvf);
    uint8_t* v = Vertices + size_t(i) * VertexSize;
    // A colour without a field in the format is dropped: Transformed takes diffuse and ignores
    // specular.
    if (l.Diffuse >= 0)
        std::memcpy(v + l.Diffuse, &diffuse, 4);
    if (l.Specular >= 0)
        std::memcpy(v + l.Specular, &specular, 4);
}

Vec3 DMesh::GetVertexNormal(int32_t i) const
{
    if (i < 0 || i >= VertexCount)
        return Vec3{0, 0, 0};
    // A zero normal can therefore also mean that the format has none.
    if (Fvf != MeshFvf::PositionNormalTex && Fvf != MeshFvf::Tangent)
        return Vec3{0, 0, 0};
    Vec3 n;
    std::memcpy(&n, Vertices + size_t(i) * VertexSize + 12, 12);
    return n;
}

Vec3 DMesh::GetVertex(int32_t i) const
{
    if (i < 0 || i >= VertexCount)
        return Vec3{0, 0, 0};
    Vec3 p;
    std::memcpy(&p, Vertices + size_t(i) * VertexSize, 12);
    return p;
}

Vec2 DMesh::GetVertexTexCoord(int32_t i) const
{
    if (i < 0 || i >= VertexCount)
        return Vec2{0, 0};
    VertexLayout l = LayoutOf(Fvf);
    if (l.Tex < 0)
        return Vec2{0, 0};
    Vec2 t;
    // For DiffuseTex3 this returns the first two of its three coordinates.
    std::memcpy(&t, Vertices + size_t(i) * VertexSize + l.Tex, 8);
    return t;
}
