#pragma once
// SIntro: the intro sequence played before the main menu, in four phases on one clock: the opening
// video (0-10 s), a pause, the maker's logo as a glitching picture under static noise (12 s to
// SceneStart), then the 3-D shot in a star field: a wormhole and two lens flares cross-fading, typed texts with leader lines, the
// engine name, screen flashes, a dark sphere sliding in front of the flares while the camera swings
// down, rings of glowing arcs around the flare and a fade to white. Done is set once the fade has
// reached white.
//
// The game flow builds it with Run, then calls Update and Render every frame until Done is set.
// Escape makes the application skip frames (0.1 s steps, nothing drawn), which runs it to its end.
#include <cstdint>
#include <vector>

#include "basic/math/color.h"
#include "engine/movie/ring_arc.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"

class ASystemBackground;
class BinkPlayer;
class DFlareItem;
class DGridMesh;
class DTexture;
class SMeshObject;
class Sprite;
class SWormhole;
class TextPrinter;

class SIntro : public SRingScene {
public:
    static constexpr int MaxLogos = 10;

    SIntro() = default;
    ~SIntro() override;

    // Builds the intro; false when the scene, the noise texture or the restore fails.
    bool Run(EngineFx* owner, DSpace* device);
    void Update(float dt) override;
    void Render() override;

    // Queues a text file of "universe\texts\misc\" on PrinterA, with leader lines towards the centre.
    void PrintTextFile(float delay, float x, float y, const char* fileName);
    // Queues the engine name and the word beneath it on PrinterB.
    void PrintEngineName(float delay);
    // count arcs around one ring, each with random gaps at its ends; false when a build fails.
    bool AddRingGroup(int32_t count, float inner, float outer, int32_t steps, float spin);
    // Deletes every arc.
    void ClearRings();

    bool Done = false;
    float BlinkTimer = 0.0f;
    Sprite* FadeSprite = nullptr;  // full-screen white fade
    Sprite* LaceSprite = nullptr;  // full-screen line overlay
    DTexture* Noise = nullptr;  // 64 x 64 static, refilled every frame of the logo phase
    BinkPlayer* Video = nullptr;
    bool MusicStarted = false;
    DGridMesh* LogoGrid = nullptr;
    int32_t LogoCount = 0;
    DTexture* Logos[MaxLogos] = {};
    float SceneStart = 0.0f;  // 8 x LogoCount + 16 seconds
    ASystemBackground* Background = nullptr;  // the star background of the shot
    SWormhole* Wormhole = nullptr;  // the wormhole at the flares' centre, until the rings begin
    SMeshObject* Sphere = nullptr;  // the dark sphere that slides in front of the flares
    SCamera Camera;
    DFlareItem* FlareA = nullptr;
    DFlareItem* FlareB = nullptr;
    TextPrinter* PrinterA = nullptr;  // the small texts
    TextPrinter* PrinterB = nullptr;  // the engine name
    float FadeA = 0.0f, FadeASpeed = 0.0f;  // flare cross-fade
    float FadeB = 0.0f, FadeBSpeed = 0.0f;  // flash cross-fade
    float SphereOffset = 0.0f;
    float Time = 0.0f;  // seconds since the intro began
    bool FadeAStarted = false, FadeBStarted = false, RingsStarted = false, EndStarted = false;
    // The flash colours of this frame (slot 2 always, slot 3 while FadeB is above 0).
    ColorF FlashColour{}, GlowFlashColour{};

private:
    void RenderLogoPhase();
    void RenderShot();
    void UpdateRingCentre();
};

// The layout alpha of the static noise over the logo phase (255 from SceneStart - 0.2 on).
uint32_t IntroNoiseAlpha(float time, float sceneStart);
