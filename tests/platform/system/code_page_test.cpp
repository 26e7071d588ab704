// Code pages through iconv: conversions at the OS boundary and the case tables.
#include "platform/system/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, ConvertsToAndFromUtf8)
{
    EXPECT_EQ(platform::CodePageToUtf8(1252, "caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(platform::Utf8ToCodePage(1252, "caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(platform::CodePageToUtf8(1251, "\xCF"), "\xD0\x9F");  // Cyrillic capital Pe
    EXPECT_EQ(platform::CodePageToUtf8(1250, "\x8A"), "\xC5\xA0");  // S caron
    // The second byte is 0x5C, a backslash when it stands alone, so the pair has to be read as one
    // character.
    EXPECT_EQ(platform::CodePageToUtf8(932, "\x95\x5C"), "\xE8\xA1\xA8");
    EXPECT_EQ(platform::Utf8ToCodePage(936, "\xE4\xB8\xAD"), "\xD6\xD0");
    EXPECT_EQ(platform::CodePageToUtf8(4242, "a\xE9"), "a\xC3\xA9");  // unknown: treated as 1252
}

TEST(CodePage, UnconvertibleCharactersBecomeQuestionMarks)
{
    // Three bytes of UTF-8 make one character and so one question mark. The literal is split
    // because the b would otherwise count as another digit of the hex escape.
    EXPECT_EQ(platform::Utf8ToCodePage(1252, "a\xE4\xB8\xAD"
                                             "b"),
              "a?b");
    EXPECT_EQ(platform::Utf8ToCodePage(1252, "x\xFF"
                                             "y"),
              "x?y");  // broken UTF-8
    EXPECT_EQ(platform::CodePageToUtf8(932, "a\x95"), "a?");  // cut double-byte character
}

TEST(CodePage, CaseTables)
{
    const auto& w = platform::CodePageTablesFor(1252);
    EXPECT_FALSE(w.doubleByte);
    EXPECT_EQ(w.upper[size_t('a')], 'A');
    EXPECT_EQ(w.upper[0xE9], 0xC9);
    EXPECT_EQ(w.lower[0xC9], 0xE9);
    // The distance between the cases varies: 0xE9 to 0xC9 is 0x20, but 0xFF less 0x20 would be
    // 0xDF, the sharp s.
    EXPECT_EQ(w.upper[0xFF], 0x9F);
    EXPECT_EQ(w.upper[0x9A], 0x8A);  // s caron
    EXPECT_EQ(w.upper[0xDF], 0xDF);  // sharp s has no single capital
    const auto& c = platform::CodePageTablesFor(1251);
    EXPECT_EQ(c.upper[0xE0], 0xC0);
    EXPECT_EQ(c.lower[0xA8], 0xB8);
    const auto& e = platform::CodePageTablesFor(1250);
    EXPECT_EQ(e.upper[0xB9], 0xA5);  // a ogonek
    const auto& j = platform::CodePageTablesFor(932);
    EXPECT_TRUE(j.doubleByte);
    // Lead bytes of 932 lie in two ranges, 0x81 to 0x9F and 0xE0 to 0xFC, on both sides of the
    // single-byte katakana.
    EXPECT_TRUE(j.lead[0x81]);
    EXPECT_FALSE(j.lead[0xA1]);  // half-width katakana is single-byte
    EXPECT_TRUE(j.lead[0xE0]);
    EXPECT_EQ(j.upper[0xB1], 0xB1);
    const auto& g = platform::CodePageTablesFor(936);
    EXPECT_TRUE(g.lead[0xFE]);
    EXPECT_FALSE(g.lead[0x80]);
}

TEST(CodePage, CurrentCodePage)
{
    // The setting outlasts this test, so it is put back at the end; a failed EXPECT does not
    // return early and skip that.
    int before = platform::CurrentCodePage();
    platform::SetCurrentCodePage(1251);
    EXPECT_EQ(platform::CurrentCodePage(), 1251);
    // 77 is no known page and reads back as 1252, the same fallback as 4242 in the conversions.
    platform::SetCurrentCodePage(77);
    EXPECT_EQ(platform::CurrentCodePage(), 1252);
    platform::SetCurrentCodePage(before);
}

}  // namespace
