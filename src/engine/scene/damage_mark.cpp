/*
 * Keeps a growing overlay of damaged triangles for one mesh part. Init allocates per-vertex states
 * and buffers big enough for the whole mark mesh; Hit and Spread raise intensities in the states
 * and then call Build, which appends newly touched triangles and recolours the buffered vertices;
 * Draw submits what has been gathered. Used in each buffer counts what is filled, and BufferIndex
 * maps a mesh vertex to its place there. The other methods rely on a successful Init.
 */
#include "engine/scene/damage_mark.h"

#include <cstring>

#include "basic/app/dapplication.h"
#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/math/random.h"
#include "basic/mesh/mesh.h"
#include "basic/texture/texture.h"
#include "engine/scene/mesh_object.h"
#include "engine/scene/render_target.h"

using namespace gfx;

namespace {

// A vertex of the mark buffers (format 450): position, diffuse, specular, one texture coordinate.
struct MarkVertex {
    Vec3 Position;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};
// The buffer stride and the offset into the mesh's mark vertices rest on this size, so padding or
// a new field must stop the build.
static_assert(sizeof(MarkVertex) == 28, "mark vertices are 28 bytes");

constexpr int32_t MarkVertexBytes = 28;
constexpr int32_t MarkUOffset = 20;  // the texture coordinate within a mark vertex of the mesh

}  // namespace

SDamageMark::~SDamageMark()
{
    // Init can fail at several points, so each member is checked before it is released.
    if (Owner)
        Owner->Marks.Remove(this);
    if (Vertices) {
        Vertices->Free();
        delete Vertices;
    }
    if (Indices) {
        Indices->Free();
        delete Indices;
    }
    delete[] States;
    delete[] TriangleDone;
    if (Texture)
        Texture->Release();
}

bool SDamageMark::Init(SMeshPart* part, DMeshPart* level, const char* texture, float scale, float offsetU,
                       float offsetV)
{
    // The mark joins the part's list before anything can fail. After a false result the caller
    // must delete it, not use it: the destructor takes it off the list, while the states or
    // buffers may be missing.
    DS = part->DS;
    Owner = part;
    part->Marks.Append(this);
    Level = level;
    Texture = DS && texture ? DS->GetTexture(texture) : nullptr;
    if (!Texture) {
        LogPrint("SDamageMark::Init: the mark texture \"%s\" cannot be had", texture ? texture : "");
        return false;
    }
    const int32_t vertexCount = level->MarkVertexCount;
    const int32_t indexCount = level->MarkIndexCount;
    if (vertexCount <= 0 || indexCount < 0 || !level->MarkVertices || (indexCount > 0 && !level->MarkIndices))
        return false;
    // A scale of 0 would make every coordinate infinite; the texture is then used at its own size.
    const float invScale = scale != 0.0f ? 1.0f / scale : 1.0f;
    States = new VertexState[size_t(vertexCount)];
    // The extra element keeps the array from being empty, and the trailing parentheses clear it,
    // so no triangle counts as done.
    TriangleDone = new uint8_t[size_t(indexCount / 3 + 1)]();
    for (int32_t i = 0; i < vertexCount; ++i) {
        float uv[2];
        std::memcpy(uv, level->MarkVertices + size_t(i) * MarkVertexBytes + MarkUOffset, sizeof uv);
        // With scale 4 and offset 0.5, a coordinate of 0.25 becomes 0.25 / 4 + 0.5 = 0.5625.
        States[i] = {uv[0] * invScale + offsetU, uv[1] * invScale + offsetV, 0.0f, -1, false};
    }
    // Build adds a vertex or a triangle at most once, so these capacities suffice until Spread
    // empties the buffers.
    Vertices = new DDynVertexBuffer(DS, vertexCount, MeshFvf::ColoredTex, MarkVertexBytes, false, true, false, true);
    Indices = new DDynIndexBuffer(DS, indexCount > 0 ? indexCount : 1, false, true, false, true);
    if (!Vertices->Reserve(vertexCount) || !Indices->Reserve(indexCount > 0 ? indexCount : 1)) {
        LogPrint("SDamageMark::Init: the mark buffers of %d vertices cannot be made", vertexCount);
        return false;
    }
    // Build appends at Used, so both buffers have to start at 0.
    Vertices->Used = 0;
    Indices->Used = 0;
    Blend = 3;
    if (TheApp)
        TheApp->DrawScreen();
    return true;
}

// Works in two passes. The first appends each triangle that has a hit corner and is not yet done,
// the second recolours the buffered vertices and counts the damaged ones. It returns early,
// without recolouring, if a buffer cannot be locked.
void SDamageMark::Build()
{
    const int32_t vertexCount = Level->MarkVertexCount;
    const int32_t triangles = Level->MarkIndexCount / 3;
    for (int32_t t = 0; t < triangles; ++t) {
        if (TriangleDone[t])
            continue;
        const uint16_t* tri = Level->MarkIndices + 3 * t;
        // Indices beyond the mark vertices would reach past the states: such a triangle is skipped.
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount)
            continue;
        if (!States[tri[0]].Hit && !States[tri[1]].Hit && !States[tri[2]].Hit)
            continue;
        uint16_t* indices = Indices->Lock(Indices->Used, 3);
        if (!indices)
            return;
        for (int k = 0; k < 3; ++k) {
            VertexState& s = States[tri[k]];
            // Corners shared between triangles are stored once: after triangle (5,6,7), triangle
            // (6,7,8) adds just vertex 8.
            if (s.BufferIndex < 0) {
                auto* v = static_cast<MarkVertex*>(Vertices->Lock(Vertices->Used, 1));
                if (!v)
                    return;
                // Lock has moved Used past the new vertex by now, hence the minus one.
                s.BufferIndex = Vertices->Used - 1;
                *v = {Level->MarkPosition(tri[k]), 0, 0, s.U, s.V};
            }
            indices[k] = uint16_t(s.BufferIndex);
        }
        TriangleDone[t] = 1;
    }
    DamagedCount = 0;
    auto* vertices = Vertices->Used > 0 ? static_cast<MarkVertex*>(Vertices->Lock(0, Vertices->Used)) : nullptr;
    for (int32_t i = 0; i < vertexCount; ++i) {
        const VertexState& s = States[i];
        if (s.BufferIndex < 0 || !vertices)
            continue;
        // Held to 0..1 before it becomes a byte: hits add up without bound.
        const float f = s.Intensity;
        const uint32_t a = f >= 1.0f ? 255u : f > 0.0f ? uint32_t(f * 255.0f) : 0u;
        // Intensity becomes an opaque grey: 0.5 gives 127 and so 0xFF7F7F7F. Corners that were not
        // hit stay black, so the mark fades out across its border triangles.
        vertices[s.BufferIndex].Diffuse = 0xFF000000u | uint32_t(a) << 16 | uint32_t(a) << 8 | uint32_t(a);
        // This threshold must agree with the one in Spread, which uses the count as the share
        // already damaged.
        if (s.Intensity >= 0.9f)
            ++DamagedCount;
    }
}

void SDamageMark::Spread(float level)
{
    const int32_t vertexCount = Level->MarkVertexCount;
    // A falling level cannot take single triangles back out, so everything but the texture
    // coordinates is reset and the mark grows again from 0.
    if (level < LastLevel) {
        for (int32_t i = 0; i < vertexCount; ++i)
            States[i] = {States[i].U, States[i].V, 0.0f, -1, false};
        std::memset(TriangleDone, 0, size_t(Level->MarkIndexCount / 3 + 1));
        DamagedCount = 0;
        Vertices->Unlock();
        Indices->Unlock();
        Vertices->Used = 0;
        Indices->Used = 0;
        LastLevel = 0.0f;
    }
    // Small rises are left to add up, as LastLevel is not changed here: after 0.50 a level of 0.53
    // does nothing, but 0.55 does.
    if (level - LastLevel < 0.04f)
        return;
    const int32_t n = DamagedCount;
    LastLevel = level;
    for (int32_t i = 0; i < vertexCount; ++i) {
        VertexState& s = States[i];
        if (s.Intensity >= 0.9f)
            continue;
        // Each vertex not yet damaged is lit with a chance equal to the missing share. At level
        // 0.5 with 30 of 100 damaged the chance is 0.2, so about 14 of the other 70 light up; the
        // level is approached, not met exactly.
        if (float(VisualRand()) / 32768.0f < level - float(n) / float(vertexCount)) {
            s.Hit = true;
            // Starts at 0.9, so the vertex counts as damaged at once and later calls pass over it;
            // a random value of 16384 gives 0.95.
            s.Intensity = 0.9f + float(VisualRand()) * 3.0517585e-6f;
        }
    }
    Build();
}

void SDamageMark::Hit(const Vec3& position, float strength)
{
    for (int32_t i = 0; i < Level->MarkVertexCount; ++i) {
        // The factor is 1/144, so q is 1 at a distance of 12, and nearer vertices get the full
        // strength. With strength 1, a vertex at 24 has q = 4 and b = 0.25, which is below 0.3 and
        // ignored. A strength under 0.3 therefore marks nothing.
        const float q = Vec3LengthSq(Level->MarkPosition(i) - position) * 0.0069444445f;
        const float b = strength / (q > 1.0f ? q : 1.0f);
        if (b >= 0.3f) {
            States[i].Hit = true;
            States[i].Intensity += b;
        }
    }
    Build();
}

void SDamageMark::Draw()
{
    // Build leaves the buffers locked, and they must be unlocked before the device draws from
    // them.
    Vertices->Unlock();
    Indices->Unlock();
    if (Indices->Used <= 0 || !Vertices->Buffer || !Indices->Buffer)
        return;
    DS->SetTexture(0, Texture->Texture);
    if (Blend == 1)
        DS->SetAlphaOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    else
        DS->SetAlphaOp(0, TexOp::Disable);
    DS->SetBlendMode(Blend);
    DS->SetTextureFactor(TextureFactor);
    DS->SetStream(0, Vertices->Buffer, MarkVertexBytes);
    DS->SetIndices(Indices->Buffer);
    const uint32_t triangles = uint32_t(Indices->Used / 3);
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, uint32_t(Vertices->Used), 0, triangles);
    const DMesh* mesh = Owner && Owner->Owner ? Owner->Owner->Mesh : nullptr;
    // The glow copy only while the frame's glow pass is on (not while another target is rendered).
    RenderPassTarget* glow = TheApp && mesh && mesh->GlowPass ? TheApp->GlowPass() : nullptr;
    if (glow) {
        // Repeats the same draw into the glow target, relying on the texture, stream and index
        // settings made above.
        glow->BeginRender(false, false);
        DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, uint32_t(Vertices->Used), 0, triangles);
        glow->EndRender();
    }
}
