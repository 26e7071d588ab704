#pragma once
// SEmitter: the puff emitter of an effect's combustion part. Every 0.1 to 0.2 s (divided by its rate)
// it spawns a glowing, heat-coloured puff effect at its position that drifts away against its
// direction of motion, and releases each puff once only it still holds it.
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/fx/sefx.h"
#include "engine/scene/scene_object.h"

class SEfx;

class SEmitter : public SObject {
public:
    // Gives up its reference on every puff it still holds.
    ~SEmitter() override;

    bool Init(SScene* scene);
    bool Prepare() override { return true; }
    void Update(float dt) override;
    // One puff; false when the scene cannot make it (the next interval tries again).
    bool Spawn();
    // Puffs near the emitter are shrunk and thrown aside by something passing through them.
    void Scatter();

    float PuffSize = 300.0f;
    float Rate = 1.0f;
    float Spread = 0.3f;
    float Heat = 0.7f;
    float PuffBrightness = 1.0f;
    float TimeFactor = 1.0f;
    float PuffTintA[4] = {};
    float PuffTintB[4] = {};
    Vec3 EmitterVelocity{};
    Vec3 EmitterDirection{};
    float SpawnTimer = 0.0f;
    SLinkedList<SEfx, &SEfx::PuffPrev, &SEfx::PuffNext> Puffs;

private:
    // A random direction perpendicular to the emitter's velocity, (0, 1, 0) when it does not move.
    Vec3 SideDirection() const;
};
