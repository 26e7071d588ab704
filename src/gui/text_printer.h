#pragma once
// TextPrinter: queued text drawn over the 3-D view with bitmap fonts, laid out in the 1024 x 768
// virtual screen whatever the back buffer's size. Printing queues one command per character; each
// command waits Delay seconds after the one before it has run, then its glyph becomes visible.
// Texts are removed later by their text identifier (Id) and sub-identifier range.
//
// A font is a texture whose extra data block holds the font table (at least FontTableSize bytes,
// little-endian, unaligned): byte 0 the cell height H, byte 1 the horizontal margin MX, byte 2 the
// vertical margin MY (font units), then for each character code c (0..255) at 3 + 17 c its advance
// (byte, 0 = no glyph) and four floats: its cell's left u, top v, right u and bottom v.
#include <cstddef>
#include <cstdint>
#include <vector>

class DSpace;
class DTexture;
class DDynVertexBuffer;

inline constexpr int MaxPrinterFonts = 10;
inline constexpr int FontTableSize = 4355;
// Matches every text whose identifier is not negative, in ClearText.
inline constexpr int32_t AllTexts = -10000;
// Alignment bits: centre the string on the pen, or end it at the pen; centre the glyph line
// vertically on the pen, or put its bottom on the pen.
inline constexpr int32_t AlignCentre = 1;
inline constexpr int32_t AlignRight = 2;
inline constexpr int32_t AlignMiddle = 4;
inline constexpr int32_t AlignBottom = 8;

class TextPrinter {
public:
    TextPrinter() = default;
    // Frees the queues, the vertex buffers and the font textures.
    virtual ~TextPrinter();
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    // Binds the printer to the device and clears the style.
    bool Init(DSpace* ds);
    // Adds the next font: the texture "<name>__<code page>" or else "<name>". False when 10 fonts are
    // loaded, when neither texture exists or its font table is too short or has a cell height of 0.
    bool AddFont(const char* name);
    // Identifiers, delay, pen, alignment, font, size, colour and fade-out 0; width factor 1; clip
    // rectangle 0, 0, 1024, 768.
    void ResetStyle();
    // Queues the string at the pen (bit AlignCentre moves the pen left by half its width first,
    // AlignRight by its whole width). No character has a meaning of its own. Always true.
    bool Print(const char* text);
    // Queues one character at the pen and moves the pen on by its advance; false for a code outside
    // 0..255; a code the font has no glyph for places nothing and keeps the pen.
    bool PutChar(int32_t code);
    // The string's width in the current font, size and width factor (virtual units).
    float TextWidth(const char* text) const;
    // Removes the texts of id whose sub-identifier lies in first..last (AllTexts: every text with an
    // identifier of 0 or more): at once, or as a command queued with the current delay. A glyph with
    // a fade-out time fades out over it when the command runs; removal at once drops pending glyphs
    // of the texts and clears at once.
    bool ClearText(int32_t id, int32_t first, int32_t last, bool immediate);
    // Runs the commands whose time has come and the fades.
    void Update(float seconds);
    // Draws the visible glyphs, one draw per font.
    void Render();

    // Style, stamped on every glyph that is queued.
    int32_t Id = 0;
    int32_t SubId = 0;
    float PenX = 0, PenY = 0;
    float Size = 0;
    float WidthFactor = 1.0f;
    float Color[4] = {};
    int32_t Align = 0;
    int32_t Font = 0;
    float ClipRect[4] = {0, 0, 1024, 768};  // left, top, right, bottom
    float Delay = 0;
    float FadeOutTime = 0;

    // Test access: the glyphs shown now and the commands waiting.
    struct Glyph {
        int32_t Id, SubId, Code, Font;
        float Color[4];
        float FadeOutTime, FadeLeft;
        bool FadingOut;
        float Rect[4];  // left, top, right, bottom (virtual units, unclipped)
        float Tex[4];  // left u, top v, right u, bottom v
        float Clip[4];
    };
    const std::vector<Glyph>& Visible() const { return Shown; }
    size_t Pending() const { return Queue.size(); }

private:
    struct FontData {
        DTexture* Texture = nullptr;
        const uint8_t* Table = nullptr;
        DDynVertexBuffer* Buffer = nullptr;
    };
    struct Command {
        int Kind;  // 1 show a glyph, 2 clear texts
        float Delay;
        int32_t Id, First, Last;
        Glyph G;
    };
    static bool Matches(int32_t id, int32_t first, int32_t last, int32_t glyphId, int32_t glyphSub);
    void RunClear(int32_t id, int32_t first, int32_t last);
    int Advance(int font, int code) const;

    DSpace* DS = nullptr;
    std::vector<FontData> Fonts;
    std::vector<Command> Queue;
    float Clock = 0;
    std::vector<Glyph> Shown;
};
