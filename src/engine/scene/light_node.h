#pragma once
// SLightNode: a small box node (kind 22) that carries point lights: a list of sprites of its scene's
// flare set, each at a local position with a size factor. The sprites follow the node's transform and
// are shown only while the node is visible; the node itself is never drawn as a point.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/vector.h"
#include "engine/scene/scene_volume.h"

class DAniFlare;

// One sprite of a light node.
struct LightSprite {
    LightSprite* Next = nullptr;
    Vec3 LocalPosition{};
    float SizeFactor = 0.0f;
    DAniFlare* Flare = nullptr;
};

class SLightNode : public SVolume {
public:
    // Frees the sprite list (the sprites themselves belong to the flare set).
    ~SLightNode() override;

    // A root node of kind 22 with a box of almost no size.
    bool Init(SScene* scene);
    // Adds count sprites of the scene's flare set, of kinds firstKind..lastKind, at random points of the
    // ellipsoid of half extents around the centre, sized (0.5..1.0) x size, their colour the given one
    // moved toward or away from white a little and fainter toward the rim; the box grows to hold the
    // ellipsoid. False when a sprite cannot be made.
    bool AddRandomSprites(const Vec3& centre, const Vec3& half, int32_t count, int32_t firstKind, int32_t lastKind,
                          float size, const ColorF& colour);
    // Enables or disables the node; disabling hides every sprite.
    void SetEnabled(bool flag);
    // Shows or hides every sprite (nothing when the first one already is in that state).
    void SetLightsOn(bool flag);

    // Places the sprites: their local positions through World, their sizes scaled with the node.
    void Update(float dt) override;
    // The box test; a node that would be a point counts as invisible, and the sprites follow.
    void PreRender() override;

    int32_t SpriteCount = 0;
    LightSprite* Sprites = nullptr;
};
