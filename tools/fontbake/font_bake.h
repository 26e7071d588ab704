#pragma once
// Bakes a scalable font into a font texture: the glyphs of one 8-bit code page rendered with FreeType
// into cells of a white texture whose alpha is the coverage, and the font table that the text
// printers read from the texture's extra data block:
//   byte 0 cell height H, byte 1 horizontal margin MX, byte 2 vertical margin MY (texture pixels),
//   then for each code c (0..255) at 3 + 17 c: advance (u8, 0 = no glyph) and the cell's left u,
//   top v, right u, bottom v as little-endian floats.
// A glyph's cell is MX + advance + MX pixels wide and MY + H + MY high; the pen lies MX pixels right
// of its left edge and the line's top MY pixels below its top edge. Code 1 holds a solid block, the
// typing cursor of the printers; code 2 another, the piece that leader lines are stretched from.
#include <string>

#include "basic/formats/tex_file.h"

inline constexpr int BakedTableSize = 3 + 256 * 17;

struct FontBakeRequest {
    std::string FontFile;  // a TrueType or OpenType file
    int PixelHeight = 32;  // the em size in texture pixels
    int TextureWidth = 512;
};

// The texture content (A8R8G8B8 with a full mip chain, the table as its extra block), or false with
// a message in *error.
bool BakeFont(const FontBakeRequest& request, TexFileContent& out, std::string* error);

// The Unicode character of a byte of code page 1252; 0 for the bytes the code page leaves undefined
// and for the control codes.
unsigned CodePage1252ToUnicode(unsigned char byte);
