#pragma once
// InscriptionPrinter: prints text into a texture (a ship's name on its model). It uses the text
// printer's font files, glyph placement, clipping and vertices, without queue, timing or effects:
// every character goes into its font's vertices at once; the owner draws the whole content once
// into a render target and then destroys the printer.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/printer_font.h"

class DSpace;
class QuadBuffer;

class InscriptionPrinter {
public:
    InscriptionPrinter();
    // Frees each font's vertices and releases its texture.
    virtual ~InscriptionPrinter();
    InscriptionPrinter(const InscriptionPrinter&) = delete;
    InscriptionPrinter& operator=(const InscriptionPrinter&) = delete;

    // Binds the printer to the device and copies its scale from the 1024 x 768 virtual screen;
    // clears the style, width factor 1, clip rectangle 0, 0, 1024, 768. Always true.
    bool Init(DSpace* ds);
    // As TextPrinter::AddFont: false when 10 fonts are loaded or the font cannot be loaded.
    bool AddFont(const char* name);
    // Writes the string at the pen: AlignCentre moves the pen left by half its width first,
    // AlignRight by its whole width.
    void Print(const char* text);
    // Draws every font's glyphs (texture times diffuse colour, blended), one draw per font.
    void Render();

    // The glyphs written so far (for tests).
    struct Glyph {
        int32_t Id, Font, First;
    };
    const std::vector<Glyph>& Glyphs() const { return Written; }
    const ScreenVertex* QuadOf(const Glyph& g) const;

    DSpace* DS = nullptr;
    float ScaleX = 1.0f, ScaleY = 1.0f;  // multiply every vertex position
    // Style.
    int32_t Id = 0;
    float PenX = 0, PenY = 0;
    int32_t Align = 0;
    int32_t Font = 0;
    float Size = 0;
    float WidthFactor = 1.0f;
    float Color[4] = {};
    float ClipRect[4] = {0, 0, 1024, 768};  // left, top, right, bottom

private:
    // Puts one character (0..255) at the pen; see the definition.
    void PutChar(int code);

    std::vector<PrinterFont> Fonts;
    std::vector<std::unique_ptr<QuadBuffer>> Buffers;
    std::vector<Glyph> Written;
};
