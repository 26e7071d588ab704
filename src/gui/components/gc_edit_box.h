#pragma once
// GcEditBox: one line of text ("EDITBOX"): a label by default, an input field when writable. It is
// also the cell of list boxes and text boxes and the caption of windows and buttons. Besides editing
// it offers a typing effect (the text revealed character by character behind a block cursor), a
// blinking edit cursor, a frame and a background.
//
// The text machinery of the old GUI lives here: the GUI font sizes, measuring, laying out glyph quads
// in the box (alignment, "#NN" colour escapes, clipping, the typing count) and drawing them from a
// buffer of the box's own.
#include <memory>
#include <vector>

#include "basic/math/value_ramp.h"
#include "gui/core/gc_component.h"

class DDynVertexBuffer;
struct PrinterFont;

// A row of the GUI font sizes: a fixed-height flag (the font's cell height instead of Height), the
// glyph height in GUI units and the desktop's font row.
struct GuiFontSize {
    bool FixedHeight;
    float Height;
    int32_t FontRow;
};
inline constexpr int GuiFontSizeCount = 30;
extern const GuiFontSize GuiFontSizes[GuiFontSizeCount];

struct EditBoxSettings {
    bool ReadOnly = true;
    bool HasBorder = false;
    bool HasBackground = false;
    bool FocusOnClick = true;
    bool UpperCase = false;
    int32_t FontSize = 0;
    int32_t Align = 1;  // 0 left, 1 centre, 2 right
    ColorF TextColor{0, 0, 0, 0};
    ColorF BorderColor{0, 0, 0, 0};
    ColorF BackgroundColor{0, 0, 0, 0};
    float Spacing = 3.0f;
    int32_t TypeEffect = 0;  // 1: typing effect
    float CharSpacing = 0.0f;
};

// Notification parameters of edit boxes.
enum EditBoxEvent : int32_t {
    EditLeftClick = 2000,
    EditRightClick = 2002,
    EditFocused = 2004,
    EditEnter = 2005,  // + 65536 for Escape
    EditChanged = 2006,
};

class GcEditBox : public GcComponent {
public:
    static constexpr int TextSize = 128;  // at most 127 characters
    static constexpr int MaxGlyphs = 128;

    explicit GcEditBox(GcDesktop* desktop);
    ~GcEditBox() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcEditBox* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const EditBoxSettings& settings);

    void PlayShowAnim() override;
    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    bool Show() override;
    void FreeResources() override;
    GcComponent* Clone() const override;
    bool Focusable() const override { return !Settings.ReadOnly; }
    bool HasFocus() const override { return Focused; }
    void SetFocus(bool on) override { Focused = on; }

    void SetText(const char* text);
    void SetNumber(int32_t n);
    void SetRandomText(int32_t length, int32_t kind);
    void SetTypeEffect(int32_t mode);
    bool Editable() const { return !Settings.ReadOnly && Focused; }

    // Text measuring and layout (GUI units).
    float MeasureText(int32_t first, int32_t last) const;
    // The same for characters of another text in this box's font.
    float MeasureChars(const char* text, int32_t first, int32_t last) const;
    float TextWidth() const;
    int32_t VisibleLength() const;
    // Lays out characters first..last into the glyphs (at most count when count is not 0); answers
    // where the text starts (0 when a character without a glyph ended it).
    float BuildText(float x, float y, int32_t first, int32_t last, int32_t count);
    // The glyph height of the box's font size.
    float GlyphHeight() const;

    bool Focused = false;
    bool Typing = false;
    EditBoxSettings Settings;
    float DrawnWidth = 0.0f;
    char Text[TextSize] = " ";
    int32_t Cursor = 0;
    bool Hidden = false;
    std::vector<ScreenVertex> Glyphs;  // six per glyph, device pixels
    int32_t PrintedChars = 0;
    GcViewport TextViewport;  // device pixels
    std::unique_ptr<ValueRamp> TypeRamp;
    std::unique_ptr<ColorRamp> CursorRamp;
    float TypedCount = 0.0f;
    ColorF CursorColor{0, 0, 0, 0};

private:
    void Setup(const char* name, const EditBoxSettings& settings);
    const PrinterFont* Font() const;
    float CharWidth(const PrinterFont& font, uint8_t c) const;
    bool InsertChar(char c);
    void DrawGlyphs(const GcViewport* viewport);
    int32_t Length() const;
    std::unique_ptr<DDynVertexBuffer> GlyphBuffer;
};
