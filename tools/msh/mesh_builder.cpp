/*
 * Gathers geometry, frames, points and sequences into one msh::File, then derives the data that
 * can only be worked out from finished triangles. Every call writes to the element begun last, so
 * an object, a part and a stage must be begun in that order before any geometry, and AddTrack
 * needs a frame. The solids reach the file only through AddVertex and AddIndexedTriangle, which
 * keep the vertex, index and primitive counts of the stage in step. Finish comes last: it sums
 * tangents over the indexed triangles, then builds the damage marks and shadow geometry.
 */
#include "mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace mshbuild {

msh::Material MakeMaterial(float r, float g, float b, float a, float specular, float emissive)
{
    msh::Material m{};
    m.Diffuse = Vec4{r, g, b, a};
    m.Ambient = Vec4{r, g, b, a};
    m.Specular = Vec4{specular, specular, specular, 1.0f};
    m.Emissive = Vec4{r * emissive, g * emissive, b * emissive, 1.0f};
    m.Power = 20.0f;
    return m;
}

msh::Key LinearKey(float time, float value)
{
    msh::Key k{};
    k.Time = time;
    k.Value = value;
    k.Shape = 3;
    return k;
}

MeshBuilder::MeshBuilder() { F.HeaderWord = 0x00010000; }

void MeshBuilder::BeginObject(uint16_t id)
{
    F.Objects.emplace_back();
    CurrentObject().Id = id;
}

void MeshBuilder::BeginPart(float threshold)
{
    CurrentObject().Parts.emplace_back();
    CurrentPart().Threshold = threshold;
}

// Fixes the start of the stage's runs at the present ends of the shared arrays. Geometry must
// therefore be complete before the next stage begins, since a stage cannot be extended afterwards.
void MeshBuilder::BeginStage(const msh::Material& material, const std::string& texture, uint8_t blend, uint8_t booster,
                             float reflectivity)
{
    msh::Stage s{};
    s.Mat = material;
    s.Texture = texture;
    s.AddressU = s.AddressV = 2;
    s.Blend = blend;
    s.Booster = booster;
    s.Reflectivity = reflectivity;
    // ComputeTangents and BuildMarks skip any other primitive type.
    s.Primitive = msh::FileTriangleList;
    s.FirstVertex = static_cast<uint32_t>(F.Vertices.size());
    s.StartIndex = static_cast<uint32_t>(F.Indices.size());
    CurrentPart().Stages.push_back(s);
}

uint32_t MeshBuilder::AddVertex(const Vec3& position, const Vec3& normal, float u, float v)
{
    msh::Stage& s = CurrentStage();
    msh::Vertex vx{};
    vx.Position = position;
    vx.Normal = normal;
    vx.U = u;
    vx.V = v;
    F.Vertices.push_back(vx);
    // The number counts from the start of the stage, not of the file; AddIndexedTriangle adds
    // FirstVertex back.
    return s.VertexCount++;
}

// Takes stage numbers and stores file-wide ones: with FirstVertex 100, the triangle (0, 1, 2) is
// stored as 100, 101, 102. Stored indices have 16 bits, so the whole file must keep within 65536
// vertices.
void MeshBuilder::AddIndexedTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    msh::Stage& s = CurrentStage();
    for (uint32_t i : {a, b, c})
        F.Indices.push_back(static_cast<uint16_t>(s.FirstVertex + i));
    ++s.PrimitiveCount;
}

void MeshBuilder::AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c)
{
    // With clockwise front faces in a left-handed system this cross product points outward, so the
    // order of the corners decides the side that is lit as well as the side that is seen.
    const Vec3 n = Vec3Normalize(Vec3Cross(b - a, c - a));
    uint32_t i0 = AddVertex(a, n, 0.0f, 0.0f);
    uint32_t i1 = AddVertex(b, n, 1.0f, 0.0f);
    uint32_t i2 = AddVertex(c, n, 0.0f, 1.0f);
    AddIndexedTriangle(i0, i1, i2);
}

void MeshBuilder::AddBox(const Vec3& c, const Vec3& h)
{
    // Each face: its normal and two axes spanning it, ordered so that the quad is clockwise from outside.
    struct FaceAxes {
        Vec3 n, u, v;
    };
    // In each row v cross u equals n; for +x, y cross z gives x. A changed row must keep this, or
    // its face turns inside out.
    const FaceAxes faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const FaceAxes& f : faces) {
        const Vec3 center = c + Vec3Modulate(f.n, h);
        const Vec3 du = Vec3Modulate(f.u, h), dv = Vec3Modulate(f.v, h);
        // Repeats are the full edge length over the tile size: half sizes (7, 1, 10) with a tile
        // of 4 give the top face 14 / 4 = 3.5 by 20 / 4 = 5 repeats.
        const float su = Tile > 0.0f ? 2.0f * Vec3Length(du) / Tile : 1.0f;
        const float sv = Tile > 0.0f ? 2.0f * Vec3Length(dv) / Tile : 1.0f;
        // Four vertices for each face, none shared between faces, so that every face keeps its own
        // flat normal.
        uint32_t a = AddVertex(center - du - dv, f.n, 0, sv);
        uint32_t b = AddVertex(center - du + dv, f.n, 0, 0);
        uint32_t d = AddVertex(center + du + dv, f.n, su, 0);
        uint32_t e = AddVertex(center + du - dv, f.n, su, sv);
        AddIndexedTriangle(a, b, d);
        AddIndexedTriangle(a, d, e);
    }
}

void MeshBuilder::AddCylinderZ(float x, float y, float z0, float r0, float z1, float r1, int segments)
{
    const float step = 6.2831853f / float(segments);
    // The z part of the side normal, which leans towards the narrower end. From radius 8 at z -30
    // to radius 7 at z 20 it is 1 / 50 = 0.02. The sign keeps this true when z1 lies below z0, and
    // the lower bound avoids a division by zero for equal ends.
    const float slope = (r0 - r1) / std::max(1e-6f, std::fabs(z1 - z0)) * (z1 > z0 ? 1.0f : -1.0f);
    for (int i = 0; i < segments; ++i) {
        // The last segment closes on angle 0 exactly, so that the seam's positions are equal.
        const float a0 = step * float(i), a1 = i + 1 == segments ? 0.0f : step * float(i + 1);
        const Vec3 d0{std::cos(a0), std::sin(a0), 0}, d1{std::cos(a1), std::sin(a1), 0};
        const Vec3 base{x, y, 0};
        const Vec3 p00 = base + d0 * r0 + Vec3{0, 0, z0}, p01 = base + d1 * r0 + Vec3{0, 0, z0};
        const Vec3 p10 = base + d0 * r1 + Vec3{0, 0, z1}, p11 = base + d1 * r1 + Vec3{0, 0, z1};
        const Vec3 n0 = Vec3Normalize(Vec3{d0.x, d0.y, slope}), n1 = Vec3Normalize(Vec3{d1.x, d1.y, slope});
        // With a tile size the texture repeats around the larger rim and along the length by it.
        const float su = Tile > 0.0f ? std::max(1.0f, std::round(6.2831853f * std::max(r0, r1) / Tile)) : 1.0f;
        const float sv = Tile > 0.0f ? std::fabs(z1 - z0) / Tile : 1.0f;
        // The last segment ends at u = su rather than 0, although its angle returns to 0. Because
        // su is a whole number, the texture meets itself at the seam: radius 8 with a tile of 10
        // gives 50.27 / 10, rounded to 5.
        const float u0 = su * float(i) / float(segments), u1 = su * float(i + 1) / float(segments);
        uint32_t a = AddVertex(p00, n0, u0, sv), b = AddVertex(p10, n0, u0, 0);
        uint32_t c = AddVertex(p11, n1, u1, 0), d = AddVertex(p01, n1, u1, sv);
        // Clockwise from outside for a tube along +z: (p00, p01, p11) winds the other way, so swap.
        if (z1 > z0) {
            // At a tip b and c are the same point, so this triangle would have no area. A cone
            // narrowing to 0 at z1 keeps only (a, d, c) of each segment; a tip at z0 likewise
            // drops the triangle holding both a and d.
            if (r1 > 0.0f)
                AddIndexedTriangle(a, c, b);
            if (r0 > 0.0f)
                AddIndexedTriangle(a, d, c);
        } else {
            if (r1 > 0.0f)
                AddIndexedTriangle(a, b, c);
            if (r0 > 0.0f)
                AddIndexedTriangle(a, c, d);
        }
        // Caps.
        const float lo = std::min(z0, z1), hi = std::max(z0, z1);
        // The caps go by height, not by argument order: z0 = 5 with r0 = 2 and z1 = 1 with r1 = 3
        // give rlo = 3 and rhi = 2.
        const float rlo = z0 < z1 ? r0 : r1, rhi = z0 < z1 ? r1 : r0;
        if (rlo > 0.0f) {
            uint32_t cc = AddVertex(Vec3{x, y, lo}, {0, 0, -1}, 0.5f, 0.5f);
            // The rim maps to the circle inscribed in the texture, whatever the radius or tile
            // size: direction (1, 0) lands on (1, 0.5) and (0, 1) on (0.5, 0).
            uint32_t e0 =
                AddVertex(base + d0 * rlo + Vec3{0, 0, lo}, {0, 0, -1}, 0.5f + d0.x * 0.5f, 0.5f - d0.y * 0.5f);
            uint32_t e1 =
                AddVertex(base + d1 * rlo + Vec3{0, 0, lo}, {0, 0, -1}, 0.5f + d1.x * 0.5f, 0.5f - d1.y * 0.5f);
            // Rim points reversed against the upper cap, because this one faces -z.
            AddIndexedTriangle(cc, e1, e0);
        }
        if (rhi > 0.0f) {
            uint32_t cc = AddVertex(Vec3{x, y, hi}, {0, 0, 1}, 0.5f, 0.5f);
            uint32_t e0 =
                AddVertex(base + d0 * rhi + Vec3{0, 0, hi}, {0, 0, 1}, 0.5f + d0.x * 0.5f, 0.5f - d0.y * 0.5f);
            uint32_t e1 =
                AddVertex(base + d1 * rhi + Vec3{0, 0, hi}, {0, 0, 1}, 0.5f + d1.x * 0.5f, 0.5f - d1.y * 0.5f);
            AddIndexedTriangle(cc, e0, e1);
        }
    }
}

void MeshBuilder::AddSphere(const Vec3& center, const Vec3& radii, int slices, int stacks)
{
    // The stage may already hold other solids, so the grid's numbers start from its present count.
    const uint32_t first = CurrentStage().VertexCount;
    // Lays out a grid of (stacks + 1) rows by (slices + 1) columns from the +y pole down. The
    // extra column repeats the first one's positions with u = 1, so the texture does not run
    // backwards across the seam.
    for (int i = 0; i <= stacks; ++i) {
        const float lat = 1.5707964f - 3.1415927f * float(i) / float(stacks);
        for (int j = 0; j <= slices; ++j) {
            // The last column closes on longitude 0 exactly, so that the seam's positions are equal.
            const float lon = j == slices ? 0.0f : 6.2831853f * float(j) / float(slices);
            Vec3 p{std::cos(lon) * std::cos(lat), std::sin(lat), std::sin(lon) * std::cos(lat)};
            if (i == 0 || i == stacks)
                p = Vec3{0.0f, i == 0 ? 1.0f : -1.0f, 0.0f};  // exact poles
            // The normal of an ellipsoid is the unit-sphere point divided by the radii, not
            // multiplied by them. No radius may be 0.
            const Vec3 n = Vec3Normalize(Vec3{p.x / radii.x, p.y / radii.y, p.z / radii.z});
            AddVertex(center + Vec3Modulate(p, radii), n, float(j) / float(slices), float(i) / float(stacks));
        }
    }
    // Each cell gives two triangles, except at the poles, where one of them would have two corners
    // on the same point. 16 slices by 8 stacks make 17 * 9 = 153 vertices and 2 * 16 * 7 = 224
    // triangles.
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const uint32_t t = first + uint32_t(j + (slices + 1) * i), r = first + uint32_t(j + (slices + 1) * (i + 1));
            // The same winding as the engine's sphere sectors: outward-facing clockwise.
            if (i != stacks - 1)
                AddIndexedTriangle(r, t, r + 1);
            if (i != 0)
                AddIndexedTriangle(r + 1, t, t + 1);
        }
    }
}

// The parent and object ids are stored as given, without a check that such a frame or object
// exists.
void MeshBuilder::AddFrame(uint32_t id, uint32_t parentId, const std::string& name, uint16_t objectId,
                           const Vec3& pivot, const Vec3& angles)
{
    msh::Frame f{};
    f.Id = id;
    f.ParentId = parentId;
    f.Name = name;
    f.ObjectId = objectId;
    f.Pivot = pivot;
    f.Angles = angles;
    F.Frames.push_back(f);
}

void MeshBuilder::AddTrack(uint8_t slot, float constant, const std::vector<msh::Key>& keys, uint8_t pre, uint8_t post)
{
    msh::Track t{};
    t.Slot = slot;
    t.Constant = constant;
    t.Keys = keys;
    t.PreBehaviour = pre;
    t.PostBehaviour = post;
    F.Frames.back().Tracks.push_back(t);
}

// Belongs to the current object, so it must be called before the next BeginObject. A non-null
// params must hold msh::PointParams floats.
void MeshBuilder::AddPoint(const std::string& name, const std::vector<Vec3>& positions, const float* params)
{
    msh::Point p{};
    p.Name = name;
    p.Positions = positions;
    if (params)
        std::copy(params, params + msh::PointParams, p.Params);
    CurrentObject().Points.push_back(p);
}

void MeshBuilder::AddSequence(const std::string& name, float start, float end)
{
    F.Sequences.push_back(msh::Sequence{name, start, end});
}

namespace {

// The tangent frame of each vertex from the texture-coordinate gradients of its triangles.
void ComputeTangents(msh::File& f)
{
    for (msh::Object& o : f.Objects)
        for (msh::Part& p : o.Parts)
            for (msh::Stage& s : p.Stages) {
                if (s.Primitive != msh::FileTriangleList)
                    continue;
                for (uint32_t t = 0; t < s.PrimitiveCount; ++t) {
                    msh::Vertex* v[3];
                    for (int k = 0; k < 3; ++k)
                        v[k] = &f.Vertices[f.Indices[s.StartIndex + 3 * t + k]];
                    const Vec3 e1 = v[1]->Position - v[0]->Position, e2 = v[2]->Position - v[0]->Position;
                    const float du1 = v[1]->U - v[0]->U, dv1 = v[1]->V - v[0]->V;
                    const float du2 = v[2]->U - v[0]->U, dv2 = v[2]->V - v[0]->V;
                    const float det = du1 * dv2 - du2 * dv1;
                    // Triangles whose texture coordinates span no area have no tangent direction
                    // and add nothing.
                    if (std::fabs(det) < 1e-12f)
                        continue;
                    // Solves the two edges for the directions in which u and v grow. With
                    // AddTriangle's coordinates (0, 0), (1, 0), (0, 1) det is 1, the tangent is e1
                    // and the binormal e2.
                    const Vec3 tangent = (e1 * dv2 - e2 * dv1) * (1.0f / det);
                    const Vec3 binormal = (e2 * du1 - e1 * du2) * (1.0f / det);
                    for (msh::Vertex* x : v) {
                        x->Tangent += tangent;
                        x->Binormal += binormal;
                    }
                }
                // Only after all triangles of the stage are summed, so that a vertex shared by
                // several gets their blended direction.
                for (uint32_t i = s.FirstVertex; i < s.FirstVertex + s.VertexCount; ++i) {
                    msh::Vertex& x = f.Vertices[i];
                    x.Tangent = Vec3Normalize(x.Tangent);
                    x.Binormal = Vec3Normalize(x.Binormal);
                }
            }
}

// The damage-mark mesh of a part: its triangles with coordinates projected along the main axis of
// each triangle's normal, equal vertices merged.
void BuildMarks(const msh::File& f, msh::Part& p)
{
    p.MarkVertices.clear();
    p.MarkIndices.clear();
    // The key holds the projected coordinates too, so a corner splits where its faces project
    // along different axes. Corner (3, 3, 6) of a box yields (6.5, -2.5), (3.5, -5.5) and (3.5,
    // -2.5): three mark vertices at one position.
    std::map<std::tuple<float, float, float, float, float>, uint16_t> merged;
    for (const msh::Stage& s : p.Stages) {
        if (s.Primitive != msh::FileTriangleList)
            continue;
        for (uint32_t t = 0; t < s.PrimitiveCount; ++t) {
            const msh::Vertex* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = &f.Vertices[f.Indices[s.StartIndex + 3 * t + k]];
            const Vec3 n = Vec3Cross(v[1]->Position - v[0]->Position, v[2]->Position - v[0]->Position);
            const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
            // Ties fall to y before z, and to x before either.
            const int axis = az > ax && az > ay ? 2 : ay > ax ? 1 : 0;
            // A triangle can add three vertices and mark indices have 16 bits; at the limit the
            // part keeps the marks built so far.
            if (p.MarkVertices.size() + 3 > 0xFFFF)
                return;
            for (const msh::Vertex* x : v) {
                const Vec3& q = x->Position;
                const float a = axis == 0 ? q.z : q.x, b = axis == 0 ? q.y : axis == 1 ? q.z : q.y;
                msh::MarkVertex mv{q, 0, 0, a + 0.5f, 0.5f - b};
                auto key = std::make_tuple(q.x, q.y, q.z, mv.U, mv.V);
                auto it = merged.find(key);
                if (it == merged.end()) {
                    it = merged.emplace(key, static_cast<uint16_t>(p.MarkVertices.size())).first;
                    p.MarkVertices.push_back(mv);
                }
                p.MarkIndices.push_back(it->second);
            }
        }
    }
}

}  // namespace

// Call once, after the last geometry: tangents are added to what the vertices already hold, so a
// second run would start from the first one's unit vectors. The reference is to the builder's own
// file and lives no longer than the builder.
msh::File& MeshBuilder::Finish()
{
    ComputeTangents(F);
    for (msh::Object& o : F.Objects) {
        for (msh::Part& p : o.Parts)
            BuildMarks(F, p);
        msh::BuildShadowGeometry(F, o);
    }
    return F;
}

}  // namespace mshbuild
