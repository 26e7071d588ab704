#pragma once
// TextPrinter: text, lines and filled boxes drawn over the 3-D view with bitmap fonts, laid out in
// the 1024 x 768 virtual screen whatever the back buffer's size. It is a timed queue of commands:
// every character becomes a glyph with its own colour effects (fade in, blink, pulse, fade out, a
// fading white echo); each command waits Delay seconds after the one before it has run, so glyphs
// appear one after another; texts are moved or removed later by their identifier (Id) and a range
// of sub-identifiers. Fonts: see printer_font.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "gui/printer_font.h"

class DSpace;
class QuadBuffer;

// Matches every text whose identifier is not negative, in ClearText.
inline constexpr int32_t AllTexts = -10000;
// The identifier of the typing cursor of PrintRaw.
inline constexpr int32_t RawCursorText = -8000;
// The buffer index of boxes and lines drawn without texture.
inline constexpr int32_t BoxBuffer = MaxPrinterFonts;
// Bit of a glyph's code that marks a box; the low four bits are its corner mask (1 top-left,
// 2 top-right, 4 bottom-left, 8 bottom-right).
inline constexpr int32_t BoxCode = 0x100;

class TextPrinter {
public:
    TextPrinter();
    // Drops the queued commands, then frees the buffers and the font textures.
    virtual ~TextPrinter();
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    // Binds the printer to the device, makes the box buffer, clears the style and sets the pulse
    // phase to 1. False without a device.
    bool Init(DSpace* ds);
    // Adds the next font (the first is index 0). False when 10 fonts are loaded or the font cannot
    // be loaded (PrinterFont::Load).
    bool AddFont(const char* name);
    // Identifiers, delay, pen, alignment, font, size, colour, echo, blink, pulse, fade-in and
    // fade-out times 0; width factor 1; pulse rate 1; clip rectangle 0, 0, 1024, 768.
    void ResetStyle();
    // The string's width in the current font, size and width factor (virtual units); 0 when the
    // current font is not loaded.
    float TextWidth(const char* text) const;
    // Queues the string at the pen: AlignCentre moves the pen left by half its width first,
    // AlignRight by its whole width. No character has a meaning of its own. Always true.
    bool Print(const char* text);
    // Queues one character at the pen with the current style and moves the pen on by its advance.
    // False for a code outside 0..255 and when the font's buffer is full; a code the font has no
    // glyph for (or a font not loaded) places nothing and keeps the pen.
    bool PutChar(int32_t code);
    // Types the text in from the right of the pen with a blinking cursor (code 1 of the font); an
    // "=" (when x > -9000) slides the typed text so that it begins at x. Always true.
    bool PrintRaw(const char* text, float x);
    // One glyph of the current font stretched along the line from (x1, y1) to (x2, y2) as a band as
    // thick as the font's cell height; the pen stays; not clipped. Always true.
    bool PutCharRect(float x1, float y1, float x2, float y2, int32_t code);
    // A box without texture from (x1, y1) to (x2, y2) in the current colour; a corner whose bit of
    // the mask is clear (1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right) is transparent.
    // The pen stays; not clipped. Always true.
    bool QueueRect(float x1, float y1, float x2, float y2, int32_t corners);
    // Removes the texts of id whose sub-identifier lies in first..last (AllTexts: every text with an
    // identifier of 0 or more). Queued with the current delay, or at once: matching commands are
    // dropped (a matching clear command runs at once instead) and matching glyphs removed. A glyph
    // with a fade-out time fades out over it. Always true.
    bool ClearText(int32_t id, int32_t first, int32_t last, bool immediate);
    // Queues a command that moves the texts of id (equal) with sub-identifiers first..last by
    // (dx, dy); fading glyphs move too when moveFading. Offsets both below 0.001 in size move nothing.
    void MoveText(int32_t id, int32_t first, int32_t last, float dx, float dy, bool moveFading);
    // Runs the commands whose time has come, the blink and pulse clocks and the glyph effects.
    void Update(float seconds);
    // Draws the boxes, then each font's glyphs, one draw per buffer.
    void Render();

    // Style, stamped on every glyph and command that is queued.
    int32_t Id = 0;
    int32_t SubId = 0;
    float Delay = 0;
    float PenX = 0, PenY = 0;
    int32_t Align = 0;
    int32_t Font = 0;
    float Size = 0;
    float WidthFactor = 1.0f;
    float Color[4] = {};
    float EchoTime = 0;  // > 0: each glyph gets a white copy that fades out over this time
    float FlickerTime = 0;  // how long a new glyph blinks
    float PulseTime = 0;  // how long a glyph pulses after its blinking
    int32_t PulseRate = 1;  // pulses per period of the pulse phase
    float FadeInTime = 0;
    float FadeOutTime = 0;
    float ClipRect[4] = {0, 0, 1024, 768};  // left, top, right, bottom

    // While set, each glyph placed at the pen widens MeasureBox (least x, least y, greatest x,
    // greatest y); ResetStyle leaves both alone.
    int32_t Measure = 0;
    float MeasureBox[4] = {};

    // The printer's clocks.
    bool BlinkOn = false;
    int32_t BlinkCounter = 0;
    float PulsePhase = 1.0f;

    struct Glyph {
        int32_t Id, SubId, Code, Font;
        float Color[4];
        float BlinkLeft, PulseLeft, PulseRate;
        float FadeInTime, FadeInElapsed;
        float FadeOutTime, FadeLeft;
        float Clip[4];
        bool FadingOut;
        bool Unclipped;  // a line or a box: its corners are given directly
        float Rect[4];  // left, top, right, bottom (virtual units, unclipped)
        float Corners[8];  // lines and boxes: top-left, top-right, bottom-left, bottom-right
        float Tex[4];  // left u, top v, right u, bottom v
        int32_t Buffer;  // font index, or BoxBuffer
        int32_t First;  // first vertex of its quad
    };
    // Test access: the glyphs shown now (in the order they appeared), the commands waiting and the
    // vertices of a glyph's quad.
    const std::vector<Glyph>& Visible() const { return Shown; }
    size_t Pending() const { return Queue.size(); }
    const ScreenVertex* QuadOf(const Glyph& g) const;
    int32_t FontCount() const { return int32_t(Fonts.size()); }

private:
    enum CommandKind : int32_t { ShowGlyph = 1, ClearTexts = 2, MoveTexts = 3 };
    struct Command {
        CommandKind Kind;
        float Delay;
        int32_t Id, First, Last;
        Glyph G;  // ShowGlyph
        float Dx, Dy;  // MoveTexts
        bool MoveFading;
    };

    static bool Matches(int32_t id, int32_t first, int32_t last, int32_t itemId, int32_t itemSub);
    QuadBuffer* BufferOf(int32_t index) const;
    const PrinterFont* CurrentFont() const;
    // A glyph from the style with a zeroed quad in the buffer; false when the buffer is full.
    bool MakeGlyph(Glyph& g, int32_t code, int32_t buffer);
    void BuildQuad(Glyph& g);
    void WriteColour(const Glyph& g, float alphaFactor);
    void FreeGlyph(const Glyph& g);
    // Queues the glyph (kind 1), then its echo.
    void QueueGlyph(const Glyph& g);
    void RunCommand(Command& c);
    void RunClear(int32_t id, int32_t first, int32_t last);
    void RunMove(const Command& c);

    DSpace* DS = nullptr;
    std::vector<PrinterFont> Fonts;
    std::array<std::unique_ptr<QuadBuffer>, MaxPrinterFonts + 1> Buffers;
    std::deque<Command> Queue;
    float Clock = 0;
    std::vector<Glyph> Shown;
    bool ReportedFull = false;
};
