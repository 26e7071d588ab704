// The mesh's records built from the checked file records (mesh_file.h), or empty when built by code:
// objects, parts, stages, points and frames, and their release.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "basic/core/failure.h"
#include "basic/core/memory.h"
#include "basic/formats/mesh_file.h"
#include "basic/mesh/mesh.h"
#include "basic/mesh/mesh_device.h"

namespace {

gfx::ColorValue ToColor(const Vec4& v) { return gfx::ColorValue{v.x, v.y, v.z, v.w}; }

// Any code other than 1 to 3 becomes Border, so every byte gives a valid mode.
uint32_t AddressFromFile(uint8_t code)
{
    switch (code) {
    case 1: return gfx::Address::Clamp;
    case 2: return gfx::Address::Wrap;
    case 3: return gfx::Address::Mirror;
    default: return gfx::Address::Border;
    }
}

// The result 0 marks an unknown code; DMeshStage::Load treats it as a failed load.
uint32_t PrimitiveFromFile(uint8_t code)
{
    switch (code) {
    case msh::FilePointList: return MeshPrimitive::PointList;
    case msh::FileLineList: return MeshPrimitive::LineList;
    case msh::FileTriangleList: return MeshPrimitive::TriangleList;
    default: return 0;
    }
}

}  // namespace

// ---- stages ---------------------------------------------------------------------------------------

DMeshStage* DMeshStage::Load(DMeshPart* owner, const msh::Stage* record)
{
    // The stage joins the owner's list only after its primitive type is accepted. A null result
    // travels up through DMeshPart::Load and DMeshObject::Load, which both stop there.
    DMesh* mesh = owner->Mesh;
    DMeshStage* s = MemNew<DMeshStage>();
    s->DS = owner->DS;
    s->Mesh = mesh;
    s->Part = owner;
    // A negative slot makes StageTexture use the stage's own Texture instead of one of the mesh's
    // slots.
    s->TextureSlot = -1;
    // Without a record the result is a white triangle-list stage with no triangles yet, for code
    // to fill in.
    if (!record) {
        s->Material.Diffuse = gfx::ColorValue{1, 1, 1, 1};
        s->Material.Power = 20.0f;
        s->AddressU = s->AddressV = gfx::Address::Wrap;
        s->Blend = 0;
        s->PrimitiveType = MeshPrimitive::TriangleList;
        owner->Stages.Append(s);
        return s;
    }
    s->PrimitiveType = PrimitiveFromFile(record->Primitive);
    if (s->PrimitiveType == 0) {
        // Nothing links to the stage yet and it holds no textures, so deleting it is enough.
        MemDelete(s);
        return nullptr;
    }
    s->Material.Diffuse = ToColor(record->Mat.Diffuse);
    s->Material.Ambient = ToColor(record->Mat.Ambient);
    s->Material.Specular = ToColor(record->Mat.Specular);
    s->Material.Emissive = ToColor(record->Mat.Emissive);
    s->Material.Power = 20.0f;
    s->Tint = ColorF{1, 1, 1, 1};
    s->Reflectivity = record->Reflectivity;
    // One stage at or above 0.05 marks the whole part as reflective; a stage at 0.04 counts as not
    // reflective at all.
    if (s->Reflectivity >= 0.05f) {
        s->Reflective = true;
        owner->Reflective = true;
    }
    // Opaque stages precede the transparent ones and keep their file order.
    if (s->Material.Diffuse.a < 1.0f) {
        owner->Stages.Append(s);
        if (!owner->FirstTransparent)
            owner->FirstTransparent = s;
    } else {
        // While there is no transparent stage, FirstTransparent is null and this appends. File
        // order opaque A, transparent B, opaque C ends as A, C, B, with FirstTransparent still at
        // B.
        owner->Stages.InsertBefore(s, owner->FirstTransparent);
    }
    // Without a DS no texture is fetched, yet the address modes and blend below are still taken
    // from the record.
    if (!record->Texture.empty() && s->DS) {
        s->Texture = meshdev::GetTexture(s->DS, record->Texture.c_str());
        if (!s->Texture)
            FatalErrorF("Missing texture '%s'", record->Texture.c_str());
        mesh->TextureBytes += meshdev::TextureBytes(s->Texture);
    }
    if (!record->Texture.empty()) {
        s->AddressU = AddressFromFile(record->AddressU);
        s->AddressV = AddressFromFile(record->AddressV);
        s->Blend = record->Blend;
    }
    // The bump texture is optional, unlike the main one: when none is found the stage simply goes
    // without.
    if (mesh->IllumMap && s->Texture) {
        std::string bump = record->Texture + "__bump";
        s->BumpTexture = meshdev::GetTexture(s->DS, bump.c_str());
        if (s->BumpTexture)
            mesh->BumpTextureBytes += meshdev::TextureBytes(s->BumpTexture);
    }
    s->Booster = record->Booster;
    s->FirstVertex = static_cast<int32_t>(record->FirstVertex);
    s->VertexCount = static_cast<int32_t>(record->VertexCount);
    s->StartIndex = static_cast<int32_t>(record->StartIndex);
    s->PrimitiveCount = static_cast<int32_t>(record->PrimitiveCount);
    return s;
}

// The copy shares its textures with the source and takes its own reference on each, which
// ReleaseTextures later gives back. Its links are cleared because it is in no list, but Part still
// names the source's part until the caller changes it, as AddReducedPart does.
DMeshStage* DMeshStage::Clone() const
{
    DMeshStage* c = MemNew<DMeshStage>(*this);
    c->Prev = c->Next = nullptr;
    meshdev::AddRef(c->Texture);
    meshdev::AddRef(c->BumpTexture);
    meshdev::AddRef(c->DetailTexture);
    return c;
}

// Must run before the stage is deleted, as in Free and RemoveStage, or its texture references
// would be left behind.
void DMeshStage::ReleaseTextures()
{
    meshdev::Release(Texture);
    meshdev::Release(BumpTexture);
    meshdev::Release(DetailTexture);
}

// ---- parts ----------------------------------------------------------------------------------------

DMeshPart* DMeshPart::Load(DMeshObject* owner, const msh::Part* record)
{
    DMeshPart* p = MemNew<DMeshPart>();
    p->DS = owner->DS;
    p->Mesh = owner->Mesh;
    p->Object = owner;
    owner->Parts.Append(p);
    if (!record)
        return p;
    p->Threshold = record->Threshold;
    // One negative threshold switches the whole object to ByDetail, and this stays so even if
    // DMeshObject::Load drops the part afterwards.
    if (p->Threshold < 0.0f)
        owner->ByDetail = true;
    for (const msh::Stage& s : record->Stages) {
        if (!DMeshStage::Load(p, &s))
            return nullptr;  // the part stays in the object, freed with it
    }
    p->MarkVertexCount = static_cast<int32_t>(record->MarkVertices.size());
    p->MarkIndexCount = static_cast<int32_t>(record->MarkIndices.size());
    if (p->MarkVertexCount) {
        p->MarkVertices = static_cast<uint8_t*>(MemAlloc(size_t(p->MarkVertexCount) * msh::MarkVertexSize));
        std::memcpy(p->MarkVertices, record->MarkVertices.data(), size_t(p->MarkVertexCount) * msh::MarkVertexSize);
    }
    if (p->MarkIndexCount) {
        p->MarkIndices = static_cast<uint16_t*>(MemAlloc(size_t(p->MarkIndexCount) * 2));
        std::memcpy(p->MarkIndices, record->MarkIndices.data(), size_t(p->MarkIndexCount) * 2);
    }
    // Whoever removes the part or rebuilds its marks has to take this same amount off again, as
    // DMeshObject::Load and GenerateLods do.
    p->Mesh->GeometryBytes += p->MarkVertexCount * msh::MarkVertexSize + p->MarkIndexCount * 2;
    return p;
}

// Counts and pointers are reset together, so MarkPosition finds nothing in range afterwards and
// BuildMarkMesh can start from an empty state. GeometryBytes is not touched here: callers must
// subtract the mark bytes first, while the counts still hold.
void DMeshPart::FreeMarks()
{
    MemFree(MarkVertices);
    MemFree(MarkIndices);
    MarkVertices = nullptr;
    MarkIndices = nullptr;
    MarkVertexCount = MarkIndexCount = 0;
}

// Empties the part but leaves the part itself allocated; the caller unlinks and deletes it.
void DMeshPart::Free()
{
    // Takes the first stage each time, since a deleted stage could no longer lead to its Next.
    while (DMeshStage* s = Stages.First) {
        Stages.Remove(s);
        s->ReleaseTextures();
        MemDelete(s);
    }
    FirstTransparent = nullptr;
    FreeMarks();
}

void DMeshPart::RemoveStage(DMeshStage* stage)
{
    // This has to come before Remove, which clears the stage's Next. Transparent stages stand
    // together at the end of the list, so the next one takes over the mark, or null when this was
    // the last.
    if (FirstTransparent == stage)
        FirstTransparent = stage->Next;
    Stages.Remove(stage);
    stage->ReleaseTextures();
    MemDelete(stage);
}

// The position is the first 12 bytes of each mark vertex. An index out of range gives the zero
// vector.
Vec3 DMeshPart::MarkPosition(int32_t i) const
{
    if (i < 0 || i >= MarkVertexCount)
        return Vec3{0, 0, 0};
    Vec3 p;
    std::memcpy(&p, MarkVertices + size_t(i) * msh::MarkVertexSize, 12);
    return p;
}

// ---- points ---------------------------------------------------------------------------------------

DMeshPoint* DMeshPoint::Load(DMeshObject* owner, const msh::Point& record)
{
    DMeshPoint* pt = MemNew<DMeshPoint>();
    pt->Object = owner;
    size_t letters = 0;
    // The leading letters become Type and the rest Text: "abc12" splits into "abc" and "12", and a
    // name that starts with a digit gets an empty Type. The cast is needed because isalpha is
    // undefined for negative char values.
    while (letters < record.Name.size() && std::isalpha(static_cast<unsigned char>(record.Name[letters])))
        ++letters;
    pt->Type = record.Name.substr(0, letters);
    pt->Text = record.Name.substr(letters);
    std::memcpy(pt->Params, record.Params, sizeof pt->Params);
    pt->PositionCount = static_cast<int32_t>(record.Positions.size());
    if (pt->PositionCount) {
        pt->Positions = static_cast<Vec3*>(MemAlloc(record.Positions.size() * sizeof(Vec3)));
        std::memcpy(pt->Positions, record.Positions.data(), record.Positions.size() * sizeof(Vec3));
    }
    owner->Points.Append(pt);
    return pt;
}

// ---- objects --------------------------------------------------------------------------------------

DMeshObject* DMeshObject::Load(DMesh* owner, const msh::Object* record)
{
    // The object joins the mesh's list at once, so when a part fails to load and null is returned,
    // it stays there with the parts loaded so far.
    DMeshObject* o = MemNew<DMeshObject>();
    o->DS = owner->DS;
    o->Mesh = owner;
    owner->Objects.Append(o);
    if (!record)
        return o;
    o->Id = record->Id;
    // A lower mesh quality drops the last one or two parts of each object, never the first.
    const int32_t detail = meshdev::MeshDetail(owner->DS);
    const int32_t partCount = static_cast<int32_t>(record->Parts.size());
    for (int32_t i = 0; i < partCount; ++i) {
        DMeshPart* p = DMeshPart::Load(o, &record->Parts[i]);
        if (!p)
            return nullptr;
        // With 4 parts and a detail value of 2, parts 2 and 3 are dropped; with a value of 0 none
        // are. The part is loaded before it is dropped, so a bad record fails the load at every
        // quality.
        if (i > 0 && i + detail >= partCount) {
            o->Parts.Remove(p);
            // The bytes come off before Free, which sets the mark counts to 0.
            owner->GeometryBytes -= p->MarkVertexCount * msh::MarkVertexSize + p->MarkIndexCount * 2;
            p->Free();
            MemDelete(p);
        }
    }
    // Faces decide for the whole shadow geometry: without them the vertices and edges of the
    // record are skipped too.
    if (!record->Faces.empty()) {
        o->ShadowVertexCount = static_cast<int32_t>(record->ShadowVertices.size());
        o->EdgeCount = static_cast<int32_t>(record->Edges.size());
        o->FaceCount = static_cast<int32_t>(record->Faces.size());
        o->ShadowVertices = static_cast<Vec3*>(MemAlloc(record->ShadowVertices.size() * sizeof(Vec3)));
        std::memcpy(o->ShadowVertices, record->ShadowVertices.data(), record->ShadowVertices.size() * sizeof(Vec3));
        o->Edges = static_cast<uint16_t(*)[2]>(MemAlloc(record->Edges.size() * sizeof(uint16_t[2])));
        for (size_t i = 0; i < record->Edges.size(); ++i) {
            o->Edges[i][0] = record->Edges[i].First;
            o->Edges[i][1] = record->Edges[i].Second;
        }
        o->Faces = static_cast<Face*>(MemAlloc(record->Faces.size() * sizeof(Face)));
        // Faces are copied field by field, so the file's record and Face need not share a layout.
        for (size_t i = 0; i < record->Faces.size(); ++i) {
            const msh::Face& f = record->Faces[i];
            std::memcpy(o->Faces[i].Edges, f.Edges, sizeof f.Edges);
            o->Faces[i].Reversed = f.Reversed;
            o->Faces[i].Normal = f.Normal;
        }
    }
    for (const msh::Point& pt : record->Points)
        DMeshPoint::Load(o, pt);
    return o;
}

// Frees what the object holds but not the object itself. Frames that point to it are not told, so
// they must not use it afterwards.
void DMeshObject::Free()
{
    while (DMeshPart* p = Parts.First) {
        Parts.Remove(p);
        p->Free();
        MemDelete(p);
    }
    while (DMeshPoint* pt = Points.First) {
        Points.Remove(pt);
        // The positions are a separate block and have to go before the point that holds their
        // address.
        MemFree(pt->Positions);
        MemDelete(pt);
    }
    MemFree(ShadowVertices);
    MemFree(Edges);
    MemFree(Faces);
    ShadowVertices = nullptr;
    Edges = nullptr;
    Faces = nullptr;
    ShadowVertexCount = EdgeCount = FaceCount = 0;
}

// ---- frames ---------------------------------------------------------------------------------------

DMeshFrame* DMeshFrame::Load(DMesh* owner, const msh::Frame* record, const DMeshFrameLookup* lookup)
{
    // Without a record the frame has no parent, object or tracks, and all its matrices are
    // identity.
    if (!record) {
        DMeshFrame* f = MemNew<DMeshFrame>();
        f->Mesh = owner;
        f->PivotMatrix = f->RestRotation = f->LocalMatrix = f->WorldMatrix = MatrixIdentity();
        owner->Frames.Append(f);
        return f;
    }
    DMeshFrame* parent = nullptr;
    // Id 0 means no parent. Any other id must belong to a frame loaded earlier, found in the
    // lookup or, without one, by a scan of the mesh's list that stops at the first match. An
    // unknown id fails the load before anything is allocated.
    if (record->ParentId != 0) {
        if (lookup) {
            auto it = lookup->Frames.find(record->ParentId);
            if (it != lookup->Frames.end())
                parent = it->second;
        } else {
            for (DMeshFrame* f = owner->Frames.First; f && !parent; f = f->Next)
                if (f->Id == record->ParentId)
                    parent = f;
        }
        if (!parent)
            return nullptr;
    }
    DMeshObject* object = nullptr;
    // Objects follow the same rule: 0 means none and an unknown id fails the load, so objects have
    // to be loaded before frames.
    if (record->ObjectId != 0) {
        if (lookup) {
            auto it = lookup->Objects.find(record->ObjectId);
            if (it != lookup->Objects.end())
                object = it->second;
        } else {
            for (DMeshObject* o = owner->Objects.First; o && !object; o = o->Next)
                if (o->Id == record->ObjectId)
                    object = o;
        }
        if (!object)
            return nullptr;
    }
    DMeshFrame* f = MemNew<DMeshFrame>();
    f->Mesh = owner;
    f->Id = record->Id;
    f->Parent = parent;
    f->Object = object;
    // A longer name is cut to fit the field and still ends with a null character.
    std::snprintf(f->Name, sizeof f->Name, "%s", record->Name.c_str());
    std::memcpy(f->Extra1, record->Extra1, sizeof f->Extra1);
    std::memcpy(f->Extra2, record->Extra2, sizeof f->Extra2);
    // Moves the pivot to the origin, so that the scaling and rotation in GetMatrix act around it.
    f->PivotMatrix = MatrixTranslation(-record->Pivot.x, -record->Pivot.y, -record->Pivot.z);
    const Vec3& a = record->Angles;
    // The order and signs must match those GetMatrix uses for slots 3 to 5: angles (10, 20, 30)
    // are passed as (-20, 10, -30).
    MatrixFromPosAngles(f->RestRotation, Vec3{0, 0, 0}, Vec3{-a.y, a.x, -a.z});
    for (const msh::Track& t : record->Tracks) {
        // Slot is used directly as an index and must lie within Tracks. A second track for the
        // same slot replaces the first, which is freed before its pointer is overwritten.
        DMeshTrack*& slot = f->Tracks[t.Slot];
        if (slot) {
            slot->Free();
            MemDelete(slot);
        }
        slot = DMeshTrack::Load(t);
    }
    // This is the pose at time 0; the call also sets Scaled through its reference parameter. The
    // parent's WorldMatrix must already be complete, which holds because parents load first.
    f->LocalMatrix = GetMatrix(f, 0.0f, f->Scaled);
    f->WorldMatrix = parent ? f->LocalMatrix * parent->WorldMatrix : f->LocalMatrix;
    owner->Frames.Append(f);
    return f;
}

// Frees only the tracks; the object belongs to the mesh's own list and may be shared with other
// frames.
void DMeshFrame::Free()
{
    for (DMeshTrack*& t : Tracks) {
        if (t) {
            t->Free();
            MemDelete(t);
            t = nullptr;
        }
    }
}

// Slots 0 to 2 hold the position, 3 to 5 the angles and 6 to 8 the scale. The matrices apply from
// left to right: pivot, scale, animated rotation, rest rotation, translation. A missing slot reads
// as 0.
Matrix DMeshFrame::GetMatrix(const DMeshFrame* frame, float time, bool& scaled)
{
    auto value = [&](int slot) {
        const DMeshTrack* t = frame->Tracks[slot];
        return t ? t->Evaluate(time) : 0.0f;
    };
    scaled = false;
    // Slot 0 stands for the whole animation: without it even the pivot and the other tracks are
    // ignored.
    if (!frame->Tracks[0])
        return MatrixIdentity();
    Matrix m = frame->PivotMatrix;
    // Slot 6 switches scaling on, so 7 and 8 have to be present with it: a missing one would read
    // as 0 and flatten the frame along that axis. A scale of exactly 1 on all axes leaves scaled
    // false and saves the multiplication.
    if (frame->Tracks[6]) {
        Vec3 s{value(6), value(7), value(8)};
        scaled = s.x != 1.0f || s.y != 1.0f || s.z != 1.0f;
        if (scaled)
            m = m * MatrixScaling(s);
    }
    Matrix t = MatrixTranslation(value(0), value(1), value(2));
    Matrix r;
    MatrixFromPosAngles(r, Vec3{0, 0, 0}, Vec3{-value(4), value(3), -value(5)});
    return m * ((r * frame->RestRotation) * t);
}

// ---- tracks ---------------------------------------------------------------------------------------

DMeshTrack* DMeshTrack::Load(const msh::Track& record)
{
    DMeshTrack* t = MemNew<DMeshTrack>();
    t->Constant = record.Constant;
    // A track without keys keeps an empty envelope, and Evaluate then returns Constant at any
    // time.
    if (record.Keys.empty())
        return t;
    t->Envelope.PreBehaviour = record.PreBehaviour;
    t->Envelope.PostBehaviour = record.PostBehaviour;
    t->Envelope.Keys.reserve(record.Keys.size());
    for (const msh::Key& k : record.Keys) {
        EnvelopeKey key;
        key.Value = k.Value;
        key.Time = k.Time;
        key.Shape = k.Shape;
        key.Tension = k.Tension;
        key.Continuity = k.Continuity;
        key.Bias = k.Bias;
        std::memcpy(key.P, k.Params, sizeof key.P);
        t->Envelope.Keys.push_back(key);
    }
    return t;
}

// After this the track evaluates to its Constant.
void DMeshTrack::Free() { Envelope.Keys.clear(); }

float DMeshTrack::Evaluate(float time) const
{
    return Envelope.Keys.empty() ? Constant : KeyframeEnvelope::Evaluate(Envelope, time);
}
