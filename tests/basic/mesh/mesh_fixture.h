#pragma once
// Small meshes for the mesh tests: files built with the tool's builder, their bytes, and meshes loaded
// from them without a device (geometry in system memory only).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/formats/mesh_file.h"
#include "basic/mesh/mesh.h"
#include "mesh_builder.h"

namespace meshtest {

inline std::vector<uint8_t> Bytes(const msh::File& file)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(msh::Write(file, bytes, &error)) << error;
    return bytes;
}

struct MeshDeleter {
    void operator()(DMesh* mesh) const { DMesh::Delete(mesh); }
};
using MeshPtr = std::unique_ptr<DMesh, MeshDeleter>;

// Loads the file's bytes into a mesh without device; none (with the reason) when refused.
inline MeshPtr LoadBytes(const std::vector<uint8_t>& bytes, const Matrix* matrix = nullptr, std::string* why = nullptr)
{
    MeshPtr mesh(new DMesh());
    std::string error;
    if (!mesh->LoadFromImage(bytes.data(), bytes.size(), matrix, &error)) {
        if (why)
            *why = error;
        return nullptr;
    }
    return mesh;
}

inline MeshPtr Load(const msh::File& file, const Matrix* matrix = nullptr)
{
    MeshPtr mesh = LoadBytes(Bytes(file), matrix);
    EXPECT_TRUE(mesh);
    return mesh;
}

// One object (id 1) holding a unit box, one frame "box" holding it.
inline msh::File BoxFile(const Vec3& half = {1, 1, 1})
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(1, 1, 1));
    b.AddBox({0, 0, 0}, half);
    b.AddFrame(1, 0, "box", 1);
    return b.Finish();
}

// The small file the damaged-input cases patch: 3 vertices, 3 indices, one object with one part of one
// stage (texture "tx"), one point, one frame and one sequence. The byte offsets of its fields follow.
inline msh::File TriangleFile()
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(1, 0, 0), "tx");
    b.AddTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    b.AddPoint("blink", {{1, 2, 3}});
    b.AddFrame(7, 0, "frame", 1);
    b.AddTrack(0, 1.0f);
    b.AddSequence("seq", 0.0f, 1.0f);
    msh::File f = b.Finish();
    // No shadow or mark data, so that the layout below is fixed.
    f.Objects[0].Faces.clear();
    f.Objects[0].Edges.clear();
    f.Objects[0].ShadowVertices.clear();
    f.Objects[0].Parts[0].MarkVertices.clear();
    f.Objects[0].Parts[0].MarkIndices.clear();
    return f;
}

namespace layout {
constexpr size_t VertexCount = 16, IndexCount = 20, ObjectCount = 24, FrameCount = 26, SequenceCount = 28;
constexpr size_t Indices = msh::HeaderSize + 3 * msh::VertexSize;
constexpr size_t Object = Indices + 3 * 2;
constexpr size_t ObjectPartCount = Object + 2, ObjectFaceCount = Object + 8;
constexpr size_t Part = Object + msh::ObjectHeaderSize;
constexpr size_t PartStageCount = Part + 4, PartMarkVertexCount = Part + 6, PartMarkIndexCount = Part + 10;
constexpr size_t Stage = Part + msh::PartHeaderSize;
constexpr size_t StageTexture = Stage + 72, StagePrimitive = Stage + 336, StageFirstVertex = Stage + 337,
                 StageVertexCount = Stage + 341, StageStartIndex = Stage + 345, StagePrimitiveCount = Stage + 349;
constexpr size_t Point = Stage + msh::StageSize;
constexpr size_t PointName = Point, PointPositionCount = Point + 101 + 60;
constexpr size_t Frame = Point + msh::PointSize + 12;
constexpr size_t FrameId = Frame, FrameParent = Frame + 4, FrameName = Frame + 8, FrameObject = Frame + 59,
                 FrameTrackCount = Frame + 165, FrameTrackSlot = Frame + 166;
constexpr size_t Sequence = Frame + msh::FrameSize + msh::TrackHeaderSize;
constexpr size_t End = Sequence + msh::SequenceSize;
}  // namespace layout

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

}  // namespace meshtest
