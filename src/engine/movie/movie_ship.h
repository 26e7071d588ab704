#pragma once
// MovieShip: a ship of an in-engine movie, a booster model driven by the velocities, angular
// velocities and engine level the movie script gives. The engine level lights the boosters along
// the ship's forward axis; a combustion point, when given a size, keeps a puff emitter at that point
// of the ship.
#include <cstdint>

#include "basic/math/vector.h"
#include "engine/fx/efx_def.h"
#include "engine/movie/movie_actor.h"
#include "engine/ship/booster_model.h"

class SEmitter;

class MovieShip : public SceneScriptObject, public SBoosterModel {
public:
    // The booster model's kind in movies.
    static constexpr int32_t ShipKind = 72;

    MovieShip() = default;
    // Deletes the emitter; the booster model goes with the node.
    ~MovieShip() override;

    // Loads the model at the lowest texture quality, hides its inscription and gives it its own
    // flame definition: effect 200 of the engine without its flare and snake, with a strip twice as
    // long. False when the model cannot be loaded or is not ready (the actor stays in its layer).
    bool Init(MovieScene* layer, const char* meshName);
    // Shows or hides the ship; a hidden ship has no combustion emitter.
    void SetActive(bool on) override;
    // Position, angles and engine level by their rates, the booster model, the acceleration the
    // boosters see, and the combustion emitter.
    void Update(float dt) override;

    Vec3 ShipPos{};
    Vec3 ShipVel{};
    Vec3 ShipAngles{};  // radians, as MatrixFromPosAngles takes them
    Vec3 ShipAngVel{};
    float Engine = 0.0f;  // 0..1
    float EngineVel = 0.0f;
    Vec3 CombustPos{};  // in the ship's own frame
    float Combust = 0.0f;  // emitter size; none while not above 0
    SEmitter* Emitter = nullptr;
    EfxDef FlameDefinition{};

private:
    void DeleteEmitter();
    void UpdateEmitter();
};
