#pragma once
// AZoomScene: the short flight between the galaxy map and a star system's view. The camera flies
// along the z axis through the chosen system's field (a random star cloud or the galaxy band), with a
// white-out fade at both ends. The game flow builds it, starts its movers and switches on when they
// end, reading FadeLevel every frame.
#include <cstdint>

#include "basic/math/matrix.h"
#include "engine/scene/scene.h"
#include "engine/scene/smooth_mover.h"

class ACosmicBackground;
class USystem;

class AZoomScene : public SScene {
public:
    // The vertical angle of the view (80 degrees).
    static constexpr float ViewAngle = 1.3962634f;

    AZoomScene() = default;

    // Builds the zoom for the system on the owner's device (or the one given), from its background
    // colours and its star count.
    bool Init(EngineFx* owner, USystem* system, bool starCloud, DSpace* device = nullptr);
    // Builds the zoom on the owner's device (or the one given) from a system's values: its four
    // temperatures and four brightnesses, and its star count. With starCloud the field is a star cloud
    // of 5 x the star count, else the galaxy band.
    bool Build(EngineFx* owner, const float colours[8], int32_t numStars, bool starCloud, DSpace* device);

    // The eye moves out along z (40000, or 80000 through a star cloud) in 2.5 s, or at once.
    void MoveOut(bool immediate);
    // The eye goes back to the origin in 1 s; the projection is unscaled at once.
    void ResetMovers();
    // The projection zooms in fiftyfold in 0.3 s (the fade rises to white).
    void StartViewBlend();

    void Update(float dt) override;
    // Nothing while the device is lost; else the scene graph and the flares.
    void Render() override;

    USystem* System = nullptr;
    bool StarCloud = false;
    float FadeLevel = 0.0f;
    Matrix BaseProjection = MatrixIdentity();
    SmoothMover ZoomMover;
    SmoothMover ViewMover;
    ACosmicBackground* Field = nullptr;
};

// The white-out level of a galaxy or zoom scene for its eye and view movers: 0.02 x the projection
// scale while only the view moves, rising to white and falling back during the last 0.7 s of an eye
// move, else 0.
float TransitionFade(const SmoothMover& eye, const SmoothMover& view);
