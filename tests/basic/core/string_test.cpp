// String: lengths, edits and copies.
#include "basic/core/string.h"

#include <gtest/gtest.h>

namespace {

// The tests build short strings, edit them in place and compare both the text and the raw fields.
// An empty String has Length 0 and a null Chars, whichever way it became empty, so Text() is the
// way to get a printable pointer. Positions and counts beyond the text are clipped, not treated as
// errors.
TEST(String, ConstructAndAssign)
{
    String a("hello");
    EXPECT_EQ(a.Length, 5u);
    EXPECT_STREQ(a.Chars, "hello");
    String none(nullptr);
    EXPECT_EQ(none.Length, 0u);
    EXPECT_EQ(none.Chars, nullptr);
    EXPECT_STREQ(none.Text(), "");
    String copy(a);
    // A copy has its own buffer, so editing one leaves the other alone.
    EXPECT_NE(copy.Chars, a.Chars);
    EXPECT_TRUE(copy == "hello");
    // Freeing the old buffer before copying would destroy the source here.
    copy.Assign(copy);  // the same object: unchanged
    EXPECT_TRUE(copy == "hello");
    copy.AssignCStr(nullptr);
    EXPECT_TRUE(copy.Empty());
    copy.AssignN("abcdef", 3);
    EXPECT_TRUE(copy == "abc");
    copy.AssignN("x", 0);
    EXPECT_EQ(copy.Chars, nullptr);
}

TEST(String, SetLengthKeepsPrefixAndTerminator)
{
    String s("abcde");
    s.SetLength(3);
    EXPECT_EQ(s.Length, 3u);
    EXPECT_STREQ(s.Chars, "abc");
    s.SetLength(5);
    // Length is the size asked for, not the distance to the first zero: it says 5 while the text
    // still ends after abc.
    EXPECT_EQ(s.Length, 5u);
    EXPECT_EQ(s.Chars[3], '\0');  // for the caller to fill
    EXPECT_EQ(s.Chars[5], '\0');
    s.SetLength(0);
    EXPECT_EQ(s.Chars, nullptr);
}

TEST(String, DeleteCutsCount)
{
    String s("abcde");
    // Only 4 characters follow position 1, so the count of 10 is cut to 4.
    s.Delete(1, 10);
    EXPECT_TRUE(s == "a");
    String t("abcde");
    t.Delete(1, 2);
    EXPECT_TRUE(t == "ade");
    t.Delete(3, 1);  // at the end: nothing
    EXPECT_TRUE(t == "ade");
    t.Delete(0, 3);
    EXPECT_TRUE(t.Empty());
}

TEST(String, AppendInsertConcatSubstring)
{
    String s("mid");
    s.Insert("pre-", 0);
    s.Append("-post");
    EXPECT_TRUE(s == "pre-mid-post");
    // Position 100 lies past the 12 characters, so the text goes to the end.
    s.Insert("!", 100);
    EXPECT_TRUE(s == "pre-mid-post!");
    // The source is the buffer being enlarged, so its text must outlive the change of buffer.
    s.Append(s);  // itself
    EXPECT_TRUE(s == "pre-mid-post!pre-mid-post!");

    String a("ab"), b("cd"), empty;
    EXPECT_TRUE(String::Concat(a, b) == "abcd");
    EXPECT_TRUE(String::Concat(a, empty) == "ab");

    String w("abcdef");
    EXPECT_TRUE(w.Substring(1, 3) == "bcd");
    EXPECT_TRUE(w.Substring(4, 10) == "ef");
    // The range covers positions -2 to 1, and only 0 and 1 exist: a negative start uses up part of
    // the count.
    EXPECT_TRUE(w.Substring(-2, 4) == "ab");
    EXPECT_TRUE(w.Substring(6, 1).Empty());
    EXPECT_TRUE(w.Substring(9, 1).Empty());
    EXPECT_TRUE(empty.Substring(0, 3).Empty());
}

TEST(String, CompareAndMove)
{
    String a("Alpha"), b("alpha");
    EXPECT_NE(a.Compare(b), 0);
    EXPECT_EQ(a.CompareNoCase(b), 0);
    String moved(std::move(a));
    EXPECT_TRUE(moved == "Alpha");
    EXPECT_TRUE(a.Empty());  // NOLINT(bugprone-use-after-move): a moved-from String is empty
    b = std::move(moved);
    EXPECT_TRUE(b == "Alpha");
    b = "other";
    EXPECT_TRUE(b == "other");
}

}  // namespace
