// The old GUI's controls driven by input sequences: buttons (clicks, toggles, radio groups, double
// clicks, round buttons), edit boxes (typing, editing keys, events), sliders and windows (scroll bar,
// wheel, fitting their content), with the state and notifications each sequence leaves.
#include <cstring>

#include "../core/gui_fixture.h"
#include "gui/components/gc_button.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_status.h"
#include "gui/components/gc_window.h"
#include "gui/core/gc_container.h"

using namespace gui_test;

namespace {

// A font table for row r: cell height 16, margins 1 and 2; printable characters advance 8.
std::vector<uint8_t> TestFontTable()
{
    std::vector<uint8_t> table(4355, 0);
    table[0] = 16;
    table[1] = 1;
    table[2] = 2;
    const float uv[4] = {0, 0, 1, 1};
    for (int c = 32; c < 127; ++c) {
        table[size_t(3 + 17 * c)] = 8;
        std::memcpy(&table[size_t(4 + 17 * c)], uv, sizeof uv);
    }
    return table;
}

bool held = false;
bool Held() { return held; }

}  // namespace

class ControlsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        const std::vector<uint8_t> table = TestFontTable();
        for (int row = 0; row < 4; ++row)
            ASSERT_TRUE(Desktop->SetFontTable(row, table.data(), int32_t(table.size())));
        held = false;
        GcSlider::LeftButtonHeld = Held;
    }
    // A step of an input table: a window message at a point (or a key) and what the screen heard.
    struct Step {
        uint32_t message;
        int x, y;  // the point, or x = the key / character
        const char* events;
    };
    void Run(const Step* steps, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (s.message == 256 || s.message == 258)
                Send(s.message, uint64_t(s.x));
            else
                Send(s.message, 0, Point(s.x, s.y));
            EXPECT_EQ(Screen.Take(), s.events);
        }
    }
};

TEST_F(ControlsTest, ButtonsToggleGroupAndReportTheirClicks)
{
    GcPage* page = ShowPage("buttons", "0 0 400 300\n"
                                       "BUTTON \"plain\" 10 10 100 20 END\n"
                                       "BUTTON \"one\" 10 50 100 20 Radio \"two\" END\n"
                                       "BUTTON \"two\" 10 80 100 20 Radio \"one\" Radio \"missing\" END\n"
                                       "BUTTON \"round\" 200 100 40 40 RadialHit END\n");
    ASSERT_NE(page, nullptr);
    auto* plain = static_cast<GcButton*>(page->Find("plain"));
    auto* one = static_cast<GcButton*>(page->Find("one"));
    auto* two = static_cast<GcButton*>(page->Find("two"));
    ASSERT_EQ(two->RadioMembers().size(), 1u);  // the missing name is dropped
    // A click on a button that was never picked does nothing.
    EXPECT_FALSE(Send(513, 0, Point(20, 20)));
    EXPECT_EQ(Screen.Take(), "");
    const Step steps[] = {
        {512, 20, 20, "plain:20000"},
        {513, 20, 20, "plain:66536"},  // selected: 1000 + 65536
        {514, 20, 20, "plain:1006"},
        {513, 20, 20, "plain:1000"},  // the second click unselects
        {516, 20, 20, "plain:66538"},  // right click: 1002 + 65536
        {517, 20, 20, "plain:1007"},
        {515, 20, 20, "plain:1001"},  // a double click, selection unchanged
        {512, 20, 60, "plain:20001 one:20000"},
        {513, 20, 60, "one:66536"},
        {513, 20, 60, "one:66536"},  // a radio button stays selected
        {512, 20, 90, "one:20001 two:20000"},
        {513, 20, 90, "two:66536"},
    };
    Run(steps, std::size(steps));
    EXPECT_EQ(plain->Selected, 1);
    EXPECT_EQ(one->Selected, 0);  // unselected by its group
    EXPECT_EQ(two->Selected, 1);
    // A round button 40 wide: 20 units from its centre hits, 21 does not (inside its square).
    auto* round = page->Find("round");
    EXPECT_TRUE(round->HitTest(220, 140));
    EXPECT_FALSE(round->HitTest(235, 135));
    EXPECT_TRUE(round->HitTest(234, 134));
}

TEST_F(ControlsTest, ButtonCallbacksAndSoundsFollowTheClicks)
{
    static std::vector<std::string> calls;
    calls.clear();
    GcDesktop::PlaySound = [](int32_t id) { calls.push_back("sound " + std::to_string(id)); };
    GcPage* page = ShowPage("callbacks", "0 0 400 300\nBUTTON \"b\" 10 10 100 20 ClickSnd 7 OnMouseSnd 3 END\n");
    ASSERT_NE(page, nullptr);
    GcComponent* b = page->Find("b");
    b->OnClick = [](GcComponent* c) { calls.push_back(std::string("click ") + c->Name); };
    b->OnDoubleClick = [](GcComponent*) { calls.push_back("double"); };
    b->OnRelease = [](GcComponent*) { calls.push_back("release"); };
    MoveTo(20, 20);
    Click(20, 20);
    Send(515, 0, Point(20, 20));
    GcDesktop::PlaySound = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"sound 3", "sound 7", "click b", "release", "double"}));
}

TEST_F(ControlsTest, EditBoxesTakeTypedTextWithTheirEditingKeys)
{
    GcPage* page = ShowPage("edit", "0 0 400 300\n"
                                    "EDITBOX \"name\" 10 10 100 20 Writable Align left END\n"
                                    "EDITBOX \"label\" 10 50 100 20 END\n");
    ASSERT_NE(page, nullptr);
    auto* name = static_cast<GcEditBox*>(page->Find("name"));
    auto* label = static_cast<GcEditBox*>(page->Find("label"));
    EXPECT_STREQ(label->Text, " ");  // a box without a text shows one blank
    name->SetText("");
    const Step steps[] = {
        {258, 'a', 0, ""},  // not focused yet: not editable
        {512, 20, 20, "name:20000"},
        {513, 20, 20, "name:2000 name:2004"},  // the click gives the focus
        {258, 'a', 0, "name:2006"},
        {258, 'b', 0, "name:2006"},
        {258, 'c', 0, "name:2006"},
        {256, 37, 0, ""},  // Left
        {258, 8, 0, "name:2006"},  // Backspace removes the "b"
        {256, 46, 0, ""},  // Delete on the last character changes nothing
        {256, 39, 0, ""},  // Right, past the end
        {256, 39, 0, ""},
        {258, 'd', 0, "name:2006"},  // typed at the end
        {258, 13, 0, "name:2005"},
        {258, 27, 0, "name:67541"},  // Escape: 2005 + 65536
        {258, 9, 0, ""},  // Tab is refused
    };
    Run(steps, std::size(steps));
    EXPECT_STREQ(name->Text, "acd");
    // A read-only box reports its clicks and takes the focus, but no key changes it.
    name->SetFocus(false);
    const Step readOnly[] = {
        {512, 20, 60, "name:20001 label:20000"},
        {513, 20, 60, "label:2000 label:2004"},
        {258, 'x', 0, ""},
        {258, 13, 0, ""},
    };
    Run(readOnly, std::size(readOnly));
    name->SetFocus(true);
    EXPECT_STREQ(label->Text, " ");
    // Glyphs of 5 units at size 0 in a box of 36 with spacing 3: typing stops once the text is wider
    // than 30.
    name->SetText("");
    name->SetSize(36, 20);
    for (char c : std::string("abcdefgh"))
        name->OnInput(0, 0, 258u | uint32_t(c) << 16, 0);
    EXPECT_STREQ(name->Text, "abcdefg");
    // Upper case texts; an equal text changes nothing; texts are cut to 127 characters.
    label->Settings.UpperCase = true;
    label->SetText("abc");
    EXPECT_STREQ(label->Text, "ABC");
    label->Dirty = false;
    label->SetText("ABC");
    EXPECT_FALSE(label->Dirty);
    label->SetText(std::string(300, 'q').c_str());
    EXPECT_EQ(std::strlen(label->Text), 127u);
}

TEST_F(ControlsTest, EditBoxTextIsMeasuredAndLaidOutWithColourEscapes)
{
    EditBoxSettings s;
    s.Align = 0;
    s.Spacing = 3;
    s.CharSpacing = 2;
    s.TextColor = ColorF{1, 1, 1, 1};
    // Pure red, whatever colour another case or a colour file left in the program's table.
    DefaultColors[2][0] = 1.0f;
    DefaultColors[2][1] = 0.0f;
    DefaultColors[2][2] = 0.0f;
    DefaultColors[2][3] = 1.0f;
    std::unique_ptr<GcEditBox> box(GcEditBox::Create(Desktop.get(), "t", 10, 20, 60, 20, s));
    box->SetText("a");
    EXPECT_FLOAT_EQ(box->TextWidth(), 5.0f);  // the spacing after the last character is not counted
    box->SetText("ab#02cd");
    EXPECT_EQ(box->VisibleLength(), 4);
    EXPECT_FLOAT_EQ(box->TextWidth(), 4 * 5.0f + 3 * 2.0f);
    box->Show();
    box->Update(0, 0, 0, nullptr, ColorF{1, 1, 1, 1}, ColorF{0, 0, 0, 0});
    ASSERT_EQ(box->PrintedChars, 4);
    EXPECT_EQ(box->Glyphs[0].Colour, 0xFFFFFFFFu);
    EXPECT_EQ(box->Glyphs[12].Colour, 0xFFFF0000u);  // after the escape: default colour 2
    // The first glyph starts at x + spacing, the glyphs are centred vertically (height 10).
    float left = 1e9f, top = 1e9f;
    for (int i = 0; i < 6; ++i) {
        left = std::min(left, box->Glyphs[size_t(i)].X);
        top = std::min(top, box->Glyphs[size_t(i)].Y);
    }
    EXPECT_FLOAT_EQ(left, 13.0f - 0.5f);
    EXPECT_FLOAT_EQ(top, 25.0f - 0.5f);
    // A character without a glyph ends the layout.
    box->SetText("ab\x01"
                 "cd");
    box->Update(0, 0, 0, nullptr, ColorF{1, 1, 1, 1}, ColorF{0, 0, 0, 0});
    EXPECT_EQ(box->PrintedChars, 2);
    DefaultColors[2][0] = DefaultColors[2][3] = 0.0f;
}

TEST_F(ControlsTest, SlidersFollowTheHeldButton)
{
    GcPage* page = ShowPage("sliders", "0 0 800 300\n"
                                       "SLIDER \"level\" 100 10 200 20 END\n"
                                       "SLIDER \"steps\" 100 100 200 20 Resolution 5 END\n");
    ASSERT_NE(page, nullptr);
    auto* level = static_cast<GcSlider*>(page->Find("level"));
    auto* steps = static_cast<GcSlider*>(page->Find("steps"));
    MoveTo(150, 20);
    EXPECT_FLOAT_EQ(level->Value, 0.0f);  // the button is not held
    held = true;
    Screen.Take();
    MoveTo(150, 20);
    EXPECT_FLOAT_EQ(level->Value, 0.25f);
    EXPECT_EQ(Screen.Take(), "level:" + std::to_string((16383 << 16) + 4000));
    MoveTo(220, 110);
    EXPECT_FLOAT_EQ(steps->Value, 2.0f);  // 0.6 x 4 = 2.4 rounds to 2
    // Leaving to the right with the button held: the value 1, that is the second position.
    MoveTo(400, 110);
    EXPECT_FLOAT_EQ(steps->Value, 1.0f);
    MoveTo(150, 20);
    MoveTo(50, 20);  // leaving to the left
    EXPECT_FLOAT_EQ(level->Value, 0.0f);
}

TEST_F(ControlsTest, WindowsHoldTheirContentsScrollAndFit)
{
    GcPage* page =
        ShowPage("windows", "0 0 800 600\n"
                            "BOUNDER \"list\" 10 10 200 100 Title 1 1 1 1 \"title_id\" ScrollStyle 2 1 1 1 1\n"
                            "  Contains BUTTON \"inside\" 0 0 50 300 END END\n"
                            "END\n"
                            "BOUNDER \"fit\" 300 10 50 50 SizeFit END\n");
    ASSERT_NE(page, nullptr);
    auto* list = static_cast<GcWindow*>(page->Find("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(page->Find("inside"), nullptr);
    EXPECT_NE(page->FindDeep("inside"), nullptr);
    EXPECT_EQ(list->Find("inside"), page->FindDeep("inside"));
    EXPECT_EQ(list->Title->Text, std::string("title_id"));  // a missing text id shows the id
    // Title 16 high: the client is 100 - 16 - 10 = 74 high; its content 300: the thumb is 74 x 74 / 300.
    ASSERT_TRUE(list->ScrollBarShown);
    GcContainer* client = list->ClientContainer();
    EXPECT_EQ(client->Height, 74);
    EXPECT_NEAR(list->Thumb[3] - list->Thumb[1], 74.0f * 74.0f / 300.0f, 1e-3);
    // The wheel scrolls only a picked window.
    list->Picked = false;
    list->OnInput(50, 50, 522u | uint32_t(uint16_t(-120)) << 16, 0);
    EXPECT_FLOAT_EQ(client->ScrollY, 0.0f);
    MoveTo(100, 60);
    Send(522, uint64_t(uint16_t(-120)) << 16, Point(100, 60));
    EXPECT_NEAR(client->ScrollY, 300.0f * 10.0f / 74.0f, 1e-3);
    // Dragging the thumb: the capture takes the moves; the button-up ends it.
    MoveTo(10 + 190, 10 + 30);
    Send(513, 0, Point(10 + 190, 10 + 30));
    ASSERT_EQ(Desktop->GetCapture(), list);
    MoveTo(150, 10 + 5 + 1000);
    EXPECT_FLOAT_EQ(client->ScrollY, 300.0f - 74.0f);
    Send(514, 0, Point(150, 500));
    EXPECT_EQ(Desktop->GetCapture(), nullptr);
    // A window that fits its content grows around an added child at once.
    auto* fit = static_cast<GcWindow*>(page->Find("fit"));
    fit->AddChild(GcStatus::Create(Desktop.get(), "bar", 0, 0, 120, 40, StatusSettings{}));
    EXPECT_EQ(fit->Width, 130);
    EXPECT_EQ(fit->Height, 50);
    // A style-2 window's title sits 20 units in, half a glyph of font size 3 (21 high) above its top:
    // at -10.5, not at a whole unit.
    GcPage* styled = ShowPage("styled", "0 0 800 600\nBOUNDER \"s\" 10 10 200 100 Style 2 END\n");
    ASSERT_NE(styled, nullptr);
    auto* window = static_cast<GcWindow*>(styled->Find("s"));
    ASSERT_NE(window->Title, nullptr);
    EXPECT_FLOAT_EQ(GuiFontSizes[3].Height, 21.0f);
    EXPECT_FLOAT_EQ(window->Title->X, 20.0f);
    EXPECT_FLOAT_EQ(window->Title->Y, -10.5f);
}
