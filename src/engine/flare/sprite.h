#pragma once
// Sprite: a full-screen quad for fades, flashes and tints, with a fader that moves its intensity
// towards a target. The owners write its colour, blend mode, texture, gradient flag and fader fields
// directly.
#include <cstdint>

#include "basic/math/color.h"

class DSpace;
class DTexture;
class DDynVertexBuffer;

// Moves an intensity towards a target at a rate per second, never past it.
struct Fader {
    float Target = 0.0f;
    float Rate = 0.0f;
    float Intensity = 0.0f;

    void Step(float dt);
};

class Sprite {
public:
    ~Sprite() { Release(); }

    // A sprite covering the back buffer, or none when its vertex batch cannot be made.
    static Sprite* Create(DSpace* ds);
    bool Init(DSpace* ds);
    void SetTexRect(float umin, float vmin, float umax, float vmax);
    void Draw();
    // Frees the vertex batch.
    void Release();

    DSpace* DS = nullptr;
    int32_t BlendMode = 1;
    int32_t Gradient = 0;
    ColorF Colour{0, 0, 0, 1};
    ColorF Colour2{0, 0, 0, 0};
    DTexture* Texture = nullptr;
    Fader Fade;
    DDynVertexBuffer* Batch = nullptr;
    float UMin = 0.0f, VMin = 0.0f, UMax = 1.0f, VMax = 1.0f;
    uint32_t LastColour = 0;
    uint32_t LastColour2 = 0;
};
