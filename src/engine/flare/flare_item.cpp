/*
 * Turns each light of a flare set into screen-space quads in the set's row batches. A pass calls
 * Prepare, then UpdateVisibility, then Draw, because each reads what the one before left in the
 * item: projection, screen size, test index, visibility. Prepare may queue a one-pixel occlusion
 * test, while large items are measured later with two quads of their own. Draw blends the hidden
 * and visible element sets by visibility and only adds vertices; the set draws the rows
 * afterwards.
 */
#include "engine/flare/flare_item.h"

#include <algorithm>
#include <cmath>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "engine/flare/flare_set.h"

// Position 1 lies on the item, 0 at the screen centre and negative values on the opposite side.
// The colour bytes are divided by 255 and multiplied into the item's colour in DrawElements.
const LensGhost LensGhosts[16] = {
    {16, 1.52f, 0.4f, 3, 3, 3},         {16, 1.5f, 0.92f, 10, 5, 0},       {15, 1.3f, 0.11f, 20, 20, 20},
    {16, 0.505f, 0.055f, 3, 8, 15},     {16, 0.45f, 0.16f, 0, 3, 13},      {16, 0.41f, 0.085f, 3, 10, 15},
    {16, 0.2f, 0.055f, 41, 20, 0},      {14, 0.01f, 0.03f, 153, 153, 153}, {14, -0.27f, 0.045f, 128, 178, 204},
    {16, -0.415f, 0.11f, 28, 18, 0},    {17, -0.455f, 0.19f, 33, 20, 3},   {16, -0.475f, 0.055f, 23, 15, 0},
    {16, -0.655f, 0.085f, 10, 31, 28},  {14, -0.675f, 0.13f, 10, 10, 102}, {15, -1.005f, 0.27f, 23, 31, 0},
    {18, -1.31f, 0.53f, 255, 255, 255},
};

namespace {

constexpr uint32_t TestColour = 0xFF5555AA;

// The quad elements in the order they are added: mask bit, row and size.
struct Element {
    uint32_t Bit;
    int32_t Row;
    // Half the quad's extent in units of ScreenSize, before the texture extents: 60 at a
    // ScreenSize of 2 reaches 120 pixels to each side.
    float Size;
};
constexpr Element LeadingElements[] = {
    {0x1, 1, 60},    {0x2, 1, 40},     {0x4, 2, 40},     {0x80000, 3, 10}, {0x4000, 1, 84},
    {0x8000, 1, 32}, {0x10000, 4, 84}, {0x20000, 5, 64}, {0x40000, 6, 64},
};
// These come after the streak and the 0x400 glow. They are kept apart from the leading elements
// because bit 0x40 needs its own colour rule.
constexpr Element ReflectionElements[] = {{0x8, 9, 70}, {0x40, 9, 50}, {0x10, 9, 40}, {0x20, 10, 40}};

// Dims red, green and blue but leaves alpha alone. A weight of 1 or more returns the colour
// unchanged, so near fog or a negative visibility cannot brighten an element.
ColorF Weighted(ColorF c, float weight)
{
    if (weight < 1.0f) {
        c.r *= weight;
        c.g *= weight;
        c.b *= weight;
    }
    return c;
}

}  // namespace

bool DFlareItem::Init(DFlareSet* set)
{
    DS = set->DS;
    Set = set;
    set->Items.Append(this);
    // The same masks as style 1 without alternate: 0x400 and 0x80 when visible, 0x2 when hidden.
    // Both select masks are 0, so all elements take ColourA.
    VisibleMask = 0x480;
    VisibleSelect = 0;
    HiddenMask = 2;
    HiddenSelect = 0;
    FlashStrength = 0.0f;
    Active = true;
    ColourA = {1, 1, 1, 1};
    ColourB = {0, 0, 0, 0};
    GlowFactor = 1.0f;
    TestPoint = -1;
    FlashMultiplier = 1.0f;
    return true;
}

// Depends on ScreenSize, so it holds only after Prepare. Draw may enlarge ScreenSize by the flash,
// so the answer must not be asked for again after drawing.
bool DFlareItem::Measured() const { return FlareQuality() && (Flags & FlareMeasure) && ScreenSize > 2.5f; }

// Leaves ProjectionBits at 0 for an item that is to be skipped; UpdateVisibility and Draw both
// stop on that. An item whose centre is off screen keeps its other bits, since its quads may still
// reach into the view.
void DFlareItem::Prepare()
{
    UsesTest = false;
    TestPoint = -1;
    if (!Active) {
        ProjectionBits = 0;
        return;
    }
    Vec3 p{};
    float rhw = 0.0f;
    uint32_t bits = uint32_t(DS->ProjectPoint(Position, &p, &DS->GetViewProj(), &rhw, true));
    ScreenX = p.x;
    ScreenY = p.y;
    Z = p.z;
    Rhw = rhw;
    if (Rhw > 0.0f && Z > 0.999999f) {  // beyond the far plane: drawn on it
        bits |= 4;
        Z = 0.999999f;
        Rhw = 0.00001f;
    }
    ProjectionBits = bits;
    if (!(bits & 4)) {
        ProjectionBits = 0;
        return;
    }
    // The fixed Rhw also makes the size independent of distance: a Size of 1000 scales to 0.05
    // times ItemScale wherever the item is.
    if (Flags & FlareFarPlane) {
        Z = 0.99999f;
        Rhw = 0.00005f;
    }
    const float scaled = (Flags & FlareScreenSize) ? Size : Set->ItemScale * Size * Rhw;
    ScreenSize = DS->ScaleY * scaled;
    // Below 0.003 the item is dropped. From there up to 0.04 it becomes a single point, which
    // needs no test because row 0 is drawn with the depth test on.
    if (ScreenSize < 0.003f) {
        ProjectionBits = 0;
        return;
    }
    Glow = std::min(GlowFactor * scaled * 0.25f, 1.0f);
    if (Set->HideAll || (Flags & FlareNoOcclusion) || ScreenSize <= 0.04f)
        return;
    // No point is queued here. The measuring happens in UpdateVisibility, which asks Measured
    // again and gets the same answer as ScreenSize has not changed since.
    if (Measured()) {
        UsesTest = true;
        return;
    }
    // A centre outside the view cannot be tested with a pixel. UsesTest stays false and
    // UpdateVisibility then gives a visibility of 0.
    if (bits != 7)
        return;
    DDynVertexBuffer* batch = Set->PointBatch;
    // Taken before the allocation, which moves Used on. The index is both the vertex to draw in
    // RunPointTests and the entry to read in Visibility.
    const int32_t index = batch->Used;
    ScreenVertex* v = Set->AllocVertices(batch, false, -1);
    if (!v) {
        ProjectionBits = 0;
        return;
    }
    *v = ScreenVertex{std::floor(ScreenX), std::floor(ScreenY), Z, Rhw, TestColour, 0, 0};
    UsesTest = true;
    TestPoint = index;
}

void DFlareItem::UpdateVisibility(float dt)
{
    Visibility = 0.0f;
    if (ProjectionBits == 0)
        return;
    // A read-back object replaces the occlusion queries for both the disc and the point test.
    if (UsesTest && Set->ReadBack) {
        Visibility = Measured() ? Set->ReadBack->MeasureDisc(*this) : Set->ReadBack->PointVisibility(*this);
    } else if (UsesTest) {
        if (Measured())
            Visibility = MeasureOcclusion();
        else
            Visibility =
                TestPoint >= 0 && TestPoint < Set->VisibilityCapacity && Set->Visibility[TestPoint] ? 1.0f : 0.0f;
    } else {
        Visibility = !Set->HideAll && !(Flags & FlareNeverVisible) && ProjectionBits == 7 ? 1.0f : 0.0f;
    }
    FlashMultiplier = 1.0f;
    // A jump in visibility faster than 10 per second starts a flash. Going from 0 to 1 in 0.05 s
    // is a rate of 20; with a FlashStrength of 0.5, FlashTime becomes 10, the multiplier 11, and
    // the time then falls by 0.8 to 9.2. A zero step skips the block, which also avoids the
    // division by zero.
    if (dt > 0.0f && FlashStrength > 0.0f) {
        // Flash state is kept per head, so each view sees its own changes; the clamp keeps the
        // index inside the four entries.
        const int h = std::clamp(int(DS->Head), 0, 3);
        if ((Visibility - PreviousVisibility[h]) / dt > 10.0f)
            FlashTime[h] = FlashStrength * 20.0f;
        PreviousVisibility[h] = Visibility;
        FlashMultiplier = FlashTime[h] + 1.0f;
        FlashTime[h] = std::max(FlashTime[h] - dt * 16.0f, 0.0f);
    }
}

// Compares two counts of the same quad: one at depth 0, which gives the pixels it can cover, and
// one at the item's depth, which gives those not hidden. The result is also scaled by the share of
// the square inside the viewport.
float DFlareItem::MeasureOcclusion()
{
    const int x = int(ScreenX), y = int(ScreenY);
    // The conversion cuts toward zero: a ScreenSize of 4 gives e = -20 and half = 21, a square of
    // 43 by 43 pixels.
    const int e = int(ScreenSize * -5.0f);
    const int half = 1 - e;
    const gfx::Viewport& vp = DS->Viewport;
    const int left = std::max(x - half, int(vp.X)), right = std::min(x + half + 1, int(vp.X + vp.Width));
    const int top = std::max(y - half, int(vp.Y)), bottom = std::min(y + half + 1, int(vp.Y + vp.Height));
    if (left >= right || top >= bottom)
        return 0.0f;
    const float clippedArea = float(right - left) * float(bottom - top);
    const float fullArea = float(2 * half + 1) * float(2 * half + 1);

    DDynVertexBuffer* batch = Set->TestQuadBatch;
    // All items share this batch, so each measurement starts it again from vertex 0.
    batch->Unlock();
    batch->Used = 0;
    const float z = Z;
    Z = 0.0f;  // the first quad is always in front
    AddElementQuad(8, 4.25f, TestColour, batch);
    Z = z;
    AddElementQuad(8, 4.25f, TestColour, batch);
    // A quad that was clipped away or could not be allocated leaves fewer than 12 vertices.
    // Leaving here comes before any device state is changed.
    if (batch->Used < 12)
        return 0.0f;
    batch->Unlock();
    DS->DisableStage(0);
    DS->SetColorWrite(false);
    DS->SetZBuffer(true, false);
    DS->SetStream(0, batch->Buffer, sizeof(ScreenVertex));
    const uint32_t p = Set->CountPixels(gfx::PrimitiveType::TriangleList, 0, "FlareSet->Query->Issue(D3DISSUE_BEGIN)",
                                        "FlareSet->Query->Issue(D3DISSUE_END)");
    // The second quad starts at vertex 6. With no clipping, q/p = 1 gives 0.7 * 1.4285715 = 1, and
    // q/p = 0.65 gives 0.5; half the square outside the viewport halves either result.
    const uint32_t q = Set->CountPixels(gfx::PrimitiveType::TriangleList, 6, "FlareSet->Query->Issue(D3DISSUE_BEGIN)",
                                        "FlareSet->Query->Issue(D3DISSUE_END)");
    DS->SetColorWrite(true);
    DS->SetZBuffer(false, false);
    if (p == 0)
        return 0.0f;
    // No lower bound: fewer than 30 % of the pixels passing gives a negative visibility.
    return std::min(clippedArea * (float(q) / float(p) - 0.3f) * 1.4285715f / fullArea, 1.0f);
}

void DFlareItem::Draw()
{
    if (ProjectionBits == 0)
        return;
    // Such a small item skips the visibility and the fade. Its point needs the centre in view and
    // takes ColourA only.
    if (ScreenSize <= 0.04f) {
        if (ProjectionBits == 7)
            if (ScreenVertex* v = Set->AllocVertices(Set->Rows[0], false, -1))
                *v = ScreenVertex{
                    ScreenX, ScreenY, Z, Rhw, ColorToArgb(Set->Inverted ? InvertedColour(ColourA) : ColourA), 0, 0};
        return;
    }
    float w = 1.0f;
    // Fog weight falls with distance: a FogDensity of 0.01 and an Rhw of 0.0033 give w = 0.5. A
    // fully visible item then has a visibility of 0.5, and both element sets below get a weight of
    // 0.25.
    if (Set->FogDensity > 0.0f) {
        w = Rhw / (Set->FogDensity * 0.66f);
        Visibility *= w;
    }
    if (Visibility < 1.0f)
        DrawElements(HiddenMask, HiddenSelect, (1.0f - Visibility) * w);
    // This element ignores the visibility and takes only the fog weight; row 8 is drawn with the
    // depth test, which hides it behind nearer things.
    if (VisibleMask & 0x1000) {
        ColorF c = (VisibleSelect & 0x1000) ? ColourB : ColourA;
        if (Set->Inverted)
            c = InvertedColour(c);
        c.r *= w;
        c.g *= w;
        c.b *= w;
        AddElementQuad(8, 5.0f, ColorToArgb(c));
    }
    if (Visibility > 0.0f) {
        // Scaled after the hidden set has been added, so a flash enlarges only the visible
        // elements. Prepare computes ScreenSize anew in the next pass.
        ScreenSize *= FlashMultiplier;
        DrawElements(VisibleMask, VisibleSelect, w * Visibility);
    }
}

void DFlareItem::DrawElements(uint32_t mask, uint32_t select, float weight)
{
    const ColorF a = Weighted(Set->Inverted ? InvertedColour(ColourA) : ColourA, weight);
    const ColorF b = Weighted(Set->Inverted ? InvertedColour(ColourB) : ColourB, weight);
    const uint32_t a32 = ColorToArgb(a), b32 = ColorToArgb(b);
    // A select bit switches its element to ColourB: mask 0x88 with select 0x8 draws 0x8 in ColourB
    // and 0x80 in ColourA.
    auto pick = [&](uint32_t bit) { return (select & bit) ? b32 : a32; };
    const bool quality = FlareQuality();
    for (const Element& e : LeadingElements)
        if (mask & e.Bit)
            AddElementQuad(e.Row, e.Size, pick(e.Bit));
    if (quality && (mask & 0x800))
        AddStreak(7, 190.0f, pick(0x800));
    if (quality && (mask & 0x400))
        AddElementQuad(7, 310.0f, pick(0x400));
    // Bit 0x40 keeps only the red byte, so 0xFF5555AA becomes 0x00550000.
    for (const Element& e : ReflectionElements)
        if (mask & e.Bit)
            AddElementQuad(e.Row, e.Size, e.Bit == 0x40 ? pick(e.Bit) & 0x00FF0000u : pick(e.Bit));
    if (mask & 0x80)
        AddElementQuad(quality ? 11 : 9, quality ? 120.0f : 40.0f, pick(0x80));
    if (mask & 0x100)
        AddElementQuad(quality ? 12 : 10, quality ? 120.0f : 40.0f, pick(0x100));
    // Position 1 puts the glare on the item itself. Its size comes from GlareSize, not ScreenSize,
    // so closeness shows only through Glow.
    if (mask & 0x200) {
        const ColorF& c = (select & 0x200) ? b : a;
        const ColorF& g = Set->GlareColour;
        AddAxisQuad(13, 1.0f, Set->GlareSize,
                    ColorToArgb({g.r * c.r * Glow, g.g * c.g * Glow, g.b * c.b * Glow, g.a * c.a}));
    }
    if (mask & 0x2000) {
        const ColorF& c = (select & 0x2000) ? b : a;
        const ColorF base{Glow * c.r, Glow * c.g, Glow * c.b, c.a};
        for (const LensGhost& g : LensGhosts)
            AddAxisQuad(g.Row, g.Position, g.Size,
                        ColorToArgb({g.R / 255.0f * base.r, g.G / 255.0f * base.g, g.B / 255.0f * base.b, base.a}));
    }
}

// Adds a quad centred on the item and clipped to the viewport. Nothing is added when it lies
// wholly outside or the batch gives no vertices.
void DFlareItem::AddElementQuad(int32_t row, float size, uint32_t colour, DDynVertexBuffer* batch)
{
    if (row < 0 || row >= FlareRowCount)
        return;
    const int32_t s = FlareRows[row].Slot;
    const float ue = s >= 0 ? FlareTextures[s].UExtent : 1.0f, ve = s >= 0 ? FlareTextures[s].VExtent : 1.0f;
    // The extents shrink the quad and the texture range alike, so the image keeps its scale: 0.68
    // shows u from 0.16 to 0.84.
    const float hw = size * ScreenSize * ue, hh = size * ScreenSize * ve;
    float left = ScreenX - hw, right = ScreenX + hw, top = ScreenY - hh, bottom = ScreenY + hh;
    const gfx::Viewport& vp = DS->Viewport;
    const float vl = float(vp.X), vr = float(vp.X + vp.Width), vt = float(vp.Y), vb = float(vp.Y + vp.Height);
    if (right <= vl || left >= vr || bottom <= vt || top >= vb)
        return;
    float umin = 0.5f - ue / 2, umax = 0.5f + ue / 2, vmin = 0.5f - ve / 2, vmax = 0.5f + ve / 2;
    // The unclipped edges are kept because the left and top cuts change them before the right and
    // bottom cuts need them. A quad from -50 to 150 cut at 0 gets umin = 50 / 200 = 0.25 for a
    // full texture.
    const float l0 = left, t0 = top, u0 = umin, v0 = vmin, uspan = umax - umin, vspan = vmax - vmin;
    const float width = right - left, height = bottom - top;
    if (left < vl) {
        umin += (vl - left) / width * uspan;
        left = vl;
    }
    if (right > vr) {
        umax = u0 + (vr - l0) / width * uspan;
        right = vr;
    }
    if (top < vt) {
        vmin += (vt - top) / height * vspan;
        top = vt;
    }
    if (bottom > vb) {
        vmax = v0 + (vb - t0) / height * vspan;
        bottom = vb;
    }
    ScreenVertex* v = Set->AllocVertices(batch ? batch : Set->Rows[row], true, s);
    if (!v)
        return;
    const float us[6] = {umin, umin, umax, umax, umin, umax};
    const float vs[6] = {vmax, vmin, vmax, vmax, vmin, vmin};
    for (int i = 0; i < 6; ++i)
        v[i] = ScreenVertex{0, 0, Z, Rhw, 0, us[i], vs[i]};
    SetQuadCorners(v, left, top, right, bottom, colour);
}

void DFlareItem::AddStreak(int32_t row, float size, uint32_t colour)
{
    // The half length stops at one and a half viewport widths, 2880 pixels for a width of 1920.
    // The quad is not clipped.
    const float c = std::min(size * ScreenSize, 1.5f * float(DS->Viewport.Width));
    ScreenVertex* v = GetRowVertices(row);
    if (!v)
        return;
    const Vec2* k = Set->StreakCorners;
    // This corner order matches the texture coordinates AllocVertices has already written;
    // changing one alone would twist the image.
    const int order[6] = {2, 0, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        v[i].X = ScreenX + c * k[order[i]].x;
        v[i].Y = ScreenY + c * k[order[i]].y;
        v[i].Colour = colour;
    }
}

void DFlareItem::AddAxisQuad(int32_t row, float t, float size, uint32_t colour)
{
    if (row < 0 || row >= FlareRowCount)
        return;
    const gfx::Viewport& vp = DS->Viewport;
    const float cx = float(vp.X) + float(vp.Width) * 0.5f, cy = float(vp.Y) + float(vp.Height) * 0.5f;
    // With the centre at 960 and the item at 1200, t = 0.5 gives 1080 and t = -1 gives 720, its
    // mirror position.
    const float x = (1.0f - t) * cx + t * ScreenX, y = (1.0f - t) * cy + t * ScreenY;
    // The slot is used directly as an index, so the row must have a texture. Row 0 has none; the
    // callers here pass rows 13 to 18.
    const int32_t s = FlareRows[row].Slot;
    const float w = DS->ScaleY * Set->AxisQuadUnit * size;
    const float hw = w * Set->AspectFactor * FlareTextures[s].UExtent, hh = w * FlareTextures[s].VExtent;
    ScreenVertex* v = GetRowVertices(row);
    if (!v)
        return;
    SetQuadCorners(v, x - hw, y - hh, x + hw, y + hh, colour);
}

ScreenVertex* DFlareItem::GetRowVertices(int32_t row)
{
    if (row < 0 || row >= FlareRowCount)
        return nullptr;
    return Set->AllocVertices(Set->Rows[row], true, FlareRows[row].Slot);
}

// ---- styles ----------------------------------------------------------------------------------------

void DFlares::SetBlendType(DFlareItem* item, int32_t type, bool alternate)
{
    struct Style {
        uint32_t V, VS, H, HS;  // without alternate
        uint32_t AV, AVS, AH, AHS;  // with alternate
    };
    // Row 0 only fills the place so that the type can be the index. Type 1 with alternate shows
    // 0x400, 0x80 and 0x8, the last in ColourB.
    static const Style Styles[15] = {
        {},
        {0x480, 0, 2, 0, 0x488, 8, 3, 1},
        {0x80, 0, 2, 0, 0x88, 8, 3, 1},
        {0x500, 0, 4, 0, 0x508, 8, 5, 1},
        {0xC80, 0, 2, 0, 0xC88, 8, 3, 1},
        {0x2680, 0, 2, 0, 0x2688, 0x2208, 3, 1},
        {0x3680, 0, 2, 0, 0x3688, 0x3208, 3, 1},
        {0x6C0, 0, 2, 0, 0x6C8, 0x208, 3, 1},
        {0x10, 0, 2, 0, 0x18, 8, 3, 1},
        {0x20400, 0, 0x8000, 0, 0x30400, 0x10000, 0xC000, 0x4000},
        {0x40C00, 0, 0x8000, 0, 0x50C00, 0x10000, 0xC000, 0x4000},
        {0x20, 0, 4, 0, 0x28, 8, 5, 1},
        {0x80004, 4, 0x80004, 4, 0x80004, 4, 0x80004, 4},
        {0x3002, 0, 0x1002, 0, 0x3002, 2, 0x1002, 2},
        {0x2280, 0, 0x2280, 0, 0x2288, 0x2208, 0x2288, 0x2208},
    };
    // A null item or a type outside 1-14 changes nothing.
    if (!item || type < 1 || type > 14)
        return;
    const Style& s = Styles[type];
    if (alternate) {
        item->VisibleMask = s.AV;
        item->VisibleSelect = s.AVS;
        item->HiddenMask = s.AH;
        item->HiddenSelect = s.AHS;
        return;
    }
    item->VisibleMask = s.V;
    item->HiddenMask = s.H;
    if (type != 13) {  // type 13 keeps the select masks as they were
        item->VisibleSelect = s.VS;
        item->HiddenSelect = s.HS;
    }
}
