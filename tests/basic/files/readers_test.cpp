// The typed readers: what the print operations write reads back, and mismatches are input errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basic/core/text.h"
#include "basic/files/in_file.h"
#include "files_fixture.h"

namespace {

using namespace files_test;

TEST(Readers, ReadBackWhatThePrintOperationsWrite)
{
    LooseChain chain("readers_roundtrip");
    const std::string path = (chain.Dir / "printed.ini").string();
    const float v[3] = {1.5f, -2.25f, 1e-3f};
    const float angles[3] = {0.5f, -1.0f, 0.25f};
    const float colors[16] = {1, 0.5f, 0.25f, 1, 0, 1, 0, 0.75f, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 1, 0};
    const uint8_t hex[4] = {0x00, 0xAB, 0x7F, 0xFF};
    const uint8_t flags[8] = {0, 1, 0, 1, 1, 0, 0, 1};
    const int32_t ints[4] = {5, -3, 0, 17};
    {
        OutFile w;
        ASSERT_TRUE(w.OpenWrite(path.c_str(), nullptr));
        w.Printf("Name");
        w.PrintInt(-42);
        w.PrintFloat(3.25f);
        w.PrintString("a text");
        w.PrintVec3(v, true);
        w.PrintVec3(v, false);
        w.PrintAngles(angles, true);
        w.PrintColor(colors, true);
        w.PrintColor(colors, false);
        w.PrintHex(hex, 4);
        w.NewLine();
        w.PrintIndexList(flags, 0, 8, true);
        w.PrintIntList(ints, 4, true);
        ASSERT_TRUE(w.Close());
    }
    auto f = chain.Open("printed.ini");
    ASSERT_TRUE(f);
    char buffer[TokenBufferSize];
    EXPECT_STREQ(f->ReadIdent(buffer, sizeof buffer, "Name"), "Name");
    EXPECT_EQ(f->ReadInt(), -42);
    EXPECT_EQ(f->ReadFloat(), 3.25f);
    EXPECT_STREQ(f->ReadString(buffer, sizeof buffer), "a text");
    float r[3];
    f->ReadVector(r, false, true);
    EXPECT_EQ(r[0], v[0]);
    EXPECT_EQ(r[1], v[1]);
    EXPECT_EQ(r[2], v[2]);
    f->ReadVector(r, false, false);
    EXPECT_EQ(r[1], v[1]);
    f->ReadAngles(r, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(r[i], angles[i], 1e-5);
    float c[16];
    f->ReadFloatList(c, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c[i], colors[i]);
    f->ReadFloatList(c, false);
    EXPECT_EQ(c[7], colors[7]);
    uint8_t bytes[3] = {};
    EXPECT_EQ(f->ReadHex(bytes, 3), 3u);  // the fourth byte is read and dropped, not counted
    EXPECT_EQ(bytes[1], 0xAB);
    EXPECT_EQ(bytes[2], 0x7F);
    uint8_t got[8] = {};
    f->ReadId(got, 0, 8);
    EXPECT_EQ(0, std::memcmp(got, flags, 8));
    int32_t values[6];
    int32_t count = 0;
    f->ReadValues(values, count, 6, -10, 20);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(values[3], 17);
    EXPECT_STREQ(f->ReadIdent(buffer, sizeof buffer, nullptr, true), "");
    EXPECT_TRUE(f->AtEnd());
}

TEST(Readers, OptionalTokensColoursKeysAndLocalizedTexts)
{
    LooseChain chain("readers_misc");
    DefaultColors[78][0] = 0.5f;
    DefaultColors[78][3] = 1.0f;
    auto f = chain.OpenText("m.ini", "; x\r\n #78 0.1 0.2 0.3 0.4 ^~F12 10 <1, 2>\r\n"
                                     "{ 0 \"first\" 2 \"second\" $$data \"a\" \"b\" 3 } \"plain\" 7 <3, 4, 5>");
    char buffer[TokenBufferSize];
    EXPECT_FALSE(f->ReadToken(",", true));
    EXPECT_TRUE(f->ReadToken(";", true));
    EXPECT_STREQ(f->ReadIdent(buffer, sizeof buffer), "x") << "a refused optional token is put back";
    EXPECT_EQ(f->Line, 1);
    float color[4];
    f->ReadColor(color);
    EXPECT_EQ(color[0], 0.5f);
    EXPECT_EQ(color[3], 1.0f);
    f->ReadColor(color);
    EXPECT_EQ(color[2], 0.3f);
    EXPECT_EQ(f->ReadKey(), 0x30000 + 123);
    EXPECT_NEAR(f->ReadAngle(), 10 * 0.017453293f, 1e-7);
    float xy[2];
    f->ReadVec2(xy, true);
    EXPECT_EQ(xy[1], 2.0f);

    const int32_t language = TextLanguage;
    TextLanguage = 2;
    EXPECT_STREQ(f->ReadLocalized(buffer, sizeof buffer), "second");
    EXPECT_STREQ(f->ReadLocalized(buffer, sizeof buffer), "plain");
    TextLanguage = 1;
    auto g = chain.OpenText("l.ini", "{ 0 \"first\" 2 \"second\" }");
    EXPECT_STREQ(g->ReadLocalized(buffer, sizeof buffer), "first");
    TextLanguage = language;

    float v[3];
    f->ReadVector(v, true, true);  // a single number stands for all three
    EXPECT_EQ(v[2], 7.0f);
    f->ReadVector(v, false, true);
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(f->ReadString(buffer, sizeof buffer, true), nullptr);
    EXPECT_EQ(f->ReadInt(true), 0);
}

// Integer tokens read as strtoll reads their text, clamped to int32: signs alone, signs inside the
// token, leading zeros, values at and beyond the int32 and int64 limits, hexadecimal tokens.
TEST(Readers, IntegerTokensReadAsStrtollClampedToInt32)
{
    const char* texts[] = {"0",
                           "-0",
                           "+7",
                           "-",
                           "+",
                           "12-3",
                           "4+5",
                           "+-5",
                           "-+5",
                           "--5",
                           "007",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "99999999999999999999999",
                           "-99999999999999999999999",
                           "9223372036854775807",
                           "-9223372036854775808",
                           "0x7FFFFFFF",
                           "0xFFFFFFFF",
                           "0x1FFFFFFFF"};
    std::string file;
    for (const char* t : texts)
        file += std::string(t) + " ";
    LooseChain chain("readers_ints");
    auto f = chain.OpenText("i.ini", file);
    for (const char* t : texts) {
        long long expected = std::strtoll(t, nullptr, 10);
        if (std::strncmp(t, "0x", 2) == 0)
            expected = int32_t(uint32_t(std::min(std::strtoull(t + 2, nullptr, 16), 0xFFFFFFFFull)));
        expected = std::clamp<long long>(expected, INT32_MIN, INT32_MAX);
        EXPECT_EQ(f->ReadInt(), expected) << t;
    }
}

// ReadInt, ReadFloat and ReadDouble read a plain number straight from the file's text: values (bit
// for bit, the sign of a zero too), positions, lines and the token an error names are those of the
// same file read token by token through ScanToken. Whole numbers of up to seven digits, the commonest
// in the files, and hexadecimal numbers take their own short ways.
TEST(Readers, NumbersReadAsTheirScannedTokens)
{
    const std::string text = "1.5 -0 +1.5 .5 -.5e-3 1e5 5e 1e+ 1. 00012 3.4028235e38 1.17549435e-38 1e-46\r\n"
                             "0.100000001 16777217 -7 12-3 + - 0x10 #7 1.5#INF 2 // note\r\n"
                             "/* block\r\n */ 9.75 \"s\" 4 " +
                             std::string(1100, '3') + " 0." + std::string(1100, '0') + "1 8\r\n" +
                             "0 -00 1234567 -1234567 9999999 12345678 -12345678 0000001 -0000001 00000001 7-\r\n"
                             "0.1 105.00000026077032 -1753.08289 1e-400 4.9e-324 2.2250738585072011e-308\r\n"
                             "0xF0000479 0xffffffff 0x100000000 0xaBcD12 0x 0xZZ 0x1FFFFFFFF 0x0\r\n"
                             // Eight digits at a time and past them: runs of 7 to 20 digits, leading
                             // zeros beyond 19 digits, 19 and 20 significant digits, exponents.
                             "1234567 12345678 123456789 1234567890123456 12345678901234567890 -0.441030383 "
                             "0.000454476947 00000000000000000000012 0.0000000000000000000000001234567 "
                             "1234567890123456789 9999999999999999999 18446744073709551616 -1.39999998e+2 "
                             "12345678.9e-3 .123456789E4 9007199254740993 9007199254740992e-22 1e22 1e23 "
                             "1234567890123456789e-22 1e-22 1e-23 1.17549421e-38 3.40282356e38 "
                             // Halfway between two floats, and a digit off it either way.
                             "16777217 16777219 1.00000005960464477539 1.0000000596046448 1.0000000596046447\r"
                             "1.00000011920928955078125 8388608.5 8388609.5 -8388607.5 0.5 2.5 0 -0. -.0e5 0x";
    LooseChain chain("readers_numbers");
    auto fast = chain.OpenText("n.ini", text);
    auto floats = chain.OpenText("n.ini", text);
    auto doubles = chain.OpenText("n.ini", text);
    auto scanned = chain.OpenText("n.ini", text);
    auto bits = [](auto value) {
        uint64_t b = 0;
        std::memcpy(&b, &value, sizeof value);
        return b;
    };
    char token[TokenBufferSize];
    for (int i = 0;; ++i) {
        SCOPED_TRACE(i);
        const int32_t kind = scanned->ScanToken(token, sizeof token);
        if (kind == TokenEnd)
            break;
        if (kind == TokenInt) {
            EXPECT_EQ(fast->ReadInt(),
                      int32_t(std::clamp<long long>(std::strtoll(token, nullptr, 10), INT32_MIN, INT32_MAX)))
                << token;
        } else if (kind == TokenFloat) {
            EXPECT_EQ(bits(fast->ReadFloat()), bits(std::strtof(token, nullptr))) << token;
        } else {
            fast->ScanToken(token, sizeof token);  // not a number: stepped over alike
        }
        // Numbers beyond the range are input errors (below): stepped over here.
        const bool number = kind == TokenInt || kind == TokenFloat;
        if (number && std::isfinite(std::strtof(token, nullptr)))
            EXPECT_EQ(bits(floats->ReadFloat()), bits(std::strtof(token, nullptr))) << token;
        else
            floats->ScanToken(token, sizeof token);
        if (number && std::isfinite(std::strtod(token, nullptr)))
            EXPECT_EQ(bits(doubles->ReadDouble()), bits(std::strtod(token, nullptr))) << token;
        else
            doubles->ScanToken(token, sizeof token);
        for (const InFile* f : {fast.get(), floats.get(), doubles.get()}) {
            EXPECT_EQ(f->Pos, scanned->Pos);
            EXPECT_EQ(f->TokenStart, scanned->TokenStart);
            EXPECT_EQ(f->Line, scanned->Line);
        }
    }
    EXPECT_EQ(fast->Line, 9);
    // An error after a number names that number's line and text.
    const std::string error = InputErrorOf(chain, "e.ini", "1\r\n2\r\n  3e39 4", [](InFile& f) {
        f.ReadFloat();
        f.ReadFloat();
        f.ReadFloat();
    });
    EXPECT_NE(error.find("Line: 3"), std::string::npos) << error;
    EXPECT_NE(error.find(">>>3e39<<<"), std::string::npos) << error;
    EXPECT_NE(error.find("Number out of range"), std::string::npos) << error;
    const std::string notInt = InputErrorOf(chain, "i.ini", "7 2.5", [](InFile& f) {
        f.ReadInt();
        f.ReadInt();
    });
    EXPECT_NE(notInt.find(">>>2.5<<<"), std::string::npos) << notInt;
    EXPECT_NE(notInt.find("Not an integer"), std::string::npos) << notInt;
}

// The shapes of the numbers a battle's section holds, many of them: every float printed with nine
// significant digits and doubles with seventeen (as the save prints them), and decimal texts of random
// lengths and exponents, read bit for bit as strtof and strtod read them.
TEST(Readers, PrintedAndRandomNumbersReadAsStrtofAndStrtod)
{
    std::mt19937_64 random(20261214);
    std::string text;
    std::vector<std::string> numbers;
    char printed[64];
    for (int i = 0; i < 20000; ++i) {
        const uint64_t r = random();
        switch (i % 4) {
        case 0: {
            // Any finite float.
            uint32_t bits = uint32_t(r);
            float f = 0.0f;
            std::memcpy(&f, &bits, sizeof f);
            if (!std::isfinite(f))
                f = float(r >> 40);
            std::snprintf(printed, sizeof printed, "%.9G", double(f));
            break;
        }
        case 1: {
            double d = 0.0;
            std::memcpy(&d, &r, sizeof d);
            if (!std::isfinite(d) || std::fabs(d) > 1e300 || std::fabs(d) < 1e-300)
                d = double(r >> 11) * 1e-9;
            std::snprintf(printed, sizeof printed, "%.17G", d);
            break;
        }
        default: {
            // Up to 20 digits with a point somewhere and an exponent now and then.
            char digits[32];
            size_t n = 0;
            const size_t count = 1 + size_t(r % 20), point = size_t(random() % (count + 1));
            for (size_t k = 0; k <= count; ++k) {
                if (k == point)
                    digits[n++] = '.';
                if (k < count)
                    digits[n++] = char('0' + random() % 10);
            }
            digits[n] = 0;
            const char* sign = (r & (1u << 31)) ? "-" : "";
            if (r & (1u << 30))
                std::snprintf(printed, sizeof printed, "%s%se%d", sign, digits, int(random() % 60) - 30);
            else
                std::snprintf(printed, sizeof printed, "%s%s", sign, digits);
            break;
        }
        }
        numbers.push_back(printed);
        text += printed;
        text += i % 7 ? " " : "\r\n\t";
    }
    LooseChain chain("readers_random");
    auto floats = chain.OpenText("f.ini", text);
    auto doubles = chain.OpenText("d.ini", text);
    auto bits = [](auto value) {
        uint64_t b = 0;
        std::memcpy(&b, &value, sizeof value);
        return b;
    };
    for (const std::string& n : numbers) {
        const float f = std::strtof(n.c_str(), nullptr);
        if (std::isfinite(f))
            ASSERT_EQ(bits(floats->ReadFloat()), bits(f)) << n;
        else
            floats->ReadDouble();
        ASSERT_EQ(bits(doubles->ReadDouble()), bits(std::strtod(n.c_str(), nullptr))) << n;
    }
    EXPECT_EQ(floats->Line, doubles->Line);
    char rest[8];
    EXPECT_STREQ(floats->ReadIdent(rest, sizeof rest, nullptr, true), "") << "every number read";
}

// The typed readers' short ways take the white space, words and numbers of the files at once (a
// space, a line end and its tabs, sixteen characters of a word, a run of digits): over texts that end
// or break those runs anywhere, every token reads as the tokenizer scans it (its value or text, cut
// to the buffer, its position and line), to the last byte of the data.
TEST(Readers, RunsOfWhiteSpaceWordsAndDigitsReadAsTheirScannedTokens)
{
    const std::string word15(15, 'w'), word16 = "A" + std::string(15, 'b'), word17 = std::string(16, 'c') + "9";
    const std::string texts[] = {
        "Key 1 2.5 -3\r\n\t\tNext 0.0821812227 -1753.08289\r\n\t\t\tEND",
        // Line ends of every kind before and after tabs, spaces and comments.
        "a\r\n\t\t 1\r\n\t\r\n\t2 \t 3\r\n\t// c\r\n\t4\r\n\t/* d\r\n */5\rb\n\tc\r\r\n\t6\n\r\t7",
        // Words of 15 to 17 characters and longer, broken by other characters, and at the very end.
        word15 + " " + word16 + " " + word17 + " " + word16 + word16 + " x$._9;y " + word16 + ";" + word17 + "." +
            word15 + "\r\n" + word16,
        word15,
        word17,
        "z",
        // Runs of digits of every length up to twenty, around points, at the very end.
        "0 7 12 123 1234 12345 123456 1234567 12345678 123456789 1234567890 12345678901234567 "
        "1234567890123456789 12345678901234567890 0.5 10.25 -0.0 .5 -.25 00000000001 1.00000000001 "
        "123456789.123456789 4.1234567 99999999.99999999 -8 5",
        "12345678",
        "-0.000454476947",
        // Numbers that go on past their digits: exponents, signs, points, "#INF", "x".
        "5x 0x1F 1.5#INF 2#3 7e 1e5 1e+ 3- 4+5 1.2.3 - . -. 12345678e2 0.5e-3 0x",
        // Other characters next to words and numbers; a text of white space alone; words in an include.
        "<1,2> [3] {4} (5) abc(6)",
        " \t\r\n",
        "Before #include \"inc.ini\" After /* c */ Last",
    };
    LooseChain chain("readers_runs");
    chain.Write("inc.ini", "Inner1 // c\r\n\tInner2 7");
    auto bits = [](float value) {
        uint32_t b = 0;
        std::memcpy(&b, &value, sizeof b);
        return b;
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        for (const size_t capacity : {size_t(8), size_t(16), size_t(TokenBufferSize)}) {
            SCOPED_TRACE(capacity);
            auto fast = chain.OpenText("r.ini", text);
            auto scanned = chain.OpenText("r.ini", text);
            // Words read where they lie (never cut below a token buffer), numbers as above.
            auto inPlace = chain.OpenText("r.ini", text);
            // Numbers read as items of a line of floats and as doubles.
            auto items = chain.OpenText("r.ini", text);
            auto doubles = chain.OpenText("r.ini", text);
            char word[TokenBufferSize], token[TokenBufferSize];
            for (int i = 0;; ++i) {
                SCOPED_TRACE(i);
                const int32_t kind = scanned->ScanToken(token, sizeof token);
                if (kind == TokenEnd) {
                    EXPECT_STREQ(fast->ReadIdent(word, capacity, nullptr, true), "");
                    EXPECT_EQ(inPlace->ReadIdentInPlace(true), "");
                    break;
                }
                if (kind == TokenIdent) {
                    EXPECT_EQ(fast->ReadIdent(word, capacity), std::string(token).substr(0, capacity - 1));
                    EXPECT_EQ(inPlace->ReadIdentInPlace(), std::string(token));
                }
                for (InFile* f : {fast.get(), inPlace.get()}) {
                    if (kind == TokenInt) {
                        EXPECT_EQ(f->ReadInt(), int32_t(std::clamp<long long>(std::strtoll(token, nullptr, 10),
                                                                              INT32_MIN, INT32_MAX)));
                    } else if (kind == TokenFloat) {
                        EXPECT_EQ(bits(f->ReadFloat()), bits(std::strtof(token, nullptr)));
                    } else if (kind != TokenIdent) {
                        f->ScanToken(word, capacity);
                    }
                }
                if ((kind == TokenInt || kind == TokenFloat) && std::isfinite(std::strtof(token, nullptr))) {
                    float item = 0.0f;
                    items->ReadFloats(&item, 1);
                    EXPECT_EQ(bits(item), bits(std::strtof(token, nullptr)));
                    const double value = doubles->ReadDouble(), expected = std::strtod(token, nullptr);
                    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0);
                } else {
                    for (InFile* f : {items.get(), doubles.get()})
                        f->ScanToken(word, capacity);
                }
                for (const InFile* f : {fast.get(), inPlace.get(), items.get(), doubles.get()}) {
                    ASSERT_EQ(f->Innermost()->Pos, scanned->Innermost()->Pos);
                    EXPECT_EQ(f->Innermost()->TokenStart, scanned->Innermost()->TokenStart);
                    EXPECT_EQ(f->Innermost()->Line, scanned->Innermost()->Line);
                }
            }
        }
    }
}

// Floats read from a double near them (the digits times the reciprocal of a power of ten) must not
// round the other way than strtof where the number lies at or next to a point halfway between two
// floats: such points and their neighbours a unit of the last printed digit away, printed with 9 to
// 19 significant digits, read as strtof reads them.
TEST(Readers, NumbersAtAndNextToHalfwayPointsReadAsStrtof)
{
    std::mt19937 random(60);
    std::string text;
    std::vector<std::string> numbers;
    char printed[64];
    for (int i = 0; i < 6000; ++i) {
        // A float of a few orders of magnitude on both sides of 1 (the values the saves hold), and the
        // point halfway to the next float, which a double holds exactly.
        const float f = std::ldexp(float(random() % (1u << 24)) + float(1u << 24), int(random() % 40) - 40);
        const double halfway = (double(f) + double(std::nextafter(f, 2.0f * f + 1.0f))) / 2.0;
        const int digits = 9 + int(random() % 11);
        std::snprintf(printed, sizeof printed, "%.*e", digits - 1, halfway);
        // As the files print numbers: without an exponent, the digits after a point.
        const double value = std::strtod(printed, nullptr);
        const int scale = digits - 1 - int(std::floor(std::log10(value)));
        if (scale < 0 || scale > 22)
            continue;
        for (const double nudge : {0.0, 1.0, -1.0}) {
            std::snprintf(printed, sizeof printed, "%.*f", scale, value + nudge * std::pow(10.0, -scale));
            numbers.push_back(printed);
            text += printed;
            text += ' ';
        }
    }
    ASSERT_GT(numbers.size(), 3000u);
    LooseChain chain("readers_halfway");
    auto f = chain.OpenText("h.ini", text);
    auto bits = [](float value) {
        uint32_t b = 0;
        std::memcpy(&b, &value, sizeof b);
        return b;
    };
    for (const std::string& n : numbers)
        ASSERT_EQ(bits(f->ReadFloat()), bits(std::strtof(n.c_str(), nullptr))) << n;
}

// Identifiers and the items of number lists are read straight from the file's text: texts (cut to the
// buffer), positions, lines and the token an error names are those of the same file read token by
// token, over every kind of white space, comments and line end.
TEST(Readers, IdentifiersAndListItemsReadAsTheirScannedTokens)
{
    const std::string text = "Alpha\t_b$.9 z\r\nLongName" + std::string(40, 'x') +
                             " // note\r\n"
                             "/* block\r\n\r */ Mixed_Case\rLone\n\nafter tail\r\n"
                             "ids 1 2 0x3 // between\r\n 4 ; values -1 +2 0x7FFF 0000000000000000000000012 007 ;";
    LooseChain chain("readers_idents");
    auto fast = chain.OpenText("t.ini", text);
    auto scanned = chain.OpenText("t.ini", text);
    auto same = [&](const char* what) {
        EXPECT_EQ(fast->Pos, scanned->Pos) << what;
        EXPECT_EQ(fast->TokenStart, scanned->TokenStart) << what;
        EXPECT_EQ(fast->Line, scanned->Line) << what;
    };
    char small[12], token[TokenBufferSize];
    for (const char* expected : {"Alpha", "_b$.9", "z", "LongNamexxx", "Mixed_Case", "Lone", "after"}) {
        EXPECT_STREQ(fast->ReadIdent(small, sizeof small), expected);
        ASSERT_EQ(scanned->ScanToken(small, sizeof small), TokenIdent);
        EXPECT_STREQ(small, expected);
        same(expected);
    }
    // A character that begins no token stops the reader as it stops the scanner.
    const std::string stopped = InputErrorOf(chain, "v.ini", "a\v b", [](InFile& f) {
        char word[16];
        f.ReadIdent(word, sizeof word);
        f.ReadIdent(word, sizeof word);
    });
    EXPECT_NE(stopped.find("Not an identifier"), std::string::npos) << stopped;
    EXPECT_STREQ(fast->ReadIdent(token, sizeof token), "tail");
    EXPECT_STREQ(fast->ReadIdent(token, sizeof token), "ids");
    scanned->ReadIdent(token, sizeof token);
    scanned->ReadIdent(token, sizeof token);
    uint8_t flags[8] = {};
    fast->ReadId(flags, 0, 8);
    const uint8_t expectedFlags[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(flags, expectedFlags, sizeof flags));
    for (int item = 0; item < 5; ++item)  // 1 2 0x3 4 ;
        scanned->ScanToken(token, sizeof token);
    same("ids");
    EXPECT_STREQ(fast->ReadIdent(token, sizeof token), "values");
    int32_t values[5] = {};
    int32_t count = 0;
    fast->ReadValues(values, count, 5, INT32_MIN, INT32_MAX);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 0x7FFF);
    EXPECT_EQ(values[3], 12);
    EXPECT_EQ(values[4], 7);
    EXPECT_TRUE(fast->AtEnd());
    // A float ends a list as any other token that is no whole number: the error names it.
    const std::string error = InputErrorOf(chain, "l.ini", "1\r\n2.5 ;", [](InFile& f) {
        int32_t v[4];
        int32_t n = 0;
        f.ReadValues(v, n, 4, 0, 9);
    });
    EXPECT_NE(error.find("Line: 2"), std::string::npos) << error;
    EXPECT_NE(error.find(">>>2.5<<<"), std::string::npos) << error;
}

// A hexadecimal block's items are read as strtoul reads their first two characters: two digits in
// either case, one digit, signs, a "0x", characters that are no digits, longer words.
TEST(Readers, HexBlockItemsReadAsStrtoulReadsTheirFirstTwoCharacters)
{
    const char* items[] = {"00", "AB", "ff",  "7F", "7",  "-F", "+F", "0x",
                           "G1", "1G", "ABC", "x",  "/1", ":1", "`a", "@A"};
    std::string text = "{";
    for (const char* item : items)
        text += std::string(" ") + item;
    text += " } 5";
    LooseChain chain("readers_hex");
    auto f = chain.OpenText("h.ini", text);
    uint8_t bytes[std::size(items)] = {};
    ASSERT_EQ(f->ReadHex(bytes, uint32_t(std::size(items))), std::size(items));
    for (size_t i = 0; i < std::size(items); ++i) {
        const char digits[3] = {items[i][0], items[i][1], 0};
        EXPECT_EQ(bytes[i], uint8_t(std::strtoul(digits, nullptr, 16))) << items[i];
    }
    EXPECT_EQ(f->ReadInt(), 5);
    // Items over line ends and tabs; a block that the end of the file cuts short is refused, naming
    // the line its "{" stands on.
    auto g = chain.OpenText("g.ini", "{\r\n\t0A\t1b\r\n\tFE\r\n} 6\r\n{ 7C");
    uint8_t more[4] = {};
    ASSERT_EQ(g->ReadHex(more, 4), 3u);
    EXPECT_EQ(more[0], 0x0A);
    EXPECT_EQ(more[1], 0x1B);
    EXPECT_EQ(more[2], 0xFE);
    EXPECT_EQ(g->Line, 4);
    EXPECT_EQ(g->ReadInt(), 6);
    const std::string cut = InputErrorOf(chain, "cut.ini", "{\r\n 7C 7D", [](InFile& f) {
        uint8_t bytes[4];
        f.ReadHex(bytes, 4);
    });
    EXPECT_NE(cut.find("Unexpected end of file: the block begun at line 1 has no }"), std::string::npos) << cut;
}

TEST(Readers, ReadUntilCopiesRawTextUpToTheTerminatorWord)
{
    LooseChain chain("readers_until");
    auto f = chain.OpenText("u.ini", "line one // dropped\r\n  second /* gone\r\n */ xEND END after");
    char buffer[256];
    EXPECT_STREQ(f->ReadUntil(buffer, sizeof buffer, "END"), "line one \n  second  xEND ");
    EXPECT_EQ(f->Line, 3);
    EXPECT_STREQ(f->ReadIdent(buffer, sizeof buffer), "after");
    // Cut to the buffer, position still after the terminator.
    auto g = chain.OpenText("v.ini", std::string(500, 'w') + " STOP tail");
    char small[10];
    EXPECT_STREQ(g->ReadUntil(small, sizeof small, "STOP"), "wwwwwwwww");
    EXPECT_STREQ(g->ReadIdent(buffer, sizeof buffer), "tail");
}

using Reader = void (*)(InFile&);

TEST(Readers, MismatchesAreInputErrors)
{
    LooseChain chain("readers_errors");
    static char buffer[TokenBufferSize];
    struct Case {
        const char* text;
        Reader read;
        const char* description;
    } cases[] = {
        {"12", [](InFile& f) { f.ReadIdent(buffer, sizeof buffer); }, "Not an identifier"},
        {"abc", [](InFile& f) { f.ReadIdent(buffer, sizeof buffer, "abd"); }, "Not the expected identifier"},
        {"", [](InFile& f) { f.ReadIdent(buffer, sizeof buffer); }, "Unexpected end of file"},
        {"", [](InFile& f) { f.ReadIdent(buffer, sizeof buffer, "x", true); }, "Unexpected end of file"},
        {"1.5", [](InFile& f) { f.ReadInt(); }, "Not an integer"},
        {"1e5", [](InFile& f) { f.ReadInt(); }, "Not an integer"},  // an exponent makes a float
        {"\"s\"", [](InFile& f) { f.ReadFloat(); }, "Not a float"},
        {"1..2", [](InFile& f) { f.ReadFloat(); }, "Not a float"},
        {"1e999", [](InFile& f) { f.ReadFloat(); }, "Number out of range"},
        {"1e309", [](InFile& f) { f.ReadDouble(); }, "Number out of range"},
        {"x", [](InFile& f) { f.ReadDouble(); }, "Not a float"},
        {"", [](InFile& f) { f.ReadDouble(); }, "Not a float"},
        {"0x", [](InFile& f) { f.ReadInt(); }, "Not an integer"},
        {"-4e38", [](InFile& f) { f.ReadAngle(); }, "Number out of range"},
        {"x", [](InFile& f) { f.ReadToken(";"); }, "Not the expected symbol"},
        {"", [](InFile& f) { f.ReadToken(";"); }, "Unexpected end of file"},
        {"x", [](InFile& f) { f.ReadString(buffer, sizeof buffer); }, "Not a string"},
        {"\"unterminated", [](InFile& f) { f.ReadString(buffer, sizeof buffer); },
         "Unexpected end of file: the string begun at line 1 is not closed"},
        {"5",
         [](InFile& f) {
             float v[3];
             f.ReadVector(v, false, true);
         },
         "Not a vector"},
        {"x",
         [](InFile& f) {
             float v[3];
             f.ReadVector(v, true, true);
         },
         "Not a vector"},
        {"<1 2, 3>",
         [](InFile& f) {
             float v[3];
             f.ReadVector(v, false, true);
         },
         "Not the expected symbol"},
        {"#100",
         [](InFile& f) {
             float c[4];
             f.ReadColor(c);
         },
         "Invalid color index"},
        {"#99999999999999999999",
         [](InFile& f) {
             float c[4];
             f.ReadColor(c);
         },
         "Invalid color index"},
        {"1 8 ;",
         [](InFile& f) {
             uint8_t flags[8];
             f.ReadId(flags, 0, 8);
         },
         "Id out of range"},
        {"1 2 x",
         [](InFile& f) {
             uint8_t flags[8];
             f.ReadId(flags, 0, 8);
         },
         "\n\n1 2 >>>x<<<"},
        {"1 2.5 x 4",
         [](InFile& f) {
             float v[4];
             f.ReadFloats(v, 4);
         },
         "\n\n1 2.5 >>>x<<<"},
        {"1 2 1e39",
         [](InFile& f) {
             float v[3];
             f.ReadFloats(v, 3);
         },
         "2 >>>1e39<<<"},
        {"1 2 3 ;",
         [](InFile& f) {
             int32_t v[2];
             int32_t n = 0;
             f.ReadValues(v, n, 2, 0, 9);
         },
         "Too many values"},
        {"1 -1 ;",
         [](InFile& f) {
             int32_t v[4];
             int32_t n = 0;
             f.ReadValues(v, n, 4, 0, 9);
         },
         "Value out of range"},
        {"{ 0 \"a\" x }", [](InFile& f) { f.ReadLocalized(buffer, sizeof buffer); }, "Bad localized text"},
        {"{ 0 \"a\"", [](InFile& f) { f.ReadLocalized(buffer, sizeof buffer); },
         "Unexpected end of file: the block begun at line 1 has no }"},
        {"7", [](InFile& f) { f.ReadLocalized(buffer, sizeof buffer); }, "Bad localized text"},
        {"no end here", [](InFile& f) { f.ReadUntil(buffer, sizeof buffer, "END"); },
         "'END' terminator not found for the text begun at line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = InputErrorOf(chain, "r.ini", c.text, c.read);
        EXPECT_EQ(text.rfind("File: r.ini\nLine: 1\n\n", 0), 0u) << text;
        EXPECT_NE(text.find(c.description), std::string::npos) << text;
    }
}

// A file that ends inside a block (InBlock) or a string was cut short: every reader refuses the end
// there, also one that takes the end at the file's own level, with an input error at the file's last
// line that names the line the innermost open block (or the string) began on. At the file's own level
// the end stays an end.
TEST(Readers, TheEndInsideABlockOrAStringIsAnInputErrorNamingWhereItBegan)
{
    LooseChain chain("readers_cut_blocks");
    chain.Write("part.inc", "\r\nRULE\r\n  Name x\r\n");
    static char word[TokenBufferSize];
    // Reads words, opening a block at every "RULE" and closing one at every "END", until the end is met
    // where the readers take it.
    static auto readBlocks = [](InFile& f, auto&& atWord) {
        std::vector<std::unique_ptr<InBlock>> open;
        for (;;) {
            atWord(f);
            if (!word[0])
                return;
            if (std::strcmp(word, "RULE") == 0)
                open.push_back(std::make_unique<InBlock>(f));
            else if (std::strcmp(word, "END") == 0 && !open.empty())
                open.pop_back();
        }
    };
    struct Case {
        const char* what;
        const char* text;
        void (*read)(InFile&);
        const char* report;  // the end of the report: the line, then the description; "" for none
    } cases[] = {
        {"words at the file's own level", "RULE x END\r\ny\r\n",
         [](InFile& f) { readBlocks(f, [](InFile& in) { in.ReadIdent(word, sizeof word, nullptr, true); }); }, ""},
        {"a block without its END", "a\r\nRULE x\r\n  y\r\n",
         [](InFile& f) { readBlocks(f, [](InFile& in) { in.ReadIdent(word, sizeof word, nullptr, true); }); },
         "Line: 4\n\n>>><<<\n\nDescription: Unexpected end of file: the block begun at line 2 has no END"},
        {"the innermost of nested blocks", "RULE\r\n RULE END\r\n RULE\r\n  z\r\n",
         [](InFile& f) { readBlocks(f, [](InFile& in) { in.ReadIdent(word, sizeof word, nullptr, true); }); },
         "the block begun at line 3 has no END"},
        {"a value cut off inside a block", "RULE\r\n  Radius",
         [](InFile& f) {
             readBlocks(f, [](InFile& in) {
                 in.ReadIdent(word, sizeof word, nullptr, true);
                 if (std::strcmp(word, "Radius") == 0)
                     in.ReadFloat(true);
             });
         },
         "Description: Unexpected end of file: the block begun at line 1 has no END"},
        {"a token scan that meets the end inside a block", "RULE x",
         [](InFile& f) {
             readBlocks(f, [](InFile& in) {
                 if (in.ScanToken(word, sizeof word) == TokenEnd) {
                     in.AcceptEnd();
                     word[0] = 0;
                 }
             });
         },
         "the block begun at line 1 has no END"},
        {"a block begun in an include", "#include \"part.inc\"\r\nmore\r\n",
         [](InFile& f) { readBlocks(f, [](InFile& in) { in.ReadIdent(word, sizeof word, nullptr, true); }); },
         "the block begun at line 2 of part.inc has no END"},
        {"a string the end cuts", "RULE x END\r\nName \"first line\r\nsecond line",
         [](InFile& f) { readBlocks(f, [](InFile& in) { in.ScanToken(word, sizeof word); }); },
         "Description: Unexpected end of file: the string begun at line 2 is not closed"},
        {"a one-line string the end cuts", "Name 'cut",
         [](InFile& f) {
             f.ScanToken(word, sizeof word);
             f.ScanToken(word, sizeof word);
         },
         "the string begun at line 1 is not closed"},
        {"a raw word's string the end cuts", "Event \"Hea",
         [](InFile& f) {
             f.ScanToken(word, sizeof word, true);
             f.ScanToken(word, sizeof word, true);
         },
         "the string begun at line 1 is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = InputErrorOf(chain, "cut.ini", c.text, c.read);
        if (!c.report[0]) {
            EXPECT_EQ(report, "(no input error)");
            continue;
        }
        EXPECT_EQ(report.rfind("File: cut.ini\nLine: ", 0), 0u) << report;
        EXPECT_NE(report.find(c.report), std::string::npos) << report;
    }
}

}  // namespace
