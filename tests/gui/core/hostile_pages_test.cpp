// Pages with hostile sizes, counts and words: each is read, shown, updated long enough for every
// timed state of its components to begin, drawn into the vertex buffer and given input without
// undefined arithmetic (the sanitized build stops on any) or a hang, or refused with an input error
// naming the file and line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "basic/core/ptr_list.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_simple.h"
#include "gui/components/gc_status.h"
#include "gui/core/gc_container.h"
#include "gui/core/gc_read_budget.h"
#include "gui_fixture.h"
#include "support/test_paths.h"

using namespace gui_test;

namespace {

std::string Repeated(const std::string& part, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += part;
    return out;
}

}  // namespace

class HostilePagesTest : public GuiTest { };

TEST_F(HostilePagesTest, HostileSizesAndCountsGiveABoundedPage)
{
    const std::string big = "2147483647", low = "-2147483647", far = "3.0e38";
    const struct {
        const char* what;
        std::string text;
    } pages[] = {
        {"huge header", "RECT \"r\" " + low + " " + far + " " + big + " " + big + " Style 6 CutPos 3 CutSize " + big +
                            " BgrStyle 4 END\n"},
        {"huge icon", "ICON \"i\" " + far + " " + far + " " + big + " " + big + " KeepSize END\n"},
        {"polygon corners", "POLY \"p\" 0 0 100 100 NAngle " + big + " 50 END\n"},
        {"negative corners", "POLY \"p\" 0 0 100 100 NAngle " + low + " " + far + " EdgeWidth " + big + " END\n"},
        {"long line", "LINE \"l\" " + Repeated("Point 1 2 ", 4096) + " Style 1 Color 1 1 1 1 END\n"},
        {"dense grid", "GRID \"g\" 0 0 1000 700 Dimensions 4000 4000 Color 1 1 1 1 END\n"},
        {"grid sizes", "GRID \"g\" 0 0 " + big + " " + big + " Dimensions " + big + " " + low + " END\n"},
        // The scan bands run a line for every row, then for every column.
        {"grid rows", "GRID \"g\" 0 0 100 100 Dimensions 1 " + big + " END\n"},
        {"grid columns", "GRID \"g\" 0 0 100 100 Dimensions " + big + " 1 END\n"},
        {"grid lines", "GRID \"g\" 0 0 100 100 Dimensions 4001 " + big + " END\n"},
        // Nine key frames: the ninth is taken without its block, whose "END" closes the component.
        {"key frames", "RECT \"k\" 0 0 10 10 ShowAnim 0 " + far + " 1 " +
                           Repeated("KeyFrame " + far + " Scale " + far + " " + far + " Rot " + far + " Position " +
                                        far + " " + low + " END ",
                                    8) +
                           "KeyFrame END\n"},
        {"status levels", "STATUS \"s\" 0 0 " + big + " 10 END\nSLIDER \"sl\" 0 0 100 10 Resolution " + big +
                              " END\nSLIDER \"s2\" 0 0 100 10 Resolution 0 END\n"},
        // Dragged by the pointer below: its last position lies before the first.
        {"slider steps", "SLIDER \"s\" 0 0 100 10 Resolution -2147483648 END\n"},
        {"text box rows", "TEXTBOX \"t\" 0 0 100 100 Efx 3 " + big + " CellHeight " + big + " Rows " + big +
                              " Column CellWidth " + low + " FontSize " + big + " END END\n"},
        {"edit box fonts",
         "EDITBOX \"e\" 0 0 100 20 FontSize " + low + " Spacing " + far + " CharSpacing " + far + " END\n"},
        // The title's edit box takes the window's width, the client the width less the scroll bar's.
        {"huge window", "BOUNDER \"w\" 10 10 " + big + " 100 Title 1 1 1 1 \"?\" ScrollStyle 2 1 1 1 1 HeadHeight " +
                            low + " OwnViewPort " + big + " " + big + " " + big + " " + low + " Pivot " + far + " " +
                            far + " Contains EDITBOX \"e\" 0 0 50 20 Writable END END END\n"},
    };
    // The left button is held while the pointer moves (a slider follows it then).
    struct HeldButton {
        bool (*Saved)() = GcSlider::LeftButtonHeld;
        HeldButton()
        {
            GcSlider::LeftButtonHeld = [] { return true; };
        }
        ~HeldButton() { GcSlider::LeftButtonHeld = Saved; }
    } held;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        GcPage* page = ShowPage("hostile", "0 0 1024 768\n" + p.text);
        ASSERT_NE(page, nullptr);
        // The reader takes every position and size within what a screen holds (a list's height is the
        // sum of its rows').
        PtrList all;
        page->CollectAll(all);
        for (PtrNode* n = all.First; n; n = n->Next) {
            const GcComponent* c = static_cast<const GcComponent*>(n->Item);
            EXPECT_LE(std::abs(c->X), float(GcComponent::MaxExtent)) << c->Name;
            EXPECT_LE(std::abs(c->Y), float(GcComponent::MaxExtent)) << c->Name;
            EXPECT_LE(std::abs(c->Width), GcComponent::MaxExtent) << c->Name;
            if (!dynamic_cast<const GcListBox*>(c)) {
                EXPECT_LE(std::abs(c->Height), GcComponent::MaxExtent) << c->Name;
            }
        }
        // Past the latest timed state of any kind: the grid's second scan band, across its columns.
        const float until = 2.0f * (GcGrid::SweepWait + GcGrid::SweepTime) + 1.0f;
        for (float t = 0.0f; t < until; t += 0.25f)
            Desktop->Update(0.25f);
        MoveTo(50, 50);
        Click(5, 5);
        MoveTo(3, 5);
        MoveTo(1000, 5);
        MoveTo(-1000, 5);
        Send(256, 'A');
    }
}

// Copies multiply: list boxes whose column component is a list box, pages and containers that copy
// predefined containers that copy others. Each page and each container file has a budget of
// components, counted at every component read, copied and added as a row; a file that goes past it
// is an input error naming the file and the line that asked for too much, before the copies are made.
TEST_F(HostilePagesTest, CopiesOfCopiesPastTheBudgetAreInputErrorsNamingFileAndLine)
{
    // A list box of 256 rows by 16 columns of edit boxes: 1 + 256 + 16 + 16 x 256 components.
    std::string wideBox = "LISTBOX \"w\" 0 0 10 10 Rows 256";
    for (int i = 0; i < 16; ++i)
        wideBox += " Column Component EDITBOX \"e\" 0 0 1 1 END END";
    wideBox += " END\n";
    Chain.Write("gui\\containers\\wide.cont", "0 0 10 10\n" + wideBox);
    ASSERT_TRUE(Desktop->Init());
    ASSERT_NE(Desktop->FindContainer("wide"), nullptr);
    std::string copies = "0 0 100 100\n";
    for (int i = 0; i < 2; ++i)
        copies += "CONTAINER \"c\" 0 0 1 1 PreDefined \"wide\"\n";
    std::string rects = "0 0 100 100\n";
    for (int i = 0; i < 8200; ++i)
        rects += "RECT \"r\" 0 0 1 1 END\n";
    const struct {
        const char* what;
        std::string text;
        int line;
    } pages[] = {
        // Three list boxes inside each other, 256 rows each: the middle one's rows pass the budget.
        {"nested list boxes",
         "0 0 100 100\nLISTBOX \"c\" 0 0 1 1 Rows 256 Column Component\n"
         "  LISTBOX \"b\" 0 0 1 1 Rows 256 Column Component\n"
         "    LISTBOX \"a\" 0 0 1 1 Rows 256 Column Component EDITBOX \"e\" 0 0 1 1 END END END\n"
         "  END END\nEND END\n",
         5},
        // Rows without cells are copied too (found by fuzzing: boxes without columns inside each other).
        {"rows without cells",
         "0 0 100 100\nLISTBOX \"b\" 0 0 1 1 Rows 256 Column Component LISTBOX \"a\" 0 0 1 1 Rows 256 END END\n"
         "END\n",
         3},
        // A column of the wide box: the column's own copy of it passes it before any row.
        {"column of a wide box",
         "0 0 100 100\nLISTBOX \"o\" 0 0 1 1 Rows 1\n"
         "Column Component CONTAINER \"c\" 0 0 1 1 PreDefined \"wide\" END\nEND\n",
         4},
        {"copies of a predefined container", copies, 3},
        {"components one by one", rects, 8194},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        const std::string report = ErrorOf(p.text);
        EXPECT_NE(report.find("More than 8192 components in one page or container"), std::string::npos) << report;
        EXPECT_NE(report.find("bad.gui"), std::string::npos) << report;
        EXPECT_NE(report.find("Line: " + std::to_string(p.line)), std::string::npos) << report;
    }

    // Seven levels of containers, each holding 16 copies of the one before (1, 17, 273, 4369, 69905
    // components ...): the desktop reads them at start-up, and the fifth level stops at its second copy.
    for (int level = 0; level < 7; ++level) {
        std::string text = "0 0 1 1\n";
        for (int i = 0; level > 0 && i < 16; ++i)
            text += "CONTAINER \"c\" 0 0 1 1 PreDefined \"a" + std::to_string(level - 1) + "\"\n";
        Chain.Write("gui\\containers\\a" + std::to_string(level) + ".cont", text);
    }
    GcDesktop desktop(nullptr, nullptr, 1024, 768, 32);
    files_test::CatchInputErrors catcher;
    std::string report;
    try {
        desktop.Init();
    } catch (const files_test::InputErrorThrown& e) {
        report = e.what();
    }
    EXPECT_NE(report.find("More than 8192 components"), std::string::npos) << report;
    EXPECT_NE(report.find("a4.cont"), std::string::npos) << report;
    EXPECT_NE(report.find("Line: 3"), std::string::npos) << report;
    EXPECT_NE(desktop.FindContainer("a3"), nullptr);
    EXPECT_EQ(desktop.FindContainer("a4"), nullptr);
}

// The budget leaves room for a list box at its largest and a large multi-line text box, and the game's
// own pages and containers stay far inside it.
TEST_F(HostilePagesTest, LargeListAndTextBoxesAndTheDataSetsPagesFitTheBudget)
{
    std::string largestList = "0 0 100 100\nLISTBOX \"box\" 0 0 10 10 Rows 256";
    for (int i = 0; i < 16; ++i)
        largestList += " Column Component EDITBOX \"e\" 0 0 1 1 END END";
    std::string largeText = "0 0 100 100\nTEXTBOX \"box\" 0 0 10 10 Multiline Rows 32";
    for (int i = 0; i < 16; ++i)
        largeText += " Column CellWidth 5 END";
    // A list box counts itself, its rows, its columns' components and its cells; a multi-line cell is a
    // box of five rows with its own column's component (12 components).
    const struct {
        std::string text;
        size_t cells;
        int64_t components;
    } large[] = {{largestList + " END\n", 16 * 256, 1 + 256 + 16 * 257},
                 {largeText + " END\n", 16 * 32, 1 + 32 + 16 * 33 * 12}};
    for (const auto& l : large) {
        GcPage* page = LoadPage("largest", l.text);
        ASSERT_NE(page, nullptr);
        auto* box = static_cast<GcListBox*>(page->Find("box"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Cells.size(), l.cells);
        EXPECT_EQ(box->Weight(), l.components);
        EXPECT_LE(box->Weight(), GcReadBudget::MaxComponents);
    }

    // The data set's pages and containers.
    namespace fs = std::filesystem;
    fs::copy(ulvax::test::SourceDir() / "data" / "gui", Chain.Dir / "gui",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(Desktop->Init());
    int containers = 0;
    for (const auto& entry : fs::directory_iterator(Chain.Dir / "gui" / "containers")) {
        const GcContainer* c = Desktop->FindContainer(entry.path().stem().string().c_str());
        ASSERT_NE(c, nullptr) << entry.path();
        EXPECT_LE(c->Weight(), GcReadBudget::MaxComponents / 16) << c->Name;
        ++containers;
    }
    EXPECT_GE(containers, 12);
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(Chain.Dir / "gui")) {
        if (entry.path().extension() != ".gui" || entry.path().stem() == "largest")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::unique_ptr<GcPage> own(
            GcPage::Load(Desktop.get(), ("gui\\" + entry.path().stem().string()).c_str(), &Screen));
        ASSERT_NE(own, nullptr);
        int64_t count = 0;
        for (const GcComponent* c : own->Components)
            count += c->Weight();
        EXPECT_GT(count, 0);
        EXPECT_LE(count, GcReadBudget::MaxComponents / 16);
        ++pages;
    }
    EXPECT_GE(pages, 7);
}
