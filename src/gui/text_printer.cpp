/*
 * Shows text and boxes over time: printing builds the quads at once but only queues the commands
 * that reveal, move or clear them. Update runs the commands whose delays have passed, then steps
 * the fades, blinks and pulses of the shown glyphs, and Render draws the buffers. Each glyph owns
 * one quad in the buffer of its font or of the boxes, from MakeGlyph until FreeGlyph. The style
 * fields are copied into a glyph or command when it is made, so later style changes do not reach
 * it. Init must come before fonts are added.
 */
#include "gui/text_printer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "basic/core/log.h"
#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "gui/quad_buffer.h"

namespace {

constexpr int32_t TextBufferVertices = 3000;
constexpr int32_t BoxBufferVertices = 300;

}  // namespace

TextPrinter::TextPrinter() = default;

TextPrinter::~TextPrinter()
{
    Queue.clear();
    Shown.clear();
    for (auto& b : Buffers)
        b.reset();
    // PrinterFont has no destructor that drops its texture, so the reference is released by hand.
    for (PrinterFont& f : Fonts)
        f.Release();
}

bool TextPrinter::Init(DSpace* ds)
{
    DS = ds;
    if (!ds)
        return false;
    Queue.clear();
    Shown.clear();
    Clock = 0;
    Buffers[BoxBuffer] = std::make_unique<QuadBuffer>(ds, BoxBufferVertices);
    ResetStyle();
    PulsePhase = 1.0f;
    return true;
}

bool TextPrinter::AddFont(const char* name)
{
    if (!DS || Fonts.size() >= size_t(MaxPrinterFonts))
        return false;
    PrinterFont font;
    if (!font.Load(DS, name))
        return false;
    // A font and its buffer share one index, so the buffer is stored before push_back changes the
    // size.
    Buffers[Fonts.size()] = std::make_unique<QuadBuffer>(DS, TextBufferVertices);
    // The vector's copy takes over the texture reference; the local font goes out of scope without
    // releasing it.
    Fonts.push_back(font);
    return true;
}

// Size and colour become 0, which gives text without extent or opacity, so the caller sets both
// before printing.
void TextPrinter::ResetStyle()
{
    Id = SubId = 0;
    Delay = 0;
    PenX = PenY = 0;
    Align = 0;
    Font = 0;
    Size = 0;
    std::fill(std::begin(Color), std::end(Color), 0.0f);
    EchoTime = FlickerTime = PulseTime = FadeInTime = FadeOutTime = 0;
    WidthFactor = 1.0f;
    PulseRate = 1;
    ClipRect[0] = ClipRect[1] = 0;
    ClipRect[2] = 1024;
    ClipRect[3] = 768;
}

const PrinterFont* TextPrinter::CurrentFont() const
{
    return Font >= 0 && size_t(Font) < Fonts.size() ? &Fonts[size_t(Font)] : nullptr;
}

QuadBuffer* TextPrinter::BufferOf(int32_t index) const
{
    return index >= 0 && index <= BoxBuffer ? Buffers[size_t(index)].get() : nullptr;
}

const ScreenVertex* TextPrinter::QuadOf(const Glyph& g) const
{
    QuadBuffer* b = BufferOf(g.Buffer);
    return b && g.First >= 0 && g.First + 6 <= b->VertexCount() ? b->Quad(g.First) : nullptr;
}

float TextPrinter::TextWidth(const char* text) const
{
    const PrinterFont* font = CurrentFont();
    return font ? FontTextWidth(*font, text, Size, WidthFactor) : 0.0f;
}

bool TextPrinter::Print(const char* text)
{
    if (!text)
        return true;
    // Centring wins if both bits are set. With the pen at 512 and text 100 wide, printing starts
    // at 462; the pen ends after the last glyph, not back at 512.
    if (Align & AlignCentre)
        PenX -= TextWidth(text) / 2;
    else if (Align & AlignRight)
        PenX -= TextWidth(text);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        PutChar(*p);
    return true;
}

// Reserves the quad first and copies the current style only if that succeeds. On success the
// caller must queue the glyph, since the queue and later Shown are what lead to its quad being
// freed.
bool TextPrinter::MakeGlyph(Glyph& g, int32_t code, int32_t buffer)
{
    QuadBuffer* b = BufferOf(buffer);
    const int32_t first = b ? b->Reserve() : -1;
    if (first < 0) {
        if (!ReportedFull)
            LogPrint("Text printer: more than %d glyphs in one buffer; the rest is not shown", QuadBuffer::MaxQuads);
        // Set once so that a long text does not write a log line for each character that finds no
        // room.
        ReportedFull = true;
        return false;
    }
    g = Glyph{};
    g.Id = Id;
    g.SubId = SubId;
    g.Code = code;
    g.Font = buffer;
    std::copy(std::begin(Color), std::end(Color), g.Color);
    g.BlinkLeft = FlickerTime;
    g.PulseLeft = PulseTime;
    g.PulseRate = float(PulseRate);
    g.FadeInTime = FadeInTime;
    // Both start equal, so the ratio FadeLeft / FadeOutTime begins at 1 when the fade starts.
    g.FadeOutTime = g.FadeLeft = FadeOutTime;
    std::copy(std::begin(ClipRect), std::end(ClipRect), g.Clip);
    g.Buffer = buffer;
    g.First = first;
    // Boxes have no font behind their buffer index, so reading a cell for them would run past the
    // fonts.
    if (buffer < BoxBuffer)
        std::copy(std::begin(Fonts[size_t(buffer)].Cell[code & 255]), std::end(Fonts[size_t(buffer)].Cell[code & 255]),
                  g.Tex);
    return true;
}

// Writes positions and texture coordinates but leaves the colours alone, so it can run for a glyph
// still waiting unseen and again after each move. Clipping happens in layout units; the device
// scale is applied afterwards.
void TextPrinter::BuildQuad(Glyph& g)
{
    QuadBuffer* b = BufferOf(g.Buffer);
    if (!b || !DS)
        return;
    ScreenVertex* v = b->Quad(g.First);
    const float sx = DS->ScaleX, sy = DS->ScaleY;
    float corners[8];
    const float* tex = g.Tex;
    float clippedTex[4];
    if (g.Unclipped) {
        for (int i = 0; i < 8; ++i)
            corners[i] = g.Corners[i] * (i & 1 ? sy : sx);
    } else {
        float r[4];
        if (!ClipGlyph(g.Rect, g.Tex, g.Clip, r, clippedTex)) {
            // Off the screen; the colour stays, so the glyph shows again when moved back in.
            uint32_t colours[6];
            for (int i = 0; i < 6; ++i)
                colours[i] = v[i].Colour;
            ClearQuad(v);
            for (int i = 0; i < 6; ++i)
                v[i].Colour = colours[i];
            return;
        }
        // Top-left, top-right, bottom-left, bottom-right, the order WriteQuadCorners expects; even
        // entries are x and odd ones y.
        const float c[8] = {r[0], r[1], r[2], r[1], r[0], r[3], r[2], r[3]};
        for (int i = 0; i < 8; ++i)
            corners[i] = c[i] * (i & 1 ? sy : sx);
        tex = clippedTex;
    }
    WriteQuadCorners(v, corners, tex);
}

// The glyph's own colour is not changed, so each call starts from full strength and fade factors
// do not build up.
void TextPrinter::WriteColour(const Glyph& g, float alphaFactor)
{
    QuadBuffer* b = BufferOf(g.Buffer);
    if (!b)
        return;
    ScreenVertex* v = b->Quad(g.First);
    const uint32_t colour = PackGlyphColour(g.Color[0], g.Color[1], g.Color[2], g.Color[3] * alphaFactor);
    for (int i = 0; i < 6; ++i)
        v[i].Colour = colour;
    // Bit k of the code keeps corner k opaque; the others keep their red, green and blue but lose
    // their alpha, which gives a gradient. A value of 5 keeps both left corners and fades the box
    // out to the right.
    if (g.Code & BoxCode) {
        // Vertices: left-bottom, left-top, right-bottom, right-bottom, left-top, right-top.
        const uint32_t clear = colour & 0x00FFFFFFu;
        if (!(g.Code & 1))
            v[1].Colour = v[4].Colour = clear;
        if (!(g.Code & 2))
            v[5].Colour = clear;
        if (!(g.Code & 4))
            v[0].Colour = clear;
        if (!(g.Code & 8))
            v[2].Colour = v[3].Colour = clear;
    }
}

void TextPrinter::FreeGlyph(const Glyph& g)
{
    if (QuadBuffer* b = BufferOf(g.Buffer))
        b->Free(g.First);
}

// Takes a glyph whose quad is already built, because the echo copies those vertices.
void TextPrinter::QueueGlyph(const Glyph& g)
{
    Command c{};
    c.Kind = ShowGlyph;
    c.Delay = Delay;
    c.Id = g.Id;
    c.First = c.Last = g.SubId;
    c.G = g;
    Queue.push_back(c);
    if (EchoTime <= 0)
        return;
    // The echo: a white copy in a quad of its own that fades out, shown together with the glyph.
    QuadBuffer* b = BufferOf(g.Buffer);
    const int32_t first = b ? b->Reserve() : -1;
    if (first < 0)
        return;
    std::memcpy(static_cast<void*>(b->Quad(first)), b->Quad(g.First), 6 * sizeof(ScreenVertex));
    Command e = c;
    // With no delay of its own, the echo's command runs in the same update as the glyph's.
    e.Delay = 0;
    e.G.First = first;
    std::fill(std::begin(e.G.Color), std::end(e.G.Color), 1.0f);
    // The echo starts fading as soon as it is shown. It keeps the glyph's ids, so moves and clears
    // for that text can reach it too.
    e.G.FadingOut = true;
    e.G.FadeOutTime = e.G.FadeLeft = EchoTime;
    Queue.push_back(e);
}

bool TextPrinter::PutChar(int32_t code)
{
    if (code < 0 || code > 255)
        return false;
    const PrinterFont* font = CurrentFont();
    // A character without a glyph is skipped as a success and leaves the pen where it is; false is
    // kept for a bad code or a full buffer.
    if (!font || font->Advance[code] == 0)
        return true;
    Glyph g;
    if (!MakeGlyph(g, code, Font))
        return false;
    const GlyphPlacement p = PlaceGlyph(*font, code, PenX, PenY, Size, WidthFactor, Align);
    std::copy(std::begin(p.Rect), std::end(p.Rect), g.Rect);
    BuildQuad(g);
    if (Measure) {
        // The box grows by the pen's advance and the line height, without the margins that the
        // quad adds around them.
        MeasureBox[0] = std::min(MeasureBox[0], PenX);
        MeasureBox[1] = std::min(MeasureBox[1], p.LineTop);
        MeasureBox[2] = std::max(MeasureBox[2], PenX + p.Advance);
        MeasureBox[3] = std::max(MeasureBox[3], p.LineTop + Size);
    }
    PenX += p.Advance;
    QueueGlyph(g);
    return true;
}

// Stretches a glyph along the line between two points, as thick as the font's cell height whatever
// Size is. The pen does not move, and the clip rectangle is not applied.
bool TextPrinter::PutCharRect(float x1, float y1, float x2, float y2, int32_t code)
{
    const PrinterFont* font = CurrentFont();
    if (!font || code < 0 || code > 255 || font->Advance[code] == 0)
        return true;
    Glyph g;
    if (!MakeGlyph(g, code, Font))
        return true;
    const float h = float(font->CellHeight) / 2;
    float ox, oy;
    const float dx = x2 - x1, dy = y2 - y1;
    // Besides vertical lines this catches two equal points, for which the length below would be 0
    // and the division fail.
    if (std::fabs(x1 - x2) < 0.0001f) {
        ox = y2 >= y1 ? h : -h;
        oy = 0;
    } else {
        const float length = std::sqrt(dx * dx + dy * dy);
        // The offset is perpendicular to the line. With cell height 32, a line from 0, 0 to 100, 0
        // gives ox 0 and oy 16, so the quad spans y from -16 to 16.
        ox = h * dy / length;
        oy = h * dx / length;
    }
    const float corners[8] = {x1 + ox, y1 - oy, x2 + ox, y2 - oy, x1 - ox, y1 + oy, x2 - ox, y2 + oy};
    std::copy(std::begin(corners), std::end(corners), g.Corners);
    g.Unclipped = true;
    g.Rect[0] = std::min({corners[0], corners[2], corners[4], corners[6]});
    g.Rect[1] = std::min({corners[1], corners[3], corners[5], corners[7]});
    g.Rect[2] = std::max({corners[0], corners[2], corners[4], corners[6]});
    g.Rect[3] = std::max({corners[1], corners[3], corners[5], corners[7]});
    BuildQuad(g);
    QueueGlyph(g);
    return true;
}

bool TextPrinter::QueueRect(float x1, float y1, float x2, float y2, int32_t corners)
{
    Glyph g;
    // The corner bits travel in the code, where WriteColour reads them; a full buffer drops the
    // box but still returns true.
    if (!MakeGlyph(g, BoxCode | (corners & 15), BoxBuffer))
        return true;
    const float c[8] = {x1, y1, x2, y1, x1, y2, x2, y2};
    std::copy(std::begin(c), std::end(c), g.Corners);
    g.Unclipped = true;
    g.Rect[0] = x1;
    g.Rect[1] = y1;
    g.Rect[2] = x2;
    g.Rect[3] = y2;
    BuildQuad(g);
    QueueGlyph(g);
    return true;
}

// Types the text out at a fixed pen: earlier characters slide left as each new one appears. It
// borrows the style fields for its commands and puts back those it changed, so the order of
// saving, queueing and restoring matters.
bool TextPrinter::PrintRaw(const char* text, float x)
{
    if (!text)
        return true;
    const PrinterFont* font = CurrentFont();
    // The cursor: code 1 of the font, blinking for ever at the pen.
    const float savedDelay = Delay;
    {
        const int32_t id = Id, sub = SubId;
        const float echo = EchoTime, flicker = FlickerTime, fadeOut = FadeOutTime, penX = PenX, penY = PenY;
        Id = RawCursorText;
        SubId = 0;
        Delay = 0;
        EchoTime = 0;
        // Subtracting a frame's time from so large a float leaves it unchanged, so the blink never
        // runs out.
        FlickerTime = FLT_MAX;
        FadeOutTime = 0;
        if (font && font->Advance[1])
            PutChar(1);
        Id = id;
        SubId = sub;
        Delay = savedDelay;
        EchoTime = echo;
        FlickerTime = flicker;
        FadeOutTime = fadeOut;
        PenX = penX;
        PenY = penY;
    }
    const float unit = font ? WidthFactor * Size / float(font->CellHeight) : 0.0f;
    float typed = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '=' && x > -9000) {
            // Splits the line: the part before the sign ends with its left edge at x, the rest
            // still ends at the pen. With pen 200, x 50, 30 typed and 40 to come, the shift is 40
            // + 30 - 150 = -80, taking the left edge from 170 to 90; the remaining characters push
            // it on to 50. The sign itself is not printed.
            MoveText(Id, SubId, SubId, TextWidth(reinterpret_cast<const char*>(p + 1)) + typed - (PenX - x), 0, false);
            continue;
        }
        // Each character first moves what is typed so far to the left (after the caller's delay),
        // then appears at once at the pen.
        const float w = font ? float(font->Advance[*p]) * unit : 0.0f;
        typed += w;
        Delay = savedDelay;
        // Queued before the new character, so when it runs that character is not in Shown yet and
        // stays put.
        MoveText(Id, SubId, SubId, -w, 0, false);
        Delay = 0;
        // PutChar adds the same width back, so with pen 200 and width 10 the character covers 190
        // to 200 and the pen returns to 200.
        PenX -= w;
        PutChar(*p);
    }
    // After a typed character the delay is 0 here, so the cursor goes together with the appearance
    // of the last one.
    ClearText(RawCursorText, 0, 0, false);
    Delay = savedDelay;
    return true;
}

// The move affects the glyphs shown when the command runs, which includes those revealed by
// earlier commands in the queue.
void TextPrinter::MoveText(int32_t id, int32_t first, int32_t last, float dx, float dy, bool moveFading)
{
    Command c{};
    c.Kind = MoveTexts;
    c.Delay = Delay;
    c.Id = id;
    c.First = first;
    c.Last = last;
    c.Dx = dx;
    c.Dy = dy;
    c.MoveFading = moveFading;
    Queue.push_back(c);
}

bool TextPrinter::Matches(int32_t id, int32_t first, int32_t last, int32_t itemId, int32_t itemSub)
{
    // AllTexts ignores the sub-id range and passes over negative ids, which have to be named
    // exactly.
    if (id == AllTexts && itemId >= 0)
        return true;
    return itemId == id && itemSub >= first && itemSub <= last;
}

void TextPrinter::RunClear(int32_t id, int32_t first, int32_t last)
{
    size_t kept = 0;
    for (size_t i = 0; i < Shown.size(); ++i) {
        Glyph& g = Shown[i];
        if (Matches(id, first, last, g.Id, g.SubId)) {
            // Without a fade-out time the glyph goes at once and its quad is freed; otherwise it
            // stays in Shown until Update finishes the fade. Clearing it again does not restart
            // the fade, as FadeLeft is left alone.
            if (g.FadeOutTime <= 0) {
                FreeGlyph(g);
                continue;
            }
            g.FadingOut = true;
        }
        Shown[kept++] = g;
    }
    Shown.resize(kept);
}

void TextPrinter::RunMove(const Command& c)
{
    if (std::fabs(c.Dx) < 0.001f && std::fabs(c.Dy) < 0.001f)
        return;
    for (Glyph& g : Shown) {
        if (g.Id != c.Id || g.SubId < c.First || g.SubId > c.Last || (g.FadingOut && !c.MoveFading))
            continue;
        // Rect and Corners move together because BuildQuad uses one or the other. Rect holds the
        // uncut rectangle, so a glyph clipped at an edge regains its missing part when it moves
        // back in.
        g.Rect[0] += c.Dx;
        g.Rect[2] += c.Dx;
        g.Rect[1] += c.Dy;
        g.Rect[3] += c.Dy;
        for (int i = 0; i < 8; i += 2) {
            g.Corners[i] += c.Dx;
            g.Corners[i + 1] += c.Dy;
        }
        // Rebuilding keeps the colour the vertices have.
        BuildQuad(g);
    }
}

void TextPrinter::RunCommand(Command& c)
{
    switch (c.Kind) {
    case ShowGlyph:
        Shown.push_back(c.G);
        // Until now the quad had zero alpha; writing its colour is what makes it visible. Update
        // steps the effects later in the same call, so a fade-in starts low before anything is
        // drawn.
        WriteColour(c.G, 1.0f);
        break;
    case ClearTexts: RunClear(c.Id, c.First, c.Last); break;
    case MoveTexts: RunMove(c); break;
    }
}

bool TextPrinter::ClearText(int32_t id, int32_t first, int32_t last, bool immediate)
{
    if (!immediate) {
        Command c{};
        c.Kind = ClearTexts;
        c.Delay = Delay;
        c.Id = id;
        c.First = first;
        c.Last = last;
        Queue.push_back(c);
        return true;
    }
    // An immediate clear also reaches into the queue: matching glyphs are freed and matching moves
    // dropped, while matching clears stay but lose their delay. Other commands keep their order
    // and delays.
    std::deque<Command> kept;
    for (Command& c : Queue) {
        if (Matches(id, first, last, c.Id, c.First)) {
            if (c.Kind == ClearTexts) {
                c.Delay = 0;
            } else {
                // Only a show command owns a quad; freeing for another kind would act on an index
                // that is not its own.
                if (c.Kind == ShowGlyph)
                    FreeGlyph(c.G);  // a pending glyph goes unseen
                continue;
            }
        }
        kept.push_back(c);
    }
    Queue.swap(kept);
    RunClear(id, first, last);
    // Time already waited is forgotten, so the command now in front waits its full delay from
    // here.
    Clock = 0;
    return true;
}

void TextPrinter::Update(float seconds)
{
    // The queue: each command runs once its delay has passed after the one before it ran; time left
    // over carries on to the next.
    if (!Queue.empty())
        Clock -= seconds;
    while (!Queue.empty() && Queue.front().Delay + Clock <= 0) {
        // Copied out because pop_front destroys the element.
        Command c = Queue.front();
        Queue.pop_front();
        RunCommand(c);
        // Clock holds the waited time as a negative number. With delays 0.5 and 0.2 and a step of
        // 0.6, the first runs and leaves -0.1, so the second waits 0.1 more.
        Clock += c.Delay;
    }
    // Otherwise time left over would be credited to text queued later.
    if (Queue.empty())
        Clock = 0;

    // The blink flag toggles every third update (every fifth above 50 updates a second).
    if (BlinkCounter-- == 0) {
        BlinkOn = !BlinkOn;
        BlinkCounter = seconds < 0.02f ? 4 : 2;
    }
    // One phase serves all glyphs, so pulses of equal rate stay in step; it falls from 1 to 0 in
    // about 0.7 seconds.
    PulsePhase -= 1.4f * seconds;
    if (PulsePhase < 0)
        PulsePhase = 1.0f;

    size_t kept = 0;
    for (size_t i = 0; i < Shown.size(); ++i) {
        Glyph& g = Shown[i];
        if (g.FadingOut) {
            g.FadeLeft -= seconds;
            if (g.FadeLeft <= 0) {
                FreeGlyph(g);
                continue;
            }
            // With a fade of 2 seconds and 0.5 left, the glyph has a quarter of its alpha.
            WriteColour(g, g.FadeLeft / g.FadeOutTime);
        } else {
            float alpha = 1.0f;
            if (g.FadeInTime > 0) {
                g.FadeInElapsed = std::min(g.FadeInElapsed + seconds, g.FadeInTime);
                alpha *= g.FadeInElapsed / g.FadeInTime;
            }
            // Blinking comes before pulsing: the pulse time does not start to run until the blink
            // time is used up. The update that ends the blink writes the visible colour, so the
            // glyph cannot stay dark.
            if (g.BlinkLeft > 0) {
                g.BlinkLeft -= seconds;
                if (g.BlinkLeft > 0 && !BlinkOn)
                    alpha = 0;
                WriteColour(g, alpha);
            } else if (g.PulseLeft > 0) {
                // The factor runs between about a half and 1: phase 0.5 at rate 1 gives 0.75.
                // Dividing by 1.001 rather than 1 keeps a phase of exactly 1 at full brightness
                // instead of wrapping it to 0.
                g.PulseLeft -= seconds;
                // When the pulse ends the glyph takes its own colour again instead of keeping the
                // brightness of the pulse's last step.
                if (g.PulseLeft > 0)
                    alpha *= (std::fmod(PulsePhase * g.PulseRate, 1.001f) + 1) / 2;
                WriteColour(g, alpha);
            } else if (g.FadeInTime > 0) {
                WriteColour(g, alpha);
            }
        }
        // Survivors move down over removed glyphs, which keeps their order.
        if (kept != i)
            Shown[kept] = g;
        ++kept;
    }
    Shown.resize(kept);
}

void TextPrinter::Render()
{
    if (!DS)
        return;
    DS->SetFVF(ScreenVertexFVF);
    DS->SetBlendMode(1);
    // Boxes go first so that text lies over them. Their stage is disabled because they have no
    // texture; the operations set afterwards turn it on again for the fonts.
    if (QuadBuffer* boxes = Buffers[BoxBuffer].get(); boxes && boxes->VertexCount() > 0) {
        DS->DisableStage(0);
        boxes->Draw();
    }
    DS->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    for (size_t f = 0; f < Fonts.size(); ++f) {
        QuadBuffer* b = Buffers[f].get();
        // Skipping an empty buffer saves a texture bind. Glyphs still in the queue count as
        // vertices and are drawn too, unseen through their zero alpha.
        if (!b || b->VertexCount() == 0)
            continue;
        Fonts[f].Texture->Bind(0);
        b->Draw();
    }
    DS->SetBlendMode(0);
}
