// The desktop root: window messages turned into GUI messages, the order the shown pages are asked
// in, buttons pressed outside a page, and the mouse capture.
#include <memory>

#include "gui_fixture.h"

using namespace gui_test;

class DesktopTest : public GuiTest {
protected:
    // A shown page at (x, y) of the given size with one probe covering it and its own screen.
    GcPage* AddPage(const char* name, float x, float y, int w, int h, RecordingScreen* screen, Probe** probe)
    {
        auto* page = new GcPage(Desktop.get());
        page->Setup(name, x, y, w, h, screen);
        *probe = new Probe(Desktop.get(), name, 0, 0, w, h);
        page->Add(*probe);
        page->Show();
        Pages.emplace_back(page);
        return page;
    }
    std::vector<std::unique_ptr<GcPage>> Pages;
};

TEST_F(DesktopTest, MessagesBecomeGuiMessagesForTheMostRecentlyShownPageFirst)
{
    RecordingScreen s1, s2;
    Probe *p1, *p2;
    AddPage("under", 0, 0, 400, 400, &s1, &p1);
    AddPage("over", 100, 100, 400, 400, &s2, &p2);
    EXPECT_EQ(Desktop->ShownPages().back(), Pages[1].get());
    MoveTo(150, 150);
    EXPECT_EQ(p2->Take(), "20000/0/0 512/0/0");
    EXPECT_EQ(p1->Take(), "");  // the upper page took the move
    // Keys carry the key in the high word; a left double click arrives as a left down with 1.
    Send(256, 'K');
    Send(258, 'k');
    Send(515, 0, Point(150, 150));
    Send(522, uint64_t(uint16_t(-120)) << 16);
    EXPECT_EQ(p2->Take(), "256/75/0 258/107/0 513/0/1 522/65416/0");
    // The middle button is no GUI message.
    EXPECT_FALSE(Send(0x207, 0, Point(150, 150)));
    // A click in the lower page only: the upper page gets 101 first, and its screen (101, button).
    MoveTo(50, 50);
    p1->Take();
    p2->Take();
    s2.Raw.clear();
    Send(516, 0, Point(50, 50));
    EXPECT_EQ(p2->Take(), "");  // components never get 101
    EXPECT_EQ(s2.Raw, (std::vector<uint32_t>{101, 516}));  // then the click its page did not take
    EXPECT_EQ(p1->Take(), "516/0/0");
    // Hiding the upper page gives the lower one the moves over it.
    Pages[1]->Hide();
    MoveTo(150, 150);
    EXPECT_EQ(p1->Take(), "512/0/0");
}

TEST_F(DesktopTest, TheCaptureKeepsEveryMessageFromThePagesUntilTheLeftButtonIsReleased)
{
    RecordingScreen s;
    Probe* p;
    AddPage("page", 0, 0, 400, 400, &s, &p);
    MoveTo(10, 10);
    p->Take();
    Desktop->SetCapture(p);
    s.Raw.clear();
    EXPECT_TRUE(MoveTo(20, 20));  // the capture drags
    EXPECT_EQ(p->Drags, 1);
    EXPECT_FALSE(Send(256, 'A'));
    EXPECT_FALSE(Send(514, 0, Point(20, 20)));  // ends the drag and is not passed on
    EXPECT_EQ(Desktop->GetCapture(), nullptr);
    EXPECT_EQ(p->Take(), "");
    EXPECT_TRUE(s.Raw.empty());
    EXPECT_TRUE(Send(256, 'A'));
}

TEST_F(DesktopTest, AScreenThatIsHidingOrInactiveGetsNoRawInput)
{
    RecordingScreen s;
    Probe* p;
    GcPage* page = AddPage("page", 0, 0, 100, 100, &s, &p);
    page->Remove(p);
    delete p;
    s.TakeRaw = true;
    EXPECT_TRUE(Send(256, 'A'));
    s.Locked = true;
    EXPECT_FALSE(Send(256, 'A'));
    s.Locked = false;
    s.Active = false;
    EXPECT_FALSE(Send(256, 'A'));
}
