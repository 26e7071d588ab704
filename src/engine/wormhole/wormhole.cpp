// The wormhole node: its flares and pulse, the spinning rings the streaks fall through, the streaks
// and the scrolling plates.
#include "engine/wormhole/wormhole.h"

#include <algorithm>
#include <cmath>

#include "basic/core/failure.h"
#include "basic/device/dspace.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "basic/math/scalar.h"
#include "basic/texture/texture.h"
#include "engine/flare/flare_item.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/scene/scene.h"

using namespace gfx;

namespace {

constexpr uint32_t kPlateFvf = FVF::XYZ | FVF::Diffuse | FVF::Specular | FVF::Tex1;
// The texture steps of the plates: around a ring and from ring to ring.
constexpr float kStepU = 0.05f;
constexpr float kStepV = 0.042105265f;
// The trail texture of the streaks.
constexpr int32_t kStreakTexture = 11;

float Unit() { return VisualRandUnit(); }

// Also right for negative values: -0.25 gives 0.75.
float Wrapped(float x) { return x - std::floor(x); }

}  // namespace

SWormhole::~SWormhole()
{
    // The flares and trails belong to the scene's set and are handed back there, not deleted.
    DFlareSet* set = Scene ? Scene->FlareSet : nullptr;
    if (set) {
        for (DFlareItem* item : {MouthFlare, HaloFlare, CoreFlare})
            if (item)
                set->FreeItem(item);
        for (Streak& s : Streaks)
            if (s.Trail)
                set->FreeLongItem(s.Trail);
    }
    MouthFlare = HaloFlare = CoreFlare = nullptr;
    Streaks.clear();
    if (VertexBuffer)
        VertexBuffer->Release();
    if (IndexBuffer)
        IndexBuffer->Release();
    if (MistTexture)
        MistTexture->Release();
}

bool SWormhole::Init(SScene* scene, float size, int32_t flags, const ColorF& color, int32_t kind)
{
    if (!SObject::Init(scene, nullptr, kind))
        return false;
    Flags = flags;
    Size = size;
    Color = color;
    Wrap = !(flags & WormholeFlag::Disc);
    Streaks.assign(StreakSlots, Streak{});
    LiveStreaks = 0;
    DFlareSet* set = scene->FlareSet;
    auto addFlare = [&](int32_t flag) -> DFlareItem* {
        if (!(flags & flag))
            return nullptr;
        return set ? set->AddItem() : nullptr;
    };
    MouthFlare = addFlare(WormholeFlag::MouthFlare);
    HaloFlare = addFlare(WormholeFlag::HaloFlare);
    CoreFlare = addFlare(WormholeFlag::CoreFlare);
    // A flare that was asked for but not obtained fails the call. Those already obtained stay in
    // the members, and the destructor returns them.
    if (((flags & WormholeFlag::MouthFlare) && !MouthFlare) || ((flags & WormholeFlag::HaloFlare) && !HaloFlare) ||
        ((flags & WormholeFlag::CoreFlare) && !CoreFlare))
        return false;
    if (HaloFlare) {
        HaloFlare->VisibleMask = 0x80000;
        HaloFlare->VisibleSelect = 0;
        HaloFlare->HiddenMask = 0;
        HaloFlare->HiddenSelect = 0;
        HaloFlare->Flags |= FlareNoOcclusion;
    }
    if (CoreFlare) {
        CoreFlare->VisibleMask = 25;
        CoreFlare->VisibleSelect = 0;
        CoreFlare->ColourA = ColorF{0.8f, 0.9f, 1.0f, 1.0f};
    }
    for (int32_t i = 0; i < RingCount; ++i) {
        Ring& r = Rings[i];
        // The bounds are squares because streak life is compared by its square root: ring 1 covers
        // lives from 0.04 to 0.16, which agrees with RingOfLife.
        r.InnerSq = (0.2f * float(i)) * (0.2f * float(i));
        r.OuterSq = (0.2f * float(i + 1)) * (0.2f * float(i + 1));
        // The pair of spin rates is a vector of length 1 / outer radius^2: inner rings spin faster.
        float length = 1.0f / r.OuterSq;
        // For ring 0 the length is 1 / 0.04 = 25. A random 0.5 makes Rate1 12.5, and Rate2 becomes
        // about 21.65, so that the two squares add up to 625.
        r.Rate1 = (0.1f + 0.8f * Unit()) * length;
        r.Rate2 = std::sqrt(std::max(0.0f, length * length - r.Rate1 * r.Rate1));
        r.Orientation = MatrixIdentity();
    }
    if (flags & WormholeFlag::Plates) {
        BuildPlates();
        if (DS && !MistTexture)
            MistTexture = DS->GetTexture("starfields\\mist");
    }
    // Separate random offsets keep the two layers of plates from starting with their texture
    // aligned.
    ScrollU1 = Unit();
    ScrollV1 = Unit();
    ScrollU2 = Unit();
    ScrollV2 = Unit();
    // Bounds of the funnel shape: radius up to 1, depth from 0 down to -1.
    BoxMin = Vec3{-1.0f, -1.0f, -1.0f};
    BoxMax = Vec3{1.0f, 1.0f, 0.0f};
    SVolume::Prepare();
    // A step of 0 moves nothing but fills in the first texture coordinates.
    if (!PlateVertices.empty())
        ScrollPlates(0.0f);
    return true;
}

void SWormhole::SetPartsVisible(bool visible)
{
    if (Enabled == visible)
        return;
    Enabled = visible;
    for (DFlareItem* item : {MouthFlare, HaloFlare, CoreFlare})
        if (item)
            item->Active = visible;
    if (visible)
        return;
    // Hidden streaks give their trails back to the set. Once visible again, UpdateStreaks gets new
    // ones, which start at random points of their path.
    DFlareSet* set = Scene ? Scene->FlareSet : nullptr;
    for (Streak& s : Streaks) {
        if (s.Trail && set)
            set->FreeLongItem(s.Trail);
        s.Trail = nullptr;
    }
    // UpdateStreaks starts streaks only below StreakCount, so a stale count would hold back their
    // return.
    LiveStreaks = 0;
}

// Life 0.1 gives 0.316 / 0.2 = 1.58, so ring 1. The first test also catches NaN, and the clamp
// keeps long lives in the last ring.
int32_t SWormhole::RingOfLife(float life)
{
    if (!(life > 0.0f))
        return 0;
    return std::clamp(int32_t(std::sqrt(life) / 0.2f), 0, RingCount - 1);
}

void SWormhole::BuildPlates()
{
    const bool disc = Flags & WormholeFlag::Disc;
    // A disc has a separate last column at the place of the first, so its texture coordinate can
    // run on past the seam. A funnel closes onto its first column instead.
    const int32_t perRing = disc ? PlateSegments + 1 : PlateSegments;
    PlateVertexCount = 2 * PlateRings * perRing;
    PlateIndexTotal = PlateIndexCount;
    PlateVertices.assign(size_t(PlateVertexCount), WormholeVertex{});
    PlateIndices.clear();
    PlateIndices.reserve(size_t(PlateIndexTotal));
    for (int32_t funnel = 0; funnel < 2; ++funnel) {
        // Both layers have the same shape but their own vertices, because each scrolls with its
        // own offsets.
        const int32_t base = funnel * PlateRings * perRing;
        for (int32_t k = 0; k < PlateRings; ++k) {
            const float c = float(k) / float(PlateRings - 1);
            for (int32_t j = 0; j < perRing; ++j) {
                const float angle = float(j) * kPi / 10.0f;
                WormholeVertex& v = PlateVertices[size_t(base + k * perRing + j)];
                ColorF colour;
                if (disc) {
                    // An ellipse five times as wide as high that drops with the cube of c: at 0.5
                    // it reaches 2.5 by 0.5 at a depth of -12.5.
                    v.Position = Vec3{5.0f * c * std::cos(angle), c * std::sin(angle), -100.0f * c * c * c};
                    float grey = 0.8f + 0.2f * Unit();
                    // The square shade brightens towards the rim, the other towards the centre.
                    grey *= (Flags & WormholeFlag::DiscSquareShade) ? c * c : 1.0f - c;
                    colour = ColorF{grey, grey, grey, 1.0f};
                } else {
                    const float radius = std::sqrt(c);
                    // The radius grows fast and the depth slowly: c = 0.25 gives radius 0.5 at a
                    // depth of -0.0625.
                    v.Position = Vec3{radius * std::cos(angle), radius * std::sin(angle), -c * c};
                    // The argument falls from 1 in the centre to 0 at the rim, and is about 0.32
                    // at c = 0.25.
                    colour = PlanckColor(std::pow(1.0f - c, 1.5f) * (1.0f - radius));
                    colour.a = 1.0f;
                }
                v.Diffuse = ColorToArgb(colour);
                v.Specular = 0;
            }
        }
        for (int32_t k = 0; k + 1 < PlateRings; ++k)
            for (int32_t j = 0; j < PlateSegments; ++j) {
                const auto a = uint16_t(base + k * perRing + j);
                // The remainder joins a funnel's last segment to column 0. On a disc, j + 1 stays
                // below perRing, so it changes nothing.
                const auto b = uint16_t(base + k * perRing + (j + 1) % perRing);
                const auto a2 = uint16_t(a + perRing);
                const auto b2 = uint16_t(b + perRing);
                // Two triangles fill the cell between ring k and the next, sharing the edge from b
                // to a2.
                for (uint16_t i : {a, b, a2, b, b2, a2})
                    PlateIndices.push_back(i);
            }
    }
}

void SWormhole::ScrollPlates(float dt)
{
    const float backwards = Outward ? -1.0f : 1.0f;
    // The second layer moves faster in both directions, so the layers slide over each other.
    // Outward reverses only the movement from ring to ring.
    ScrollU1 += dt * PlateScrollU * 0.5f;
    ScrollV1 += dt * PlateScrollV * 0.8f * backwards;
    ScrollU2 += dt * PlateScrollU * 0.9f;
    ScrollV2 += dt * PlateScrollV * 1.5f * backwards;
    // Without wrapping the offsets keep growing, which leaves a disc's coordinates continuous from
    // column to column.
    if (Wrap) {
        ScrollU1 = Wrapped(ScrollU1);
        ScrollV1 = Wrapped(ScrollV1);
        ScrollU2 = Wrapped(ScrollU2);
        ScrollV2 = Wrapped(ScrollV2);
    }
    if (PlateVertices.empty())
        return;
    // Derived from the vertex count, so it matches the column count BuildPlates used for either
    // shape.
    const int32_t perRing = PlateVertexCount / (2 * PlateRings);
    for (int32_t funnel = 0; funnel < 2; ++funnel) {
        const float u0 = funnel ? ScrollU2 : ScrollU1;
        const float v0 = funnel ? ScrollV2 : ScrollV1;
        const int32_t base = funnel * PlateRings * perRing;
        for (int32_t k = 0; k < PlateRings; ++k)
            for (int32_t j = 0; j < perRing; ++j) {
                WormholeVertex& v = PlateVertices[size_t(base + k * perRing + j)];
                // A column turns by pi / 10, so 20 steps of 0.05 carry the texture once round the
                // ring.
                v.U = u0 + kStepU * float(j);
                v.V = v0 + kStepV * float(k);
                if (Wrap) {
                    // An offset of 0.9 at column 3 gives 1.05, stored as 0.05. The jump this
                    // leaves between neighbours relies on the wrap state set in Render.
                    v.U = Wrapped(v.U);
                    v.V = Wrapped(v.V);
                }
            }
    }
    // The next Render copies the changed vertices to the device.
    PlatesUploaded = false;
}

void SWormhole::Update(float dt)
{
    SVolume::Update(dt);
    // Pulse, ring orientations and streak lives all accumulate dt, so a single NaN would stay in
    // them for good.
    if (!std::isfinite(dt))
        dt = 0.0f;
    // The flicker: a slow fall to nothing, then a rise to a new random level.
    if (!PulseRising) {
        Pulse -= 0.15f * dt;
        if (Pulse <= 0.0f) {
            Pulse = 0.0f;
            // The target lies between 0.2 and 1. One of 0.6 takes 3 seconds to reach and 4 to
            // fade.
            PulseTarget = 0.2f + 0.8f * Unit();
            PulseRising = true;
        }
    }
    if (PulseRising) {
        Pulse += 0.2f * dt;
        if (Pulse >= PulseTarget)
            PulseRising = false;
    }
    if (MouthFlare) {
        MouthFlare->Position = WorldPos;
        // The mouth flare swings from 0.1 to about 0.8 of Size with the pulse, the halo below only
        // from 0.08 to 0.1 before any doubling.
        MouthFlare->Size = (0.7f * Pulse + 0.1f) * Size;
        MouthFlare->ColourA = Color;
    }
    if (HaloFlare) {
        HaloFlare->Position = WorldPos;
        HaloFlare->Size = (0.02f * Pulse + 0.08f) * Size;
        if (Outward) {
            DFlares::SetBlendType(HaloFlare, 3, false);
            HaloFlare->Size *= 2.0f;
        }
    }
    for (Ring& r : Rings)
        r.Orientation *= MatrixRotY(-dt * r.Rate1 * SpinRate) * MatrixRotX(-dt * r.Rate2 * SpinRate);
    if (!PlateVertices.empty())
        ScrollPlates(dt);
    // Comes after the rings have turned, since streak directions are read through the ring
    // orientations.
    UpdateStreaks(dt);
}

void SWormhole::StartStreak(Streak& s)
{
    // Between 0.892 and 1.0, so streaks do not all share one outer end.
    s.LifeEnd = 0.64f + 0.36f * (0.7f + 0.3f * Unit());
    if (!s.Trail) {
        s.Trail = Scene->FlareSet->AddLongItem();
        // Not counted as live, so UpdateStreaks tries the slot again on its next pass.
        if (!s.Trail)
            return;
        s.Trail->TextureSlot = kStreakTexture;
        s.Trail->Blend = StreakMode;
        // A new trail starts anywhere on its path, which spreads the first streaks out; a reused
        // one below starts at the proper end.
        s.Life = Unit() * s.LifeEnd;
    } else {
        s.Trail->Active = true;
        s.Life = Outward ? 0.0f : s.LifeEnd;
    }
    // This may not be the ring of a random Life, but UpdateStreaks converts the direction to the
    // right ring in the same pass.
    s.RingIndex = Outward ? 0 : RingCount - 1;
    Vec3 d;
    RandomUnitVector(d, VisualRand);
    // Squaring with the sign kept shrinks x and z, 0.5 becoming 0.25 and -0.5 becoming -0.25, so
    // directions lean towards the y axis. The result is no longer of unit length.
    if (Flatten > 0.0f) {
        d.x = std::copysign(d.x * d.x, d.x);
        d.z = std::copysign(d.z * d.z, d.z);
    }
    // The direction is kept in the ring's frame, so the ring's spin carries the streak round.
    s.Direction = Vec3TransformNormal(d, MatrixTranspose(Rings[s.RingIndex].Orientation));
    ++LiveStreaks;
}

void SWormhole::StreakEnds(const Vec3& d, float life, Vec3& from, Vec3& to) const
{
    float r = StreakInnerRadius;
    const float ay = std::fabs(d.y);
    // Near the poles the inner radius shrinks smoothly: at |y| = 0.9, k is 0.5, and a Flatten of 1
    // leaves 0.875 of it.
    if (Flatten > 0.0f && ay > 0.8f) {
        const float k = (ay - 0.8f) * 5.0f;
        r *= 1.0f - k * k * k * Flatten;
    }
    from = WorldPos + r * d;
    // Life 0 puts this end on the inner radius and life 1 at Size plus the full drift. With Size
    // 100, r 10 and life 0.5, the distance is 55 along a unit direction.
    to = WorldPos + ((Size - r) * life + r) * d + (life * life) * DriftVector;
}

void SWormhole::UpdateStreaks(float dt)
{
    DFlareSet* set = Scene ? Scene->FlareSet : nullptr;
    if (!set || Streaks.empty())
        return;
    // Life measures the way out from the centre, so inward streaks count down.
    const float step = dt * StreakRate * (Outward ? 1.0f : -1.0f);
    for (Streak& s : Streaks) {
        bool live = s.Trail && s.Trail->Active;
        if (!live && LiveStreaks < StreakCount) {
            StartStreak(s);
            live = s.Trail && s.Trail->Active;
        }
        if (!live)
            continue;
        s.Life += step;
        // The trail is kept, only inactive, for StartStreak to reuse.
        if (s.Life < 0.0f || s.Life > s.LifeEnd) {
            s.Trail->Active = false;
            --LiveStreaks;
            continue;
        }
        const int32_t ring = RingOfLife(s.Life);
        if (ring != s.RingIndex) {
            // Going through world space keeps the streak's direction unchanged at the crossing;
            // from then on it turns with the new ring. The transpose undoes a pure rotation.
            const Vec3 world = Vec3TransformNormal(s.Direction, Rings[s.RingIndex].Orientation);
            s.Direction = Vec3TransformNormal(world, MatrixTranspose(Rings[ring].Orientation));
            s.RingIndex = ring;
        }
        Vec3 d = Vec3TransformNormal(s.Direction, Rings[s.RingIndex].Orientation);
        // Applied to the drawn direction only, so the stored one stays in its ring's frame.
        if (UseStreakFrame)
            d = Vec3TransformNormal(d, StreakFrame);
        StreakEnds(d, s.Life, s.Trail->Position, s.Trail->End);
        const float near = 1.0f - s.Life;
        s.Trail->Width = StreakWidth * Size * near;
        // The fifth power holds the second colour close to the centre: t is 1 at life 0 but only
        // 0.03 at life 0.5.
        const float t = near * near * near * near * near;
        const ColorF colour = ColorLerp(StreakColorNear, StreakColorFar, t);
        s.Trail->ColourA = colour;
        s.Trail->ColourB = colour;
    }
}

void SWormhole::PreRender()
{
    // Mirrors the node through the camera: with the camera at 10 and the node at 30 on an axis,
    // the flare sits at -10.
    if (CoreFlare)
        CoreFlare->Position = 2.0f * Scene->CameraPos - WorldPos;
    // Flares and streaks are items of the flare set, so without plates this node has nothing of
    // its own to draw.
    if (!(Flags & WormholeFlag::Plates)) {
        Visible = false;
        return;
    }
    // The plates face the camera: their forward axis runs from the camera through the node.
    float pitch = 0.0f, yaw = 0.0f;
    const Vec3 toNode = WorldPos - Scene->CameraPos;
    // With the camera exactly on the node there is no direction to normalize, and both angles stay
    // 0.
    if (Vec3LengthSq(toNode) > 0.0f)
        VecToAngles(Vec3Normalize(toNode), pitch, yaw);
    Matrix placed;
    MatrixFromPosAngles(placed, WorldPos, Vec3{pitch, yaw, 0.0f});
    // The lower bound of 1 keeps a tiny or zero Size from collapsing the world matrix.
    const float s = 0.07f * std::max(Size, 1.0f);
    World = MatrixScaling(s, s, s) * placed;
    // World was just replaced, so matrices derived from it must be worked out again.
    InvWorldValid = BoxWorldValid = WorldToBoxValid = false;
    SVolume::PreRender();
}

bool SWormhole::MakeBuffers()
{
    if (!VertexBuffer)
        VertexBuffer = DS->CreateVertexBuffer(kPlateFvf, sizeof(WormholeVertex), uint32_t(PlateVertexCount), nullptr,
                                              Usage::Dynamic | Usage::WriteOnly, Pool::Default);
    if (!IndexBuffer) {
        // The indices never change: a managed buffer keeps them across a device reset.
        IndexBuffer = DS->CreateIndexBuffer(uint32_t(PlateIndices.size()), PlateIndices.data(), 0, Pool::Managed);
    }
    return VertexBuffer && IndexBuffer;
}

void SWormhole::Render()
{
    if (!DS || PlateVertices.empty() || PlateIndices.empty() || !MakeBuffers())
        return;
    // Besides scrolled coordinates, a missing device buffer calls for a refill, since a default
    // pool buffer does not survive a device reset.
    if (!PlatesUploaded || !VertexBuffer->Buffer) {
        void* data = nullptr;
        if (DXCheck(DS->LockVertexBuffer(VertexBuffer, 0, 0, &data, Lock::Discard),
                    "DS->LockVertexBuffer(PlateVB, 0, 0, &data, D3DLOCK_DISCARD)", __FILE__, __LINE__) < 0 ||
            !data)
            return;
        // A discarding lock gives up the old contents, so the whole array is written each time.
        std::copy(PlateVertices.begin(), PlateVertices.end(), static_cast<WormholeVertex*>(data));
        VertexBuffer->Buffer->Unlock();
        PlatesUploaded = true;
    }
    DS->SetWorld(World);
    if (MistTexture)
        MistTexture->Bind(0);
    // Stage 0 multiplies the mist by the vertex colour, and stage 1 multiplies that by the node's
    // Color through the texture factor.
    DS->SetColorOp(0, TexOp::Modulate, TexArg::Texture, TexArg::Diffuse);
    DS->SetAlphaOp(0, TexOp::Disable);
    DS->SetColorOp(1, TexOp::Modulate, TexArg::Current, TexArg::TFactor);
    DS->SetAlphaOp(1, TexOp::Disable);
    DS->SetTextureFactor(ColorToArgb(Color));
    DS->SetBlendMode(3);
    DS->SetZBuffer(true, false);
    DS->SetRenderState(RenderState::Lighting, 0);
    DS->SetRenderState(RenderState::CullMode, Cull::None);
    // The texture repeats; on a funnel, whose coordinates are kept within 0..1 per vertex, the
    // interpolation also takes the short way across the seam.
    DS->SetAddressMode(0, Address::Wrap);
    // The value 3 covers both u and v.
    if (Wrap)
        DS->SetRenderState(RenderState::Wrap0, 3);
    DS->SetFVF(kPlateFvf);
    DS->SetStream(0, VertexBuffer, sizeof(WormholeVertex));
    DS->SetIndices(IndexBuffer);
    DS->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, uint32_t(PlateVertexCount), 0,
                             uint32_t(PlateIndices.size() / 3));
    // Device states outlast the draw, so wrapping left on would distort the textures of whatever
    // is drawn next.
    if (Wrap)
        DS->SetRenderState(RenderState::Wrap0, 0);
    DS->SetAddressMode(0, Address::Clamp);
    DS->SetBlendMode(0);
    DS->SetZBuffer(false, false);
    DS->DisableStage(1);
    DS->DisableStage(0);
}
