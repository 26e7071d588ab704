/*
 * Builds labelled option fields on top of the edit box and keeps a number in step with the typed
 * text. Each factory constructs the editor, sets its own parameters and then adds the optional
 * check box, which reserves room by changing the parameters already set. Text changes go straight
 * to the screen's field owner, while the stored number moves only in SetValue or when the field
 * loses focus. Ticking the check box drives visibility and the hint, and these in turn decide
 * whether the numeric rules apply.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/text_ids.h"

namespace {

int EditorCounter = 0;

String EditorName()
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "ValueEditor%i", ++EditorCounter);
    return String(buf);
}

}  // namespace

GuiValueEditor::GuiValueEditor(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox,
                               GuiWidget* parent, float frameWidth)
    : GuiEditBox(GuiValueEditParams, nullptr, parent, rect, parent ? static_cast<GuiEventTarget*>(parent) : screen)
{
    mName = EditorName();
    mScreen = screen;
    mEditorCaption = caption ? caption : "";
    mHasCheckBox = checkBox ? 1 : 0;
    mFrameWidth = frameWidth;
    // Without a parent the editor joins the screen's own child list, and the screen is also its
    // listener.
    if (!parent && screen)
        screen->mChildren->Attach(this);
    static const char* const names[6] = {
        "GUI\\MP\\GameOptions\\OptionLeft",    "GUI\\MP\\GameOptions\\OptionTile",
        "GUI\\MP\\GameOptions\\OptionRightEq", "GUI\\MP\\GameOptions\\OptionLeftHov",
        "GUI\\MP\\GameOptions\\OptionTileHov", "GUI\\MP\\GameOptions\\OptionRightEqHov"};
    for (int i = 0; i < 3; ++i) {
        mFrameTextures[i] = GuiTexture(names[i]);
        mHoverTextures[i] = GuiTexture(names[3 + i]);
    }
    mFrameQuads = new GuiQuadList(false);
    // Each character takes one quad, 4 vertices and 6 indices; an empty caption still gets room
    // for one, so the batch never has zero size.
    const int n = std::max<int>(int(mEditorCaption.Length), 1);
    mEditorCaptionQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
    mPercentQuads = new GuiQuads(false, 4, 6, GuiTriList);
}

GuiValueEditor::~GuiValueEditor()
{
    delete mFrameQuads;
    delete mEditorCaptionQuads;
    delete mPercentQuads;
    // The check box can outlive the editor, so its listener is cleared to keep it from notifying a
    // deleted object; a listener set by someone else stays.
    if (GuiCheckBox* box = CheckBox(); box && box->mListener == this)
        box->SetListener(nullptr);
}

// Drops the pointer once the watch reports the box gone. Other methods call this and test the
// result before they touch mCheckBox.
GuiCheckBox* GuiValueEditor::CheckBox()
{
    if (mCheckBox && !mCheckBoxWatch.Alive())
        mCheckBox = nullptr;
    return mCheckBox;
}

void GuiValueEditor::AddCheckBox(GuiWidget* parent)
{
    if (!mHasCheckBox)
        return;
    // The box is a square as high as the field at its right end. The text box gives up that width
    // plus a gap of 2, so a field 24 high gets a right margin of 26. This edits a copy of the
    // current parameters, so a later SetParams with a fresh record would lose the margin.
    const float side = mRect.Height();
    const GuiRect box{mRect.Right - side, mRect.Top, mRect.Right, mRect.Bottom};
    mCheckBox = new GuiCheckBox(box, this, parent);
    mCheckBoxWatch = mCheckBox->Watch();
    if (!parent && mScreen)
        mScreen->mChildren->Attach(mCheckBox);
    GuiEditParams params = mParams;
    params.mOuterMargins[2] = side + 2;
    SetParams(params);
}

GuiValueEditor* GuiValueEditor::Numeric(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox,
                                        GuiWidget* parent, float frameWidth, int minimum, int maximum, bool percent)
{
    auto* e = new GuiValueEditor(screen, rect, caption, checkBox, parent, frameWidth);
    e->mMinimum = minimum;
    e->mMaximum = maximum;
    e->mPercent = percent ? 1 : 0;
    GuiEditParams params = GuiValueEditParams;
    char digits[16];
    // snprintf returns the number of characters written, so a maximum of 250 limits typing to 3
    // digits.
    params.mMaxLength = std::snprintf(digits, sizeof digits, "%i", maximum);
    // Pushes the input area to the right end: a rectangle 300 wide with a frame width of 80 gets a
    // left margin of 220, which leaves the rest for the caption.
    params.mOuterMargins[0] = rect.Width() - frameWidth;
    // Keeps typed digits clear of the percent sign that Refresh places at the right edge of the
    // box.
    if (percent && params.mFont)
        params.mInnerMargins[2] += float(params.mFont->TextWidth("%")) + 4;
    e->SetParams(params);
    e->mCharSet.SetType(0);
    e->mCharSet.Allow("0123456789");
    e->AddCheckBox(parent);
    char text[16];
    std::snprintf(text, sizeof text, "%i", minimum);
    e->SetText(text);
    return e;
}

GuiValueEditor* GuiValueEditor::TextField(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox,
                                          GuiWidget* parent, float frameWidth, int minLength, int maxLength)
{
    auto* e = new GuiValueEditor(screen, rect, caption, checkBox, parent, frameWidth);
    GuiEditParams params = GuiValueEditParams;
    params.mMinLength = minLength;
    params.mMaxLength = maxLength;
    params.mOuterMargins[0] = rect.Width() - frameWidth;
    e->SetParams(params);
    e->AddCheckBox(parent);
    return e;
}

GuiValueEditor* GuiValueEditor::FreeText(GSBase* screen, const GuiRect& rect, const char* caption, bool checkBox,
                                         GuiWidget* parent, float frameWidth, float secondFrameValue)
{
    auto* e = new GuiValueEditor(screen, rect, caption, checkBox, parent, frameWidth);
    e->mSecondFrameValue = secondFrameValue;
    e->mFreeText = 1;
    GuiEditParams params = GuiValueEditParams;
    params.mOuterMargins[0] = rect.Width() - frameWidth;
    e->SetParams(params);
    e->mCharSet.SetType(5);
    e->AddCheckBox(parent);
    e->SetText("");
    return e;
}

void GuiValueEditor::SetValue(int value)
{
    // std::clamp requires a lower bound no greater than the upper one, hence the test before it.
    if (mMaximum >= mMinimum)
        value = std::clamp(value, mMinimum, mMaximum);
    // Free text has no number to show, and an unchanged number leaves the text alone, so no text
    // notification goes out.
    if (mFreeText || value == mValueNumber)
        return;
    mValueNumber = value;
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    SetText(text);
}

void GuiValueEditor::SetTexts(const char* textId, const char* checkTextId)
{
    if (!textId)
        return;
    SetCaptionAndTooltip(this, textId);
    mEditorCaption = mCaption;
    // The batch is sized by caption length, so a new caption needs a new batch.
    delete mEditorCaptionQuads;
    const int n = std::max<int>(int(mEditorCaption.Length), 1);
    mEditorCaptionQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
    if (CheckBox() && checkTextId)
        SetCaptionAndTooltip(mCheckBox, checkTextId);
    MarkDirty();
}

bool GuiValueEditor::CanClose()
{
    if (!IsVisible())
        return true;
    if (CheckBox() && !mCheckBox->mTicked)
        return true;
    return IsValid();
}

// Text fields leave both limits at 0 and so fall through to the plain length rules, as does a
// numeric field whose limits are equal. While the hint is shown the numeric rules are off too.
bool GuiValueEditor::NumericRules() const { return !mFreeText && mMaximum > mMinimum && !mShowHint; }

bool GuiValueEditor::ParsedValue(int& out) const
{
    const char* t = mText.Text();
    if (*t < '0' || *t > '9')
        return false;
    // Capping at 2^40 on each step keeps a very long digit string from overflowing, and the result
    // is then cut to the largest int. Reading stops at the first non-digit, so "012x" gives 12.
    long long v = 0;
    for (; *t >= '0' && *t <= '9'; ++t)
        v = std::min<long long>(v * 10 + (*t - '0'), 1LL << 40);
    out = int(std::min<long long>(v, 0x7FFFFFFF));
    return true;
}

bool GuiValueEditor::IsValid()
{
    if (!NumericRules())
        return GuiEditBox::IsValid();
    int v = 0;
    return ParsedValue(v) && v >= mMinimum && v <= mMaximum;
}

void GuiValueEditor::OnTextChanged()
{
    if (GuiFieldOwner* owner = GuiFieldOwnerOf(mScreen))
        owner->OnEditChanged(this);
}

// Unticking hides the field and shows the hint, ticking brings the text back. The box is a
// separate widget in the parent's or screen's list, not a child of the editor, so it is not hidden
// along with it.
bool GuiValueEditor::OnNotify(GuiObject* sender, int id, intptr_t)
{
    if (!CheckBox() || sender != mCheckBox || id != GuiEv_CheckChanged)
        return false;
    const bool on = mCheckBox->mTicked != 0;
    SetVisible(on);
    ShowHint(!on);
    return true;
}

bool GuiValueEditor::HitTest(GuiPoint p)
{
    if (CheckBox() && RectContains(mCheckBox->mAbsRect, p))
        return false;
    return GuiEditBox::HitTest(p);
}

void GuiValueEditor::OnFlagsChanged(int bits)
{
    // Holds only when focus was lost and visibility did not change in the same call, so a field
    // being switched off keeps its stored number.
    const bool lost = (bits & GuiFlagFocus) && !(bits & GuiFlagVisible) && !(mFlags & GuiFlagFocus);
    GuiEditBox::OnFlagsChanged(bits);
    if (lost && NumericRules()) {
        int v = 0;
        // Typing is not clamped: with a range of 5 to 100, leaving the field at "3" stores -1
        // while the text stays as typed. Empty text also gives -1.
        mValueNumber = ParsedValue(v) && v >= mMinimum && v <= mMaximum ? v : -1;
    }
}

void GuiValueEditor::Refresh()
{
    GuiEditBox::Refresh();
    const bool on = IsVisible();
    // The highlighted frame needs the field to be on as well as focused or hovered; a field that
    // is off gets the normal frame at half opacity.
    const bool lit = on && ((mFlags & GuiFlagFocus) || mHovered);
    DTexture* const* set = lit ? mHoverTextures : mFrameTextures;
    const uint32_t colour = on ? 0xFFFFFFFF : 0x80FFFFFF;
    const GuiRect& r = mAbsRect;
    DrawFrameBuild(*mFrameQuads, {r.Right - mFrameWidth, r.Top, r.Right, r.Bottom}, set[0], set[1], set[2], colour,
                   0x45, 0);
    const GuiFont* font = mParams.mFont;
    const float l = font ? float(font->LineHeight()) : 0.0f;
    // Centres the text line on the frame texture's height rather than the widget's: a texture 32
    // high and a line of 14 put the text 9 below the top.
    const float y = r.Top + GuiImageSize(mFrameTextures[0]).Y / 2 - l / 2;
    mEditorCaptionQuads->SetText({r.Left + 6, y}, mEditorCaption.Text(), colour, font);
    if (mPercent)
        mPercentQuads->SetTextRight({Box().Right - 2, y}, "%", colour, font);
    mDirty = 0;
}

void GuiValueEditor::DrawSelf(int layer)
{
    // The frame goes first so that the edit box's own background and text land on top of it; the
    // percent sign follows the edit box's second layer.
    if (layer == 0) {
        mFrameQuads->Draw();
        mEditorCaptionQuads->Draw();
        GuiEditBox::DrawSelf(0);
    } else if (layer == 1) {
        GuiEditBox::DrawSelf(1);
        if (mPercent)
            mPercentQuads->Draw();
    }
}
