/*
 * Turns a scalable font into one texture plus a lookup table. BakeFont first copies every glyph
 * out of FreeType and closes it, then adds the two solid blocks, gives each glyph a cell, and only
 * then creates the image and fills pixels and table together. The order matters: the image height
 * follows from the last row of cells, and the table's coordinates are divided by the final size.
 */
#include "font_bake.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "tex_encode.h"

namespace {

constexpr int MarginX = 3;
constexpr int MarginY = 2;
constexpr int Padding = 2;  // empty pixels between cells, so filtering never reaches a neighbour

// One rendered glyph before packing.
struct Glyph {
    // The code page byte, not the Unicode value; it picks the glyph's entry in the table.
    int Code = 0;
    int Advance = 0;
    int Left = 0, Top = 0;  // bitmap offset from the pen and from the baseline (up)
    int Width = 0, Rows = 0;
    std::vector<uint8_t> Coverage;
    bool Solid = false;  // the cursor block: the whole cell height
};

// Writes the lowest byte first by shifting, so the table is little-endian on any machine. The four
// bytes from offset must lie inside the table.
void PutFloat(std::vector<uint8_t>& table, size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        table[offset + size_t(i)] = uint8_t(bits >> (8 * i));
}

// The smallest power of two not below n: 300 gives 512 and 256 stays 256.
int NextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

}  // namespace

unsigned CodePage1252ToUnicode(unsigned char byte)
{
    // Bytes 128 to 159, the only printable range where the code page differs from Unicode; 0 marks
    // an undefined byte.
    static const unsigned High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (byte < 32 || byte == 127)
        return 0;
    if (byte >= 128 && byte < 160)
        return High[byte - 128];
    return byte;
}

bool BakeFont(const FontBakeRequest& request, TexFileContent& out, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library))
        return fail("FreeType cannot start");
    FT_Face face = nullptr;
    if (FT_New_Face(library, request.FontFile.c_str(), 0, &face)) {
        // The library has to be closed by hand on this early exit.
        FT_Done_FreeType(library);
        return fail("cannot read the font " + request.FontFile);
    }
    std::vector<Glyph> glyphs;
    int ascent = 0, cellHeight = 0;
    bool ok = FT_Set_Pixel_Sizes(face, 0, FT_UInt(request.PixelHeight)) == 0;
    if (ok) {
        // FreeType gives these sizes in 1/64 pixel. The descender is negative below the baseline,
        // so subtracting it adds its depth.
        ascent = int(face->size->metrics.ascender >> 6);
        cellHeight = ascent - int(face->size->metrics.descender >> 6);
        // The cell height is stored in one byte of the table. A failure here skips the glyph loop
        // but still reaches the clean-up below it.
        ok = cellHeight > 0 && cellHeight + 2 * MarginY < 256;
    }
    for (int code = 32; ok && code < 256; ++code) {
        const unsigned unicode = CodePage1252ToUnicode(uint8_t(code));
        if (unicode == 0)
            continue;
        const FT_UInt index = FT_Get_Char_Index(face, unicode);
        // Index 0 means that the font lacks the character. A skipped code keeps advance 0 in the
        // table.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.Code = code;
        // Rounds 1/64 pixels to whole ones: 672 (10.5 pixels) gives 11. The lower limit is 1
        // because 0 means no glyph; the upper one, 249, keeps a cell within 255 pixels.
        g.Advance = std::clamp(int((slot->advance.x + 32) >> 6), 1, 255 - 2 * MarginX);
        g.Left = slot->bitmap_left;
        g.Top = slot->bitmap_top;
        g.Width = int(slot->bitmap.width);
        g.Rows = int(slot->bitmap.rows);
        g.Coverage.resize(size_t(g.Width) * size_t(g.Rows));
        // Row by row, because FreeType's rows may be padded to pitch bytes. A blank such as the
        // space has no rows but still keeps its advance.
        for (int y = 0; y < g.Rows; ++y)
            std::memcpy(&g.Coverage[size_t(y) * size_t(g.Width)],
                        slot->bitmap.buffer + ptrdiff_t(y) * slot->bitmap.pitch, size_t(g.Width));
        glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok || glyphs.empty())
        return fail("the font gives no glyphs at that size");

    Glyph cursor;
    cursor.Code = 1;
    cursor.Advance = std::max(2, request.PixelHeight / 2);
    cursor.Solid = true;
    // Code 2 is a solid piece too: stretched along a segment it draws the intro's leader lines.
    Glyph bar = cursor;
    bar.Code = 2;
    glyphs.insert(glyphs.begin(), cursor);
    glyphs.push_back(bar);  // last, so the other glyphs keep their cells

    // Cells in rows, left to right.
    const int cellRows = cellHeight + 2 * MarginY;
    struct Place {
        int X, Y;
    };
    // places[i] belongs to glyphs[i], so the glyph list must not change from here on.
    std::vector<Place> places;
    int x = Padding, y = Padding;
    for (const Glyph& g : glyphs) {
        const int w = g.Advance + 2 * MarginX;
        // Starting a new row could not help such a glyph, so it is refused before placing.
        if (w + 2 * Padding > request.TextureWidth)
            return fail("a glyph is wider than the texture");
        // In a 512 pixel texture, cells with advance 16 are 22 wide and 24 apart: the 21st starts
        // at 482 and fits, the next would start at 506 and opens a new row.
        if (x + w + Padding > request.TextureWidth) {
            x = Padding;
            y += cellRows + Padding;
        }
        places.push_back({x, y});
        x += w + Padding;
    }
    RgbaImage image;
    image.Width = request.TextureWidth;
    image.Height = NextPowerOfTwo(y + cellRows + Padding);
    image.Pixels.assign(size_t(image.Width) * size_t(image.Height) * 4, 0);
    // Transparent pixels are white too, so filtering at a glyph's edge blends only alpha and
    // leaves no dark fringe.
    for (size_t p = 0; p < image.Pixels.size(); p += 4)
        image.Pixels[p] = image.Pixels[p + 1] = image.Pixels[p + 2] = 255;  // white; alpha is the glyph

    std::vector<uint8_t> table(BakedTableSize, 0);
    table[0] = uint8_t(cellHeight);
    table[1] = uint8_t(MarginX);
    table[2] = uint8_t(MarginY);
    const float tw = float(image.Width), th = float(image.Height);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        const int cx = places[i].X, cy = places[i].Y, cw = g.Advance + 2 * MarginX;
        if (g.Solid) {
            for (int py = MarginY; py < MarginY + cellHeight; ++py)
                for (int px = MarginX; px < MarginX + g.Advance; ++px)
                    image.At(cx + px, cy + py)[3] = 255;
        } else {
            // The bitmap's pixels that fall inside the cell; what overhangs the margins is cut off.
            for (int by = 0; by < g.Rows; ++by) {
                // Top counts upwards from the baseline, which lies at MarginY + ascent: with
                // ascent 30 and Top 20 the bitmap starts at row 12.
                const int py = MarginY + ascent - g.Top + by;
                if (py < 0 || py >= cellRows)
                    continue;
                for (int bx = 0; bx < g.Width; ++bx) {
                    const int px = MarginX + g.Left + bx;
                    if (px < 0 || px >= cw)
                        continue;
                    uint8_t& a = image.At(cx + px, cy + py)[3];
                    a = std::max(a, g.Coverage[size_t(by) * size_t(g.Width) + size_t(bx)]);
                }
            }
        }
        // An entry takes 17 bytes, one for the advance and four floats: code 65 starts at 3 + 1105
        // = 1108.
        const size_t at = size_t(3 + 17 * g.Code);
        table[at] = uint8_t(g.Advance);
        PutFloat(table, at + 1, float(cx) / tw);
        PutFloat(table, at + 5, float(cy) / th);
        PutFloat(table, at + 9, float(cx + cw) / tw);
        PutFloat(table, at + 13, float(cy + cellRows) / th);
    }

    // out is first touched here, after the last failure exit, so a false return leaves the
    // caller's content as it was.
    out = TexFileContent{};
    AddFormat(out, image, TexFormatByName("A8R8G8B8"), 0);
    out.Extra = std::move(table);
    out.HasExtra = true;
    return true;
}
