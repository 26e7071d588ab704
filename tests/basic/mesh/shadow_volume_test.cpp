// Shadow volumes: silhouette edges of closed and open shadow geometry, shared vertices, and the
// capacity of the shared buffers.
#include "basic/mesh/shadow_volume.h"

#include <memory>

#include "mesh_fixture.h"

namespace {

using namespace meshtest;

struct VolumeCase {
    const char* What;
    Vec3 Light;
    int32_t Triangles;
    int32_t Vertices;
};

MeshPtr QuadMesh()
{
    mshbuild::MeshBuilder b;
    b.BeginObject(1);
    b.BeginPart(0.0f);
    b.BeginStage(mshbuild::MakeMaterial(1, 1, 1));
    // Facing -z (towards a viewer at negative z).
    b.AddTriangle({-1, -1, 0}, {-1, 1, 0}, {1, 1, 0});
    b.AddTriangle({-1, -1, 0}, {1, 1, 0}, {1, -1, 0});
    b.AddFrame(1, 0, "quad", 1);
    return Load(b.Finish());
}

TEST(ShadowVolume, SilhouetteEdgesOfClosedAndOpenGeometry)
{
    MeshPtr cube = Load(BoxFile());
    MeshPtr quad = QuadMesh();
    ASSERT_TRUE(cube && quad);
    const DMeshObject& box = *cube->Objects.First;
    ASSERT_EQ(box.ShadowVertexCount, 8);
    ASSERT_EQ(box.EdgeCount, 18);  // 12 sides and 6 face diagonals
    ASSERT_EQ(box.FaceCount, 12);
    auto volume = std::make_unique<ShadowVolumeGeometry>();
    // A light from a general direction sees three faces of the cube: the silhouette is a hexagon, six
    // edges with six corners, each corner emitted once with its extruded copy.
    EXPECT_TRUE(BuildShadowVolumeGeometry(box, Vec3{0.3f, 0.4f, 1.0f} * 10.0f, *volume));
    EXPECT_EQ(volume->TriangleCount, 12);
    EXPECT_EQ(volume->VertexCount, 12);
    // Straight along an axis the four side faces count as lit (their normal is at right angles): the
    // silhouette is the square around the far face.
    EXPECT_TRUE(BuildShadowVolumeGeometry(box, Vec3{0, 0, 5}, *volume));
    EXPECT_EQ(volume->TriangleCount, 8);
    EXPECT_EQ(volume->VertexCount, 8);

    // The open quad lit from its front: its four border edges; its diagonal is used by two lit faces.
    const DMeshObject& sheet = *quad->Objects.First;
    EXPECT_TRUE(BuildShadowVolumeGeometry(sheet, Vec3{0.1f, 0.2f, 1.0f}, *volume));
    EXPECT_EQ(volume->TriangleCount, 8);
    EXPECT_EQ(volume->VertexCount, 8);
    // Lit from behind no face is lit: no silhouette, nothing to draw.
    EXPECT_FALSE(BuildShadowVolumeGeometry(sheet, Vec3{0.1f, 0.2f, -1.0f}, *volume));
    EXPECT_EQ(volume->TriangleCount, 0);
}

// Each extruded vertex is the original moved by the light vector, and each quad joins an edge's two
// corners with their copies.
TEST(ShadowVolume, QuadsJoinEdgesToTheirExtrusion)
{
    MeshPtr quad = QuadMesh();
    ASSERT_TRUE(quad);
    auto volume = std::make_unique<ShadowVolumeGeometry>();
    const Vec3 l{0, 0, 3};
    ASSERT_TRUE(BuildShadowVolumeGeometry(*quad->Objects.First, l, *volume));
    for (int32_t v = 0; v < volume->VertexCount; v += 2)
        EXPECT_EQ(volume->Vertices[v + 1], volume->Vertices[v] + l);
    for (int32_t t = 0; t < volume->TriangleCount; t += 2) {
        const uint16_t* q = &volume->Indices[t * 3];
        EXPECT_EQ(q[1], q[0] + 1);  // a, a+1, b, b, a+1, b+1
        EXPECT_EQ(q[2], q[3]);
        EXPECT_EQ(q[4], q[0] + 1);
        EXPECT_EQ(q[5], q[2] + 1);
    }
}

// Disjoint edges covered by lit faces three at a time, every edge on the silhouette.
struct EdgeSoup {
    std::vector<Vec3> Vertices;
    std::vector<uint16_t> Edges;
    std::vector<DMeshObject::Face> Faces;
    DMeshObject Object{};

    explicit EdgeSoup(int32_t edges)
    {
        for (int32_t e = 0; e < edges; ++e) {
            Vertices.push_back(Vec3{float(e), 0, 0});
            Vertices.push_back(Vec3{float(e), 1, 0});
            Edges.push_back(uint16_t(2 * e));
            Edges.push_back(uint16_t(2 * e + 1));
        }
        for (int32_t f = 0; 3 * f + 2 < edges; ++f)
            Faces.push_back(
                DMeshObject::Face{{uint16_t(3 * f), uint16_t(3 * f + 1), uint16_t(3 * f + 2)}, 0, {0, 0, -1}});
        Object.ShadowVertexCount = int32_t(Vertices.size());
        Object.EdgeCount = edges;
        Object.FaceCount = int32_t(Faces.size());
        Object.ShadowVertices = Vertices.data();
        Object.Edges = reinterpret_cast<uint16_t(*)[2]>(Edges.data());
        Object.Faces = Faces.data();
    }
};

// A silhouette that would not fit the shared buffers casts no shadow instead of writing past them.
TEST(ShadowVolume, SilhouettesBeyondTheBuffersAreRefused)
{
    auto volume = std::make_unique<ShadowVolumeGeometry>();
    EdgeSoup fits(4998);  // 9996 vertices, 29988 indices
    EXPECT_TRUE(BuildShadowVolumeGeometry(fits.Object, Vec3{0, 0, 1}, *volume));
    EXPECT_EQ(volume->TriangleCount, 2 * 4998);
    EXPECT_EQ(volume->VertexCount, 2 * 9996);
    EdgeSoup tooMany(6000);  // 36000 indices
    EXPECT_FALSE(BuildShadowVolumeGeometry(tooMany.Object, Vec3{0, 0, 1}, *volume));
    EXPECT_EQ(volume->TriangleCount, 0);
    EXPECT_EQ(volume->VertexCount, 0);
}

// Shadow geometry made by code is not checked by the file reader: an edge naming a missing shadow
// vertex, or a face naming a missing edge, is passed over.
TEST(ShadowVolume, MissingShadowVerticesAndEdgesArePassedOver)
{
    auto volume = std::make_unique<ShadowVolumeGeometry>();
    EdgeSoup soup(3);
    soup.Edges[1] = 60000;
    soup.Faces[0].Edges[2] = 9;
    EXPECT_TRUE(BuildShadowVolumeGeometry(soup.Object, Vec3{0, 0, 1}, *volume));
    EXPECT_EQ(volume->TriangleCount, 2);  // only edge 1 is left
}

}  // namespace
