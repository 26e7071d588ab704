// The tunnel of a jump gate: its wandering control points, its nine trails, the glows at its ends and
// the jump wormholes it opens.
#include "engine/wormhole/wormhole_streaks.h"

#include <algorithm>
#include <cmath>

#include "basic/math/color.h"
#include "basic/math/curves.h"
#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "engine/flare/flare_set.h"
#include "engine/flare/flare_trail.h"
#include "engine/fx/engine_fx.h"
#include "engine/fx/sefx.h"
#include "engine/scene/scene.h"
#include "engine/wormhole/wormhole_jump.h"

namespace {

// Linear map of one random draw, so lo may be negative, as in the -0.9 to 0.9 offsets used below.
float Between(float lo, float hi) { return lo + (hi - lo) * VisualRandUnit(); }

// Drops the tunnel's hold on an effect and lets it end; an effect its scene already deleted is only
// forgotten.
void LetGo(SEfx*& effect)
{
    // Finish has to come before Release: giving up the reference taken in UpdateEffects may end
    // the object's life.
    if (effect && SObject::IsLive(effect)) {
        effect->Finish();
        SObject::Release(effect);
    }
    effect = nullptr;
}

}  // namespace

// The trails belong to the scene's flare set and go back to it. Clearing Tunnel in the open jumps
// keeps their own destructors from calling Forget on a tunnel that is gone.
SWormholeStreaks::~SWormholeStreaks()
{
    ReleaseEffects();
    DFlareSet* set = Scene ? Scene->FlareSet : nullptr;
    for (DFlareTrail*& trail : Trails) {
        if (trail && set)
            set->FreeLongItem(trail);
        trail = nullptr;
    }
    // The jump wormholes are nodes of the scene of their own: they stay where they are.
    for (SWormholeJump* jump : Jumps)
        jump->Tunnel = nullptr;
    Jumps.clear();
}

// Gives mover i a random place around its even share of the z axis. With 5 movers the spacing is
// 0.5, so mover 2 is centred on 0 and lands between -0.45 and 0.45; neighbouring ranges overlap,
// so movers can pass one another in z. MoverCount must be at least 2, or the spacing divides by
// zero.
Vec3 SWormholeStreaks::RandomMoverPoint(int32_t i) const
{
    const float spacing = 2.0f / float(MoverCount - 1);
    const float z = float(i) * spacing - 1.0f + Between(-0.9f, 0.9f) * spacing;
    return Vec3{Between(-0.9f, 0.9f), Between(-0.9f, 0.9f), z};
}

bool SWormholeStreaks::Init(SScene* scene, int32_t movers, int32_t pointsPerTrail)
{
    // Two is the least for both counts, because RandomMoverPoint divides by movers - 1 and
    // UpdateTrails by points - 1.
    if (movers < 2 || pointsPerTrail < 2 || !SObject::Init(scene, nullptr, NodeKind::WormholeStreaks))
        return false;
    // Set before the loop below, since RandomMoverPoint reads it.
    MoverCount = movers;
    Movers.assign(size_t(movers), SmoothMover{});
    for (int32_t i = 0; i < movers; ++i)
        Movers[size_t(i)].Set(RandomMoverPoint(i));
    PointsPerTrail = pointsPerTrail;
    Points.assign(size_t(pointsPerTrail), Vec3{});
    WidthFactors.assign(size_t(pointsPerTrail), Vec3{1.0f, 1.0f, 1.0f});
    WidthTargets.assign(size_t(pointsPerTrail), Vec3{});
    WidthSpeeds.assign(size_t(pointsPerTrail), Vec3{});
    DFlareSet* set = scene->FlareSet;
    if (!set)
        return false;
    for (int32_t j = 0; j < TrailCount; ++j) {
        DFlareTrail* trail = set->AddLongItem();
        if (!trail)
            return false;
        // Stored before the steps that can still fail, so that the destructor finds the trail and
        // frees it after a false return.
        Trails[j] = trail;
        trail->TextureSlot = j == 0 ? 11 : 13;
        trail->ColourA = trail->ColourB = ColorF{1.0f, 1.0f, 1.0f, 1.0f};
        // Shown with the node; SetDetail switches both.
        trail->Active = Enabled;
        if (!trail->SetCapacity(pointsPerTrail))
            return false;
        // The points are added once here; UpdateTrails only rewrites them in place.
        for (int32_t p = 0; p < pointsPerTrail; ++p)
            trail->AddPoint();
        TrailSizes[j] = j == 0 ? 10.0f : Between(0.7f, 1.3f);
    }
    Phase = VisualRandUnit();
    BoxMin = Vec3{-0.3f, -0.3f, -0.3f};
    BoxMax = Vec3{0.3f, 0.3f, 0.3f};
    SVolume::Prepare();
    Scale = 1.0f;
    WithEffects = true;
    Alpha = 0.5f;
    return true;
}

void SWormholeStreaks::SetDetail(bool visible)
{
    if (Enabled == visible)
        return;
    Enabled = visible;
    for (DFlareTrail* trail : Trails)
        if (trail)
            trail->Active = visible;
}

Vec3 SWormholeStreaks::PointAt(int32_t i) const
{
    // Before Init has sized the table there is nothing to clamp into, so the node's own position
    // stands in.
    if (Points.empty())
        return WorldPos;
    return Points[size_t(std::clamp<int32_t>(i, 0, int32_t(Points.size()) - 1))];
}

// Runs from the jump's destructor, also for a jump that failed to initialise and was never listed;
// then nothing is erased.
void SWormholeStreaks::Forget(SWormholeJump* jump)
{
    Jumps.erase(std::remove(Jumps.begin(), Jumps.end(), jump), Jumps.end());
}

void SWormholeStreaks::ReleaseEffects()
{
    for (SEfx*& e : Effects)
        LetGo(e);
}

// Keeps the three glows in step with the link state. An empty slot is tried again on the next
// update, so a glow that could not be made or has ended is replaced while the tunnel stays linked.
void SWormholeStreaks::UpdateEffects()
{
    if (!Linked || !WithEffects) {
        ReleaseEffects();
        return;
    }
    if (!Effects[0] && Scene->Owner) {
        // The glow at the meeting point draws no strip of its own.
        EfxDef def = Scene->Owner->Defs[GlowEffect];
        // def is a copy, so clearing the strip leaves the owner's shared definition as it was for
        // the two end glows.
        def.Strip.Texture = 0;
        Effects[0] = Scene->AddEffectDef(def, 0.3f, &T, nullptr);
        if (Effects[0])
            ++Effects[0]->RefCount;
    }
    for (int32_t i = 1; i < 3; ++i)
        if (!Effects[i]) {
            Effects[i] = Scene->AddEffect(GlowEffect, 0.5f, i == 1 ? &A : &B, nullptr);
            if (Effects[i])
                ++Effects[i]->RefCount;
        }
    for (int32_t i = 0; i < 3; ++i) {
        SEfx* e = Effects[i];
        if (!e)
            continue;
        // The scene may have deleted the effect, so this check must come before the position is
        // written.
        if (!SObject::IsLive(e)) {
            Effects[i] = nullptr;
            continue;
        }
        e->WorldPos = i == 0 ? T : i == 1 ? A : B;
        if (i > 0)
            e->EndPos = T;  // the strips run from the tunnel's ends to the meeting point
    }
}

void SWormholeStreaks::UpdateMovers(float dt)
{
    // A and B are world positions while movers live in the node's frame. They are set again on
    // every update, so the ends follow when the gates or the node move.
    if (Linked && MoverCount >= 2) {
        const Matrix& toNode = GetInvLocalMatrix();  // world to the node's frame
        Movers.front().Set(Vec3TransformCoord(A, toNode));
        Movers.back().Set(Vec3TransformCoord(B, toNode));
    }
    for (int32_t i = 0; i < MoverCount; ++i) {
        SmoothMover& m = Movers[size_t(i)];
        const bool pinned = Linked && (i == 0 || i == MoverCount - 1);
        // A free mover gets its next goal once 80% of its time is over, for example after 8 s of a
        // 10 s move, so it turns away before it comes to rest.
        if (!pinned && (!m.Moving || m.Time >= 0.8f * m.Duration))
            m.MoveTo(Between(6.0f, 10.0f), RandomMoverPoint(i));
        m.Advance(dt);
    }
}

void SWormholeStreaks::UpdateTrails(float dt)
{
    std::vector<Vec3> controls(static_cast<size_t>(MoverCount));
    for (int32_t i = 0; i < MoverCount; ++i)
        controls[size_t(i)] = Movers[size_t(i)].Pos;
    const int32_t n = PointsPerTrail;
    for (int32_t i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        Vec3 local;
        // A Bezier curve passes through its first and last control only; the inner movers just
        // pull at it. That is why pinning the two end movers is enough to hold the tunnel at A and
        // B.
        BezierPoint(local, t, controls.data(), MoverCount);
        Points[size_t(i)] = Vec3TransformCoord(local, World);
        // The tunnel narrows to nothing at a free end; a linked tunnel keeps its width up to the gates.
        const float u = Linked ? 0.0f : (t < 0.5f ? 0.5f - t : t - 0.5f);
        const float u2 = 2.0f * u;
        // Fourth-power falloff keeps a free tunnel wide until near its ends: 1 at the middle,
        // about 0.94 at t = 0.25 and 0 at t = 0 or 1, times Scale.
        const float taper = (1.0f - u2 * u2 * u2 * u2) * Scale;
        Vec3& w = WidthFactors[size_t(i)];
        DriftVec3(dt, w, WidthTargets[size_t(i)], WidthSpeeds[size_t(i)], 0.8f, 1.2f, 0.5f, 1.0f, false, false,
                  VisualRand);
        for (int32_t j = 0; j < TrailCount; ++j) {
            DFlareTrail* trail = Trails[j];
            if (!trail || i >= trail->Count)
                continue;
            DFlareTrailPoint& p = trail->PointAt(i);
            p.Position = Points[size_t(i)];
            if (j == 0) {
                p.Width = 6.0f * taper * Unit;
                p.ColourA = p.ColourB = ColorF{taper, taper, taper, 1.0f};
                continue;
            }
            // A band's place in its cycle, the same for all points of the trail, with the eight
            // bands an eighth apart. For j = 3 and Phase 0.9 the sum 1.15 wraps to 0.15.
            const float e = std::fmod(float(j - 1) / 8.0f + Phase, 1.0f);
            // Brightness climbs to 1 at e = 0.9 and drops to 0 at e = 1, where the two branches
            // meet without a step. It is 0 at both ends of the cycle, which hides the jump in
            // width when e wraps.
            const float g = e < 0.9f ? e * 1.1111112f : (1.0f - e) * 10.0f;
            const float intensity = g * g * taper;
            // The band shrinks from its full 300 units to nothing as e rises; a reversed tunnel
            // runs e downward, so its bands widen.
            p.Width = (1.0f - e) * taper * Unit * 300.0f;
            ColorF c = HeatColor(0.75f * e);
            // The drifting factors y and z vary the green and blue from point to point, not the
            // width.
            c = ColorF{c.r * intensity, c.g * intensity * w.y, c.b * intensity * w.z, 1.0f};
            p.ColourA = p.ColourB = c;
        }
    }
    for (int32_t j = 0; j < TrailCount; ++j) {
        DFlareTrail* trail = Trails[j];
        if (!trail)
            continue;
        trail->Width = TrailSizes[j] * Unit;
        // The ribbon shades each joint by the length of the segment behind it: the points were moved
        // in place, so their lengths are measured again.
        for (int32_t i = 0; i + 1 < trail->Count; ++i)
            trail->PointAt(i).SegmentLength = Vec3Distance(trail->PointAt(i).Position, trail->PointAt(i + 1).Position);
    }
}

void SWormholeStreaks::Update(float dt)
{
    SVolume::Update(dt);
    if (!std::isfinite(dt))
        dt = 0.0f;
    // A thousandth of the node's world z scale: a z axis 2000 long gives 2. UpdateTrails and the
    // jumps size themselves by it, so it is set first.
    Unit = 0.001f * Vec3Length(Vec3TransformNormal(Vec3{0.0f, 0.0f, 1.0f}, World));
    UpdateEffects();
    UpdateMovers(dt);
    Phase += (Reversed ? -0.4f : 0.4f) * dt;
    // Subtracting the floor wraps both directions: a reversed step to -0.01 becomes 0.99. One
    // cycle takes 2.5 s.
    Phase -= std::floor(Phase);
    UpdateTrails(dt);
}

// Places a jump in one of three ways: at the last point when open, near a free inner mover when
// chooseSlot is set, or else at the nearest tunnel point. The jump deletes itself after closing,
// so a caller must not hold the pointer beyond that.
SWormholeJump* SWormholeStreaks::Spawn(const Vec3& position, bool chooseSlot, bool open)
{
    // A step of zero time, taken before the tunnel's points and Unit are read below.
    UpdateTree(0.0f);
    auto* jump = new SWormholeJump;
    jump->Tunnel = this;
    jump->JumpSizeFactor = 300.0f;
    if (!jump->Init(Scene, 6000.0f, WormholeFlag::MouthFlare | WormholeFlag::HaloFlare, ColorF{1, 1, 1, 1},
                    NodeKind::WormholeJump)) {
        delete jump;
        return nullptr;
    }
    jump->StreakCount = 10;
    Jumps.push_back(jump);
    jump->Target = position;
    jump->Slot = -1;
    const int32_t points = PointsPerTrail;
    auto nearestPoint = [&](int32_t from, int32_t to) {
        // This start value is the answer when the range is empty: with 6 points, 3 to 2 holds
        // nothing and the result is 3.
        int32_t best = std::clamp(from, 0, points - 1);
        float bestDistance = -1.0f;
        for (int32_t i = std::max(from, 0); i <= std::min(to, points - 1); ++i) {
            const float d = Vec3LengthSq(PointAt(i) - position);
            if (bestDistance < 0.0f || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };
    if (open) {
        jump->PointIndex = points - 1;
    } else {
        if (chooseSlot && MoverCount >= 3) {
            // Marks the slots held by other open jumps, so that two jumps never share one.
            std::vector<bool> used(size_t(MoverCount), false);
            for (SWormholeJump* other : Jumps)
                if (other != jump && other->Slot >= 0 && other->Slot < MoverCount)
                    used[size_t(other->Slot)] = true;
            float bestDistance = -1.0f;
            // The end movers, 0 and MoverCount - 1, are no slots.
            for (int32_t slot = 1; slot <= MoverCount - 2; ++slot) {
                if (used[size_t(slot)])
                    continue;
                // Slot number scaled to a point index: slot 2 of 5 movers with 40 points gives 20.
                const int32_t at = int32_t(float(slot) / float(MoverCount - 1) * float(points));
                const float d = Vec3LengthSq(PointAt(at) - position);
                if (bestDistance < 0.0f || d < bestDistance) {
                    bestDistance = d;
                    jump->Slot = slot;
                }
            }
            if (jump->Slot >= 0) {
                // Shifts the jump by up to a fifth of a slot either way; in the same example it
                // lands between points 18 and 22.
                const float at =
                    (float(jump->Slot) - 0.2f + VisualRandUnit() * 0.4f) / float(MoverCount - 1) * float(points);
                jump->PointIndex = std::clamp(int32_t(std::lround(at)), 0, points - 1);
            }
        }
        // Reached when no slot was wanted or none was free. The search leaves out three points at
        // each end, so 40 points give 3 to 36. Slot stays -1, and the jump then does not turn
        // toward its target.
        if (jump->Slot < 0)
            jump->PointIndex = nearestPoint(3, points - 4);
    }
    // Must match the opening formula in SWormholeJump::Update, (1 - 5 * StateTimer) * 1.2, which
    // starts at 0 for 0.2 s. An open jump does not read the timer.
    jump->StateTimer = 0.2f;
    jump->State = open ? JumpState::Open : JumpState::Opening;
    if (!jump->AllReady()) {
        // The jump is already listed here; its destructor takes it off again through Forget.
        delete jump;
        return nullptr;
    }
    // Sets size, colours and place at once, without moving time on.
    jump->Update(0.0f);
    return jump;
}
