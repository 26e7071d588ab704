#pragma once
// DAniFlare: a camera-facing sprite at a world position showing one frame of an animated texture
// (explosions, fireballs, ion clouds, asteroid and nebula billboards, wreck parts). Its flare set draws
// all sprites of one texture in one batch; the owner moves it, sets its time and frees it.
#include <cstdint>

#include "basic/math/color.h"
#include "basic/math/vector.h"

class DSpace;
class DFlareSet;
struct AniBatch;

// An animated-flare kind: animation mode (0 once, 1 loop, 2 forwards and back once, 3 forwards and
// back looping), frame count, columns and rows of the frame grid and its animated texture.
struct AniKind {
    int32_t Mode, Frames, Columns, Rows, Texture;
};
constexpr int AniKindCount = 60;
constexpr int AniKindFirstDefined = 40;
extern AniKind AniKinds[AniKindCount];

// Defines a kind 40-59 with its own texture (appended to the animated textures). False, and nothing
// changed, for a kind outside 40-59 or already defined, a mode outside 0-3, fewer than 1 frame
// (2 for modes 2 and 3), fewer than 1 column or row, or a full texture table.
bool DefineAniKind(int32_t kind, int32_t mode, int32_t frames, int32_t columns, int32_t rows, const char* file,
                   int32_t blend);
// Forgets the defined kinds and their textures (the built-in kinds stay).
void ResetAniKinds();

class DAniFlare {
public:
    // False for a kind outside 1-59 or a missing texture; otherwise links the flare and sets it up.
    bool Init(DFlareSet* set, int32_t kind);
    void SetFrameRate(float fps);
    // The frame shown at the flare's time, or -1 when none is shown.
    int32_t FrameIndex() const;
    void Draw();

    DSpace* DS = nullptr;
    DFlareSet* Set = nullptr;
    DAniFlare* Prev = nullptr;
    DAniFlare* Next = nullptr;
    bool Active = false;
    int32_t Kind = 0;
    Vec3 Position{};
    float Size = 0.0f;
    float Aspect = 0.0f;
    float Angle = 0.0f;
    ColorF Colour{};
    float FrameRate = 0.0f;
    float Duration = 0.0f;
    float Time = 0.0f;
    bool Drawn = false;
    int32_t Mode = 0, Frames = 0, Columns = 0, Rows = 0;
    int32_t Cells = 0;
    float InvColumns = 0.0f, InvRows = 0.0f;
    AniBatch* Batch = nullptr;
};
