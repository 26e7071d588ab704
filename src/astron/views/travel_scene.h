#pragma once
// ATravelScene: the five-second flight through a wormhole between two star systems. The camera rushes
// down the funnel of one large wormhole while a white screen fades out and the travel sound plays;
// just before the end an exit flash is spawned. The game flow moves on once Elapsed reaches 5 seconds.
// A fast flight runs 15 times faster, starts half-way down the funnel and has no streaks; an outward
// flight runs the wormhole backwards and is longer.
#include <cstdint>

#include "engine/scene/scene.h"

class SWormhole;
class Sprite;
class SoundSample;

class ATravelScene : public SScene {
public:
    // The flight's length in scene seconds.
    static constexpr float FlightTime = 5.0f;
    // The effect spawned as the flight comes out of the wormhole.
    static constexpr int32_t ExitFlashEffect = 285;
    static constexpr const char* TravelSound = "jumpgate\\wormhole_travell_01_surround.wav";

    ATravelScene() = default;
    // Deletes the sound, frees the sprite and deletes the wormhole, then the base.
    ~ATravelScene() override;

    // Builds the flight on the owner's device (or the one given); false when the wormhole, the fade
    // sprite or, with a sound output, the travel sound cannot be made.
    bool Init(EngineFx* owner, bool outward, bool fast, DSpace* device = nullptr);
    void Update(float dt) override;
    void Render() override;

    // The fade's intensity for an elapsed time: white at the start, clear from 5 seconds on.
    static float FadeAt(float elapsed);

    bool Outward = false;
    bool Fast = false;
    SWormhole* Wormhole = nullptr;
    Sprite* FadeSprite = nullptr;
    float Elapsed = 0.0f;
    SoundSample* Sound = nullptr;
    bool Flashed = false;
};
