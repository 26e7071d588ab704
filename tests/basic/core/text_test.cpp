// Code pages, the code-page aware text functions and the small text helpers.
#include "basic/core/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "basic/core/dates.h"
#include "basic/core/keywords.h"
#include "basic/core/memory.h"
#include "basic/core/string.h"
#include "basic/core/wave_format.h"

namespace {

class TextTest : public testing::Test {
protected:
    void TearDown() override { SetLanguageCodePage(0); }
};

TEST_F(TextTest, LanguageSelectsCodePage)
{
    SetLanguageCodePage(0);
    EXPECT_EQ(CurrentCodePage(), 1252);
    SetLanguageCodePage(2);
    EXPECT_EQ(CurrentCodePage(), 1250);
    SetLanguageCodePage(6);
    EXPECT_EQ(CurrentCodePage(), 1251);
    SetLanguageCodePage(9);  // above 8: the code page set before stays
    EXPECT_EQ(CurrentCodePage(), 1251);
    EXPECT_EQ(TextLanguage, 9);
    SetLanguageCodePage(7);
    EXPECT_EQ(CurrentCodePage(), 936);
    SetLanguageCodePage(8);
    EXPECT_EQ(CurrentCodePage(), 932);
    SetLanguageCodePage(5);
    EXPECT_EQ(CurrentCodePage(), 1252);
}

TEST_F(TextTest, LanguageZeroChangesOnlyAscii)
{
    SetLanguageCodePage(0);
    char text[] = "abc\xE9z";  // e acute in 1252
    StrUpper(text);
    EXPECT_STREQ(text, "ABC\xE9Z");
    StrLower(text);
    EXPECT_STREQ(text, "abc\xE9z");
}

TEST_F(TextTest, WesternCodePageChangesAccentedLetters)
{
    SetLanguageCodePage(1);
    char text[] = "\xE9t\xE9 \xFF";  // "ete y-diaeresis"
    StrUpper(text);
    EXPECT_STREQ(text, "\xC9T\xC9 \x9F");
    StrLower(text);
    EXPECT_STREQ(text, "\xE9t\xE9 \xFF");
    EXPECT_EQ(StrICmp("\xC9T\xC9", "\xE9t\xE9"), 0);
}

TEST_F(TextTest, CyrillicCodePage)
{
    SetLanguageCodePage(6);
    char text[] = "\xEF\xF0\xE8\xE2\xE5\xF2 \xB8";  // "privet yo" in 1251
    StrUpper(text);
    EXPECT_STREQ(text, "\xCF\xD0\xC8\xC2\xC5\xD2 \xA8");
    String s("\xCF\xD0\xC8");
    StrLowerObj(s);
    EXPECT_STREQ(s.Text(), "\xEF\xF0\xE8");
    StrUpperObj(s);
    EXPECT_STREQ(s.Text(), "\xCF\xD0\xC8");
}

TEST_F(TextTest, DoubleByteCharactersStayWhole)
{
    SetLanguageCodePage(8);  // 932: 0x95 0x5C is one character whose trail byte is a backslash
    char text[] = "a\x95\x5C"
                  "b\\c";
    EXPECT_EQ(StrChr(text, '\\'), text + 4);
    EXPECT_EQ(StrChr(text, 0x955Cu), text + 1);
    EXPECT_EQ(StrChr(text, 'x'), nullptr);
    char upper[] = "a\x82\x61z";  // 0x82 0x61: a two-byte character whose trail byte is 'a'
    StrUpper(upper);
    EXPECT_STREQ(upper, "A\x82\x61Z");
    EXPECT_EQ(StrICmp("AB\x82\x61", "ab\x82\x61"), 0);
    EXPECT_NE(StrICmp("\x82\x61", "\x82\x41"), 0);
}

TEST_F(TextTest, StrICmpOrders)
{
    EXPECT_EQ(StrICmp("Hello", "hELLO"), 0);
    EXPECT_LT(StrICmp("apple", "Banana"), 0);
    EXPECT_GT(StrICmp("b", "A"), 0);
    EXPECT_LT(StrICmp("ab", "abc"), 0);
    EXPECT_EQ(StrICmp(nullptr, ""), 0);
}

// The readers' keyword test gives StrICmp's answer for ASCII keywords in every code page: every byte
// put in place of each of a keyword's characters (its other case, letters that differ by the case
// bit only, bytes beyond ASCII, lead bytes of the double-byte pages that would take the next
// character with them) or added at its end, and words shorter or longer than the keyword.
TEST_F(TextTest, IdentEqualsAnswersAsStrICmpForAsciiKeywords)
{
    const char* keywords[] = {"END", "VarsID", "OutRot0", "a_$.9", "Z"};
    for (int language : {0, 1, 2, 6, 7, 8}) {
        SetLanguageCodePage(language);
        for (const std::string keyword : keywords) {
            std::vector<std::string> words = {"", keyword.substr(0, keyword.size() - 1), keyword + keyword};
            for (int b = 1; b < 256; ++b) {
                for (size_t at = 0; at < keyword.size(); ++at) {
                    std::string replaced = keyword;
                    replaced[at] = char(b);
                    words.push_back(replaced);
                }
                words.push_back(keyword + char(b));
            }
            for (const std::string& word : words)
                ASSERT_EQ(IdentEquals(word.c_str(), keyword.c_str()), StrICmp(word.c_str(), keyword.c_str()) == 0)
                    << "language " << language << " word " << testing::PrintToString(word) << " keyword " << keyword;
        }
    }
    EXPECT_TRUE(IdentEquals("varsid", "VarsID"));
    EXPECT_FALSE(IdentEquals("Vars", "VarsID"));
}

// Texts that StrICmp finds equal share their CaseBlindKey in every code page, so that a hash index by
// the key finds them: every pair of single bytes, two-byte texts whose first byte may be a lead byte,
// and accented letters that differ by case.
TEST_F(TextTest, CaseBlindKeyIsSharedByTextsStrICmpFindsEqual)
{
    for (int language : {0, 1, 2, 6, 7, 8}) {
        SetLanguageCodePage(language);
        for (int a = 1; a < 256; ++a)
            for (int b = 1; b < 256; ++b) {
                const std::string x(1, char(a)), y(1, char(b));
                const std::string xy = x + y, yx = y + x;
                for (const auto& [p, q] : {std::pair{x, y}, std::pair{xy, x + x}, std::pair{xy, yx}}) {
                    if (StrICmp(p.c_str(), q.c_str()) == 0) {
                        ASSERT_EQ(CaseBlindKey(p.c_str()), CaseBlindKey(q.c_str()))
                            << "language " << language << " " << testing::PrintToString(p) << " "
                            << testing::PrintToString(q);
                    }
                }
            }
    }
    SetLanguageCodePage(1);
    ASSERT_EQ(StrICmp("\xC9tat", "\xE9TAT"), 0);
    EXPECT_EQ(CaseBlindKey("\xC9tat"), CaseBlindKey("\xE9TAT"));
    EXPECT_EQ(CaseBlindKey("IdLe"), "idle");
    EXPECT_EQ(CaseBlindKey(nullptr), "");
}

TEST_F(TextTest, StripExtensionCutsAtFirstDot)
{
    char name[] = "ship.class.ini";
    StripExtension(name);
    EXPECT_STREQ(name, "ship");
    char none[] = "noext";
    StripExtension(none);
    EXPECT_STREQ(none, "noext");
}

TEST_F(TextTest, MakeIdentifierReplacesOthers)
{
    char id[32];
    EXPECT_STREQ(MakeIdentifier(id, "a-b c9Z"), "a_b_c9Z");
    char small[4];
    EXPECT_STREQ(MakeIdentifier(small, "abcdef"), "abc");
}

TEST_F(TextTest, SubStrEdges)
{
    char out[16];
    EXPECT_EQ(SubStr(out, "abcdef", 2, 3), 3);
    EXPECT_STREQ(out, "cde");
    EXPECT_EQ(SubStr(out, "abcdef", 4, 10), 2);
    EXPECT_STREQ(out, "ef");
    EXPECT_EQ(SubStr(out, "abc", 3, 1), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(SubStr(out, "abc", -1, 1), 0);
    EXPECT_EQ(SubStr(out, "abc", 0, -1), 0);
    char tiny[3];
    EXPECT_EQ(SubStr(tiny, "abcdef", 0, 6), 2);
    EXPECT_STREQ(tiny, "ab");
}

TEST_F(TextTest, StrAppendAllocAndOwnedStr)
{
    char* text = nullptr;
    StrAppendAlloc(&text, "abc");
    StrAppendAlloc(&text, "def");
    EXPECT_STREQ(text, "abcdef");
    MemFree(text);

    OwnedStr a;
    a.Copy("owned");
    EXPECT_TRUE(a.Owned);
    OwnedStr b;
    b.Move(a);
    EXPECT_TRUE(b.Owned);
    EXPECT_FALSE(a.Owned);
    EXPECT_STREQ(b.Text, "owned");
    static const char borrowed[] = "borrowed";
    OwnedStr c;
    c.Init(borrowed);
    EXPECT_FALSE(c.Owned);
    EXPECT_EQ(c.Text, borrowed);
}

TEST_F(TextTest, StrFormatSharesOneBufferAndCuts)
{
    const char* a = StrFormat("Btn%i", 3);
    EXPECT_STREQ(a, "Btn3");
    const char* b = StrFormat("%s/%i", "x", 5);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b, "x/5");
    std::string huge(5000, 'k');
    EXPECT_EQ(std::strlen(StrFormat("%s", huge.c_str())), 1023u);
}

TEST_F(TextTest, FormatDateByLanguage)
{
    char date[32];
    SetLanguageCodePage(0);
    EXPECT_STREQ(FormatDate(date, 2024, 3, 7), "07/03/2024");
    SetLanguageCodePage(2);
    EXPECT_STREQ(FormatDate(date, 2024, 3, 7), "2024.03.07.");
    char small[6];
    EXPECT_STREQ(FormatDate(small, 2024, 3, 7), "2024.");
}

TEST_F(TextTest, ParseTimecode)
{
    EXPECT_EQ(ParseTimecode("00:00:00:00", 25), 0);
    EXPECT_EQ(ParseTimecode("01:02:03:04", 25), 4 + 25 * (3600 + 120 + 3));
    EXPECT_EQ(ParseTimecode("00:00:10", 30), 300);
    EXPECT_EQ(ParseTimecode("garbage", 30), 0);
    // Two digits per field: the third digit ends the time code.
    EXPECT_EQ(ParseTimecode("123:00:00:00", 25), 25 * 12 * 3600);
    EXPECT_EQ(ParseTimecode("00:00:01:99999999999", 25), 99 + 25);
    EXPECT_EQ(ParseTimecode(nullptr, 30), 0);
}

TEST_F(TextTest, MakeWaveFormat)
{
    WaveFormat f;
    std::memset(&f, 0xAB, sizeof f);
    MakeWaveFormat(f, 2, 44100, 16);
    EXPECT_EQ(f.FormatTag, 1);
    EXPECT_EQ(f.Channels, 2);
    EXPECT_EQ(f.BlockAlign, 4);
    EXPECT_EQ(f.AvgBytesPerSec, 176400u);
    EXPECT_EQ(f.BitsPerSample, 16);
    EXPECT_EQ(f.ExtraSize, 0);
}

}  // namespace
