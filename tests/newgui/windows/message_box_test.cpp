// The message box: answers by key and by click for each button set, what it lets through, its
// layout and its buttons' hover look.
#include <gtest/gtest.h>

#include <vector>

#include "newgui/gui_fixture.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/message_box.h"

namespace {

constexpr uint32_t Enter = 13;
constexpr uint32_t Escape = 27;

class MessageBoxTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the box needs its screen, and the font is assigned
        // before the box is constructed.
        ScreenTest::SetUp();
        FontHalf = &Font();
        Box = new MessageBoxWnd(Screen);
    }
    void TearDown() override
    {
        // The screen is torn down while FontHalf still points at a font; the pointer is cleared
        // only afterwards.
        ScreenTest::TearDown();
        FontHalf = nullptr;
    }
    // A font without texture: lines 16 high, every glyph 8 wide.
    static GuiFont& Font()
    {
        // A function-local static is built once and lives until the program ends, so the pointer
        // handed to FontHalf stays valid across tests.
        static GuiFont font = [] {
            std::vector<uint8_t> table(GuiFont::TableSize, 0);
            table[0] = 16;
            for (int c = 0; c < 256; ++c)
                table[3 + c * 17] = 8;
            return GuiFont(nullptr, table.data(), int(table.size()), 1.0f);
        }();
        return font;
    }
    // The pointer has to be moved first, because a press goes to what lies under it. The button
    // must be open and laid out.
    bool ClickOn(MessageBoxButton* b)
    {
        const GuiRect& r = b->mAbsRect;
        MoveTo((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        return Press(1);
    }
    MessageBoxWnd* Box = nullptr;
};

TEST_F(MessageBoxTest, IsMadeClosedAndFoundByTheScreen)
{
    EXPECT_EQ(Box->mOpenState, GuiClosed);
    EXPECT_STREQ(Box->mText.Text(), "NO MESSAGE");
    EXPECT_EQ(FindMessageBox(Screen), Box);
    EXPECT_TRUE(Screen->GameView()->ShowMessageBox("Shown through the game's view", 0));
    EXPECT_EQ(Box->mOpenState, GuiOpen);
}

TEST_F(MessageBoxTest, EnterEscapeAndClicksAnswerAsTheButtonSetSays)
{
    struct Case {
        int set;
        uint32_t key;  // 0: a click on the button below
        int button;  // index into mButtons
        int answer;
        bool consumed;
    };
    // The button slots are 0 OK, 1 Cancel, 2 Yes and 3 No. Escape gives the mildest answer a set
    // has: OK when it stands alone, otherwise Cancel or No. Set 3 also answers to keys but lets
    // them through.
    const Case cases[] = {
        {0, Enter, 0, MsgBoxOK, true},  {0, Escape, 0, MsgBoxOK, true},     {0, 0, 0, MsgBoxOK, true},
        {1, Enter, 0, MsgBoxOK, true},  {1, Escape, 0, MsgBoxCancel, true}, {1, 0, 1, MsgBoxCancel, true},
        {2, Enter, 0, MsgBoxYes, true}, {2, Escape, 0, MsgBoxNo, true},     {2, 0, 3, MsgBoxNo, true},
        {2, 0, 2, MsgBoxYes, true},     {3, Enter, 0, MsgBoxYes, false},    {3, Escape, 0, MsgBoxCancel, false},
        {3, 0, 1, MsgBoxCancel, true},  {3, 0, 3, MsgBoxNo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " key " << c.key << " button " << c.button);
        // Show is given a cleared answer, so one left by the previous case cannot satisfy the
        // check below.
        Box->mLastAnswer = 0;
        Box->Show("Leave the sector?", c.set);
        ASSERT_EQ(Box->mOpenState, GuiOpen);
        // Drops anything logged so far, so the comparison after the key press sees that press
        // alone.
        Take();
        if (c.key) {
            Press(c.key);
            // A key the box does not consume goes on to the screen.
            EXPECT_EQ(Take() == Lines{"screen:press" + std::to_string(c.key)}, !c.consumed);
        } else {
            // Buttons outside the current set stay closed, so the case is valid only if this one
            // was opened by Show.
            ASSERT_EQ(Box->mButtons[c.button]->mOpenState, GuiOpen);
            ClickOn(Box->mButtons[c.button]);
        }
        EXPECT_EQ(Box->mLastAnswer, c.answer);
        EXPECT_EQ(Box->mOpenState, GuiClosed);
    }
}

TEST_F(MessageBoxTest, SwallowsInputWhileOpenAndAnswersNothingForAnUnknownSet)
{
    // Covers the whole 800 x 600 screen, so mouse input leaking past the box would land on it and
    // show in the journal.
    auto* behind = TopLevel("behind", {0, 0, 800, 600});
    // An unknown set opens the box without buttons. Neither Enter nor Escape then has an answer to
    // give, so the box stays open with answer 0.
    Box->Show("Unknown set", 7);
    for (MessageBoxButton* b : Box->mButtons)
        EXPECT_EQ(b->mOpenState, GuiClosed);
    Take();
    MoveTo(400, 300);
    Char('x');
    Press(Enter);
    Press(Escape);
    EXPECT_EQ(Box->mLastAnswer, 0);
    EXPECT_EQ(Box->mOpenState, GuiOpen);
    for (const std::string& line : Take())
        EXPECT_EQ(line.rfind("behind:", 0), std::string::npos) << line;
    (void)behind;
}

TEST_F(MessageBoxTest, ABoxOfOneLineAndItsButtonsSitWhereTheLayoutPutsThem)
{
    Box->Show("One line", 1);
    // This is a copy, not a reference, because the second Show changes the box and the old edges
    // are compared with the new ones.
    const GuiRect box = Box->mBox.mRect;
    EXPECT_EQ(box.Right - box.Left, 400);
    // One line of 16 plus 85 of fixed space gives 101.
    EXPECT_EQ(box.Bottom - box.Top, 16 + 85);
    EXPECT_EQ(box.Left, 200);
    const GuiRect ok = Box->mButtons[0]->mAbsRect, cancel = Box->mButtons[1]->mAbsRect;
    EXPECT_EQ(ok.Bottom, box.Bottom - 20);
    EXPECT_EQ(ok.Bottom - ok.Top, 25);
    // Two buttons of 100 with a gap of 20 take 220, so the row starts 110 left of the centre at
    // 400. OK spans 290 to 390 and Cancel 410 to 510.
    EXPECT_EQ(ok.Left, 400 - 110);
    EXPECT_EQ(cancel.Left, ok.Left + 120);
    EXPECT_EQ(cancel.Right - cancel.Left, 100);

    // A longer text grows the box both ways from the centre.
    Box->Show("A@text@of@five@lines", 1);
    // The @ signs break the text into five lines.
    EXPECT_LT(Box->mBox.mRect.Top, box.Top);
    EXPECT_GT(Box->mBox.mRect.Bottom, box.Bottom);
}

TEST_F(MessageBoxTest, AButtonLightsUpWhileThePointerIsOnIt)
{
    Box->Show("Hover", 0);
    MessageBoxButton* ok = Box->mButtons[0];
    const GuiRect& r = ok->mAbsRect;
    MoveTo((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(ok->mHovered, 1);
    // The outline is recoloured by the pointer move itself, as no update runs in between. The
    // first vertex stands for the whole outline.
    EXPECT_EQ(ok->mLook.mOutlineQuads->mVertices[0].Colour, 0xFF00B6EDu);
    MoveTo(10, 10);
    EXPECT_EQ(ok->mHovered, 0);
    EXPECT_EQ(ok->mLook.mOutlineQuads->mVertices[0].Colour, 0xFF5C84AEu);
}

}  // namespace
