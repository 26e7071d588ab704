// Edit boxes and value editors typed into through a screen: character sets, limits, editing keys,
// scrolling, masks, validity, notifications and the value editor's range and check box.
#include <gtest/gtest.h>

#include <string>

#include "newgui/controls/control_screen.h"
#include "newgui/controls/edit/gui_edit_box.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/render/gui_quads.h"

using ulvax::test::MakeTestFont;
using ulvax::test::Recorder;
using ulvax::test::ScreenInput;

namespace {

class EditBoxTest : public ::testing::Test {
protected:
    std::unique_ptr<GuiFont> font = MakeTestFont();
    ScreenInput in;
    Recorder rec;
    GuiEditParams params;

    EditBoxTest()
    {
        GuiInitEditParams(font.get());
        params = GuiDefaultEditParams;
        params.mMaxLength = 10;
    }
    // A box at (100, 100), 104 wide: a text area of 100 pixels, ten characters.
    GuiEditBox* Box(const GuiEditParams& p)
    {
        auto* box = new GuiEditBox(p, "edit", nullptr, {100, 100, 204, 124}, &rec);
        in.Screen.mChildren->Attach(box);
        in.Click(110, 110);
        rec.Notes.clear();
        return box;
    }
};

TEST_F(EditBoxTest, TypingFollowsTheCharacterSetCaseAndLimit)
{
    struct Case {
        int charSet;  // -1: the default set
        int maxLength;
        bool upper;
        const char* typed;
        const char* text;
        int changes;
    } cases[] = {
        {-1, 10, true, "ab1 c", "AB1 C", 5}, {-1, 10, false, "ab", "ab", 2},    {6, 10, true, "a1b2", "12", 2},
        {-1, 0, true, "abc", "", 0},         {-1, 3, true, "abcdef", "ABC", 3}, {1, 10, true, "a b_", "AB_", 3},
        {-1, 10, true, "a\x1f\xff", "A", 1},  // outside the code page's printable characters
    };
    for (const Case& c : cases) {
        GuiEditParams p = params;
        p.mMaxLength = c.maxLength;
        p.mUpperCase = c.upper;
        GuiEditBox* box = Box(p);
        if (c.charSet >= 0)
            box->mCharSet.SetType(c.charSet);
        in.Type(c.typed);
        EXPECT_STREQ(box->Text().Text(), c.text) << c.typed;
        EXPECT_EQ(rec.Count(GuiEv_TextChanged), c.changes) << c.typed;
        delete box;
    }
    // SetText takes any text, beyond the limit too.
    GuiEditParams p = params;
    p.mMaxLength = 0;
    GuiEditBox* box = Box(p);
    box->SetText("long text set by code");
    EXPECT_STREQ(box->Text().Text(), "LONG TEXT SET BY CODE");
    in.Char('x');
    EXPECT_EQ(box->Text().Length, 21u);
    box->RefreshTree();
    EXPECT_GT(box->mVisibleCount, 0);
    EXPECT_EQ(box->mTextQuads->mVertexCount, 4 * box->mVisibleCount);  // what fits the box is drawn
}

TEST_F(EditBoxTest, EditingKeysMoveTheCaretAndChangeTheText)
{
    GuiEditBox* box = Box(params);
    in.Type("abcd");
    rec.Notes.clear();
    struct Step {
        uint32_t key;
        const char* text;
        int caret;
        bool changed;
    } steps[] = {
        {GuiKeyLeft, "ABCD", 3, false},     {GuiKeyBackspace, "ABD", 2, true}, {GuiKeyHome, "ABD", 0, false},
        {GuiKeyBackspace, "ABD", 0, false}, {GuiKeyDelete, "BD", 0, true},     {GuiKeyLeft, "BD", 0, false},
        {GuiKeyEnd, "BD", 2, false},        {GuiKeyDelete, "BD", 2, false},    {GuiKeyRight, "BD", 2, false},
    };
    for (const Step& s : steps) {
        rec.Notes.clear();
        in.Key(s.key);
        EXPECT_STREQ(box->Text().Text(), s.text) << s.key;
        EXPECT_EQ(box->mCaret, s.caret) << s.key;
        EXPECT_EQ(rec.Count(GuiEv_TextChanged), s.changed ? 1 : 0) << s.key;
    }
    // Enter and the vertical arrows belong to the screen in a single-line box.
    EXPECT_FALSE(box->OnPress({}, GuiKeyEnter, 0));
    EXPECT_FALSE(box->OnPress({}, GuiKeyUp, 0));
    EXPECT_FALSE(box->OnPress({}, 'Q', 0));
    // Keys asked for are reported; a listener that takes them consumes them.
    const uint8_t keys[] = {GuiKeyEnter, GuiKeyHome};
    box->SetNotifyKeys(keys, 2);
    rec.Answer = true;
    EXPECT_TRUE(box->OnPress({}, GuiKeyHome, GuiModCtrl));
    ASSERT_EQ(rec.Count(GuiEv_EditKey), 1);
    auto* record = reinterpret_cast<GuiEditKeyRecord*>(rec.Notes.back().Data);
    EXPECT_EQ(record->Key, GuiKeyHome);
    EXPECT_EQ(record->Modifiers, uint32_t(GuiModCtrl));
    EXPECT_EQ(box->mCaret, 2);
    rec.Answer = false;
    EXPECT_TRUE(box->OnPress({}, GuiKeyHome, 0));
    EXPECT_EQ(box->mCaret, 0);

    // A multi-line box takes Enter as a line break.
    delete box;
    GuiEditParams multi = params;
    multi.mMultiLine = 1;
    GuiEditBox* notes = Box(multi);
    in.Type("ab");
    in.Key(GuiKeyEnter);  // no room for a second line in a box one line high
    EXPECT_STREQ(notes->Text().Text(), "AB");
    notes->SetRect({100, 100, 204, 160});
    in.Type("");
    in.Key(GuiKeyEnter);
    in.Type("c");
    EXPECT_STREQ(notes->Text().Text(), "AB\nC");
    EXPECT_TRUE(notes->OnPress({}, GuiKeyUp, 0));
    // A text set by code far beyond the limit is laid out with a caret position for every byte.
    std::string longText(300, 'w');
    notes->SetText(longText.c_str());
    notes->RefreshTree();
    EXPECT_GE(notes->mCaretPositions.size(), 301u);
    EXPECT_EQ(notes->mCaret, 300);
}

TEST_F(EditBoxTest, LongTextsScrollToKeepTheCaretVisible)
{
    GuiEditParams p = params;
    p.mMaxLength = 40;
    GuiEditBox* box = Box(p);
    in.Type("abcdefghijklmnopqrstuvwxy");  // 25 characters, 10 visible
    EXPECT_EQ(box->mFirstVisible, 15);
    EXPECT_EQ(box->mVisibleCount, 10);
    in.Key(GuiKeyHome);
    EXPECT_EQ(box->mFirstVisible, 0);
    EXPECT_EQ(box->mVisibleCount, 10);
    for (int i = 0; i < 12; ++i)
        in.Key(GuiKeyRight);
    EXPECT_EQ(box->mFirstVisible, 2);
    box->RefreshTree();
    EXPECT_EQ(box->mTextQuads->mVertexCount, 40);
    // The caret sits after the visible characters before it.
    EXPECT_EQ(box->mCaretQuads->mVertices[0].X, 102 + 10 * 10);

    // A very long text set by code scrolls to its end at once.
    std::string huge(20000, 'q');
    box->SetText(huge.c_str());
    EXPECT_EQ(box->mFirstVisible, 19990);
    EXPECT_EQ(box->mVisibleCount, 10);
    // A caption takes its width from the text area.
    box->SetCaption("ab");
    EXPECT_EQ(box->mCaptionWidth, 24.0f);
    EXPECT_LE(box->mVisibleCount, 7);
}

TEST_F(EditBoxTest, MasksHintsAndValidity)
{
    GuiEditBox* box = Box(params);
    box->mMaskChar = '#';
    in.Type("abc");
    EXPECT_STREQ(box->DisplayText().Text(), "###");
    box->SetHintText("name");
    box->ShowHint(true);
    EXPECT_STREQ(box->DisplayText().Text(), "####");
    EXPECT_EQ(box->mCaret, 0);
    EXPECT_TRUE(box->IsValid());
    box->ShowHint(false);
    EXPECT_EQ(box->mCaret, 3);

    box->mMaskChar = 0;
    struct Case {
        const char* text;
        int minLength;
        bool lead, trail, require, valid;
    } cases[] = {
        {"AB", 3, false, false, false, false}, {"ABC", 3, false, false, false, true},
        {" AB", 0, true, false, false, false}, {"AB ", 0, false, true, false, false},
        {"   ", 0, false, false, true, false}, {" A ", 0, false, false, true, true},
    };
    for (const Case& c : cases) {
        box->mParams.mMinLength = c.minLength;
        box->mNoLeadingSpace = c.lead;
        box->mNoTrailingSpace = c.trail;
        box->mRequireText = c.require;
        box->SetText(c.text);
        EXPECT_EQ(box->IsValid(), c.valid) << "\"" << c.text << "\"";
    }
    box->mParams.mMinLength = 3;
    box->SetText("AB");
    // An invalid focused box shows the invalid focused colours.
    box->RefreshTree();
    EXPECT_EQ(box->mBorderColour, box->mParams.mBorderInvalidFocused);
    EXPECT_EQ(box->mBackColour, 0x7FFF8000u);
    // Focus changes are notified and start the caret blinking.
    rec.Notes.clear();
    in.Click(600, 500);
    EXPECT_EQ(rec.Count(GuiEv_FocusLost), 1);
    in.Click(110, 110);
    EXPECT_EQ(rec.Count(GuiEv_FocusGained), 1);
    EXPECT_TRUE(box->mCaretOn);
    in.Frame(0.21f);
    EXPECT_FALSE(box->mCaretOn);
}

struct FieldScreenOwner : GuiFieldOwner {
    int Edits = 0, Options = 0;
    void OnEditChanged(GuiWidget*) override { ++Edits; }
    void OnCheckBoxChanged(GuiWidget*) override { ++Options; }
};

class FieldScreen : public ulvax::test::ControlScreen, public FieldScreenOwner {
public:
    using ControlScreen::ControlScreen;
};

TEST_F(EditBoxTest, NumericValueEditorKeepsItsRangeAndFollowsItsCheckBox)
{
    ulvax::test::TestQueue queue;
    FieldScreen screen(&queue);
    GuiValueEditor* editor =
        GuiValueEditor::Numeric(&screen, {100, 100, 400, 124}, "Ships", true, nullptr, 80, 1, 16, false);
    EXPECT_STREQ(editor->mName.Text(), ("ValueEditor" + std::string(editor->mName.Text() + 11)).c_str());
    EXPECT_STREQ(editor->Text().Text(), "1");
    EXPECT_EQ(editor->mParams.mMaxLength, 2);
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"17", false}, {"", false}, {"16", true}, {"1", true}, {"0", false}, {"9x", true}};
    for (const Case& c : cases) {
        editor->SetText(c.text);
        EXPECT_EQ(editor->IsValid(), c.valid) << c.text;
        EXPECT_EQ(editor->CanClose(), c.valid) << c.text;
    }
    const int edits = screen.Edits;
    editor->SetFocus();
    editor->SetText("17");
    EXPECT_EQ(screen.Edits, edits + 1);
    editor->RefreshTree();
    EXPECT_EQ(editor->mBorderColour, editor->mParams.mBorderInvalidFocused);
    screen.SetFocus(nullptr);
    EXPECT_EQ(editor->Value(), -1);
    editor->SetValue(40);
    EXPECT_STREQ(editor->Text().Text(), "16");
    EXPECT_EQ(editor->Value(), 16);
    // Letters are not typed into a numeric field.
    editor->SetText("");
    editor->InsertChar('a');
    editor->InsertChar('7');
    EXPECT_STREQ(editor->Text().Text(), "7");

    // Unticking the check box switches the field off and shows its hint; an unticked field may close.
    ASSERT_NE(editor->mCheckBox, nullptr);
    editor->SetText("99");
    editor->SetHintText("-");
    editor->mCheckBox->SetTicked(false);
    EXPECT_FALSE(editor->IsVisible());
    EXPECT_TRUE(editor->mShowHint);
    EXPECT_TRUE(editor->CanClose());
    editor->mCheckBox->SetTicked(true);
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_FALSE(editor->mShowHint);
    EXPECT_FALSE(editor->CanClose());
    // Its check box deleted first, the editor goes on without it.
    delete editor->mCheckBox;
    EXPECT_FALSE(editor->CanClose());
    EXPECT_TRUE(editor->HitTest({390, 110}));
}

}  // namespace
