// Numbers and printf forms made without printf: every output must equal what snprintf writes, on
// tables of values chosen where the conversion can go wrong and on many random bit patterns.
#include "basic/files/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string General(double value, int precision)
{
    char text[GeneralTextSize];
    char* end = FormatGeneral(text, value, precision);
    EXPECT_EQ(*end, 0);
    return std::string(text, end);
}

std::string Printed(double value, int precision)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*G", precision, value);
    return text;
}

TEST(NumberText, GeneralFormMatchesPrintfOnChosenValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {
        0.0, -0.0, inf, -inf, std::nan(""), -std::nan(""),
        // smallest and largest of both types, denormals
        5e-324, -5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308, 1.7976931348623157e308,
        double(std::numeric_limits<float>::denorm_min()), double(std::numeric_limits<float>::min()),
        double(std::numeric_limits<float>::max()), 1e-40,
        // ties at the precision's last digit (round half to even on the exact value)
        0.5, 1.5, 2.5, 9.5, 0.125, 0.375, 1048576.125, 1048576.375, 999999.5, 9999995, 99999995, 123456785,
        // rounding up across a power of ten changes the form
        999999.4, 999999.6, 9.9999995, 0.000099999995, 0.0001, 0.00009999999, 99999999.5, 1e16 - 1, 1e17,
        // integers at the precision's edge
        16777216, 16777217, 9007199254740992.0, 9007199254740993.0, 123456789012345678.0, 1e22, 1e23,
        // around the fixed and exponent forms
        1e-5, 1.5e-5, 1e-4, 1.5e-4, 123456, 1234567, 12345678, 123456789, 1e100, 1e-100, 1e300, 1e-300};
    // whole numbers at every precision's edge (written without the exponent only below 10^precision),
    // at the limits of 64-bit integers, and digits whose trailing zeros start at each eighth digit
    for (double p = 1; p <= 1e18; p *= 10)
        for (double v : {p - 1, p, p + 1, p * 2 - 1, p * 5})
            values.push_back(v);
    for (double v : {9007199254740991.0, 9223372036854775807.0, 18446744073709551615.0, 36893488147419103232.0,
                     12345678.0, 123456789.0, 1234567890123456.0, 12345678901234567.0, 1.2345678, 1.23456789,
                     1.234567800000001, 1.2345678901234567, 0.12345678901234567, 10.000000000000002})
        values.push_back(v);
    for (int e = -45; e <= 39; ++e) {
        const double p = std::pow(10.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, inf), double(float(p)),
                         double(std::nextafter(float(p), 0.0f)),
                         double(std::nextafter(float(p), std::numeric_limits<float>::infinity()))})
            values.push_back(v);
    }
    for (double v : values)
        for (double signedValue : {v, -v})
            for (int precision = 1; precision <= 17; ++precision)
                ASSERT_EQ(General(signedValue, precision), Printed(signedValue, precision))
                    << "value " << signedValue << " precision " << precision;
}

TEST(NumberText, GeneralFormMatchesPrintfOnRandomValues)
{
    std::mt19937_64 random(2026);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        const uint32_t floatBits = uint32_t(random());
        float f;
        std::memcpy(&f, &floatBits, sizeof f);
        // Values as a battle holds them: positions, speeds and times with a few decimals.
        const double game = double(float(int64_t(random() % 2000001) - 1000000) * 0.0137f);
        for (double v : {d, double(f), game})
            for (int precision : {6, 9, 17})
                ASSERT_EQ(General(v, precision), Printed(v, precision)) << "value " << v << " precision " << precision;
        // Any precision, on whole numbers of up to 18 digits, on a battle's values, and on values of 1 to
        // 53 significant bits (whether the value times a power of ten fits a double's 53 bits or not).
        const int precision = int(random() % 17) + 1;
        const double whole = double(int64_t(random() % 1000000000000000000) >> (random() % 60));
        const double narrow = std::ldexp(double(random() >> (11 + random() % 53)), -int(random() % 80));
        for (double v : {whole, game, narrow})
            ASSERT_EQ(General(v, precision), Printed(v, precision)) << "value " << v << " precision " << precision;
    }
}

// FormatPrintf beside vsnprintf; "supported" says whether the fast path takes the form at all.
struct Formatted {
    bool Supported;
    std::string Fast, Printf;
};

Formatted Both(size_t size, const char* format, ...)
{
    std::vector<char> fast(size + 1, '#'), printed(size + 1, '#');
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    size_t reported = SIZE_MAX;
    const bool supported = FormatPrintf(fast.data(), size, format, args, &reported);
    // The length it reports is the text's as strlen measures it (a "%c" of 0 ends the text).
    if (supported) {
        EXPECT_EQ(reported, std::strlen(fast.data())) << format;
    }
    std::vsnprintf(printed.data(), size, format, copy);
    va_end(copy);
    va_end(args);
    // Compared as bytes up to the terminator that vsnprintf places.
    const size_t length = size ? std::strlen(printed.data()) : 0;
    return {supported, std::string(fast.data(), supported ? std::strlen(fast.data()) : 0),
            std::string(printed.data(), length)};
}

TEST(NumberText, PrintfFormsMatchVsnprintfOrAreDeclined)
{
    const std::string longText(2000, 'x');
    const Formatted supported[] = {
        Both(1024, "plain text"),
        Both(1024, "%s%s %d", "\t\t", "Key", -2147483647 - 1),
        Both(1024, "%u %u %i %d", 0u, 4294967295u, 2147483647, 0),
        Both(1024, " 0x%08X %02X %X %X", 0xBEEFu, 7u, 0u, 0xFFFFFFFFu),
        Both(1024, "%G %G %G %G %G", 0.1, -0.0, 1e-5, 123456789.0, 1.0 / 3),
        Both(1024, "%.9G %.17G %lG %.3G", double(0.1f), 0.1, 2.5, 1e300),
        Both(1024, "100%% %c%c", 'a', 'Z'),
        Both(1024, "%.0f %4.2f %f %.3f %lf", 2.5, -0.125, 1.0 / 3, -1e-9, 123456.75),
        Both(1024, "%08.2f|%16.17f|%.0f", -3.14159, 0.1, 1e300),
        Both(1024, "line\nnext\r\n"),
        // cut to size - 1 bytes, in the middle of a conversion as well
        Both(1024, "%s", longText.c_str()),
        Both(8, "%s %d", "abcdef", 12345),
        Both(6, "%G", 3.14159),
        Both(1, "%s", "gone"),
        // a zero character ends the text where vsnprintf's reader would stop
        Both(1024, "a%cb", 0),
    };
    // integers around every power of ten, both signs
    std::vector<Formatted> integers;
    for (int64_t p = 1; p <= 1000000000; p *= 10)
        for (int64_t v : {p - 1, p, p + 1, 2 * p - 1})
            integers.push_back(Both(1024, "%d|%i|%u", int(-v), int(std::min<int64_t>(v, INT32_MAX)), unsigned(v * 2)));
    for (const Formatted& f : integers) {
        EXPECT_TRUE(f.Supported) << f.Printf;
        EXPECT_EQ(f.Fast, f.Printf);
    }
    for (const Formatted& f : supported) {
        EXPECT_TRUE(f.Supported) << f.Printf;
        EXPECT_EQ(f.Fast, f.Printf);
    }
    // Forms outside the subset are declined, never written differently.
    const Formatted declined[] = {
        Both(1024, "%5d", 3),     Both(1024, "%-4s|", "a"), Both(1024, "%+d", 3),      Both(1024, "%17f", 2.5),
        Both(1024, "%x", 255u),   Both(1024, "%ld", 5L),    Both(1024, "%s", nullptr), Both(1024, "%e", 1.0),
        Both(1024, "%.18G", 0.1), Both(1024, "%8.3G", 1.0), Both(1024, "50%"),         Both(0, "x"),
    };
    for (const Formatted& f : declined)
        EXPECT_FALSE(f.Supported) << f.Printf;
}

// The files' readers refuse NaNs and infinities: every form writes them as it writes 0, so that a
// value gone wrong in a battle cannot make its saved game unreadable.
bool PrintedFast(char* text, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool taken = FormatPrintf(text, size, format, args);
    va_end(args);
    return taken;
}

bool PrintedLines(char* text, size_t size, size_t* length, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool taken = FormatPrintfLines(text, size, format, args, length);
    va_end(args);
    return taken;
}

TEST(NumberText, NaNsAndInfinitiesAreWrittenAsZero)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const struct {
        const char* Format;
        double Value;
        const char* Text;
    } cases[] = {
        {"x %G\n", inf, "x 0\n"},
        {"x %.9G\n", -inf, "x 0\n"},
        {"x %lG\n", nan, "x 0\n"},
        {"x %.17G\n", -nan, "x 0\n"},
        {"x %.0f\n", inf, "x 0\n"},
        {"x %4.2f\n", nan, "x 0.00\n"},
        {"x %08.3f\n", -inf, "x 0000.000\n"},
        {"x %G\n", 1e308 * 10, "x 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        char text[64] = {};
        size_t length = 0;
        ASSERT_TRUE(PrintedFast(text, sizeof text, c.Format, c.Value));
        EXPECT_STREQ(text, c.Text);
        char lines[128] = {};
        ASSERT_TRUE(PrintedLines(lines, 64, &length, c.Format, c.Value));
        std::string widened = c.Text;
        widened.insert(widened.size() - 1, "\r");
        EXPECT_EQ(std::string(lines, length), widened);
    }
}

// FormatPrintfLines beside vsnprintf into size bytes with each LF then written as CR LF: taken
// only when nothing was cut, and then the same bytes.
struct Lines {
    bool Taken;
    std::string Fast, Printf;
};

Lines BothLines(size_t size, const char* format, ...)
{
    std::vector<char> fast(2 * size + 1, '#'), printed(size + 1, '#');
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    size_t length = SIZE_MAX;
    const bool taken = FormatPrintfLines(fast.data(), size, format, args, &length);
    std::vsnprintf(printed.data(), size, format, copy);
    va_end(copy);
    va_end(args);
    std::string widened;
    for (const char* c = printed.data(); size && *c; ++c)
        widened += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    return {taken, taken ? std::string(fast.data(), length) : std::string(), widened};
}

TEST(NumberText, LinesFormWidensLineEndsOrDeclinesWhatWouldBeCut)
{
    const std::string long1022(1022, 'x'), long1023(1023, 'x'), long1021(1021, 'x');
    const Lines taken[] = {
        BothLines(1024, "\n%sTSHIP 0x%08X\n", "\t\t", 0xF0000019u),
        BothLines(1024, "%s%s %u\n", "\t", "Key", 4294967295u),
        BothLines(1024, "%sDamage %.9G\n", "\t\t\t", double(0.1f)),
        BothLines(1024, "a\nb%c%c\n%d %i %X %02X %G %lG 100%%", '\n', 'z', -2147483647 - 1, 7, 0xABCu, 5u, 1e-5, 2.5),
        BothLines(1024, "%s\n", "line\ninside"),
        BothLines(1024, ""),
        // at the edges: 1,023 bytes before widening, 1,024 after
        BothLines(1024, "%s", long1023.c_str()),
        BothLines(1024, "%s\n", long1022.c_str()),
        BothLines(1024, "%s\n", (long1021.substr(0, 1020) + "\n").c_str()),
        BothLines(8, "%d\n", 1234),
    };
    for (const Lines& l : taken) {
        EXPECT_TRUE(l.Taken) << l.Printf.size() << " bytes: " << l.Printf.substr(0, 40);
        EXPECT_EQ(l.Fast, l.Printf);
    }
    // Cut texts (too long before or after the widening), a zero character, and forms FormatPrintf
    // declines go the long way.
    const Lines declined[] = {
        BothLines(1024, "%s", (long1023 + "y").c_str()),
        BothLines(1024, "%s\n", long1023.c_str()),
        BothLines(1024, "%s\n\n", long1021.c_str()),
        BothLines(1024, "%s%G", long1021.c_str(), 0.125),
        BothLines(8, "%d\n\n", 12345),
        BothLines(1024, "a%cb", 0),
        BothLines(1024, "%5d", 3),
        BothLines(1024, "%s", nullptr),
        BothLines(0, "x"),
    };
    for (const Lines& l : declined)
        EXPECT_FALSE(l.Taken) << l.Printf.substr(0, 40);
}

}  // namespace
