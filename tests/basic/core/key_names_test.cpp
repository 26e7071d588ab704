// Key names: parsing and formatting.
#include "basic/core/key_names.h"

#include <gtest/gtest.h>

#include "platform/system/key_codes.h"

namespace {

// Turns key names into numbers and back. A key number holds the key in its low 8 bits and the
// modifiers above them; in the short form ^ stands for Ctrl and ~ for Shift. Text that names no
// key parses to 0, and formatting writes either the short or the long form into the caller's
// buffer.
TEST(KeyNames, ModifiersAndFunctionKeys)
{
    // 196731 is 0x3007B: the two modifier bits 0x30000 plus 123 for F12.
    EXPECT_EQ(ParseKeyName("^~F12"), 196731u);
    EXPECT_EQ(ParseKeyName("^~F12"), key::CtrlBit | key::ShiftBit | key::F12);
    char name[32];
    EXPECT_STREQ(FormatKeyName(name, 196731u, true), "Ctrl_Shift_F12");
    EXPECT_STREQ(FormatKeyName(name, 196731u, false), "^~F12");
}

// A number that does not fit the 8-bit key field gives no key, never a key with modifier bits:
// 111 + 65425 would be exactly the Shift bit.
TEST(KeyNames, NumbersBeyondTheKeyFieldAreNoKey)
{
    EXPECT_EQ(ParseKeyName("F24"), 135u);
    // The key is 111 plus the number, so F144 gives 255, the last that fits, and F145 would give
    // 256.
    EXPECT_EQ(ParseKeyName("F144"), 255u);
    EXPECT_EQ(ParseKeyName("F145"), 0u);
    EXPECT_EQ(ParseKeyName("^F65425"), 0u);
    EXPECT_EQ(ParseKeyName("F99999999999999999999"), 0u);
    // A character after n is moved up by 0x30, as '0' (0x30) becomes 0x60. 0xCF thus reaches 0xFF,
    // and 0xD0 would reach 0x100.
    EXPECT_EQ(ParseKeyName("~n\xCF"), key::ShiftBit | 0xFFu);
    EXPECT_EQ(ParseKeyName("n\xD0"), 0u);
}

TEST(KeyNames, LowerCaseFIsTheLetter)
{
    // The lower case f is taken as the letter and the 5 is ignored; a capital F without digits is
    // the letter as well.
    EXPECT_EQ(ParseKeyName("f5"), 0x46u);
    EXPECT_EQ(ParseKeyName("F"), 0x46u);
}

TEST(KeyNames, NamedKeysIgnoreCase)
{
    EXPECT_EQ(ParseKeyName("esc"), key::Escape);
    EXPECT_EQ(ParseKeyName("SPACE"), key::Space);
    EXPECT_EQ(ParseKeyName("Enter"), key::Enter);
    EXPECT_EQ(ParseKeyName("pgdn"), key::PageDown);
    EXPECT_EQ(ParseKeyName("~Tab"), key::ShiftBit | key::Tab);
    EXPECT_EQ(ParseKeyName("Del"), key::Delete);
}

TEST(KeyNames, NumpadLettersDigitsAndNoKey)
{
    EXPECT_EQ(ParseKeyName("n0"), 0x60u);
    EXPECT_EQ(ParseKeyName("n9"), 0x69u);
    EXPECT_EQ(ParseKeyName("q"), static_cast<uint32_t>('Q'));
    EXPECT_EQ(ParseKeyName("7"), static_cast<uint32_t>('7'));
    EXPECT_EQ(ParseKeyName("-"), 0u);
    EXPECT_EQ(ParseKeyName("-x"), 0u);
    EXPECT_EQ(ParseKeyName(nullptr), 0u);
}

TEST(KeyNames, FormatEveryNamedKind)
{
    char name[32];
    EXPECT_STREQ(FormatKeyName(name, 0, true), "");
    EXPECT_STREQ(FormatKeyName(name, key::Back, true), "Back");
    EXPECT_STREQ(FormatKeyName(name, key::Home | key::CtrlBit, false), "^Home");
    EXPECT_STREQ(FormatKeyName(name, 'A' | key::ShiftBit, true), "Shift_A");
    EXPECT_STREQ(FormatKeyName(name, key::NumpadDigit(4), true), "n4");
    EXPECT_STREQ(FormatKeyName(name, key::F1, true), "F1");
    EXPECT_STREQ(FormatKeyName(name, '5', true), "5");
}

TEST(KeyNames, UnnamedKeyGivesNoneButKeepsModifiers)
{
    char name[32];
    // Null reports the missing name, yet the modifiers are already in the buffer, so callers must
    // check the result and not the text.
    EXPECT_EQ(FormatKeyName(name, key::Left | key::CtrlBit, true), nullptr);
    EXPECT_STREQ(name, "Ctrl_");
}

TEST(KeyNames, RoundTrip)
{
    // Spelled exactly as the short form writes them; "esc" would parse but come back as "Esc".
    const char* names[] = {"Esc", "^Space", "~Enter", "^~PgUp", "F3", "n7", "Z", "^0"};
    char out[32];
    for (const char* n : names) {
        EXPECT_STREQ(FormatKeyName(out, ParseKeyName(n), false), n);
    }
}

TEST(KeyNames, FormatIsCutToTheBuffer)
{
    // The call passes no size: the limit comes from the array type. Seven bytes hold six
    // characters and the terminator.
    char small[7];
    EXPECT_STREQ(FormatKeyName(small, key::CtrlBit | key::ShiftBit | key::PageDown, true), "Ctrl_S");
}

}  // namespace
