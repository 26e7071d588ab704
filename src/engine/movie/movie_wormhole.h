#pragma once
// MovieWormhole: a wormhole of an in-engine movie, orange where the other wormholes are blue, whose
// size the movie script sets and changes at a rate.
#include "basic/math/vector.h"
#include "engine/movie/movie_actor.h"
#include "engine/wormhole/wormhole.h"

class MovieWormhole : public SceneScriptObject, public SWormhole {
public:
    // The smallest size the rate can take the wormhole to.
    static constexpr float MinSize = 0.01f;

    MovieWormhole() = default;

    // The wormhole (size 100, mouth flare and halo, orange) in the layer's scene; false when it
    // cannot be made (the actor stays in its layer).
    bool Init(MovieScene* layer);
    void SetActive(bool on) override { Enabled = on; }
    // Places the wormhole in the layer.
    void SetPosition(const Vec3& position);
    // The size by its rate, never below MinSize, then the wormhole itself.
    void Update(float dt) override;

    float WormSize = 0.0f;
    float WormSizeVel = 0.0f;
};
