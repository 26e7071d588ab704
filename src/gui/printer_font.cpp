/*
 * Turns a texture's extra data into a checked font and supplies the geometry for drawing its
 * glyphs. A printer loads the font, places a glyph at the pen, clips the rectangle in layout
 * units, then writes six vertices from corners it has scaled to the screen. Apart from loading and
 * releasing, the functions keep no state, so the order in which glyphs are placed matters only to
 * the caller's pen.
 */
#include "gui/printer_font.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "basic/core/log.h"
#include "basic/core/text.h"
#include "basic/device/dspace.h"
#include "basic/device/screen_vertex.h"
#include "basic/texture/texture.h"

namespace {

// Built byte by byte because the table's floats are unaligned and little-endian; the copy through
// memcpy avoids reading an integer through a float pointer.
float TableFloat(const uint8_t* table, size_t offset)
{
    const uint32_t bits = uint32_t(table[offset]) | uint32_t(table[offset + 1]) << 8 |
                          uint32_t(table[offset + 2]) << 16 | uint32_t(table[offset + 3]) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The small tolerance lets through edge coordinates that rounding has pushed just past 0 or 1.
bool InsideTexture(float v) { return std::isfinite(v) && v >= -0.0001f && v <= 1.0001f; }

uint32_t Channel(float c)
{
    if (c >= 1.0f)
        return 255;
    // NaN fails both comparisons, and converting it to an integer is undefined, so it needs its
    // own test.
    if (c <= 0.0f || std::isnan(c))
        return 0;
    return uint32_t(c * 255.0f + 0.5f);
}

}  // namespace

bool PrinterFont::Load(DSpace* ds, const char* name)
{
    if (!ds || !name)
        return false;
    char variant[300];
    std::snprintf(variant, sizeof variant, "%s__%u", name, unsigned(CurrentCodePage()));
    DTexture* texture = ds->GetTexture(variant);
    if (!texture)
        texture = ds->GetTexture(name);
    if (!texture)
        return false;
    if (!ReadTable(texture->ExtraData, texture->ExtraSize, name)) {
        // GetTexture's reference is given back here, since Texture is not set yet and Release
        // would not find it.
        texture->Release();
        return false;
    }
    Texture = texture;
    return true;
}

bool PrinterFont::ReadTable(const uint8_t* table, int32_t size, const char* name)
{
    // The cell height is a divisor in PlaceGlyph and FontTextWidth, so a table with 0 there must
    // not load.
    if (!table || size < FontTableSize || table[0] == 0) {
        LogPrint("Font '%s' has no font table of %d bytes with a cell height", name ? name : "", FontTableSize);
        return false;
    }
    CellHeight = table[0];
    MarginX = table[1];
    MarginY = table[2];
    int dropped = 0;
    for (int c = 0; c < 256; ++c) {
        // Code 65 starts at 3 + 17 x 65 = 1108, with its floats from 1109; code 255 ends exactly
        // at FontTableSize.
        const size_t at = size_t(3 + 17 * c);
        Advance[c] = table[at];
        bool inside = true;
        for (int i = 0; i < 4; ++i) {
            Cell[c][i] = TableFloat(table, at + 1 + size_t(4 * i));
            inside &= InsideTexture(Cell[c][i]);
        }
        if (Advance[c] && !inside) {
            // An advance of 0 is the mark for no glyph, which also keeps the dropped character out
            // of text widths.
            Advance[c] = 0;
            ++dropped;
        }
    }
    if (dropped)
        LogPrint("Font '%s': %d glyphs lie outside the texture and are left out", name ? name : "", dropped);
    return true;
}

void PrinterFont::Release()
{
    if (Texture)
        Texture->Release();
    Texture = nullptr;
}

GlyphPlacement PlaceGlyph(const PrinterFont& font, int code, float penX, float penY, float size, float widthFactor,
                          int32_t align)
{
    // With cell height 32, size 16 and width factor 2, s is 0.5 and a is 1, so an advance of 10
    // moves the pen by 10. The width factor does not touch heights.
    const float s = size / float(font.CellHeight);
    const float a = s * widthFactor;
    const float advance = a * float(font.Advance[code & 255]);
    const float mx = a * float(font.MarginX), my = s * float(font.MarginY);
    float top = penY;
    if (align & AlignMiddle)
        top -= size / 2;
    else if (align & AlignBottom)
        top -= size;
    return {{penX - mx, top - my, penX + advance + mx, top + size + my}, advance, top};
}

float FontTextWidth(const PrinterFont& font, const char* text, float size, float widthFactor)
{
    if (!text)
        return 0;
    int sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        sum += font.Advance[*p];
    return widthFactor * size / float(font.CellHeight) * float(sum);
}

bool ClipGlyph(const float rect[4], const float tex[4], const float clip[4], float outRect[4], float outTex[4])
{
    // A rectangle that only touches the clip edge is not rejected; it comes out with no width or
    // height.
    if (rect[0] > clip[2] || rect[1] > clip[3] || rect[2] < clip[0] || rect[3] < clip[1])
        return false;
    for (int i = 0; i < 4; ++i) {
        outRect[i] = rect[i];
        outTex[i] = tex[i];
    }
    const float w = rect[2] - rect[0], h = rect[3] - rect[1];
    const float du = tex[2] - tex[0], dv = tex[3] - tex[1];
    // A rectangle from 90 to 110 cut at 100 loses half its width, so u from 0.2 to 0.4 now starts
    // at 0.3. Each side is computed from the original values, so cutting both sides does not
    // compound.
    if (rect[0] < clip[0] && w > 0) {
        outTex[0] = tex[0] + du * (clip[0] - rect[0]) / w;
        outRect[0] = clip[0];
    }
    if (rect[1] < clip[1] && h > 0) {
        outTex[1] = tex[1] + dv * (clip[1] - rect[1]) / h;
        outRect[1] = clip[1];
    }
    if (rect[2] > clip[2] && w > 0) {
        outTex[2] = tex[2] - du * (rect[2] - clip[2]) / w;
        outRect[2] = clip[2];
    }
    if (rect[3] > clip[3] && h > 0) {
        outTex[3] = tex[3] - dv * (rect[3] - clip[3]) / h;
        outRect[3] = clip[3];
    }
    return true;
}

uint32_t PackGlyphColour(float r, float g, float b, float a)
{
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

void WriteQuadCorners(ScreenVertex* v, const float corners[8], const float tex[4])
{
    // left-bottom, left-top, right-bottom, right-bottom, left-top, right-top
    static const int Corner[6] = {2, 0, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        // Bit 0 of k means right and bit 1 means bottom, so corner 2 is bottom-left and takes the
        // left u and bottom v.
        const int k = Corner[i];
        v[i].X = corners[2 * k];
        v[i].Y = corners[2 * k + 1];
        v[i].Z = 0;
        v[i].Rhw = 1;
        v[i].U = (k & 1) ? tex[2] : tex[0];
        v[i].V = (k & 2) ? tex[3] : tex[1];
    }
}

void ClearQuad(ScreenVertex* v)
{
    // All six vertices share one point, so the triangles have no area wherever they lie.
    for (int i = 0; i < 6; ++i)
        v[i] = ScreenVertex{-1000, 0, 0, 0, 0, 0, 0};
}
