// List boxes and text boxes: columns and rows laid out, hover and selection marks with their
// notifications, word wrapping with forced breaks and variables, the ticker and the text effects;
// and the level shown by status bars and the lines of grids.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../core/gui_fixture.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_list_box.h"
#include "gui/components/gc_simple.h"
#include "gui/components/gc_status.h"
#include "gui/components/gc_text_box.h"
#include "script/core/script.h"
#include "script/core/vobject.h"

using namespace gui_test;

namespace {

std::vector<uint8_t> FontTable()
{
    std::vector<uint8_t> table(4355, 0);
    table[0] = 16;
    const float uv[4] = {0, 0, 1, 1};
    for (int c = 32; c < 127; ++c) {
        table[size_t(3 + 17 * c)] = 8;  // 5 units at size 0
        std::memcpy(&table[size_t(4 + 17 * c)], uv, sizeof uv);
    }
    return table;
}

std::string TextOf(GcListBox* box, int column, int row)
{
    GcComponent* c = box->CellComponent(column, row);
    return c && c->TypeCode == GcTypeEditBox ? static_cast<GcEditBox*>(c)->Text : "(none)";
}

}  // namespace

class ListsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        const std::vector<uint8_t> table = FontTable();
        for (int row = 0; row < 4; ++row)
            ASSERT_TRUE(Desktop->SetFontTable(row, table.data(), int32_t(table.size())));
    }
};

TEST_F(ListsTest, ColumnsAndRowsAreLaidOutAndMarkedByTheMouse)
{
    GcPage* page = ShowPage("list", "0 0 600 400\n"
                                    "LISTBOX \"list\" 10 10 0 0 CellDx 4 CellDy 2 CellHeight 20 Rows 3 Mark 1 0 0 1\n"
                                    "  Column CellWidth 100 Component EDITBOX \"text\" 0 0 1 1 END END\n"
                                    "  Column CellWidth 50 Component ICON \"pic\" 0 0 1 1 END END\n"
                                    "END\n"
                                    "LISTBOX \"plain\" 10 200 0 0 CellHeight 20 Rows 2\n"
                                    "  Column CellWidth 100 Component EDITBOX \"text\" 0 0 1 1 END END\n"
                                    "END\n");
    ASSERT_NE(page, nullptr);
    auto* list = static_cast<GcListBox*>(page->Find("list"));
    ASSERT_EQ(list->ColumnCount, 2);
    EXPECT_FLOAT_EQ(list->Columns[0].X, 4.0f);
    EXPECT_FLOAT_EQ(list->Columns[1].X, 112.0f);
    EXPECT_EQ(list->Width, 154);
    EXPECT_EQ(list->Height, 3 * 22 - 2);
    EXPECT_EQ(list->Cells.size(), 6u);
    EXPECT_EQ(list->CellComponent(1, 2)->Width, 50);
    list->RowAt(2)->Disabled = true;
    // Row pitch 22 (the gap below a row belongs to it); the events carry the row, and the column
    // shifted by 8, in their high 16 bits.
    auto event = [](const char* name, int row, int column, int code) {
        return std::string(name) + ":" + std::to_string(int32_t(uint32_t(row + (column << 8)) << 16) + code);
    };
    // Every mouse move that reaches the box without marks says that no row is hovered any more.
    const std::string plainMove = " " + event("plain", -1, 0, 3010);
    MoveTo(20, 15);  // row 0: hovered, its first cell picked
    EXPECT_EQ(Screen.Take(), event("list", 0, 0, 3009) + " text:20000 list:20000" + plainMove);
    MoveTo(20, 40);  // row 1: the old hover ends first
    EXPECT_EQ(Screen.Take(), event("list", 0, 0, 3010) + " " + event("list", 1, 0, 3009) + plainMove);
    Send(513, 0, Point(20, 40));  // selected, pressed, and the cell gets the click
    EXPECT_EQ(Screen.Take(), event("list", 1, 0, 3007) + " " + event("list", 1, 0, 3000) + " text:2000 text:2004");
    EXPECT_EQ(list->SelectedRow, 1);
    Send(514, 0, Point(20, 40));
    EXPECT_EQ(Screen.Take(), event("list", 1, 0, 3011));
    MoveTo(130, 65);  // the disabled row 2 hovers nothing
    EXPECT_EQ(list->HoverRow, -1);
    EXPECT_EQ(Screen.Take(), event("list", 1, 0, 3010) + plainMove);
    MoveTo(130, 15);
    Screen.Take();
    Send(516, 0, Point(130, 15));  // a right press on the second column of row 0
    EXPECT_EQ(Screen.Take(),
              event("list", 1, 0, 3008) + " " + event("list", 0, 0, 3007) + " " + event("list", 0, 1, 3002));
    EXPECT_EQ(list->SelectedRow, 0);
    // The hovered row's mark flashes up taller than the row and settles to its height plus 0.
    list->Update(0, 0, 0, nullptr, ColorF{1, 1, 1, 1}, ColorF{0, 0, 0, 0});
    ASSERT_GE(list->BatchCount, 1);
    const ScreenVertex* mark = Desktop->VertexData() + list->Batches[0].First;
    EXPECT_FLOAT_EQ(mark[0].Y, 10.0f - (1.2f - 0.4f) * 20 * 0.3846154f);
    for (int i = 0; i < 10; ++i)
        list->Update(0, 0, 0.1f, nullptr, ColorF{1, 1, 1, 1}, ColorF{0, 0, 0, 0});
    mark = Desktop->VertexData() + list->Batches[0].First;
    EXPECT_FLOAT_EQ(mark[0].Y, 10.0f);
    EXPECT_EQ(mark[0].Colour >> 24, uint32_t(0.4f * 255 + 0.5f));
    // A box without "Mark" marks nothing and reports no cell presses, but its cells get them.
    auto* plain = static_cast<GcListBox*>(page->Find("plain"));
    MoveTo(20, 210);
    Screen.Take();
    Send(513, 0, Point(20, 210));
    EXPECT_EQ(plain->SelectedRow, -1);
    EXPECT_EQ(Screen.Take(), "text:2000 text:2004");
}

// A column read without a component has no cells but keeps its place and width: the columns after
// it lie where the page put them, and their cells keep their column numbers.
TEST_F(ListsTest, AColumnWithoutAComponentKeepsItsPlaceAndWidth)
{
    GcPage* page = ShowPage("gaps", "0 0 600 400\n"
                                    "LISTBOX \"list\" 0 0 0 0 CellDx 4 CellHeight 20 Rows 2\n"
                                    "  Column CellWidth 100 Component EDITBOX \"a\" 0 0 1 1 END END\n"
                                    "  Column CellWidth 30 END\n"
                                    "  Column CellWidth 50 Component EDITBOX \"c\" 0 0 1 1 END END\n"
                                    "END\n");
    ASSERT_NE(page, nullptr);
    auto* list = static_cast<GcListBox*>(page->Find("list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ColumnCount, 3);
    EXPECT_FLOAT_EQ(list->Columns[1].X, 112.0f);
    EXPECT_FLOAT_EQ(list->Columns[2].X, 150.0f);
    EXPECT_EQ(list->Width, 100 + 4 + 30 + 4 + 50);
    EXPECT_EQ(list->Cells.size(), 4u);
    EXPECT_EQ(list->CellComponent(1, 0), nullptr);
    GcComponent* third = list->CellComponent(2, 1);
    ASSERT_NE(third, nullptr);
    EXPECT_FLOAT_EQ(third->X, 150.0f);
    EXPECT_EQ(list->SetCellText(2, 1, "last"), 1);
    EXPECT_EQ(list->SetCellText(1, 1, "none"), 0);
    // A copy keeps the gap as well.
    std::unique_ptr<GcComponent> copy(list->Clone());
    auto* copied = static_cast<GcListBox*>(copy.get());
    ASSERT_EQ(copied->ColumnCount, 3);
    EXPECT_FLOAT_EQ(copied->Columns[2].X, 150.0f);
}

// Sizes from a page are bounded before rows and columns multiply them: the box's size stays an int
// (the sanitized build reports any overflow), and a box so made still takes rows and input.
TEST_F(ListsTest, HostileCellSizesAreBoundedBeforeTheyAreMultiplied)
{
    GcPage* page = ShowPage("huge", "0 0 600 400\n"
                                    "LISTBOX \"rows\" 0 0 0 0 CellHeight 2000000000 CellDy 2000000000 Rows 256 Efx 5\n"
                                    "  Column CellWidth 2147483647 Component EDITBOX \"a\" 0 0 1 1 END END\n"
                                    "  Column CellWidth 2147483647 Component EDITBOX \"b\" 0 0 1 1 END END\n"
                                    "END\n"
                                    "LISTBOX \"low\" 0 0 0 0 CellDx -2147483647 CellHeight -2000000000 Rows 256\n"
                                    "  Column CellWidth -2147483647 Component EDITBOX \"a\" 0 0 1 1 END END\n"
                                    "  Column CellWidth -2147483647 Component EDITBOX \"b\" 0 0 1 1 END END\n"
                                    "END\n");
    ASSERT_NE(page, nullptr);
    for (const char* name : {"rows", "low"}) {
        SCOPED_TRACE(name);
        auto* list = static_cast<GcListBox*>(page->Find(name));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->RowCount, 256);
        EXPECT_LE(std::abs(list->Settings.CellHeight), 1 << 16);
        EXPECT_LE(std::abs(list->Columns[1].Width), 1 << 16);
        list->SetRowCount(100);
        list->RemoveRow(3);
        EXPECT_EQ(list->RowCount, 99);
        for (int i = 0; i < 3; ++i)
            page->Update(0.1f);
        Send(513, 0, Point(5, 5));
    }
}

TEST_F(ListsTest, WordWrappingFillsRowsWithForcedBreaksAndVariables)
{
    // Glyphs are 5 units wide: a row of 60 holds 12 characters.
    ListBoxSettings s;
    s.CellHeight = 12;
    std::unique_ptr<GcListBox> box(GcListBox::Create(Desktop.get(), "box", 0, 0, 60, 0, s));
    EditBoxSettings cell;
    cell.Align = 0;
    std::unique_ptr<GcEditBox> prototype(GcEditBox::Create(Desktop.get(), "cell", 0, 0, 60, 12, cell));
    box->AddColumn(60, prototype.get());
    box->SetRowCount(4);
    box->SetSize(60, 48);
    struct Case {
        const char* text;
        int rows;
        const char* lines[4];
    } cases[] = {
        {"one two @three", 2, {"one two ", "three", "", ""}},
        {"alpha beta gamma delta epsilon", 3, {"alpha beta ", "gamma delta ", "epsilon", ""}},
        {"abcdefghijklmnopq rest", 3, {"", "abcdefghijklmnopq ", "rest", ""}},  // a word wider than the row
        {"a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6",
         4,
         {"a b c d e f ", "g h i j k l ", "m n o p q r ", "s t u v w x "}},  // the rest is lost
        {"", 1, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(box->WrapText(0, c.text, 0), c.rows);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(TextOf(box.get(), 0, r), c.lines[r]) << r;
    }
    EXPECT_EQ(box->WrapText(3, "x", 0), 0);  // no such column
    // "<name>" inserts a string held by a global variable.
    ScriptArgs* saved = GlobalVariables;
    ScriptArgs globals('U');
    GlobalVariables = &globals;
    auto* name = new VString("Kess");
    globals.SetVar("who", cScriptObject::IdValue(name));
    box->WrapText(0, "hi <who>@<nobody>end", 0);
    EXPECT_EQ(TextOf(box.get(), 0, 0), "hi Kess");
    EXPECT_EQ(TextOf(box.get(), 0, 1), "end");
    GlobalVariables = saved;
    VObject::DeleteAll();
}

TEST_F(ListsTest, RowsAreAddedRemovedAndTickedRound)
{
    ListBoxSettings s;
    s.CellHeight = 20;
    s.Efx = 5;
    std::unique_ptr<GcListBox> box(GcListBox::Create(Desktop.get(), "ticker", 0, 0, 50, 0, s));
    std::unique_ptr<GcEditBox> prototype(GcEditBox::Create(Desktop.get(), "cell", 0, 0, 50, 20, EditBoxSettings{}));
    box->AddColumn(50, prototype.get());
    for (int i = 0; i < 300; ++i)
        box->AddRow();
    EXPECT_EQ(box->RowCount, 256);  // at most 256 rows
    box->SetRowCount(4);
    EXPECT_EQ(box->RowCount, 4);
    EXPECT_FALSE(box->RemoveRow(4));
    box->Show();
    // Every 2 seconds the rows move up one row; the top row comes back below the last.
    for (int i = 0; i < 21; ++i)
        box->Update(0, 0, 0.1f, nullptr, ColorF{1, 1, 1, 1}, ColorF{0, 0, 0, 0});
    EXPECT_EQ(box->TickerTop, 1);
    EXPECT_FLOAT_EQ(box->CellComponent(0, 1)->CornerY[0], 0.0f - box->TickerOffset);
    EXPECT_FLOAT_EQ(box->CellComponent(0, 0)->CornerY[0], 60.0f - box->TickerOffset);
    // Removing a row moves the later ones up.
    box->RemoveRow(1);
    EXPECT_EQ(box->RowCount, 3);
    EXPECT_FLOAT_EQ(box->RowAt(1)->Y, 20.0f);
    EXPECT_EQ(box->FindCell(0, 3), nullptr);
}

TEST_F(ListsTest, TextBoxesRevealTheirRowsWithTheirEffects)
{
    GcPage* page = ShowPage("texts", "0 0 600 400\n"
                                     "TEXTBOX \"typed\" 0 0 100 100 Efx 1 CellHeight 10 Rows 3\n"
                                     "  Column CellWidth 100 Align left END END\n"
                                     "TEXTBOX \"rows\" 0 200 100 100 Efx 4 CellHeight 10 Rows 10\n"
                                     "  Column CellWidth 100 END END\n"
                                     "TEXTBOX \"noise\" 200 0 100 100 Efx 3 1 CellHeight 10 Rows 3\n"
                                     "  Column CellWidth 100 END END\n");
    ASSERT_NE(page, nullptr);
    auto* typed = static_cast<GcTextBox*>(page->Find("typed"));
    typed->WrapText(0, "aaaaaa bbbbbb cccccc", 0);  // one word a row, typed at 70 characters a second
    auto cell = [&](int row) { return static_cast<GcEditBox*>(typed->CellComponent(0, row)); };
    EXPECT_TRUE(cell(0)->Typing);
    EXPECT_TRUE(cell(1)->Hidden);
    int frames = 0;
    while (cell(1)->Hidden && frames < 100) {
        Desktop->Update(0.02f);
        ++frames;
    }
    EXPECT_GE(frames, 5);  // 7 characters take 0.1 s
    EXPECT_FALSE(cell(0)->Typing);
    EXPECT_TRUE(cell(2)->Hidden);
    for (int i = 0; i < 50; ++i)
        Desktop->Update(0.02f);
    EXPECT_FALSE(cell(2)->Hidden);
    EXPECT_FALSE(typed->EffectRunning);
    // Appearing rows: 5 a second, all ten after 2 seconds.
    auto* rows = static_cast<GcTextBox*>(page->Find("rows"));
    rows->PlayShowAnim();
    EXPECT_FALSE(rows->RowAt(0)->Visible);
    for (int i = 0; i < 10; ++i)
        Desktop->Update(0.1f);
    EXPECT_TRUE(rows->RowAt(4)->Visible);
    EXPECT_FALSE(rows->RowAt(6)->Visible);
    for (int i = 0; i < 10; ++i)
        Desktop->Update(0.1f);
    EXPECT_TRUE(rows->RowAt(9)->Visible);
    // A random stream one digit long makes empty lines.
    auto* noise = static_cast<GcTextBox*>(page->Find("noise"));
    for (int i = 0; i < 20; ++i)
        Desktop->Update(0.1f);
    EXPECT_STREQ(static_cast<GcEditBox*>(noise->CellComponent(0, 0))->Text, "");
}

TEST_F(ListsTest, StatusBarsShowTheirLevel)
{
    StatusSettings s;
    s.Style = 0;
    std::unique_ptr<GcStatus> bar(GcStatus::Create(Desktop.get(), "bar", 10, 20, 100, 8, s));
    bar->Show();
    auto update = [&] {
        bar->Update(0, 0, 0, nullptr, ColorF{1, 1, 1, 1}, ColorF{0, 0, 0, 0});
        return bar->BatchCount;
    };
    EXPECT_EQ(update(), 0);  // level 0: nothing
    bar->SetValue(0.5f);
    ASSERT_EQ(update(), 1);
    EXPECT_FLOAT_EQ(Desktop->VertexData()[bar->Batches[0].First + 3].X, 60.0f);
    bar->SetValue(7.0f);
    EXPECT_FLOAT_EQ(bar->Value, 1.0f);
    // Tiles: 10 tiles of 10 at 0.34 give 3; vertical tiles fill from the bottom.
    bar->Settings.Style = 2;
    bar->Settings.TileWidth = 10;
    bar->SetValue(0.34f);
    EXPECT_EQ(update(), 3);
    bar->Settings.Style = 3;
    bar->Settings.TileHeight = 10;
    bar->SetSize(10, 40);
    bar->SetValue(0.5f);
    ASSERT_EQ(update(), 2);
    EXPECT_FLOAT_EQ(Desktop->VertexData()[bar->Batches[0].First].Y, 20.0f + 30.0f);
    EXPECT_FLOAT_EQ(Desktop->VertexData()[bar->Batches[1].First].Y, 20.0f + 20.0f);
}

TEST_F(ListsTest, GridLinesAreShiftedAndCutAtTheBox)
{
    GcPage* page = ShowPage("grid", "0 0 600 400\nGRID \"g\" 0 0 100 50 Dimensions 10 5 END\n");
    ASSERT_NE(page, nullptr);
    auto* grid = static_cast<GcGrid*>(page->Find("g"));
    auto columnsAt = [&] {
        std::vector<float> xs;
        const ScreenVertex* v = Desktop->VertexData() + grid->Batches[0].First;
        for (int i = 0; i <= 10; ++i)
            xs.push_back(v[2 * i].X);
        return xs;
    };
    std::vector<float> expected;
    for (int i = 0; i <= 10; ++i)
        expected.push_back(-10.0f + 10.0f * float(i));
    EXPECT_EQ(columnsAt(), expected);  // the last column of the box holds no line
    grid->SetOffset(25, 0);
    Desktop->Update(0.0f);
    for (float& x : expected)
        x += 5.0f;
    EXPECT_EQ(columnsAt(), expected);
    EXPECT_EQ(grid->ViewPort.Width, 101);  // cut at the box
    // The sweep: after 2 s of rest a band runs for 1.5 s, then rests again.
    Desktop->Update(2.0f);
    EXPECT_EQ(grid->SweepState, 1);
    EXPECT_EQ(grid->BatchCount, 1 + 6);  // the grid and six band pieces, one a row line
    Desktop->Update(1.5f);
    EXPECT_EQ(grid->SweepState, 0);
}
