// The procedural "@" meshes, built without a device: their names, sizes, vertices and stages.
#include "basic/mesh/procedural_mesh.h"

#include <cmath>
#include <cstring>

#include "mesh_fixture.h"

namespace {

using namespace meshtest;

TEST(ProceduralMesh, NullMeshIsATinyEmptyBox)
{
    // The maker returns a raw mesh, which MeshPtr then owns. With no frames to search,
    // RandomSurfacePoint further down has to give the zero vector.
    MeshPtr mesh(MakeNullMesh(nullptr));
    ASSERT_TRUE(mesh);
    EXPECT_STREQ(mesh->Name, "@Null");
    EXPECT_EQ(mesh->VertexCount, 0);
    EXPECT_EQ(mesh->Objects.Count, 0);
    EXPECT_EQ(mesh->Frames.Count, 0);
    EXPECT_EQ(mesh->Fvf, MeshFvf::PositionNormalTex);
    EXPECT_EQ(mesh->BoxMin, (Vec3{-0.01f, -0.01f, -0.01f}));
    EXPECT_EQ(mesh->BoxMax, (Vec3{0.01f, 0.01f, 0.01f}));
    EXPECT_EQ(mesh->RandomSurfacePoint(), (Vec3{0, 0, 0}));
}

TEST(ProceduralMesh, RingIsOneDoubleSidedStrip)
{
    MeshPtr mesh(MakeRing(nullptr, 1.0f, 2.0f, 3));
    ASSERT_TRUE(mesh);
    EXPECT_STREQ(mesh->Name, "@Ring 1 2 3");
    // Each of the 3 + 1 positions around the ring has two vertices per side, 16 in all. One strip
    // of 16 vertices makes 14 triangles: 6 in front, 6 behind and 2 that join the sides. The
    // joining ones have no real area, because vertex 7 (inner, last position) and vertex 8 (inner,
    // first position) are the same point up to rounding.
    EXPECT_EQ(mesh->VertexCount, 16);
    EXPECT_EQ(mesh->IndexCount, 0);
    const DMeshStage* s = mesh->Objects.First->Parts.First->Stages.First;
    EXPECT_EQ(s->PrimitiveType, MeshPrimitive::TriangleStrip);
    EXPECT_EQ(s->VertexCount, 16);
    EXPECT_EQ(s->PrimitiveCount, 14);
    EXPECT_EQ(mesh->Frames.First->Object, mesh->Objects.First);
    // Front strip: outer, inner pairs facing -z; back strip: the same points swapped, facing +z.
    for (int i = 0; i <= 3; ++i) {
        const Vec3 outer = mesh->GetVertex(2 * i), inner = mesh->GetVertex(2 * i + 1);
        EXPECT_NEAR(Vec3Length(outer), 2.0f, 1e-5f);
        EXPECT_NEAR(Vec3Length(inner), 1.0f, 1e-5f);
        EXPECT_EQ(mesh->GetVertexNormal(2 * i), (Vec3{0, 0, -1}));
        // The back strip starts at vertex 8, so for i = 1 the outer point is 11 and the inner one
        // 10. Both strips start on an even vertex, so it is the swap within each pair that
        // reverses the winding.
        EXPECT_EQ(mesh->GetVertex(2 * 3 + 3 + 2 * i), outer);
        EXPECT_EQ(mesh->GetVertex(2 * 3 + 2 + 2 * i), inner);
        EXPECT_EQ(mesh->GetVertexNormal(2 * 3 + 3 + 2 * i), (Vec3{0, 0, 1}));
        EXPECT_NEAR(mesh->GetVertexTexCoord(2 * i).x, float(i) / 3.0f, 1e-6f);
        EXPECT_EQ(mesh->GetVertexTexCoord(2 * i).y, 1.0f);
        EXPECT_EQ(mesh->GetVertexTexCoord(2 * i + 1).y, 0.0f);
    }
    // The strip closes: the last pair lies on the first.
    EXPECT_NEAR(Vec3Distance(mesh->GetVertex(6), mesh->GetVertex(0)), 0.0f, 1e-5f);
    EXPECT_NEAR(mesh->BoxMax.x, 2.0f, 1e-5f);

    // No segments would divide by zero: refused.
    EXPECT_EQ(MakeRing(nullptr, 1.0f, 2.0f, 0), nullptr);
}

TEST(ProceduralMesh, WholeSphereSector)
{
    const float pi = 3.14159265f;
    MeshPtr mesh(MakeSphereSect(nullptr, 0, 2 * pi, 1, 40, pi / 2, -pi / 2, 1, 20, 0, 1, 0, 1, true, false,
                                MeshFvf::PositionNormalTex));
    ASSERT_TRUE(mesh);
    // The literal has 62 characters, so the limit of 64 takes in its terminator and a name with
    // anything added at the end fails too.
    EXPECT_EQ(std::strncmp(mesh->Name, "@SphereSect 0 6.28319 1 40 1.5708 -1.5708 1 20 0 1 0 1 1 0 112", 64), 0)
        << mesh->Name;
    // 40 by 20 segments need 41 by 21 vertices. The 800 quads take two triangles each, hence 1600
    // triangles and 4800 indices.
    EXPECT_EQ(mesh->VertexCount, 41 * 21);
    EXPECT_EQ(mesh->IndexCount, 4800);
    const DMeshStage* s = mesh->Objects.First->Parts.First->Stages.First;
    EXPECT_EQ(s->PrimitiveCount, 1600);
    EXPECT_EQ(s->AddressU, gfx::Address::Wrap);
    for (int32_t i = 0; i < mesh->VertexCount; ++i) {
        EXPECT_NEAR(Vec3Length(mesh->GetVertex(i)), 1.0f, 1e-5f);
        EXPECT_EQ(mesh->GetVertexNormal(i), mesh->GetVertex(i));
    }
    // Each row ends on the point where it began, but with u = 1 instead of 0. If the last quad
    // reused the first column, its u would run from 39/40 back to 0 and squeeze almost the whole
    // texture into one quad.
    for (int row = 0; row <= 20; ++row) {
        const int32_t first = row * 41, last = row * 41 + 40;
        EXPECT_NEAR(Vec3Distance(mesh->GetVertex(first), mesh->GetVertex(last)), 0.0f, 1e-5f);
        EXPECT_EQ(mesh->GetVertexTexCoord(first).x, 0.0f);
        EXPECT_EQ(mesh->GetVertexTexCoord(last).x, 1.0f);
    }
    for (int32_t i = 0; i < mesh->IndexCount; ++i)
        EXPECT_LT(mesh->Indices[i], mesh->VertexCount);
    // Triangles face outwards (clockwise seen from outside, as the engine draws front faces).
    int outward = 0;
    for (int32_t t = 0; t < mesh->IndexCount; t += 3) {
        const Vec3 a = mesh->GetVertex(mesh->Indices[t]), b = mesh->GetVertex(mesh->Indices[t + 1]),
                   c = mesh->GetVertex(mesh->Indices[t + 2]);
        const Vec3 n = Vec3Cross(b - a, c - a);
        // The sum a + b + c points from the sphere's centre towards the triangle, so a positive
        // dot product means an outward normal. The length test drops the pole triangles by size,
        // since the cosine of a float pi/2 is about 4e-8 and their area need not be exactly zero.
        if (Vec3LengthSq(n) > 1e-12f && Vec3Dot(n, a + b + c) > 0)
            ++outward;
    }
    EXPECT_EQ(outward, 1600 - 2 * 40);  // the pole rows hold one degenerate triangle per quad
}

TEST(ProceduralMesh, SphereSectorPatchesAndFormats)
{
    // Two by two patches of 3 x 2 segments, clamped, with the point as texture coordinate.
    MeshPtr mesh(MakeSphereSect(nullptr, 0, 1, 2, 3, 0, 1, 2, 2, 0, 1, 0, 1, false, false, MeshFvf::DiffuseTex3));
    ASSERT_TRUE(mesh);
    // Patches share no vertices, even along common borders: each has (3 + 1) x (2 + 1) = 12 of its
    // own and 3 x 2 quads of 6 indices, so 36 indices.
    EXPECT_EQ(mesh->VertexCount, 4 * 3 * 4);
    EXPECT_EQ(mesh->IndexCount, 4 * 6 * 3 * 2);
    const DMeshPart* part = mesh->Objects.First->Parts.First;
    ASSERT_EQ(part->Stages.Count, 4);
    int k = 0;
    for (const DMeshStage* s = part->Stages.First; s; s = s->Next, ++k) {
        EXPECT_EQ(s->FirstVertex, k * 12);
        EXPECT_EQ(s->StartIndex, k * 36);
        EXPECT_EQ(s->VertexCount, 12);
        EXPECT_EQ(s->PrimitiveCount, 12);
        EXPECT_EQ(s->AddressU, gfx::Address::Clamp);
        for (int32_t i = s->StartIndex; i < s->StartIndex + 36; ++i) {
            // Indices count from the start of the mesh, not of the stage: the second patch uses 12
            // to 23.
            EXPECT_GE(mesh->Indices[i], s->FirstVertex);
            EXPECT_LT(mesh->Indices[i], s->FirstVertex + s->VertexCount);
        }
    }
    // The third stage is the first longitude patch of the second latitude patch.
    const Vec3 p = mesh->GetVertex(24);
    // Latitude 0 to 1 split in two puts this patch's first row at 0.5, and its first longitude is
    // 0.
    EXPECT_NEAR(p.y, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(p.x, std::cos(0.5f), 1e-6f);
    float uvw[3];
    // In this format the three texture coordinates follow 12 bytes of position and 4 bytes of
    // colour.
    std::memcpy(uvw, mesh->Vertices + 24 * mesh->VertexSize + 16, 12);
    EXPECT_EQ(uvw[0], p.x);
    EXPECT_EQ(uvw[1], p.y);
    EXPECT_EQ(uvw[2], p.z);

    // Counts that would divide by zero, vertices beyond 16-bit indices, and unknown formats are refused.
    EXPECT_EQ(MakeSphereSect(nullptr, 0, 1, 0, 3, 0, 1, 1, 2, 0, 1, 0, 1, true, false, MeshFvf::PositionNormalTex),
              nullptr);
    EXPECT_EQ(MakeSphereSect(nullptr, 0, 1, 1, 0, 0, 1, 1, 2, 0, 1, 0, 1, true, false, MeshFvf::PositionNormalTex),
              nullptr);
    // 401 x 401 vertices make 160801, while 16-bit indices can tell only 65536 apart.
    EXPECT_EQ(MakeSphereSect(nullptr, 0, 1, 1, 400, 0, 1, 1, 400, 0, 1, 0, 1, true, false, MeshFvf::PositionNormalTex),
              nullptr);
    EXPECT_EQ(MakeSphereSect(nullptr, 0, 1, 1, 3, 0, 1, 1, 2, 0, 1, 0, 1, true, false, 1234), nullptr);
}

}  // namespace

namespace {

// Per-vertex colours reach only the formats that hold them; the material of the most detailed parts
// is replaced whole.
TEST(MeshEdit, ColoursAndMaterial)
{
    const float pi = 3.14159265f;
    MeshPtr coloured(MakeSphereSect(nullptr, 0, pi, 1, 2, 0, 1, 1, 1, 0, 1, 0, 1, true, false, MeshFvf::DiffuseTex3));
    MeshPtr plain(
        MakeSphereSect(nullptr, 0, pi, 1, 2, 0, 1, 1, 1, 0, 1, 0, 1, true, false, MeshFvf::PositionNormalTex));
    ASSERT_TRUE(coloured && plain);
    // A copy of every vertex byte, so that a colour written into a format without room for it
    // shows up wherever it lands.
    const std::vector<uint8_t> before(plain->Vertices, plain->Vertices + plain->VertexCount * plain->VertexSize);
    coloured->SetColors(ColorF{1.0f, 0.5f, 0.0f, 2.0f}, ColorF{0, 0, 0, 0});
    plain->SetColors(ColorF{1.0f, 0.5f, 0.0f, 2.0f}, ColorF{0, 0, 0, 0});
    for (int32_t i = 0; i < coloured->VertexCount; ++i) {
        uint32_t diffuse = 0;
        std::memcpy(&diffuse, coloured->Vertices + i * coloured->VertexSize + 12, 4);
        // From the top byte down this is alpha, red, green, blue: alpha 2.0 is clamped to FF
        // instead of wrapping round.
        EXPECT_EQ(diffuse, 0xFFFF8000u);  // 0.5 x 255 + 0.5 = 128
    }
    EXPECT_EQ(std::vector<uint8_t>(plain->Vertices, plain->Vertices + plain->VertexCount * plain->VertexSize), before);

    gfx::Material m{};
    m.Diffuse = gfx::ColorValue{0.25f, 0.5f, 0.75f, 1.0f};
    m.Power = 7.0f;
    plain->SetMaterial(m);
    const DMeshStage* s = plain->Objects.First->Parts.Last->Stages.First;
    EXPECT_EQ(s->Material.Diffuse.b, 0.75f);
    EXPECT_EQ(s->Material.Power, 7.0f);
}

}  // namespace
