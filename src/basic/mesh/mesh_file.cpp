// Reading and writing ".msh" files field by field, little-endian, with every count checked against the
// bytes at hand before anything is allocated for it.
#include "basic/mesh/mesh_file.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "basic/core/little_endian.h"

namespace msh {

// The result 0 stands for an unknown code, which CheckStage turns into an error. In a mesh without
// index data the same number tells how many consecutive vertices a primitive takes.
int IndicesPerPrimitive(uint8_t filePrimitive)
{
    switch (filePrimitive) {
    case FilePointList: return 1;
    case FileLineList: return 2;
    case FileTriangleList: return 3;
    default: return 0;
    }
}

namespace {

// A cursor over the received bytes. Every read checks the remaining size; after the first short read
// the reader stays failed and returns zeros.
class ByteReader {
public:
    // The reader keeps the pointer and copies nothing, so the buffer must outlive it.
    ByteReader(const uint8_t* data, size_t size) : Data(data), Size(size) { }

    bool Ok() const { return Good; }
    // Pos moves only after a check against this value, so it cannot pass Size and the subtraction
    // cannot wrap.
    size_t Remaining() const { return Size - Pos; }
    // True when count records of recordSize bytes each are still there (no overflow possible: the
    // counts come from 16- or 32-bit fields).
    bool Has(uint64_t count, uint64_t recordSize) const { return Good && count * recordSize <= Remaining(); }

    // A read is all or nothing. On failure the output is zeroed, so the number readers below
    // decode zeros instead of uninitialised bytes, and the position stays where it was.
    bool Bytes(void* out, size_t n)
    {
        if (!Good || n > Remaining()) {
            Good = false;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, Data + Pos, n);
        Pos += n;
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (!Good || n > Remaining()) {
            Good = false;
            return false;
        }
        // The comparison above was made in 64 bits, so the value fits size_t by the time it is
        // narrowed.
        Pos += static_cast<size_t>(n);
        return true;
    }
    uint8_t U8()
    {
        uint8_t b[1];
        Bytes(b, 1);
        return b[0];
    }
    uint16_t U16()
    {
        uint8_t b[2];
        Bytes(b, 2);
        return LoadLe16(b);
    }
    uint32_t U32()
    {
        // The bytes are copied out first because the records mix in single-byte fields, which
        // leaves later numbers at unaligned offsets.
        uint8_t b[4];
        Bytes(b, 4);
        return LoadLe32(b);
    }
    // The bit pattern is taken as it is: NaN and infinity in the file reach the caller unchecked.
    float F32() { return std::bit_cast<float>(U32()); }
    Vec3 V3()
    {
        Vec3 v;
        // Separate statements fix the reading order. As arguments of one call the three reads
        // could be evaluated in another order and swap the axes.
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    Vec4 V4()
    {
        Vec4 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        v.w = F32();
        return v;
    }
    // A fixed-width name field: the characters up to the first zero, or the whole field when it holds
    // none. terminated tells which.
    std::string Name(size_t field, bool* terminated = nullptr)
    {
        std::string s;
        if (!Good || field > Remaining()) {
            Good = false;
            if (terminated)
                *terminated = false;
            return s;
        }
        const char* p = reinterpret_cast<const char*>(Data + Pos);
        size_t n = strnlen(p, field);
        s.assign(p, n);
        if (terminated)
            *terminated = n < field;
        // The cursor moves by the whole field, however short the name, so the next field starts in
        // the right place. Bytes after the first zero are dropped.
        Pos += field;
        return s;
    }

private:
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
    bool Good = true;
};

// The mirror of ByteReader, appending to a vector that the caller owns. It has no failed state and
// checks no limits, so Write must test sizes and name lengths before it calls in.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : Out(out) { }
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        Out.insert(Out.end(), b, b + n);
    }
    void U8(uint8_t v) { Out.push_back(v); }
    void U16(uint16_t v)
    {
        // The low byte goes first: 0x1234 is stored as 34 12.
        Out.push_back(static_cast<uint8_t>(v));
        Out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        // Shifts of 0, 8, 16 and 24 bits give the same file on any host: 0x11223344 becomes 44 33
        // 22 11.
        for (int i = 0; i < 4; ++i)
            Out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }
    void V3(const Vec3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void V4(const Vec4& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
        F32(v.w);
    }
    // The name in a field of the given width, zero-padded (a name as long as the field has no zero).
    void Name(const std::string& s, size_t field)
    {
        // A longer name would be cut here without notice, which is why Write refuses such names
        // beforehand.
        size_t n = s.size() < field ? s.size() : field;
        Out.insert(Out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        Out.insert(Out.end(), field - n, 0);
    }

private:
    std::vector<uint8_t>& Out;
};

// The attribute lets the compiler check the arguments against the format string, which a variadic
// function otherwise cannot offer.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // vsnprintf cuts a message at 255 characters and still ends it with a zero, so a long name
    // inside it does no harm.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Takes 14 floats, 56 bytes, in the order in which Write stores them. A change to one side needs
// the same change on the other, and in VertexSize, by which Read checks the whole array
// beforehand.
Vertex ReadVertex(ByteReader& r)
{
    Vertex v;
    v.Position = r.V3();
    v.Normal = r.V3();
    v.U = r.F32();
    v.V = r.F32();
    v.Tangent = r.V3();
    v.Binormal = r.V3();
    return v;
}

// Takes 17 floats, 68 bytes: four vectors and the power. They open each stage record, so StageSize
// depends on them.
Material ReadMaterial(ByteReader& r)
{
    Material m;
    m.Diffuse = r.V4();
    m.Ambient = r.V4();
    m.Specular = r.V4();
    m.Emissive = r.V4();
    m.Power = r.F32();
    return m;
}

// Checks a stage's ranges against the vertex and index data: the vertex range, the index range of its
// primitives and every index in it. The mesh draws from these ranges and the tangent pass writes
// through them, so nothing outside the arrays may be named.
bool CheckStage(const Stage& s, const File& f, std::string& error)
{
    const uint64_t vertexCount = f.Vertices.size();
    const uint64_t indexCount = f.Indices.size();
    int per = IndicesPerPrimitive(s.Primitive);
    if (per == 0) {
        error = Format("stage primitive code %u is not 0, 1 or 2", s.Primitive);
        return false;
    }
    // The sum is made in 64 bits. In 32 bits, 4294967295 + 2 would wrap to 1 and pass.
    if (uint64_t{s.FirstVertex} + s.VertexCount > vertexCount) {
        error = Format("stage vertices %u+%u run past the %llu vertices", s.FirstVertex, s.VertexCount,
                       static_cast<unsigned long long>(vertexCount));
        return false;
    }
    // The number of entries the primitives consume: 4 triangles use 12.
    const uint64_t used = uint64_t{s.PrimitiveCount} * per;
    // With index data the entries are counted from StartIndex. Without it the primitives take
    // vertices in sequence from FirstVertex and StartIndex is not looked at: first vertex 10 with
    // 4 triangles needs at least 22 vertices.
    if (indexCount != 0) {
        if (uint64_t{s.StartIndex} + used > indexCount) {
            error = Format("stage indices %u+%llu run past the %llu indices", s.StartIndex,
                           static_cast<unsigned long long>(used), static_cast<unsigned long long>(indexCount));
            return false;
        }
        for (uint64_t i = s.StartIndex; i < s.StartIndex + used; ++i) {
            // The index is compared with the whole vertex array, not with the stage's own vertex
            // range.
            if (f.Indices[i] >= vertexCount) {
                error = Format("index %u at %llu names no vertex", f.Indices[i], static_cast<unsigned long long>(i));
                return false;
            }
        }
    } else if (uint64_t{s.FirstVertex} + used > vertexCount) {
        error = Format("stage primitives from vertex %u run past the %llu vertices", s.FirstVertex,
                       static_cast<unsigned long long>(vertexCount));
        return false;
    }
    return true;
}

// The vertices and indices of f must be loaded already, because CheckStage measures the stage
// against them.
bool ReadStage(ByteReader& r, const File& f, Stage& s, std::string& error)
{
    if (!r.Has(1, StageSize)) {
        error = "file ends inside a stage";
        return false;
    }
    s.Mat = ReadMaterial(r);
    s.Reflectivity = r.F32();
    bool terminated = false;
    s.Texture = r.Name(TextureNameField, &terminated);
    // A texture name must leave room for its closing zero. Point, frame and sequence names are
    // read without this test and may fill their whole field.
    if (!terminated) {
        error = "stage texture name runs past its field";
        return false;
    }
    s.AddressU = r.U8();
    s.AddressV = r.U8();
    s.Booster = r.U8();
    s.Blend = r.U8();
    s.Primitive = r.U8();
    s.FirstVertex = r.U32();
    s.VertexCount = r.U32();
    s.StartIndex = r.U32();
    s.PrimitiveCount = r.U32();
    return CheckStage(s, f, error);
}

bool ReadPart(ByteReader& r, const File& f, Part& p, std::string& error)
{
    if (!r.Has(1, PartHeaderSize)) {
        error = "file ends inside a part";
        return false;
    }
    p.Threshold = r.F32();
    // All three counts stand in the part's header, while the data follows later in the order
    // stages, mark vertices, mark indices.
    uint16_t stageCount = r.U16();
    uint32_t markVertexCount = r.U32();
    uint32_t markIndexCount = r.U32();
    if (!r.Has(stageCount, StageSize)) {
        error = "file ends inside the stages";
        return false;
    }
    p.Stages.resize(stageCount);
    for (Stage& s : p.Stages)
        if (!ReadStage(r, f, s, error))
            return false;
    if (!r.Has(markVertexCount, MarkVertexSize)) {
        error = "mark vertex count runs past the file";
        return false;
    }
    p.MarkVertices.resize(markVertexCount);
    for (MarkVertex& v : p.MarkVertices) {
        v.Position = r.V3();
        v.Diffuse = r.U32();
        v.Specular = r.U32();
        v.U = r.F32();
        v.V = r.F32();
    }
    if (!r.Has(markIndexCount, 2)) {
        error = "mark index count runs past the file";
        return false;
    }
    p.MarkIndices.resize(markIndexCount);
    for (uint16_t& i : p.MarkIndices) {
        i = r.U16();
        // Mark indices count from the start of this part's own mark vertices, not of the mesh's
        // vertices. In a part without mark vertices no index can pass.
        if (i >= markVertexCount) {
            error = "mark index names no mark vertex";
            return false;
        }
    }
    return true;
}

// Reads the header with its six counts, then the parts, the shadow data and the points. Parts and
// points vary in length, so for them the count checks here are a lower bound and each record is
// checked again as it is reached.
bool ReadObject(ByteReader& r, const File& f, Object& o, bool keepShadows, std::string& error)
{
    if (!r.Has(1, ObjectHeaderSize)) {
        error = "file ends inside an object header";
        return false;
    }
    o.Id = r.U16();
    uint16_t partCount = r.U16();
    uint16_t shadowVertexCount = r.U16();
    uint16_t edgeCount = r.U16();
    uint16_t faceCount = r.U16();
    uint16_t pointCount = r.U16();
    // Each part is a level of detail, and Write likewise refuses an object without one.
    if (partCount == 0) {
        error = Format("object %u has no level of detail", o.Id);
        return false;
    }
    if (!r.Has(partCount, PartHeaderSize)) {
        error = "part count runs past the file";
        return false;
    }
    o.Parts.resize(partCount);
    for (Part& p : o.Parts)
        if (!ReadPart(r, f, p, error))
            return false;
    // The face count decides whether shadow data follows at all. When it is 0, no shadow bytes are
    // expected, whatever the vertex and edge counts say.
    if (faceCount != 0) {
        // The three arrays lie back to back, so one check covers them and the loops below need
        // none of their own.
        uint64_t bytes = uint64_t{shadowVertexCount} * ShadowVertexSize + uint64_t{edgeCount} * EdgeSize +
                         uint64_t{faceCount} * FaceSize;
        if (!r.Has(1, bytes)) {
            error = "shadow data runs past the file";
            return false;
        }
        // Skipping must consume exactly the bytes that reading would, or the points would be read
        // from the wrong place. The edge and vertex numbers in skipped data are not checked.
        if (!keepShadows) {
            r.Skip(bytes);
        } else {
            o.ShadowVertices.resize(shadowVertexCount);
            for (Vec3& v : o.ShadowVertices)
                v = r.V3();
            o.Edges.resize(edgeCount);
            for (Edge& e : o.Edges) {
                e.First = r.U16();
                e.Second = r.U16();
                if (e.First >= shadowVertexCount || e.Second >= shadowVertexCount) {
                    error = "shadow edge names no shadow vertex";
                    return false;
                }
            }
            o.Faces.resize(faceCount);
            for (Face& fc : o.Faces) {
                for (uint16_t& e : fc.Edges) {
                    e = r.U16();
                    // Faces refer to edges and edges to shadow vertices, so each level is checked
                    // against the count of the one before it.
                    if (e >= edgeCount) {
                        error = "shadow face names no edge";
                        return false;
                    }
                }
                fc.Reversed = r.U8();
                fc.Normal = r.V3();
            }
        }
    }
    if (!r.Has(pointCount, PointSize)) {
        error = "file ends inside the points";
        return false;
    }
    o.Points.resize(pointCount);
    for (Point& pt : o.Points) {
        // The positions of the points before this one have used up bytes, so the check made before
        // the loop no longer covers it.
        if (!r.Has(1, PointSize)) {
            error = "file ends inside a point";
            return false;
        }
        pt.Name = r.Name(PointNameField);
        for (float& v : pt.Params)
            v = r.F32();
        uint32_t positionCount = r.U32();
        // The 12 is the size of one position, three floats.
        if (!r.Has(positionCount, 12)) {
            error = "point position count runs past the file";
            return false;
        }
        pt.Positions.resize(positionCount);
        for (Vec3& v : pt.Positions)
            v = r.V3();
    }
    // Single reads above are not tested one by one. A failed reader stays failed, so this one test
    // covers them all.
    return r.Ok();
}

// The ids met so far, so that each frame resolves its parent and object in constant time.
struct KnownIds {
    // Grows as Read accepts frames, whereas Objects is filled completely before the first frame.
    std::unordered_set<uint32_t> Frames;
    std::unordered_set<uint16_t> Objects;
};

// Looks ids up in known but adds none. Read inserts the frame's id after this returns true, so a
// frame that names itself as parent is refused.
bool ReadFrame(ByteReader& r, KnownIds& known, Frame& fr, std::string& error)
{
    if (!r.Has(1, FrameSize)) {
        error = "file ends inside a frame";
        return false;
    }
    fr.Id = r.U32();
    fr.ParentId = r.U32();
    fr.Name = r.Name(FrameNameField);
    fr.ObjectId = r.U16();
    fr.Pivot = r.V3();
    fr.Angles = r.V3();
    r.Bytes(fr.Extra1, FrameExtraSize);
    r.Bytes(fr.Extra2, FrameExtraSize);
    uint8_t trackCount = r.U8();
    // A parent must be a frame read before this one, which also rules out cycles.
    if (fr.ParentId != 0) {
        if (!known.Frames.count(fr.ParentId)) {
            error = Format("frame '%s' names parent %u, which is no earlier frame", fr.Name.c_str(), fr.ParentId);
            return false;
        }
    }
    // An object id of 0 means the frame carries no object, as a parent id of 0 means it has no
    // parent.
    if (fr.ObjectId != 0) {
        if (!known.Objects.count(fr.ObjectId)) {
            error = Format("frame '%s' names object %u, which does not exist", fr.Name.c_str(), fr.ObjectId);
            return false;
        }
    }
    // The count is a single byte, so at most 255 tracks are allocated before their headers are
    // checked in the loop.
    fr.Tracks.resize(trackCount);
    for (Track& t : fr.Tracks) {
        if (!r.Has(1, TrackHeaderSize)) {
            error = "file ends inside a track";
            return false;
        }
        t.Slot = r.U8();
        t.Constant = r.F32();
        uint16_t keyCount = r.U16();
        t.PreBehaviour = r.U8();
        t.PostBehaviour = r.U8();
        // The slot is limited, the number of tracks is not: two tracks with the same slot are both
        // kept.
        if (t.Slot >= MaxTracks) {
            error = Format("track slot %u is not below %d", t.Slot, MaxTracks);
            return false;
        }
        if (!r.Has(keyCount, KeySize)) {
            error = "key count runs past the file";
            return false;
        }
        t.Keys.resize(keyCount);
        for (Key& k : t.Keys) {
            k.Value = r.F32();
            k.Time = r.F32();
            k.Shape = r.U8();
            k.Tension = r.F32();
            k.Continuity = r.F32();
            k.Bias = r.F32();
            for (float& p : k.Params)
                p = r.F32();
        }
    }
    return r.Ok();
}

}  // namespace

// Reads in file order: header, vertices, indices, objects, frames, sequences. The order matters,
// since stages are checked against the vertices and indices and frames against the objects. After
// false, f holds whatever was read up to that point and must not be used. Bytes after the last
// sequence are ignored.
bool Read(const uint8_t* data, size_t size, File& f, std::string& error, bool keepShadows)
{
    f = File{};
    ByteReader r(data, size);
    unsigned char magic[12];
    // A buffer shorter than 12 bytes ends up with this message too.
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, Magic, sizeof magic) != 0) {
        error = "not a mesh file (wrong magic)";
        return false;
    }
    // HeaderSize includes the 12 bytes of magic that were just consumed.
    if (!r.Has(1, HeaderSize - 12)) {
        error = "file ends inside the header";
        return false;
    }
    f.HeaderWord = r.U32();
    uint32_t vertexCount = r.U32();
    uint32_t indexCount = r.U32();
    uint16_t objectCount = r.U16();
    uint16_t frameCount = r.U16();
    uint8_t sequenceCount = r.U8();
    if (sequenceCount > MaxSequences) {
        error = Format("%u sequences, at most %d allowed", sequenceCount, MaxSequences);
        return false;
    }
    if (!r.Has(vertexCount, VertexSize)) {
        error = Format("%u vertices run past the file", vertexCount);
        return false;
    }
    f.Vertices.resize(vertexCount);
    for (Vertex& v : f.Vertices)
        v = ReadVertex(r);
    if (!r.Has(indexCount, 2)) {
        error = Format("%u indices run past the file", indexCount);
        return false;
    }
    f.Indices.resize(indexCount);
    for (uint16_t& i : f.Indices)
        i = r.U16();
    // An object takes at least its header, so this stops an impossible count before the reserve.
    // ReadObject checks the rest.
    if (!r.Has(objectCount, ObjectHeaderSize)) {
        error = "object count runs past the file";
        return false;
    }
    f.Objects.reserve(objectCount);
    for (uint16_t i = 0; i < objectCount; ++i) {
        f.Objects.emplace_back();
        if (!ReadObject(r, f, f.Objects.back(), keepShadows, error))
            return false;
    }
    if (!r.Has(frameCount, FrameSize)) {
        error = "frame count runs past the file";
        return false;
    }
    // The objects are complete by now, so a frame may name any of them, wherever it stands in the
    // file.
    KnownIds known;
    for (const Object& o : f.Objects)
        known.Objects.insert(o.Id);
    f.Frames.reserve(frameCount);
    for (uint16_t i = 0; i < frameCount; ++i) {
        f.Frames.emplace_back();
        if (!ReadFrame(r, known, f.Frames.back(), error))
            return false;
        // Inserted only now, so that the parent lookup in ReadFrame sees the earlier frames alone.
        known.Frames.insert(f.Frames.back().Id);
    }
    if (!r.Has(sequenceCount, SequenceSize)) {
        error = "file ends inside the sequences";
        return false;
    }
    f.Sequences.resize(sequenceCount);
    for (Sequence& s : f.Sequences) {
        s.Name = r.Name(SequenceNameField);
        s.Start = r.F32();
        s.End = r.F32();
    }
    if (!r.Ok()) {
        error = "file ends early";
        return false;
    }
    return true;
}

// Stores the fields in the order in which Read takes them, refusing what the format cannot hold,
// and finally reads the result back. When it returns false, out may hold part of a file and must
// not be used.
bool Write(const File& f, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    // The counts are narrowed when stored, so they are tested first: 65536 objects would be
    // written as 0.
    if (f.Vertices.size() > UINT32_MAX || f.Indices.size() > UINT32_MAX || f.Objects.size() > UINT16_MAX ||
        f.Frames.size() > UINT16_MAX || f.Sequences.size() > MaxSequences) {
        error = "too many vertices, indices, objects, frames or sequences";
        return false;
    }
    ByteWriter w(out);
    w.Bytes(Magic, sizeof Magic);
    w.U32(f.HeaderWord);
    w.U32(static_cast<uint32_t>(f.Vertices.size()));
    w.U32(static_cast<uint32_t>(f.Indices.size()));
    w.U16(static_cast<uint16_t>(f.Objects.size()));
    w.U16(static_cast<uint16_t>(f.Frames.size()));
    w.U8(static_cast<uint8_t>(f.Sequences.size()));
    for (const Vertex& v : f.Vertices) {
        w.V3(v.Position);
        w.V3(v.Normal);
        w.F32(v.U);
        w.F32(v.V);
        w.V3(v.Tangent);
        w.V3(v.Binormal);
    }
    for (uint16_t i : f.Indices)
        w.U16(i);
    for (const Object& o : f.Objects) {
        if (o.Parts.empty() || o.Parts.size() > UINT16_MAX || o.Points.size() > UINT16_MAX ||
            o.ShadowVertices.size() > UINT16_MAX || o.Edges.size() > UINT16_MAX || o.Faces.size() > UINT16_MAX) {
            error = Format("object %u: no parts, or too many parts, points or shadow records", o.Id);
            return false;
        }
        // Without faces the reader expects no shadow data, so loose shadow vertices and edges are
        // counted as 0 and left out. A mesh that was read with keepShadows false has no faces and
        // is therefore written without shadows.
        const bool shadows = !o.Faces.empty();
        w.U16(o.Id);
        w.U16(static_cast<uint16_t>(o.Parts.size()));
        w.U16(shadows ? static_cast<uint16_t>(o.ShadowVertices.size()) : 0);
        w.U16(shadows ? static_cast<uint16_t>(o.Edges.size()) : 0);
        w.U16(static_cast<uint16_t>(o.Faces.size()));
        w.U16(static_cast<uint16_t>(o.Points.size()));
        for (const Part& p : o.Parts) {
            if (p.Stages.size() > UINT16_MAX) {
                error = "too many stages in a part";
                return false;
            }
            w.F32(p.Threshold);
            w.U16(static_cast<uint16_t>(p.Stages.size()));
            w.U32(static_cast<uint32_t>(p.MarkVertices.size()));
            w.U32(static_cast<uint32_t>(p.MarkIndices.size()));
            for (const Stage& s : p.Stages) {
                // Equal length is refused as well, because ReadStage insists on a closing zero: a
                // field of n bytes takes at most n - 1 characters.
                if (s.Texture.size() >= TextureNameField) {
                    error = "texture name longer than its field";
                    return false;
                }
                // The reader's own check, applied here so that a bad range is reported before the
                // stage is written.
                if (!CheckStage(s, f, error))
                    return false;
                w.V4(s.Mat.Diffuse);
                w.V4(s.Mat.Ambient);
                w.V4(s.Mat.Specular);
                w.V4(s.Mat.Emissive);
                w.F32(s.Mat.Power);
                w.F32(s.Reflectivity);
                w.Name(s.Texture, TextureNameField);
                w.U8(s.AddressU);
                w.U8(s.AddressV);
                w.U8(s.Booster);
                w.U8(s.Blend);
                w.U8(s.Primitive);
                w.U32(s.FirstVertex);
                w.U32(s.VertexCount);
                w.U32(s.StartIndex);
                w.U32(s.PrimitiveCount);
            }
            for (const MarkVertex& v : p.MarkVertices) {
                w.V3(v.Position);
                w.U32(v.Diffuse);
                w.U32(v.Specular);
                w.F32(v.U);
                w.F32(v.V);
            }
            for (uint16_t i : p.MarkIndices) {
                if (i >= p.MarkVertices.size()) {
                    error = "mark index names no mark vertex";
                    return false;
                }
                w.U16(i);
            }
        }
        if (shadows) {
            for (const Vec3& v : o.ShadowVertices)
                w.V3(v);
            for (const Edge& e : o.Edges) {
                if (e.First >= o.ShadowVertices.size() || e.Second >= o.ShadowVertices.size()) {
                    error = "shadow edge names no shadow vertex";
                    return false;
                }
                w.U16(e.First);
                w.U16(e.Second);
            }
            for (const Face& fc : o.Faces) {
                for (uint16_t e : fc.Edges) {
                    if (e >= o.Edges.size()) {
                        error = "shadow face names no edge";
                        return false;
                    }
                    w.U16(e);
                }
                w.U8(fc.Reversed);
                w.V3(fc.Normal);
            }
        }
        for (const Point& pt : o.Points) {
            // Unlike a texture name, this one may fill its field exactly. The reader then takes
            // the whole field.
            if (pt.Name.size() > PointNameField) {
                error = "point name longer than its field";
                return false;
            }
            w.Name(pt.Name, PointNameField);
            for (float v : pt.Params)
                w.F32(v);
            w.U32(static_cast<uint32_t>(pt.Positions.size()));
            for (const Vec3& v : pt.Positions)
                w.V3(v);
        }
    }
    // Frames are stored in the order of the vector, and nothing here sorts them. A parent has to
    // stand before its children, which the read-back at the end verifies.
    for (size_t i = 0; i < f.Frames.size(); ++i) {
        const Frame& fr = f.Frames[i];
        // The track count is stored in one byte, hence the limit of 255.
        if (fr.Name.size() > FrameNameField || fr.Tracks.size() > UINT8_MAX) {
            error = "frame name longer than its field, or too many tracks";
            return false;
        }
        w.U32(fr.Id);
        w.U32(fr.ParentId);
        w.Name(fr.Name, FrameNameField);
        w.U16(fr.ObjectId);
        w.V3(fr.Pivot);
        w.V3(fr.Angles);
        // Both extra blocks are copied byte for byte, just as ReadFrame took them, so they survive
        // a round trip unchanged.
        w.Bytes(fr.Extra1, FrameExtraSize);
        w.Bytes(fr.Extra2, FrameExtraSize);
        w.U8(static_cast<uint8_t>(fr.Tracks.size()));
        for (const Track& t : fr.Tracks) {
            // The slot limit matches the reader's, and the key count has to fit its 16-bit field.
            if (t.Slot >= MaxTracks || t.Keys.size() > UINT16_MAX) {
                error = "track slot out of range, or too many keys";
                return false;
            }
            w.U8(t.Slot);
            w.F32(t.Constant);
            w.U16(static_cast<uint16_t>(t.Keys.size()));
            w.U8(t.PreBehaviour);
            w.U8(t.PostBehaviour);
            for (const Key& k : t.Keys) {
                w.F32(k.Value);
                w.F32(k.Time);
                w.U8(k.Shape);
                w.F32(k.Tension);
                w.F32(k.Continuity);
                w.F32(k.Bias);
                for (float p : k.Params)
                    w.F32(p);
            }
        }
    }
    for (const Sequence& s : f.Sequences) {
        if (s.Name.size() > SequenceNameField) {
            error = "sequence name longer than its field";
            return false;
        }
        w.Name(s.Name, SequenceNameField);
        w.F32(s.Start);
        w.F32(s.End);
    }
    // Parents and objects must resolve as the reader resolves them.
    File back;
    // This parses the whole output into a second mesh, so both are in memory for a moment.
    // Clearing out on failure keeps a file that Read refuses from reaching the caller.
    if (!Read(out.data(), out.size(), back, error)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace msh
