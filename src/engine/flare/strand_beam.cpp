/*
 * Animates a beam of drifting strands and draws it as one indexed mesh. Init creates the buffers
 * and writes the fixed index list, Update moves the strands and rewrites the vertices in world
 * space, and Render submits what the last Update wrote. The index pattern in Init depends on the
 * order in which Update writes: strand by strand, node by node, four vertices a node.
 */
#include "engine/flare/strand_beam.h"

#include <algorithm>
#include <cmath>

#include "basic/app/dapplication.h"
#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"

using namespace gfx;

namespace {

uint32_t Argb(const ColorF& c) { return ColorToArgb(c); }

ColorF Rgb(const ColorF& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// Two unit vectors perpendicular to the unit vector a and to each other.
void Basis(const Vec3& a, Vec3& u, Vec3& v)
{
    // The helper must not be nearly parallel to a, or the cross product would be too short to
    // normalise. For a = (0, 1, 0) the x axis is taken, giving u = (0, 0, 1) and v = (1, 0, 0).
    const Vec3 helper = std::fabs(a.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    u = Vec3Normalize(Vec3Cross(helper, a));
    v = Vec3Cross(a, u);
}

}  // namespace

SStrandBeam::~SStrandBeam()
{
    if (Vertices)
        Vertices->Release();
    if (Indices)
        Indices->Release();
    Vertices = nullptr;
    Indices = nullptr;
}

bool SStrandBeam::Init(SScene* scene, int32_t kind)
{
    if (!SObject::Init(scene, nullptr, kind))
        return false;
    Alpha = 0.5f;
    if (!DS)
        return true;  // a scene without a device: the beam is updated but never drawn
    Vertices = DS->CreateVertexBuffer(BeamVertexFVF, sizeof(BeamVertex), VertexCount, nullptr,
                                      Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    // The indices never change: a managed buffer keeps them across a device reset.
    Indices = DS->CreateIndexBuffer(3 * TriangleCount, nullptr, 0, Pool::Managed);
    if (!Vertices || !Indices)
        return false;
    uint16_t* I = nullptr;
    DXCheck(DS->LockIndexBuffer(Indices, 0, 0, reinterpret_cast<void**>(&I), 0),
            "DS->LockIndexBuffer(Indices, 0, 0, (void**)&I, 0)", __FILE__, __LINE__);
    int b = 0, n = 0;
    for (int s = 0; s < StrandCount; ++s) {
        for (int k = 0; k < BeamNodeCount - 1; ++k) {
            // Five triangles join a node to the next: one from the beam's source to both centre
            // vertices, two from the centres to the outer vertices and two on to the rim.
            const int t[15] = {b,     b + 5, b + 1, b + 1, b + 5, b + 2, b + 2, b + 5,
                               b + 6, b + 2, b + 6, b + 3, b + 3, b + 6, b + 7};
            for (int x : t)
                I[n++] = uint16_t(x);
            b += 4;
        }
        // Skips the strand's last node, which starts no segment, so strands are not joined: the
        // first uses vertices 0 to 163 and the second starts at 164.
        b += 4;
    }
    Indices->Buffer->Unlock();
    return true;
}

void SStrandBeam::Update(float dt)
{
    if (TheApp && TheApp->FramesStarted && dt > 0.0f)
        PulsePhase = !PulsePhase;
    // The beam is built in the target's frame scaled to its radius: the target's sphere is the unit
    // sphere there.
    const Matrix frame = MatrixScaling(TargetRadius) * Target;
    const Matrix toFrame = MatrixInverse(frame);
    Vec3 source = Vec3TransformCoord(WorldPos, toFrame);
    const float distance = Vec3Length(source);
    const Vec3 axis = distance > 1e-6f ? source / distance : Vec3{0, 1, 0};
    Vec3 u{}, v{};
    Basis(axis, u, v);
    const float H = HalfLength > 0.0f ? HalfLength : 1.0f;

    BeamVertex* V = nullptr;
    // Discard gives up the old contents, so the loop below has to write all 492 vertices. Without
    // a buffer V stays null and the strands still drift.
    if (Vertices)
        DXCheck(DS->LockVertexBuffer(Vertices, 0, 0, reinterpret_cast<void**>(&V), Lock::Discard),
                "DS->LockVertexBuffer(Vertices, 0, 0, (void**)&V, D3DLOCK_DISCARD)", __FILE__, __LINE__);
    int w = 0;
    for (Strand& s : Strands) {
        for (int c = 0; c < 2; ++c)
            DriftValue(dt, s.Offset[c], s.OffsetTarget[c], s.OffsetSpeed[c], -StrandRadius, StrandRadius, 0.1f, 0.4f,
                       false, true, VisualRand);
        for (int i = 0; i < BeamNodeCount; ++i) {
            Node& node = s.Nodes[i];
            DriftVec3(dt, node.Jitter, node.JitterTarget, node.JitterSpeed, -0.03f, 0.03f, 2.0f, 4.0f, true, true,
                      VisualRand);
            DriftValue(dt, node.Bright, node.BrightTarget, node.BrightSpeed, 0.0f, 1.0f, 1.0f, 2.0f, true, true,
                       VisualRand);
            // The axis points from the target's centre to the source, so y falls from H on the
            // source's side to -H on the far side. With H = 1.5 the step is 0.075: node 0 lies at
            // 1.5, node 20 at 0 and node 40 at -1.5.
            const float y = H - float(i) * (2.0f * H / float(BeamNodeCount - 1));
            const float ox = s.Offset[0] + node.Jitter.x, oy = s.Offset[1] + node.Jitter.y;
            Vec3 p = axis * (y + node.Jitter.z) + u * ox + v * oy;
            const float across = std::sqrt(ox * ox + oy * oy);
            bool onSphere = false;
            if (EndOnly) {
                p = Vec3Normalize(p);
                onSphere = true;
            } else if (across < 1.0f) {
                // The node's ray along the beam meets the sphere: nodes within it lie on its surface.
                const float surface = std::sqrt(1.0f - across * across);
                // Nodes deeper than the surface are moved to the side facing the source: with
                // across = 0.6 the surface is at 0.8, and a node at y = 0.3 goes to 0.8.
                if (y < surface) {
                    p = axis * surface + u * ox + v * oy;
                    onSphere = true;
                }
            }
            float bright = PulsePhase ? node.Bright : node.Bright * 0.6f;
            ColorF colour = ColorLerp(Inner, Outer, std::clamp(bright, 0.0f, 1.0f));
            if (Flickering && (VisualRand() & 1))
                colour = ColorLerp(colour, Flicker, 0.5f + VisualRandUnit() * 0.5f);
            const float fade = (1.0f - std::fabs(y) / H) * Fade;
            const Vec3 out = across > 1e-6f ? (u * ox + v * oy) / across : u;
            float outerFade = fade;
            // On the sphere the outer glow also depends on depth: with the surface at 0.8 its
            // factor is 0 at y = 0.4, 0.5 at y = 0.6 and 1 from y = -0.8 down.
            if (onSphere && !EndOnly) {
                const float r2 = std::max(1.0f - across * across, 1e-6f);
                outerFade *= std::clamp(2.0f * (std::fabs(y / std::sqrt(r2)) - 0.5f), 0.0f, 1.0f);
            }
            if (!V)
                continue;
            // A segment's fan takes its source corner from its first node, so nodes 0 and 39
            // blacken that corner in the strand's first and last segments. No triangle uses node
            // 40's source vertex.
            const bool hiddenFan = i == 0 || i == BeamNodeCount - 2;
            const Vec3 centre = Vec3TransformCoord(p, frame);
            const Vec3 outer = Vec3TransformCoord(p + out * 0.08f, frame);
            const Vec3 rim = Vec3TransformCoord(p + out * (5.0f * H), frame);
            const ColorF core = hiddenFan ? ColorF{0, 0, 0, 0} : Rgb(Core, bright * fade);
            V[w++] = {WorldPos.x, WorldPos.y, WorldPos.z, Argb(core), 0, 0, 0};
            V[w++] = {centre.x, centre.y, centre.z, Argb(Rgb(colour, fade)), 0, 0, 0};
            V[w++] = {outer.x, outer.y, outer.z, Argb(Rgb(colour, outerFade * 0.2f)), 0, 0, 0};
            V[w++] = {rim.x, rim.y, rim.z, 0, 0, 0, 0};
        }
    }
    if (V)
        Vertices->Buffer->Unlock();
}

void SStrandBeam::Render()
{
    if (!DS || !Vertices || !Indices)
        return;
    DS->SetWorld(MatrixIdentity());
    // The fog state is saved here and put back after the draw. Black fog makes distance dim the
    // beam instead of tinting it with the scene's fog colour.
    uint32_t fogMode = 0, fogColour = 0;
    DS->GetRenderState(RenderState::FogTableMode, &fogMode);
    DS->GetRenderState(RenderState::FogColor, &fogColour);
    DS->SetRenderState(RenderState::FogTableMode, FogMode::Exp);
    DS->SetRenderState(RenderState::FogColor, 0);
    DS->SetZBuffer(true, false);
    DS->DisableStage(0);
    DS->SetBlendMode(2);
    DS->SetFVF(BeamVertexFVF);
    DS->SetStream(0, Vertices, sizeof(BeamVertex));
    DS->SetIndices(Indices);
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, VertexCount, 0, TriangleCount);
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
    DS->SetRenderState(RenderState::FogTableMode, fogMode);
    DS->SetRenderState(RenderState::FogColor, fogColour);
}
