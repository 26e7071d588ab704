#pragma once
// SSpriteSwarm: a swarm of distant animated sprites (scene node kind 81), 200000 units (give or take
// 50000) from the scene's origin, drifting slowly over six sky faces: four around the horizon a
// quarter turn apart, one above and one below. The tactical scene keeps one per swarm entry of its
// scene file and per script call that adds one, each with a sprite count.
#include <atomic>
#include <cstdint>
#include <vector>

#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class DAniFlare;

namespace NodeKind {
inline constexpr int32_t SpriteSwarm = 81;
}  // namespace NodeKind

struct StarSprite {
    int32_t Face = 0;  // 0..5
    DAniFlare* AniFlare = nullptr;
    Vec3 Drift{}, DriftTarget{}, DriftSpeed{};  // drift in -1..1
};

class SSpriteSwarm : public SObject {
public:
    // The animated-sprite kind of the swarm's members.
    static constexpr int32_t SpriteKind = 12;
    // The most sprites one swarm makes (counts come from scene files and scripts).
    static constexpr int32_t MaxSprites = 5000;

    SSpriteSwarm();
    // Returns every sprite to the flare set.
    ~SSpriteSwarm() override;
    // The swarms that exist, in every scene: with none, a walk over a scene's nodes for them is spared
    // (a battle's thousands of nodes miss the cache one after another).
    static int32_t Existing() { return Made.load(std::memory_order_relaxed); }
    // A root node of kind 81 with count sprites (at most MaxSprites; none without a flare set or when
    // the sprite kind cannot be drawn). False only when the node cannot be made.
    bool Create(SScene* scene, int32_t count);

    void Update(float dt) override;

    // Where a sprite of the face with that drift stands.
    static Vec3 PositionOf(int32_t face, const Vec3& drift);
    // The sprites standing (none without a flare set or when the kind cannot be drawn).
    int32_t Count() const { return int32_t(Sprites.size()); }
    // The number of members the swarm was made with (0..MaxSprites): what a saved scene keeps, so
    // that the load makes the same swarm whatever could be drawn.
    int32_t Members() const { return MemberCount; }

    std::vector<StarSprite> Sprites;
    int32_t MemberCount = 0;

private:
    static inline std::atomic<int32_t> Made{0};
};
