#pragma once
// GuiEditParams: the looks and limits of an edit box, a plain record that creators copy from the
// GUI's default record and adjust. The check boxes and option selectors take their colours from the
// default record too, so all input fields match.
#include <cstdint>

class GuiFont;

struct GuiEditParams {
    const GuiFont* mFont = nullptr;  // text and caption
    uint8_t mMultiLine = 0;  // the text wraps and Enter inserts a line break
    uint8_t mUpperCase = 1;  // typed and set text is upper-cased
    int mMaxLength = 0;  // most characters that may be typed
    int mMinLength = 0;  // fewest characters of a valid text
    float mBlinkInterval = 0.2f;  // seconds between caret on and off
    uint32_t mBorderNormal = 0xFF5C84AE;
    uint32_t mBorderHovered = 0xFF00B6ED;
    uint32_t mBorderFocused = 0xFF00B6ED;
    uint32_t mBorderDisabled = 0x805C84AE;
    uint32_t mBackNormal = 0x80000000;
    uint32_t mBackHovered = 0x80000000;
    uint32_t mBackFocused = 0x800086B4;
    uint32_t mBackDisabled = 0x80000000;
    uint32_t mTextNormal = 0xD0FFFFFF;
    uint32_t mTextFocused = 0xFFFFFFFF;
    uint32_t mTextDisabled = 0x80E0E0E0;
    uint32_t mCaret = 0xFFFFFFFF;
    uint32_t mBorderInvalid = 0xFFFF8000;
    uint32_t mBorderInvalidHovered = 0xFFFFC000;
    uint32_t mBorderInvalidFocused = 0xFFFFC000;
    uint32_t mBackInvalid = 0x4CFF8000;
    uint32_t mBackInvalidFocused = 0x7FFF8000;
    uint32_t mTextInvalid = 0xD0FFFFFF;
    uint32_t mTextInvalidFocused = 0xFFFFFFFF;
    uint32_t mCaption = 0xFFD19F00;
    uint32_t mCaptionFocused = 0xFFD19F00;
    float mInnerMargins[4] = {2, 2, 2, 2};  // text inside the box: left, top, right, bottom
    float mOuterMargins[4] = {0, 0, 0, 0};  // box inside the widget rectangle
};

// The GUI's default record, and the value editors' record made with it (single line, margins 2).
extern GuiEditParams GuiDefaultEditParams;
extern GuiEditParams GuiValueEditParams;

// Fills both records: the colours above, the invalid ones scaled from the invalid border colour, and
// the font given (the GUI's default font).
void GuiInitEditParams(const GuiFont* defaultFont);
