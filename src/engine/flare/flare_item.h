#pragma once
// DFlareItem: a light at a world position that its flare set draws as screen-space elements (glows,
// discs, rings, a streak, a halo and lens ghosts). Every pass projects it, tests it for occlusion
// against the depth buffer (one pixel, or two measured quads for large items), gives it a visibility
// and cross-fades a visible and a hidden element set.
#include <cstdint>

#include "basic/device/screen_vertex.h"
#include "basic/math/color.h"
#include "basic/math/vector.h"

class DSpace;
class DFlareSet;
class DDynVertexBuffer;

// Item flags.
inline constexpr uint32_t FlareNoOcclusion = 0x1;
inline constexpr uint32_t FlareNeverVisible = 0x2;
inline constexpr uint32_t FlareMeasure = 0x4;
inline constexpr uint32_t FlareScreenSize = 0x8;
inline constexpr uint32_t FlareFarPlane = 0x10;
inline constexpr uint32_t FlareNoLight = 0x20;

// One of the 16 lens ghosts: element row, position on the axis through the screen centre, size and
// colour bytes.
struct LensGhost {
    int32_t Row;
    float Position, Size;
    uint8_t R, G, B;
};
extern const LensGhost LensGhosts[16];

class DFlareItem {
public:
    // Links the item at the tail of the set's list and sets the defaults; true.
    bool Init(DFlareSet* set);

    void Prepare();
    void UpdateVisibility(float dt);
    void Draw();
    float MeasureOcclusion();

    void DrawElements(uint32_t mask, uint32_t select, float weight);
    void AddElementQuad(int32_t row, float size, uint32_t colour, DDynVertexBuffer* batch = nullptr);
    void AddStreak(int32_t row, float size, uint32_t colour);
    void AddAxisQuad(int32_t row, float position, float size, uint32_t colour);
    ScreenVertex* GetRowVertices(int32_t row);

    DSpace* DS = nullptr;
    DFlareSet* Set = nullptr;
    DFlareItem* Prev = nullptr;
    DFlareItem* Next = nullptr;
    uint32_t Flags = 0;
    uint32_t VisibleMask = 0, VisibleSelect = 0, HiddenMask = 0, HiddenSelect = 0;
    float FlashStrength = 0.0f;
    bool Active = false;
    Vec3 Position{};
    float Size = 0.0f;
    ColorF ColourA{};
    ColorF ColourB{};
    float GlowFactor = 0.0f;
    float ScreenX = 0.0f, ScreenY = 0.0f, Z = 0.0f, Rhw = 0.0f;
    uint32_t ProjectionBits = 0;
    float ScreenSize = 0.0f;
    float Glow = 0.0f;
    float FlashMultiplier = 0.0f;
    bool UsesTest = false;
    int32_t TestPoint = 0;
    float Visibility = 0.0f;
    float PreviousVisibility[4] = {};
    float FlashTime[4] = {};

private:
    bool Measured() const;
};
