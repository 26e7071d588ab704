/*
 * Holds one line of text and turns it into textured quads. Read, Create and Clone all go through
 * Setup; after that SetText, InsertChar and OnInput change Text, and Dirty records that the quads
 * are out of date. Update advances the two ramps, has BuildText fill Glyphs, queues the rectangles
 * of background, border and cursors, and computes TextViewport. Draw shows those rectangles and
 * then DrawGlyphs copies Glyphs into a vertex buffer, so it shows what the last Update laid out.
 * Measuring and layout share CharWidth and IsEscape, which keeps alignment and cursor in step with
 * the glyphs.
 */
#include "gui/components/gc_edit_box.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "basic/device/dspace.h"
#include "basic/device/dyn_buffer.h"
#include "basic/device/screen_clip.h"
#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "basic/texture/texture.h"
#include "gui/components/gc_keyword.h"
#include "gui/gc_desktop.h"
#include "gui/printer_font.h"
#include "script/text/text_table.h"

// Settings.FontSize is the index here. The fixed-height flag is false in all rows, so GlyphHeight
// answers the second column. Rows 20 to 27 repeat the heights of rows 10 to 17 with font row 0
// instead of 3. A row of height 0 gives characters a width of 0, which still counts as having a
// glyph.
const GuiFontSize GuiFontSizes[GuiFontSizeCount] = {
    {false, 10, 2}, {false, 11, 2}, {false, 12, 2}, {false, 21, 2}, {false, 7, 1},  {false, 7, 1},
    {false, 7, 1},  {false, 7, 1},  {false, 7, 1},  {false, 7, 1},  {false, 9, 3},  {false, 8, 3},
    {false, 16, 3}, {false, 11, 3}, {false, 20, 3}, {false, 9, 3},  {false, 40, 3}, {false, 7, 3},
    {false, 0, 0},  {false, 0, 0},  {false, 9, 0},  {false, 8, 0},  {false, 16, 0}, {false, 11, 0},
    {false, 20, 0}, {false, 9, 0},  {false, 40, 0}, {false, 7, 0},  {false, 0, 0},  {false, 0, 0},
};

namespace {

// "#" and two digits: a colour escape.
bool IsEscape(const char* text, int32_t i, int32_t length)
{
    // The length test comes before the digits are read: "#12" alone passes (0 + 2 < 3), while "#1"
    // is ordinary text. The casts matter because isdigit is undefined for negative char values.
    return text[i] == '#' && i + 2 < length && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
           std::isdigit(static_cast<unsigned char>(text[i + 2]));
}

// Font sizes outside the table are taken as the nearest row.
int32_t ClampFontSize(int32_t size) { return std::clamp(size, 0, GuiFontSizeCount - 1); }

}  // namespace

// The constructor alone does not make a usable box: the ramps exist and the font size is clamped
// only after Setup.
GcEditBox::GcEditBox(GcDesktop* desktop) : GcComponent(desktop) { }

// Inside a destructor a virtual call goes no further down than this class, so an override of Hide
// in a derived class would not run here.
GcEditBox::~GcEditBox() { Hide(); }

// Collects the keywords into a local settings object and applies them in one Setup at the end, so
// their order in the file does not matter; a repeated keyword overwrites the earlier value.
GcComponent* GcEditBox::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // The unique_ptr frees the half-read box if anything below throws; release hands it to the
    // caller on success.
    auto box = std::make_unique<GcEditBox>(desktop);
    box->ReadHeader(file);
    EditBoxSettings s;
    char textId[TokenBufferSize] = {};
    bool hasText = false;
    char word[TokenBufferSize];
    while (GcComponent::NextWord(file, word, sizeof word)) {
        if (IsGcKeyword(word, "Writable")) {
            s.ReadOnly = false;
        } else if (IsGcKeyword(word, "FontSize") || IsGcKeyword(word, "Font")) {
            s.FontSize = ClampFontSize(file->ReadInt());
        } else if (IsGcKeyword(word, "HorAlign") || IsGcKeyword(word, "Align")) {
            s.Align = ReadAlign(file);
        } else if (IsGcKeyword(word, "TextColor")) {
            file->ReadColor(&s.TextColor.r);
        } else if (IsGcKeyword(word, "Border")) {
            s.HasBorder = true;
            file->ReadColor(&s.BorderColor.r);
        } else if (IsGcKeyword(word, "BackGround")) {
            s.HasBackground = true;
            file->ReadColor(&s.BackgroundColor.r);
        } else if (IsGcKeyword(word, "Spacing")) {
            s.Spacing = ReadCoordinate(file);
        } else if (IsGcKeyword(word, "CharSpacing")) {
            s.CharSpacing = ReadCoordinate(file);
        } else if (IsGcKeyword(word, "Text")) {
            // Only the identifier is kept here; the text itself is looked up after Setup.
            file->ReadString(textId, sizeof textId);
            hasText = true;
        } else if (IsGcKeyword(word, "FocusOnClick")) {
            s.FocusOnClick = true;
        } else if (IsGcKeyword(word, "UpperCase")) {
            s.UpperCase = true;
        } else {
            // Words that are not edit box keywords go to the base class, which has to consume
            // their arguments from the file.
            box->ReadKeyword(file, word);
        }
    }
    box->Setup(name, s);
    // This must follow Setup, which resets Text to a blank and stores the UpperCase setting that
    // SetText applies. If the lookup gives null, SetText returns at once and the blank stays.
    if (hasText)
        box->SetText(TextTable.Find(textId));
    return box.release();
}

GcEditBox* GcEditBox::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const EditBoxSettings& settings)
{
    auto* box = new GcEditBox(desktop);
    box->SetHeader(x, y, width, height);
    box->Setup(name, settings);
    return box;
}

// Shared by Read, Create and Clone. It overwrites Text, so a caller sets the text afterwards.
void GcEditBox::Setup(const char* name, const EditBoxSettings& settings)
{
    BatchCapacity = 3;
    Prepare(name);
    Settings = settings;
    // Font, GlyphHeight and CharWidth index GuiFontSizes with this value unchecked, so code that
    // changes FontSize later must keep it within 0 to 29.
    Settings.FontSize = ClampFontSize(Settings.FontSize);
    StopFlags[6] = true;
    SetTypeEffect(Settings.TypeEffect);
    CursorRamp = std::make_unique<ColorRamp>();
    // Same red, green and blue with alpha 0, so the cursor fades in and out without shifting its
    // hue. The ramp works on CursorColor by address and so belongs to this one object.
    const ColorF clear{Settings.TextColor.r, Settings.TextColor.g, Settings.TextColor.b, 0.0f};
    CursorRamp->Init(&CursorColor, clear, Settings.TextColor, 5.0f);
    std::strcpy(Text, " ");
    TypeCode = GcTypeEditBox;
}

// The ramps point into their own box, so they are built anew by Setup instead of being copied.
// Focus, cursor position and a running typing effect are not carried over.
GcComponent* GcEditBox::Clone() const
{
    auto* box = new GcEditBox(Desktop);
    box->CopyBaseFrom(*this);
    box->Setup(Name, Settings);
    // Copied after Setup, which has just written a blank. This bypasses SetText, so the ramp's
    // upper end has to be set again below.
    std::memcpy(box->Text, Text, sizeof Text);
    if (box->TypeRamp)
        box->TypeRamp->Max = float(box->VisibleLength());
    return box;
}

// The ramp is created once and kept, even if the mode later returns to 0; PlayShowAnim and Update
// test for mode 1 before they use the effect.
void GcEditBox::SetTypeEffect(int32_t mode)
{
    Settings.TypeEffect = mode;
    if (mode != 0 && !TypeRamp) {
        TypeRamp = std::make_unique<ValueRamp>();
        // The ramp writes the number of revealed characters into TypedCount, which Update reads
        // after advancing it.
        TypeRamp->Init(&TypedCount);
        TypeRamp->Mode = RampStop;
        TypeRamp->State = RampStopped;
        TypeRamp->Speed = 70.0f;
        TypeRamp->Min = 0.0f;
        TypeRamp->Max = float(VisibleLength());
    }
}

// Restarts the reveal from nothing. Typing stays set until Update finds the ramp stopped, and
// Dirty stays set for just as long.
void GcEditBox::PlayShowAnim()
{
    if (Settings.TypeEffect != 1)
        return;
    TypedCount = 0.0f;
    if (TypeRamp)
        TypeRamp->State = RampRising;
    Typing = true;
    Dirty = true;
    Hidden = false;
}

bool GcEditBox::Show()
{
    if (!GcComponent::Show())
        return false;
    Dirty = true;
    return true;
}

// DrawGlyphs makes the buffer again when it next needs one, so this may be called between frames.
void GcEditBox::FreeResources() { GlyphBuffer.reset(); }

int32_t GcEditBox::Length() const { return int32_t(std::strlen(Text)); }

// Null is ignored and longer text is cut to 127 characters. No notification is sent, unlike for
// edits made by the user.
void GcEditBox::SetText(const char* text)
{
    if (!text)
        return;
    char next[TextSize];
    std::strncpy(next, text, TextSize - 1);
    next[TextSize - 1] = 0;
    if (Settings.UpperCase)
        for (char* p = next; *p; ++p)
            *p = char(std::toupper(static_cast<unsigned char>(*p)));
    // Compared after upper-casing, so setting "abc" again on an UpperCase box that holds "ABC"
    // changes nothing. Leaving here also keeps a running typing effect from restarting and the
    // cursor from jumping.
    if (std::strcmp(next, Text) == 0)
        return;
    Dirty = true;
    std::memcpy(Text, next, sizeof Text);
    Cursor = Settings.ReadOnly ? 0 : Length();
    // The reveal counts visible characters only: "#12abc" has length 6 but the ramp ends at 3. It
    // is set before PlayShowAnim starts the ramp.
    if (TypeRamp)
        TypeRamp->Max = float(VisibleLength());
    if (!Hidden)
        PlayShowAnim();
}

void GcEditBox::SetNumber(int32_t n)
{
    // The longest value, "-2147483648", takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(n));
    SetText(text);
}

void GcEditBox::SetRandomText(int32_t length, int32_t kind)
{
    char text[TextSize];
    // Leaves room for the terminator at index 127 and turns a negative length into an empty text.
    length = std::clamp(length, 0, TextSize - 1);
    const int32_t range = kind == 0 ? 9 : kind == 1 ? 19 : 39;
    const char base = kind == 1 ? 'A' : '0';
    for (int32_t i = 0; i < length; ++i)
        text[i] = char(base + Rand() * range / 32768);
    text[length] = 0;
    SetText(text);
}

// ---- measuring and layout ---------------------------------------------------------------------------

const PrinterFont* GcEditBox::Font() const
{
    // Null without a desktop; the measuring, layout and drawing code checks for it.
    return Desktop ? Desktop->FontOf(GuiFontSizes[Settings.FontSize].FontRow) : nullptr;
}

float GcEditBox::GlyphHeight() const
{
    const GuiFontSize& s = GuiFontSizes[Settings.FontSize];
    const PrinterFont* font = Font();
    return s.FixedHeight && font ? float(font->CellHeight) : s.Height;
}

// Scales the advance from font pixels to GUI units by the part of the cell between the top and
// bottom margins. With advance 12, cell height 24, margins 1 and 3 and size 10 the width is 12 *
// 10 / 20 = 6. A negative answer means no glyph, and the span test also prevents a division by
// zero.
float GcEditBox::CharWidth(const PrinterFont& font, uint8_t c) const
{
    const GuiFontSize& s = GuiFontSizes[Settings.FontSize];
    const float* m = GcFonts[s.FontRow].Margins;
    const float span = float(font.CellHeight) - m[1] - m[3];
    if (font.Advance[c] == 0 || !(span > 0.0f))
        return -1.0f;  // no glyph
    return float(font.Advance[c]) * s.Height / span;
}

float GcEditBox::MeasureText(int32_t first, int32_t last) const { return MeasureChars(Text, first, last); }

// Both ends are inclusive and are clamped to the text. Colour escapes and characters without a
// glyph add no width. A range must not begin inside an escape, or its digits are measured as
// letters.
float GcEditBox::MeasureChars(const char* text, int32_t first, int32_t last) const
{
    const PrinterFont* font = Font();
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    last = std::min(last, length - 1);
    if (!font || last < first)
        return 0.0f;
    float width = 0.0f;
    bool any = false;
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        if (IsEscape(text, i, length)) {
            i += 2;
            continue;
        }
        const float w = CharWidth(*font, uint8_t(text[i]));
        if (w < 0.0f)
            continue;
        width += Settings.CharSpacing + w;
        any = true;
    }
    // The loop adds spacing after each character, so the last one is taken off: widths 5, 7 and 6
    // with spacing 2 give 24 - 2 = 22. The flag keeps a range without glyphs at 0 instead of minus
    // the spacing.
    return any ? width - Settings.CharSpacing : 0.0f;
}

float GcEditBox::TextWidth() const { return MeasureText(0, Length() - 1); }

int32_t GcEditBox::VisibleLength() const
{
    const int32_t length = Length();
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (IsEscape(Text, i, length)) {
            i += 2;
            continue;
        }
        ++n;
    }
    return n;
}

float GcEditBox::BuildText(float x, float y, int32_t first, int32_t last, int32_t count)
{
    // Cleared before the early returns, so an empty text or a missing font leaves nothing for
    // DrawGlyphs to draw.
    PrintedChars = 0;
    DrawnWidth = 0.0f;
    Glyphs.clear();
    const int32_t length = Length();
    last = std::min(last, length - 1);
    if (length == 0 || last < first)
        return x;
    // The whole text is measured, not first..last, so a partly revealed line already stands where
    // the full one will.
    const float w = TextWidth();
    float start = x + Settings.Spacing;
    // With x 10, Width 100, text width 40 and Spacing 3, centred text starts at 40 and
    // right-aligned text at 67.
    if (Settings.Align == 1)
        start = x + (float(Width) - w) / 2.0f;
    else if (Settings.Align == 2)
        start = x + float(Width) - Settings.Spacing - w;
    const PrinterFont* font = Font();
    if (!font)
        return start;
    const GuiFontSize& size = GuiFontSizes[Settings.FontSize];
    const float* m = GcFonts[size.FontRow].Margins;
    const float g = GlyphHeight();
    const float top = y + std::floor(float(Height) / 2.0f) - std::floor(g / 2.0f);
    const float bottom = top + g;
    const float sx = ScaleX(), sy = ScaleY();
    // The fallback of 1 avoids dividing by zero when there is no texture size.
    const float texW = font->Texture && font->Texture->Width > 0 ? float(font->Texture->Width) : 1.0f;
    const float texH = font->Texture && font->Texture->Height > 0 ? float(font->Texture->Height) : 1.0f;
    uint32_t colour = ColorToArgb(TransformColor(Settings.TextColor));
    float pen = start;
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        if (IsEscape(Text, i, length)) {
            // "#07" selects entry 7. The colour holds until the next escape or the end of the
            // text, and goes through the same transform as TextColor.
            const int index = (Text[i + 1] - '0') * 10 + (Text[i + 2] - '0');
            const float* d = DefaultColors[index];
            colour = ColorToArgb(TransformColor(d[0], d[1], d[2], d[3]));
            i += 2;
            continue;
        }
        const uint8_t c = uint8_t(Text[i]);
        const float cw = CharWidth(*font, c);
        // Layout ends here, but quads already made and their count stay valid.
        if (cw < 0.0f)
            return 0.0f;
        const float left = pen, right = pen + cw;
        if (left > x + float(Width) - Settings.Spacing + 1.0f || top > y + float(Height) || bottom < y)
            break;
        // A character wholly left of the inner edge gets no quad but still moves the pen below.
        // One that straddles the edge is emitted whole and trimmed by TextViewport when drawing.
        // The MaxGlyphs limit matches the size of the vertex buffer.
        if (right >= x + Settings.Spacing && PrintedChars < MaxGlyphs) {
            float l = left * sx, t = top * sy, r = right * sx, b = bottom * sy;
            if (sy == 1.0f) {
                l -= 0.5f;
                t -= 0.5f;
                b += 0.5f;
            }
            const float* cell = font->Cell[c];
            // Insets the cell by its margins and divides by the texture size to get texture
            // coordinates. Codes up to 90, "Z" in ASCII, also lose the m[1] strip at the top;
            // later ones such as lower-case letters keep it.
            const float tex[4] = {cell[0] + (float(font->MarginX) + m[0]) / texW,
                                  cell[1] + (c <= 90 ? float(font->MarginY) + m[1] : float(font->MarginY)) / texH,
                                  cell[2] - (float(font->MarginX) + m[2]) / texW,
                                  cell[3] - (float(font->MarginY) + m[3]) / texH};
            const float corners[8] = {l, t, r, t, l, b, r, b};
            const size_t at = Glyphs.size();
            // Two triangles of three vertices per glyph; DrawGlyphs relies on this when it draws
            // PrintedChars * 2 triangles.
            Glyphs.resize(at + 6);
            WriteQuadCorners(&Glyphs[at], corners, tex);
            for (size_t k = at; k < at + 6; ++k) {
                Glyphs[k].Z = 0.0f;
                Glyphs[k].Rhw = 1.0f;
                Glyphs[k].Colour = colour;
            }
            ++PrintedChars;
        }
        // Counts characters skipped on the left too, so start + DrawnWidth is the pen position
        // where Update puts the typing block.
        DrawnWidth += cw + Settings.CharSpacing;
        pen += cw + Settings.CharSpacing;
        if (count != 0 && PrintedChars >= count)
            break;
    }
    return start;
}

// ---- editing and input ------------------------------------------------------------------------------

bool GcEditBox::InsertChar(char c)
{
    Dirty = true;
    const int32_t length = Length();
    // The width tested is the one before insertion: at Width 100 and Spacing 3 a character is
    // refused once the text is wider than 94, so the last one accepted may reach past that.
    if (!Editable() || TextWidth() > float(Width) - 2.0f * Settings.Spacing || length >= TextSize - 1)
        return false;
    // The cursor may stand beyond the end (Right moves it there): the character goes at the end.
    const int32_t at = std::min(Cursor, length);
    // The count includes the terminator: inserting at 1 in "abcd" moves the four bytes "bcd" and
    // the zero.
    std::memmove(Text + at + 1, Text + at, size_t(length - at + 1));
    Text[at] = c;
    Cursor = std::min(at + 1, 254);
    return true;
}

bool GcEditBox::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    if (!GcComponent::OnInput(x, y, message, param))
        return false;
    // The low 16 bits name the message, the high 16 bits carry the character or key code.
    const uint32_t m = message & 0xFFFF;
    const uint32_t code = message >> 16;
    const int32_t length = Length();
    if (m == gcmsg::Char) {
        switch (code) {
        case 8: {
            const int32_t at = std::min(Cursor, length);
            if (!Editable() || at <= 0)
                return false;
            MarkDirty();
            // Moves the tail and its terminator down by one: in "abc" with the cursor at 2 this
            // leaves "ac" and the cursor at 1.
            std::memmove(Text + at - 1, Text + at, size_t(length - at + 1));
            Cursor = at - 1;
            Notify(gcmsg::Notification, EditChanged);
            return true;
        }
        // Tab, backslash, closing bracket and backquote are never inserted, and are reported as
        // not handled.
        case 9:
        case 92:
        case 93:
        case 96: return false;
        case 13:
        case 27:
            if (!Editable())
                return false;
            // Enter sends 2005 and Escape 2005 + 65536 = 67541.
            Notify(gcmsg::Notification, EditEnter + (code == 27 ? 65536 : 0));
            return true;
        default:
            if (InsertChar(char(code))) {
                Notify(gcmsg::Notification, EditChanged);
                return true;
            }
            // A focused field that is full still claims the key, so it does not go on as
            // unhandled.
            return Editable();
        }
    }
    if (m == gcmsg::KeyDown) {
        if (!Editable())
            return false;
        switch (code) {
        case 46:
            if (length >= 2 && Cursor < length - 1) {
                MarkDirty();
                // Moves the characters after the cursor together with the terminator: at 1 in
                // "abcd" that is three bytes, "cd" and the zero.
                std::memmove(Text + Cursor, Text + Cursor + 1, size_t(length - Cursor));
                Notify(gcmsg::Notification, EditChanged);
            }
            break;
        case 37: Cursor = std::max(Cursor - 1, 0); break;
        case 39: Cursor = std::min(Cursor + 1, 254); break;
        default: break;
        }
        // While editable, the box claims all key presses, including those it does nothing with.
        return true;
    }
    if (m == gcmsg::LButtonDown || m == gcmsg::RButtonDown) {
        // A nonzero param adds 1, giving 2000 or 2001 for the left button and 2002 or 2003 for the
        // right.
        const int32_t event = (m == gcmsg::LButtonDown ? EditLeftClick : EditRightClick) + (param != 0 ? 1 : 0);
        // The click is reported before the focus changes, and its answer is what this method
        // returns; the answer to EditFocused is dropped. A read-only box can take the focus too,
        // but Editable stays false for it.
        const bool answer = Notify(gcmsg::Notification, event);
        if (Settings.FocusOnClick && !Focused) {
            Focused = true;
            Notify(gcmsg::Notification, EditFocused);
        }
        return answer;
    }
    return false;
}

// ---- the frame --------------------------------------------------------------------------------------

bool GcEditBox::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                       const ColorF& addColor)
{
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    const float x = originX + X, y = originY + Y;
    if (TypeRamp) {
        // Once the ramp stops, Typing drops while Dirty is still set, so the branch below lays out
        // the full text in this same frame.
        TypeRamp->Update(dt);
        if (TypeRamp->State == RampStopped)
            Typing = false;
    }
    if (Typing && Settings.TypeEffect == 1) {
        const float start = BuildText(x, y, 0, Length() - 1, int32_t(std::lround(TypedCount)));
        EmitRect(start + DrawnWidth, y, start + DrawnWidth + 5.0f, y + float(Height),
                 TransformColor(Settings.TextColor), nullptr, 1);
    } else if (Dirty || !Settings.ReadOnly) {
        // A read-only box is laid out only when Dirty, a writable one on each update. A new setter
        // that affects a label's look must therefore set Dirty.
        BuildText(x, y, 0, Length() - 1, 0);
    }
    if (Settings.HasBackground)
        EmitRect(x, y, x + float(Width) - 1.0f, y + float(Height) - 1.0f, TransformColor(Settings.BackgroundColor),
                 nullptr, 1);
    if (Settings.HasBorder)
        EmitFrame(x, y, x + float(Width) - 1.0f, y + float(Height) - 1.0f, TransformColor(Settings.BorderColor));
    if (Editable()) {
        CursorRamp->Update(dt);
        // Repeats the alignment arithmetic of BuildText; if one changes the other must follow, or
        // the cursor drifts away from the letters.
        float start = x + Settings.Spacing;
        const float w = TextWidth();
        if (Settings.Align == 1)
            start = x + (float(Width) - w) / 2.0f;
        else if (Settings.Align == 2)
            start = x + float(Width) - Settings.Spacing - w;
        // Measures the characters before the cursor: position 2 covers 0..1, and position 0 gives
        // an empty range of width 0.
        const float cx = start + MeasureText(0, std::min(Cursor, Length()) - 1);
        EmitRect(cx, y, cx + 7.0f, y + float(Height) - 1.0f, TransformColor(CursorColor), nullptr, 1);
    }
    const float sx = ScaleX(), sy = ScaleY();
    // Starts at the inner left edge and ends at the box's right edge: x 10, Width 100 and Spacing
    // 3 cover 13 to 110 at scale 1. Sizes are rounded up so that a fraction of a pixel does not
    // cut the text.
    TextViewport = GcViewport{int32_t((x + Settings.Spacing) * sx),
                              int32_t(y * sy),
                              int32_t(std::ceil((float(Width) - Settings.Spacing) * sx)),
                              int32_t(std::ceil(float(Height) * sy)),
                              0.0f,
                              1.0f};
    // Held during typing so that the frame that ends the effect still rebuilds the text.
    if (!Typing)
        Dirty = false;
    return true;
}

bool GcEditBox::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport) || Hidden)
        return false;
    // The rectangles go first, so the background lies beneath the text.
    RenderBatches(viewport);
    DrawGlyphs(viewport);
    return true;
}

void GcEditBox::DrawGlyphs(const GcViewport* viewport)
{
    DSpace* ds = Desktop ? Desktop->Device : nullptr;
    const PrinterFont* font = Font();
    // A device pointer implies a desktop, which is why Desktop is used unchecked at the end.
    if (PrintedChars <= 0 || !ds || !ds->Device || !font || !font->Texture)
        return;
    bool viewportSet = false;
    if (viewport) {
        const float sx = ScaleX(), sy = ScaleY();
        // The caller's viewport is in GUI units and TextViewport in device pixels, so it is scaled
        // before the two are intersected. Without an overlap nothing is drawn and the device is
        // left untouched.
        GcViewport scaled{int32_t(float(uint32_t(viewport->X)) * sx),
                          int32_t(float(uint32_t(viewport->Y)) * sy),
                          int32_t(std::ceil(float(uint32_t(viewport->Width)) * sx)),
                          int32_t(std::ceil(float(uint32_t(viewport->Height)) * sy)),
                          0.0f,
                          1.0f};
        GcViewport both;
        if (!IntersectViewports(both, &scaled, &TextViewport))
            return;
        // Negative values are raised to 0 before the conversion to unsigned, where -5 would become
        // a huge number.
        gfx::Viewport vp{uint32_t(std::max(0, both.X)),
                         uint32_t(std::max(0, both.Y)),
                         uint32_t(std::max(0, both.Width)),
                         uint32_t(std::max(0, both.Height)),
                         0.0f,
                         1.0f};
        ClipRectToScreen(vp, *ds);
        ds->SetViewport(&vp);
        viewportSet = true;
    }
    // Created on first use and after FreeResources, with room for 128 * 6 = 768 vertices, the most
    // BuildText produces.
    if (!GlyphBuffer)
        GlyphBuffer = std::make_unique<DDynVertexBuffer>(ds, MaxGlyphs * 6, ScreenVertexFVF,
                                                         int32_t(sizeof(ScreenVertex)), false);
    const int32_t n = int32_t(Glyphs.size());
    if (void* p = GlyphBuffer->Lock(0, n)) {
        std::memcpy(p, Glyphs.data(), size_t(n) * sizeof(ScreenVertex));
        GlyphBuffer->Unlock();
        font->Texture->Bind(0);
        // Texture times vertex colour, for alpha as well: this is how the text colour and the
        // "#NN" colours reach the glyphs.
        ds->SetColorOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
        ds->SetAlphaOp(0, gfx::TexOp::Modulate, gfx::TexArg::Texture, gfx::TexArg::Diffuse);
        ds->SetBlendMode(1);
        // The glyphs are filtered linearly; stage 0's filters are given back as they were found.
        uint32_t keptMag = gfx::Filter::Linear, keptMin = gfx::Filter::Linear;
        ds->Device->GetSamplerState(0, gfx::SamplerState::MagFilter, &keptMag);
        ds->Device->GetSamplerState(0, gfx::SamplerState::MinFilter, &keptMin);
        ds->SetSamplerState(0, gfx::SamplerState::MagFilter, gfx::Filter::Linear);
        ds->SetSamplerState(0, gfx::SamplerState::MinFilter, gfx::Filter::Linear);
        ds->SetStream(0, GlyphBuffer->Buffer, uint32_t(sizeof(ScreenVertex)));
        // Five glyphs are 30 vertices and 10 triangles.
        ds->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, uint32_t(PrintedChars * 2));
        ds->Counters.Values[FrameCounters::Triangles] += PrintedChars * 2;
        ds->SetSamplerState(0, gfx::SamplerState::MagFilter, keptMag);
        ds->SetSamplerState(0, gfx::SamplerState::MinFilter, keptMin);
        ds->SetTexture(0, nullptr);
    }
    // Gives the device its full viewport back, so that what is drawn next is not clipped to this
    // box.
    if (viewportSet || OwnViewPort)
        ds->SetViewport(&ds->Viewport);
    Desktop->PrepareDraw();
}
