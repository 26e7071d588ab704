/*
 * Builds and draws four flat components: a shifting line grid with a travelling highlight, a
 * textured icon with several states, a framed or filled rectangle, and a line through a list of
 * points. Each Read passes the block reader a lambda that takes the component's own keywords and
 * returns false for the rest. Each Update runs the base Update first, stops if that returns false,
 * and then emits the frame's shapes for Draw to render. A line of style 1 differs: it keeps a
 * DShape that is rebuilt only when the line is dirty. Textures that Setup finds by name are
 * released by the component, while those handed to an icon by code are not.
 */
#include "gui/components/gc_simple.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <strings.h>

#include "basic/device/dspace.h"
#include "basic/device/shapes.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_keyword.h"
#include "gui/core/gc_read_budget.h"
#include "gui/core/gc_reader.h"
#include "gui/core/gc_saturated_int.h"
#include "gui/gc_desktop.h"

namespace {

// Without a desktop, a device or a name the result is none and the device is not asked, so a
// component can be set up before there is anything to draw on. A texture found here has to be
// released by whoever keeps it.
DTexture* LookUpTexture(GcDesktop* desktop, const char* name)
{
    if (!desktop || !desktop->Device || !name || !name[0])
        return nullptr;
    return desktop->Device->GetTexture(name);
}

// Alpha is doubled along with the colour and nothing is clamped here, so a channel of 0.6 becomes
// 1.2.
ColorF Doubled(const ColorF& c) { return ColorF{c.r * 2.0f, c.g * 2.0f, c.b * 2.0f, c.a * 2.0f}; }

// In 64 bits: the smallest int modulo -1 overflows in 32.
int32_t Mod(int32_t a, int32_t b) { return b != 0 ? int32_t(int64_t(a) % b) : 0; }

}  // namespace

// ---- grid -------------------------------------------------------------------------------------------

GcComponent* GcGrid::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // True means the word and its values were consumed. False must leave the file untouched after
    // the word, so that the block reader can deal with it.
    auto ownKeyword = [file](GcGrid&, GridSettings& s, const char* word) {
        if (IsGcKeyword(word, "Dimensions")) {
            // The two reads follow the order in the file: columns first, then rows.
            s.Columns = file->ReadInt();
            s.Rows = file->ReadInt();
        } else if (IsGcKeyword(word, "Color")) {
            file->ReadColor(&s.Color.r);
        } else {
            return false;
        }
        return true;
    };
    // The unique_ptr holds the grid until the charge is made, so an exception thrown there would
    // free it. Only after that is ownership given to the caller.
    std::unique_ptr<GcComponent> grid(GcBlockReader::Read<GcGrid, GridSettings>(desktop, name, file, true, ownKeyword));
    // Only the weight beyond one unit is charged here. A grid of 30 columns and 32 rows weighs 1 +
    // 64 / 16 = 5, so 4 are charged; a small or undrawable grid adds 0.
    GcReadBudget::Charge(file, grid->Weight() - 1);
    return grid.release();
}

int64_t GcGrid::Weight() const
{
    // Every frame a grid writes two vertices for each of its lines (and its scan band one line for
    // each row or column): sixteen lines weigh as a component. A grid of more lines than it draws
    // draws nothing.
    const int32_t columns = Settings.Columns, rows = Settings.Rows;
    // This is the opposite of the test in Update that lets a grid draw. Change both together, or
    // the weight no longer matches what is drawn.
    if (columns <= 0 || rows <= 0 || columns > MaxGridLines || rows > MaxGridLines)
        return 1;
    // The 2 counts the closing lines, as n cells have n + 1 lines in each direction. The division
    // rounds down: 10 by 10 cells make 22 lines and weigh 2, while 5 by 5 make 12 and weigh 1.
    return 1 + (int64_t(columns) + rows + 2) / 16;
}

void GcGrid::Setup(const char* name, const GridSettings& settings)
{
    Settings = settings;
    // The capacity is set before Prepare, an order that all four Setups in this file keep.
    BatchCapacity = 32;
    Prepare(name);
}

// Offsets are held as whole units. A plain cast of a float beyond the int range is undefined in
// C++, so the conversion goes through SaturatedInt. Large values do no harm later, since Update
// uses only the remainder within one cell.
void GcGrid::SetOffset(float x, float y)
{
    OffsetX = SaturatedInt(x);
    OffsetY = SaturatedInt(y);
}

bool GcGrid::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                    const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    const int32_t columns = Settings.Columns, rows = Settings.Rows;
    const float x0 = originX + X, y0 = originY + Y;
    // A grid without columns or rows has no cells to draw, nor one of more lines than a grid draws
    // (its scan band would run a line for every one of them).
    if (columns > 0 && rows > 0 && columns <= MaxGridLines && rows <= MaxGridLines) {
        // Whole-unit cell sizes, used only to wrap the offset. With more columns than units of
        // width cw is 0, and Mod then returns 0 instead of dividing by zero.
        const int32_t cw = Width / columns, ch = Height / rows;
        const ColorF colour = TransformColor(Settings.Color);
        // The shift starts one cell before the box, so that lines entering at the left or top edge
        // are there. With a width of 100, 10 columns and an offset of 23, cw is 10 and the shift
        // is 3 - 10 = -7. What sticks out is cut by the viewport set at the end of this method.
        EmitGrid(x0, y0, float(Mod(OffsetX, cw) - cw), float(Mod(OffsetY, ch) - ch), float(Width), float(Height),
                 columns, rows, colour);
        // State 0 waits for SweepWait seconds and state 1 runs the highlight for SweepTime
        // seconds. The timer restarts from zero at each change, so it can serve as the position
        // within the run. It stands still while the grid has nothing to draw.
        SweepTimer += dt;
        if (SweepState == 0 && SweepTimer >= SweepWait) {
            SweepTimer = 0.0f;
            SweepState = 1;
            // Flipped at the start of each run, so horizontal and vertical sweeps take turns.
            SweepAcross = !SweepAcross;
        } else if (SweepState == 1 && SweepTimer >= SweepTime) {
            SweepTimer = 0.0f;
            SweepState = 0;
        }
        if (SweepState == 1) {
            const ColorF clear{0, 0, 0, 0}, bright = Doubled(colour);
            if (SweepAcross) {
                const float b = float(Width) * 0.1f;
                // The highlight travels from -b to Width + b, so it enters and leaves outside the
                // unshifted box. The factor is 1 / 1.5: with a width of 200, b is 20 and sx goes
                // from -20 at time 0 to 240 - 20 = 220 at 1.5 seconds. A SweepTime other than 1.5
                // would cut the run short or carry it further.
                const float sx = (b * 2.0f + float(Width)) * SweepTimer * 0.6666667f - b;
                // The end is inclusive because the closing line gets a highlight too. Positions
                // divide in floats rather than adding up ch, so rounding does not build up: 3 rows
                // in a height of 100 lie 33.33 apart, not 33.
                for (int32_t i = 0; i <= rows; ++i)
                    EmitHLine(x0 + float(Mod(OffsetX, cw)) + sx,
                              y0 + float(Mod(OffsetY, ch)) + float(i) * float(Height) / float(rows), b, clear, bright);
            } else {
                // The same run turned downwards: pieces a tenth of the height long move along each
                // column line.
                const float b = float(Height) * 0.1f;
                const float sy = (b * 2.0f + float(Height)) * SweepTimer * 0.6666667f - b;
                for (int32_t i = 0; i <= columns; ++i)
                    EmitVLine(x0 + float(Mod(OffsetX, cw)) + float(i) * float(Width) / float(columns),
                              y0 + float(Mod(OffsetY, ch)) + sy, b, clear, bright);
            }
        }
    }
    // The grid cuts its shifted lines at its box. The viewport's position is in device pixels: the
    // box's corner is scaled (GUI units taken as pixels would misplace the cut at any other scale).
    OwnViewPort = true;
    // Bounded: a hostile page's sizes must not overflow the viewport's ints.
    auto pixel = [](float v) { return std::isnan(v) ? 0 : int32_t(std::clamp(v, -1.0e9f, 1.0e9f)); };
    // One unit more than the size keeps the closing line at the far edge inside the cut. The sum
    // is made in 64 bits, so a size of INT32_MAX stays there instead of wrapping to a negative
    // one.
    auto extent = [](int32_t size) { return int32_t(std::min<int64_t>(int64_t(size) + 1, INT32_MAX)); };
    ViewPort = GcViewport{pixel(x0 * ScaleX()), pixel(y0 * ScaleY()), extent(Width), extent(Height), 0.0f, 1.0f};
    return true;
}

bool GcGrid::Draw(const GcViewport* viewport) { return DrawOwnBatches(*this, viewport, false); }

// ---- icon -------------------------------------------------------------------------------------------

GcIcon::~GcIcon() { FreeResources(); }

GcComponent* GcIcon::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    return GcBlockReader::Read<GcIcon, IconSettings>(desktop, name, file, true,
                                                     [file](GcIcon&, IconSettings& s, const char* word) {
                                                         if (IsGcKeyword(word, "State")) {
                                                             // The count is tested before a slot is taken. The
                                                             // code relies on InputError not returning, as the
                                                             // next line would otherwise index past the array.
                                                             if (s.StateCount >= MaxStates)
                                                                 file->InputError("An icon holds at most four states");
                                                             // The slot is counted before its block is read, so
                                                             // an empty State block still makes a state, one
                                                             // without a picture.
                                                             IconState& state = s.States[s.StateCount++];
                                                             const InBlock block(*file);
                                                             char inner[TokenBufferSize];
                                                             while (GcComponent::NextWord(file, inner, sizeof inner)) {
                                                                 if (!IsGcKeyword(inner, "Picture"))
                                                                     file->InputError("Invalid keyword");
                                                                 // A second Picture in the same block overwrites the
                                                                 // first.
                                                                 file->ReadString(state.Picture, sizeof state.Picture);
                                                             }
                                                         } else if (IsGcKeyword(word, "ShapeType")) {
                                                             s.ShapeType = file->ReadInt();
                                                         } else if (IsGcKeyword(word, "KeepSize")) {
                                                             // A bare flag: its presence is enough and no value
                                                             // is read, so a number after it would be taken as
                                                             // the next keyword.
                                                             s.KeepSize = true;
                                                         } else if (IsGcKeyword(word, "HorAlign")) {
                                                             s.HorAlign = file->ReadInt();
                                                         } else if (IsGcKeyword(word, "Blend")) {
                                                             s.Blend = file->ReadInt();
                                                         } else if (IsGcKeyword(word, "ForceFilter")) {
                                                             s.ForceFilter = true;
                                                         } else {
                                                             return false;
                                                         }
                                                         return true;
                                                     });
}

GcIcon* GcIcon::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                       const IconSettings& settings)
{
    return GcBlockReader::Create<GcIcon>(desktop, name, x, y, width, height, settings);
}

// Settings may come from a file or from code. A state with a picture name gets its texture looked
// up here, while one without a name keeps the texture pointer it came with.
void GcIcon::Setup(const char* name, const IconSettings& settings)
{
    BatchCapacity = 2;
    Prepare(name);
    Settings = settings;
    // Create accepts settings that no reader has checked, and the count bounds every loop over the
    // states, so it is forced into the array's range.
    Settings.StateCount = std::clamp(Settings.StateCount, 0, MaxStates);
    for (int i = 0; i < Settings.StateCount; ++i) {
        IconState& s = Settings.States[i];
        // The lookup replaces whatever pointer the settings carried, so copied settings do not
        // share one reference that two icons would both release.
        s.Texture = s.Picture[0] ? LookUpTexture(Desktop, s.Picture) : s.Texture;
    }
    if (Settings.StateCount > 0) {
        Current = 0;
        MarkDirty();
    }
    OverlayColor = ColorF{1, 1, 1, 1};
    TypeCode = GcTypeIcon;
}

GcComponent* GcIcon::Clone() const
{
    // Pictures set by code are not owned by the copy either; named ones are looked up again.
    return GcBlockReader::Clone(*this);
}

// A non-empty picture name is the mark of ownership: only those textures are released. Clearing
// the pointer lets this run again, as it does in the destructor, without a second release.
// Borrowed textures stay in place.
void GcIcon::FreeResources()
{
    for (int i = 0; i < Settings.StateCount; ++i) {
        IconState& s = Settings.States[i];
        if (s.Picture[0] && s.Texture)
            s.Texture->Release();
        if (s.Picture[0])
            s.Texture = nullptr;
    }
}

// An index outside the states is ignored and the current state stays.
void GcIcon::SetState(int32_t i)
{
    if (i < 0 || i >= Settings.StateCount)
        return;
    Current = i;
    MarkDirty();
}

// The texture given is borrowed and must outlive its use here. Clearing the name is what keeps
// FreeResources from releasing it.
void GcIcon::SetPicture(int32_t i, DTexture* texture)
{
    if (i < 0 || i >= Settings.StateCount)
        return;
    IconState& s = Settings.States[i];
    // Setting the texture already shown changes nothing, including its ownership: a named one
    // keeps its name and is still released later.
    if (s.Texture == texture)
        return;
    // The release has to come before the name is cleared, because the name tells whether the old
    // texture is owned.
    if (s.Picture[0] && s.Texture)
        s.Texture->Release();
    s.Picture[0] = 0;
    s.Texture = texture;
    MarkDirty();
}

bool GcIcon::AddState(const char* name)
{
    if (Settings.StateCount >= MaxStates)
        return false;
    IconState& s = Settings.States[Settings.StateCount++];
    s = IconState{};
    s.Texture = LookUpTexture(Desktop, name);
    return true;
}

// An icon without states, or with Current out of range, gives none, and Update then emits nothing.
DTexture* GcIcon::CurrentTexture() const
{
    return Current >= 0 && Current < Settings.StateCount ? Settings.States[Current].Texture : nullptr;
}

// An icon's position is its centre, while the base test measures from the top left corner, so the
// point is moved by half the size. In a 40 by 40 icon a point 10 left of the centre becomes X +
// 10, which is 10 in from the left edge.
bool GcIcon::HitTestAt(float offsetX, float offsetY, int32_t x, int32_t y) const
{
    return GcComponent::HitTestAt(offsetX, offsetY, x + Width / 2, y + Height / 2);
}

bool GcIcon::HitTest(int32_t x, int32_t y) const { return GcComponent::HitTest(x + Width / 2, y + Height / 2); }

// The base class still sees the message, but its answer is dropped and the icon reports false for
// every input.
bool GcIcon::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    GcComponent::OnInput(x, y, message, param);
    return false;
}

// The base lays the corners out from the position as the top left; moving all four by half the
// size centres them. The halves are whole numbers, as in the hit tests: a width of 41 gives 20 in
// both places.
void GcIcon::Layout(float originX, float originY, const GcKeyFrame& key)
{
    GcComponent::Layout(originX, originY, key);
    for (int i = 0; i < 4; ++i) {
        CornerX[i] -= float(Width / 2);
        CornerY[i] -= float(Height / 2);
    }
}

// The base position is already scaled, so the half size must be scaled before it is taken off: a
// width of 40 at a scale of 1.5 moves x by 30.
void GcIcon::GetScreenPos(float& x, float& y) const
{
    GcComponent::GetScreenPos(x, y);
    x -= float(Width / 2) * ScaleX();
    y -= float(Height / 2) * ScaleY();
}

bool GcIcon::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                    const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    DTexture* t = CurrentTexture();
    if (t) {
        const float cx = originX + X, cy = originY + Y;
        const ColorF white = TransformColor(1, 1, 1, 1);
        const bool mirror = Settings.HorAlign != 0;
        // The hexagon takes its radius from the width alone and uses neither blend, mirroring nor
        // overlay. Shape types other than 0 and 1 draw nothing.
        if (Settings.ShapeType == 1) {
            EmitHexagon(cx, cy, float(Width) * 0.5f, t, ColorToArgb(white));
        } else if (Settings.ShapeType == 0 && Settings.KeepSize) {
            // The texture's own size replaces the component's, centred on the position: a 64 by 32
            // picture at (100, 50) covers 68 to 132 and 34 to 66. The corners made by Layout play
            // no part here.
            const float tw = float(t->Width), th = float(t->Height);
            // Unfiltered drawing is kept for a vertical scale of exactly 1, unless ForceFilter
            // asks otherwise. ScaleX is not looked at.
            const bool linear = ScaleY() != 1.0f || Settings.ForceFilter;
            EmitTexturedRect(t, cx - tw / 2, cy - th / 2, cx + tw / 2, cy + th / 2, white, Settings.Blend, mirror,
                             linear);
            // The overlay is the same picture emitted a second time over the first, so both calls
            // must use the same rectangle, mirroring and filter to line up.
            if (Overlay)
                EmitTexturedRect(t, cx - tw / 2, cy - th / 2, cx + tw / 2, cy + th / 2, TransformColor(OverlayColor), 4,
                                 mirror, linear);
        } else if (Settings.ShapeType == 0) {
            // Without KeepSize the picture is stretched over the corners that Layout centred, and
            // it is filtered at any scale.
            EmitTexturedQuad(t, CornerX, CornerY, white, Settings.Blend, mirror, true);
            if (Overlay)
                EmitTexturedQuad(t, CornerX, CornerY, TransformColor(OverlayColor), 4, mirror, true);
        }
    }
    Dirty = false;
    return true;
}

bool GcIcon::Draw(const GcViewport* viewport) { return DrawOwnBatches(*this, viewport, true); }

// ---- rectangle --------------------------------------------------------------------------------------

GcComponent* GcRect::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // Style numbers are stored unchecked. Update has no branch for an unknown one, so that part of
    // the rectangle is simply not drawn.
    return GcBlockReader::Read<GcRect, RectSettings>(desktop, name, file, true,
                                                     [file](GcRect&, RectSettings& s, const char* word) {
                                                         if (IsGcKeyword(word, "Color"))
                                                             file->ReadColor(&s.Color.r);
                                                         else if (IsGcKeyword(word, "BgrColor"))
                                                             file->ReadColor(&s.BgrColor.r);
                                                         else if (IsGcKeyword(word, "Style"))
                                                             s.Style = file->ReadInt();
                                                         else if (IsGcKeyword(word, "Blend"))
                                                             s.Blend = file->ReadInt();
                                                         else if (IsGcKeyword(word, "BgrStyle"))
                                                             s.BgrStyle = file->ReadInt();
                                                         else if (IsGcKeyword(word, "CutSize"))
                                                             s.CutSize = file->ReadFloat();
                                                         else if (IsGcKeyword(word, "CutPos"))
                                                             s.CutPos = file->ReadInt();
                                                         else
                                                             return false;
                                                         return true;
                                                     });
}

GcRect* GcRect::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                       const RectSettings& settings)
{
    return GcBlockReader::Create<GcRect>(desktop, name, x, y, width, height, settings);
}

void GcRect::Setup(const char* name, const RectSettings& settings)
{
    BatchCapacity = 16;
    Prepare(name);
    Settings = settings;
    MsgTransp = true;
}

GcComponent* GcRect::Clone() const { return GcBlockReader::Clone(*this); }

// The background is emitted before the lines of the style, so that the lines lie on top of it.
bool GcRect::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                    const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    // Corners run left top, right top, left bottom, right bottom. The fills and closed frames
    // below use just the first and the last, so they come out upright; styles 1 and 2 place their
    // lines from all four.
    const float ltx = CornerX[0], lty = CornerY[0], rtx = CornerX[1], rty = CornerY[1];
    const float lbx = CornerX[2], lby = CornerY[2], rbx = CornerX[3], rby = CornerY[3];
    const RectSettings& s = Settings;
    const ColorF colour = TransformColor(s.Color), back = TransformColor(s.BgrColor);
    DTexture* lace = Desktop ? Desktop->BlueLace : nullptr;
    // With style 4 the plain fill is left out, because the cut shape drawn below is the fill and a
    // full rectangle would cover the cut corners as well.
    if (s.BgrStyle == 4 && s.Style != 4)
        EmitRect(ltx, lty, rbx, rby, back, nullptr, s.Blend);
    else if (s.BgrStyle == 5)
        EmitStripedRect(lace, ltx, lty, rbx, rby, true, back, s.Blend);
    const float c = s.CutSize;
    // Shared by styles 4 and 5. Blend 7 leaves the lace texture out, so the shape is filled with
    // the background colour alone.
    auto laceShape = [&] {
        EmitCutShape(ltx, lty, rbx, rby, c, s.CutPos, back, s.Blend == 7 ? nullptr : lace, true, s.Blend);
    };
    switch (s.Style) {
    case 0: EmitFrame(ltx, lty, rbx, rby, colour); break;
    // Style 1 draws two arms of length CutSize at each corner. Arms on the right and bottom start
    // at the edge - c + 2: with a right edge at 100 and a cut of 10, the upper right arm starts at
    // 92.
    case 1:
        EmitVLine(ltx, lty, c, colour, colour);
        EmitHLine(ltx, lty, c, colour, colour);
        EmitHLine(rtx - c + 2, rty, c, colour, colour);
        EmitVLine(rtx, rty, c, colour, colour);
        EmitHLine(lbx, lby, c, colour, colour);
        EmitVLine(lbx, lby - c + 2, c, colour, colour);
        EmitHLine(rbx - c + 2, rby, c, colour, colour);
        EmitVLine(rbx, rby - c + 2, c, colour, colour);
        break;
    // Style 2 draws both sides in full and short arms at top and bottom, like a pair of square
    // brackets. The + 1 takes in the end point: a side from 10 to 50 is 41 long.
    case 2:
        EmitVLine(ltx, lty, lby - lty + 1, colour, colour);
        EmitHLine(ltx, lty, c, colour, colour);
        EmitHLine(lbx, lby, c, colour, colour);
        EmitVLine(rtx, rty, rby - rty + 1, colour, colour);
        EmitHLine(rtx - c + 2, rty, c, colour, colour);
        EmitHLine(rbx - c + 2, rby, c, colour, colour);
        break;
    case 4:
        // Background style 4 asks for a plain fill, so the cut shape goes without the lace.
        if (s.BgrStyle == 4)
            EmitCutShape(ltx, lty, rbx, rby, c, s.CutPos, back, nullptr, false, s.Blend);
        else
            laceShape();
        break;
    case 5:
        // Fill first, then the frame along the same cut, so that the frame stays visible.
        laceShape();
        EmitCutFrame(ltx, lty, rbx, rby, c, s.CutPos, colour);
        break;
    case 6: EmitCutFrame(ltx, lty, rbx, rby, c, s.CutPos, colour); break;
    // Other styles, 3 among them, leave just the background.
    default: break;
    }
    return true;
}

bool GcRect::Draw(const GcViewport* viewport) { return DrawOwnBatches(*this, viewport, false); }

// ---- line -------------------------------------------------------------------------------------------

GcLine::GcLine(GcDesktop* desktop) : GcComponent(desktop) { }

// Gives back the texture that Setup looked up.
GcLine::~GcLine()
{
    if (Texture)
        Texture->Release();
}

// Points are stored in the line itself while the other values go into the settings, which is why
// the lambda needs the component as well.
GcComponent* GcLine::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // A line has no header: its points place it.
    return GcBlockReader::Read<GcLine, LineSettings>(desktop, name, file, false,
                                                     [file](GcLine& line, LineSettings& s, const char* word) {
                                                         if (IsGcKeyword(word, "Color")) {
                                                             file->ReadColor(&s.Color.r);
                                                         } else if (IsGcKeyword(word, "Efx")) {
                                                             s.Efx = file->ReadInt();
                                                         } else if (IsGcKeyword(word, "Style")) {
                                                             s.Style = file->ReadInt();
                                                         } else if (IsGcKeyword(word, "Point")) {
                                                             // Two separate statements fix the order x, then y.
                                                             // As arguments of a single call the reads could run
                                                             // in either order.
                                                             const float x = file->ReadFloat();
                                                             const float y = file->ReadFloat();
                                                             // Each point takes two floats, so half the vector's
                                                             // size is the number of points.
                                                             if (line.Points.size() / 2 >= MaxPoints)
                                                                 file->InputError("A line holds at most 4096 points");
                                                             line.Points.push_back(x);
                                                             line.Points.push_back(y);
                                                         } else if (IsGcKeyword(word, "Texture")) {
                                                             file->ReadString(s.TextureName, sizeof s.TextureName);
                                                         } else if (IsGcKeyword(word, "UseVP")) {
                                                             s.UseVP = true;
                                                         } else {
                                                             return false;
                                                         }
                                                         return true;
                                                     });
}

// No position or size is asked for. The line starts without points and draws nothing until it has
// two of them.
GcLine* GcLine::Create(GcDesktop* desktop, const char* name, const LineSettings& settings)
{
    auto* line = new GcLine(desktop);
    line->Setup(name, settings);
    return line;
}

void GcLine::Setup(const char* name, const LineSettings& settings)
{
    BatchCapacity = 1;
    Prepare(name);
    Settings = settings;
    // The shape is made only here. If the style is switched to 1 later, Shape stays empty, which
    // is why Update and Draw test for it.
    if (Settings.Style == 1 && Desktop && Desktop->Device) {
        Shape = std::make_unique<DShape>();
        Shape->Init(Desktop->Device);
    }
    if (Settings.TextureName[0])
        Texture = LookUpTexture(Desktop, Settings.TextureName);
    TypeCode = GcTypeLine;
}

GcComponent* GcLine::Clone() const
{
    GcLine* line = GcBlockReader::Clone(*this);
    // The points are not part of the settings, so they must be copied by hand.
    line->Points = Points;
    return line;
}

bool GcLine::Show()
{
    if (!GcComponent::Show())
        return false;
    PlayShowAnim();
    return true;
}

// A full list ignores the point without an error, unlike Read, which reports one.
void GcLine::AddPoint(float x, float y)
{
    if (Points.size() / 2 >= MaxPoints)
        return;
    Points.push_back(x);
    Points.push_back(y);
    MarkDirty();
}

void GcLine::SetPoint(size_t i, float x, float y)
{
    if (i >= Points.size() / 2)
        return;
    // Point i lies at floats 2i and 2i + 1, so point 3 is at 6 and 7.
    Points[2 * i] = x;
    Points[2 * i + 1] = y;
    // Style 1 rebuilds its shape only when dirty, so without this the old outline would stay.
    MarkDirty();
}

bool GcLine::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                    const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    const size_t n = Points.size() / 2;
    if (n >= 2) {
        const ColorF colour = TransformColor(Settings.Color);
        switch (Settings.Style) {
        case 0: EmitPolyline(originX, originY, Points.data(), int32_t(n), colour); break;
        case 1:
            // The origin and the colour are built into the shape, so a change of either shows only
            // after the line has been marked dirty.
            if (Dirty && Shape) {
                Shape->Clear();
                Shape->MoveTo(Points[0] + originX, Points[1] + originY);
                for (size_t i = 1; i < n; ++i)
                    Shape->LineTo(Points[2 * i] + originX, Points[2 * i + 1] + originY);
                Shape->Draw(0.0f, 0.0f, 1.0f, colour.r, colour.g, colour.b, colour.a);
            }
            break;
        case 2:
            // One band for each pair of neighbours, so 4 points give 3 bands. Writing i + 1 < n
            // avoids a subtraction that would wrap in an unsigned type.
            for (size_t i = 0; i + 1 < n; ++i)
                EmitTexturedBand(Points[2 * i] + originX, Points[2 * i + 1] + originY, Points[2 * i + 2] + originX,
                                 Points[2 * i + 3] + originY, 8.0f, Texture, colour);
            break;
        case 3:
            // Only the first two points count for this style; later ones are ignored.
            EmitThickLine(Points[0] + originX, Points[1] + originY, Points[2] + originX, Points[3] + originY, colour);
            break;
        default: break;
        }
    }
    // Cleared after the switch, because style 1 reads the flag to decide whether to rebuild.
    Dirty = false;
    return true;
}

bool GcLine::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    if (Settings.Style == 1) {
        // Four floats are two points, the same minimum that Update asks for.
        if (Shape && Points.size() >= 4) {
            // Declared outside the branches because the pointer passed to SetViewport refers to
            // it.
            ShapeViewport vp{};
            const ShapeViewport* use = nullptr;
            // The line's own viewport goes before the one passed in. Without UseVP the pointer
            // stays empty, whatever viewport was given.
            if (Settings.UseVP && OwnViewPort) {
                vp = ShapeViewport{
                    float(ViewPort.X), float(ViewPort.Y), float(ViewPort.Width), float(ViewPort.Height), 0.0f, 1.0f};
                use = &vp;
            } else if (Settings.UseVP && viewport) {
                vp = ShapeViewport{float(viewport->X),
                                   float(viewport->Y),
                                   float(viewport->Width),
                                   float(viewport->Height),
                                   0.0f,
                                   1.0f};
                use = &vp;
            }
            Shape->SetViewport(use);
        }
    } else {
        // The other styles are rendered from batches and take only the viewport passed in, again
        // just with UseVP.
        RenderBatches(Settings.UseVP ? viewport : nullptr);
    }
    if (Desktop)
        Desktop->PrepareDraw();
    return true;
}
