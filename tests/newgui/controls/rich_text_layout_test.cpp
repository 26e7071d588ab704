// The mark-up layout on a font of fixed sizes: every character 10 pixels wide, a space 5, lines 20
// apart; bytes 0x81 to 0x9F lead double-byte characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newgui/controls/richtext/rich_text_layout.h"

namespace {

class FixedFont : public RichTextFont {
public:
    float Char = 10.0f, Space = 5.0f, Step = 20.0f;
    bool IsLeadByte(uint8_t c) const override { return c >= 0x81 && c <= 0x9F; }
    float Advance(uint8_t c, uint8_t) const override { return c == ' ' ? Space : Char; }
    float QuadWidth(uint8_t c, uint8_t t) const override { return Advance(c, t); }
    float LineStep() const override { return Step; }
    int LineHeight() const override { return 18; }
};

const uint32_t Colours[10] = {0xFF000000, 0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444,
                              0xFF555555, 0xFF666666, 0xFF777777, 0xFF888888, 0xFF999999};

struct Placed {
    char Char;
    float X, Y;
    uint32_t Colour;
};

class RichTextLayoutTest : public ::testing::Test {
protected:
    FixedFont body, heading;
    RichTextStyle style;
    std::vector<RichTextBlock> blocks;
    float height = 0.0f;

    RichTextLayoutTest()
    {
        heading.Char = 20.0f;
        heading.Step = 30.0f;
        style.Body = &body;
        style.Heading = &heading;
        style.Colours = Colours;
        style.ImageFolder = "Pics";
        style.FindPicture = [](const char* path, RichTextPicture* out) {
            if (std::string(path) != "Pics\\face")
                return false;
            static int texture;
            out->Texture = &texture;
            out->Width = 40.0f;
            out->Height = 50.0f;
            return true;
        };
    }

    std::vector<Placed> Lay(const char* text, int mode, float width = 100.0f)
    {
        style.Mode = mode;
        height = LayOutRichText(text, 0.0f, 0.0f, width, style, blocks);
        std::vector<Placed> out;
        for (const RichTextBlock& b : blocks)
            for (const RichTextGlyph& g : b.Glyphs)
                out.push_back({char(g.Char), g.X, g.Y, g.Colour});
        return out;
    }
    // The characters of each line, lines split where y changes.
    static std::vector<std::string> Lines(const std::vector<Placed>& glyphs)
    {
        std::vector<std::string> lines;
        float y = -1.0f;
        for (const Placed& p : glyphs) {
            if (lines.empty() || p.Y != y)
                lines.emplace_back();
            y = p.Y;
            lines.back() += p.Char;
        }
        return lines;
    }
};

TEST_F(RichTextLayoutTest, EscapesGiveColoursBreaksTabsAndLiteralCharacters)
{
    struct Case {
        const char* text;
        std::string chars;
        std::vector<uint32_t> colours;
    } cases[] = {
        {"A\\c2B", "AB", {Colours[0], Colours[2]}},
        {"\\c3A\\cxB", "AxB", {Colours[3], Colours[0], Colours[0]}},
        {"a\\\\b", "a\\b", {Colours[0], Colours[0], Colours[0]}},
        {"\\qz", "qz", {Colours[0], Colours[0]}},
        {"x\\", "x\\", {Colours[0], Colours[0]}},  // a backslash at the end is text
    };
    for (const Case& c : cases) {
        for (int mode : {-1, 0}) {
            auto glyphs = Lay(c.text, mode);
            std::string chars;
            std::vector<uint32_t> colours;
            for (const Placed& p : glyphs) {
                chars += p.Char;
                colours.push_back(p.Colour);
            }
            EXPECT_EQ(chars, c.chars) << c.text << " mode " << mode;
            EXPECT_EQ(colours, c.colours) << c.text << " mode " << mode;
        }
    }
    // "\C" followed by a letter: colour 0 and the letter stays text.
    auto glyphs = Lay("\\c5a\\CXb", 0);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].Char, 'X');
    EXPECT_EQ(glyphs[1].Colour, Colours[0]);

    for (int mode : {-1, 0, 3}) {
        auto broken = Lay("ab\\ncd\nef", mode);
        EXPECT_EQ(Lines(broken), (std::vector<std::string>{"ab", "cd", "ef"})) << mode;
        EXPECT_EQ(broken[2].Y, 20.0f);
        EXPECT_EQ(broken[4].Y, 40.0f);
    }
    auto tabbed = Lay("a\\tb\tc", -1, 300.0f);
    ASSERT_EQ(tabbed.size(), 3u);
    EXPECT_EQ(tabbed[1].X, 10.0f + 32.0f);
    EXPECT_EQ(tabbed[2].X, 52.0f + 32.0f);
}

TEST_F(RichTextLayoutTest, AlignedModesPlaceLinesAndJustifyAllButTheParagraphsLast)
{
    // Width 100 holds "aaa bbb ccc" (3 words of 30, gaps of 5 = 100); the fourth word wraps.
    auto left = Lay("aaa bbb ccc dd", 0);
    EXPECT_EQ(Lines(left), (std::vector<std::string>{"aaabbbccc", "dd"}));
    EXPECT_EQ(left[3].X, 35.0f);
    EXPECT_EQ(left[9].Y, 20.0f);

    // Centred: "dd" is 20 wide in 100: floor((100 - 20 + 1) / 2) = 40.
    auto centred = Lay("dd", 1);
    EXPECT_EQ(centred[0].X, 40.0f);
    auto odd = Lay("ddd", 1, 101.0f);
    EXPECT_EQ(odd[0].X, 36.0f);  // floor((101 - 30 + 1) / 2)

    auto right = Lay("dd", 2);
    EXPECT_EQ(right[0].X, 80.0f);

    // Justified: the first line's gaps spread to the edge; the last line of each paragraph stays left.
    auto just = Lay("aa bb cc dd ee\nff gg", 3);
    EXPECT_EQ(Lines(just), (std::vector<std::string>{"aabbccdd", "ee", "ffgg"}));
    // Four words of 20 in 100: gap = round(100 - 1 - 80) / 3 = 19 / 3.
    EXPECT_FLOAT_EQ(just[6].X, 60.0f + 3.0f * 19.0f / 3.0f);
    EXPECT_LT(just[7].X + 10.0f, 100.5f);
    EXPECT_EQ(just[8].X, 0.0f);  // "ee" ends its paragraph
    EXPECT_EQ(just[12].X, 25.0f);  // "gg" after one plain gap
}

TEST_F(RichTextLayoutTest, LongWordsWrapWholeOrBreakAndAlignedLinesCut)
{
    // Word wrap: "bbbbb" fits a line of its own and moves whole; a 15-letter word is broken.
    auto wrapped = Lay("aaaaaaa bbbbb", -1, 100.0f);
    EXPECT_EQ(Lines(wrapped), (std::vector<std::string>{"aaaaaaa", "bbbbb"}));
    auto broken = Lay("x ccccccccccccccc", -1, 100.0f);
    EXPECT_EQ(Lines(broken), (std::vector<std::string>{"x", "cccccccccc", "ccccc"}));
    // A long word that starts a line is broken there without leaving an empty line before it.
    auto first = Lay("ccccccccccccccc", -1, 100.0f);
    EXPECT_EQ(Lines(first), (std::vector<std::string>{"cccccccccc", "ccccc"}));
    EXPECT_EQ(first[0].Y, 0.0f);

    // Aligned: a word wider than the line is cut at the right edge.
    auto cut = Lay("ccccccccccccccc dd", 0, 100.0f);
    EXPECT_EQ(Lines(cut), (std::vector<std::string>{"cccccccccc", "dd"}));
    for (const Placed& p : cut)
        EXPECT_LE(p.X + 10.0f, 100.0f);
}

TEST_F(RichTextLayoutTest, HeadingsAndParagraphPictures)
{
    auto glyphs = Lay("\\h{Ti}ab", 0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Font, &heading);
    EXPECT_EQ(blocks[1].Font, &body);
    EXPECT_EQ(glyphs[1].X, 20.0f);  // heading characters are 20 wide
    EXPECT_EQ(glyphs[2].Y, 30.0f);  // the body starts below the heading's line

    // A picture indents the lines beside it by its width + 8; an empty picture ends the indenting.
    auto pictured = Lay("\\p{face}ab\\p{}cd", 0, 200.0f);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Font, nullptr);
    EXPECT_EQ(blocks[0].X, 0.0f);
    EXPECT_EQ(blocks[0].Y, 0.0f);
    EXPECT_EQ(pictured[0].X, 48.0f);
    // "\p{}" moves below the picture (bottom 50 + 6) and starts at the left margin again.
    EXPECT_EQ(pictured[2].X, 0.0f);
    EXPECT_EQ(pictured[2].Y, 56.0f);
    EXPECT_EQ(height, 56.0f + 20.0f + 18.0f);

    // A picture taller than the text sets the height.
    Lay("\\p{face}a", 0, 200.0f);
    EXPECT_EQ(height, 50.0f);
    // An unknown or unsafe picture name shows nothing and does not indent.
    auto missing = Lay("\\p{nothing}a\\p{..\\face}b", 0);
    EXPECT_EQ(missing.front().X, 0.0f);
    EXPECT_EQ(blocks.size(), 2u);
}

TEST_F(RichTextLayoutTest, MalformedMarkupStaysText)
{
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a\\p", "ap"},
        {"a\\pname}", "apname}"},
        {"a\\p{name", "ap{name"},
        {"a\\h{never closed", "ah{never closed"},
        {"\\h", "h"},
        {"\\c", ""},
    };
    for (const Case& c : cases) {
        for (int mode : {-1, 3}) {
            auto glyphs = Lay(c.text, mode, 1000.0f);
            std::string chars;
            for (const Placed& p : glyphs)
                chars += p.Char;
            std::string expected;
            for (const char* p = c.shown; *p; ++p)
                if (*p != ' ')
                    expected += *p;
            EXPECT_EQ(chars, expected) << c.text;
        }
    }
}

TEST_F(RichTextLayoutTest, DoubleByteCharactersAndLongTexts)
{
    // A lead byte takes its trail byte along; a lead byte at the very end ends the text.
    const char text[] = {'a', char(0x82), 'b', 'c', char(0x83), 0};
    auto glyphs = Lay(text, 0);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(uint8_t(glyphs[1].Char), 0x82);
    EXPECT_EQ(blocks[0].Glyphs[1].Trail, 'b');
    EXPECT_EQ(glyphs[2].X, 20.0f);

    // Thousands of glyphs are split into blocks of at most 1024.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "abcd ";
    for (int mode : {-1, 3}) {
        auto all = Lay(many.c_str(), mode, 500.0f);
        EXPECT_EQ(all.size(), 12000u);
        for (const RichTextBlock& b : blocks)
            EXPECT_LE(b.Glyphs.size(), size_t(RichTextBlockGlyphs));
    }
}

}  // namespace
