#pragma once
// Colours: four floats (red, green, blue, alpha; 1.0 full) in computations, packed 32-bit ARGB in
// vertices. Also the engine's heat colour ramp and the Planck (black-body) colour table.
#include <cstddef>
#include <cstdint>

struct ColorF {
    float r, g, b, a;
};
static_assert(sizeof(ColorF) == 16, "plain floats");

inline bool operator==(const ColorF& x, const ColorF& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const ColorF& x, const ColorF& y) { return !(x == y); }

// A colour channel as a byte: 255 at or above 1, 0 at or below 0 (and for NaN), otherwise
// value x 255 + 0.5, truncated.
uint8_t ColorChannelToByte(float v);
// The colour packed as A8R8G8B8 by the channel rule above.
uint32_t ColorToArgb(const ColorF& c);
// An A8R8G8B8 value as four floats (each byte x 1/255).
ColorF ColorFromArgb(uint32_t argb);
// Four bytes times 1/255.
ColorF ColorFromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// The component-wise product.
ColorF ColorModulate(const ColorF& a, const ColorF& b);
// a + (b - a) x t per component.
ColorF ColorLerp(const ColorF& a, const ColorF& b, float t);
ColorF Vec4Lerp(const ColorF& a, const ColorF& b, float t);

// Opaque grey from x in 0..1: v := x x 255 truncated, below 0 black, above 255 white.
uint32_t GrayToArgb(float x);
// The heat colour ramp (black, red, orange, yellow, white, pale blue, fading to black) for x in 0..1.5,
// alpha 1.
ColorF HeatColor(float x);

// The Planck colour table: 1500 entries of red, green, blue, indexed by the temperature x 1000.
constexpr int kPlanckEntries = 1500;
constexpr size_t kPlanckTableBytes = kPlanckEntries * 3 * 4;
// The black-body colour for the temperature x (entry x x 1000, truncated); outside the table (or before
// the table was loaded) the entry is black. Alpha is 1.
ColorF PlanckColor(float x);
// With a temperature above 0, PlanckColor (usePlanck) or HeatColor of temperature x factor; otherwise
// the colour's red, green and blue times factor, its alpha unchanged.
void ScaleColor(ColorF& out, float factor, const ColorF& color, float temperature = 0.0f, bool usePlanck = false);
// Fills the table from the file's bytes: 1500 x 3 little-endian 32-bit floats. False (and the table
// unchanged) when size is not exactly 18000 bytes.
bool SetPlanckTable(const void* data, size_t size);
