#pragma once
// GuiFont: a font texture with its glyph table and a scale from texture pixels to screen pixels; the
// same texture serves several fonts of different sizes. The table, delivered with the font texture,
// is a 3-byte header (line height, overlap, line gap) and 256 glyph records of 17 bytes (width, then
// the glyph's texture rectangle as four floats), indexed by character byte; double-byte code pages
// add sub-tables of the same layout, selected by lead-byte glyphs.
#include <cstdint>
#include <memory>
#include <vector>

class DTexture;

struct GuiGlyph {
    uint8_t Width = 0;
    float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
};

class GuiFont {
public:
    static constexpr int TableSize = 3 + 256 * 17;  // one table (header and glyph records)

    // Copies the table (a table shorter than one table is completed with empty glyphs, and logged);
    // the scale grows by 1.5 in the double-byte code pages.
    GuiFont(DTexture* texture, const uint8_t* table, int tableSize, float scale);

    // The glyph of the character at text (one byte, or a lead byte and its trail byte).
    GuiGlyph GetGlyph(const char* text) const;
    // Bytes of the character at text: 0 at the end, 2 for a double-byte character, else 1. A lead
    // byte followed by the end of the text ends the text.
    int CharBytes(const char* text) const;
    // Sum of the advances of the first maxChars characters (< 0: all), truncated.
    int TextWidth(const char* text, int maxChars = -1) const;
    // Height of the text wrapped at width (breakChar also starts a new line); the end pen in *endX,
    // *endY when given.
    int LayoutText(const char* text, int width, char breakChar, float* endX = nullptr, float* endY = nullptr) const;

    int LineHeightPixels() const { return mTable[0]; }
    float Advance(const GuiGlyph& g) const { return float(int(g.Width) - int(mTable[1])) * mScale; }
    int QuadWidth(const GuiGlyph& g) const { return int(float(g.Width) * mScale); }
    int LineHeight() const { return int(float(mTable[0]) * mScale); }  // for centring
    float LineStep() const { return float(int(mTable[0]) - int(mTable[2])) * mScale; }

    std::vector<uint8_t> mTable;
    DTexture* mTexture = nullptr;
    float mScale = 1.0f;

private:
    // The sub-table a lead-byte glyph selects, -1 when the byte is no lead byte or its sub-table is
    // not in the table.
    int SubTableOf(uint8_t lead) const;
    GuiGlyph Record(int table, uint8_t index) const;
};

// Every GUI font; they live until the program ends (or Clear).
class GuiFontList {
public:
    static GuiFont* Add(DTexture* texture, const uint8_t* table, int tableSize, float scale);
    static void Clear();
    static int Count();

private:
    static std::vector<std::unique_ptr<GuiFont>>& Fonts();
};
