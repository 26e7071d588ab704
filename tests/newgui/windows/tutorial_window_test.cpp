// The tutorial window and store: which buttons a page shows, the height a text gives, placement by
// position, the pointer to a named widget (above the margins, and inside the area near its side), no
// pointer for a path starting with a blank, pages dropped by screens that refuse them or when tutorials
// are switched off, and the TUTORIAL block written with the open page and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/core/settings.h"
#include "basic/files/files_fixture.h"
#include "basic/files/in_file.h"
#include "basic/files/out_file.h"
#include "newgui/input/gui_event.h"
#include "newgui/screen/gs_common.h"
#include "newgui/screen/gui_screens.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"
#include "newgui/windows/tutorial_window.h"
#include "script/script_fixture.h"

namespace {

// Drives the tutorial window through ShowTutorial on an 800 by 600 screen and compares exact
// pixels, events and script text. The fixture shows the screen first, because ShowTutorial is
// handed no screen and the tests then look for the page in the shown screen's window. A page that
// is accepted lands both in that window and in TutorialStore. The store, the kept page, the saved
// window pointer, the fonts and the settings are globals, so the fixture sets or resets them
// around a test to keep one page from leaking into the next.
class TutorialScreen : public GSCommon {
public:
    TutorialScreen() : GSCommon(nullptr, "tutorials")
    {
        mWidth = 800;
        mHeight = 600;
        SetCursor(0);
    }
    bool AcceptsTutorial() override { return Accepts; }
    bool Accepts = true;
};

GuiFont& TutorialTestFont()
{
    static GuiFont font = [] {
        std::vector<uint8_t> table(GuiFont::TableSize, 0);
        table[0] = 20;
        for (int c = 0; c < 256; ++c)
            table[3 + c * 17] = 10;
        return GuiFont(nullptr, table.data(), int(table.size()), 1.0f);
    }();
    return font;
}

class Tutorial : public ::testing::Test {
protected:
    Tutorial() : Chain("tutorial_window")
    {
        FontHalf = FontSmall = FontThreeQuarter = &TutorialTestFont();
        Settings.Misc_Tutorials = 1;
        Screen = new TutorialScreen;
        Screen->Show();
        TutorialStore.Clear();
    }
    // The saved window pointer may refer to the window of the screen deleted here, so it must be
    // nulled before another test reads it.
    ~Tutorial() override
    {
        delete Screen;
        TutorialStore.Clear();
        ForgetKeptTutorialPage();
        SavedTutorialWindow = nullptr;
        FontHalf = FontSmall = FontThreeQuarter = nullptr;
    }
    TutorialWindow& Wnd() { return *Screen->mTutorialWnd; }
    // True in any state but closed, so a window still on its way open counts too.
    bool Open() { return Wnd().mOpenState != GuiClosed; }
    // A widget of the screen whose centre is the point.
    void Anchor(const char* name, GuiPoint centre)
    {
        auto* w = new GuiWidget(name, nullptr, {centre.X - 10, centre.Y - 10, centre.X + 10, centre.Y + 10}, nullptr);
        Screen->mChildren->Attach(w);
    }

    files_test::LooseChain Chain;
    TutorialScreen* Screen = nullptr;
};

TEST_F(Tutorial, ButtonsFollowTheEventsAndAClickOnTheWindowEndsThePage)
{
    // An empty event hides its button: event0 governs button 0, event1 button 1. With both empty
    // the page has no button, yet a click must still end it.
    struct Case {
        const char *event0, *event1;
        bool next, close;
    } cases[] = {{"", "", false, false}, {"", "closed", false, true}, {"more", "closed", true, true}};
    for (const Case& c : cases) {
        ShowTutorial(c.event0, c.event1, "t_title", "t_text", 1, "");
        ASSERT_TRUE(Open());
        EXPECT_EQ(Wnd().mButtons[0]->IsVisible(), c.next) << c.event0 << "/" << c.event1;
        EXPECT_EQ(Wnd().mButtons[1]->IsVisible(), c.close) << c.event0 << "/" << c.event1;
        EXPECT_EQ(Wnd().mButtons[1]->mRect.Left, 94);
        EXPECT_EQ(Wnd().mButtons[0]->mRect.Left, 50);
        EXPECT_EQ(KeptTutorialPage.TextId, "t_text");
        GuiEvent move;
        // The press carries no position, so the move has to put the cursor over the window first.
        // The point is taken from the window's own corner and lies near its top, while the buttons
        // sit at the bottom.
        move.InitMouseMove({Wnd().mAbsRect.Left + 200, Wnd().mAbsRect.Top + 10}, 0);
        Screen->HandleEvent(move);
        GuiEvent press;
        press.InitPress(1, 0);
        Screen->HandleEvent(press);
        EXPECT_FALSE(Open());
        EXPECT_EQ(KeptTutorialPage.TextId, "") << "an ended page is not kept";
    }
    // Ending a page leaves its record in the store, and three pages with the same ids make three
    // records.
    EXPECT_EQ(TutorialStore.Records.size(), 3u);
}

TEST_F(Tutorial, TheTextSetsTheHeightAndThePositionTheCorner)
{
    ShowTutorial("", "x", "t", "Short.", 4, "");
    // One line would need 20 + 27 = 47, so the minimum height of 80 applies. Position 4 is the
    // bottom right corner, 50 in from the edges: 800 - 50 and 600 - 50.
    EXPECT_EQ(Wnd().mAbsRect.Bottom - Wnd().mAbsRect.Top, 80);
    EXPECT_EQ(Wnd().mAbsRect.Right, 750);
    EXPECT_EQ(Wnd().mAbsRect.Bottom, 550);
    // 29 glyphs of 10 fit a line of 292: eight lines of 20, plus 27.
    std::string text;
    // The '@' starts a new line. Each piece has 28 glyphs, 280 wide, so none wraps by itself.
    for (int i = 0; i < 8; ++i)
        text += i ? "@abcdefghij klmnopqrs tuvwxyz" : "abcdefghij klmnopqrs tuvwxyz";
    ShowTutorial("", "x", "t", text.c_str(), 2, "");
    EXPECT_EQ(Wnd().mAbsRect.Bottom - Wnd().mAbsRect.Top, 8 * 20 + 27);
    EXPECT_EQ(Wnd().mAbsRect.Top, 50);
    EXPECT_EQ(Wnd().mButtons[1]->mRect.Bottom, 8 * 20 + 27) << "the buttons sit at the bottom";
    // Position 0 centres the window: (800 - 300) / 2 = 250 and (600 - 80) / 2 = 260.
    ShowTutorial("", "x", "t", "Short.", 0, "");
    EXPECT_EQ(Wnd().mAbsRect.Left, 250);
    EXPECT_EQ(Wnd().mAbsRect.Top, 260);
}

TEST_F(Tutorial, ThePointerRunsFromTheTargetToTheWindow)
{
    // Above the area, inside it across: one vertical segment, the window 50 below the target.
    Anchor("mast", {400, 15});
    // A found target overrides the position: the top is 15 + 50 = 65, and the 300 wide window is
    // centred on x 400, giving 250.
    ShowTutorial("", "x", "t", "Short.", 1, "mast");
    EXPECT_TRUE(Wnd().mPointer);
    EXPECT_EQ(Wnd().mPointerKind, 1);
    EXPECT_EQ(Wnd().mAbsRect.Top, 65);
    EXPECT_EQ(Wnd().mAbsRect.Left, 250);
    EXPECT_EQ(Wnd().mPointerPoints[0].X, 400);
    EXPECT_EQ(Wnd().mPointerPoints[1].X, 400);
    EXPECT_EQ(Wnd().mPointerPoints[1].Y, 65);

    // Inside the area near its left side: the side moves to tx + 1 and the window stands right of it.
    Anchor("keel", {70, 300});
    // The left side is 70 + 50 = 120. The top comes to 260, which puts the middle of the 80 high
    // window at 300, level with the target.
    ShowTutorial("", "x", "t", "Short.", 1, "keel");
    EXPECT_EQ(Wnd().mPointerKind, 1);
    EXPECT_EQ(Wnd().mAbsRect.Left, 120);
    EXPECT_EQ(Wnd().mAbsRect.Top, 300 - 8 - (80 - 16) / 2);
    EXPECT_EQ(Wnd().mPointerPoints[1].X, 120);
    EXPECT_EQ(Wnd().mPointerPoints[1].Y, 300);

    // The name is not trimmed: "keel" is still attached, but the leading blanks switch the pointer
    // off.
    ShowTutorial("", "x", "t", "Short.", 1, "  keel");
    EXPECT_FALSE(Wnd().mPointer);
}

TEST_F(Tutorial, PagesAreDroppedWhenRefusedOrSwitchedOff)
{
    Screen->Accepts = false;
    ShowTutorial("", "x", "t", "text", 1, "");
    EXPECT_FALSE(Open());
    EXPECT_TRUE(TutorialStore.Records.empty());
    // Accepting again leaves the setting as the only reason for the second refusal.
    Screen->Accepts = true;
    Settings.Misc_Tutorials = 0;
    ShowTutorial("", "x", "t", "text", 1, "");
    EXPECT_FALSE(Open());
    EXPECT_TRUE(TutorialStore.Records.empty());
    Settings.Misc_Tutorials = 1;
}

TEST_F(Tutorial, TheBlockKeepsTheStoreAndTheOpenPage)
{
    ShowTutorial("", "done1", "t_one", "x_one", 1, "");
    // This page replaces the first in the window, while the first stays in the store.
    ShowTutorial("on", "off", "t_two", "x_two", 3, "  ");
    Screen->OpenIngameMenu();
    ASSERT_EQ(SavedTutorialWindow, &Wnd()) << "the page was fully open when the menu opened";
    const std::string text = script_test::WriteToText(Chain, [](OutFile& out) { TutorialStore.Write(out, "\t"); });
    EXPECT_NE(text.find("\tTUTORIAL\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tStore \"t_one\" \"x_one\"\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Store \"t_two\""), std::string::npos) << "the open page is written as ACTUAL: " << text;
    EXPECT_NE(text.find("\t\tACTUAL\r\n\t\t\tmTitleID \"t_two\"\r\n\t\t\tmTextID \"x_two\"\r\n\t\t\tmEvent0 \"on\"\r\n"
                        "\t\t\tmEvent1 \"off\"\r\n\t\t\tmPos 3\r\n\t\t\tmPointToName \"  \"\r\n\t\tEND\r\n\tEND\r\n"),
              std::string::npos)
        << text;

    // Closing the window and emptying the store ensures that what is checked below comes from the
    // text alone.
    Wnd().Hide();
    TutorialStore.Clear();
    // Skips the 8 letters of the keyword, since Read expects to start just after it.
    const std::string body = text.substr(text.find("TUTORIAL") + 8);
    script_test::ReadFromText(Chain, body, [](InFile& in) { TutorialStore.Read(in); });
    // The ACTUAL page returns as the last record and is also opened again.
    ASSERT_EQ(TutorialStore.Records.size(), 2u);
    EXPECT_EQ(TutorialStore.Records[0].TitleId, "t_one");
    EXPECT_EQ(TutorialStore.Records[1].TextId, "x_two");
    EXPECT_TRUE(Open());
    EXPECT_EQ(Wnd().mEvent0, "on");
    EXPECT_EQ(Wnd().mPos, 3);

    // An unknown keyword raises an input error instead of being skipped.
    const std::string error =
        script_test::InputErrorFrom(Chain, "\tBogus\n\tEND\n", [](InFile& in) { TutorialStore.Read(in); });
    EXPECT_NE(error.find("Invalid keyword"), std::string::npos) << error;
}

}  // namespace

// The factory is given no screen, yet its calls reach the window of the one the fixture has shown.
TEST_F(Tutorial, TheGamesScreenFactoryShowsAndHidesAScriptsPage)
{
    GuiScreenFactory screens;
    EXPECT_TRUE(screens.ShowTutorial("more", "closed", "t_title", "t_text", 2, ""));
    ASSERT_TRUE(Open());
    EXPECT_EQ(KeptTutorialPage.TextId, "t_text");
    screens.HideTutorial();
    EXPECT_FALSE(Open());
}
