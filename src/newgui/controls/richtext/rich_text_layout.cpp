/*
 * Turns marked-up text into blocks of placed glyphs and pictures in two passes: Tokenize resolves
 * the escapes, then Layout moves a pen over the tokens. LayOutRichText cuts the token list at
 * headings and pictures and hands each stretch between them to Run, which picks WrapRun or
 * AlignedRun by the style's mode. The Layout object carries the line top, the colour and the last
 * picture from run to run, so a colour set inside a heading goes on after it.
 */
#include "newgui/controls/richtext/rich_text_layout.h"

#include <cmath>
#include <cstring>
#include <string>

#include "basic/core/log.h"

namespace {

enum class Tok : uint8_t { Glyph, Space, Tab, Break, Colour, Heading, Picture };

// Some tokens are written as brace lists such as {Tok::Colour, 3}, so Kind and Char must stay the
// first two fields.
struct Token {
    Tok Kind = Tok::Glyph;
    uint8_t Char = 0, Trail = 0;  // glyph; Char is the colour number of a colour change
    size_t Begin = 0, End = 0;  // heading text or picture name: a range of the text
};

int LowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The position of the first "}" at or after from, or npos.
size_t FindClose(const char* text, size_t from, size_t end)
{
    // The first brace closes: there is no nesting and no escape for it, so a heading cannot
    // contain one.
    for (size_t i = from; i < end && text[i]; ++i)
        if (text[i] == '}')
            return i;
    return std::string::npos;
}

// Reads text[begin, end) into tokens. At the top level "\h{...}" and "\p{...}" become heading and
// picture tokens; inside a heading they are ordinary escapes.
void Tokenize(const char* text, size_t begin, size_t end, const RichTextFont* font, bool top, std::vector<Token>& out)
{
    size_t i = begin;
    // Adds the character at a position and sets next behind it. False means the text ended inside
    // a double-byte character and nothing was added.
    auto glyphAt = [&](size_t at, size_t* next) {
        Token t;
        const uint8_t c = uint8_t(text[at]);
        t.Char = c;
        if (font && font->IsLeadByte(c)) {
            if (at + 1 >= end || text[at + 1] == 0) {
                *next = end;  // a lead byte without its trail byte ends the text
                return false;
            }
            t.Trail = uint8_t(text[at + 1]);
            *next = at + 2;
        } else {
            *next = at + 1;
        }
        out.push_back(t);
        return true;
    };
    while (i < end && text[i]) {
        const uint8_t c = uint8_t(text[i]);
        if (c == '\n') {
            out.push_back({Tok::Break});
            ++i;
        } else if (c == '\t') {
            out.push_back({Tok::Tab});
            ++i;
        } else if (c == ' ') {
            out.push_back({Tok::Space});
            ++i;
        } else if (c != '\\') {
            if (!glyphAt(i, &i))
                break;
        } else if (i + 1 >= end || text[i + 1] == 0) {
            out.push_back({Tok::Glyph, '\\'});  // a backslash at the very end is text
            ++i;
        } else {
            const int e = LowerAscii(uint8_t(text[i + 1]));
            if (e == 'c') {
                // At most one digit is read: "\c12" sets colour 1 and leaves "2" as text.
                const bool digit = i + 2 < end && text[i + 2] >= '0' && text[i + 2] <= '9';
                out.push_back({Tok::Colour, uint8_t(digit ? text[i + 2] - '0' : 0)});
                i += digit ? 3 : 2;
            } else if (e == 'n') {
                out.push_back({Tok::Break});
                i += 2;
            } else if (e == 't') {
                out.push_back({Tok::Tab});
                i += 2;
            } else if (top && (e == 'h' || e == 'p')) {
                // In "\h{Hi}" with the backslash at 0, Begin is 3, the closing brace and End are
                // 5, and reading goes on at 6.
                const size_t close =
                    i + 2 < end && text[i + 2] == '{' ? FindClose(text, i + 3, end) : std::string::npos;
                if (close == std::string::npos) {
                    LogPrint("Rich text: \\%c without {name}, shown as text: %.40s", char(e), text + i);
                    if (!glyphAt(i + 1, &i))
                        break;
                } else {
                    Token t;
                    t.Kind = e == 'h' ? Tok::Heading : Tok::Picture;
                    t.Begin = i + 3;
                    t.End = close;
                    out.push_back(t);
                    i = close + 1;
                }
            } else if (!glyphAt(i + 1, &i)) {
                break;
            }
        }
    }
}

// Between runs mTop is the top of the next free line. The style and the blocks are held by
// reference and must outlive the object.
class Layout {
public:
    Layout(float x, float y, float width, const RichTextStyle& style, std::vector<RichTextBlock>& blocks)
        : mX0(x), mTop(y), mWidth(width), mStyle(style), mBlocks(blocks)
    {
        mColour = Colour(0);
    }

    void Run(const std::vector<Token>& tokens, size_t begin, size_t end, const RichTextFont* font)
    {
        // An empty range leaves mTop alone, so two headings in a row get no blank line between
        // them.
        if (begin >= end || !font)
            return;
        mFont = font;
        // A block has a single font, so a run must not add to the block of the run before it.
        mOpen = false;
        if (mStyle.Mode < 0)
            WrapRun(tokens, begin, end);
        else
            AlignedRun(tokens, begin, end);
        mOpen = false;
    }

    // Places a picture at the left edge without moving mTop past it, so the text after it starts
    // level with its top, to its right. A name that is empty, refused or not found adds no block
    // and ends the indent.
    void Picture(const char* text, size_t begin, size_t end)
    {
        if (!mBlocks.empty())
            mTop += 6.0f;
        // With mTop at 46 and the last picture ending at 100, the new one starts at 106.
        if (mImage && mImageBottom + 6.0f > mTop)
            mTop = mImageBottom + 6.0f;
        RichTextPicture pic;
        const std::string name(text + begin, end - begin);
        bool found = false;
        if (!name.empty() && mStyle.FindPicture) {
            if (name.find("..") != std::string::npos || name[0] == '\\' || name[0] == '/') {
                LogPrint("Rich text: picture name refused: %s", name.c_str());
            } else {
                const std::string path = std::string(mStyle.ImageFolder ? mStyle.ImageFolder : "") + "\\" + name;
                found = mStyle.FindPicture(path.c_str(), &pic) && pic.Texture;
            }
        }
        if (!found) {
            // mTop keeps the shift made above, so the text after "\p{}" starts below the last
            // picture.
            mImage = false;
            return;
        }
        // LineStart now indents every line until the next picture token, even lines below the
        // picture's bottom edge.
        mImage = true;
        mImageRight = mX0 + pic.Width;
        mImageBottom = mTop + pic.Height;
        RichTextBlock b;
        b.Picture = pic;
        b.X = mX0;
        b.Y = mTop;
        mBlocks.push_back(std::move(b));
    }

    // A picture that reaches lower than the text decides the bottom. Null or empty text still
    // counts as one body line.
    float Height(float originY, const RichTextFont* body) const
    {
        float bottom = mTop + float(body ? body->LineHeight() : 0);
        if (mImage && mImageBottom > bottom)
            bottom = mImageBottom;
        return bottom - originY;
    }

private:
    // A number outside 0 to 9 falls back to entry 0; without a table the colour is opaque white.
    uint32_t Colour(int n) const { return mStyle.Colours ? mStyle.Colours[n < 0 || n > 9 ? 0 : n] : 0xFFFFFFFFu; }
    float LineStart() const { return mImage ? mImageRight + 8.0f : mX0; }

    void NewLine()
    {
        mTop += mFont->LineStep();
        mPenX = LineStart();
    }

    void AddGlyph(const Token& t)
    {
        // The first glyph opens the block, so a run of spaces or breaks makes none. A run of 1500
        // glyphs fills one block with 1024 and puts 476 in a second.
        if (!mOpen || mBlocks.back().Glyphs.size() >= size_t(RichTextBlockGlyphs)) {
            RichTextBlock b;
            b.Font = mFont;
            b.Glyphs.reserve(64);
            mBlocks.push_back(std::move(b));
            mOpen = true;
        }
        RichTextGlyph g;
        g.X = mPenX;
        g.Y = mTop;
        g.Char = t.Char;
        g.Trail = t.Trail;
        g.Colour = mColour;
        mBlocks.back().Glyphs.push_back(g);
    }

    // The next stop strictly right of x, counted from the left edge even beside a picture. With
    // mX0 10 and widths 50 and 30, a pen at 60 is on the first stop and goes to 90; later stops
    // follow every 30.
    float NextTab(float x) const
    {
        if (mStyle.TabCount > 0 && mStyle.Tabs) {
            float s = mX0;
            for (int k = 0; s <= x; ++k) {
                const float w = mStyle.Tabs[k < mStyle.TabCount ? k : mStyle.TabCount - 1];
                // A width of zero or less would never carry s past x, and the loop would not end.
                if (!(w > 0.0f))
                    return x + 32.0f;
                s += w;
            }
            return s;
        }
        return x + 32.0f;
    }

    // Word wrap: words that pass the width move to the next line; a word too long for a line of its
    // own is broken between characters.
    void WrapRun(const std::vector<Token>& tokens, size_t begin, size_t end)
    {
        mPenX = LineStart();
        const float spaceAdvance = mFont->Advance(' ', 0);
        // The state at the start of the current word. Glyphs are added before the word's full
        // width is known, so an overflow has to take them out again.
        struct Saved {
            float PenX, Top;
            uint32_t Colour;
            size_t Blocks, Glyphs;
            bool Open;
        } saved{};
        size_t wordStart = std::string::npos;
        bool retried = false, breaking = false;
        // Cuts the output back to the word's start: first the blocks opened since, then the glyphs
        // added to the block that was open. The colour goes back too, because colour changes
        // inside the word are read again.
        auto restore = [&] {
            mColour = saved.Colour;
            while (mBlocks.size() > saved.Blocks)
                mBlocks.pop_back();
            mOpen = saved.Open;
            if (mOpen)
                mBlocks.back().Glyphs.resize(saved.Glyphs);
        };
        for (size_t i = begin; i < end;) {
            const Token& t = tokens[i];
            switch (t.Kind) {
            case Tok::Colour:
                // A colour change does not end the word, so a word in two colours still wraps as
                // one.
                mColour = Colour(t.Char);
                ++i;
                continue;
            case Tok::Break:
                NewLine();
                wordStart = std::string::npos;
                ++i;
                continue;
            case Tok::Tab:
                mPenX = NextTab(mPenX);
                wordStart = std::string::npos;
                ++i;
                continue;
            case Tok::Space:
                // Spaces are not checked against the width. They may carry the pen past it, and
                // the next word then wraps.
                mPenX += spaceAdvance;
                wordStart = std::string::npos;
                ++i;
                continue;
            default: break;
            }
            if (wordStart == std::string::npos) {
                wordStart = i;
                saved = {mPenX, mTop, mColour, mBlocks.size(), mOpen ? mBlocks.back().Glyphs.size() : 0, mOpen};
                retried = breaking = false;
            }
            const float advance = mFont->Advance(t.Char, t.Trail);
            // With width 100, no picture and glyphs 10 wide, a 12-glyph word met 80 from the left
            // edge overflows at its third glyph and moves down. There it overflows at the
            // eleventh, is laid out once more in breaking mode, and its last two glyphs go to a
            // further line.
            if (mPenX + advance - mX0 > mWidth) {
                if (breaking) {
                    // A glyph wider than the line is placed at the line start anyway; another new
                    // line would only leave an empty one above it.
                    if (mPenX > LineStart())
                        NewLine();
                } else if (!retried && saved.PenX > LineStart()) {
                    // The word moves whole to the next line and is laid out again there.
                    retried = true;
                    restore();
                    NewLine();
                    // The word has a new start now, and a second overflow must return to this one.
                    saved = {mPenX, mTop, mColour, mBlocks.size(), mOpen ? mBlocks.back().Glyphs.size() : 0, mOpen};
                    i = wordStart;
                    continue;
                } else {
                    // Not even a line of its own holds it: break it where it overflows.
                    breaking = true;
                    restore();
                    mPenX = saved.PenX;
                    mTop = saved.Top;
                    i = wordStart;
                    continue;
                }
            }
            AddGlyph(t);
            mPenX += advance;
            ++i;
        }
        // Closes the last line so that whatever follows starts on its own. A run that ends in a
        // break therefore leaves an empty line.
        NewLine();
    }

    struct Word {
        size_t Begin, End;
        float Width;
        bool Counted;  // holds a glyph (a word of colour changes only takes no gap)
    };

    // Aligned lines: words gathered while they fit, then placed left, centred, right or justified.
    void AlignedRun(const std::vector<Token>& tokens, size_t begin, size_t end)
    {
        auto separator = [](Tok k) { return k == Tok::Space || k == Tok::Tab || k == Tok::Break; };
        const float spaceAdvance = mFont->Advance(' ', 0);
        // The gap is a whole number of pixels and at least 2: a space of 4.6 gives 5. Several
        // spaces or tabs in a row make one gap, so tab stops play no part in aligned lines.
        const float g = spaceAdvance <= 2.0f ? 2.0f : std::floor(spaceAdvance + 0.5f);
        size_t i = begin;
        std::vector<Word> words;
        while (i < end) {
            const float lineStart = LineStart();
            const float a = mX0 + mWidth - lineStart;
            words.clear();
            int n = 0;
            float sum = 0.0f;
            bool paragraphEnd = false;
            bool lineDone = false;
            while (!lineDone) {
                while (i < end && (tokens[i].Kind == Tok::Space || tokens[i].Kind == Tok::Tab))
                    ++i;
                if (i >= end) {
                    paragraphEnd = true;
                    break;
                }
                if (tokens[i].Kind == Tok::Break) {
                    paragraphEnd = true;
                    ++i;
                    break;
                }
                Word w{i, i, 0.0f, false};
                while (w.End < end && !separator(tokens[w.End].Kind)) {
                    if (tokens[w.End].Kind == Tok::Glyph) {
                        w.Width += mFont->Advance(tokens[w.End].Char, tokens[w.End].Trail);
                        w.Counted = true;
                    }
                    ++w.End;
                }
                const int count = n + (w.Counted ? 1 : 0);
                const float need = float(count > 0 ? count - 1 : 0) * g + sum + w.Width;
                // With room 100, gap 5 and words of 40, 30 and 25, the first two need 75 and the
                // third would need 105, so it waits. While n is 0 a word is taken whatever its
                // width, so each line uses up tokens and the outer loop ends.
                if (need <= a || n == 0 || w.Width >= a) {
                    if (need > a)
                        lineDone = true;  // alone or too wide for any line: the line ends after it
                    words.push_back(w);
                    n = count;
                    sum += w.Width;
                    i = w.End;
                } else {
                    lineDone = true;  // the word starts the next line
                }
            }
            // This matters after a too-wide word: a break left behind it would make an empty line
            // of its own. A word held back for the next line stands at i itself, so the scan finds
            // nothing there.
            if (lineDone) {
                // Spaces at the end of a full line, and a line break or the end right after them,
                // belong to this line.
                size_t j = i;
                while (j < end && (tokens[j].Kind == Tok::Space || tokens[j].Kind == Tok::Tab))
                    ++j;
                if (j >= end || tokens[j].Kind == Tok::Break) {
                    paragraphEnd = true;
                    i = j < end ? j + 1 : j;
                }
            }
            PlaceLine(tokens, words, n, sum, a, g, lineStart, paragraphEnd);
            mTop += mFont->LineStep();
        }
    }

    void PlaceLine(const std::vector<Token>& tokens, const std::vector<Word>& words, int n, float sum, float a, float g,
                   float lineStart, bool paragraphEnd)
    {
        // With room 100, two words of 70 together and gap 5, d is 75. Centring shifts by floor(26
        // / 2) = 13, right alignment by 25, and justifying widens the gap to floor(29.5) = 29, one
        // pixel short of the edge. A paragraph's last line keeps the normal gap.
        const float d = float(n > 0 ? n - 1 : 0) * g + sum;
        float offset = 0.0f, gap = g;
        if (mStyle.Mode == 1)
            offset = std::floor((a - d + 1.0f) / 2.0f);
        else if (mStyle.Mode == 2)
            offset = a - d;
        else if (mStyle.Mode == 3 && !paragraphEnd && n > 1)
            gap = std::floor(a - 1.0f - sum + 0.5f) / float(n - 1);
        // A too-wide word makes d larger than the room; the line then starts at the left and is
        // cut on the right.
        if (offset < 0.0f)
            offset = 0.0f;
        // Rounding can bring the stretched gap below the normal one: room 100, widths of 90, three
        // words and g 5 give 9 / 2 = 4.5.
        if (gap < g)
            gap = g;
        mPenX = lineStart + offset;
        const float right = mX0 + mWidth;
        bool cut = false, first = true;
        for (const Word& w : words) {
            if (w.Counted) {
                if (!first)
                    mPenX += gap;
                first = false;
            }
            for (size_t k = w.Begin; k < w.End; ++k) {
                const Token& t = tokens[k];
                if (t.Kind == Tok::Colour) {
                    mColour = Colour(t.Char);
                    continue;
                }
                if (cut)
                    continue;  // the rest of the line is not shown; its colour changes still count
                // Lines are measured by advances; a glyph's quad may overhang its advance by the
                // font's overlap, which must not cut the last letter of a line that fits.
                if (mPenX + mFont->Advance(t.Char, t.Trail) > right + 0.5f) {
                    cut = true;
                    continue;
                }
                AddGlyph(t);
                mPenX += mFont->Advance(t.Char, t.Trail);
            }
        }
    }

    float mX0, mTop, mWidth;
    const RichTextStyle& mStyle;
    std::vector<RichTextBlock>& mBlocks;
    const RichTextFont* mFont = nullptr;
    bool mOpen = false;  // the last block takes this run's glyphs
    float mPenX = 0.0f;
    uint32_t mColour = 0;
    // While this is false, the two edges below are stale and must not be used.
    bool mImage = false;
    float mImageRight = 0.0f, mImageBottom = 0.0f;
};

}  // namespace

float LayOutRichText(const char* text, float x, float y, float width, const RichTextStyle& style,
                     std::vector<RichTextBlock>& blocks)
{
    blocks.clear();
    Layout layout(x, y, width, style, blocks);
    if (!text)
        return layout.Height(y, style.Body);
    const size_t length = std::strlen(text);
    std::vector<Token> tokens;
    Tokenize(text, 0, length, style.Body, true, tokens);
    std::vector<Token> heading;
    size_t runBegin = 0;
    // Runs one step past the last token so that the text after the last heading or picture is laid
    // out too.
    for (size_t i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size() && tokens[i].Kind != Tok::Heading && tokens[i].Kind != Tok::Picture)
            continue;
        layout.Run(tokens, runBegin, i, style.Body);
        runBegin = i + 1;
        if (i == tokens.size())
            break;
        if (tokens[i].Kind == Tok::Heading) {
            heading.clear();
            // Split by the heading font's lead bytes. The offsets point into the whole text, and
            // with top false a heading cannot hold pictures or further headings.
            Tokenize(text, tokens[i].Begin, tokens[i].End, style.Heading, false, heading);
            layout.Run(heading, 0, heading.size(), style.Heading);
        } else {
            layout.Picture(text, tokens[i].Begin, tokens[i].End);
        }
    }
    return layout.Height(y, style.Body);
}
