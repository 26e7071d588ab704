/*
 * Fills a scene's far background with animated sprites taken from its flare set. Create gives each
 * a face, look and starting time once; Update then moves only the drift and the animation clock,
 * and PositionOf turns face and drift into a position.
 */
#include "engine/fx/sprite_swarm.h"

#include <algorithm>
#include <cmath>

#include "basic/math/random.h"
#include "basic/math/random_vector.h"
#include "engine/flare/ani_flare.h"
#include "engine/flare/flare_set.h"
#include "engine/scene/scene.h"

bool SSpriteSwarm::Create(SScene* scene, int32_t count)
{
    if (!SObject::Init(scene, nullptr, NodeKind::SpriteSwarm))
        return false;
    DFlareSet* set = Scene->FlareSet;
    count = std::clamp(count, 0, MaxSprites);
    // Kept before any sprite is made, so Members stays the same when the loop below makes fewer or
    // none.
    MemberCount = count;
    if (set)
        Sprites.reserve(size_t(count));
    for (int32_t i = 0; i < count && set; ++i) {
        StarSprite s;
        // Integer arithmetic gives 0 to 5: 32767 * 6 / 32768 is 5.
        s.Face = VisualRand() * 6 / 32768;
        s.AniFlare = set->AddFlare(SpriteKind);
        if (!s.AniFlare)
            break;  // the kind cannot be drawn: no sprite can be
        DAniFlare& f = *s.AniFlare;
        f.Size = (VisualRandUnit() + 0.5f) * 100000.0f;
        f.Angle = float(VisualRand() * 360 / 32768);
        const float r = 0.7f + float(VisualRand()) * 9.155274e-6f;
        const float g = 0.7f + float(VisualRand()) * 9.155274e-6f;
        const float b = 0.7f + float(VisualRand()) * 9.155274e-6f;
        f.Colour = {r, g, b, 1.0f};
        f.SetFrameRate(20.0f + float(VisualRand()) * 0.0006103515625f);
        // A random starting time keeps the sprites from animating in step.
        f.Time = float(VisualRand()) * f.Duration / 32768.0f;
        Sprites.push_back(s);
    }
    return true;
}

// Relaxed order is enough, as the counter guards no other data.
SSpriteSwarm::SSpriteSwarm() { Made.fetch_add(1, std::memory_order_relaxed); }

SSpriteSwarm::~SSpriteSwarm()
{
    Made.fetch_sub(1, std::memory_order_relaxed);
    for (StarSprite& s : Sprites)
        if (s.AniFlare && Scene && Scene->FlareSet)
            Scene->FlareSet->Free(s.AniFlare);
    Sprites.clear();
}

Vec3 SSpriteSwarm::PositionOf(int32_t face, const Vec3& drift)
{
    // Drift swings a sprite up to 60 degrees either way. Face 1 without drift has a = 90 degrees
    // and b = 0, which gives about (200000, 0, 0).
    const float a = (face < 4 ? float(face) * 1.5707964f : 0.0f) + drift.y * 1.0471976f;
    const float b = drift.x * 1.0471976f;
    const float d = drift.z * 50000.0f + 200000.0f;
    Vec3 p{std::sin(a) * std::cos(b) * d, std::sin(b) * d, std::cos(b) * std::cos(a) * d};
    if (face == 4)
        std::swap(p.y, p.z);
    else if (face == 5)
        p = {p.x, -p.z, p.y};
    return p;
}

void SSpriteSwarm::Update(float dt)
{
    for (StarSprite& s : Sprites) {
        DriftVec3(dt, s.Drift, s.DriftTarget, s.DriftSpeed, -1.0f, 1.0f, 0.001f, 0.05f, false, true, VisualRand);
        if (!s.AniFlare)
            continue;
        DAniFlare& f = *s.AniFlare;
        f.Position = PositionOf(s.Face, s.Drift);
        // The test keeps fmod from dividing by 0, which would give NaN.
        f.Time = f.Duration > 0.0f ? std::fmod(f.Time + dt, f.Duration) : 0.0f;
    }
}
