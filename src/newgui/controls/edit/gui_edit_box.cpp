/*
 * Keeps a line or block of editable text with a caret, and draws it from quad batches. Typed
 * characters and editing keys build a candidate string that goes to ChangeText, which stores it,
 * scrolls, marks the box dirty and notifies the listener; SetText stores directly and shares the
 * later steps. The caret, the first visible position and the visible count are byte offsets into
 * the text that DisplayText returns. Refresh turns this state into batches and DrawSelf draws
 * them. A listener may destroy the box during a notification, so code that goes on afterwards
 * checks a GuiWatch first.
 */
#include "newgui/controls/edit/gui_edit_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "basic/core/text.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_font.h"

GuiEditBox::GuiEditBox(const GuiEditParams& params, const char* name, GuiWidget* parent, const GuiRect& rect,
                       GuiEventTarget* listener)
    : GuiWidget(name, parent, rect, listener), mParams(params)
{
    if (!mParams.mFont)
        mParams.mFont = GuiDefaultFont();
    mFlags |= GuiFlagFocusOnPress;
    mBackQuads = new GuiQuads(false, 4, GuiTriFan);
    // Four corners and eight indices, two for each side of the outline.
    mBorderQuads = new GuiQuads(false, 4, 8, GuiLineList);
    mCaretQuads = new GuiQuads(false, 4, GuiTriFan);
    RebuildTextBatch();
}

GuiEditBox::~GuiEditBox()
{
    delete mBackQuads;
    delete mBorderQuads;
    delete mTextQuads;
    delete mCaretQuads;
    delete mCaptionQuads;
}

// The 1 keeps the batch from being empty when there is no text and the maximum length is 0.
int GuiEditBox::TextCapacity() const { return std::max({mParams.mMaxLength, int(mHint.Length), int(mText.Length), 1}); }

void GuiEditBox::RebuildTextBatch()
{
    // The batch cannot grow, so it is replaced: a capacity of 10 gives 40 vertices, 60 indices and
    // 11 caret positions.
    delete mTextQuads;
    const int n = TextCapacity();
    mTextQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
    // A caret position for every byte of the text and one after it (SetText may set any length).
    mCaretPositions.assign(size_t(n) + 1, GuiPoint{});
    MarkDirty();
}

GuiRect GuiEditBox::Box() const
{
    // Margins are in the order left, top, right, bottom.
    const float* m = mParams.mOuterMargins;
    return {mAbsRect.Left + m[0], mAbsRect.Top + m[1], mAbsRect.Right - m[2], mAbsRect.Bottom - m[3]};
}

GuiRect GuiEditBox::TextArea() const
{
    // The inner margins count from the box, not from the widget's own rectangle.
    const GuiRect b = Box();
    const float* m = mParams.mInnerMargins;
    return {b.Left + m[0], b.Top + m[1], b.Right - m[2], b.Bottom - m[3]};
}

// The caption stands on the same line, left of the text, and takes its width from the room.
float GuiEditBox::TextAreaWidth() const { return TextArea().Width() - mCaptionWidth; }

String GuiEditBox::DisplayText() const
{
    const String& chosen = mShowHint ? mHint : mText;
    if (!mMaskChar)
        return chosen;
    String masked;
    // One mask byte stands for each byte of the text, so caret offsets still fit; past 127 bytes
    // the masked text is shorter than the real one, and users of the caret must clamp it.
    const uint32_t n = std::min<uint32_t>(chosen.Length, 127);
    masked.SetLength(n);
    if (n)
        std::memset(masked.Chars, mMaskChar, n);
    return masked;
}

float GuiEditBox::Width(const String& d, int from, int count) const
{
    const GuiFont* font = mParams.mFont;
    // A start at or past the end, a count of zero or less, or a missing font measures as 0.
    if (!font || from >= int(d.Length) || count <= 0)
        return 0.0f;
    // Byte counts: the text is measured piece by piece as it is drawn.
    const int n = std::min(count, int(d.Length) - from);
    std::string piece(d.Text() + from, size_t(n));
    return float(font->TextWidth(piece.c_str()));
}

// Entry i is the pen x before byte i, and the last entry is the full width. The later bytes of a
// multi-byte character get the x after it: a two-byte character 10 wide, then a one-byte one 6
// wide, give 0, 10, 10, 16.
std::vector<float> GuiEditBox::PenPositions(const String& d) const
{
    std::vector<float> at(size_t(d.Length) + 1, 0.0f);
    const GuiFont* font = mParams.mFont;
    float x = 0.0f;
    for (int i = 0; i < int(d.Length);) {
        // At least 1, or the loop would never move on.
        const int bytes = font ? std::max(font->CharBytes(d.Text() + i), 1) : 1;
        at[size_t(i)] = x;
        if (font)
            x += font->Advance(font->GetGlyph(d.Text() + i));
        // The bound on i + k stops a character cut off at the end of the text from writing past
        // the vector.
        for (int k = 1; k < bytes && i + k <= int(d.Length); ++k)
            at[size_t(i + k)] = x;
        i += bytes;
    }
    at[d.Length] = x;
    return at;
}

namespace {

// The width of bytes [from, from + count) from the pen positions, truncated as text widths are.
float Span(const std::vector<float>& at, int from, int count)
{
    // The end is clipped to the text. One subtraction replaces measuring the text again, which
    // keeps the scroll loops cheap.
    const int last = std::min(from + count, int(at.size()) - 1);
    return from >= last ? 0.0f : float(int(at[size_t(last)] - at[size_t(from)]));
}

}  // namespace

void GuiEditBox::ScrollToEnd()
{
    if (mParams.mMultiLine) {
        mFirstVisible = 0;
        return;
    }
    const String d = DisplayText();
    const std::vector<float> at = PenPositions(d);
    const float a = TextAreaWidth();
    int first = 0;
    // Drops characters from the front until the rest fits: five of width 10 in a room of 35 give
    // first = 2. The length test ends the loop even when the room is negative.
    while (first < int(d.Length) && Span(at, first, int(d.Length) - first) > a)
        ++first;
    // The visible count is not updated here, which is why callers run ScrollToCaret next.
    mFirstVisible = first;
}

void GuiEditBox::ScrollToCaret()
{
    const String d = DisplayText();
    const int length = int(d.Length);
    if (mParams.mMultiLine) {
        mFirstVisible = 0;
        mVisibleCount = length;
        return;
    }
    const std::vector<float> at = PenPositions(d);
    const float a = TextAreaWidth();
    // The shown text can be shorter than mText, as with a hint or a long masked text.
    const int caret = std::min(mCaret, length);
    if (mFirstVisible < caret) {
        // Scrolls on only until the caret fits: with ten characters of width 10, a room of 35 and
        // the caret at 5, the first visible one goes from 0 to 2, and the count below shrinks from
        // 8 to 3.
        while (mFirstVisible < caret && Span(at, mFirstVisible, caret - mFirstVisible) > a)
            ++mFirstVisible;
    } else {
        // With the caret at or before the first visible character, the view starts one before the
        // caret, so the character to its left can be seen.
        mFirstVisible = std::max(caret - 1, 0);
    }
    mFirstVisible = std::clamp(mFirstVisible, 0, length);
    mVisibleCount = length - mFirstVisible;
    while (mVisibleCount > 0 && Span(at, mFirstVisible, mVisibleCount) > a)
        --mVisibleCount;
}

bool GuiEditBox::ChangeText(const String& candidate, int caret)
{
    // A refusal comes before any field changes, so text, caret and scroll position stay as they
    // were.
    if (!AcceptText(candidate))
        return false;
    mText = candidate;
    mCaret = std::clamp(caret, 0, int(mText.Length));
    // Refresh needs a glyph slot for each byte and one caret position more, so the batch must grow
    // before the next redraw.
    if (int(mText.Length) + 1 > int(mCaretPositions.size()))
        RebuildTextBatch();
    ScrollToCaret();
    MarkDirty();
    // Taken before Notify, since afterwards the box may be gone and its members must not be
    // touched.
    const GuiWatch self = Watch();
    Notify(GuiEv_TextChanged, 0);
    if (self.Alive())
        OnTextChanged();
    return true;
}

// Skips AcceptText, the character set and the maximum length. Null empties the text, and the
// listener is notified even when the text stays the same.
void GuiEditBox::SetText(const char* text)
{
    mText = text ? text : "";
    if (mParams.mUpperCase)
        StrUpperObj(mText);
    if (int(mText.Length) + 1 > int(mCaretPositions.size()))
        RebuildTextBatch();
    mCaret = int(mText.Length);
    ScrollToEnd();
    ScrollToCaret();
    MarkDirty();
    const GuiWatch self = Watch();
    Notify(GuiEv_TextChanged, 0);
    if (self.Alive())
        OnTextChanged();
}

void GuiEditBox::SetCaption(const char* text)
{
    // Read before the text is replaced; a caption no longer than the last one reuses its batch.
    const uint32_t oldLength = mCaptionText.Length;
    mCaptionText = text ? text : "";
    if (!mCaptionText.Empty()) {
        // The 4 is a gap in pixels between caption and text.
        mCaptionWidth = float(mParams.mFont ? mParams.mFont->TextWidth(mCaptionText.Text()) : 0) + 4;
        if (!mCaptionQuads || mCaptionText.Length > oldLength) {
            delete mCaptionQuads;
            const int n = int(mCaptionText.Length);
            mCaptionQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
        }
    } else {
        mCaptionWidth = 0;
        delete mCaptionQuads;
        mCaptionQuads = nullptr;
    }
    // The caption's width changes the room for the text, so the visible part is worked out again.
    ScrollToEnd();
    ScrollToCaret();
    MarkDirty();
}

void GuiEditBox::SetHintText(const char* text)
{
    mHint = text ? text : "";
    if (int(mHint.Length) > mParams.mMaxLength)
        RebuildTextBatch();
    MarkDirty();
}

// The hint replaces only what is shown; mText stays untouched. Showing it puts the caret at 0, and
// hiding it puts the caret back at the end of the text.
void GuiEditBox::ShowHint(bool show)
{
    mShowHint = show ? 1 : 0;
    mFirstVisible = 0;
    if (show) {
        mCaret = 0;
    } else {
        mCaret = int(mText.Length);
        ScrollToCaret();
    }
    MarkDirty();
}

void GuiEditBox::SetParams(const GuiEditParams& params)
{
    mParams = params;
    if (!mParams.mFont)
        mParams.mFont = GuiDefaultFont();
    mCaret = int(mText.Length);
    // The maximum length may have changed. Text already longer than the new maximum is kept, and
    // TextCapacity still makes room for it.
    RebuildTextBatch();
    ScrollToEnd();
    ScrollToCaret();
}

void GuiEditBox::SetNotifyKeys(const uint8_t* codes, int count)
{
    mNotifyKeys.clear();
    // A null list leaves no notify keys, whatever the count says.
    for (int i = 0; codes && i < count; ++i)
        mNotifyKeys.push_back(codes[i]);
}

bool GuiEditBox::CanInsert(const String& candidate)
{
    // Tests the text before the insertion: with a maximum of 8, a text of 7 bytes takes one more
    // and a text of 8 takes none.
    if (int(mText.Length) >= mParams.mMaxLength)
        return false;
    if (!mParams.mMultiLine || !mParams.mFont)
        return true;
    const GuiRect area = TextArea();
    const int width = int(area.Width() - mCaptionWidth);
    // A multi-line box does not scroll, so a character that would make the wrapped text higher
    // than the area is refused.
    return float(mParams.mFont->LayoutText(candidate.Text(), width, '\n')) <= area.Height();
}

void GuiEditBox::InsertChar(uint8_t code)
{
    char c[2] = {char(code), 0};
    // Done before the lookup, so the set is asked about the character that will really be stored.
    if (mParams.mUpperCase)
        StrUpper(c);
    const uint8_t ch = uint8_t(c[0]);
    if (ch == 0)
        return;
    // A line break passes without the set, but only in a multi-line box.
    if (!(ch == '\n' && mParams.mMultiLine) && !mCharSet.Allowed(ch))
        return;
    String candidate = mText;
    candidate.Insert(c, uint32_t(std::clamp(mCaret, 0, int(mText.Length))));
    if (!CanInsert(candidate))
        return;
    ChangeText(candidate, mCaret + 1);
}

bool GuiEditBox::OnChar(uint32_t code)
{
    // The answer is true even when InsertChar refuses the character.
    InsertChar(uint8_t(code));
    return true;
}

bool GuiEditBox::OnPress(GuiPoint, uint32_t code, int modifiers)
{
    if (code == GuiButtonLeft || code == GuiButtonRight) {
        SetFocus();
        return true;
    }
    if (std::find(mNotifyKeys.begin(), mNotifyKeys.end(), uint8_t(code)) != mNotifyKeys.end()) {
        // Kept in a member because the listener gets a pointer to it.
        mKeyRecord = {uint8_t(code), uint32_t(modifiers)};
        const GuiWatch self = Watch();
        // Stops when the listener took the key or destroyed the box; otherwise the key is edited
        // as usual.
        if (Notify(GuiEv_EditKey, intptr_t(&mKeyRecord)) || !self.Alive())
            return true;
    }
    // Read after the notification, in which the listener may have changed the text.
    const int length = int(mText.Length);
    mCaret = std::clamp(mCaret, 0, length);
    // Answers true even when the caret is already there, but then saves the scroll and the redraw.
    auto moveTo = [&](int at) {
        if (at != mCaret) {
            mCaret = at;
            ScrollToCaret();
            MarkDirty();
        }
        return true;
    };
    switch (code) {
    case GuiKeyBackspace:
        if (mCaret > 0) {
            // Works on a copy so that ChangeText can still refuse: "abcd" with the caret at 2
            // becomes "acd" with the caret at 1.
            String candidate = mText;
            candidate.Delete(uint32_t(mCaret - 1), 1);
            ChangeText(candidate, mCaret - 1);
        }
        return true;
    case GuiKeyDelete:
        if (mCaret < length) {
            String candidate = mText;
            candidate.Delete(uint32_t(mCaret), 1);
            ChangeText(candidate, mCaret);
        }
        return true;
    case GuiKeyHome: return moveTo(0);
    case GuiKeyEnd: return moveTo(length);
    case GuiKeyLeft: return moveTo(std::max(mCaret - 1, 0));
    case GuiKeyRight: return moveTo(std::min(mCaret + 1, length));
    case GuiKeyEnter:
        if (!mParams.mMultiLine)
            return false;
        InsertChar('\n');
        return true;
    case GuiKeyUp:
    case GuiKeyDown: return mParams.mMultiLine != 0;
    default: return false;
    }
}

bool GuiEditBox::IsValid()
{
    if (mShowHint)
        return true;
    if (int(mText.Length) < mParams.mMinLength)
        return false;
    if (mNoLeadingSpace && mText.Length && mText.Text()[0] == ' ')
        return false;
    if (mNoTrailingSpace && mText.Length && mText.Text()[mText.Length - 1] == ' ')
        return false;
    // Something other than spaces is required: three spaces give 3 < 3, which fails, "  a" gives 2
    // < 3, and an empty text fails too.
    if (mRequireText)
        return std::strspn(mText.Text(), " ") < mText.Length;
    return true;
}

bool GuiEditBox::OnMouseEnter()
{
    mHovered = 1;
    MarkDirty();
    return true;
}

bool GuiEditBox::OnMouseLeave()
{
    mHovered = 0;
    MarkDirty();
    return true;
}

void GuiEditBox::OnUpdate(float dt, bool before)
{
    // The blink time runs only with the focus, and only in the call that has before set.
    if (!before || !(mFlags & GuiFlagFocus))
        return;
    mBlinkTime += dt;
    if (mParams.mBlinkInterval > 0 && mBlinkTime >= mParams.mBlinkInterval) {
        // Keeps the remainder so the rhythm does not drift: 0.6 at an interval of 0.5 leaves 0.1.
        // No redraw mark is needed, as DrawSelf reads mCaretOn itself.
        mBlinkTime = std::fmod(mBlinkTime, mParams.mBlinkInterval);
        mCaretOn = !mCaretOn;
    }
}

void GuiEditBox::OnFlagsChanged(int bits)
{
    if (bits & GuiFlagVisible) {
        ScrollToCaret();
        return;
    }
    if (bits & GuiFlagFocus) {
        if (mFlags & GuiFlagFocus) {
            // Starts a full interval with the caret on, so it shows at once when the focus
            // arrives.
            mBlinkTime = 0;
            mCaretOn = 1;
            Notify(GuiEv_FocusGained, 0);
        } else {
            mCaretOn = 0;
            Notify(GuiEv_FocusLost, 0);
        }
    }
}

void GuiEditBox::Refresh()
{
    const GuiEditParams& p = mParams;
    const bool focused = (mFlags & GuiFlagFocus) != 0;
    uint32_t caption = p.mCaption;
    if (!IsVisible()) {
        mBackColour = p.mBackDisabled;
        mBorderColour = p.mBorderDisabled;
        mTextColour = p.mTextDisabled;
        // Halves the alpha and keeps the colour: 0xFF204060 becomes 0x7F204060.
        caption = (caption & 0x00FFFFFFu) | (((caption >> 24) / 2) << 24);
    } else {
        const bool valid = IsValid();
        // Validity and focus choose the colour set; hovering matters only without the focus.
        if (valid && !focused) {
            mBackColour = mHovered ? p.mBackHovered : p.mBackNormal;
            mBorderColour = mHovered ? p.mBorderHovered : p.mBorderNormal;
            mTextColour = p.mTextNormal;
        } else if (valid) {
            mBackColour = p.mBackFocused;
            mBorderColour = p.mBorderFocused;
            mTextColour = p.mTextFocused;
        } else if (!focused) {
            mBackColour = p.mBackInvalid;
            mBorderColour = mHovered ? p.mBorderInvalidHovered : p.mBorderInvalid;
            mTextColour = p.mTextInvalid;
        } else {
            mBackColour = p.mBackInvalidFocused;
            mBorderColour = p.mBorderInvalidFocused;
            mTextColour = p.mTextInvalidFocused;
        }
        caption = focused ? p.mCaptionFocused : p.mCaption;
    }
    const GuiRect box = Box(), area = TextArea();
    mBackQuads->SetQuad(box, mBackColour, nullptr);
    const GuiPoint corners[4] = {
        {box.Left, box.Top}, {box.Right, box.Top}, {box.Right, box.Bottom}, {box.Left, box.Bottom}};
    // Index pairs for the four sides; the last pair leads back to the first corner.
    static const uint16_t loop[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    mBorderQuads->SetIndexedPoints(corners, 4, loop, 8, mBorderColour, 0x42, GuiLineList);

    const String d = DisplayText();
    const float lineHeight = p.mFont ? float(p.mFont->LineHeight()) : 0.0f;
    GuiPoint caretAt{area.Left, area.Top};
    if (p.mMultiLine) {
        // SetFormattedText gets this array to fill, so it must hold a position for each byte and
        // one for the end.
        if (d.Length + 1 > mCaretPositions.size())
            mCaretPositions.assign(size_t(d.Length) + 1, GuiPoint{});
        if (!d.Empty() && p.mFont) {
            mTextQuads->SetFormattedText({area.Left, area.Top}, d.Text(), mTextColour, p.mFont, area.Width(), '\n',
                                         mCaretPositions.data());
            caretAt = mCaretPositions[size_t(std::clamp(mCaret, 0, int(d.Length)))];
        } else {
            // Removes the glyphs of the previous text from the batch.
            mTextQuads->SetCounts(0, 0, 0);
        }
    } else {
        float x = area.Left;
        // Centres the line in height: an area from 20 to 50 and a line height of 16 give y = 27.
        const float y = (area.Top + area.Bottom) / 2 - lineHeight / 2;
        if (mCaptionQuads) {
            mCaptionQuads->SetText({x, y}, mCaptionText.Text(), caption, p.mFont);
            x += mCaptionWidth;
        }
        const int first = std::clamp(mFirstVisible, 0, int(d.Length));
        // A hint is passed with -1, because ShowHint does not work out a visible count for it.
        mTextQuads->SetText({x, y}, d.Text() + first, mTextColour, p.mFont, mShowHint ? -1 : mVisibleCount);
        caretAt = {x, y};
        // The caret stands after the text between the first visible byte and itself: first 2 and
        // caret 5 at width 10 put it 30 to the right.
        if (first < mCaret)
            caretAt.X += Width(d, first, mCaret - first);
    }
    if (focused)
        mCaretQuads->SetQuad({caretAt.X, caretAt.Y, caretAt.X + 2, caretAt.Y + lineHeight}, p.mCaret, nullptr);
    mDirty = 0;
}

void GuiEditBox::DrawSelf(int layer)
{
    if (layer == 0) {
        // A colour of 0 switches the background or the border off.
        if (mBackColour)
            mBackQuads->Draw();
        if (mBorderColour)
            mBorderQuads->Draw();
        if (mCaptionQuads)
            mCaptionQuads->Draw();
        if (!DisplayText().Empty())
            mTextQuads->Draw();
    } else if (layer == 1 && (mFlags & GuiFlagFocus) && mCaretOn) {
        mCaretQuads->Draw();
    }
}
