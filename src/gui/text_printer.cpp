#include "gui/text_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_vertex.h"
#include "basic/math/color.h"
#include "basic/texture/texture.h"

namespace {

constexpr int32_t InitialVertices = 3000;

float TableFloat(const uint8_t* table, size_t offset)
{
    float f;
    std::memcpy(&f, table + offset, sizeof f);
    return f;
}

// The red, green, blue, alpha floats packed as A8R8G8B8, the alpha scaled by the fade.
uint32_t PackColour(const float* rgba, float alphaFactor)
{
    return ColorToArgb({rgba[0], rgba[1], rgba[2], rgba[3] * alphaFactor});
}

}  // namespace

TextPrinter::~TextPrinter()
{
    for (FontData& f : Fonts) {
        delete f.Buffer;
        if (f.Texture)
            f.Texture->Release();
    }
}

bool TextPrinter::Init(DSpace* ds)
{
    DS = ds;
    Queue.clear();
    Shown.clear();
    Clock = 0;
    ResetStyle();
    return ds != nullptr;
}

bool TextPrinter::AddFont(const char* name)
{
    if (!DS || !name || Fonts.size() >= size_t(MaxPrinterFonts))
        return false;
    char variant[300];
    std::snprintf(variant, sizeof variant, "%s__%u", name, unsigned(CurrentCodePage()));
    DTexture* texture = DS->GetTexture(variant);
    if (!texture || !texture->Texture)
        texture = DS->GetTexture(name);
    if (!texture || !texture->Texture)
        return false;
    if (!texture->ExtraData || texture->ExtraSize < FontTableSize || texture->ExtraData[0] == 0) {
        texture->Release();
        return false;
    }
    FontData font;
    font.Texture = texture;
    font.Table = texture->ExtraData;
    font.Buffer = new DDynVertexBuffer(DS, InitialVertices, ScreenVertexFVF, sizeof(ScreenVertex), false);
    Fonts.push_back(font);
    return true;
}

void TextPrinter::ResetStyle()
{
    Id = SubId = 0;
    Delay = 0;
    PenX = PenY = 0;
    Align = 0;
    Font = 0;
    Size = 0;
    std::fill(std::begin(Color), std::end(Color), 0.0f);
    FadeOutTime = 0;
    WidthFactor = 1.0f;
    ClipRect[0] = ClipRect[1] = 0;
    ClipRect[2] = 1024;
    ClipRect[3] = 768;
}

int TextPrinter::Advance(int font, int code) const
{
    if (font < 0 || size_t(font) >= Fonts.size() || code < 0 || code > 255)
        return 0;
    return Fonts[size_t(font)].Table[3 + 17 * code];
}

float TextPrinter::TextWidth(const char* text) const
{
    if (!text || Font < 0 || size_t(Font) >= Fonts.size())
        return 0;
    int sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        sum += Advance(Font, *p);
    return WidthFactor * Size / float(Fonts[size_t(Font)].Table[0]) * float(sum);
}

bool TextPrinter::Print(const char* text)
{
    if (!text)
        return true;
    if (Align & AlignCentre)
        PenX -= TextWidth(text) / 2;
    else if (Align & AlignRight)
        PenX -= TextWidth(text);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        PutChar(*p);
    return true;
}

bool TextPrinter::PutChar(int32_t code)
{
    if (code < 0 || code > 255)
        return false;
    const int advance = Advance(Font, code);
    if (advance == 0)
        return true;
    const uint8_t* table = Fonts[size_t(Font)].Table;
    const float s = Size / float(table[0]);
    const float a = s * WidthFactor;
    const float width = a * float(advance), mx = a * float(table[1]), my = s * float(table[2]);
    float top = PenY;
    if (Align & AlignMiddle)
        top -= Size / 2;
    else if (Align & AlignBottom)
        top -= Size;
    Command c{};
    c.Kind = 1;
    c.Delay = Delay;
    Glyph& g = c.G;
    g.Id = Id;
    g.SubId = SubId;
    g.Code = code;
    g.Font = Font;
    std::copy(std::begin(Color), std::end(Color), g.Color);
    g.FadeOutTime = g.FadeLeft = FadeOutTime;
    std::copy(std::begin(ClipRect), std::end(ClipRect), g.Clip);
    g.Rect[0] = PenX - mx;
    g.Rect[1] = top - my;
    g.Rect[2] = PenX + width + mx;
    g.Rect[3] = top + Size + my;
    for (int i = 0; i < 4; ++i)
        g.Tex[i] = TableFloat(table, size_t(4 + 17 * code + 4 * i));
    Queue.push_back(c);
    PenX += width;
    return true;
}

bool TextPrinter::Matches(int32_t id, int32_t first, int32_t last, int32_t glyphId, int32_t glyphSub)
{
    if (id == AllTexts && glyphId >= 0)
        return true;
    return glyphId == id && glyphSub >= first && glyphSub <= last;
}

void TextPrinter::RunClear(int32_t id, int32_t first, int32_t last)
{
    std::vector<Glyph> kept;
    kept.reserve(Shown.size());
    for (Glyph& g : Shown) {
        if (!Matches(id, first, last, g.Id, g.SubId)) {
            kept.push_back(g);
        } else if (g.FadeOutTime > 0) {
            g.FadingOut = true;
            kept.push_back(g);
        }
    }
    Shown.swap(kept);
}

bool TextPrinter::ClearText(int32_t id, int32_t first, int32_t last, bool immediate)
{
    if (!immediate) {
        Command c{};
        c.Kind = 2;
        c.Delay = Delay;
        c.Id = id;
        c.First = first;
        c.Last = last;
        Queue.push_back(c);
        return true;
    }
    std::vector<Command> kept;
    for (Command& c : Queue) {
        if (c.Kind == 1 && Matches(id, first, last, c.G.Id, c.G.SubId))
            continue;  // a pending glyph of the text is dropped unseen
        if (c.Kind == 2 && Matches(id, first, last, c.Id, c.First))
            c.Delay = 0;
        kept.push_back(c);
    }
    Queue.swap(kept);
    RunClear(id, first, last);
    Clock = 0;
    return true;
}

void TextPrinter::Update(float seconds)
{
    if (!Queue.empty())
        Clock -= seconds;
    size_t run = 0;
    while (run < Queue.size() && Queue[run].Delay + Clock <= 0) {
        Command& c = Queue[run];
        if (c.Kind == 1)
            Shown.push_back(c.G);
        else
            RunClear(c.Id, c.First, c.Last);
        Clock += c.Delay;
        ++run;
    }
    Queue.erase(Queue.begin(), Queue.begin() + ptrdiff_t(run));
    if (Queue.empty())
        Clock = 0;
    // Fading glyphs lose their time and vanish at its end.
    std::vector<Glyph> kept;
    kept.reserve(Shown.size());
    for (Glyph& g : Shown) {
        if (g.FadingOut) {
            g.FadeLeft -= seconds;
            if (g.FadeLeft <= 0)
                continue;
        }
        kept.push_back(g);
    }
    Shown.swap(kept);
}

void TextPrinter::Render()
{
    if (!DS || Shown.empty())
        return;
    DS->SetFVF(ScreenVertexFVF);
    DS->SetBlendMode(1);
    DS->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    DS->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
    for (size_t f = 0; f < Fonts.size(); ++f) {
        FontData& font = Fonts[f];
        int32_t count = 0;
        for (const Glyph& g : Shown)
            count += g.Font == int32_t(f) ? 6 : 0;
        if (count == 0)
            continue;
        auto* v = static_cast<ScreenVertex*>(font.Buffer->Lock(0, count));
        if (!v)
            continue;
        int32_t n = 0;
        for (const Glyph& g : Shown) {
            if (g.Font != int32_t(f))
                continue;
            float r[4] = {g.Rect[0], g.Rect[1], g.Rect[2], g.Rect[3]};
            float t[4] = {g.Tex[0], g.Tex[1], g.Tex[2], g.Tex[3]};
            const uint32_t colour =
                PackColour(g.Color, g.FadingOut && g.FadeOutTime > 0 ? g.FadeLeft / g.FadeOutTime : 1.0f);
            if (r[0] > g.Clip[2] || r[1] > g.Clip[3] || r[2] < g.Clip[0] || r[3] < g.Clip[1]) {
                for (int k = 0; k < 6; ++k)
                    v[n + k] = ScreenVertex{-1000, 0, 0, 0, 0, 0, 0};
                n += 6;
                continue;
            }
            // Sides that stick out of the clip rectangle are cut back, the texture coordinates in step.
            const float w = r[2] - r[0], h = r[3] - r[1];
            if (r[0] < g.Clip[0] && w > 0) {
                t[0] += (t[2] - t[0]) * (g.Clip[0] - r[0]) / w;
                r[0] = g.Clip[0];
            }
            if (r[1] < g.Clip[1] && h > 0) {
                t[1] += (t[3] - t[1]) * (g.Clip[1] - r[1]) / h;
                r[1] = g.Clip[1];
            }
            if (r[2] > g.Clip[2] && w > 0) {
                t[2] -= (g.Tex[2] - g.Tex[0]) * (r[2] - g.Clip[2]) / w;
                r[2] = g.Clip[2];
            }
            if (r[3] > g.Clip[3] && h > 0) {
                t[3] -= (g.Tex[3] - g.Tex[1]) * (r[3] - g.Clip[3]) / h;
                r[3] = g.Clip[3];
            }
            const float x0 = r[0] * DS->ScaleX, y0 = r[1] * DS->ScaleY, x1 = r[2] * DS->ScaleX, y1 = r[3] * DS->ScaleY;
            const ScreenVertex lb{x0, y1, 0, 1, colour, t[0], t[3]}, lt{x0, y0, 0, 1, colour, t[0], t[1]},
                rb{x1, y1, 0, 1, colour, t[2], t[3]}, rt{x1, y0, 0, 1, colour, t[2], t[1]};
            v[n++] = lb;
            v[n++] = lt;
            v[n++] = rb;
            v[n++] = rb;
            v[n++] = lt;
            v[n++] = rt;
        }
        font.Buffer->Unlock();
        font.Texture->Bind(0);
        DS->SetStream(0, font.Buffer->Buffer, sizeof(ScreenVertex));
        DS->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(n / 3));
    }
    DS->SetBlendMode(0);
    DS->DisableStage(0);
}
