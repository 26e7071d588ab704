// The keyword lookup of the file readers: a word finds its keyword exactly when IdentEquals finds them
// equal, whatever the case of its ASCII letters.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "basic/core/keywords.h"

namespace {

// Keywords that share beginnings and endings, differ by one character or only by case elsewhere.
constexpr const char* Words[] = {"Detected",      "LastDetected", "DetectedTime", "LongRangeDir",
                                 "LongRangeDir1", "ORDER_RULES",  "Order",        "a",
                                 "$x.y",          "END_"};
constexpr KeywordTable Table(Words);

TEST(Keywords, AWordFindsTheKeywordIdentEqualsMatches)
{
    static_assert(Table.Of("LongRangeDir1") == 4, "positions are known when compiling");
    struct Case {
        std::string Word;
        int Position;
    } cases[] = {
        {"Detected", 0},
        {"DETECTED", 0},
        {"lastdetected", 1},
        {"DetectedTIME", 2},
        {"LongRangeDir", 3},
        {"longrangedir1", 4},
        {"order_rules", 5},
        {"ORDER", 6},
        {"A", 7},
        {"$X.Y", 8},
        {"end_", 9},
        {"Detecte", -1},
        {"Detectedd", -1},
        {"LongRangeDir2", -1},
        {"ORDER RULES", -1},
        {"", -1},
        {"END", -1},
        {"\xC4", -1},
        {"\xE4nd_", -1},
        {"Detected ", -1},
        {"ORDER_RULES\x7F", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(Table.Find(c.Word.c_str()), c.Position);
        // The same answer as trying every keyword in turn.
        int position = -1;
        for (int i = 0; i < int(std::size(Words)); ++i)
            if (IdentEquals(c.Word.c_str(), Words[i]))
                position = i;
        EXPECT_EQ(position, c.Position);
    }
    // '@' and '[' lie beside the letters: a case fold of them would find "@" for "`" and so on.
    constexpr const char* Signs[] = {"@", "[", "_x"};
    constexpr KeywordTable SignTable(Signs);
    EXPECT_EQ(SignTable.Find("@"), 0);
    EXPECT_EQ(SignTable.Find("`"), -1);
    EXPECT_EQ(SignTable.Find("{"), -1);
    EXPECT_EQ(SignTable.Find("\x7Fx"), -1);
}

// A word is hashed by its length and its first and last bytes only: keywords that differ only between
// those, or only in length, are told apart by the comparison; a word given by its length is read only
// that far.
TEST(Keywords, KeywordsAlikeAtBothEndsAndWordsGivenByLength)
{
    constexpr const char* Alike[] = {"Targeted",
                                     "TargetedBy",
                                     "TargetedTime",
                                     "Abcdefgh1Ijklmnop",
                                     "Abcdefgh2Ijklmnop",
                                     "Abcdefgh12Ijklmnop",
                                     "ActivateEventsEnabled",
                                     "AB",
                                     "AxB",
                                     "AyB",
                                     "Abcd",
                                     "Abxcd"};
    constexpr KeywordTable Table(Alike);
    struct Case {
        std::string Word;
        int Position;
    } cases[] = {
        {"Targeted", 0},
        {"targetedby", 1},
        {"TargetedTime", 2},
        {"Abcdefgh1Ijklmnop", 3},
        {"ABCDEFGH2IJKLMNOP", 4},
        {"abcdefgh12ijklmnop", 5},
        {"ActivateEventsEnabled", 6},
        {"activateeventsenabled", 6},
        {"ab", 7},
        {"AXB", 8},
        {"AyB", 9},
        {"aBCD", 10},
        {"AbXcd", 11},
        {"Abcdefgh3Ijklmnop", -1},
        {"Abcdefgh1Ijklmnopq", -1},
        {"ActivateEventsDisabled", -1},
        {"ActivateEventsEnable", -1},
        {"AzB", -1},
        {"Abycd", -1},
        {"Abc", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        EXPECT_EQ(Table.Find(c.Word.c_str()), c.Position);
        // The word within a longer text, given by its length.
        const std::string text = c.Word + "Targeted";
        EXPECT_EQ(Table.Find(text.data(), c.Word.size()), c.Position);
    }
}

}  // namespace
