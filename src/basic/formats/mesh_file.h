#pragma once
// The ".msh" mesh file: its records as plain data, the checked reader and the writer.
//
// The file is little-endian and byte-packed: a 29-byte header, the vertices (56 bytes each), the 16-bit
// indices, the objects (each with its levels of detail, their material stages and damage-mark meshes,
// its shadow geometry and its named points), the frames (with their animation tracks) and the
// sequences. The reader checks every count, range and index against the bytes it was given and against
// the vertex and index data, so a record that passes it can be used without further checks; it never
// reads outside the buffer and refuses a file with a short description of the first fault found.
// The writer produces exactly the bytes the reader takes, so write-then-read gives the same records.
//
// This file depends on nothing but the vector types, so the build-time mesh writer compiles it too.
#include <cstdint>
#include <string>
#include <vector>

#include "basic/math/vector.h"

namespace msh {

// "MESH1999J\r\n" followed by the byte 0x1A.
inline constexpr unsigned char Magic[12] = {'M', 'E', 'S', 'H', '1', '9', '9', '9', 'J', '\r', '\n', 0x1A};

inline constexpr int HeaderSize = 29;
inline constexpr int VertexSize = 56;
inline constexpr int ObjectHeaderSize = 12;
inline constexpr int PartHeaderSize = 14;
inline constexpr int StageSize = 353;
inline constexpr int MarkVertexSize = 28;
inline constexpr int ShadowVertexSize = 12;
inline constexpr int EdgeSize = 4;
inline constexpr int FaceSize = 19;
inline constexpr int PointSize = 165;
inline constexpr int FrameSize = 166;
inline constexpr int TrackHeaderSize = 9;
inline constexpr int KeySize = 37;
inline constexpr int SequenceSize = 29;

// Field widths of the names, in bytes, including the terminating zero when there is one.
inline constexpr int TextureNameField = 260;
inline constexpr int PointNameField = 101;
inline constexpr int FrameNameField = 51;
inline constexpr int SequenceNameField = 21;

// Fixed arrays of the in-memory mesh that file values index.
inline constexpr int MaxSequences = 20;
inline constexpr int MaxTracks = 20;
inline constexpr int PointParams = 15;
inline constexpr int FrameExtraSize = 40;

// Stage primitive codes as stored in the file.
enum FilePrimitive : uint8_t { FilePointList = 0, FileLineList = 1, FileTriangleList = 2 };

// The 56-byte vertex: position, normal, texture coordinate, tangent, binormal.
struct Vertex {
    Vec3 Position;
    Vec3 Normal;
    float U, V;
    Vec3 Tangent;
    Vec3 Binormal;
};
static_assert(sizeof(Vertex) == VertexSize, "the in-memory vertex is the file's vertex");

// Diffuse, ambient, specular and emissive colours (red, green, blue, alpha) and the specular power.
struct Material {
    Vec4 Diffuse;
    Vec4 Ambient;
    Vec4 Specular;
    Vec4 Emissive;
    float Power;
};
static_assert(sizeof(Material) == 68, "the material is 68 bytes");

struct Stage {
    Material Mat;
    float Reflectivity;
    std::string Texture;  // empty: no texture
    uint8_t AddressU, AddressV;  // 1 clamp, 2 wrap, 3 mirror, other border
    uint8_t Booster;
    uint8_t Blend;
    uint8_t Primitive;  // FilePrimitive
    uint32_t FirstVertex, VertexCount, StartIndex, PrimitiveCount;
};

// A vertex of a damage-mark mesh: position, diffuse and specular colour, texture coordinate.
struct MarkVertex {
    Vec3 Position;
    uint32_t Diffuse, Specular;
    float U, V;
};
static_assert(sizeof(MarkVertex) == MarkVertexSize, "the mark vertex is the file's");

struct Part {
    float Threshold;  // a distance; negative: levels chosen by detail
    std::vector<Stage> Stages;
    std::vector<MarkVertex> MarkVertices;
    std::vector<uint16_t> MarkIndices;
};

struct Edge {
    uint16_t First, Second;  // shadow vertex numbers
};

struct Face {
    uint16_t Edges[3];  // edge numbers
    uint8_t Reversed;  // bit k: edge k runs the other way in this face
    Vec3 Normal;
};

struct Point {
    std::string Name;
    float Params[PointParams];
    std::vector<Vec3> Positions;
};

struct Object {
    uint16_t Id;
    std::vector<Part> Parts;
    // Shadow geometry; stored in the file only when there are faces.
    std::vector<Vec3> ShadowVertices;
    std::vector<Edge> Edges;
    std::vector<Face> Faces;
    std::vector<Point> Points;
};

struct Key {
    float Value, Time;
    uint8_t Shape;
    float Tension, Continuity, Bias;
    float Params[4];
};

struct Track {
    uint8_t Slot;  // 0-2 position, 3-5 rotation angles, 6-8 scale
    float Constant;
    uint8_t PreBehaviour, PostBehaviour;
    std::vector<Key> Keys;
};

struct Frame {
    uint32_t Id;
    uint32_t ParentId;  // 0: none
    std::string Name;
    uint16_t ObjectId;  // 0: none
    Vec3 Pivot;
    Vec3 Angles;  // rest angles (a, b, c) in radians
    uint8_t Extra1[FrameExtraSize];
    uint8_t Extra2[FrameExtraSize];
    std::vector<Track> Tracks;
};

struct Sequence {
    std::string Name;
    float Start, End;
};

struct File {
    uint32_t HeaderWord = 0;
    std::vector<Vertex> Vertices;
    std::vector<uint16_t> Indices;
    std::vector<Object> Objects;
    std::vector<Frame> Frames;
    std::vector<Sequence> Sequences;
};

// Reads a whole ".msh" image. On failure returns false with a short description in *error (when
// given; the records in file are then unspecified). With keepShadows false the shadow geometry is
// checked and skipped.
bool Read(const uint8_t* data, size_t size, File& file, std::string* error, bool keepShadows = true);
// The file's bytes. Refuses (false, *error set) records the reader would refuse, so every written file
// reads back; names longer than their fields are refused too.
bool Write(const File& file, std::vector<uint8_t>& out, std::string* error = nullptr);

// Indices a stage's primitive uses per primitive: 1 point, 2 line, 3 triangle.
int IndicesPerPrimitive(uint8_t filePrimitive);

}  // namespace msh

namespace msh {

// Fills the object's shadow geometry (shadow vertices, edges, faces) from the triangle-list stages of
// its last part: positions are merged where they are equal, each edge is stored once with the faces
// that use it marking whether it runs the other way in them, and face normals follow the clockwise
// front faces. Degenerate triangles are left out. False (and no shadow geometry) when the counts
// would not fit the file's 16-bit fields.
bool BuildShadowGeometry(const File& file, Object& object);

}  // namespace msh
