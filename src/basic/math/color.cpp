// Colour conversions, the heat colour ramp and the Planck colour table.
#include "basic/math/color.h"

#include <cstring>

namespace {

// The Planck table as loaded; all black until a table is loaded.
float g_planck[kPlanckEntries][3];

}  // namespace

uint8_t ColorChannelToByte(float v)
{
    if (v >= 1.0f)
        return 255;
    if (!(v > 0.0f))
        return 0;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

uint32_t ColorToArgb(const ColorF& c)
{
    return uint32_t(ColorChannelToByte(c.a)) << 24 | uint32_t(ColorChannelToByte(c.r)) << 16 |
           uint32_t(ColorChannelToByte(c.g)) << 8 | uint32_t(ColorChannelToByte(c.b));
}

ColorF ColorFromArgb(uint32_t argb)
{
    return ColorFromBytes(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24));
}

ColorF ColorFromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    constexpr float k = 1.0f / 255.0f;
    return {r * k, g * k, b * k, a * k};
}

ColorF ColorModulate(const ColorF& a, const ColorF& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ColorF ColorLerp(const ColorF& a, const ColorF& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

ColorF Vec4Lerp(const ColorF& a, const ColorF& b, float t) { return ColorLerp(a, b, t); }

uint32_t GrayToArgb(float x)
{
    float f = x * 255.0f;
    // Compared as a float first: a NaN or a huge value must not reach the integer conversion.
    uint32_t v;
    if (!(f >= 0.0f))
        v = 0;
    else if (f >= 256.0f)
        v = 255;
    else
        v = static_cast<uint32_t>(f);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

ColorF HeatColor(float x)
{
    float f = 4.0f * x;
    if (f < 0.0f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    if (f < 1.0f)
        return {f, f * 0.5f, 0.0f, 1.0f};
    if (f < 2.0f)
        return {1.0f, f * 0.5f, (f - 1.0f) * 0.3f, 1.0f};
    if (f < 3.0f)
        return {1.0f, 1.0f, (f - 2.0f) * 0.7f + 0.3f, 1.0f};
    if (f < 4.0f) {
        float v = 1.0f - (f - 3.0f) * 0.4f;
        return {v, v, 1.0f, 1.0f};
    }
    if (f < 5.0f)
        return {0.6f, 0.6f - (f - 4.0f) * 0.6f, 1.0f - (f - 4.0f) * 0.4f, 1.0f};
    if (f < 6.0f) {
        float v = 0.6f - (f - 5.0f) * 0.6f;
        return {v, 0.0f, v, 1.0f};
    }
    return {0.0f, 0.0f, 0.0f, 1.0f};  // 6 and above, and NaN
}

ColorF PlanckColor(float x)
{
    float f = x * 1000.0f;
    // Truncation towards zero keeps -0.999 at entry 0; anything at or below -1, at or above 1500,
    // or NaN is outside the table.
    if (!(f > -1.0f && f < static_cast<float>(kPlanckEntries)))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    int i = static_cast<int>(f);
    return {g_planck[i][0], g_planck[i][1], g_planck[i][2], 1.0f};
}

void ScaleColor(ColorF& out, float factor, const ColorF& color, float temperature, bool usePlanck)
{
    if (temperature > 0.0f) {
        out = usePlanck ? PlanckColor(temperature * factor) : HeatColor(temperature * factor);
        return;
    }
    out = {color.r * factor, color.g * factor, color.b * factor, color.a};
}

bool SetPlanckTable(const void* data, size_t size)
{
    if (!data || size != kPlanckTableBytes)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < kPlanckEntries; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Little-endian IEEE single, assembled byte by byte so the host's byte order does not matter.
            uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            float v;
            std::memcpy(&v, &bits, sizeof v);
            g_planck[i][c] = v;
            p += 4;
        }
    }
    return true;
}
