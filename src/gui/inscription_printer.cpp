/*
 * Turns text into textured quads and draws them one font at a time. Print shifts the pen for the
 * alignment, then PutChar places each glyph, moves the pen on, clips the glyph and writes its quad
 * into the current font's buffer. Render draws those buffers later. Init has to come first, since
 * AddFont needs the device, and AddFont before Print, which does nothing for a font number that is
 * not loaded.
 */
#include "gui/inscription_printer.h"

#include <algorithm>

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "gui/quad_buffer.h"

namespace {
// At six vertices a glyph this is room for 500 glyphs in each font.
constexpr int32_t FontBufferVertices = 3000;
}

InscriptionPrinter::InscriptionPrinter() = default;

InscriptionPrinter::~InscriptionPrinter()
{
    Written.clear();
    Buffers.clear();
    for (PrinterFont& f : Fonts)
        f.Release();
}

bool InscriptionPrinter::Init(DSpace* ds)
{
    DS = ds;
    if (ds) {
        ScaleX = ds->ScaleX;
        ScaleY = ds->ScaleY;
    }
    Written.clear();
    Id = 0;
    PenX = PenY = 0;
    Align = 0;
    Font = 0;
    Size = 0;
    std::fill(std::begin(Color), std::end(Color), 0.0f);
    WidthFactor = 1.0f;
    ClipRect[0] = ClipRect[1] = 0;
    ClipRect[2] = 1024;
    ClipRect[3] = 768;
    return true;
}

bool InscriptionPrinter::AddFont(const char* name)
{
    if (!DS || Fonts.size() >= size_t(MaxPrinterFonts))
        return false;
    PrinterFont font;
    if (!font.Load(DS, name))
        return false;
    // Fonts and Buffers grow together, because one font number indexes both; a font that fails to
    // load adds to neither.
    Fonts.push_back(font);
    Buffers.push_back(std::make_unique<QuadBuffer>(DS, FontBufferVertices));
    return true;
}

const ScreenVertex* InscriptionPrinter::QuadOf(const Glyph& g) const
{
    if (g.Font < 0 || size_t(g.Font) >= Buffers.size())
        return nullptr;
    QuadBuffer& b = *Buffers[size_t(g.Font)];
    return g.First >= 0 && g.First + 6 <= b.VertexCount() ? b.Quad(g.First) : nullptr;
}

void InscriptionPrinter::Print(const char* text)
{
    if (!text || Font < 0 || size_t(Font) >= Fonts.size())
        return;
    const PrinterFont& font = Fonts[size_t(Font)];
    // A text 100 wide printed centred from 200 starts at 150. If both flags are set, centring
    // wins.
    if (Align & AlignCentre)
        PenX -= FontTextWidth(font, text, Size, WidthFactor) / 2;
    else if (Align & AlignRight)
        PenX -= FontTextWidth(font, text, Size, WidthFactor);
    // As plain char, bytes above 127 could be negative, and PutChar would drop them.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        PutChar(*p);
}

// The pen moves on by the advance also when the glyph is then clipped away; a glyph wholly outside
// the clip rectangle takes no quad.
void InscriptionPrinter::PutChar(int code)
{
    if (code < 0 || code > 255 || Font < 0 || size_t(Font) >= Fonts.size())
        return;
    const PrinterFont& font = Fonts[size_t(Font)];
    if (font.Advance[code] == 0)
        return;
    const GlyphPlacement p = PlaceGlyph(font, code, PenX, PenY, Size, WidthFactor, Align);
    PenX += p.Advance;
    float rect[4], tex[4];
    if (!ClipGlyph(p.Rect, font.Cell[code], ClipRect, rect, tex))
        return;
    QuadBuffer& b = *Buffers[size_t(Font)];
    const int32_t first = b.Reserve();
    if (first < 0)
        return;  // the buffer is full: the rest of a runaway text is left out
    Written.push_back({Id, Font, first});
    ScreenVertex* v = b.Quad(first);
    // Clipping was done in GUI units; only here do the corners become pixels.
    const float corners[8] = {rect[0] * ScaleX, rect[1] * ScaleY, rect[2] * ScaleX, rect[1] * ScaleY,
                              rect[0] * ScaleX, rect[3] * ScaleY, rect[2] * ScaleX, rect[3] * ScaleY};
    WriteQuadCorners(v, corners, tex);
    const uint32_t colour = PackGlyphColour(Color[0], Color[1], Color[2], Color[3]);
    for (int i = 0; i < 6; ++i)
        v[i].Colour = colour;
}

void InscriptionPrinter::Render()
{
    if (!DS)
        return;
    DS->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetBlendMode(1);
    DS->SetFVF(ScreenVertexFVF);
    // Fonts are drawn in the order they were added, so text in a later font covers text in an
    // earlier one, whichever was printed first.
    for (size_t f = 0; f < Fonts.size(); ++f) {
        if (Buffers[f]->VertexCount() == 0)
            continue;
        Fonts[f].Texture->Bind(0);
        Buffers[f]->Draw();
    }
    DS->SetBlendMode(0);
}
