#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "basic/math/color.h"
#include "support/test_paths.h"

namespace {

std::vector<unsigned char> ReadGeneratedTable()
{
    std::ifstream in(ulvax::test::BinaryDir() / "generated-data" / "universe" / "engine" / "planck.col",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

float Brightness(const ColorF& c) { return c.r + c.g + c.b; }

}  // namespace

// Our data set's table: black-body colours indexed by the temperature x 1000 (x = kelvin / 10000).
TEST(PlanckTable, GeneratedTableHasBlackBodyColours)
{
    std::vector<unsigned char> bytes = ReadGeneratedTable();
    ASSERT_EQ(bytes.size(), kPlanckTableBytes);
    ASSERT_TRUE(SetPlanckTable(bytes.data(), bytes.size()));

    EXPECT_EQ(PlanckColor(0.0f), (ColorF{0, 0, 0, 1}));  // nothing glows at 0 K
    EXPECT_LT(Brightness(PlanckColor(0.05f)), 0.001f);  // nor visibly at 500 K
    // Every entry is a colour in 0..1.
    for (int i = 0; i < kPlanckEntries; ++i) {
        ColorF c = PlanckColor(i * 0.001f + 0.0005f);
        ASSERT_GE(c.r, 0.0f);
        ASSERT_LE(c.r, 1.0f);
        ASSERT_GE(c.g, 0.0f);
        ASSERT_LE(c.g, 1.0f);
        ASSERT_GE(c.b, 0.0f);
        ASSERT_LE(c.b, 1.0f);
    }
    // Cool bodies glow red-orange, hot ones blue-white; the sun-like middle is nearly white.
    ColorF ember = PlanckColor(0.2f), warm = PlanckColor(0.3f), white = PlanckColor(0.6f), hot = PlanckColor(1.2f);
    EXPECT_GT(ember.r, ember.g);
    EXPECT_GT(ember.g, ember.b);
    EXPECT_GT(warm.r, warm.g);
    EXPECT_GT(warm.g, warm.b);
    EXPECT_GT(white.b, 0.85f);
    EXPECT_GT(white.r, 0.95f);
    EXPECT_GT(hot.b, hot.g);
    EXPECT_GT(hot.g, hot.r);
    // Cooling only ever dims the glow, up to full brightness.
    for (float x = 0.05f; x < 0.3f; x += 0.01f) {
        EXPECT_LE(Brightness(PlanckColor(x)), Brightness(PlanckColor(x + 0.01f))) << x;
    }
    EXPECT_FLOAT_EQ(warm.r, 1.0f);
}
