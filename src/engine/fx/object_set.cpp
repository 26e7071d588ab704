/*
 * Builds a glowing solid out of effects and animates it each frame. Init picks a template and has
 * Fill create the edge beams and the centre glow; the Make methods describe an item and Spawn has
 * the scene create its effect. Items keep an order that Repick relies on: edges, then the centre,
 * then extras that it replaces from time to time. Update works out fade, brightness and spin,
 * which UpdateItem applies to each effect. Randomize and Place only set start points and timers
 * for later updates to play out.
 */
#include "engine/fx/object_set.h"

#include <algorithm>
#include <cmath>

#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "engine/fx/efx_def.h"
#include "engine/fx/sefx.h"
#include "engine/scene/scene.h"
#include "engine/ship/booster_model.h"

namespace {

// Rounded so that each vertex lies about 1 from the origin: 0.357² + 0.934² and 3 · 0.577² both
// come to about 1. The sizes given to Init therefore act as radii.
constexpr float A = 0.357f, B = 0.934f, C = 0.577f;  // dodecahedron
constexpr float P = 0.526f, Q = 0.851f;  // icosahedron

constexpr ColorF White{1, 1, 1, 1};

ColorF DimmedRgb(const ColorF& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

}  // namespace

// A face must list its corners in order around the rim, since Fill joins neighbours into edges.
// Two faces share an edge, so the octahedron's 8 faces of 3 corners give 12 edges. Entry 0 is
// special to Repick, which gives it no core.
const SolidTemplate SolidTemplates[SolidTemplateCount] = {
    {6,
     8,
     3,
     {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
     {{0, 2, 4}, {0, 5, 2}, {0, 4, 3}, {0, 3, 5}, {1, 4, 2}, {1, 2, 5}, {1, 3, 4}, {1, 5, 3}}},
    {20,
     12,
     5,
     {{0, A, B},   {0, -A, B}, {0, -A, -B}, {0, A, -B},  {B, 0, A},   {-B, 0, A},  {-B, 0, -A},
      {B, 0, -A},  {A, B, 0},  {-A, B, 0},  {-A, -B, 0}, {A, -B, 0},  {C, C, C},   {-C, C, C},
      {-C, -C, C}, {C, -C, C}, {C, -C, -C}, {C, C, -C},  {-C, C, -C}, {-C, -C, -C}},
     {{0, 1, 15, 4, 12},
      {0, 12, 8, 9, 13},
      {0, 13, 5, 14, 1},
      {1, 14, 10, 11, 15},
      {2, 3, 17, 7, 16},
      {2, 16, 11, 10, 19},
      {2, 19, 6, 18, 3},
      {3, 18, 9, 8, 17},
      {4, 15, 11, 16, 7},
      {4, 7, 17, 8, 12},
      {5, 13, 9, 18, 6},
      {5, 6, 19, 10, 14}}},
    {12,
     20,
     3,
     {{0, Q, P},
      {0, -Q, P},
      {0, Q, -P},
      {0, -Q, -P},
      {P, 0, Q},
      {-P, 0, Q},
      {P, 0, -Q},
      {-P, 0, -Q},
      {Q, P, 0},
      {-Q, P, 0},
      {Q, -P, 0},
      {-Q, -P, 0}},
     {{0, 5, 4},  {0, 4, 8},  {4, 10, 8}, {1, 10, 4}, {1, 4, 5},  {1, 5, 11}, {5, 9, 11},
      {0, 9, 5},  {0, 2, 9},  {0, 8, 2},  {1, 11, 3}, {1, 3, 10}, {2, 6, 7},  {2, 8, 6},
      {6, 8, 10}, {3, 6, 10}, {3, 7, 6},  {3, 11, 7}, {7, 11, 9}, {2, 7, 9}}},
};

// ---- life ---------------------------------------------------------------------------------------------

bool SObjectSet::Init(SScene* scene, float width, float height, int32_t templateIndex, float density, bool swapColours,
                      SObject* parent)
{
    if (!SObject::Init(scene, parent, NodeKind::ObjectSet))
        return false;
    Width = width;
    Height = height;
    Shape = MatrixScaling(width, height, width);
    Density = density;
    SwapColours = swapColours;
    if (templateIndex < 0 || templateIndex >= SolidTemplateCount)
        return false;
    Template = &SolidTemplates[templateIndex];
    EdgeCount = Template->EdgeCount();
    // A density of 0.5 asks for 20 extra items before the cap. One that is not finite gives none;
    // NaN would pass through the clamp into an undefined integer conversion. The centre glow is
    // the first extra, so without extras there is none.
    const float extra = std::isfinite(density) ? std::clamp(density * 40.0f, 0.0f, float(MaxExtraItems)) : 0.0f;
    ItemCount = EdgeCount + int32_t(extra);
    Items.assign(size_t(ItemCount), SetItem{});
    if (!Fill())
        return false;
    BoxMax = {width, height, width};
    BoxMin = -BoxMax;
    SpinFactor = 1.0f;
    // 0.34906587 is 20 degrees in radians. The base falls as the set grows: width 100 gives 20
    // degrees, width 1000 gives 2. Zero width is kept from dividing and does not spin.
    SpinBase = width != 0.0f ? 0.34906587f / (width * 0.01f) : 0.0f;
    PulseDepth = 1.0f;
    return true;
}

SObjectSet::~SObjectSet()
{
    for (SetItem& item : Items)
        ReleaseHeldEffect(item.Effect);
    Items.clear();
}

Vec3 SObjectSet::ShapeVertex(int32_t i) const
{
    Vec3 v{};
    VecDirection(v, Template->Vertices[i], Shape);
    return v;
}

bool SObjectSet::Fill()
{
    const SolidTemplate& t = *Template;
    bool used[20][20] = {};
    int32_t next = 0;
    for (int32_t f = 0; f < t.FaceCount; ++f)
        for (int32_t k = 0; k < t.FaceSize; ++k) {
            // The modulo closes the ring of corners. Octahedron face {0, 2, 4} yields 0-2, 2-4 and
            // 4-0; the next face {0, 5, 2} adds 0-5 and 5-2 but skips 2-0, as pairs are marked in
            // both directions.
            const int32_t i = t.Faces[f][k], j = t.Faces[f][(k + 1) % t.FaceSize];
            if (used[i][j])
                continue;
            used[i][j] = used[j][i] = true;
            if (next >= EdgeCount)
                return false;  // a template with more edges than its count
            Items[size_t(next)].Set = this;
            MakeEdge(Items[size_t(next++)], i, j);
        }
    if (next != EdgeCount)
        return false;
    // Items after the centre get only their owner here; they have no effect until Repick makes
    // them a core, corner or face item.
    for (int32_t n = EdgeCount; n < ItemCount; ++n) {
        Items[size_t(n)].Set = this;
        if (n == EdgeCount)
            MakeCentre(Items[size_t(n)]);
    }
    return true;
}

// ---- item kinds ---------------------------------------------------------------------------------------

void SObjectSet::Spawn(SetItem& item, const EfxDef& def)
{
    // The old effect is let go first, so an item holds one at most. If the scene returns none,
    // UpdateItem passes over the item.
    ReleaseHeldEffect(item.Effect);
    item.Effect = Scene->AddEffectDef(def, 1.0f, nullptr, nullptr);
    if (item.Effect)
        ++item.Effect->RefCount;
}

void SObjectSet::PickPair(SetItem& item, bool orange)
{
    if (orange) {
        // VisualRand stays below 32768, so green is 0 to 0.5 here; in the other case red is 0.2 to
        // 0.5 and green 0.3 to 0.7. ColorA is the same tint moved 80% towards white.
        item.ColorB = {1.0f, float(VisualRand()) / 65536.0f, 0.0f, 1.0f};
    } else {
        const float r = 0.2f + float(VisualRand()) * 9.155274e-6f;
        item.ColorB = {r, 0.3f + float(VisualRand()) * 1.2207031e-5f, 1.0f, 1.0f};
    }
    item.ColorA = ColorLerp(item.ColorB, White, 0.8f);
}

void SObjectSet::MakeEdge(SetItem& item, int32_t i, int32_t j)
{
    item.Kind = SetItemKind::EdgeBeam;
    item.Start = ShapeVertex(i);
    item.End = ShapeVertex(j);
    PickPair(item, Width >= 1000.0f);
    EfxDef d{};
    d.Strip.Texture = 11;
    d.Strip.Additive = true;
    d.Strip.Sustain = 1.0f;
    d.Strip.Decay = -1.0f;
    d.Strip.Radius = std::min(Width, 100.0f) * 0.2f;
    d.Strip.PulseFactor = 1.0f - PulseDepth * 0.5f;
    Spawn(item, d);
}

void SObjectSet::MakeCorner(SetItem& item, int32_t i)
{
    item.Kind = SetItemKind::CornerGlow;
    item.Start = ShapeVertex(i);
    // True for draws of 16384 and up, so about half the glows sit at 70% of the way to the vertex.
    if (VisualRand() * 2 / 32768 == 1)
        item.Start = item.Start * 0.7f;
    PickPair(item, Width >= 1000.0f);
    EfxDef d{};
    d.Flare.Type = 11;
    d.Flare.Flags = 0x3;
    d.Flare.Sustain = 1.0f;
    d.Flare.Decay = -1.0f;
    d.Flare.Size = 400.0f + float(VisualRand()) * 0.01220703125f;
    d.Flare.Color = item.ColorA;
    d.Flare.ColorB = item.ColorB;
    d.Flare.PulseFactor = 1.0f - PulseDepth * 0.1f;
    Spawn(item, d);
}

void SObjectSet::MakeFace(SetItem& item, int32_t f)
{
    item.Kind = SetItemKind::FaceBeam;
    const SolidTemplate& t = *Template;
    const float w = VisualRandUnit();
    // A random point of the face: each vertex but the last takes a random share of what is left.
    Vec3 point{};
    float left = 1.0f;
    for (int32_t k = 0; k < t.FaceSize; ++k) {
        // A draw takes less than half of the rest and the last vertex takes what remains, so the
        // shares sum to 1 and the point lies within the face. Two draws of 16384 on a triangle
        // give 0.25, 0.1875 and 0.5625.
        const float share = k + 1 < t.FaceSize ? left * float(VisualRand()) / 65536.0f : left;
        point += t.Vertices[t.Faces[f][k]] * share;
        left -= share;
    }
    Vec3 end{};
    VecDirection(end, point, Shape);
    // The same w sets stretch and colour, so beams stretched further are darker: w = 0.5 gives a
    // factor of 10 and, for a big set, the colour (0.75, 0.1, 0).
    item.End = end * (5.0f + w * 10.0f);
    const bool big = Width >= 1000.0f;
    item.ColorA = big ? ColorF{1.0f - w * 0.5f, 0.2f - w * 0.2f, 0.0f, 1.0f}
                      : ColorF{0.4f - w * 0.4f, 0.7f - w * 0.6f, 1.0f - w * 0.7f, 1.0f};
    EfxDef d{};
    d.Strip.Texture = 11;
    d.Strip.Additive = true;
    d.Strip.Sustain = 1.0f;
    d.Strip.Decay = -1.0f;
    d.Strip.Radius = (100.0f + float(VisualRand()) * 0.0030517578f) * (big ? 10.0f : 1.0f);
    d.Strip.PulseFactor = 1.0f - PulseDepth * 0.5f;
    Spawn(item, d);
}

void SObjectSet::MakeCentre(SetItem& item)
{
    item.Kind = SetItemKind::CentreGlow;
    item.ColorA = White;
    const ColorF heat = HeatColor((Width - 100.0f) * 0.0005f + 0.25f);
    item.ColorB = {heat.r * 0.8f, heat.g * 0.8f, heat.b * 0.8f, heat.a};
    if (SwapColours)
        std::swap(item.ColorB.r, item.ColorB.b);
    EfxDef d{};
    d.Flare.Type = 12;
    d.Flare.Flags = 0x1;
    d.Flare.Sustain = 1.0f;
    d.Flare.Decay = -1.0f;
    d.Flare.Size = Width * 80.0f;
    d.Flare.Color = item.ColorA;
    d.Flare.ColorB = item.ColorB;
    d.Flare.PulseFactor = 1.0f - PulseDepth * 0.2f;
    Spawn(item, d);
}

void SObjectSet::MakeCore(SetItem& item, int32_t i)
{
    item.Kind = SetItemKind::Core;
    item.Start = ShapeVertex(i);
    PickPair(item, false);
    EfxDef d{};
    d.Flare.Type = 6;
    d.Flare.RFactor = 10.0f;
    d.Flare.Sustain = 1.0f;
    d.Flare.Decay = -1.0f;
    d.Flare.Size = Width * 20.0f;
    d.Flare.Color = item.ColorA;
    d.Flare.ColorB = item.ColorB;
    d.Flare.PulseFactor = 1.0f - PulseDepth * 0.2f;
    if (Width >= 1000.0f) {
        d.Flash.Type = 2;
        d.Flash.Radius = 30000.0f;
        d.Flash.Color = {1.0f, 0.5f, 0.0f, 1.0f};
        d.Flash.Decay = -1.0f;
    }
    Spawn(item, d);
}

// ---- owner's operations -------------------------------------------------------------------------------

void SObjectSet::SetIntensity(float x) { Intensity = std::max(Intensity, std::min(x, 1.0f)); }

void SObjectSet::Randomize(SObjectSet* const* sets, int32_t count)
{
    for (SetItem& item : Items) {
        if (!sets || count <= 0)
            break;
        SObjectSet* other = sets[VisualRand() * count / 32768];
        if (!other || other->Items.empty())
            continue;
        // A bounded search: a set may have no item of this kind at all (an octahedron has no core,
        // and items have no kind before the first re-pick); the item then keeps its own place.
        const SetItem* match = nullptr;
        const int32_t n = int32_t(other->Items.size());
        for (int32_t tries = 0; tries < 2 * n && !match; ++tries) {
            const SetItem& candidate = other->Items[size_t(VisualRand() * n / 32768)];
            if (candidate.Kind == item.Kind)
                match = &candidate;
        }
        for (int32_t k = 0; k < n && !match; ++k)
            if (other->Items[size_t(k)].Kind == item.Kind)
                match = &other->Items[size_t(k)];
        const SEfx* source = match && match->Effect ? match->Effect : item.Effect;
        if (source) {
            item.FromStart = source->WorldPos;
            item.FromEnd = source->EndPos;
        }
    }
    Intensity = std::max(Intensity, 0.3f);
    // A positive FadeTime with Fading off makes Update count down, so the items glide from the
    // borrowed places back to their own.
    FadeDuration = FadeTime = 0.5f + float(VisualRand()) / 65536.0f;
}

void SObjectSet::Place(float duration, bool assemble, const Vec3* point)
{
    for (SetItem& item : Items) {
        if (!item.Effect)
            continue;
        Vec3 a{}, b{};
        RandomUnitVector(a, VisualRand);
        if (point) {
            item.FromStart = *point;
            item.FromEnd = *point + a * (Width / 2.0f);
        } else {
            RandomUnitVector(b, VisualRand);
            item.FromStart = WorldPos + a * (3.0f * Width);
            item.FromEnd = WorldPos + b * (2.5f * Width);
        }
    }
    Intensity = std::max(Intensity, 0.6f);
    // Starts the upward count in Update. With assemble the items come in from the scattered points
    // and the fade ends; without it they move out to them, go dark and the fade stays on.
    Fading = true;
    Assemble = assemble;
    FadeDuration = duration;
    FadeTime = 0.0f;
}

// ---- frame --------------------------------------------------------------------------------------------

float SObjectSet::DistanceFactor(float distance, float width)
{
    // Width 100 gives a near range of 600, so at distance 300 the factor is 0.5 to the fourth
    // power, 0.0625. Widths above 500 count as 500.
    const float near = std::min(width, 500.0f) * 6.0f;
    if (!(near > 0.0f))
        return 1.0f;
    const float f = distance / near;
    return f < 1.0f ? f * f * f * f : 1.0f;
}

void SObjectSet::Update(float dt)
{
    SVolume::Update(dt);
    Fade = 0.0f;
    // A fade without a duration is over at once.
    auto ratio = [this] { return FadeDuration > 0.0f ? std::clamp(FadeTime / FadeDuration, 0.0f, 1.0f) : 1.0f; };
    if (Fading) {
        FadeTime += dt;
        if (FadeTime > FadeDuration) {
            FadeTime = FadeDuration;
            if (Assemble)
                Fading = false;
        }
        // The root makes the movement quick at first: a quarter of the time already gives 0.5.
        // When assembling, the value is turned round to run from 1 to 0.
        Fade = std::sqrt(ratio());
        if (Assemble) {
            Fade = 1.0f - Fade;
            // Clearing the time keeps the next frame out of the countdown branch, which would play
            // a second fade.
            if (!Fading)
                FadeTime = 0.0f;
        }
    } else if (FadeTime > 0.0f) {
        FadeTime -= dt;
        if (FadeTime > 0.0f)
            Fade = std::sqrt(ratio());
        else
            SetIntensity(1.0f);
    }
    RepickTimer -= dt;
    const bool repick = RepickTimer <= 0.0f;
    if (repick) {
        Intensity = std::max(Intensity, 0.7f);
        // The next change comes 5 to 8 units of dt later. The new spin lies between -2 and 2 times
        // SpinBase, so the direction may flip.
        RepickTimer = 5.0f + float(VisualRand()) * 9.1552734e-5f;
        SpinSpeed = (float(VisualRand()) * 0.00012207031f - 2.0f) * SpinBase;
    }
    SpinAngle += SpinSpeed * SpinFactor * dt;
    Current = MatrixRotationY(SpinAngle) * World;
    VisibleFactor = std::min(DistanceFactor(Distance, Width) * Visibility, 1.0f);
    Intensity = std::max(Intensity - dt, 0.0f);
    // Runs after Current is known and before the item loop, so new effects get their place and
    // colour in the same frame.
    if (repick)
        Repick();
    for (SetItem& item : Items)
        UpdateItem(item);
}

void SObjectSet::Repick()
{
    const SolidTemplate& t = *Template;
    // Edges keep their effects and only change radius, to 20% to 40% of the width.
    for (int32_t n = 0; n < EdgeCount && n < ItemCount; ++n)
        if (SEfx* e = Items[size_t(n)].Effect)
            e->Def.Strip.Radius = (20.0f + float(VisualRand()) * 0.00061035156f) * Width * 0.01f;
    int32_t n = EdgeCount + 1;  // the centre glow stays
    // The solids other than the octahedron get one core, in the first place after the centre if
    // there is room.
    if (Template != &SolidTemplates[0] && n < ItemCount)
        MakeCore(Items[size_t(n++)], VisualRand() * t.VertexCount / 32768);
    for (; n < ItemCount; ++n) {
        if (VisualRand() * 3 / 32768 == 0)
            MakeCorner(Items[size_t(n)], VisualRand() * t.VertexCount / 32768);
        else
            MakeFace(Items[size_t(n)], VisualRand() * t.FaceCount / 32768);
    }
}

void SObjectSet::UpdateItem(SetItem& item)
{
    SEfx* e = item.Effect;
    if (!e)
        return;
    ColorF a = item.ColorA, b = item.ColorB;
    if (Intensity > 0.0f) {
        a = ColorLerp(a, White, Intensity);
        b = ColorLerp(b, White, Intensity);
    }
    if (Fading) {
        // On the way out Fade is a root, so 1 - Fade² falls evenly with time; Fade 0.5 leaves
        // 0.75. A Randomize glide does not come through here and keeps its colour.
        a = DimmedRgb(a, 1.0f - Fade * Fade);
        b = DimmedRgb(b, 1.0f - Fade * Fade);
    }
    const Vec3 centre = WorldPos;
    // How squarely the camera looks along the way from the centre to a point.
    auto facing = [&](const Vec3& p) {
        return std::fabs(Vec3Dot(Vec3Normalize(Scene->CameraPos - centre), Vec3Normalize(p - centre)));
    };
    float s = 0.0f;
    switch (item.Kind) {
    case SetItemKind::EdgeBeam: {
        s = (Intensity + 1.0f) * VisibleFactor;
        e->WorldPos = Vec3Lerp(Vec3TransformCoord(item.Start, Current), item.FromStart, Fade);
        e->EndPos = Vec3Lerp(Vec3TransformCoord(item.End, Current), item.FromEnd, Fade);
        e->Def.Strip.Color = DimmedRgb(a, s);
        e->Def.Strip.ColorB = DimmedRgb(b, s);
        break;
    }
    case SetItemKind::CornerGlow: {
        const Vec3 p = Vec3TransformCoord(item.Start, Current);
        const float f = facing(p);
        // Brightest when the corner lines up with the centre and the camera, in front or behind;
        // at facing 0.5 a quarter is left.
        s = (Intensity + 1.0f) * VisibleFactor * f * f;
        e->WorldPos = Vec3Lerp(p, item.FromStart, Fade);
        e->Def.Flare.Color = DimmedRgb(a, s);
        e->Def.Flare.ColorB = DimmedRgb(b, s);
        break;
    }
    case SetItemKind::FaceBeam: {
        const Vec3 end = Vec3TransformCoord(item.End, Current);
        const float f = facing(end);
        // The opposite of the corner glow: a beam seen from the side is brightest, and one along
        // the line of sight vanishes.
        s = (Intensity + 1.0f) * VisibleFactor * (1.0f - f) * (1.0f - f);
        e->WorldPos = Vec3Lerp(centre, item.FromStart, Fade);
        e->EndPos = Vec3Lerp(end, item.FromEnd, Fade);
        e->Def.Strip.Color = DimmedRgb(a, s);
        break;
    }
    case SetItemKind::CentreGlow:
        e->WorldPos = centre;
        // During a fade s stays 0, so the glow is switched off at the end instead of travelling to
        // FromStart. The same holds for the core below.
        if (Fade <= 0.0f) {
            s = std::sqrt(VisibleFactor);
            e->Def.Flare.Color = DimmedRgb(item.ColorA, s);
            e->Def.Flare.ColorB = DimmedRgb(b, s);
        }
        break;
    case SetItemKind::Core: {
        const Vec3 p = Vec3TransformCoord(item.Start, Current);
        e->WorldPos = p;
        if (Fade <= 0.0f) {
            const float f = facing(p);
            s = (Intensity + 1.0f) * (1.0f - f * f * f) * std::sqrt(VisibleFactor);
            e->Def.Flare.Color = DimmedRgb(a, s);
            e->Def.Flare.ColorB = DimmedRgb(b, s);
        }
        break;
    }
    default: return;
    }
    // Switches nearly dark effects off; the brightness is worked out anew each frame, so they come
    // back when it rises.
    e->SetEnabled(s > 0.05f);
}
