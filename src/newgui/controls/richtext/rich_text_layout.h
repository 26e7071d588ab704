#pragma once
// The layout of marked-up text, apart from any drawing: the mark-up is read into tokens and laid out
// into blocks of placed glyphs and paragraph images, which the rich text box turns into quad batches.
//
// Mark-up: "\\" a backslash; "\c" + digit: colour n of the table ("\c" + anything else: colour 0, the
// character stays text); "\n" line break; "\t" tab; "\h{text}" a heading in the heading font;
// "\p{name}" a paragraph image from the image folder ("\p{}" ends the indenting beside the last one);
// a backslash before any other character shows that character. A heading or image escape without its
// braces, and a backslash at the very end, are shown as text (and logged) rather than trusted.
#include <cstdint>
#include <functional>
#include <vector>

// What the layout needs to know of a font.
class RichTextFont {
public:
    virtual ~RichTextFont() = default;
    // The lead byte of a double-byte character (read together with the byte after it).
    virtual bool IsLeadByte(uint8_t c) const = 0;
    // Pen advance and quad width of the character c (with its trail byte for a double-byte one).
    virtual float Advance(uint8_t c, uint8_t trail) const = 0;
    virtual float QuadWidth(uint8_t c, uint8_t trail) const = 0;
    // Distance from one line's top to the next one's.
    virtual float LineStep() const = 0;
    // Height of one line (for the text's total height).
    virtual int LineHeight() const = 0;
};

struct RichTextGlyph {
    float X = 0.0f, Y = 0.0f;
    uint8_t Char = 0, Trail = 0;  // Trail is 0 for a single-byte character
    uint32_t Colour = 0;
};

// A picture of the image folder as the texture cache gives it.
struct RichTextPicture {
    void* Texture = nullptr;
    float Width = 0.0f, Height = 0.0f;
};

// One batch of the output: glyphs of one font, or one paragraph image at (X, Y).
struct RichTextBlock {
    const RichTextFont* Font = nullptr;  // none for an image
    std::vector<RichTextGlyph> Glyphs;
    RichTextPicture Picture;
    float X = 0.0f, Y = 0.0f;
};

inline constexpr int RichTextBlockGlyphs = 1024;  // glyphs per block at most

struct RichTextStyle {
    int Mode = 3;  // -1 word wrap, 0 left, 1 centred, 2 right, 3 justified
    const RichTextFont* Heading = nullptr;
    const RichTextFont* Body = nullptr;
    const uint32_t* Colours = nullptr;  // ten ARGB colours
    int TabCount = 0;
    const float* Tabs = nullptr;  // widths between tab stops; the last one repeats
    const char* ImageFolder = nullptr;
    // Finds "folder\name"; false when there is no such picture.
    std::function<bool(const char* path, RichTextPicture* out)> FindPicture;
};

// Lays the text out from (x, y) in the given width into blocks (replacing what they held) and returns
// the height of the text: from y to the bottom of the last line or of the last picture.
float LayOutRichText(const char* text, float x, float y, float width, const RichTextStyle& style,
                     std::vector<RichTextBlock>& blocks);
