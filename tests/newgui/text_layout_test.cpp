// Text measuring, line breaking and the text fills of a batch against a synthetic font table: letters
// 12 pixels wide advancing 10 (overlap 2), the space advancing 5, lines 20 high stepping 16.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic/core/text.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"

namespace {

void PutGlyph(std::vector<uint8_t>& t, int table, int c, int width, float u0, float v0, float u1, float v1)
{
    const size_t at = size_t(table) * GuiFont::TableSize + 3 + size_t(c) * 17;
    t[at] = uint8_t(width);
    const float f[4] = {u0, v0, u1, v1};
    std::memcpy(&t[at + 1], f, sizeof f);
}

std::vector<uint8_t> SyntheticTable(int tables = 1)
{
    std::vector<uint8_t> t(size_t(tables) * GuiFont::TableSize, 0);
    t[0] = 20;  // line height
    t[1] = 2;  // overlap
    t[2] = 4;  // line gap
    for (int c = 33; c < 127; ++c)
        PutGlyph(t, 0, c, 12, float(c) / 256, 0, float(c + 1) / 256, 1);
    PutGlyph(t, 0, ' ', 7, 0, 0, 0, 0);
    return t;
}

class TextLayoutTest : public ::testing::Test {
protected:
    TextLayoutTest() : Table(SyntheticTable()), Font(nullptr, Table.data(), int(Table.size()), 1.0f) { }
    std::vector<uint8_t> Table;
    GuiFont Font;
};

TEST_F(TextLayoutTest, WidthsAreTruncatedSumsOfAdvances)
{
    EXPECT_EQ(Font.TextWidth(""), 0);
    EXPECT_EQ(Font.TextWidth("ab", 0), 0);
    EXPECT_EQ(Font.TextWidth("ab"), 20);
    EXPECT_EQ(Font.TextWidth("ab c"), 35);
    EXPECT_EQ(Font.TextWidth("abc", 2), 20);
    EXPECT_EQ(Font.TextWidth(nullptr), 0);
    GuiFont small(nullptr, Table.data(), int(Table.size()), 11.0f / 28.0f);
    EXPECT_EQ(small.TextWidth("ab"), 7) << "two advances of 3.93 truncated once";
    EXPECT_EQ(small.LineHeight(), 7);
}

TEST_F(TextLayoutTest, LayoutMovesAWordThatOverflowsToTheNextLine)
{
    float x = -1, y = -1;
    EXPECT_EQ(Font.LayoutText("abc def", 47, '\0', &x, &y), 32);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 16);
    // A word wider than the line starts on a new line and breaks after the character that overflows.
    EXPECT_EQ(Font.LayoutText("abcdefgh", 35, '\0', &x, &y), 64);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 48);
    // Line feeds and the break character start new lines; an empty text is one line.
    EXPECT_EQ(Font.LayoutText("ab\ncd@ef", 1000, '@'), 48);
    // A word that overflows after a break is laid out as it would be on a line of its own: it does
    // not move back across the break (which would never end).
    EXPECT_EQ(Font.LayoutText("abc@defg", 35, '@'), 16 + Font.LayoutText("defg", 35, '@'));
    EXPECT_EQ(Font.LayoutText("abc\ndefg hi", 35, '\0'), 16 + Font.LayoutText("defg hi", 35, '\0'));
    EXPECT_EQ(Font.LayoutText("", 100, '\0'), 16);
    EXPECT_EQ(Font.LayoutText("abc", -5, '\0'), 80) << "a negative width breaks after every character";
}

TEST_F(TextLayoutTest, SetTextWritesOneQuadPerCharacterWithinTheCapacities)
{
    GuiQuads q(false, 40, 60, GuiTriList);
    GuiPoint end;
    q.SetText({10.4f, 20.6f}, "abcdefghijklmnop", 0xFF112233, &Font, -1, &end);
    EXPECT_EQ(q.mVertexCount, 40);
    EXPECT_EQ(q.mIndexCount, 60);
    EXPECT_EQ(q.mPrimCount, 20);
    EXPECT_EQ(q.mPrimKind, GuiTriList);
    EXPECT_EQ(q.mMode, 0x45);
    EXPECT_EQ(q.mFilter, GuiFilterLinear);
    EXPECT_EQ(end.X, 110);
    // The first glyph at the rounded position: 12 x 20 with the texture rectangle of 'a'.
    const GuiVertex* v = q.mVertices;
    EXPECT_EQ(v[0].X, 10);
    EXPECT_EQ(v[0].Y, 21);
    EXPECT_EQ(v[1].X, 22);
    EXPECT_EQ(v[2].Y, 41);
    EXPECT_FLOAT_EQ(v[0].U, 97.0f / 256);
    EXPECT_FLOAT_EQ(v[3].U, 98.0f / 256);
    EXPECT_EQ(v[3].Colour, 0xFF112233u);
    EXPECT_EQ(v[4].X, 20) << "the pen advances by the advance, not by the quad";
    const uint16_t first[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(q.mIndices[i], first[i]);

    q.SetText({0, 0}, "abcdef", 0xFFFFFFFF, &Font, 3);
    EXPECT_EQ(q.mVertexCount, 12) << "the maximum counts bytes";

    // An empty text, no font or a maximum of 0 only empty the batch.
    q.mMode = 0x41;
    for (const char* t : {"", static_cast<const char*>(nullptr)}) {
        q.SetText({0, 0}, t, 0xFFFFFFFF, &Font);
        EXPECT_EQ(q.mVertexCount, 0);
    }
    q.SetText({0, 0}, "abc", 0xFFFFFFFF, nullptr);
    q.SetText({0, 0}, "abc", 0xFFFFFFFF, &Font, 0);
    EXPECT_EQ(q.mVertexCount, 0);
    EXPECT_EQ(q.mMode, 0x41);

    GuiQuads plain(false, 40, GuiTriFan);
    plain.SetText({0, 0}, "abc", 0xFFFFFFFF, &Font);
    EXPECT_EQ(plain.mVertexCount, 0) << "a batch without indices holds no text";

    // A text far longer than any batch is cut, never written beyond it.
    const std::string longText(100000, 'x');
    q.SetText({0, 0}, longText.c_str(), 0xFFFFFFFF, &Font);
    EXPECT_EQ(q.mVertexCount, 40);
}

TEST_F(TextLayoutTest, AlignedTextIsPlacedByWidthAndLineHeight)
{
    GuiQuads q(false, 40, 60, GuiTriList);
    q.SetTextRight({100, 0}, "abc", 0xFFFFFFFF, &Font);
    EXPECT_EQ(q.mVertices[0].X, 70);
    q.SetTextCentred({100, 50}, "abc", 0xFFFFFFFF, &Font);
    EXPECT_EQ(q.mVertices[0].X, 85);
    EXPECT_EQ(q.mVertices[0].Y, 40);
    q.SetTextRightMiddle({100, 50}, "ab", 0xFFFFFFFF, &Font);
    EXPECT_EQ(q.mVertices[0].X, 80);
    EXPECT_EQ(q.mVertices[0].Y, 40);
}

TEST_F(TextLayoutTest, MarkupSwitchesColoursAndShowsBadCodesSafely)
{
    GuiQuads q(false, 80, 120, GuiTriList);
    const uint32_t colours[2] = {0xFFFFFFFF, 0xFFFF0000};
    auto glyphColours = [&] {
        std::vector<uint32_t> out;
        for (int i = 0; i < q.mVertexCount; i += 4)
            out.push_back(q.mVertices[i].Colour);
        return out;
    };
    q.SetMarkupText({0, 0}, "a{1}b{{c", colours, 2, &Font);
    EXPECT_EQ(glyphColours(), (std::vector<uint32_t>{colours[0], colours[1], colours[1], colours[1]}));
    EXPECT_FLOAT_EQ(q.mVertices[8].U, float('{') / 256);

    struct Case {
        const char* text;
        int glyphs;
        uint32_t lastColour;
    };
    for (const Case c : {Case{"a{9}b", 2, colours[0]}, Case{"a{-1}b", 2, colours[0]}, Case{"a{x}b", 2, colours[0]},
                         Case{"a{b", 3, colours[0]}, Case{"a{1", 3, colours[0]}, Case{"{1}a{0}b", 2, colours[0]},
                         Case{"a{12345678901}b", 2, colours[0]}}) {
        q.SetMarkupText({0, 0}, c.text, colours, 2, &Font);
        EXPECT_EQ(q.mVertexCount, 4 * c.glyphs) << c.text;
        EXPECT_EQ(glyphColours().back(), c.lastColour) << c.text;
    }
    q.SetMarkupText({0, 0}, "a{1}bcd", colours, 2, &Font, 5);
    EXPECT_EQ(q.mVertexCount, 8) << "the maximum counts the mark-up too";
}

TEST_F(TextLayoutTest, FormattedTextWrapsWordsAndBreaksAtTheBreakCharacter)
{
    GuiQuads q(false, 200, 300, GuiTriList);
    GuiPoint pos[16];
    EXPECT_EQ(q.SetFormattedText({5, 7}, "ab@cd", 0xFFFFFFFF, &Font, 1000, '@', pos), 32);
    EXPECT_EQ(q.mVertexCount, 16);
    EXPECT_EQ(pos[3].X, 5);
    EXPECT_EQ(pos[3].Y, 23);
    EXPECT_EQ(pos[5].X, 25) << "the end of the text";

    // The second word moves to the next line.
    EXPECT_EQ(q.SetFormattedText({0, 0}, "abc def", 0xFFFFFFFF, &Font, 47, '\0', pos), 32);
    EXPECT_EQ(q.mVertices[12].X, 0);
    EXPECT_EQ(q.mVertices[12].Y, 16);
    EXPECT_EQ(pos[4].X, 0);
    EXPECT_EQ(pos[4].Y, 16);

    // A word that fits nowhere breaks before each character that would overflow.
    EXPECT_EQ(q.SetFormattedText({0, 0}, "abcdefgh", 0xFFFFFFFF, &Font, 35, '\0', pos), 48);
    const float expectX[8] = {0, 10, 20, 0, 10, 20, 0, 10};
    const float expectY[8] = {0, 0, 0, 16, 16, 16, 32, 32};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(q.mVertices[4 * i].X, expectX[i]) << i;
        EXPECT_EQ(q.mVertices[4 * i].Y, expectY[i]) << i;
    }
    // A glyph wider than the whole width ends too.
    EXPECT_EQ(q.SetFormattedText({0, 0}, "ab cd", 0xFFFFFFFF, &Font, 4, '\0', pos), 64);
    EXPECT_EQ(q.mVertexCount, 16);

    GuiPoint one[1] = {{-1, -1}};
    EXPECT_EQ(q.SetFormattedText({3, 4}, "", 0xFFFFFFFF, &Font, 100, '\0', one), 16);
    EXPECT_EQ(one[0].X, 3);
    EXPECT_EQ(q.mVertexCount, 0);
}

TEST(GuiFontTables, DoubleByteCharactersAndDamagedTables)
{
    std::vector<uint8_t> t = SyntheticTable(2);
    PutGlyph(t, 0, 0x81, 0, -10.0f, 1.0f, 0, 0);  // lead byte: sub-table 1
    PutGlyph(t, 0, 0x82, 0, -10.0f, 7.0f, 0, 0);  // lead byte of a sub-table that is not there
    PutGlyph(t, 0, 0x83, 0, -10.0f, -3.0f, 0, 0);  // and of a negative one
    PutGlyph(t, 1, 0x41, 22, 0.5f, 0.5f, 0.6f, 0.6f);
    GuiFont font(nullptr, t.data(), int(t.size()), 1.0f);

    EXPECT_EQ(font.TextWidth("\x81\x41"
                             "a"),
              30);
    EXPECT_EQ(font.TextWidth("\x81\x41"
                             "a",
                             1),
              20)
        << "a double-byte character counts as one";
    EXPECT_EQ(font.GetGlyph("\x81\x41").Width, 22);
    EXPECT_EQ(font.CharBytes("\x82\x41"), 1) << "a sub-table outside the table: a plain byte";
    EXPECT_EQ(font.CharBytes("\x83\x41"), 1);
    EXPECT_EQ(font.CharBytes("\x81"), 0) << "a lead byte at the end ends the text";

    GuiQuads q(false, 40, 60, GuiTriList);
    q.SetText({0, 0},
              "\x81\x41"
              "ab",
              0xFFFFFFFF, &font, 2);
    EXPECT_EQ(q.mVertexCount, 4) << "the maximum of SetText counts bytes";
    q.SetText({0, 0}, "a\x81", 0xFFFFFFFF, &font);
    EXPECT_EQ(q.mVertexCount, 4);
    GuiPoint pos[4];
    q.SetFormattedText({0, 0}, "a\x81", 0xFFFFFFFF, &font, 100, '\0', pos);
    EXPECT_EQ(q.mVertexCount, 4);

    const uint8_t shortTable[10] = {20, 2, 4};
    GuiFont damaged(nullptr, shortTable, 10, 1.0f);
    EXPECT_EQ(damaged.TextWidth("abc"), -6) << "empty glyphs, nothing read beyond the table";
    GuiFont none(nullptr, nullptr, 0, 1.0f);
    EXPECT_EQ(none.LineHeight(), 0);
}

TEST(GuiFontTables, DoubleByteCodePagesEnlargeFonts)
{
    const std::vector<uint8_t> t = SyntheticTable();
    SetLanguageCodePage(7);
    ASSERT_EQ(CurrentCodePage(), 936);
    GuiFont font(nullptr, t.data(), int(t.size()), 0.5f);
    SetLanguageCodePage(0);
    EXPECT_FLOAT_EQ(font.mScale, 0.75f);
    GuiFont normal(nullptr, t.data(), int(t.size()), 0.5f);
    EXPECT_FLOAT_EQ(normal.mScale, 0.5f);
}

}  // namespace
