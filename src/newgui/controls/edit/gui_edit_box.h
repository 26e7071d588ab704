#pragma once
// GuiEditBox: the text input field. A framed box with an optional caption on its left, a single-line
// text that scrolls sideways under a blinking caret (or a wrapping multi-line text), a character
// filter, an optional mask character for passwords, a hint shown in place of the text, validity
// rules that colour the box, and notifications for focus, text changes and chosen keys.
// GuiValueEditor: a labelled option field built on it, with a framed input area at the widget's right
// end, an optional "%" sign and an optional check box that switches the field on and off; its
// numeric form takes digits only and keeps an integer within a range.
#include <cstdint>
#include <vector>

#include "basic/core/string.h"
#include "newgui/controls/edit/char_set.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/widget/gui_widget.h"

class DTexture;
class GuiCheckBox;
class GuiQuadList;
class GuiQuads;

// Key codes the edit box handles.
inline constexpr uint32_t GuiKeyBackspace = 8;
inline constexpr uint32_t GuiKeyEnter = 13;
inline constexpr uint32_t GuiKeyEnd = 35;
inline constexpr uint32_t GuiKeyHome = 36;
inline constexpr uint32_t GuiKeyLeft = 37;
inline constexpr uint32_t GuiKeyUp = 38;
inline constexpr uint32_t GuiKeyRight = 39;
inline constexpr uint32_t GuiKeyDown = 40;
inline constexpr uint32_t GuiKeyDelete = 46;

// The data of GuiEv_EditKey.
struct GuiEditKeyRecord {
    uint8_t Key = 0;
    uint32_t Modifiers = 0;
};

class GuiEditBox : public GuiWidget {
public:
    GUI_DECLARE_TYPE(GuiEditBox, GuiWidget)

    GuiEditBox(const GuiEditParams& params, const char* name, GuiWidget* parent, const GuiRect& rect,
               GuiEventTarget* listener);
    ~GuiEditBox() override;

    // Whether the text satisfies the box's rules (the box shows the invalid colours otherwise).
    virtual bool IsValid();
    virtual void OnTextChanged() { }
    // Every change of the text is offered here first; false refuses it.
    virtual bool AcceptText(const String&) { return true; }

    // Sets any text (upper-cased when the box upper-cases), neither filtered nor limited; the caret
    // goes to the end; notifies GuiEv_TextChanged.
    void SetText(const char* text);
    void SetCaption(const char* text);
    void SetHintText(const char* text);
    // Shows the hint in place of the text (caret at the start), or the text again (caret at the end).
    void ShowHint(bool show);
    void SetParams(const GuiEditParams& params);
    // Keys reported with GuiEv_EditKey instead of being handled.
    void SetNotifyKeys(const uint8_t* codes, int count);
    // The text shown: the hint or the text, masked when there is a mask character.
    String DisplayText() const;
    // Typing one character: filtered, limited, offered to AcceptText.
    void InsertChar(uint8_t code);
    bool CanInsert(const String& candidate);
    void ScrollToEnd();
    void ScrollToCaret();
    void RebuildTextBatch();
    const String& Text() const { return mText; }
    // Width for the single-line text: the text area's less the caption.
    float TextAreaWidth() const;
    GuiRect Box() const;
    GuiRect TextArea() const;

    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnPress(GuiPoint p, uint32_t code, int modifiers) override;
    bool OnChar(uint32_t code) override;
    void OnUpdate(float dt, bool before) override;
    void DrawSelf(int layer) override;
    void OnFlagsChanged(int bits) override;
    void Refresh() override;

    uint8_t mMaskChar = 0;
    uint8_t mRequireText = 0;
    uint8_t mNoLeadingSpace = 0;
    uint8_t mNoTrailingSpace = 0;
    GuiEditParams mParams;
    String mText, mHint, mCaptionText;
    float mCaptionWidth = 0;
    uint8_t mShowHint = 0;
    uint8_t mHovered = 0;
    int mFirstVisible = 0, mVisibleCount = 0;
    int mCaret = 0;
    CharSet mCharSet;
    float mBlinkTime = 0;
    uint8_t mCaretOn = 0;
    uint32_t mBackColour = 0, mTextColour = 0, mBorderColour = 0;
    std::vector<GuiPoint> mCaretPositions;
    std::vector<uint8_t> mNotifyKeys;
    GuiEditKeyRecord mKeyRecord;
    GuiQuads* mBackQuads = nullptr;
    GuiQuads* mBorderQuads = nullptr;
    GuiQuads* mTextQuads = nullptr;
    GuiQuads* mCaretQuads = nullptr;
    GuiQuads* mCaptionQuads = nullptr;

protected:
    // Stores an accepted new text and tells everyone.
    bool ChangeText(const String& candidate, int caret);

private:
    float Width(const String& d, int from, int count) const;
    // The pen's x before every byte of the text and after it, from 0.
    std::vector<float> PenPositions(const String& d) const;
    int TextCapacity() const;
};

class GuiValueEditor : public GuiEditBox {
public:
    GUI_DECLARE_TYPE(GuiValueEditor, GuiEditBox)

    // A numeric field: digits only, an integer from minimum to maximum, starting at the minimum.
    static GuiValueEditor* Numeric(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox,
                                   GuiWidget* parent, float frameWidth, int minimum, int maximum, bool percent);
    // A text field of minLength to maxLength characters.
    static GuiValueEditor* TextField(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox,
                                     GuiWidget* parent, float frameWidth, int minLength, int maxLength);
    // Free text: printable characters, no numeric rules.
    static GuiValueEditor* FreeText(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox,
                                    GuiWidget* parent, float frameWidth, float secondFrameValue);
    ~GuiValueEditor() override;

    // The value clamped to the range, shown as its text (not in a free-text field).
    void SetValue(int value);
    void SetTexts(const char* textId, const char* checkTextId);
    // False only while the field is on, its box (if any) is ticked and its text is not valid.
    bool CanClose();
    int Value() const { return mValueNumber; }

    bool IsValid() override;
    void OnTextChanged() override;
    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    // The check box lies behind the editor in its list: its square is left to it.
    bool HitTest(GuiPoint p) override;
    void OnFlagsChanged(int bits) override;
    void Refresh() override;
    void DrawSelf(int layer) override;

    GSBase* mScreen = nullptr;
    GuiCheckBox* mCheckBox = nullptr;
    int mValueNumber = -1;
    int mMinimum = 0, mMaximum = 0;
    uint8_t mPercent = 0;
    uint8_t mHasCheckBox = 0;
    String mEditorCaption;
    float mFrameWidth = 0;
    float mSecondFrameValue = 0;
    uint8_t mFreeText = 0;
    DTexture* mFrameTextures[3] = {};
    DTexture* mHoverTextures[3] = {};
    GuiQuadList* mFrameQuads = nullptr;
    GuiQuads* mEditorCaptionQuads = nullptr;
    GuiQuads* mPercentQuads = nullptr;

private:
    GuiValueEditor(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox, GuiWidget* parent,
                   float frameWidth);
    void AddCheckBox(GuiWidget* parent);
    // The check box while it exists (it lives in the parent's or the screen's list and may be
    // deleted first).
    GuiCheckBox* CheckBox();
    GuiWatch mCheckBoxWatch;
    // The number of the text's leading digits; false when there are none.
    bool ParsedValue(int& out) const;
    bool NumericRules() const;
};
