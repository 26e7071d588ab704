/*
 * Plays flares from sprite sheets. A kind gives the play mode, frame count, cell grid and texture;
 * Init copies these into the flare and ties it to the set's batch for that texture. Draw turns
 * Time into a cell and writes vertices into the batch, issuing no draw call itself.
 */
#include "engine/flare/ani_flare.h"

#include <cmath>

#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "engine/flare/flare_set.h"

namespace {

// The fields are mode, frames, columns, rows and texture index: kind 2 plays 32 frames from an 8 x
// 4 grid of texture 3. Numbers without a case get 0 frames, which marks them as undefined.
constexpr AniKind BuiltInKind(int kind)
{
    switch (kind) {
    case 1: return {0, 32, 8, 4, 2};
    case 2: return {0, 32, 8, 4, 3};
    case 3: return {0, 128, 16, 8, 16};
    case 4: return {0, 256, 16, 16, 17};
    case 11: return {1, 16, 4, 4, 5};
    case 12: return {1, 128, 16, 8, 18};
    case 13: return {0, 32, 8, 4, 4};
    case 14: return {0, 32, 8, 4, 1};
    case 15: return {1, 1, 1, 1, 14};
    case 16: return {0, 128, 16, 8, 0};
    case 17: return {1, 1, 1, 1, 15};
    case 20: return {1, 1, 1, 1, 6};
    case 21: return {1, 1, 1, 1, 7};
    case 22: return {1, 1, 1, 1, 8};
    case 23: return {1, 1, 1, 1, 9};
    case 25: return {1, 1, 1, 1, 10};
    case 26: return {1, 1, 1, 1, 11};
    case 27: return {1, 1, 1, 1, 12};
    case 28: return {1, 1, 1, 1, 13};
    case 30: return {1, 1, 1, 1, 19};
    case 31: return {1, 1, 1, 1, 20};
    case 32: return {1, 1, 1, 1, 21};
    case 33: return {1, 1, 1, 1, 22};
    default: return {0, 0, 0, 0, 0};
    }
}

}  // namespace

#define K(n) BuiltInKind(n)
AniKind AniKinds[AniKindCount] = {
    K(0),  K(1),  K(2),  K(3),  K(4),  K(5),  K(6),  K(7),  K(8),  K(9),  K(10), K(11), K(12), K(13), K(14),
    K(15), K(16), K(17), K(18), K(19), K(20), K(21), K(22), K(23), K(24), K(25), K(26), K(27), K(28), K(29),
    K(30), K(31), K(32), K(33), K(34), K(35), K(36), K(37), K(38), K(39), K(40), K(41), K(42), K(43), K(44),
    K(45), K(46), K(47), K(48), K(49), K(50), K(51), K(52), K(53), K(54), K(55), K(56), K(57), K(58), K(59),
};
#undef K

bool DefineAniKind(int32_t kind, int32_t mode, int32_t frames, int32_t columns, int32_t rows, const char* file,
                   int32_t blend)
{
    if (kind < AniKindFirstDefined || kind >= AniKindCount || AniKinds[kind].Frames != 0)
        return false;
    // Modes 2 and 3 divide by Frames - 1 in FrameIndex, hence their minimum of 2. The checks come
    // before the texture is appended, so refused values add none.
    if (mode < 0 || mode > 3 || frames < (mode >= 2 ? 2 : 1) || columns < 1 || rows < 1)
        return false;
    const int32_t texture = AppendAniTexture(file, blend);
    if (texture < 0)
        return false;
    AniKinds[kind] = {mode, frames, columns, rows, texture};
    return true;
}

void ResetAniKinds()
{
    for (int k = AniKindFirstDefined; k < AniKindCount; ++k)
        AniKinds[k] = {};
    ResetAniTextures();
}

bool DAniFlare::Init(DFlareSet* set, int32_t kind)
{
    if (kind < 1 || kind >= AniKindCount)
        return false;
    DS = set->DS;
    Set = set;
    set->AniFlares.Append(this);
    Kind = kind;
    const AniKind& k = AniKinds[kind];
    if (!set->GetAniTexture(k.Texture))
        return false;
    Mode = k.Mode;
    Frames = k.Frames;
    Columns = k.Columns;
    Rows = k.Rows;
    Cells = Columns * Rows;
    // An undefined kind has 0 columns and rows; its inverses become 0 here, and FrameIndex later
    // keeps it from being drawn.
    InvColumns = Columns > 0 ? 1.0f / float(Columns) : 0.0f;
    InvRows = Rows > 0 ? 1.0f / float(Rows) : 0.0f;
    Batch = &set->AniBatches[k.Texture];
    Active = true;
    Aspect = 1.0f;
    Colour = {1, 1, 1, 1};
    SetFrameRate(25.0f);
    return true;
}

void DAniFlare::SetFrameRate(float fps)
{
    FrameRate = fps;
    // Modes 2 and 3 run forward and back, with the last frame shown once: 4 frames make 7 steps,
    // or 0.28 seconds at 25 per second.
    Duration = (Mode >= 2 ? float(2 * Frames - 1) : float(Frames)) / fps;
}

int32_t DAniFlare::FrameIndex() const
{
    // A kind without a definition (no frames or no columns) is never drawn; modes 2 and 3 need two
    // frames to turn around.
    if (Frames < 1 || Columns < 1 || Rows < 1 || (Mode >= 2 && Frames < 2) || !std::isfinite(Time * FrameRate))
        return -1;
    const double t = double(Time) * double(FrameRate);
    if (t >= 2147483647.0 || t <= -2147483648.0)
        return -1;
    const int32_t n = int32_t(t);
    if (Mode == 0 && (n < 0 || n >= Frames))
        return -1;
    if (Mode == 2 && (n < 0 || n >= 2 * Frames - 1))
        return -1;
    if (Mode >= 2) {
        // Even spans run forward and odd ones backward. With 4 frames the span is 3, and n from 0
        // to 6 gives 0, 1, 2, 3, 2, 1, 0; mode 2 ends there, mode 3 goes on.
        const int32_t span = Frames - 1;
        const int32_t q = n / span;
        int32_t r = n % span;
        if (r < 0)
            r += span;
        return (q & 1) ? Frames - 1 - r : r;
    }
    // Mode 1 loops in both directions of time: with 16 frames, n = -1 gives frame 15.
    int32_t index = n % Frames;
    if (index < 0)
        index += Frames;
    return index;
}

void DAniFlare::Draw()
{
    Drawn = false;
    if (!Active || !Batch)
        return;
    const uint32_t colour = ColorToArgb(Colour);
    // A single-frame, unrotated, square flare can go out as one point in world space, without
    // projection here. Its size factor of 64 is a full side; the quad below uses 32 for half a
    // side.
    if (DS->BigPoints && Frames == 1 && Angle == 0.0f && Aspect == 1.0f && Batch->Points) {
        auto* v = static_cast<PointSpriteVertex*>(Batch->Points->Lock(Batch->Points->Used, 1));
        if (v)
            *v = PointSpriteVertex{Position.x, Position.y, Position.z, Set->SpriteScale * Size * 64.0f, colour};
        return;
    }
    const int32_t index = FrameIndex();
    if (index < 0)
        return;
    Vec3 p{};
    float rhw = 0.0f;
    if (!(DS->ProjectPoint(Position, &p, &DS->GetViewProj(), &rhw, true) & 4))
        return;
    const int32_t column = index % Columns, row = index / Columns;
    const float umin = float(column) * InvColumns, vmin = float(row) * InvRows;
    const float umax = umin + InvColumns, vmax = vmin + InvRows;
    float h = Set->SpriteScale * Size * rhw;
    // Times 32 this is a half side of 0.096 pixels, so flares under about a fifth of a pixel
    // across are dropped, as are negative sizes.
    if (h < 0.003f)
        return;
    h *= 32.0f;
    const float h2 = h * Aspect;
    // The angle in whole degrees and a fraction; the index wraps, so an angle just below 0 that
    // rounds to 360 reads entry 0, and an angle that is not finite counts as 0.
    float a = std::isfinite(Angle) ? std::fmod(Angle, 360.0f) : 0.0f;
    if (a < 0.0f)
        a += 360.0f;
    const int i = int(a);
    const float f = a - float(i);
    const float* table = FlareSineTable;
    // The cosine is the sine 90 entries on. At 30.5 degrees the sine lies halfway between entries
    // 30 and 31, the cosine between 120 and 121.
    float s = table[i % 360], c = table[(i + 90) % 360];
    if (f > 0.0f) {
        s += f * (table[(i + 1) % 360] - s);
        c += f * (table[(i + 91) % 360] - c);
    }
    const float X = p.x, Y = p.y;
    const Vec2 p0{X - c * h - s * h2, Y - s * h + c * h2}, p1{X - c * h + s * h2, Y - s * h - c * h2},
        p2{X + c * h + s * h2, Y + s * h - c * h2}, p3{X + c * h - s * h2, Y + s * h + c * h2};
    auto* v = static_cast<ScreenVertex*>(Batch->Quads->Lock(Batch->Quads->Used, 6));
    if (!v)
        return;
    // Two triangles sharing the diagonal from p1 to p3, whose corners are repeated because the
    // quad is written without indices.
    v[0] = {p0.x, p0.y, p.z, rhw, colour, umin, vmax};
    v[1] = {p1.x, p1.y, p.z, rhw, colour, umin, vmin};
    v[2] = {p3.x, p3.y, p.z, rhw, colour, umax, vmax};
    v[3] = {p3.x, p3.y, p.z, rhw, colour, umax, vmax};
    v[4] = {p1.x, p1.y, p.z, rhw, colour, umin, vmin};
    v[5] = {p2.x, p2.y, p.z, rhw, colour, umax, vmin};
    Drawn = true;
}
