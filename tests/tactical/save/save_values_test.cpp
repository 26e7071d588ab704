// The battle's save values are written as printf writes "%.9G" (floats) and "%.17G" (doubles), and
// read back to the very same value.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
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
