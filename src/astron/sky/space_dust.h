#pragma once
// Space dust: faint animated specks around the tactical camera that give a sense of motion. Between
// 50 flares at rest and 100 at full speed live around the eye; each shows a stretch of its animation
// from a random start and is replaced before it ends; specks that fall behind wrap around a cube of
// 4000 units centred on the eye. Shown only with the dust display option.
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/scene/scene_object.h"

class DAniFlare;

namespace NodeKind {
inline constexpr int32_t SpaceDust = 35;
}  // namespace NodeKind

// Display option bit of the dust (Settings.Display_Flags).
inline constexpr uint32_t DisplayDust = 0x80;

class ASpaceDust : public SObject {
public:
    static constexpr int32_t MaxFlares = 100;
    // The animated-flare kind of a speck.
    static constexpr int32_t FlareKind = 13;

    // Returns every flare to the scene's flare set.
    ~ASpaceDust() override;

    // A root node of kind 35; false without a scene (the caller then deletes the node).
    bool Init(SScene* scene);
    // The eye's speed (0..1) and the flares' ages.
    void Update(float dt) override;
    // Places, renews, fades and frees the flares for the live count of this frame.
    void Render() override;

    // The number of flares this frame keeps: (Speed + 1) x 50.
    int32_t LiveCount() const;
    // The brightness of a flare at age fraction u and at distance a from the eye, before the node's
    // alpha.
    static float Brightness(float u, float a);

    Vec3 LastEye{};
    float Speed = 0.0f;
    int32_t FlareCount = 0;
    DAniFlare* Flares[MaxFlares] = {};
    float Age[MaxFlares] = {};
    float Life[MaxFlares] = {};

private:
    void Respawn(int32_t i, const Vec3& eye);
};
