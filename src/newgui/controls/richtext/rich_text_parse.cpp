/*
 * Connects the font-independent layout to the GUI: GuiFontMeasures answers the layout's questions
 * from a GuiFont, and ParseRichText turns the resulting blocks into batches of a quad list. The
 * alignment mode is not a parameter but a file-wide value that one parse uses up, so
 * SetTextLayoutMode has to be called before each parse that wants something other than justified
 * text.
 */
#include "newgui/controls/richtext/rich_text_parse.h"

#include "basic/device/dspace.h"
#include "basic/texture/texture.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_render.h"
#include "newgui/text/gui_font.h"

namespace {

int LayoutMode = 3;

// With trail 0 the buffer is a one-byte string, so one path serves single and double-byte
// characters.
const char* CharOf(uint8_t c, uint8_t trail, char (&buf)[3])
{
    buf[0] = char(c);
    buf[1] = char(trail);
    buf[2] = 0;
    return buf;
}

}  // namespace

bool GuiFontMeasures::IsLeadByte(uint8_t c) const
{
    // CharBytes gets a string, so the byte is tested with a filler byte after it.
    char buf[3] = {char(c), 'x', 0};
    return mFont && mFont->CharBytes(buf) == 2;
}

float GuiFontMeasures::Advance(uint8_t c, uint8_t trail) const
{
    char buf[3];
    return mFont ? mFont->Advance(mFont->GetGlyph(CharOf(c, trail, buf))) : 0.0f;
}

float GuiFontMeasures::QuadWidth(uint8_t c, uint8_t trail) const
{
    char buf[3];
    return mFont ? float(mFont->QuadWidth(mFont->GetGlyph(CharOf(c, trail, buf)))) : 0.0f;
}

float GuiFontMeasures::LineStep() const { return mFont ? mFont->LineStep() : 0.0f; }

int GuiFontMeasures::LineHeight() const { return mFont ? mFont->LineHeight() : 0; }

void SetTextLayoutMode(int mode) { LayoutMode = mode; }

int TextLayoutMode() { return LayoutMode; }

float ParseRichText(GuiQuadList* list, GuiPoint origin, float width, const char* text, const char* imageFolder,
                    const GuiFont* heading, const GuiFont* body, const uint32_t* colours, int tabCount,
                    const float* tabs)
{
    // Taken and reset before the early returns, so a call without a list or body font uses the
    // mode up too.
    const int mode = LayoutMode;
    LayoutMode = 3;
    if (!list)
        return 0.0f;
    list->Clear();
    if (!body)
        return 0.0f;
    // The blocks point at these two locals, so they must live until the loop below is done.
    // Without a heading font, headings use the body font.
    GuiFontMeasures headingMeasures(heading ? heading : body), bodyMeasures(body);
    RichTextStyle style;
    style.Mode = mode;
    style.Heading = &headingMeasures;
    style.Body = &bodyMeasures;
    style.Colours = colours;
    style.TabCount = tabCount;
    style.Tabs = tabs;
    style.ImageFolder = imageFolder;
    style.FindPicture = [](const char* path, RichTextPicture* out) {
        DTexture* t = DS ? DS->GetTexture(path) : nullptr;
        if (!t)
            return false;
        const GuiPoint size = GuiRender::TextureSize(t);
        out->Texture = t;
        out->Width = size.X;
        out->Height = size.Y;
        return true;
    };
    std::vector<RichTextBlock> blocks;
    const float height = LayOutRichText(text, origin.X, origin.Y, width, style, blocks);
    for (const RichTextBlock& b : blocks) {
        // A block without a font is a picture, and the layout adds one only when its texture was
        // found.
        if (!b.Font) {
            auto* t = static_cast<DTexture*>(b.Picture.Texture);
            GuiQuads* q = list->AddQuads(t, 0xFFFFFFFF, 0x41, 4, GuiTriFan);
            // The picture may fill only part of its texture: a width of 200 in a texture 256 wide
            // gives u = 0.78125.
            const float u = t->TexWidth > 0 ? float(t->Width) / float(t->TexWidth) : 1.0f;
            const float v = t->TexHeight > 0 ? float(t->Height) / float(t->TexHeight) : 1.0f;
            q->SetTexturedQuad({b.X, b.Y, b.X + b.Picture.Width, b.Y + b.Picture.Height}, 0xFFFFFFFF, t, {0, 0, u, v});
            q->mMode = 0x41;
            continue;
        }
        const GuiFont* font = static_cast<const GuiFontMeasures*>(b.Font)->Font();
        const int n = int(b.Glyphs.size());
        // Four corners and six indices per glyph: 10 glyphs take 40 and 60.
        GuiQuads* q = list->AddIndexed(font->mTexture, 0xFFFFFFFF, 0x45, 4 * n, 6 * n, GuiTriList);
        int vc = 0, ic = 0;
        for (const RichTextGlyph& g : b.Glyphs) {
            char buf[3];
            // The layout has already placed the glyph, so the pen is set afresh each time instead
            // of running on.
            GuiPoint pen{g.X, g.Y};
            q->AddGlyphIfRoom(vc, ic, pen, CharOf(g.Char, g.Trail, buf), g.Colour, font);
        }
        q->mTexture = font->mTexture;
        q->mPrimKind = GuiTriList;
        q->mFilter = GuiFilterLinear;
        q->mMode = 0x45;
        // Two triangles per four vertices: 40 vertices make 20 primitives.
        q->SetCounts(vc, ic, vc / 2);
        q->Touch();
    }
    return height;
}

float LayoutRichTextMode(GuiQuadList* list, const GuiRect& r, const char* text, int mode, const GuiFont* font,
                         const uint32_t* colours)
{
    // Must directly precede the parse, since any parse in between would reset the mode.
    SetTextLayoutMode(mode);
    return ParseRichText(list, {r.Left, r.Top}, r.Width(), text, nullptr, font, font, colours, 0, nullptr);
}
