/*
 * Checks colour conversion, blending, the heat ramp and the Planck table against values worked out
 * by hand. Three tests walk cases that sit on rounding, clamping and range limits, NaN included.
 * The Planck test first installs a table of its own, because PlanckColor takes only a temperature
 * and reads the table that SetPlanckTable last accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "basic/math/color.h"
#include "math_expect.h"

TEST(Color, ChannelToByteRule)
{
    struct Case {
        float v;
        int byte;
    };
    // A channel is clamped to 0..1, scaled by 255 and rounded to nearest: 0.002 gives 0.51 and so
    // 1, while 0.998 gives 254.49 and so 254. NaN counts as 0.
    const Case cases[] = {
        {0.0f, 0},
        {-0.5f, 0},
        {1.0f, 255},
        {7.0f, 255},
        {0.5f, 128},
        {0.001f, 0},
        {0.002f, 1},
        {0.998f, 254},
        {0.999f, 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorChannelToByte(c.v), c.byte) << c.v;
    // Alpha takes the top byte, then red, green and blue: 0.25 * 255 = 63.75 rounds to 0x40.
    EXPECT_EQ(ColorToArgb({1.0f, 0.5f, 0.0f, 0.25f}), 0x40FF8000u);
}

TEST(Color, BytesAndModulate)
{
    ExpectColorNear(ColorFromBytes(255, 0, 51, 102), {1.0f, 0.0f, 0.2f, 0.4f});
    ExpectColorNear(ColorFromArgb(0x40FF8000u), {1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f});
    ExpectColorNear(ColorModulate({0.5f, 1, 0.2f, 1}, {0.5f, 0.3f, 1, 0}), {0.25f, 0.3f, 0.2f, 0});
    ExpectColorNear(Vec4Lerp(ColorF{0, 0, 0, 1}, ColorF{1, 0.5f, 0.2f, 0}, 0.5f), {0.5f, 0.25f, 0.1f, 0.5f});
}

TEST(Color, GrayToArgb)
{
    struct Case {
        float x;
        uint32_t argb;
    };
    // Unlike ColorChannelToByte this truncates, so 0.5 gives 0x7F here and 0x80 there.
    const Case cases[] = {
        {0.5f, 0xFF7F7F7Fu},  // 127.5 truncated
        {0.0f, 0xFF000000u},    {-3.0f, 0xFF000000u},
        {1.0f, 0xFFFFFFFFu},    {1.003f, 0xFFFFFFFFu},
        {1.0039f, 0xFFFFFFFFu},  // 255.99: still 255
        {1e30f, 0xFFFFFFFFu},   {std::numeric_limits<float>::quiet_NaN(), 0xFF000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrayToArgb(c.x), c.argb) << c.x;
}

TEST(Color, HeatRamp)
{
    struct Case {
        float x;
        ColorF c;
    };
    const Case cases[] = {
        {-0.1f, {0, 0, 0, 1}},
        {0.0f, {0, 0, 0, 1}},
        {0.125f, {0.5f, 0.25f, 0, 1}},  // f = 0.5
        {0.375f, {1, 0.75f, 0.15f, 1}},  // f = 1.5
        {0.625f, {1, 1, 0.65f, 1}},  // f = 2.5
        {0.875f, {0.8f, 0.8f, 1, 1}},  // f = 3.5
        {1.125f, {0.6f, 0.3f, 0.8f, 1}},  // f = 4.5
        {1.375f, {0.3f, 0, 0.3f, 1}},  // f = 5.5
        {1.5f, {0, 0, 0, 1}},  // f = 6
        {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // ExpectColorNear reports failures at its own lines, so the trace tells which x failed.
        SCOPED_TRACE(c.x);
        ExpectColorNear(HeatColor(c.x), c.c, 1e-5f);
    }
}

TEST(Color, PlanckTableLookupAndBounds)
{
    // A table whose entry i holds (i, i / 2, -i), written little-endian byte by byte.
    std::vector<unsigned char> bytes;
    for (int i = 0; i < kPlanckEntries; ++i) {
        for (float v : {float(i), i * 0.5f, -float(i)}) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            // Shifting puts the low byte first whatever the byte order of the host.
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<unsigned char>(bits >> (8 * k)));
        }
    }
    ASSERT_EQ(bytes.size(), kPlanckTableBytes);
    ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));

    // The index is the temperature times 1000, cut to a whole number. An index outside the table
    // gives opaque black, as 1.5 does with index 1500.
    ExpectColorNear(PlanckColor(0.75f), {750, 375, -750, 1});
    ExpectColorNear(PlanckColor(0.0015f), {1, 0.5f, -1, 1});  // truncated to entry 1
    ExpectColorNear(PlanckColor(1.4995f), {1499, 749.5f, -1499, 1});
    ExpectColorNear(PlanckColor(-0.0005f), {0, 0, 0, 1});  // truncates towards zero: entry 0
    ExpectColorNear(PlanckColor(1.5f), {0, 0, 0, 1});
    ExpectColorNear(PlanckColor(-0.0011f), {0, 0, 0, 1});
    ExpectColorNear(PlanckColor(1e20f), {0, 0, 0, 1});
    ExpectColorNear(PlanckColor(std::numeric_limits<float>::quiet_NaN()), {0, 0, 0, 1});

    // Wrong sizes are refused and leave the table as it was.
    EXPECT_FALSE(SetPlanckTable(bytes.data(), bytes.size() - 1));
    // Twelve more bytes are exactly one more entry of three floats, so whole entries alone do not
    // make a size acceptable.
    std::vector<unsigned char> longer(bytes.size() + 12, 0);
    EXPECT_FALSE(SetPlanckTable(longer.data(), longer.size()));
    EXPECT_FALSE(SetPlanckTable(nullptr, kPlanckTableBytes));
    ExpectColorNear(PlanckColor(0.002f), {2, 1, -2, 1});

    // ScaleColor takes the table or the heat ramp for a positive temperature.
    ColorF out;
    // 2.0 * 0.25 = 0.5 selects entry 500; the colour argument does not show in the result.
    ScaleColor(out, 2.0f, {0.1f, 0.2f, 0.3f, 0.4f}, 0.25f, true);
    ExpectColorNear(out, {500, 250, -500, 1});
    ScaleColor(out, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}, 0.25f, false);
    ExpectColorNear(out, HeatColor(0.125f));
    // Without a temperature, red, green and blue are scaled by 0.5 and alpha stays 0.4.
    ScaleColor(out, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f});
    ExpectColorNear(out, {0.05f, 0.1f, 0.15f, 0.4f});
}
