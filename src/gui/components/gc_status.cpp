/*
 * Builds the geometry of a fill bar and of a draggable slider from one stored value each. Read and
 * Create hand the settings to the shared GcBlockReader, and Setup stores them, fetches the texture
 * and sets the batch capacity. SetValue then changes the value and marks the component dirty;
 * Update turns value, settings and position into rectangles or textured quads, and Draw hands over
 * the component's batches. The bar takes no input for itself, while the slider converts the mouse
 * position to a value and reports it.
 */
#include "gui/components/gc_status.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "basic/app/dapplication.h"
#include "basic/device/dspace.h"
#include "basic/files/in_file.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_keyword.h"
#include "gui/core/gc_reader.h"
#include "gui/core/gc_saturated_int.h"
#include "gui/gc_desktop.h"

namespace {

// Bit 0 of MouseButtons is the left button. Without an application object the button counts as not
// held.
bool ApplicationLeftButton() { return TheApp && (TheApp->MouseButtons & 1) != 0; }

}  // namespace

// ---- status bar -------------------------------------------------------------------------------------

GcStatus::~GcStatus()
{
    Hide();
    // The reference is given back only when a texture name was set, since that is when Setup
    // fetched the texture. A texture assigned directly by code, with an empty name, stays with
    // whoever assigned it.
    if (Settings.TextureName[0] && Texture)
        Texture->Release();
}

GcComponent* GcStatus::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // The lambda handles just the bar's own keywords. Returning false tells the block reader that
    // the word was not consumed here, so a new keyword must read exactly its own values and then
    // fall through to the final return true.
    return GcBlockReader::Read<GcStatus, StatusSettings>(desktop, name, file, true,
                                                         [file](GcStatus&, StatusSettings& s, const char* word) {
                                                             if (IsGcKeyword(word, "Texture")) {
                                                                 file->ReadString(s.TextureName, sizeof s.TextureName);
                                                             } else if (IsGcKeyword(word, "TileWidth")) {
                                                                 s.TileWidth = file->ReadFloat();
                                                             } else if (IsGcKeyword(word, "TileHeight")) {
                                                                 s.TileHeight = file->ReadFloat();
                                                             } else if (IsGcKeyword(word, "Style")) {
                                                                 s.Style = file->ReadInt();
                                                             } else if (IsGcKeyword(word, "Align")) {
                                                                 s.Align = file->ReadInt();
                                                             } else if (IsGcKeyword(word, "BarColor")) {
                                                                 file->ReadColor(&s.BarColor.r);
                                                             } else if (IsGcKeyword(word, "BarColors")) {
                                                                 file->ReadColor(&s.BarColor.r);
                                                                 file->ReadColor(&s.BarColor2.r);
                                                                 file->ReadColor(&s.BarColor3.r);
                                                             } else {
                                                                 return false;
                                                             }
                                                             return true;
                                                         });
}

GcStatus* GcStatus::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                           const StatusSettings& settings)
{
    return GcBlockReader::Create<GcStatus>(desktop, name, x, y, width, height, settings);
}

void GcStatus::Setup(const char* name, const StatusSettings& settings)
{
    // 64 matches the cap on the tile count in Update's styles 2 and 3; raise the two together, or
    // a longer row of tiles would not fit.
    BatchCapacity = 64;
    Prepare(name);
    Settings = settings;
    // Without a desktop or device the texture stays null. Update allows for that by taking the
    // texture size as 0.
    if (Settings.TextureName[0] && Desktop && Desktop->Device)
        Texture = Desktop->Device->GetTexture(Settings.TextureName);
    TypeCode = GcTypeStatus;
}

GcComponent* GcStatus::Clone() const
{
    GcStatus* bar = GcBlockReader::Clone(*this);
    // The level is live state outside the settings, so it is carried over separately.
    bar->Value = Value;
    return bar;
}

void GcStatus::SetValue(float value)
{
    // NaN is caught first because clamp would let it through, and a NaN would also never equal the
    // stored value below. Examples: 1.7 becomes 1, -0.2 becomes 0 and NaN becomes 0.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Setting the same level again leaves the component clean, so callers may set it every frame
    // without forcing a rebuild.
    if (value == Value)
        return;
    Value = value;
    MarkDirty();
}

bool GcStatus::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    // The base class still sees the message, but its answer is dropped: the bar never claims
    // input, whatever the base returns.
    GcComponent::OnInput(x, y, message, param);
    return false;
}

bool GcStatus::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                      const ColorF& addColor)
{
    // When the base update returns false, no geometry is emitted in this pass.
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    const StatusSettings& s = Settings;
    const float x0 = originX, y0 = originY, v = Value;
    const float l = Rect[0], t = Rect[1], r = Rect[2], b = Rect[3];
    const float sx = ScaleX(), sy = ScaleY();
    const ColorF bar = TransformColor(s.BarColor);
    const float texW = Texture ? float(Texture->Width) : 0.0f, texH = Texture ? float(Texture->Height) : 0.0f;
    switch (s.Style) {
    case 0:
        // The width scales with the level: a bar 200 wide at 0.25 is filled for 50 units from its
        // left edge. At 0 nothing is emitted, which avoids an empty rectangle.
        if (v != 0.0f)
            EmitRect(x0 + X, y0 + Y, x0 + X + float(Width) * v, y0 + Y + float(Height), bar, nullptr, 1);
        break;
    case 1:
        if (v != 0.0f)
            EmitRect(x0 + X, y0 + Y, x0 + X + float(Width), y0 + Y + float(Height) * v, bar, nullptr, 1);
        break;
    case 2: {
        // Written as a negated comparison so that NaN is rejected together with zero and negative
        // widths, before the division below.
        if (!(s.TileWidth > 0.0f))
            break;
        // The quotient is capped at 64 while still a float, so a tiny tile width cannot overflow
        // the conversion to int. A bar 100 wide with tiles of 8 gives 12.5, rounded to 13 tiles;
        // at level 0.5 that is 6.5, rounded to 7 shown.
        const int32_t n = int32_t(std::lround(std::min(float(Width) / s.TileWidth, 64.0f)));
        const int32_t shown = std::min(int32_t(std::lround(float(n) * v)), BatchCapacity);
        for (int32_t j = 0; j < shown; ++j) {
            // TileWidth is just the distance between tiles. Each tile is drawn at the texture's
            // own size, so tiles overlap or leave gaps when the two differ.
            const float x = x0 + X + float(j) * s.TileWidth;
            EmitTexturedRect(Texture, x, y0 + Y, x + texW, y0 + Y + texH, bar, 1, false, true);
        }
        break;
    }
    case 3: {
        if (!(s.TileHeight > 0.0f))
            break;
        const int32_t n = int32_t(std::lround(std::min(float(Height) / s.TileHeight, 64.0f)));
        // A nonzero Align stacks the tiles from the top and truncates the count; otherwise they
        // stack from the bottom and the count is rounded. With 10 tiles at level 0.57 the first
        // shows 5 and the second 6.
        if (s.Align) {
            const int32_t shown = int32_t(float(n) * v);
            for (int32_t j = 0; j < shown; ++j) {
                const float y = y0 + Y + float(j) * s.TileHeight;
                EmitTexturedRect(Texture, x0 + X, y, x0 + X + texW, y + texH, bar, 1, false, true);
            }
        } else {
            const int32_t shown = int32_t(std::lround(float(n) * v));
            for (int32_t j = 0; j < shown; ++j) {
                // Tile 0 starts one TileHeight above the bottom edge, hence j + 1.
                const float y = y0 + Y + float(Height) - float(j + 1) * s.TileHeight;
                EmitTexturedRect(Texture, x0 + X, y, x0 + X + texW, y + texH, bar, 1, false, true);
            }
        }
        break;
    }
    case 4: {
        // The band is given by its centre line and a thickness, so it runs along the vertical
        // middle with the full height as thickness. With Align 1 the right end is fixed: 200 wide
        // at 0.25 covers 150 to 200 instead of 0 to 50.
        const float my = y0 + Y + float(Height) / 2.0f;
        if (s.Align == 1)
            EmitTexturedBand(x0 + X + float(Width) * (1.0f - v), my, x0 + X + float(Width), my, float(Height), Texture,
                             bar);
        else
            EmitTexturedBand(x0 + X, my, x0 + X + float(Width) * v, my, float(Height), Texture, bar);
        break;
    }
    case 5:
    case 7: {
        // One unit after scaling by ScaleX, used as the margin that keeps the fill inside the
        // frame. With a scale of 1, a width of 100 and a full level, the left-aligned fill runs
        // from 1 to 99.
        const float h = 1.0f / sx;
        float left, right;
        if (s.Align == 1) {
            left = x0 + l + h + (1.0f - v) * (float(Width) - h);
            right = s.Style == 5 ? x0 + r - 1.0f / sy : x0 + r - h;
        } else {
            left = x0 + l + h;
            right = x0 + l + (float(Width) - h) * v;
        }
        // Style 5 draws a strip two scaled units high at the top edge, with a frame around it and
        // no background. Style 7 uses the full height and emits background, fill and frame in that
        // order.
        if (s.Style == 5) {
            EmitPixelRect(Texture, left, y0 + t, right, y0 + t + 2.0f / sy, bar, 1);
            const float top = std::floor(y0 + t);
            EmitFrame(std::round(x0 + l), top, std::round(x0 + r), top + 2.0f / sy, TransformColor(s.BarColor3));
        } else {
            EmitRect(x0 + l, y0 + t, x0 + r, y0 + b, TransformColor(s.BarColor2), nullptr, 1);
            EmitPixelRect(Texture, left, y0 + t, right, y0 + b, bar, 1);
            EmitFrame(std::round(x0 + l), std::round(y0 + t), std::round(x0 + r), std::round(y0 + b),
                      TransformColor(s.BarColor3));
        }
        break;
    }
    // Style numbers without a case, 6 among them, draw nothing.
    default: break;
    }
    return true;
}

bool GcStatus::Draw(const GcViewport* viewport) { return DrawOwnBatches(*this, viewport, true); }

// ---- slider -----------------------------------------------------------------------------------------

bool (*GcSlider::LeftButtonHeld)() = ApplicationLeftButton;

GcSlider::~GcSlider()
{
    // Setup fetches the knob by a fixed name, so unlike the bar's texture there is no name to
    // check before releasing it.
    if (Knob)
        Knob->Release();
}

GcComponent* GcSlider::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    return GcBlockReader::Read<GcSlider, SliderSettings>(desktop, name, file, true,
                                                         [file](GcSlider&, SliderSettings& s, const char* word) {
                                                             if (IsGcKeyword(word, "Resolution")) {
                                                                 // Giving a resolution is what makes the slider
                                                                 // stepped. The number counts positions, so 5 means
                                                                 // the values 0 to 4.
                                                                 s.Continuous = 0;
                                                                 s.Steps = file->ReadInt();
                                                             } else if (IsGcKeyword(word, "Align")) {
                                                                 s.Vertical = ReadOrientation(file);
                                                             } else if (IsGcKeyword(word, "Style")) {
                                                                 s.Style = file->ReadInt();
                                                             } else if (IsGcKeyword(word, "SliderColor")) {
                                                                 file->ReadColor(&s.SliderColor.r);
                                                             } else if (IsGcKeyword(word, "LineColor")) {
                                                                 file->ReadColor(&s.LineColor.r);
                                                             } else if (IsGcKeyword(word, "ScaleColor")) {
                                                                 file->ReadColor(&s.ScaleColor.r);
                                                             } else {
                                                                 return false;
                                                             }
                                                             return true;
                                                         });
}

GcSlider* GcSlider::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                           const SliderSettings& settings)
{
    return GcBlockReader::Create<GcSlider>(desktop, name, x, y, width, height, settings);
}

void GcSlider::Setup(const char* name, const SliderSettings& settings)
{
    // A horizontal slider of style 0 emits two pieces, the line and the knob; another piece would
    // need a larger capacity.
    BatchCapacity = 2;
    Prepare(name);
    Settings = settings;
    // Styles other than 0 and 1 have no knob texture, and Update draws nothing for them.
    if ((Settings.Style == 0 || Settings.Style == 1) && Desktop && Desktop->Device)
        Knob = Desktop->Device->GetTexture("icons\\csuszkagomb");
    TypeCode = GcTypeSlider;
}

GcComponent* GcSlider::Clone() const
{
    GcSlider* slider = GcBlockReader::Clone(*this);
    slider->Value = Value;
    return slider;
}

void GcSlider::SetValue(float v)
{
    // A continuous value is kept within 0..1. A stepped one is stored as given, so callers must
    // pass a position from 0 to Steps - 1 to keep the knob on the track.
    Value = Settings.Continuous ? std::clamp(v, 0.0f, 1.0f) : v;
    MarkDirty();
}

float GcSlider::KnobFraction() const
{
    // A continuous value already is the fraction. For a stepped slider the last position maps to
    // 1: with 5 steps, position 2 gives 2 / 4 = 0.5.
    if (Settings.Continuous)
        return Value;
    // A stepped slider of fewer than two positions keeps its knob at the start.
    return Settings.Steps > 1 ? Value / float(Settings.Steps - 1) : 0.0f;
}

bool GcSlider::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                      const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    const float x0 = originX + X, y0 = originY + Y;
    const float kx = x0 + KnobFraction() * float(Width);
    // The knob is drawn in white: default colour 1, which would name it, is transparent black in
    // every colour file (entries 0 and 1 cannot be set), so the knob would never show.
    const ColorF knob = TransformColor(1, 1, 1, 1);
    if (Settings.Style == 0 && Settings.Vertical) {
        EmitVLine(x0 + float(Width / 2), y0, float(Height), Settings.LineColor, Settings.LineColor);
    } else if (Settings.Style == 0) {
        // A line one unit high just above the middle. The half height is an integer division, so a
        // height of 21 gives 10 and the line spans 8 to 9.
        EmitRect(x0, y0 + float(Height / 2) - 2.0f, x0 + float(Width), y0 + float(Height / 2) - 1.0f,
                 TransformColor(Settings.LineColor), nullptr, 1);
        // Corners go top left, top right, bottom left, bottom right. The knob is 14 wide, centred
        // on kx, and its height follows the component: at height 20 it spans 3 to 15.
        const float xs[4] = {kx - 7, kx + 7, kx - 7, kx + 7};
        const float ys[4] = {y0 + 3, y0 + 3, y0 + float(Height) - 5, y0 + float(Height) - 5};
        if (Knob)
            EmitTexturedQuad(Knob, xs, ys, knob, 1, false, true);
    } else if (Settings.Style == 1 && Knob) {
        // Style 1 has no line and draws the knob at the texture's own size, centred on kx and on
        // the middle of the height.
        const float tw = float(Knob->Width), th = float(Knob->Height), my = y0 + float(Height / 2);
        const float xs[4] = {kx - tw / 2, kx + tw / 2, kx - tw / 2, kx + tw / 2};
        const float ys[4] = {my - th / 2, my - th / 2, my + th / 2, my + th / 2};
        EmitTexturedQuad(Knob, xs, ys, knob, 1, false, true);
    }
    return true;
}

bool GcSlider::Draw(const GcViewport* viewport) { return DrawOwnBatches(*this, viewport, true); }

bool GcSlider::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    if (!GcComponent::OnInput(x, y, message, param))
        return false;
    // The message code is in the low 16 bits; the upper bits are masked off before the comparison.
    switch (message & 0xFFFF) {
    case gcmsg::MouseMove:
    case gcmsg::LButtonDown:
        if (!Picked)
            return false;
        // The button state is polled because a move message can arrive with the button up; such a
        // move is claimed but changes nothing. The width check guards the division below.
        if (LeftButtonHeld && LeftButtonHeld() && Width > 0) {
            // At x 150, a slider at 100 that is 200 wide gives 0.25. With 5 steps this becomes
            // 0.25 * 4 = 1, the second position.
            float f = (float(x) - X) / float(Width);
            // The step count is any int a page gives: its last position and the step the knob lands
            // on are computed so that none of them overflows.
            if (!Settings.Continuous)
                f = std::round(f * (float(Settings.Steps) - 1.0f));
            SetValue(f);
            // A continuous value is scaled to 16 bits, so 0.5 is sent as 32767. The shift is done
            // unsigned because a large n would overflow a signed int. Just the low 16 bits of n
            // survive: position 1 is sent as 65536 + 4000 = 69536.
            const int32_t n = Settings.Continuous ? int32_t(Value * 65535.0f) : SaturatedInt(Value);
            Notify(gcmsg::Notification, int32_t(uint32_t(n) << 16) + SliderEvent);
            if (OnChange)
                OnChange(this);
        }
        return true;
    case gcmsg::Pick: return true;
    case gcmsg::Unpick:
        // The pointer can jump off the slider between two moves, leaving the last value short of
        // the end. If the button is still held, a continuous slider is therefore set to the end
        // that was passed.
        if (LeftButtonHeld && LeftButtonHeld()) {
            if (float(x) < X)
                SetValue(0.0f);
            else if (float(x) > X + float(Width))
                SetValue(1.0f);
        }
        return true;
    default: return false;
    }
}
