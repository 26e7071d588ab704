// The display's rules that need no picture: the serial number and its line, the shrink toward a gate,
// the screen rectangle a ship is marked with, and the corner marks' geometry.
#include <gtest/gtest.h>

#include <string>

#include "tactical/display/overlay_drawing.h"

namespace {

TEST(ShipSerial, PairsOfCharactersAreXoredLittleEndian)
{
    const struct {
        const char* Name;
        uint32_t Number;
    } cases[] = {
        {"", 0},
        {"A", 0},  // no character with a following one
        {"AB", 0x4241},  // 961 after mod 1000
        {"BA", 0x4142},  // 706
        {"ABC", 0x4241 ^ 0x4342},
        {"\xE9\xFF", 0xFFE9},  // bytes above 127 count unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShipSerialNumber(c.Name), c.Number) << c.Name;
    EXPECT_EQ(ShipSerialNumber("AB") % 1000, 961u);
    EXPECT_EQ(ShipSerialNumber("BA") % 1000, 706u);
    EXPECT_EQ(ShipSerialNumber(nullptr), 0u);
}

TEST(ShipSerial, TheClassTextIsDataAndOnlyItsFirstNumberDirectiveTakesTheNumber)
{
    const struct {
        const char* Pattern;
        uint32_t Number;
        const char* Line;
    } cases[] = {
        {"LN-%03d", 7, "LN-007"},
        {"No. %u", 961, "No. 961"},
        {"%5i|", 42, "   42|"},
        {"%-4d|", 42, "42  |"},
        {"LN", 7, "LN"},  // no directive: the text as it stands
        {"%d-%d", 3, "3-%d"},  // one number only
        {"100%% %d", 5, "100% 5"},
        {"%s%n%x%p", 5, "%s%n%x%p"},  // other directives are text, never read
        {"%999999999d", 5, "%999999999d"},  // a width beyond two digits is text
        {"%", 5, "%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSerialLine(c.Pattern, c.Number, 103), c.Line) << c.Pattern;
    EXPECT_EQ(FormatSerialLine(nullptr, 5, 103), "");
    EXPECT_EQ(FormatSerialLine("ABCDEFGH-%03d", 5, 10), "ABCDEFGH-0");
}

// The size of a unit vector of the model after the shrink.
float ScaleAfter(float f)
{
    const Matrix m = MatrixShrinkToward(MatrixIdentity(), {10, 0, 0}, f);
    const Vec3 a = Vec3TransformCoord({10, 0, 0}, m), b = Vec3TransformCoord({11, 0, 0}, m);
    EXPECT_NEAR(a.x, 10.0f, 1e-4f) << "the point itself stays";
    return Vec3Length(b - a);
}

TEST(ShrinkTowardAGate, IsLimitedSoTheModelNeverBecomesAPoint)
{
    EXPECT_NEAR(ScaleAfter(0.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(ScaleAfter(0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(ScaleAfter(1.0f), 0.01f, 1e-5f);
    EXPECT_NEAR(ScaleAfter(5.0f), 0.01f, 1e-5f);
}

TEST(ShipMarkRectangle, SmallRectanglesAreWidenedAboutTheirCentre)
{
    // A far ship: 4 x 6 pixels at unit 1.5 becomes 30 x 30 round the same centre, both bits set.
    MarkRect r = ShipMarkRect(100, 200, 104, 206, 1.5f, 5000.0f, false);
    EXPECT_FLOAT_EQ(r.X0, 87.0f);
    EXPECT_FLOAT_EQ(r.X1, 117.0f);
    EXPECT_FLOAT_EQ(r.Y0, 188.0f);
    EXPECT_FLOAT_EQ(r.Y1, 218.0f);
    EXPECT_EQ(r.Enlarged, 3);
    // Wide but low: only the height grows.
    r = ShipMarkRect(0, 0, 100, 10, 1.0f, 100.0f, false);
    EXPECT_EQ(r.Enlarged, 2);
    EXPECT_FLOAT_EQ(r.X1 - r.X0, 100.0f);
    // A class-0 object is a square of half side unit / distance x 40000.
    r = ShipMarkRect(0, 0, 10, 10, 1.0f, 1000.0f, true);
    EXPECT_FLOAT_EQ(r.X0, -35.0f);
    EXPECT_FLOAT_EQ(r.Y1, 45.0f);
    EXPECT_EQ(r.Enlarged, 0);
}

TEST(OverlayMarks, BracketsAreCutToHalfTheRectangleAndTicksPointInward)
{
    float b[16][2];
    ASSERT_EQ(CornerBracketPoints(0, 0, 10, 40, 8, b), 16);
    // The first corner's horizontal arm is cut to 5 (half the width), its vertical arm keeps 8.
    EXPECT_FLOAT_EQ(b[1][0], 5.0f);
    EXPECT_FLOAT_EQ(b[3][1], 8.0f);
    // The last corner (10, 40) reaches back toward the inside.
    EXPECT_FLOAT_EQ(b[13][0], 5.0f);
    EXPECT_FLOAT_EQ(b[15][1], 32.0f);
    float t[8][2];
    ASSERT_EQ(SideTickPoints(0, 0, 20, 40, 3, t), 8);
    EXPECT_FLOAT_EQ(t[0][0], 10.0f);
    EXPECT_FLOAT_EQ(t[1][1], 3.0f);
    EXPECT_FLOAT_EQ(t[3][1], 37.0f);
    EXPECT_FLOAT_EQ(t[7][0], 17.0f);
    const float c[4] = {1.5f, 0.5f, -1.0f, 1.0f};
    EXPECT_EQ(OverlayColour(c), 0xFFFF8000u);
}

}  // namespace
