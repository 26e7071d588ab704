// Check boxes, option selectors, labels, buttons and the rich text box's scrolling, driven through a
// screen with a font of round sizes.
#include <gtest/gtest.h>

#include <string>

#include "newgui/controls/button/gui_button.h"
#include "newgui/controls/control_screen.h"
#include "newgui/controls/edit/gui_edit_params.h"
#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/label/gui_label.h"
#include "newgui/controls/option/gui_check_box.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/controls/richtext/gui_rich_text.h"
#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/render/gui_quad_list.h"
#include "newgui/render/gui_quads.h"
#include "newgui/text/gui_resources.h"

using ulvax::test::MakeTestFont;
using ulvax::test::Recorder;
using ulvax::test::ScreenInput;

namespace {

// The screen doubles as the field owner handed to controls. Its callback only counts, so a test
// can compare the owner's notices with the events the Recorder received.
class OptionScreen : public ulvax::test::ControlScreen, public GuiFieldOwner {
public:
    using ControlScreen::ControlScreen;
    int Options = 0;
    void OnCheckBoxChanged(GuiWidget*) override { ++Options; }
};

class SmallControlsTest : public ::testing::Test {
protected:
    // Declared first so that it is destroyed last: members go in reverse order, and the screen
    // with its controls is gone before the queue and the font they were built on.
    std::unique_ptr<GuiFont> font = MakeTestFont();
    ulvax::test::TestQueue queue;
    OptionScreen screen{&queue};
    Recorder rec;

    // The shared font pointers and edit parameters are set before a test body creates its first
    // control.
    SmallControlsTest()
    {
        FontSmall = FontHalf = font.get();
        GuiInitEditParams(font.get());
    }
    // The globals would otherwise keep pointing at this fixture's font after the unique_ptr frees
    // it.
    ~SmallControlsTest() override { FontSmall = FontHalf = nullptr; }
    // Pushes one event and has the screen process it at once; the result is the screen's answer
    // for that event.
    bool Send(GuiEvent e)
    {
        queue.Push(e);
        return screen.ProcessEvent();
    }
    // A full click. The move comes first so that the screen knows what lies under the pointer, and
    // the release follows so that no button stays held for the next step. Only the answer to the
    // press is returned.
    bool PressAt(float x, float y, uint32_t code = GuiButtonLeft)
    {
        GuiEvent e;
        e.InitMouseMove({x, y}, 0);
        Send(e);
        e.InitPress(code, 0);
        const bool taken = Send(e);
        e.InitRelease(code, 0);
        Send(e);
        return taken;
    }
};

TEST_F(SmallControlsTest, CheckBoxFlipsOnLeftClicksWhileOn)
{
    auto* box = new GuiCheckBox({10, 10, 26, 26}, &rec, nullptr);
    screen.mChildren->Attach(box);
    // rfind with position 0 is a prefix test; the rest of the generated name is left open.
    EXPECT_EQ(std::string(box->mName.Text()).rfind("ValCheck", 0), 0u);
    EXPECT_TRUE(box->mTicked);
    EXPECT_TRUE(PressAt(15, 15));
    EXPECT_FALSE(box->mTicked);
    EXPECT_EQ(rec.Count(GuiEv_CheckChanged), 1);
    EXPECT_FALSE(box->OnPress({5, 5}, GuiButtonRight, 0));
    box->SetTicked(false);  // no change: nothing sent
    EXPECT_EQ(rec.Count(GuiEv_CheckChanged), 1);
    // Switched off it takes the click without changing.
    box->SetVisible(false);
    EXPECT_TRUE(PressAt(15, 15));
    // Asking the box directly shows that it is the box itself that takes the click while switched
    // off.
    EXPECT_TRUE(box->OnPress({5, 5}, GuiButtonLeft, 0));
    EXPECT_FALSE(box->mTicked);
    EXPECT_EQ(rec.Count(GuiEv_CheckChanged), 1);
    // The quads are read only after a refresh, which brings the frame's colour up to date with the
    // switched-off state.
    box->RefreshTree();
    EXPECT_EQ(box->mFrame->mOutlineQuads->mVertices[0].Colour, GuiDefaultEditParams.mBorderDisabled);
}

TEST_F(SmallControlsTest, OptionSelectorStepsRoundItsEntriesAndFollowsItsCheckBox)
{
    auto* combo = new GuiCombo(&screen, {100, 100, 400, 124}, 120, "Speed", true, nullptr);
    combo->SetListener(&rec);
    for (const char* entry : {"slow", "fast", "warp"})
        combo->AddItem(entry);
    std::vector<int> shown;
    // Four clicks on three entries, starting at entry 0: the third click wraps from 2 to 0.
    for (int i = 0; i < 4; ++i) {
        PressAt(150, 110);
        shown.push_back(combo->mSelected);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(rec.Count(GuiEv_OptionChanged), 4);
    EXPECT_EQ(screen.Options, 4);
    combo->SetSelected(2);
    EXPECT_EQ(combo->mSelected, 2);
    // Selecting from code is silent; the count is still the four from the clicks.
    EXPECT_EQ(rec.Count(GuiEv_OptionChanged), 4);
    combo->SetSelected(7);  // no such entry
    EXPECT_EQ(combo->mSelected, 2);
    // Three entries plus twelve more exceed the limit, and the surplus is dropped without
    // disturbing the list.
    for (int i = 0; i < 12; ++i)
        combo->AddItem("more");
    EXPECT_EQ(combo->mEntryCount, GuiCombo::MaxEntries);

    // Unticking its check box switches the selector off: clicks do nothing, the frame is half bright.
    ASSERT_NE(combo->mCheckBox, nullptr);
    // The check box is a square as high as the selector, at its right end: 400 - 24 = 376.
    EXPECT_EQ(combo->mCheckBox->mRect, (GuiRect{376, 100, 400, 124}));
    PressAt(390, 110);  // the check box at the selector's right end takes its own clicks
    EXPECT_FALSE(combo->mCheckBox->mTicked);
    EXPECT_FALSE(combo->IsVisible());
    PressAt(150, 110);
    EXPECT_EQ(combo->mSelected, 2);
    combo->RefreshTree();
    EXPECT_EQ(combo->mFrameQuads->At(0)->mColour, 0x80FFFFFFu);
    PressAt(390, 110);
    EXPECT_TRUE(combo->IsVisible());
    PressAt(150, 110);
    // Entry 3 is the first "more", so with the longer list the step from 2 no longer wraps to 0.
    EXPECT_EQ(combo->mSelected, 3);

    // Its check box deleted first (it lies in the screen's list beside it), the selector goes on alone.
    delete combo->mCheckBox;
    // With the check box gone, its former area belongs to the selector again. The refresh and the
    // delete that follow must not touch the freed box.
    EXPECT_TRUE(combo->HitTest({390, 110}));
    combo->RefreshTree();
    delete combo;

    // A selector without entries takes the click and changes nothing.
    auto* empty = new GuiCombo(&screen, {100, 200, 400, 224}, 120, "None", false, nullptr);
    EXPECT_TRUE(empty->OnPress({}, GuiButtonLeft, 0));
    EXPECT_EQ(empty->mSelected, 0);
}

TEST_F(SmallControlsTest, LabelsFitTheirTextAndKeepTheirPlace)
{
    auto* first = GuiLabel::Init(&screen, "", font.get(), {50, 60}, 0xFFFFFFFF, false);
    auto* second = GuiLabel::Init(&screen, "abc", font.get(), {200, 100}, 0xFFFFFFFF, true);
    // Skips the six characters of "_Label". Only the difference between the two numbers is tested,
    // so labels made earlier do not matter.
    const int n = std::atoi(first->mName.Text() + 6);
    EXPECT_STREQ(first->mName.Text(), ("_Label" + std::to_string(n)).c_str());
    EXPECT_STREQ(second->mName.Text(), ("_Label" + std::to_string(n + 1)).c_str());
    EXPECT_EQ(first->mRect, (GuiRect{50, 60, 50, 80}));
    // Centred on (200, 100): three characters of 10 make 30, so x runs from 185 to 215. The longer
    // text below is 70 wide and spreads from the same centre, 165 to 235.
    EXPECT_EQ(second->mRect, (GuiRect{185, 90, 215, 110}));
    second->SetText("abcdefg");
    EXPECT_EQ(second->mRect, (GuiRect{165, 90, 235, 110}));
    first->SetPosition({70, 80});
    first->SetText("ab");
    EXPECT_EQ(first->mRect, (GuiRect{70, 80, 90, 100}));

    const uint32_t table[40] = {0xFF000000, 0xFFFF0000};
    // A zero count, a negative count and a null table are each refused, leaving the count at 1.
    first->SetColours(table, 0);
    first->SetColours(table, -2);
    first->SetColours(nullptr, 3);
    EXPECT_EQ(first->mColourCount, 1);
    first->SetColours(table, 40);
    // Larger tables are cut to 32 colours.
    EXPECT_EQ(first->mColourCount, 32);
    // With colours, "{1}" switches colour and draws no glyph; an index beyond the table is ignored.
    first->SetColours(table, 2);
    first->SetText("a{1}b{{c{9}d");
    first->RefreshTree();
    // Five glyphs of four vertices: a, b, one brace from "{{", c and d. Vertex 4 therefore starts
    // "b", the first glyph after the switch to colour 1.
    ASSERT_EQ(first->mQuads->mVertexCount, 4 * 5);
    EXPECT_EQ(first->mQuads->mVertices[0].Colour, 0xFF000000u);
    EXPECT_EQ(first->mQuads->mVertices[4].Colour, 0xFFFF0000u);
}

// Lets a test set the answer of IsActive, which the button asks for when choosing its visual
// state.
struct ToggleButton : GuiButton {
    using GuiButton::GuiButton;
    bool On = false;
    bool IsActive() override { return On; }
};

TEST_F(SmallControlsTest, ButtonsShowTheLookOfTheirVisualState)
{
    auto* plain = new GuiButton("plain", nullptr, {100, 100, 161, 121}, &rec);
    screen.mChildren->Attach(plain);
    plain->BuildQuads();
    EXPECT_EQ(plain->mCaptionQuads, nullptr);
    plain->SetCaption("GO");
    ASSERT_NE(plain->mCaptionQuads, nullptr);
    EXPECT_STREQ(plain->mStates[3].mCaption.Text(), "GO");
    // Only state 3 gets this colour, so finding it in the caption's vertices later proves that the
    // hovered look was used.
    plain->mStates[3].mCaptionColour = 0xFF00FF00;

    std::vector<int> states;
    GuiEvent e;
    for (GuiPoint p : {GuiPoint{120, 110}, GuiPoint{300, 300}, GuiPoint{120, 110}}) {
        e.InitMouseMove(p, 0);
        Send(e);
        // The visual state is read after an update, not straight after the move.
        screen.Update(0.01f);
        states.push_back(plain->mVisualState);
    }
    EXPECT_EQ(states, (std::vector<int>{3, 1, 3}));
    plain->RefreshTree();
    // The caption centred on whole pixels: (61 - 20) / 2 = 20.5 rounds to 21; (21 - 20) / 2 to 1.
    EXPECT_EQ(plain->mCaptionQuads->mVertices[0].X, 121.0f);
    EXPECT_EQ(plain->mCaptionQuads->mVertices[0].Y, 101.0f);
    EXPECT_EQ(plain->mCaptionQuads->mVertices[0].Colour, 0xFF00FF00u);
    PressAt(120, 110);
    EXPECT_EQ(rec.Count(GuiEv_Click), 1);
    plain->SetVisible(false);
    EXPECT_EQ(plain->mVisualState, 0);

    // A button whose IsActive answers true shows state 2, and 4 while hovered.
    auto* toggle = new ToggleButton("toggle", nullptr, {300, 100, 340, 140}, &rec);
    screen.mChildren->Attach(toggle);
    toggle->BuildQuads();
    toggle->On = true;
    screen.Update(0.01f);
    EXPECT_EQ(toggle->mVisualState, 2);
    e.InitMouseMove({320, 120}, 0);
    Send(e);
    screen.Update(0.01f);
    EXPECT_EQ(toggle->mVisualState, 4);
}

TEST_F(SmallControlsTest, RichTextBoxScrollsByWheelAndBar)
{
    auto* box = GuiRichText::Init("text", &screen, {100, 100, 300, 200}, 1, font.get(), 0xFFFFFFFF);
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + "\\n";
    box->SetText(text.c_str(), nullptr);
    // 20 lines of 20 pixels and the height of a line below them, in 100 pixels.
    EXPECT_EQ(box->mScrollRange, 20 * 20 + 20 - 100.0f);
    // The bar's maximum equals the range, so its value is the scroll offset in pixels.
    EXPECT_EQ(box->mScrollBar->mMax, box->mScrollRange);
    GuiEvent e;
    e.InitMouseMove({150, 150}, 0);
    Send(e);
    // The wheel event goes to the hovered widget, so the hover has to be right before it is sent.
    ASSERT_EQ(screen.mHover, box);
    e.InitWheel(1, 0, -120, 0);
    EXPECT_TRUE(Send(e));
    EXPECT_EQ(box->mScroll.Target, 36.0f);
    EXPECT_EQ(box->mScroll.Speed, 300.0f);
    // At 300 per second the 36 pixels take 0.12 seconds; these 0.2 seconds are enough to arrive,
    // and the offset stops at the target instead of running past it.
    for (int i = 0; i < 20; ++i)
        screen.Update(0.01f);
    EXPECT_EQ(box->mScroll.Current, 36.0f);
    EXPECT_EQ(box->mScrollBar->Value(), 36.0f);
    box->RefreshTree();
    EXPECT_EQ(box->mMarkupQuads->At(0)->mVertices[0].Y, 100.0f - 36.0f);
    // The bar moved by the user: the text glides fast.
    box->mScrollBar->SetValueClamped(200, true);
    EXPECT_EQ(box->mScroll.Target, 200.0f);
    EXPECT_EQ(box->mScroll.Speed, 10000.0f);
    box->ApplyScroll();
    // After ApplyScroll the offset is the full range of 320, not the 200 just set through the bar.
    EXPECT_EQ(box->mScroll.Current, box->mScrollRange);
    // A short text has nothing to scroll; the wheel is still taken.
    box->SetPlainText("short");
    // Text lower than the box gives a range of zero, never a negative one, which also holds the
    // wheel's target at 0.
    EXPECT_EQ(box->mScrollRange, 0.0f);
    e.InitWheel(1, 0, -120, 0);
    EXPECT_TRUE(Send(e));
    EXPECT_EQ(box->mScroll.Target, 0.0f);
}

}  // namespace
