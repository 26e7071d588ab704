#pragma once
// The cosmic backgrounds of the galaxy map and of the zoom between galaxy and system: the galaxy model
// (kind 31, a lit mist read from the galaxy file, drawn in place), the galaxy band (kind 32, a band of
// mist straight ahead with small clouds along the flight path) and the star cloud (kind 33, a field of
// point stars and large flare stars around the flight path, with the system's mist as its sky).
#include <cstdint>

#include "astron/sky/cosmic_background.h"

class AGalaxyModel : public ACosmicBackground {
public:
    // The mist is read by the galaxy view; nothing moves.
    void Update(float) override { }
    // The mist seen from the origin, in world space (identity world).
    void Render() override;
};

class AGalaxyBand : public ACosmicBackground {
public:
    static constexpr int32_t FlareCount = 70;
    static constexpr int32_t SmallClouds = 300;

    // Init with a mist and 70 flare stars (kind 32), then the band, the small clouds coloured from
    // colours (four temperatures, then their brightnesses) and the flare stars.
    bool Build(SScene* scene, const float colours[8]);
    void Update(float) override { }
    // The mist in world space, fading for the scene's eye.
    void Render() override;
};

class AStarCloud : public ACosmicBackground {
public:
    // The most point stars a cloud holds, whatever the system asks for.
    static constexpr int32_t MaxStars = 200000;

    // Init with a mist and starCount / 300 flare stars (kind 33), the system's mist as a sky of six
    // patches at scale 1.5, the flare stars and starCount point stars. A negative count is none.
    bool Build(SScene* scene, const float colours[8], int32_t starCount);
    void Update(float) override { }
    // The mist as a sky around the eye, then the point stars in world space.
    void Render() override;
};

// The colour of a far flare star: sqrt(0.4 + 0.6 u) x (the Planck colour at 0.9 - (0.9 u')^4, moved 30 %
// toward a pale blue).
ColorF FlareStarColor();
