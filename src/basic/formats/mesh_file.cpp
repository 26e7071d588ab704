// Reading and writing ".msh" files field by field, little-endian, with every count checked against the
// bytes at hand before anything is allocated for it.
#include "basic/formats/mesh_file.h"

#include <cstring>
#include <unordered_set>

#include "basic/core/byte_reader.h"
#include "basic/core/byte_writer.h"
#include "basic/core/read_failure.h"

namespace msh {

// Turns the bytes of a mesh file into a File and back. Read takes the header, then vertices and
// indices, then objects with their parts and stages, then frames, then sequences. The order
// matters, because each stage is checked against the vertex and index arrays already filled, and
// each frame against the object ids and the frames before it. Write puts out the same fields in
// the same order, applies the same stage check and ends by passing its own output through Read. A
// failure at any depth stops the work, and its false result is handed up to the caller.
int IndicesPerPrimitive(uint8_t filePrimitive)
{
    switch (filePrimitive) {
    case FilePointList: return 1;
    case FileLineList: return 2;
    case FileTriangleList: return 3;
    // 0 marks an unknown code. CheckStage tests for it before multiplying, since a product of 0
    // would make the stage appear to use no indices and pass the range checks.
    default: return 0;
    }
}

namespace {

// Takes 12 bytes, each component in its own statement, because every read moves the reader on and
// x, y, z must come in stored order. There is no length check here, so callers test the enclosing
// record or count first.
Vec3 ReadV3(ByteReader& r)
{
    Vec3 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}

// Takes 16 bytes under the same precondition as ReadV3: the caller has already made sure they are
// there.
Vec4 ReadV4(ByteReader& r)
{
    Vec4 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    v.w = r.F32();
    return v;
}

// Mirror of ReadV3. The component order of the two must change together or not at all.
void WriteV3(ByteWriter& w, const Vec3& v)
{
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}

void WriteV4(ByteWriter& w, const Vec4& v)
{
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
    w.F32(v.w);
}

// Reads 14 floats, 56 bytes, in the order in which Write puts them out. Read checks the space for
// the whole vertex array once, so nothing is tested per vertex.
Vertex ReadVertex(ByteReader& r)
{
    Vertex v;
    v.Position = ReadV3(r);
    v.Normal = ReadV3(r);
    v.U = r.F32();
    v.V = r.F32();
    v.Tangent = ReadV3(r);
    v.Binormal = ReadV3(r);
    return v;
}

// Four colours of four floats and the power, 17 floats or 68 bytes, all covered by the check of
// StageSize in ReadStage.
Material ReadMaterial(ByteReader& r)
{
    Material m;
    m.Diffuse = ReadV4(r);
    m.Ambient = ReadV4(r);
    m.Specular = ReadV4(r);
    m.Emissive = ReadV4(r);
    m.Power = r.F32();
    return m;
}

// Checks a stage's ranges against the vertex and index data: the vertex range, the index range of its
// primitives and every index in it. The mesh draws from these ranges and the tangent pass writes
// through them, so nothing outside the arrays may be named.
bool CheckStage(const Stage& s, const File& f, std::string* error)
{
    // Both sizes are final by now: Read fills these arrays before the first object, and Write gets
    // a finished File. They are held in 64 bits so that the sums below are too.
    const uint64_t vertexCount = f.Vertices.size();
    const uint64_t indexCount = f.Indices.size();
    int per = IndicesPerPrimitive(s.Primitive);
    if (per == 0)
        return ReadFailure(error, "stage primitive code %u is not 0, 1 or 2", s.Primitive);
    // The sum is widened before adding. In 32 bits, a first vertex of 4294967295 and a count of 2
    // would wrap to 1 and pass. A range ending exactly at the array's end is allowed: 10+5 fits 15
    // vertices.
    if (uint64_t{s.FirstVertex} + s.VertexCount > vertexCount)
        return ReadFailure(error, "stage vertices %u+%u run past the %llu vertices", s.FirstVertex, s.VertexCount,
                           static_cast<unsigned long long>(vertexCount));
    // Indices used by the primitives: 4 triangles give 12, so with a StartIndex of 6 the file
    // needs at least 18 indices. The product of a 32-bit count and at most 3 cannot overflow 64
    // bits.
    const uint64_t used = uint64_t{s.PrimitiveCount} * per;
    if (indexCount != 0) {
        // This must come before the loop, which reads f.Indices[i] without a bounds check of its
        // own.
        if (uint64_t{s.StartIndex} + used > indexCount)
            return ReadFailure(error, "stage indices %u+%llu run past the %llu indices", s.StartIndex,
                               static_cast<unsigned long long>(used), static_cast<unsigned long long>(indexCount));
        for (uint64_t i = s.StartIndex; i < s.StartIndex + used; ++i) {
            if (f.Indices[i] >= vertexCount)
                return ReadFailure(error, "index %u at %llu names no vertex", f.Indices[i],
                                   static_cast<unsigned long long>(i));
        }
    } else if (uint64_t{s.FirstVertex} + used > vertexCount) {
        // With no indices in the file, the primitives take consecutive vertices from FirstVertex,
        // and StartIndex is not looked at. 5 lines from vertex 4 use 10 vertices and need at least
        // 14.
        return ReadFailure(error, "stage primitives from vertex %u run past the %llu vertices", s.FirstVertex,
                           static_cast<unsigned long long>(vertexCount));
    }
    return true;
}

// Fills s from one fixed-size record, then lets CheckStage judge the ranges. It needs f's vertices
// and indices to be loaded already.
bool ReadStage(ByteReader& r, const File& f, Stage& s, std::string* error)
{
    // One test covers the whole record, so the field reads below need none of their own.
    if (!r.Has(1, StageSize))
        return ReadFailure(error, "file ends inside a stage");
    s.Mat = ReadMaterial(r);
    s.Reflectivity = r.F32();
    bool terminated = false;
    // The texture name has to end within its field, so its longest form is one character shorter
    // than TextureNameField. Write refuses longer ones by the same rule.
    s.Texture = r.Name(TextureNameField, &terminated);
    if (!terminated)
        return ReadFailure(error, "stage texture name runs past its field");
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

// Reads the part header with its three counts, then the stages, the mark vertices and the mark
// indices. Each count is tested against the remaining bytes just before its array is sized, so a
// false count cannot cause a huge allocation.
bool ReadPart(ByteReader& r, const File& f, Part& p, std::string* error)
{
    if (!r.Has(1, PartHeaderSize))
        return ReadFailure(error, "file ends inside a part");
    p.Threshold = r.F32();
    uint16_t stageCount = r.U16();
    uint32_t markVertexCount = r.U32();
    uint32_t markIndexCount = r.U32();
    if (!r.Has(stageCount, StageSize))
        return ReadFailure(error, "file ends inside the stages");
    p.Stages.resize(stageCount);
    for (Stage& s : p.Stages)
        if (!ReadStage(r, f, s, error))
            return false;
    if (!r.Has(markVertexCount, MarkVertexSize))
        return ReadFailure(error, "mark vertex count runs past the file");
    p.MarkVertices.resize(markVertexCount);
    for (MarkVertex& v : p.MarkVertices) {
        v.Position = ReadV3(r);
        v.Diffuse = r.U32();
        v.Specular = r.U32();
        v.U = r.F32();
        v.V = r.F32();
    }
    if (!r.Has(markIndexCount, 2))
        return ReadFailure(error, "mark index count runs past the file");
    p.MarkIndices.resize(markIndexCount);
    for (uint16_t& i : p.MarkIndices) {
        i = r.U16();
        // Mark indices count within this part's own mark vertices, not the file's vertex array.
        // With 4 mark vertices, 0 to 3 pass and 4 fails; with none, every index fails.
        if (i >= markVertexCount)
            return ReadFailure(error, "mark index names no mark vertex");
    }
    return true;
}

// Reads the header, the parts, the optional shadow block and the points. f is passed on only for
// the stage checks. With keepShadows false, the shadow arrays stay empty but the reader still
// moves past their bytes.
bool ReadObject(ByteReader& r, const File& f, Object& o, bool keepShadows, std::string* error)
{
    if (!r.Has(1, ObjectHeaderSize))
        return ReadFailure(error, "file ends inside an object header");
    o.Id = r.U16();
    uint16_t partCount = r.U16();
    uint16_t shadowVertexCount = r.U16();
    uint16_t edgeCount = r.U16();
    uint16_t faceCount = r.U16();
    uint16_t pointCount = r.U16();
    // An object needs at least one part; Write refuses an empty list too.
    if (partCount == 0)
        return ReadFailure(error, "object %u has no level of detail", o.Id);
    // A lower bound only: each part takes at least its header. It limits the resize below, while
    // ReadPart checks what each part really holds.
    if (!r.Has(partCount, PartHeaderSize))
        return ReadFailure(error, "part count runs past the file");
    o.Parts.resize(partCount);
    for (Part& p : o.Parts)
        if (!ReadPart(r, f, p, error))
            return false;
    // The face count decides whether a shadow block is present. With 0 faces no shadow bytes
    // follow, whatever the shadow vertex and edge counts say.
    if (faceCount != 0) {
        // The exact size of the block, which serves both the single check before the loops and the
        // skip. A wrong record size here would put every later read out of step.
        uint64_t bytes = uint64_t{shadowVertexCount} * ShadowVertexSize + uint64_t{edgeCount} * EdgeSize +
                         uint64_t{faceCount} * FaceSize;
        if (!r.Has(1, bytes))
            return ReadFailure(error, "shadow data runs past the file");
        if (!keepShadows) {
            // Skipped shadow data is checked for length only; its edge and face references are not
            // examined.
            r.Skip(bytes);
        } else {
            o.ShadowVertices.resize(shadowVertexCount);
            for (Vec3& v : o.ShadowVertices)
                v = ReadV3(r);
            o.Edges.resize(edgeCount);
            for (Edge& e : o.Edges) {
                e.First = r.U16();
                e.Second = r.U16();
                // Edges name shadow vertices and faces name edges, so edges are read first and
                // each reference is checked against the count it points into.
                if (e.First >= shadowVertexCount || e.Second >= shadowVertexCount)
                    return ReadFailure(error, "shadow edge names no shadow vertex");
            }
            o.Faces.resize(faceCount);
            for (Face& fc : o.Faces) {
                for (uint16_t& e : fc.Edges) {
                    e = r.U16();
                    if (e >= edgeCount)
                        return ReadFailure(error, "shadow face names no edge");
                }
                fc.Reversed = r.U8();
                fc.Normal = ReadV3(r);
            }
        }
    }
    // Again a lower bound, as each point may be followed by any number of positions.
    if (!r.Has(pointCount, PointSize))
        return ReadFailure(error, "file ends inside the points");
    o.Points.resize(pointCount);
    for (Point& pt : o.Points) {
        // Tested again for each point, because the positions of earlier points have used up bytes
        // that the check before the loop counted on.
        if (!r.Has(1, PointSize))
            return ReadFailure(error, "file ends inside a point");
        pt.Name = r.Name(PointNameField);
        for (float& v : pt.Params)
            v = r.F32();
        uint32_t positionCount = r.U32();
        // 12 bytes is one position, three floats.
        if (!r.Has(positionCount, 12))
            return ReadFailure(error, "point position count runs past the file");
        pt.Positions.resize(positionCount);
        for (Vec3& v : pt.Positions)
            v = ReadV3(r);
    }
    return r.Ok();
}

// The ids met so far, so that each frame resolves its parent and object in constant time.
struct KnownIds {
    // Read adds an id here only after its frame has been read, while Objects is complete before
    // the first frame. Repeated ids merge into one entry and raise no error.
    std::unordered_set<uint32_t> Frames;
    std::unordered_set<uint16_t> Objects;
};

// Reads one frame with its tracks and keys and resolves its references by id, not by array
// position. It only looks ids up in known; adding the new frame is left to Read.
bool ReadFrame(ByteReader& r, KnownIds& known, Frame& fr, std::string* error)
{
    if (!r.Has(1, FrameSize))
        return ReadFailure(error, "file ends inside a frame");
    fr.Id = r.U32();
    fr.ParentId = r.U32();
    fr.Name = r.Name(FrameNameField);
    fr.ObjectId = r.U16();
    fr.Pivot = ReadV3(r);
    fr.Angles = ReadV3(r);
    r.Bytes(fr.Extra1, FrameExtraSize);
    r.Bytes(fr.Extra2, FrameExtraSize);
    uint8_t trackCount = r.U8();
    // A parent must be a frame read before this one, which also rules out cycles.
    if (fr.ParentId != 0) {
        if (!known.Frames.count(fr.ParentId))
            return ReadFailure(error, "frame '%s' names parent %u, which is no earlier frame", fr.Name.c_str(),
                               fr.ParentId);
    }
    // 0 means the frame has no object, as a ParentId of 0 means no parent, so neither is looked
    // up.
    if (fr.ObjectId != 0) {
        if (!known.Objects.count(fr.ObjectId))
            return ReadFailure(error, "frame '%s' names object %u, which does not exist", fr.Name.c_str(), fr.ObjectId);
    }
    // The count is a single byte, so at most 255 empty tracks are made before their headers are
    // checked one by one.
    fr.Tracks.resize(trackCount);
    for (Track& t : fr.Tracks) {
        if (!r.Has(1, TrackHeaderSize))
            return ReadFailure(error, "file ends inside a track");
        t.Slot = r.U8();
        t.Constant = r.F32();
        uint16_t keyCount = r.U16();
        t.PreBehaviour = r.U8();
        t.PostBehaviour = r.U8();
        // Keeps the slot within 0 to MaxTracks - 1. Write applies the same limit.
        if (t.Slot >= MaxTracks)
            return ReadFailure(error, "track slot %u is not below %d", t.Slot, MaxTracks);
        if (!r.Has(keyCount, KeySize))
            return ReadFailure(error, "key count runs past the file");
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

// Starts from an empty File, so nothing of an earlier mesh remains. On failure f may be partly
// filled and must not be used; only a true result means that every check passed.
bool Read(const uint8_t* data, size_t size, File& f, std::string* error, bool keepShadows)
{
    f = File{};
    ByteReader r(data, size);
    unsigned char magic[12];
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, Magic, sizeof magic) != 0)
        return ReadFailure(error, "not a mesh file (wrong magic)");
    // The magic has already taken 12 bytes, so only the rest of the header is tested.
    if (!r.Has(1, HeaderSize - 12))
        return ReadFailure(error, "file ends inside the header");
    f.HeaderWord = r.U32();
    uint32_t vertexCount = r.U32();
    uint32_t indexCount = r.U32();
    uint16_t objectCount = r.U16();
    uint16_t frameCount = r.U16();
    uint8_t sequenceCount = r.U8();
    if (sequenceCount > MaxSequences)
        return ReadFailure(error, "%u sequences, at most %d allowed", sequenceCount, MaxSequences);
    // Tested before the resize, so that the memory asked for stays in proportion to the size of
    // the file.
    if (!r.Has(vertexCount, VertexSize))
        return ReadFailure(error, "%u vertices run past the file", vertexCount);
    f.Vertices.resize(vertexCount);
    for (Vertex& v : f.Vertices)
        v = ReadVertex(r);
    if (!r.Has(indexCount, 2))
        return ReadFailure(error, "%u indices run past the file", indexCount);
    f.Indices.resize(indexCount);
    for (uint16_t& i : f.Indices)
        i = r.U16();
    if (!r.Has(objectCount, ObjectHeaderSize))
        return ReadFailure(error, "object count runs past the file");
    // Room for all objects is reserved up front, so adding one does not move those already read.
    f.Objects.reserve(objectCount);
    for (uint16_t i = 0; i < objectCount; ++i) {
        f.Objects.emplace_back();
        if (!ReadObject(r, f, f.Objects.back(), keepShadows, error))
            return false;
    }
    if (!r.Has(frameCount, FrameSize))
        return ReadFailure(error, "frame count runs past the file");
    KnownIds known;
    // Gathers the object ids before any frame is read, so a frame may name any object of the file,
    // whatever its position.
    for (const Object& o : f.Objects)
        known.Objects.insert(o.Id);
    f.Frames.reserve(frameCount);
    for (uint16_t i = 0; i < frameCount; ++i) {
        f.Frames.emplace_back();
        if (!ReadFrame(r, known, f.Frames.back(), error))
            return false;
        // Added after ReadFrame returns, so a frame cannot find itself as its parent. Ids 1, then
        // 2 with parent 1, pass; 2 with parent 3 fails when 3 comes later.
        known.Frames.insert(f.Frames.back().Id);
    }
    if (!r.Has(sequenceCount, SequenceSize))
        return ReadFailure(error, "file ends inside the sequences");
    f.Sequences.resize(sequenceCount);
    for (Sequence& s : f.Sequences) {
        s.Name = r.Name(SequenceNameField);
        s.Start = r.F32();
        s.End = r.F32();
    }
    // A last look at the reader's state before success is reported. Bytes left over after the
    // sequences are not treated as an error.
    if (!r.Ok())
        return ReadFailure(error, "file ends early");
    return true;
}

// Writes f in the layout Read expects, checking limits as it goes. Most failures return at once
// and leave the bytes written so far in out, so callers must go by the result and not by whether
// out is empty.
bool Write(const File& f, std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    // The header stores these counts in 32, 16 and 8 bits. Checking first keeps the casts below
    // from cutting a count short, as 65536 objects would become 0 in 16 bits.
    if (f.Vertices.size() > UINT32_MAX || f.Indices.size() > UINT32_MAX || f.Objects.size() > UINT16_MAX ||
        f.Frames.size() > UINT16_MAX || f.Sequences.size() > MaxSequences)
        return ReadFailure(error, "too many vertices, indices, objects, frames or sequences");
    ByteWriter w(out);
    w.Bytes(Magic, sizeof Magic);
    w.U32(f.HeaderWord);
    w.U32(static_cast<uint32_t>(f.Vertices.size()));
    w.U32(static_cast<uint32_t>(f.Indices.size()));
    w.U16(static_cast<uint16_t>(f.Objects.size()));
    w.U16(static_cast<uint16_t>(f.Frames.size()));
    w.U8(static_cast<uint8_t>(f.Sequences.size()));
    for (const Vertex& v : f.Vertices) {
        WriteV3(w, v.Position);
        WriteV3(w, v.Normal);
        w.F32(v.U);
        w.F32(v.V);
        WriteV3(w, v.Tangent);
        WriteV3(w, v.Binormal);
    }
    for (uint16_t i : f.Indices)
        w.U16(i);
    for (const Object& o : f.Objects) {
        if (o.Parts.empty() || o.Parts.size() > UINT16_MAX || o.Points.size() > UINT16_MAX ||
            o.ShadowVertices.size() > UINT16_MAX || o.Edges.size() > UINT16_MAX || o.Faces.size() > UINT16_MAX)
            return ReadFailure(error, "object %u: no parts, or too many parts, points or shadow records", o.Id);
        // Without faces the reader expects no shadow block, so the vertex and edge counts are
        // written as 0 and their records left out. An object with 8 shadow vertices, 12 edges and
        // no faces comes back with no shadow data.
        const bool shadows = !o.Faces.empty();
        w.U16(o.Id);
        w.U16(static_cast<uint16_t>(o.Parts.size()));
        w.U16(shadows ? static_cast<uint16_t>(o.ShadowVertices.size()) : 0);
        w.U16(shadows ? static_cast<uint16_t>(o.Edges.size()) : 0);
        w.U16(static_cast<uint16_t>(o.Faces.size()));
        w.U16(static_cast<uint16_t>(o.Points.size()));
        for (const Part& p : o.Parts) {
            if (p.Stages.size() > UINT16_MAX)
                return ReadFailure(error, "too many stages in a part");
            w.F32(p.Threshold);
            w.U16(static_cast<uint16_t>(p.Stages.size()));
            w.U32(static_cast<uint32_t>(p.MarkVertices.size()));
            w.U32(static_cast<uint32_t>(p.MarkIndices.size()));
            for (const Stage& s : p.Stages) {
                // Uses >= where the other names use >, because the reader insists on a terminator
                // within the texture field; point, frame and sequence names may fill theirs
                // completely.
                if (s.Texture.size() >= TextureNameField)
                    return ReadFailure(error, "texture name longer than its field");
                // The same check as in reading, made before the stage's bytes go out, so f must
                // hold its final vertices and indices.
                if (!CheckStage(s, f, error))
                    return false;
                WriteV4(w, s.Mat.Diffuse);
                WriteV4(w, s.Mat.Ambient);
                WriteV4(w, s.Mat.Specular);
                WriteV4(w, s.Mat.Emissive);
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
                WriteV3(w, v.Position);
                w.U32(v.Diffuse);
                w.U32(v.Specular);
                w.F32(v.U);
                w.F32(v.V);
            }
            for (uint16_t i : p.MarkIndices) {
                // Checked here so that the error arises at the part concerned, before the index is
                // written.
                if (i >= p.MarkVertices.size())
                    return ReadFailure(error, "mark index names no mark vertex");
                w.U16(i);
            }
        }
        if (shadows) {
            for (const Vec3& v : o.ShadowVertices)
                WriteV3(w, v);
            for (const Edge& e : o.Edges) {
                if (e.First >= o.ShadowVertices.size() || e.Second >= o.ShadowVertices.size())
                    return ReadFailure(error, "shadow edge names no shadow vertex");
                w.U16(e.First);
                w.U16(e.Second);
            }
            for (const Face& fc : o.Faces) {
                for (uint16_t e : fc.Edges) {
                    if (e >= o.Edges.size())
                        return ReadFailure(error, "shadow face names no edge");
                    w.U16(e);
                }
                w.U8(fc.Reversed);
                WriteV3(w, fc.Normal);
            }
        }
        for (const Point& pt : o.Points) {
            if (pt.Name.size() > PointNameField)
                return ReadFailure(error, "point name longer than its field");
            w.Name(pt.Name, PointNameField);
            for (float v : pt.Params)
                w.F32(v);
            w.U32(static_cast<uint32_t>(pt.Positions.size()));
            for (const Vec3& v : pt.Positions)
                WriteV3(w, v);
        }
    }
    for (size_t i = 0; i < f.Frames.size(); ++i) {
        const Frame& fr = f.Frames[i];
        // The track count is stored in one byte, hence the limit of 255. The frame's parent and
        // object ids are not checked here but by the read-back at the end.
        if (fr.Name.size() > FrameNameField || fr.Tracks.size() > UINT8_MAX)
            return ReadFailure(error, "frame name longer than its field, or too many tracks");
        w.U32(fr.Id);
        w.U32(fr.ParentId);
        w.Name(fr.Name, FrameNameField);
        w.U16(fr.ObjectId);
        WriteV3(w, fr.Pivot);
        WriteV3(w, fr.Angles);
        w.Bytes(fr.Extra1, FrameExtraSize);
        w.Bytes(fr.Extra2, FrameExtraSize);
        w.U8(static_cast<uint8_t>(fr.Tracks.size()));
        for (const Track& t : fr.Tracks) {
            if (t.Slot >= MaxTracks || t.Keys.size() > UINT16_MAX)
                return ReadFailure(error, "track slot out of range, or too many keys");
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
        if (s.Name.size() > SequenceNameField)
            return ReadFailure(error, "sequence name longer than its field");
        w.Name(s.Name, SequenceNameField);
        w.F32(s.Start);
        w.F32(s.End);
    }
    // Parents and objects must resolve as the reader resolves them.
    File back;
    // Reading the result back catches what the loops above do not test, such as a parent placed
    // after its child or an ObjectId that no object has. It costs a second copy of the mesh in
    // memory while it runs. On failure out is emptied.
    if (!Read(out.data(), out.size(), back, error)) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace msh
