// A peer's text made one plain line: control characters and line breaks become blanks, nothing else
// changes, and nothing past the field's end or its NUL is touched.
#include "basic/core/visible_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PlainLine, ControlCharactersAndLineBreaksBecomeBlanks)
{
    const struct {
        const char* Text;
        const char* Plain;
    } cases[] = {
        {"plain text", "plain text"},
        {"desc\r\nmaster: forged line\a", "desc  master: forged line "},
        {"\x1b[31mred\x7F", " [31mred "},
        {"tab\there\vand\fform", "tab here and form"},
        {"\xC4hnlich \xE9t\xE9", "\xC4hnlich \xE9t\xE9"},  // 8-bit letters stay
        {"", ""},
    };
    for (const auto& c : cases) {
        char field[64] = {};
        std::strcpy(field, c.Text);
        MakePlainLine(field, sizeof field);
        EXPECT_STREQ(field, c.Plain) << c.Text;
    }
}

TEST(PlainLine, StopsAtTheFieldsEndAndAtItsNul)
{
    char field[8] = {'a', '\n', 'b', '\n', 'c', '\n', 'd', '\n'};  // no NUL inside
    MakePlainLine(field, 4);
    EXPECT_EQ(std::string(field, 8), std::string("a b c\nd\n", 8));
    char held[] = "x\0\n";
    MakePlainLine(held, sizeof held);
    EXPECT_EQ(held[2], '\n');
}
