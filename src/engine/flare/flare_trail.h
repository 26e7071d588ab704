#pragma once
// DFlareTrail: a textured ribbon in world space. Without a point ring it is a straight beam between
// two points; with one it keeps points emitted at a fixed interval that drift, fade in, hold and fade
// out, joined into a camera-facing ribbon of a wide outer layer and a narrow core with mitred joins
// and end caps.
#include <cstdint>
#include <vector>

#include "basic/math/color.h"
#include "basic/math/vector.h"

class DSpace;
class DFlareSet;
class DDynVertexBuffer;

struct DFlareTrailPoint {
    Vec3 Position;
    Vec3 Drift;
    float SegmentLength;
    float Width, EndWidth;
    ColorF ColourA, ColourB;
    float Random;
    float V;
    float Age;
    float Fade;
    float CurrentWidth;
};

// The hold time of trails whose points never expire.
inline constexpr float TrailHoldForever = 3.4028235e38f;
// The most points a ring may hold: longer lives or shorter intervals are cut to it.
inline constexpr int32_t TrailRingLimit = 4096;

class DFlareTrail {
public:
    bool Init(DFlareSet* set);
    void SetTexRect(float umin, float vmin, float umax, float vmax);
    bool SetLifetime(float interval, float fadeIn, float hold, float fadeOut);
    bool SetCapacity(int32_t n);
    DFlareTrailPoint* AddPoint();
    void Restart(const Vec3& velocity);
    // Advances and (unless noDraw) draws the trail. Returns 1 when the trail freed itself, else 0.
    int32_t Update(float dt, bool noDraw);

    // The live points from the newest (i = 0) to the oldest.
    DFlareTrailPoint& PointAt(int32_t i) { return Ring[(Head + i) % Capacity]; }

    DSpace* DS = nullptr;
    DFlareSet* Set = nullptr;
    DFlareTrail* Prev = nullptr;
    DFlareTrail* Next = nullptr;
    bool Active = false;
    int32_t TextureSlot = 0;
    int32_t AnimationValue = 0;
    float AnimationRate = 0.0f;
    float AnimationClock = 0.0f;
    float Speed = 0.0f;
    Vec3 Position{};
    Vec3 End{};
    Vec3 Drift{};
    float Width = 0.0f, EndWidth = 0.0f;
    ColorF ColourA{};
    ColorF ColourB{};
    float TexVScale = 0.0f;
    bool EndOnFade = false;
    int32_t Blend = 0;
    bool Stopped = false;
    float UMin = 0.0f, VMin = 0.0f, UMax = 0.0f, VMax = 0.0f;
    std::vector<DFlareTrailPoint> Ring;
    int32_t Capacity = 0;
    int32_t Head = 0;
    int32_t Count = 0;
    float Interval = 0.0f;
    float Timer = 0.0f;
    float FadeIn = 0.0f, Hold = 0.0f, FadeOut = 0.0f, Life = 0.0f;

private:
    void NewPoint();
    void FillHead();
    void UpdateTexV(DFlareTrailPoint& point, DFlareTrailPoint& older);
    void DrawBeam(DDynVertexBuffer* batch);
    void EmitSegment(DDynVertexBuffer* batch, const DFlareTrailPoint* point);
    void AddQuad(DDynVertexBuffer* batch, const Vec3& newerPlus, const Vec3& newerMinus, const Vec3& olderPlus,
                 const Vec3& olderMinus, uint32_t newerColour, uint32_t olderColour, float newerV, float olderV);
    void AddCap(float x, float y, float z, float rhw, float half, uint32_t colour);

    // The walk's state between EmitSegment calls.
    struct Walk {
        const DFlareTrailPoint* Prev = nullptr;
        bool First = true;
        Vec3 HalfWidth{};
        Vec3 Side{};
        float Shortness = 0.0f;
        float EndOn = 0.0f;
        ColorF Outer{}, Core{};
        Vec3 KeptPos{};
        float KeptV = 0.0f;
    } W;
};
