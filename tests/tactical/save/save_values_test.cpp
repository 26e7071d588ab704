// The battle's save values are written as printf writes "%.9G" (floats) and "%.17G" (doubles), and
// read back to the very same value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "support/test_paths.h"
#include "tactical/save/save_values.h"

TEST(SaveValues, NumbersAreWrittenAsPrintfWritesThemAndReadBackExactly)
{
    std::vector<double> values = {0.0,        -0.0,          1.0,     -1.0,        0.1,     1e-7,    123456789.0,
                                  1234567890, 1e38,          1e-38,   FLT_MIN,     FLT_MAX, DBL_MIN, 1e300,
                                  -2.5e-310,  0.30000000001, 65536.5, 1e16,        1e17,    -7e-5,   999999999.5,
                                  100000.0,   1e9,           1e10,    0.000123456, 5e-324};
    uint32_t x = 12345;
    for (int i = 0; i < 2000; ++i) {
        x = x * 1664525u + 1013904223u;
        const double mantissa = double(x) / 4294967296.0 - 0.5;
        values.push_back(std::ldexp(mantissa, int(x % 160) - 80));
    }
    const auto path = ulvax::test::ScratchDir("save_values") / "numbers.txt";
    OutFile out;
    ASSERT_TRUE(out.OpenWrite(path.c_str(), nullptr));
    std::string expected;
    for (double v : values) {
        const float f = float(v);
        tsave::Float(out, f);
        tsave::Double(out, v);
        char text[96];
        std::snprintf(text, sizeof text, " %.9G %.17G", std::isfinite(f) ? double(f) : 0.0, v);
        expected += text;
    }
    // Values that are not finite are written as 0.
    tsave::Float(out, std::numeric_limits<float>::infinity());
    tsave::Double(out, std::nan(""));
    expected += " 0 0";
    ASSERT_TRUE(out.Close());
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(text.str(), expected);

    InFile f;
    const std::string data = expected;
    f.Name = "numbers.txt";
    f.Data.reset(new char[data.size() + 1]);
    data.copy(f.Data.get(), data.size());
    f.Data[data.size()] = 0;
    f.Size = uint32_t(data.size());
    for (double v : values) {
        const float back = tsave::ReadFloat(f);
        EXPECT_EQ(back, std::isfinite(float(v)) ? float(v) : 0.0f) << v;
        EXPECT_EQ(tsave::ReadDouble(f), v) << v;
    }
}

// Lines of values made in place: the same floats written again and again (their texts then come from
// the writer's table of recent values, many of them sharing its slots), lines longer than the room a
// line takes at once, and keys or indents with a line feed or longer than a line makes in place, all
// as Printf and printf's "%.9G" / "%.17G" write them.
TEST(SaveValues, LinesOfRepeatedValuesAreWrittenAsPrintfWritesThem)
{
    std::vector<float> floats;
    uint32_t x = 2026;
    for (int i = 0; i < 6000; ++i) {
        x = x * 1664525u + 1013904223u;
        floats.push_back(float(std::ldexp(double(x) / 4294967296.0 - 0.5, int(x % 90) - 45)));
    }
    floats.insert(floats.end(), {0.0f, -0.0f, 1.0f, -1.5f, FLT_MIN, FLT_MAX, -FLT_MAX, 1e-45f, 16777216.0f, 0.1f});
    const double doubles[] = {0.0, -0.0, 105.00000026077032, 1e300, -5e-324, 0.1};
    const std::string longKey(300, 'k');
    const char* indents[] = {"\t\t", "", "\ta\nb"};
    const char* keys[] = {"Inner", longKey.c_str(), "Two\nLines"};

    std::string written, expected;
    OutFile out;
    ASSERT_TRUE(out.OpenMemory(&written));
    auto printed = [](double value, int precision) {
        char text[64];
        std::snprintf(text, sizeof text, " %.*G", precision, value);
        return std::string(text);
    };
    auto keyText = [](const char* indent, const char* key) {
        std::string text = std::string(indent) + key;
        std::string widened;
        for (char c : text)
            widened += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return widened;
    };
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i + 3 <= floats.size(); i += 3) {
            const char* indent = indents[(i / 3) % 3];
            const char* key = keys[(i / 9) % 3];
            tsave::VectorLine(out, indent, key, Vec3{floats[i], floats[i + 1], floats[i + 2]});
            expected += keyText(indent, key) + printed(floats[i], 9) + printed(floats[i + 1], 9) +
                        printed(floats[i + 2], 9) + "\r\n";
        }
    // A line of 1,000 floats and one of doubles, each longer than a line's room in the buffer.
    tsave::FloatListLine(out, "\t", "SurpriseTime", floats.data(), 1000);
    expected += "\tSurpriseTime";
    for (int i = 0; i < 1000; ++i)
        expected += printed(floats[size_t(i)], 9);
    expected += "\r\n";
    tsave::DoubleListLine(out, "\t", "ShotByRaces", doubles, int(std::size(doubles)));
    expected += "\tShotByRaces";
    for (double d : doubles)
        expected += printed(d, 17);
    expected += "\r\n";
    ASSERT_TRUE(out.Close());
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin()).first -
                                            written.begin();
}
