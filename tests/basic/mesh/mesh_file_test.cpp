// The ".msh" reader and writer: write-then-read round trips of every record, and damaged files that
// must be refused (never read outside the buffer).
#include <cstring>
#include <functional>

#include "mesh_fixture.h"
#include "models.h"

namespace {

using namespace meshtest;

// Takes no tolerance: a round trip copies values and does no arithmetic on them, so the two
// vectors should be equal as they stand.
bool Same(const Vec3& a, const Vec3& b) { return a == b; }
// memcmp of two arrays of n bytes; empty arrays (possibly without storage) are equal.
bool SameBytes(const void* a, const void* b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// Compares in file order and checks each pair of sizes with ASSERT before indexing, so the loops
// over a's elements never run past the end of b's. A failed ASSERT leaves only this function, not
// the calling test, which carries on with its own checks. Call it under SCOPED_TRACE, as the
// messages do not say which model differed.
void ExpectSameFile(const msh::File& a, const msh::File& b)
{
    EXPECT_EQ(a.HeaderWord, b.HeaderWord);
    ASSERT_EQ(a.Vertices.size(), b.Vertices.size());
    // Compares bit by bit, which is stricter than comparing floats: 0.0 and -0.0 count as
    // different, while two NaNs with the same bits count as equal.
    EXPECT_TRUE(SameBytes(a.Vertices.data(), b.Vertices.data(), a.Vertices.size() * sizeof(msh::Vertex)));
    EXPECT_EQ(a.Indices, b.Indices);
    ASSERT_EQ(a.Objects.size(), b.Objects.size());
    for (size_t i = 0; i < a.Objects.size(); ++i) {
        const msh::Object &x = a.Objects[i], &y = b.Objects[i];
        EXPECT_EQ(x.Id, y.Id);
        ASSERT_EQ(x.Parts.size(), y.Parts.size());
        for (size_t p = 0; p < x.Parts.size(); ++p) {
            EXPECT_EQ(x.Parts[p].Threshold, y.Parts[p].Threshold);
            ASSERT_EQ(x.Parts[p].Stages.size(), y.Parts[p].Stages.size());
            for (size_t s = 0; s < x.Parts[p].Stages.size(); ++s) {
                const msh::Stage &u = x.Parts[p].Stages[s], &v = y.Parts[p].Stages[s];
                // The material is compared as one block, so a member added to it later is covered
                // here without a further line. The stage's other fields are listed one by one, and
                // a new one must be added to the list.
                EXPECT_EQ(0, std::memcmp(&u.Mat, &v.Mat, sizeof u.Mat));
                EXPECT_EQ(u.Texture, v.Texture);
                EXPECT_EQ(u.Reflectivity, v.Reflectivity);
                EXPECT_EQ(u.Booster, v.Booster);
                EXPECT_EQ(u.Blend, v.Blend);
                EXPECT_EQ(u.AddressU, v.AddressU);
                EXPECT_EQ(u.Primitive, v.Primitive);
                EXPECT_EQ(u.FirstVertex, v.FirstVertex);
                EXPECT_EQ(u.VertexCount, v.VertexCount);
                EXPECT_EQ(u.StartIndex, v.StartIndex);
                EXPECT_EQ(u.PrimitiveCount, v.PrimitiveCount);
            }
            ASSERT_EQ(x.Parts[p].MarkVertices.size(), y.Parts[p].MarkVertices.size());
            // A part may have no marks. SameBytes then returns true without calling memcmp, which
            // must not be given the null pointer that an empty vector's data() may return.
            EXPECT_TRUE(SameBytes(x.Parts[p].MarkVertices.data(), y.Parts[p].MarkVertices.data(),
                                  x.Parts[p].MarkVertices.size() * sizeof(msh::MarkVertex)));
            EXPECT_EQ(x.Parts[p].MarkIndices, y.Parts[p].MarkIndices);
        }
        // Shadow vertices and edges are compared here by count only. A changed value among them
        // shows in the caller instead, which writes the file again and compares all the bytes.
        ASSERT_EQ(x.ShadowVertices.size(), y.ShadowVertices.size());
        ASSERT_EQ(x.Edges.size(), y.Edges.size());
        ASSERT_EQ(x.Faces.size(), y.Faces.size());
        for (size_t f = 0; f < x.Faces.size(); ++f) {
            // The sizeof covers the whole Edges array of the face, so the order of the edges
            // matters as well as their values.
            EXPECT_EQ(0, std::memcmp(x.Faces[f].Edges, y.Faces[f].Edges, sizeof x.Faces[f].Edges));
            EXPECT_EQ(x.Faces[f].Reversed, y.Faces[f].Reversed);
            EXPECT_TRUE(Same(x.Faces[f].Normal, y.Faces[f].Normal));
        }
        ASSERT_EQ(x.Points.size(), y.Points.size());
        for (size_t p = 0; p < x.Points.size(); ++p) {
            EXPECT_EQ(x.Points[p].Name, y.Points[p].Name);
            EXPECT_EQ(0, std::memcmp(x.Points[p].Params, y.Points[p].Params, sizeof x.Points[p].Params));
            // Only the number of positions is compared here; their values are covered by the
            // caller's comparison of the rewritten bytes.
            ASSERT_EQ(x.Points[p].Positions.size(), y.Points[p].Positions.size());
        }
    }
    ASSERT_EQ(a.Frames.size(), b.Frames.size());
    for (size_t i = 0; i < a.Frames.size(); ++i) {
        const msh::Frame &x = a.Frames[i], &y = b.Frames[i];
        EXPECT_EQ(x.Id, y.Id);
        EXPECT_EQ(x.ParentId, y.ParentId);
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.ObjectId, y.ObjectId);
        EXPECT_TRUE(Same(x.Pivot, y.Pivot) && Same(x.Angles, y.Angles));
        EXPECT_EQ(0, std::memcmp(x.Extra1, y.Extra1, sizeof x.Extra1));
        EXPECT_EQ(0, std::memcmp(x.Extra2, y.Extra2, sizeof x.Extra2));
        ASSERT_EQ(x.Tracks.size(), y.Tracks.size());
        for (size_t t = 0; t < x.Tracks.size(); ++t) {
            EXPECT_EQ(x.Tracks[t].Slot, y.Tracks[t].Slot);
            EXPECT_EQ(x.Tracks[t].Constant, y.Tracks[t].Constant);
            EXPECT_EQ(x.Tracks[t].PreBehaviour, y.Tracks[t].PreBehaviour);
            EXPECT_EQ(x.Tracks[t].PostBehaviour, y.Tracks[t].PostBehaviour);
            ASSERT_EQ(x.Tracks[t].Keys.size(), y.Tracks[t].Keys.size());
            for (size_t k = 0; k < x.Tracks[t].Keys.size(); ++k) {
                const msh::Key &u = x.Tracks[t].Keys[k], &v = y.Tracks[t].Keys[k];
                // Keys are compared member by member, the floats by value and Params as 16 raw
                // bytes. A new member of Key has to be added to this condition or its loss would
                // go unnoticed here.
                EXPECT_TRUE(u.Value == v.Value && u.Time == v.Time && u.Shape == v.Shape && u.Tension == v.Tension &&
                            u.Continuity == v.Continuity && u.Bias == v.Bias && SameBytes(u.Params, v.Params, 16));
            }
        }
    }
    ASSERT_EQ(a.Sequences.size(), b.Sequences.size());
    for (size_t i = 0; i < a.Sequences.size(); ++i) {
        EXPECT_EQ(a.Sequences[i].Name, b.Sequences[i].Name);
        EXPECT_EQ(a.Sequences[i].Start, b.Sequences[i].Start);
        EXPECT_EQ(a.Sequences[i].End, b.Sequences[i].End);
    }
}

// Every model of the data set writes, reads back to the same records and writes the same bytes again.
TEST(MeshFile, DataSetModelsRoundTrip)
{
    for (const mshbuild::Model& model : mshbuild::Models()) {
        SCOPED_TRACE(model.Path);
        msh::File original = model.Build();
        // Fill the stored-but-unused blocks so that a dropped or shifted byte shows.
        for (size_t i = 0; i < original.Frames.size(); ++i)
            for (int k = 0; k < msh::FrameExtraSize; ++k) {
                // Extra1 counts up from the frame's index and Extra2 counts down from 255: in
                // frame 2, byte 3 is 5 in the first and 252 in the second. Neighbouring bytes
                // differ, so a shift shows, and the opposite directions show the two blocks being
                // exchanged. The cast wraps values above 255.
                original.Frames[i].Extra1[k] = uint8_t(k + i);
                original.Frames[i].Extra2[k] = uint8_t(255 - k);
            }
        // Four different bytes, so a header word that is cut short or read in another byte order
        // cannot compare equal.
        original.HeaderWord = 0xA1B2C3D4;
        std::vector<uint8_t> bytes = Bytes(original);
        msh::File back;
        std::string error;
        // A model that cannot be read ends the whole test here, and the models after it are not
        // tried.
        ASSERT_TRUE(msh::Read(bytes.data(), bytes.size(), back, &error)) << error;
        ExpectSameFile(original, back);
        std::vector<uint8_t> again;
        ASSERT_TRUE(msh::Write(back, again, &error)) << error;
        // Catches what ExpectSameFile checks only by count, such as the shadow edges and the point
        // positions: if the reader altered one, the second writing would differ from the first.
        EXPECT_EQ(bytes, again);
    }
}

// Guards the layout offsets that the damage tests patch. If the format or TriangleFile changes and
// the offsets do not follow, those tests would damage the wrong bytes and might still see a
// refusal, for another reason than the one they name.
TEST(MeshFile, FixtureLayoutMatchesTheFormat)
{
    std::vector<uint8_t> bytes = Bytes(TriangleFile());
    // Must be an ASSERT: the lines below index the buffer with fixed offsets, which is only valid
    // when it has the expected length.
    ASSERT_EQ(bytes.size(), layout::End);
    EXPECT_EQ(0, std::memcmp(bytes.data(), msh::Magic, sizeof msh::Magic));
    // Reads up to the first zero byte, so this also shows that the short name is terminated inside
    // the file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[layout::StageTexture])), "tx");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[layout::PointName])), "blink");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[layout::FrameName])), "frame");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[layout::Sequence])), "seq");
    EXPECT_EQ(bytes[layout::StagePrimitive], msh::FileTriangleList);
}

// Every cut of a valid file is refused cleanly.
TEST(MeshFile, EveryTruncationIsRefused)
{
    std::vector<uint8_t> bytes = Bytes(TriangleFile());
    // Starts at 0, the empty buffer, and stops one byte short of the full size, since the complete
    // file is valid.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // Each cut gets a vector of its own size instead of a shorter length passed with the full
        // buffer, so that a memory checker can notice a read past the cut.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        msh::File f;
        std::string error;
        EXPECT_FALSE(msh::Read(cut.data(), cut.size(), f, &error)) << "cut at " << n;
        EXPECT_FALSE(error.empty());
    }
}

// One way to damage a file: What labels the case in failure messages, and Apply edits the bytes in
// place. An edit should break a single rule, so that the refusal can be put down to it.
struct Damage {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Apply;
};

// Counts, ranges and indices that name data the file does not hold, names that run past their
// fields, frames whose parents are not earlier frames (so no cycle can be formed) and values beyond
// the fixed arrays: each is refused with a reason.
TEST(MeshFile, DamagedFilesAreRefused)
{
    using namespace layout;
    // Several values are chosen to overflow 32-bit arithmetic, so a check that adds or multiplies
    // in 32 bits would let them through. A primitive count of 0x55555556 times 3 indices wraps to
    // 2, a first vertex of 0xFFFFFFFF plus 3 vertices also wraps to 2, and 0x40000000 positions of
    // 12 bytes wrap to 0. Others sit just past the limit: with three vertices the valid indices
    // are 0 to 2, so index 3 is the first bad one.
    const Damage cases[] = {
        {"wrong magic", [](auto& b) { b[3] = 'X'; }},
        {"vertex count beyond the file", [](auto& b) { Put32(b, VertexCount, 0x7FFFFFFF); }},
        {"index count beyond the file", [](auto& b) { Put32(b, IndexCount, 0x10000000); }},
        {"object count beyond the file", [](auto& b) { Put16(b, ObjectCount, 500); }},
        {"frame count beyond the file", [](auto& b) { Put16(b, FrameCount, 2); }},
        {"more than 20 sequences", [](auto& b) { b[SequenceCount] = 21; }},
        {"index names no vertex", [](auto& b) { Put16(b, Indices + 2, 3); }},
        {"object without parts", [](auto& b) { Put16(b, ObjectPartCount, 0); }},
        {"stage count beyond the file", [](auto& b) { Put16(b, PartStageCount, 40); }},
        {"mark vertex count beyond the file", [](auto& b) { Put32(b, PartMarkVertexCount, 0xFFFFFFFF); }},
        {"mark index without mark vertex", [](auto& b) { Put32(b, PartMarkIndexCount, 1); }},
        {"texture name without terminator", [](auto& b) { std::memset(&b[StageTexture], 'a', msh::TextureNameField); }},
        {"primitive code 3", [](auto& b) { b[StagePrimitive] = 3; }},
        {"stage vertices past the vertices", [](auto& b) { Put32(b, StageVertexCount, 4); }},
        {"stage first vertex wraps", [](auto& b) { Put32(b, StageFirstVertex, 0xFFFFFFFF); }},
        {"stage indices past the indices", [](auto& b) { Put32(b, StageStartIndex, 1); }},
        {"primitive count past the indices", [](auto& b) { Put32(b, StagePrimitiveCount, 0x55555556); }},
        {"shadow data beyond the file", [](auto& b) { Put16(b, ObjectFaceCount, 100); }},
        {"point positions beyond the file", [](auto& b) { Put32(b, PointPositionCount, 0x40000000); }},
        {"parent is the frame itself", [](auto& b) { Put32(b, FrameParent, 7); }},
        {"parent is no earlier frame", [](auto& b) { Put32(b, FrameParent, 99); }},
        {"object id names no object", [](auto& b) { Put16(b, FrameObject, 2); }},
        {"track slot 20", [](auto& b) { b[FrameTrackSlot] = 20; }},
        {"track count beyond the file", [](auto& b) { b[FrameTrackCount] = 2; }},
    };
    const std::vector<uint8_t> good = Bytes(TriangleFile());
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.What);
        // Each case starts from a fresh copy of the good bytes, so damage does not build up from
        // one case to the next.
        std::vector<uint8_t> bytes = good;
        d.Apply(bytes);
        msh::File f;
        std::string error;
        EXPECT_FALSE(msh::Read(bytes.data(), bytes.size(), f, &error));
        // The string is new for each case, so a text in it can only come from this refusal.
        EXPECT_FALSE(error.empty());
        // The mesh loader refuses the same bytes and leaves nothing behind.
        std::string why;
        EXPECT_FALSE(LoadBytes(bytes, nullptr, &why));
    }
}

// Two frames naming each other as parents: the first one's parent is not an earlier frame.
TEST(MeshFile, FramesWhoseParentsFormACycleAreRefused)
{
    msh::File f = TriangleFile();
    // A copy of the first frame with its own id, appended after it. Parents must come earlier in
    // the file, so 8 may name 7 but 7 may not name 8.
    msh::Frame second = f.Frames[0];
    second.Id = 8;
    second.ParentId = 7;
    f.Frames.push_back(second);
    std::vector<uint8_t> bytes = Bytes(f);  // 7 -> none, 8 -> 7: valid
    msh::File back;
    std::string error;
    // Proves the two-frame file valid first, so that the refusal below is due to the patched
    // parent alone.
    ASSERT_TRUE(msh::Read(bytes.data(), bytes.size(), back, &error)) << error;
    // The offset is that of the first frame, which the frame appended behind it does not move.
    // Frame 8 does exist in the file, so a check that merely looked for the id anywhere would
    // accept this.
    Put32(bytes, layout::FrameParent, 8);  // 7 -> 8 -> 7
    EXPECT_FALSE(msh::Read(bytes.data(), bytes.size(), back, &error));
    // Ties the test to the reader's wording: changing that message means changing this text too.
    EXPECT_NE(error.find("no earlier frame"), std::string::npos) << error;
}

// Names that fill their whole field without a terminating zero are kept whole, and nothing after
// the field is taken into them.
TEST(MeshFile, FullLengthNamesAreCutAtTheirFields)
{
    msh::File f = TriangleFile();
    // Exactly as many characters as the field has bytes, which leaves no room for a terminating
    // zero. The point and sequence names below are filled the same way.
    f.Frames[0].Name = std::string(msh::FrameNameField, 'f');
    f.Objects[0].Points[0].Name = std::string(msh::PointNameField, 'p');
    f.Sequences[0].Name = std::string(msh::SequenceNameField, 's');
    std::vector<uint8_t> bytes = Bytes(f);
    msh::File back;
    std::string error;
    ASSERT_TRUE(msh::Read(bytes.data(), bytes.size(), back, &error)) << error;
    EXPECT_EQ(back.Frames[0].Name, f.Frames[0].Name);
    EXPECT_EQ(back.Objects[0].Points[0].Name, f.Objects[0].Points[0].Name);
    EXPECT_EQ(back.Sequences[0].Name, f.Sequences[0].Name);

    MeshPtr mesh = LoadBytes(bytes);
    ASSERT_TRUE(mesh);
    // The loaded mesh must keep the last character too, and not give it up for a terminator. A
    // point's name arrives in the mesh as its Type.
    EXPECT_EQ(std::string(mesh->Frames.First->Name), f.Frames[0].Name);
    EXPECT_EQ(std::string(mesh->Sequences[0].Name), f.Sequences[0].Name);
    EXPECT_EQ(mesh->Objects.First->Points.First->Type, f.Objects[0].Points[0].Name);

    // The writer refuses names longer than their fields rather than cutting them silently.
    f.Sequences[0].Name += "x";
    EXPECT_FALSE(msh::Write(f, bytes, &error));
}

// Shadow data is checked and skipped byte-exactly when shadows are not wanted: the points after it
// read the same either way.
TEST(MeshFile, SkippedShadowDataLeavesThePointsIntact)
{
    msh::File f = BoxFile();
    // The added point lies behind the shadow data in the file, so skipping even one byte too many
    // or too few would garble its name or position.
    f.Objects[0].Points.push_back(msh::Point{"engine2", {}, {{4, 5, 6}}});
    // Without faces there would be little to skip, and the test would pass without proving much.
    ASSERT_FALSE(f.Objects[0].Faces.empty());
    std::vector<uint8_t> bytes = Bytes(f);
    msh::File kept, skipped;
    std::string error;
    ASSERT_TRUE(msh::Read(bytes.data(), bytes.size(), kept, &error, true)) << error;
    // The last argument says whether shadow data is kept; both calls read the same bytes.
    ASSERT_TRUE(msh::Read(bytes.data(), bytes.size(), skipped, &error, false)) << error;
    EXPECT_EQ(kept.Objects[0].Faces.size(), f.Objects[0].Faces.size());
    EXPECT_TRUE(skipped.Objects[0].Faces.empty());
    ASSERT_EQ(skipped.Objects[0].Points.size(), 1u);
    EXPECT_EQ(skipped.Objects[0].Points[0].Name, "engine2");
    EXPECT_TRUE(Same(skipped.Objects[0].Points[0].Positions[0], Vec3{4, 5, 6}));
    // Frames follow the points, so reading exactly one shows that the reader was still in step
    // after them.
    EXPECT_EQ(skipped.Frames.size(), 1u);
}

// Shadow edges and faces are checked even though only the shadow builder uses them.
TEST(MeshFile, ShadowIndicesOutsideTheirTablesAreRefused)
{
    msh::File f = BoxFile();
    std::vector<uint8_t> good = Bytes(f);
    const msh::Object& o = f.Objects[0];
    size_t shadow = good.size();
    // The shadow data sits right before the frames, sequences and nothing else; find it from the end.
    shadow -= msh::FrameSize + 0;  // one frame, no tracks
    // Steps back over the three tables, which are stored as vertices, edges, faces; a shadow
    // vertex is three floats, 12 bytes. This relies on BoxFile having one object without points,
    // one frame without tracks and no sequences: anything more at the end of the file would shift
    // the offsets.
    shadow -= o.Faces.size() * msh::FaceSize + o.Edges.size() * msh::EdgeSize + o.ShadowVertices.size() * 12;
    const size_t edges = shadow + o.ShadowVertices.size() * 12;
    const size_t faces = edges + o.Edges.size() * msh::EdgeSize;
    std::vector<uint8_t> bytes = good;
    // Overwrites the second 16-bit word of the first edge with the vertex count, the smallest
    // index out of range: with 8 vertices the valid ones are 0 to 7, and 8 is written.
    Put16(bytes, edges + 2, uint16_t(o.ShadowVertices.size()));
    msh::File back;
    std::string error;
    EXPECT_FALSE(msh::Read(bytes.data(), bytes.size(), back, &error));
    // Restores the good bytes, so that the bad edge cannot be the cause of the next refusal.
    bytes = good;
    // The same off-by-one value for faces: the third 16-bit word of the first face gets the edge
    // count, one past the last edge.
    Put16(bytes, faces + 4, uint16_t(o.Edges.size()));
    EXPECT_FALSE(msh::Read(bytes.data(), bytes.size(), back, &error));
    // The untouched bytes still read, so both refusals came from the edits. It also shows that a
    // File left over from a failed read can be passed in again.
    ASSERT_TRUE(msh::Read(good.data(), good.size(), back, &error)) << error;
}

}  // namespace
