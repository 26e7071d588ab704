/*
 * Reads glyph records out of a binary font table and measures text with them. Sub-table 0 is
 * indexed by a character's first byte, and a marked record there sends two-byte characters on to
 * another sub-table. TextWidth and LayoutText both step through the text with CharBytes and
 * GetGlyph, and a 0 from CharBytes ends either loop.
 */
#include "newgui/text/gui_font.h"

#include <algorithm>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/text.h"

GuiFont::GuiFont(DTexture* texture, const uint8_t* table, int tableSize, float scale) : mTexture(texture), mScale(scale)
{
    // A null table or negative size counts as 0 bytes; the padding below then still gives Record,
    // which checks no range, a sub-table 0 to read.
    const int size = table ? std::max(tableSize, 0) : 0;
    mTable.assign(table, table + size);
    if (size < TableSize) {
        LogPrint("GUI font table of %d bytes: completed to %d with empty glyphs", size, TableSize);
        mTable.resize(TableSize, 0);
    }
    // Code page 932 turns a scale of 0.5 into 0.75, while 1252 leaves it at 0.5.
    if (CurrentCodePage() < 1000)
        mScale *= 1.5f;
}

GuiGlyph GuiFont::Record(int table, uint8_t index) const
{
    // A record is one width byte and four 4-byte floats, 17 bytes, so index 65 in sub-table 0
    // starts at 3 + 65 * 17 = 1108. The floats are not aligned, hence memcpy.
    const size_t at = size_t(table) * TableSize + 3 + size_t(index) * 17;
    GuiGlyph g;
    g.Width = mTable[at];
    std::memcpy(&g.uLeft, &mTable[at + 1], 4);
    std::memcpy(&g.vTop, &mTable[at + 5], 4);
    std::memcpy(&g.uRight, &mTable[at + 9], 4);
    std::memcpy(&g.vBottom, &mTable[at + 13], 4);
    return g;
}

int GuiFont::SubTableOf(uint8_t lead) const
{
    const GuiGlyph g = Record(0, lead);
    // A uLeft below -9 marks a lead byte, whose vTop holds the sub-table number. The negated
    // comparisons turn away NaN as well.
    if (!(g.uLeft < -9.0f))
        return -1;
    // The sub-table number comes from the file: it must name a whole sub-table inside the table.
    if (!(g.vTop >= 0.0f) || g.vTop >= float(mTable.size() / TableSize))
        return -1;
    const int k = int(g.vTop);
    return size_t(k + 1) * TableSize <= mTable.size() ? k : -1;
}

int GuiFont::CharBytes(const char* text) const
{
    if (!text || !text[0])
        return 0;
    // A lead byte with nothing after it yields 0, which ends the text instead of stepping past its
    // terminator.
    if (SubTableOf(uint8_t(text[0])) >= 0)
        return text[1] ? 2 : 0;
    return 1;
}

GuiGlyph GuiFont::GetGlyph(const char* text) const
{
    const uint8_t c = uint8_t(text[0]);
    const int k = SubTableOf(c);
    if (k >= 0 && text[1])
        return Record(k, uint8_t(text[1]));
    return Record(0, c);
}

int GuiFont::TextWidth(const char* text, int maxChars) const
{
    if (!text || maxChars == 0)
        return 0;
    float w = 0;
    int chars = 0;
    // A negative maxChars sets no limit; otherwise characters are counted, so a two-byte one
    // counts once.
    for (const char* p = text; maxChars < 0 || chars < maxChars; ++chars) {
        const int n = CharBytes(p);
        if (n == 0)
            break;
        w += Advance(GetGlyph(p));
        p += n;
    }
    return int(w);
}

int GuiFont::LayoutText(const char* text, int width, char breakChar, float* endX, float* endY) const
{
    float x = 0, y = 0;
    const float step = LineStep();
    const float W = float(width);
    if (text) {
        const GuiGlyph space = GetGlyph(" ");
        int wordStart = -1;
        bool broken = false;
        for (int i = 0;;) {
            const int n = CharBytes(text + i);
            if (n == 0)
                break;
            char c = text[i];
            if (c == '\t' || c == '\r')
                c = ' ';
            if (n == 1 && (c == '\n' || c == breakChar)) {
                // A line break also ends the word: a word that overflows after it moves back no further
                // than the break (else the scan would return across the break without end).
                x = 0;
                y += step;
                broken = false;
                wordStart = -1;
            } else if (n == 1 && c == ' ') {
                wordStart = -1;
                broken = false;
                x += Advance(space);
            } else {
                if (wordStart < 0)
                    wordStart = i;
                x += Advance(GetGlyph(text + i));
                // The first overflow moves the whole word down by scanning again from its start;
                // broken makes a second one split the word where it is. With a width of 100 and
                // advances of 10, "aaaaaa bbbbbb" reaches 110 at the fourth b, returns to the
                // first b and ends at x = 60 on the second line.
                if (x > W) {
                    x = 0;
                    y += step;
                    if (!broken) {
                        broken = true;
                        i = wordStart;
                        continue;
                    }
                }
            }
            i += n;
        }
    }
    if (endX)
        *endX = x;
    if (endY)
        *endY = y;
    return int(y + step);
}

std::vector<std::unique_ptr<GuiFont>>& GuiFontList::Fonts()
{
    static std::vector<std::unique_ptr<GuiFont>> fonts;
    return fonts;
}

GuiFont* GuiFontList::Add(DTexture* texture, const uint8_t* table, int tableSize, float scale)
{
    // Each font is a separate allocation, so the returned pointer survives growth of the vector
    // and holds until Clear.
    Fonts().push_back(std::make_unique<GuiFont>(texture, table, tableSize, scale));
    return Fonts().back().get();
}

void GuiFontList::Clear() { Fonts().clear(); }
int GuiFontList::Count() { return int(Fonts().size()); }
