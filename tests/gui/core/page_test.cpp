// Pages read from ".gui" text: components made by keyword, their Z order, searching, the input the
// page routes to them with the notifications its screen receives, and the input errors of bad files.
#include <cstring>

#include "gui/components/gc_simple.h"
#include "gui/core/gc_container.h"
#include "gui_fixture.h"

using namespace gui_test;

namespace {

// One component of each drawing kind, a container holding two more, and a second icon of equal Z.
const char* const KindsPage = R"(
// page header: position and size
100 50 600 400
RECT "frame" 0 0 600 400 Style 0 Color 1 0 0 1 BgrStyle 4 BgrColor #2 END
ICON "badge" 40 40 20 10 Z 5 State Picture "icons\badge" END KeepSize END
ICON "twin" 80 40 20 10 Z 5 END
GRID "grid" 10 300 100 50 Dimensions 10 5 Color 0 1 0 1 END
LINE "path" Point 0 0 Point 50 20 Point 80 0 Color 1 1 0 1 Style 0 END
CONTAINER "box" 200 100 200 150 Clipper
    ICON "inner" 20 20 16 16 END
    RECT "innerframe" 0 0 200 150 Style 6 CutPos 3 CutSize 8 END
END
)";

}  // namespace

class PageTest : public GuiTest { };

TEST_F(PageTest, ComponentsOfEveryKindAreReadWithTheirHeadersAndOrderedByZ)
{
    GcPage* page = ShowPage("kinds", KindsPage);
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->X, 100.0f);
    EXPECT_EQ(page->Width, 600);
    ASSERT_EQ(page->Components.size(), 6u);
    // Higher Z first; equal Z keep the file's order.
    EXPECT_STREQ(page->Components[0]->Name, "badge");
    EXPECT_STREQ(page->Components[1]->Name, "twin");
    EXPECT_STREQ(page->Components[2]->Name, "frame");
    auto* rect = static_cast<GcRect*>(page->Find("FRAME"));
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(rect->MsgTransp);
    EXPECT_FLOAT_EQ(rect->Settings.Color.r, 1.0f);
    EXPECT_EQ(rect->Rect[2], 599.0f);
    auto* grid = static_cast<GcGrid*>(page->Find("grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Settings.Columns, 10);
    EXPECT_EQ(grid->Settings.Rows, 5);
    auto* line = static_cast<GcLine*>(page->Find("path"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Points.size(), 6u);
    EXPECT_EQ(line->TypeCode, GcTypeLine);
    EXPECT_EQ(line->Width, 0);  // a line has no header
    auto* icon = static_cast<GcIcon*>(page->Find("badge"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Settings.StateCount, 1);
    EXPECT_STREQ(icon->Settings.States[0].Picture, "icons\\badge");
    EXPECT_TRUE(icon->Settings.KeepSize);
    // The container's children: found deep, not by the page's own search.
    EXPECT_EQ(page->Find("inner"), nullptr);
    GcComponent* inner = page->FindDeep("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Parent, page->Find("box"));
    EXPECT_EQ(inner->Page, page);
    EXPECT_TRUE(inner->Shown);
    // Laid out: the page's position and the container's corner are added.
    EXPECT_FLOAT_EQ(inner->CornerX[0], 100 + 200 + 20 - 8);  // an icon is centred on its position
    EXPECT_FLOAT_EQ(rect->CornerY[3], 50 + 399);
}

TEST_F(PageTest, AComponentAddedLaterTakesItsPlaceByZAtTheNextUpdate)
{
    GcPage* page = ShowPage("later", "0 0 100 100\nRECT \"a\" 0 0 10 10 Z 1 END\nRECT \"b\" 0 0 10 10 Z 3 END\n");
    ASSERT_NE(page, nullptr);
    RectSettings s;
    GcRect* added = GcRect::Create(Desktop.get(), "c", 0, 0, 10, 10, s);
    added->Z = 2;
    page->Add(added);
    EXPECT_EQ(page->Components.back(), added);
    Desktop->Update(0.0f);
    EXPECT_STREQ(page->Components[0]->Name, "b");
    EXPECT_STREQ(page->Components[1]->Name, "c");
    EXPECT_STREQ(page->Components[2]->Name, "a");
    EXPECT_EQ(page->FindNextOfType(page->Find("a")), page->Find("b"));
}

// The pick and unpick notifications follow the mouse; the page's edge counts as outside, where the
// components keep their state; clicks are offered only to components under the mouse.
TEST_F(PageTest, MouseMovesPickAndUnpickComponentsAndReachTheScreen)
{
    GcPage* page = ShowPage("pick", "100 100 200 100\n"
                                    "ICON \"a\" 50 50 20 20 END\n"
                                    "CONTAINER \"box\" 100 0 100 100 ICON \"b\" 50 50 20 20 END END\n");
    ASSERT_NE(page, nullptr);
    struct Step {
        int x, y;
        const char* events;
    } steps[] = {
        {10, 10, ""},  // outside the page
        {150, 150, "a:20000"},  // over "a" (centred on 50, 50 of the page)
        {152, 152, ""},  // still over it
        {210, 150, "a:20001 box:20000"},  // over the container, not its child
        {250, 150, "b:20000"},  // over "b" inside it: the container's pick comes first, once
        {300, 150, ""},  // the page's right edge: outside, nothing changes
        {299, 150, "b:20001"},  // inside again, away from "b"
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        MoveTo(s.x, s.y);
        EXPECT_EQ(Screen.Take(), s.events);
    }
    EXPECT_TRUE(page->Find("box")->Picked);
    EXPECT_FALSE(page->FindDeep("b")->Picked);
    // Key-up messages reach no component; the screen is offered what the page did not take.
    Screen.Raw.clear();
    EXPECT_FALSE(Send(257, 'A'));
    EXPECT_EQ(Screen.Raw, std::vector<uint32_t>{257});
}

TEST_F(PageTest, BadPageFilesAreInputErrorsNamingFileAndLine)
{
    std::string deep = "0 0 10 10\n";
    for (int i = 0; i < 40; ++i)
        deep += "CONTAINER \"c\" 0 0 10 10\n";
    std::string nineKeys = "0 0 10 10\nRECT \"x\" 0 0 1 1\n";
    for (int i = 0; i < 9; ++i)
        nineKeys += "KeyFrame " + std::to_string(i) + " Rot 1 END\n";
    struct Case {
        std::string text;
        const char* error;
        int line;
    } cases[] = {
        {"0 0 10 10\nBUTTONS \"x\" 0 0 1 1 END\n", "Invalid keyword", 2},
        {"0 0 10 10\nRECT \"x\" 0 0 1\n", "Unexpected end of file", 3},  // the end lies after the last line end
        {"0 0 10\n", "Unexpected end of file", 2},
        {"0 0 10 10\nRECT x 0 0 1 1 END\n", "Not a string", 2},
        {"0 0 10 10\nRECT \"never closed 0 0 1 1 END\n", "the string begun at line 2 is not closed", 3},
        // A block the end of the file cuts short, named by the line it began on.
        {"0 0 10 10\nRECT \"x\" 0 0 1 1\n  Z 2\n", "the block begun at line 2 has no END", 4},
        {"0 0 10 10\nLISTBOX \"l\" 0 0 1 1\n Column\n  CellWidth 3\n", "the block begun at line 3 has no END", 5},
        {"0 0 10 10\nRECT \"x\" 0 0 1 1\nKeyFrame 0 Scale 1 1 Colour 1 END END\n", "Invalid keyword", 3},
        {"0 0 10 10\nRECT \"x\" 0 0 1 1 Color #100 END\n", "Invalid color index", 2},
        {"0 0 10 10\nICON \"x\" 0 0 1 1 State Texture \"t\" END END\n", "Invalid keyword", 2},
        {"0 0 10 10\nICON \"x\" 0 0 1 1\n" + std::string(5, ' ') +
             "State END State END State END State END\nState END END\n",
         "four states", 4},
        {"0 0 10 10\nCONTAINER \"x\" 0 0 1 1 PreDefined \"nowhere\"\n", "predefined container", 2},
        // A character no token begins with ends the block instead of being skipped for ever (found
        // by fuzzing the page reader: the edit box's reader never returned).
        {"0 0 10 10\nEDITBOX \"e\" 0 0 10 10 Tex\x8c\xdf\xdd\x85his text never ends\nEND\n", "Invalid keyword", 2},
        {"0 0 10 10\nRECT \"x\" 0 0 1 1\nZ 1 ` END\n", "Invalid keyword", 3},
        {"0 0 10 10\nLISTBOX \"l\" 0 0 1 1 Column CellWidth 3 ~ END END\n", "Invalid keyword", 2},
        // Values named by words are identifiers: a string, a number or the end is an input error.
        {"0 0 10 10\nEDITBOX \"e\" 0 0 10 10\nAlign \"right\" END\n", "Not an identifier", 3},
        {"0 0 10 10\nTEXTBOX \"t\" 0 0 10 10 Column Align 2 END END\n", "Not an identifier", 2},
        {"0 0 10 10\nSLIDER \"s\" 0 0 10 10 Align\n", "Unexpected end of file", 3},
        // So are a block's words: a number or a string in a word's place is a value without its
        // keyword, in every kind of block (a key frame's, a column's, a container's too).
        {"0 0 10 10\nRECT \"x\" 0 0 1 1\nThickness 3 END\n", "Not an identifier", 3},
        {"0 0 10 10\nBUTTON \"b\" 0 0 1 1 Shadow 2 END\n", "Not an identifier", 2},
        {"0 0 10 10\nEDITBOX \"e\" 0 0 1 1\n\"loose text\" END\n", "Not an identifier", 3},
        {"0 0 10 10\nRECT \"x\" 0 0 1 1\nKeyFrame 0 Scale 1 1 1.5 END END\n", "Not an identifier", 3},
        {"0 0 10 10\nLISTBOX \"l\" 0 0 1 1 Column 7 END END\n", "Not an identifier", 2},
        {"0 0 10 10\nCONTAINER \"c\" 0 0 1 1\n4 END\n", "Not an identifier", 3},
        // A ninth key frame is taken without its block: its time stands in a word's place.
        {nineKeys, "Not an identifier", 11},
        {deep, "nested too deeply", 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string report = ErrorOf(c.text);
        EXPECT_NE(report.find(c.error), std::string::npos) << report;
        EXPECT_NE(report.find("bad.gui"), std::string::npos) << report;
        EXPECT_NE(report.find("Line: " + std::to_string(c.line)), std::string::npos) << report;
    }
}

// Inside a component's block an identifier that is no keyword of its kind nor a common one is skipped,
// by every kind alike; the block's own and common keywords after it still apply, and the page's next
// component is read. Only a container takes an unknown word as a child's keyword, and refuses it. (A
// mesh view's block is its header alone; mesh views and portraits need a drawing device and are read
// with one in their own tests.)
TEST_F(PageTest, UnknownWordsInAComponentBlockAreSkippedByEveryKind)
{
    const char* const blocks[] = {
        "BUTTON \"k\" 0 0 10 10", "EDITBOX \"k\" 0 0 10 10", "LISTBOX \"k\" 0 0 10 10", "STATUS \"k\" 0 0 10 10",
        "ICON \"k\" 0 0 10 10",   "BOUNDER \"k\" 0 0 10 10", "LINE \"k\" Point 0 0",    "GRID \"k\" 0 0 10 10",
        "SLIDER \"k\" 0 0 10 10", "TEXTBOX \"k\" 0 0 10 10", "POLY \"k\" 0 0 10 10",    "RECT \"k\" 0 0 10 10",
    };
    for (const char* block : blocks) {
        SCOPED_TRACE(block);
        GcPage* page = LoadPage("unknown", std::string("0 0 100 100\n") + block +
                                               "\n  Glitter Sparkle\n  Z 7\nEND\nRECT \"next\" 0 0 5 5 END\n");
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->Components.size(), 2u);
        GcComponent* c = page->Find("k");
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(c->Z, 7.0f);
        EXPECT_NE(page->Find("next"), nullptr);
    }
    const std::string report = ErrorOf("0 0 100 100\nCONTAINER \"c\" 0 0 10 10\n  Glitter \"g\" 0 0 1 1 END\nEND\n");
    EXPECT_NE(report.find("Invalid keyword"), std::string::npos) << report;
    EXPECT_NE(report.find("Line: 3"), std::string::npos) << report;
}

// A predefined container file with bad input is an input error naming the ".cont" file and line.
TEST_F(PageTest, BadContainerFilesAreInputErrorsNamingFileAndLine)
{
    struct Case {
        const char* text;
        const char* error;
        int line;
    } cases[] = {
        {"0 0 10 10\nGADGET \"g\" 0 0 1 1 END\n", "Invalid keyword", 2},
        {"0 0 10 10\nICON \"i\" 0 0 1\n", "Unexpected end of file", 3},
        {"0 0 10\n", "Unexpected end of file", 2},
        {"0 0 10 10\nRECT \"unended 0 0 1 1 END\n", "the string begun at line 2 is not closed", 3},
        // The container's own block is the file's, which may end there; its components' may not.
        {"0 0 10 10\nICON \"i\" 0 0 1 1 State\n", "the block begun at line 2 has no END", 3},
        {"0 0 10 10\nLISTBOX \"l\" 0 0 1 1 Column Wide 3 END END\n", "Invalid keyword", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Chain.Write("gui\\containers\\broken.cont", c.text);
        files_test::CatchInputErrors catcher;
        std::string report;
        try {
            GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
            desktop.Init();
        } catch (const files_test::InputErrorThrown& e) {
            report = e.what();
        }
        EXPECT_NE(report.find(c.error), std::string::npos) << report;
        EXPECT_NE(report.find("broken.cont"), std::string::npos) << report;
        EXPECT_NE(report.find("Line: " + std::to_string(c.line)), std::string::npos) << report;
    }
}

TEST_F(PageTest, LenientReadingOfWordsAndLimits)
{
    // Unknown words in a block are skipped; a ninth key frame is taken without its block, whose words
    // are then read as the component's own; a long name keeps 63 characters; a missing file gives no
    // page.
    std::string keys;
    for (int i = 0; i < 8; ++i)
        keys += "KeyFrame " + std::to_string(i) + " Rot 1 END\n";
    const std::string longName(80, 'n');
    GcPage* page = LoadPage("lenient", "0 0 10 10\nRECT \"" + longName + "\" 0 0 5 5 Sparkle Style 2\n" + keys +
                                           "KeyFrame Z 4 END\n");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Components.size(), 1u);
    GcComponent* c = page->Components[0];
    EXPECT_EQ(std::strlen(c->Name), 63u);
    EXPECT_EQ(c->KeyCount, 8);
    EXPECT_FLOAT_EQ(c->Z, 4.0f);
    EXPECT_EQ(static_cast<GcRect*>(c)->Settings.Style, 2);
    EXPECT_EQ(GcPage::Load(Desktop.get(), "gui\\missing", &Screen), nullptr);
}
