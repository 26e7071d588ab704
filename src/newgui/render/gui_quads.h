#pragma once
// GuiQuads: one batch of the new GUI. It keeps its vertices (screen pixels) and 16-bit indices in
// memory with the texture, colour, render mode, primitive kind and filter it is drawn with, and holds
// a permanent range of the renderer's device buffers (GuiRender), into which it is copied only when
// it changed. Drawing a batch is one draw call.
#include <cstddef>
#include <cstdint>

#include "newgui/anim/gui_geometry.h"

class DTexture;
class GuiFont;
struct GuiBufferRange;

// Render mode bits.
inline constexpr int GuiModeTexture = 0x01;  // the batch's texture is used
inline constexpr int GuiModeVertexMask = 0x06;  // vertex colour: 0x02 add, 0x04 modulate, 0x06 modulate x2
inline constexpr int GuiModeColourMask = 0x18;  // batch colour: 0x08 add, 0x10 modulate, 0x18 modulate x2
inline constexpr int GuiModeBlendMask = 0x60;  // 0x20 one/inv-src-colour, 0x40 alpha, 0x60 alpha/one

// Primitive kinds.
enum GuiPrimKind {
    GuiTriList = 0,
    GuiTriStrip = 1,
    GuiTriFan = 2,
    GuiLineList = 3,
    GuiLineStrip = 4,
    GuiPointList = 5
};

// Texture filters of stage 0.
enum GuiFilter { GuiFilterPoint = 0, GuiFilterLinear = 1, GuiFilterAnisotropic = 2 };

struct GuiVertex {
    float X = 0, Y = 0;
    uint32_t Colour = 0;
    float U = 0, V = 0;
};

class GuiQuads {
public:
    // Most vertices one batch holds: its indices, relative to its node's start, stay 16-bit.
    static constexpr int MaxVertices = 65536;

    // A batch without indices: colour opaque white, no texture, mode 0x08, point filter; registered
    // with the renderer (its range is taken in the dynamic chain when dynamic).
    GuiQuads(bool dynamic, int vertexCap, int primKind);
    // A batch with an index array (mode 0x45).
    GuiQuads(bool dynamic, int vertexCap, int indexCap, int primKind);
    virtual ~GuiQuads();
    GuiQuads(const GuiQuads&) = delete;
    GuiQuads& operator=(const GuiQuads&) = delete;

    void SetCounts(int vertices, int indices, int primitives);
    void SetVisible(bool visible);
    // Draws with the given colour and mode (callers pass mColour and mMode or override them).
    void Draw(uint32_t colour, int mode);
    void Draw() { Draw(mColour, mMode); }
    void Transform(const GuiMatrix& matrix);
    // Marks the batch changed and visible and tells the renderer (every fill ends so).
    void Touch();

    // One quad (a fan of 4 vertices): corners top-left, top-right, bottom-right, bottom-left.
    // Without a texture the mode becomes 0x42 and the filter point.
    void SetQuad(const GuiRect& r, uint32_t colour, DTexture* texture);
    void SetTexturedQuad(const GuiRect& r, uint32_t colour, DTexture* texture, const GuiRect& uv);
    // The texture repeats every tileW x tileH pixels.
    void SetTiledQuad(const GuiRect& r, uint32_t colour, DTexture* texture, float tileW, float tileH);
    // Untextured primitives of the points (cut to the capacities).
    void SetPoints(const GuiPoint* points, int count, uint32_t colour, int mode, int primKind);
    void SetIndexedPoints(const GuiPoint* points, int count, const uint16_t* indices, int indexCount, uint32_t colour,
                          int mode, int primKind);

    // ---- text (text/text_quads.cpp); the batch needs indices, 4 vertices and 6 indices a glyph ----
    // Appends one glyph when it fits (the pen moves only then).
    void AddGlyphIfRoom(int& vertexCount, int& indexCount, GuiPoint& pen, const char* character, uint32_t colour,
                        const GuiFont* font);
    // Text at the rounded position; maximum < 0: the whole text (bytes). The end pen in *end.
    void SetText(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum = -1,
                 GuiPoint* end = nullptr);
    void SetTextRight(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum = -1);
    void SetTextCentred(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum = -1);
    void SetTextLeftMiddle(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum = -1);
    void SetTextRightMiddle(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, int maximum = -1);
    // Text with colour codes "{n}" (index into colours, of count entries) and "{{" for "{".
    void SetMarkupText(GuiPoint pos, const char* text, const uint32_t* colours, int colourCount, const GuiFont* font,
                       int maximum = -1);
    // Word-wrapped text within width; the break character starts a new line. positions (when given)
    // receives the pen before each byte and after the text: room for strlen(text) + 1 points.
    // Returns the height of the text.
    int SetFormattedText(GuiPoint pos, const char* text, uint32_t colour, const GuiFont* font, float width,
                         char breakChar, GuiPoint* positions = nullptr);

    GuiVertex* mVertices = nullptr;
    uint16_t* mIndices = nullptr;
    uint8_t mVisible = 1;
    uint32_t mColour = 0xFFFFFFFF;
    DTexture* mTexture = nullptr;
    int mMode = 0x08;
    int mPrimKind = GuiTriList;
    int mFilter = GuiFilterPoint;
    int mVertexCap = 0, mVertexCount = 0, mIndexCap = 0, mIndexCount = 0, mPrimCount = 0;
    uint8_t mDynamic = 0;
    uint8_t mDirty = 0;
    GuiBufferRange* mRange = nullptr;
    GuiRect mBounds;  // the box of the vertices in use, as of the last fill (the renderer merges by it)

private:
    void Make(bool dynamic, int vertexCap, int indexCap, int primKind);
    void FillQuad(const GuiRect& r, uint32_t colour, DTexture* texture, const GuiRect& uv);
    void Clear() { SetCounts(0, 0, 0); }
    void FinishText(int vertexCount, int indexCount, const GuiFont* font);
};

// A batch for a text of up to that many glyphs that is filled again as the text changes: dynamic,
// and hidden until its first fill.
GuiQuads* NewGlyphBatch(int glyphs);
// A batch for a text laid out once: static, with room for one glyph more than asked, so that an
// empty text still has a batch to fill.
GuiQuads* NewFixedGlyphBatch(size_t glyphs);
