/*
 * Builds and draws a flat arc with stepped edges and a glow along them. Build joins the scene's
 * ring list, computes the geometry in memory through BuildGeometry, then creates two vertex
 * buffers and copies the vertices in. Both arrays hold the main arc first and the end piece last,
 * so VertexCount and GlowMainCount tell Render which range belongs to which pass. Update runs the
 * delay, the hold and the fade in that order, and Render reads the same timers to decide whether
 * the arc shows.
 */
#include "engine/movie/ring_arc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/math/color.h"
#include "basic/math/matrix.h"
#include "basic/math/random.h"

using namespace gfx;

namespace {

constexpr uint32_t GlowBlue = 0x000000F0;  // the outer glow
constexpr uint32_t GlowLight = 0x00C0C0F0;  // the highlights
constexpr uint32_t BandFvf = FVF::XYZ;
constexpr uint32_t GlowFvf = FVF::XYZ | FVF::Diffuse;

Vec3 RingPoint(float angle, float radius) { return {radius * std::cos(angle), radius * std::sin(angle), 0.0f}; }

}  // namespace

RingArc::~RingArc()
{
    if (Band)
        Band->Release();
    if (Glow)
        Glow->Release();
}

void RingArc::AddBandQuad(float a, float a2, float r1, float r2)
{
    const Vec3 p[6] = {RingPoint(a, r1), RingPoint(a, r2),  RingPoint(a2, r1),
                       RingPoint(a, r2), RingPoint(a2, r1), RingPoint(a2, r2)};
    // The band holds exactly 6 x segments + 6 vertices; never more.
    for (const Vec3& v : p)
        if (BandVertices.size() < size_t(VertexCount))
            BandVertices.push_back(v);
}

void RingArc::AddGlow(const Vec3& p, uint32_t colour)
{
    if (GlowVertices.size() < GlowCapacity())
        GlowVertices.push_back({p, colour});
}

// The strip has colour c at radius r and fades to 0 at r2. Since r2 may lie on either side of r,
// the same routine serves outward and inward glows.
void RingArc::AddArcGlow(float a, float a2, float r, float r2, uint32_t c)
{
    // Strips that would not fit are dropped whole, so the buffer never holds half a strip.
    if (GlowVertices.size() + 6 > GlowCapacity())
        return;
    AddGlow(RingPoint(a, r), c);
    AddGlow(RingPoint(a, r2), 0);
    AddGlow(RingPoint(a2, r), c);
    AddGlow(RingPoint(a, r2), 0);
    AddGlow(RingPoint(a2, r), c);
    AddGlow(RingPoint(a2, r2), 0);
    GlowCount += 6;
}

void RingArc::AddRadialGlow(float a, float width, float q1, float q2, uint32_t c)
{
    if (GlowVertices.size() + 6 > GlowCapacity())
        return;
    // The tangent points towards growing angles, so a positive width fades the strip that way and
    // a negative one towards smaller angles.
    const Vec3 t{-std::sin(a) * width, std::cos(a) * width, 0.0f};
    const Vec3 p1 = RingPoint(a, q1), p2 = RingPoint(a, q2);
    AddGlow(p1, c);
    AddGlow(p2, c);
    AddGlow(p1 + t, 0);
    AddGlow(p2, c);
    AddGlow(p1 + t, 0);
    AddGlow(p2 + t, 0);
    GlowCount += 6;
}

void RingArc::BuildGeometry(float start, float end, int32_t hold, float inner, float outer, int32_t steps)
{
    const float length = end - start;
    // The count follows the length of the outer edge. A length of 1 with outer 2 gives int(63.66)
    // = 63 segments and 6 x 63 + 6 = 384 band vertices, the last six kept for the end piece.
    const int32_t segments = std::max(int32_t(length * outer * 31.830988f), 0);
    VertexCount = 6 * segments + 6;
    BandVertices.clear();
    GlowVertices.clear();
    BandVertices.reserve(size_t(VertexCount));
    GlowCount = 0;
    const float dA = segments > 0 ? length / float(segments) : length;
    const float s = steps > 0 ? (outer - inner) / float(steps) : 0.0f;
    // The least thickness of a ragged band, in radial steps. With inner 1, outer 2 and 10 steps, s
    // is 0.1 and j is 3, so r2 falls between 1.3 and 2.0 for VisualRand values from 0 to 32767.
    const int32_t j = steps > 3 ? 3 : 1;

    float r1 = 0.0f, r2 = 0.0f;
    // Both counters start at 0 so that the first segment picks its radii. A counter set to 2 keeps
    // the radius for that segment and the two after it.
    int32_t run1 = 0, run2 = 0;
    for (int32_t i = 0; i < segments; ++i) {
        const float a = start + float(i) * dA, a2 = a + dA;
        const float p1 = r1, p2 = r2;
        if (Solid) {
            r1 = inner;
            if (run2-- == 0) {
                // The outer edge alternates between outer and outer - s like teeth; r2 starts at
                // 0, so for a positive outer the first tooth is a high one.
                r2 = r2 < outer ? outer : outer - s;
                run2 = hold;
            }
        } else {
            if (run1-- == 0) {
                r1 = inner + float(VisualRand() * (steps - j + 1) / 32768) * s;
                run1 = hold + VisualRand() * hold / 32768;
            }
            if (run2-- == 0) {
                r2 = inner + float(j + VisualRand() * (steps - j + 1) / 32768) * s;
                run2 = hold + VisualRand() * hold / 32768;
            }
            // Keeps the band at least j steps thick: in the example above, an r2 of 1.5 pulls an
            // r1 of 1.4 down to 1.2. The lowered r1 stays for the rest of its run, even if r2
            // grows again.
            r1 = std::min(r1, r2 - float(j) * s);
        }
        AddBandQuad(a, a2, r1, r2);
        if (!Solid) {
            if (i == 0) {
                AddRadialGlow(a, -0.6f * s, r1, r2, GlowBlue);
                AddRadialGlow(a, -0.4f * s, r1, r2, GlowLight);
                AddRadialGlow(a, 0.15f * s, r1, r2, GlowLight);
            }
            if (i == segments - 1 && i != 0) {
                AddRadialGlow(a2, 0.6f * s, r1, r2, GlowBlue);
                AddRadialGlow(a2, 0.4f * s, r1, r2, GlowLight);
                AddRadialGlow(a2, -0.15f * s, r1, r2, GlowLight);
            }
            // A jump of the inner radius leaves a bare edge between p1 and r1. When r1 grew, the
            // band lies before this angle, so the wide glows go towards larger angles. The outer
            // edge below uses the opposite sign, because a growing r2 puts the band after the
            // angle.
            if (i > 0 && r1 != p1) {
                const float g = r1 > p1 ? 1.0f : -1.0f;
                AddRadialGlow(a, g * 0.6f * s, r1, p1, GlowBlue);
                AddRadialGlow(a, g * 0.4f * s, r1, p1, GlowLight);
                AddRadialGlow(a, -g * 0.15f * s, r1, p1, GlowLight);
            }
            AddArcGlow(a, a2, r1, r1 - 0.6f * s, GlowBlue);
            AddArcGlow(a, a2, r1, r1 - 0.4f * s, GlowLight);
            AddArcGlow(a, a2, r1, r1 + 0.15f * s, GlowLight);
        }
        if (i > 0 && r2 != p2) {
            const float g = r2 > p2 ? 1.0f : -1.0f;
            AddRadialGlow(a, -g * 0.6f * s, r2, p2, GlowBlue);
            AddRadialGlow(a, -g * 0.4f * s, r2, p2, GlowLight);
            AddRadialGlow(a, g * 0.15f * s, r2, p2, GlowLight);
        }
        AddArcGlow(a, a2, r2, r2 + 0.6f * s, GlowBlue);
        AddArcGlow(a, a2, r2, r2 + 0.4f * s, GlowLight);
        AddArcGlow(a, a2, r2, r2 - 0.15f * s, GlowLight);
    }
    // Glow vertices from this index on belong to the end piece, which Render draws in its own
    // pass.
    GlowMainCount = GlowCount;
    if (!Solid) {
        // The end piece: a thin spoke just before the start, from near the centre far outwards.
        const float a0 = start, as = start - dA / 2.0f;
        const float far = 5.0f * outer;
        AddBandQuad(a0, as, 0.15f, far);
        AddArcGlow(a0, as, 0.15f, 0.15f - 0.6f * s, GlowBlue);
        AddArcGlow(a0, as, 0.15f, 0.15f - 0.4f * s, GlowLight);
        AddArcGlow(a0, as, 0.15f, 0.15f + 0.15f * s, GlowLight);
        AddArcGlow(a0, as, far, far + 0.6f * s, GlowBlue);
        AddArcGlow(a0, as, far, far + 0.4f * s, GlowLight);
        AddArcGlow(a0, as, far, far - 0.15f * s, GlowLight);
        AddRadialGlow(a0, 0.6f * s, 0.15f, far, GlowBlue);
        AddRadialGlow(a0, 0.4f * s, 0.15f, far, GlowLight);
        AddRadialGlow(a0, -0.15f * s, 0.15f, far, GlowLight);
        AddRadialGlow(as, -0.6f * s, 0.15f, far, GlowBlue);
        AddRadialGlow(as, -0.4f * s, 0.15f, far, GlowLight);
        AddRadialGlow(as, 0.15f * s, 0.15f, far, GlowLight);
    }
    // A solid ring has no end piece: its last quad stays empty (zero area) so the counts hold.
    while (BandVertices.size() < size_t(VertexCount))
        BandVertices.push_back(BandVertices.empty() ? Vec3{} : BandVertices.back());
}

bool RingArc::Build(SRingScene* scene, float start, float end, int32_t hold, float inner, float outer, int32_t steps,
                    float spin, bool solid)
{
    Scene = scene;
    DS = scene ? scene->DS : nullptr;
    if (scene)
        scene->Rings.push_back(this);
    Solid = solid;
    // The geometry comes first because VertexCount sizes the band buffer. GlowVertices never
    // exceeds GlowCapacity, so both copies below fit their buffers.
    BuildGeometry(start, end, hold, inner, outer, steps);
    if (!DS)
        return false;
    Band = DS->CreateVertexBuffer(BandFvf, sizeof(Vec3), uint32_t(VertexCount), nullptr, 0, Pool::Default);
    Glow = DS->CreateVertexBuffer(GlowFvf, sizeof(RingGlowVertex), uint32_t(GlowCapacity()), nullptr, 0, Pool::Default);
    if (!Band || !Glow)
        return false;
    void* v = nullptr;
    if (DXCheck(DS->LockVertexBuffer(Band, 0, 0, &v, 0), "DS->LockVertexBuffer(Vertices, 0, 0, (void**)&V, 0)",
                __FILE__, __LINE__) >= 0 &&
        v) {
        std::memcpy(v, BandVertices.data(), BandVertices.size() * sizeof(Vec3));
        Band->Buffer->Unlock();
    }
    void* w = nullptr;
    if (DXCheck(DS->LockVertexBuffer(Glow, 0, 0, &w, 0), "DS->LockVertexBuffer(GlowVertices, 0, 0, (void**)&W, 0)",
                __FILE__, __LINE__) >= 0 &&
        w) {
        std::memcpy(w, GlowVertices.data(), GlowVertices.size() * sizeof(RingGlowVertex));
        Glow->Buffer->Unlock();
    }
    Spin = spin;
    return true;
}

void RingArc::Update(float dt)
{
    // When the delay runs out within this step, the arc goes on at once to its hold and spin with
    // the whole dt.
    if (Delay > 0.0f) {
        Delay -= dt;
        if (Delay > 0.0f)
            return;
        Alpha = 1.0f;
    }
    // Fading starts at the update after the one that used up the hold, and takes half a second
    // from 1 to 0.
    if (Hold > 0.0f)
        Hold -= dt;
    else
        Alpha = std::max(Alpha - 2.0f * dt, 0.0f);
    Angle += dt * Spin;
}

void RingArc::Render(bool endPass)
{
    // During its hold the arc blinks with the scene's toggle, and without a scene it stays hidden
    // until the hold ends.
    if ((endPass && Solid) || Delay > 0.0f || (Hold > 0.0f && !(Scene && Scene->BlinkToggle)))
        return;
    // An arc whose buffers could not be made draws nothing.
    if (!DS || !Band || !Glow)
        return;
    DS->SetTextureFactor(ColorToArgb({0.9f * Alpha, 0.9f * Alpha, 0.7f * Alpha, 1.0f}));
    const Vec2 centre = Scene ? Scene->RingCentre : Vec2{};
    // Rotating before translating turns the arc about its own centre; the end piece turns by half
    // the angle.
    DS->SetWorld(MatrixRotZ(endPass ? -Angle / 2.0f : -Angle) * MatrixTranslation(centre.x, centre.y, 0.0f));

    DS->SetColorOp(0, TexOp::SelectArg2, TexArg::TFactor, TexArg::TFactor);
    DS->SetFVF(BandFvf);
    DS->SetStream(0, Band, sizeof(Vec3));
    // For 384 vertices the main pass draws 384 / 3 - 2 = 126 triangles, and the end pass draws two
    // from vertex 378.
    const uint32_t bandTriangles = endPass ? 2u : uint32_t(std::max(VertexCount / 3 - 2, 0));
    const uint32_t bandFirst = endPass ? uint32_t(VertexCount - 6) : 0u;
    if (bandTriangles > 0)
        DS->DrawPrimitive(PrimitiveType::TriangleList, bandFirst, bandTriangles);

    DS->SetColorOp(0, TexOp::SelectArg2, TexArg::Diffuse, TexArg::Diffuse);
    DS->SetBlendMode(2);
    DS->SetFVF(GlowFvf);
    DS->SetStream(0, Glow, sizeof(RingGlowVertex));
    const uint32_t glowTriangles = uint32_t(endPass ? (GlowCount - GlowMainCount) / 3 : GlowMainCount / 3);
    const uint32_t glowFirst = endPass ? uint32_t(GlowMainCount) : 0u;
    if (glowTriangles > 0)
        DS->DrawPrimitive(PrimitiveType::TriangleList, glowFirst, glowTriangles);
    DS->SetBlendMode(0);
}
