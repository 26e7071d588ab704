#pragma once
// What the text printer and the inscription printer share: their fonts, the placement of a glyph at
// the pen, clipping, colour packing and the six-vertex quads they draw with.
//
// A font is a texture whose extra data block holds the font table (at least FontTableSize bytes,
// little-endian, unaligned): byte 0 the cell height H, byte 1 the horizontal margin MX, byte 2 the
// vertical margin MY (font units), then for each character code c (0..255) at 3 + 17 c its advance
// (byte, 0 = no glyph) and four floats: its cell's left u, top v, right u and bottom v. The texture
// is looked up as "<name>__<code page>" first, then as "<name>".
#include <cstdint>

class DSpace;
class DTexture;
struct ScreenVertex;

inline constexpr int MaxPrinterFonts = 10;
inline constexpr int FontTableSize = 4355;

// Alignment bits: centre the string on the pen, or end it at the pen; centre the glyph line
// vertically on the pen, or put its bottom on the pen.
inline constexpr int32_t AlignCentre = 1;
inline constexpr int32_t AlignRight = 2;
inline constexpr int32_t AlignMiddle = 4;
inline constexpr int32_t AlignBottom = 8;

// A loaded font: the texture (one reference held) and a checked copy of its table.
struct PrinterFont {
    DTexture* Texture = nullptr;
    int CellHeight = 0;
    int MarginX = 0;
    int MarginY = 0;
    uint8_t Advance[256] = {};
    float Cell[256][4] = {};  // left u, top v, right u, bottom v

    // Takes the texture from the device's cache and copies its table. False (and no reference kept)
    // when neither texture exists, its table is shorter than FontTableSize or its cell height is 0.
    // A glyph whose cell does not lie within the texture (coordinates outside 0..1, or not numbers)
    // is dropped from the copy, as if the font had none, and reported in the log.
    bool Load(DSpace* ds, const char* name);
    // Copies a font table of size bytes (the part of Load that reads the table; no texture is
    // kept). False when it is shorter than FontTableSize or its cell height is 0.
    bool ReadTable(const uint8_t* table, int32_t size, const char* name);
    // Drops the texture reference.
    void Release();
};

// Where a glyph of the font goes for the pen and style: its rectangle (left, top, right, bottom, in
// layout units) and the pen's advance. The line top is penY, less size / 2 with AlignMiddle, else
// less size with AlignBottom; the quad reaches the margins beyond the advance and the line.
struct GlyphPlacement {
    float Rect[4];
    float Advance;
    float LineTop;
};
GlyphPlacement PlaceGlyph(const PrinterFont& font, int code, float penX, float penY, float size, float widthFactor,
                          int32_t align);

// The sum of the advances of the text's bytes, times widthFactor x size / H.
float FontTextWidth(const PrinterFont& font, const char* text, float size, float widthFactor);

// Cuts the rectangle back to the clip rectangle, the texture coordinates moving in proportion. False
// when the rectangle lies wholly outside the clip rectangle.
bool ClipGlyph(const float rect[4], const float tex[4], const float clip[4], float outRect[4], float outTex[4]);

// The colour packed as A8R8G8B8: each channel 255 at 1 or more, 0 at 0 or less, else c x 255 + 0.5
// truncated.
uint32_t PackGlyphColour(float r, float g, float b, float a);

// The six vertices of a quad from its corners (top-left, top-right, bottom-left, bottom-right; x, y
// pairs, already scaled to the screen) and texture coordinates (left u, top v, right u, bottom v):
// the triangles (left-bottom, left-top, right-bottom) and (right-bottom, left-top, right-top). The
// colour is left as it is.
void WriteQuadCorners(ScreenVertex* v, const float corners[8], const float tex[4]);
// An empty quad: all zero, x at -1000 (off the screen).
void ClearQuad(ScreenVertex* v);
