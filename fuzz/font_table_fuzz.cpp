// Fuzzes the printers' font tables and glyph layout: the input's first 4355 bytes (or fewer) are a
// font table, the rest a text laid out with it, measured and clipped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/printer_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrinterFont font;
    const size_t tableSize = size < size_t(FontTableSize) ? size : size_t(FontTableSize);
    if (!font.ReadTable(data, int32_t(tableSize), "fuzz"))
        return 0;
    std::vector<char> text(data + tableSize, data + size);
    text.push_back(0);
    const float clip[4] = {0, 0, 1024, 768};
    for (int32_t align = 0; align < 16; align += 5) {
        float pen = 10;
        for (const char* p = text.data(); *p; ++p) {
            const int code = static_cast<unsigned char>(*p);
            const GlyphPlacement g = PlaceGlyph(font, code, pen, 100, 24, 1.5f, align);
            float rect[4], tex[4];
            ClipGlyph(g.Rect, font.Cell[code], clip, rect, tex);
            pen += g.Advance;
        }
    }
    FontTextWidth(font, text.data(), 24, 1.0f);
    return 0;
}
