// The text fills of a batch: each character is one quad cut out of the font texture by its glyph's
// texture rectangle, four vertices and six indices, written straight into the batch's arrays. A fill
// never writes beyond the batch's capacities: characters that do not fit are left out.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "basic/core/log.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"

namespace {

// One glyph quad at the pen: corners top-left, top-right, bottom-left, bottom-right; the pen then
// advances by the glyph's advance (not by the quad's width).
void AddGlyph(GuiVertex* vertices, int& vertexCount, uint16_t* indices, int& indexCount, GuiPoint& pen,
              const char* character, uint32_t colour, const GuiFont* font)
{
    const GuiGlyph g = font->GetGlyph(character);
    const int v = vertexCount;
    const float w = float(font->QuadWidth(g));
    const float h = float(font->LineHeight());
    const uint16_t order[6] = {0, 1, 2, 1, 2, 3};
    for (int k = 0; k < 6; ++k)
        indices[indexCount + k] = uint16_t(v + order[k]);
    vertices[v + 0] = GuiVertex{pen.X, pen.Y, colour, g.uLeft, g.vTop};
    vertices[v + 1] = GuiVertex{pen.X + w, pen.Y, colour, g.uRight, g.vTop};
    vertices[v + 2] = GuiVertex{pen.X, pen.Y + h, colour, g.uLeft, g.vBottom};
    vertices[v + 3] = GuiVertex{pen.X + w, pen.Y + h, colour, g.uRight, g.vBottom};
    vertexCount += 4;
    indexCount += 6;
    pen.X += font->Advance(g);
}

}  // namespace

void GuiQuads::AddGlyphIfRoom(int& vertexCount, int& indexCount, GuiPoint& pen, const char* character, uint32_t colour,
                              const GuiFont* font)
{
    if (!mIndices || vertexCount + 4 > mVertexCap || indexCount + 6 > mIndexCap)
        return;
    AddGlyph(mVertices, vertexCount, mIndices, indexCount, pen, character, colour, font);
}

void GuiQuads::FinishText(int vertexCount, int indexCount, const GuiFont* font)
{
    SetCounts(vertexCount, indexCount, vertexCount / 2);
    mPrimKind = GuiTriList;
    mTexture = font->mTexture;
    mFilter = GuiFilterLinear;
    mMode = 0x45;
    Touch();
}

void GuiQuads::SetText(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum, GuiPoint* end)
{
    if (!text || !text[0] || maximum == 0 || !font) {
        Clear();
        if (end)
            *end = PointRound(pos);
        return;
    }
    int n = int(std::strlen(text));
    if (maximum >= 0 && maximum < n)
        n = maximum;
    n = std::min(n, std::min(mVertexCap / 4, mIndexCap / 6));
    GuiPoint pen = PointRound(pos);
    int vc = 0, ic = 0;
    for (int i = 0; i < n;) {
        const int bytes = font->CharBytes(text + i);
        if (bytes == 0)
            break;
        AddGlyphIfRoom(vc, ic, pen, text + i, colour, font);
        i += bytes;
    }
    if (end)
        *end = pen;
    FinishText(vc, ic, font);
}

void GuiQuads::SetTextRight(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum)
{
    const float w = font ? float(font->TextWidth(text, maximum)) : 0.0f;
    SetText({pos.X - w, pos.Y}, text, colour, font, maximum);
}

void GuiQuads::SetTextCentred(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum)
{
    const float w = font ? float(font->TextWidth(text, maximum)) : 0.0f;
    const float l = font ? float(font->LineHeight()) : 0.0f;
    SetText(PointRound({pos.X - w * 0.5f, pos.Y - l * 0.5f}), text, colour, font, maximum);
}

void GuiQuads::SetTextLeftMiddle(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum)
{
    const float l = font ? float(font->LineHeight()) : 0.0f;
    SetText(PointRound({pos.X, pos.Y - l * 0.5f}), text, colour, font, maximum);
}

void GuiQuads::SetTextRightMiddle(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum)
{
    const float w = font ? float(font->TextWidth(text, maximum)) : 0.0f;
    const float l = font ? float(font->LineHeight()) : 0.0f;
    SetText(PointRound({pos.X - w, pos.Y - l * 0.5f}), text, colour, font, maximum);
}

void GuiQuads::SetMarkupText(GuiPoint pos, const char* text, const uint32_t* colours, int colourCount,
                             const GuiFont* font, int maximum)
{
    if (!text || !text[0] || maximum == 0 || !font) {
        Clear();
        return;
    }
    uint32_t colour = colours && colourCount > 0 ? colours[0] : 0xFFFFFFFF;
    GuiPoint pen = PointRound(pos);
    int vc = 0, ic = 0, chars = 0;
    for (const char* p = text; *p && (maximum < 0 || chars < maximum);) {
        if (*p == '{') {
            if (p[1] == '{') {
                AddGlyphIfRoom(vc, ic, pen, "{", colour, font);
                p += 2;
                chars += 2;
                continue;
            }
            const char* close = std::strchr(p + 1, '}');
            if (close) {
                // A code names an entry of the colour table; any other code keeps the colour.
                char digits[8] = {};
                const size_t len = std::min<size_t>(size_t(close - p - 1), 7);
                std::memcpy(digits, p + 1, len);
                char* endp = nullptr;
                const long index = std::strtol(digits, &endp, 10);
                if (len > 0 && endp == digits + len && colours && index >= 0 && index < colourCount) {
                    colour = colours[index];
                } else {
                    static int reports = 20;  // texts refilled every frame would fill the log
                    if (reports > 0 && reports--)
                        LogPrint("GUI text \"%s\": the colour code {%s} names no colour of %d", text, digits,
                                 colourCount);
                }
                chars += int(close - p) + 1;
                p = close + 1;
                continue;
            }
            // A "{" that is never closed is shown as it stands.
            static int reports = 20;
            if (reports > 0 && reports--)
                LogPrint("GUI text \"%s\": a colour code is not closed and is shown as text", text);
        }
        const int bytes = font->CharBytes(p);
        if (bytes == 0)
            break;
        AddGlyphIfRoom(vc, ic, pen, p, colour, font);
        p += bytes;
        ++chars;
    }
    FinishText(vc, ic, font);
}

int GuiQuads::SetFormattedText(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, float width,
                               char breakChar, GuiPoint* positions)
{
    if (!font) {
        Clear();
        return 0;
    }
    const float step = font->LineStep();
    const float x0 = pos.X;
    GuiPoint pen = pos;
    int vc = 0, ic = 0;
    if (!text)
        text = "";
    const GuiGlyph space = font->GetGlyph(" ");

    int wordStart = -1;  // byte index of the current word's first character
    GuiPoint wordPen;
    int wordVc = 0, wordIc = 0;
    bool wrap = false;  // the word is laid out breaking before each character that would overflow
    bool wrapNext = false;  // the next word start begins in wrap mode (a re-layout)
    int relaidWord = -1;  // the word start that was already laid out again (once per kind at most)
    int relaidKind = 0;  // 1 moved to the next line, 2 laid out in wrap mode
    for (int i = 0;;) {
        const int bytes = font->CharBytes(text + i);
        if (positions) {
            positions[i] = pen;
            if (bytes == 2)
                positions[i + 1] = pen;
        }
        char c = bytes == 1 ? text[i] : bytes == 0 ? '\0' : 'x';
        if (c == '\t' || c == '\r')
            c = ' ';
        const bool lineFeed = bytes == 1 && (c == '\n' || c == breakChar);
        const bool isSpace = bytes == 1 && c == ' ' && !lineFeed;
        if (bytes > 0 && !lineFeed && !isSpace) {
            if (wordStart < 0) {
                wordStart = i;
                wordPen = pen;
                wordVc = vc;
                wordIc = ic;
                wrap = wrapNext;
                wrapNext = false;
            }
            if (wrap && pen.X + font->Advance(font->GetGlyph(text + i)) - x0 > width && pen.X > x0) {
                pen.X = x0;
                pen.Y += step;
            }
            AddGlyphIfRoom(vc, ic, pen, text + i, colour, font);
            i += bytes;
            continue;
        }
        // The end of a word: when it overflows the line it is laid out again.
        if (wordStart >= 0 && pen.X - x0 > width) {
            const int kind = relaidWord == wordStart ? relaidKind : 0;
            if (pen.X - wordPen.X <= width && kind == 0) {
                vc = wordVc;
                ic = wordIc;
                pen = GuiPoint{x0, wordPen.Y + step};
                i = wordStart;
                relaidWord = wordStart;
                relaidKind = 1;
                wordStart = -1;
                continue;
            }
            if (kind < 2) {
                vc = wordVc;
                ic = wordIc;
                pen = wordPen;
                i = wordStart;
                relaidWord = wordStart;
                relaidKind = 2;
                wordStart = -1;
                wrapNext = true;
                continue;
            }
        }
        wordStart = -1;
        if (bytes == 0)
            break;
        if (lineFeed) {
            pen.X = x0;
            pen.Y += step;
        } else {
            pen.X += font->Advance(space);
        }
        i += bytes;
    }
    FinishText(vc, ic, font);
    return int(pen.Y + step - pos.Y);
}
