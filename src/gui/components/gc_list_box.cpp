/*
 * Builds a grid of components out of column prototypes and runs it frame by frame. Init must come
 * first, because columns and rows take their gaps, heights and marks from Settings, and columns
 * must come before rows, because a row clones the prototypes that exist when it is added. Cells
 * are kept in one flat list that names each cell's column and row, and layout, hit tests, updates
 * and drawing walk that list. Input moves the hover and the selection, which start and end ramps
 * on the rows. Update advances those ramps and emits the marks, and Draw renders them.
 */
#include "gui/components/gc_list_box.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "basic/files/in_file.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_keyword.h"
#include "gui/components/gc_list_reading.h"
#include "gui/core/gc_read_budget.h"
#include "gui/gc_desktop.h"

namespace {

// Gaps, row heights and column widths are bounded so that the box's sizes (rows or columns times a
// cell with its gap) stay within an int whatever a page asks for.
constexpr int32_t MaxCellSize = 1 << 16;

// With 256 rows of the largest height and gap the box is 256 * 131072 = 33554432 high, well inside
// an int.
int32_t CellSize(int32_t value) { return std::clamp(value, -MaxCellSize, MaxCellSize); }

// The event stays in the low 16 bits and the row, or row and column, goes above it. The shift is
// done unsigned because high may be -1 for no row: Packed(-1, 3010) is -65536 + 3010 = -62526,
// whose low 16 bits are still 3010.
int32_t Packed(int32_t high, int32_t event) { return int32_t(uint32_t(high) << 16) + event; }

// The mark intensity of a row that became hovered or selected: it jumps to 1.2 and runs down to 0.4.
void StartMark(ValueRamp* ramp)
{
    // Rows of a box without a mark have no ramps, so null is an ordinary case here and in EndMark.
    if (!ramp)
        return;
    ramp->Min = 0.4f;
    ramp->Max = 1.2f;
    ramp->Mode = RampStop;
    ramp->Set(RampFromMax, 0.0f);
    // The state is set last, after Set has placed the ramp at its maximum, so that the ramp runs
    // from there.
    ramp->State = RampFalling;
}

// Writes zero straight into the row's Hover or Selection and stops the ramp, so the value stays at
// zero until StartMark runs again.
void EndMark(ValueRamp* ramp)
{
    if (!ramp || !ramp->Target)
        return;
    *ramp->Target = 0.0f;
    ramp->State = RampStopped;
}

}  // namespace

namespace gc_list {

// The keywords list boxes and text boxes share; false for another word.
bool ReadListKeyword(InFile* file, const char* word, ListBoxSettings& s, int32_t& rows)
{
    if (IsGcKeyword(word, "CellDx")) {
        s.CellDx = GcComponent::ReadLength(file);
    } else if (IsGcKeyword(word, "CellDy")) {
        s.CellDy = GcComponent::ReadLength(file);
    } else if (IsGcKeyword(word, "CellHeight")) {
        s.CellHeight = GcComponent::ReadLength(file);
    } else if (IsGcKeyword(word, "Mark")) {
        // The keyword does more than give a colour: HasMark also decides whether rows get ramps
        // and whether OnInput looks for a cell on clicks and moves.
        s.HasMark = true;
        file->ReadColor(&s.MarkColor.r);
    } else if (IsGcKeyword(word, "OnMarkSnd")) {
        s.OnMarkSnd = file->ReadInt();
    } else if (IsGcKeyword(word, "OnClickSnd")) {
        s.OnClickSnd = file->ReadInt();
    } else if (IsGcKeyword(word, "Rows")) {
        // Rows is only noted here, not acted on, because rows can be made only after the columns
        // are known.
        rows = file->ReadInt();
    } else if (IsGcKeyword(word, "DontShowMark")) {
        // This hides the mark of the selected row only. Update still draws the hover mark, and
        // selection is still tracked and reported.
        s.ShowMark = false;
    } else {
        return false;
    }
    return true;
}

}  // namespace gc_list

GcListBox::GcListBox(GcDesktop* desktop) : GcComponent(desktop) { }

GcListBox::~GcListBox()
{
    // ListCell holds a plain pointer, so the cells are deleted by hand. Each loses its parent
    // first, so that its destructor does not see a box that is half torn down.
    for (ListCell& cell : Cells) {
        cell.Component->Parent = nullptr;
        delete cell.Component;
    }
    Cells.clear();
}

bool GcListBox::Init(const char* name, const ListBoxSettings& settings)
{
    BatchCapacity = 3;
    if (!Prepare(name))
        return false;
    // The sizes are clamped on the stored copy before anything is computed from them, the ticker's
    // range below included. Clone passes these settings through here again, which changes nothing,
    // as clamped values clamp to themselves.
    Settings = settings;
    Settings.CellDx = CellSize(Settings.CellDx);
    Settings.CellDy = CellSize(Settings.CellDy);
    Settings.CellHeight = CellSize(Settings.CellHeight);
    HoverRow = SelectedRow = -1;
    Clickable = true;
    // The ticker's ramp writes TickerOffset and runs it from 0 to the height of one row with its
    // gap. Update then moves the next row to the top and starts the ramp again.
    if (Settings.Efx == 5) {
        TickerRamp = std::make_unique<ValueRamp>();
        TickerRamp->Init(&TickerOffset);
        TickerRamp->Speed = 10.0f;
        TickerRamp->Min = 0.0f;
        TickerRamp->Max = float(Settings.CellDy + Settings.CellHeight);
        TickerRamp->Mode = RampStop;
        TickerRamp->State = RampRising;
    }
    // SetCellText casts a cell by its TypeCode, so the code must match the real class.
    TypeCode = GcTypeListBox;
    return true;
}

// Settings, columns and the row count are gathered first and applied after the loop, so the
// keywords may come in any order in the file. The box is held by a unique_ptr until the end and is
// freed if Init fails.
GcComponent* GcListBox::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    auto box = std::make_unique<GcListBox>(desktop);
    box->ReadHeader(file);
    ListBoxSettings s;
    std::vector<std::pair<int32_t, std::unique_ptr<GcComponent>>> columns;
    int32_t rows = 0;
    char word[TokenBufferSize];
    while (GcComponent::NextWord(file, word, sizeof word)) {
        // The empty branch after this one is a shared keyword: ReadListKeyword has already stored
        // its value by the time the condition is true.
        if (IsGcKeyword(word, "Efx")) {
            s.Efx = file->ReadInt();
        } else if (gc_list::ReadListKeyword(file, word, s, rows)) {
        } else if (IsGcKeyword(word, "Column")) {
            if (int32_t(columns.size()) >= gc_list::MaxColumns)
                file->InputError("A list box holds at most 16 columns");
            int32_t width = 0;
            std::unique_ptr<GcComponent> prototype;
            const InBlock column(*file);
            char inner[TokenBufferSize];
            while (GcComponent::NextWord(file, inner, sizeof inner)) {
                if (IsGcKeyword(inner, "CellWidth")) {
                    width = ReadLength(file);
                } else if (IsGcKeyword(inner, "Component")) {
                    char keyword[TokenBufferSize], childName[TokenBufferSize];
                    file->ScanToken(keyword, sizeof keyword);
                    file->ReadString(childName, sizeof childName);
                    prototype.reset(GcComponent::Create(file, keyword, childName, desktop));
                } else {
                    file->InputError("Invalid keyword");
                }
            }
            // A column that names no component is kept with a null prototype, because it still
            // takes up width.
            columns.emplace_back(width, std::move(prototype));
        } else {
            box->ReadKeyword(file, word);
        }
    }
    if (!box->Init(name, s))
        return nullptr;
    // Every column keeps a copy of its component, and every row copies each column's.
    for (const auto& column : columns)
        if (column.second)
            GcReadBudget::Charge(file, column.second->Weight());
    for (auto& [width, prototype] : columns)
        box->AddColumn(width, prototype.get());
    // A negative row count makes no rows and one above MaxRows is cut to it. Each row is charged
    // before it is made: with two prototypes of weight 1 and 4 a row costs 1 + 1 + 4 = 6, so 100
    // rows charge 600.
    for (int32_t i = 0; i < std::min(rows, MaxRows); ++i) {
        GcReadBudget::Charge(file, box->RowCost());
        box->AddRow();
    }
    return box.release();
}

// The box comes back without columns or rows; the caller adds the columns first, then the rows.
// Null means that Init failed. Otherwise the caller owns the result.
GcListBox* GcListBox::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const ListBoxSettings& settings)
{
    auto box = std::make_unique<GcListBox>(desktop);
    box->SetHeader(x, y, width, height);
    if (!box->Init(name, settings))
        return nullptr;
    return box.release();
}

// Only the layout is rebuilt: the new cells are fresh clones of the prototypes, so text set in the
// other box's cells and the Disabled and Visible flags of its rows are not carried over.
void GcListBox::CopyLayoutFrom(const GcListBox& other)
{
    for (const ListColumn& column : other.Columns)
        AddColumn(column.Width, column.Prototype.get());
    for (int32_t i = 0; i < other.RowCount; ++i)
        AddRow();
}

// Init has to run before CopyLayoutFrom, since AddColumn and AddRow read Settings for positions,
// heights and marks.
GcComponent* GcListBox::Clone() const
{
    auto* box = new GcListBox(Desktop);
    box->CopyBaseFrom(*this);
    box->Init(Name, Settings);
    box->CopyLayoutFrom(*this);
    return box;
}

// A row counts as a component: a box of rows without cells must not be copied without a bound either.
int64_t GcListBox::Weight() const
{
    // RowCost includes one for a row itself, so taking 1 off leaves the weight of the prototypes.
    // Two prototypes of weight 1 and three rows give 1 + 3 + 2, plus 6 for the cells, which is 12.
    int64_t count = 1 + RowCount + RowCost() - 1;
    for (const ListCell& cell : Cells)
        count += cell.Component->Weight();
    return count;
}

int64_t GcListBox::RowCost() const
{
    int64_t count = 1;
    for (const ListColumn& column : Columns)
        if (column.Prototype)
            count += column.Prototype->Weight();
    return count;
}

// ---- columns, rows and cells ------------------------------------------------------------------------

void GcListBox::AddColumn(int32_t width, const GcComponent* prototype)
{
    // A column without a prototype (or whose prototype makes no copy) has no cells but keeps its
    // place and width, so that the columns after it lie where the page put them.
    GcComponent* copy = prototype ? prototype->Clone() : nullptr;
    ListColumn column;
    column.Width = CellSize(width);
    column.Prototype.reset(copy);
    // The first column starts one CellDx in, and each later one starts two CellDx after the end of
    // the column before it. With CellDx 4 and a first width of 50 the columns start at 4 and at 4
    // + 50 + 8 = 62.
    column.X = Columns.empty() ? float(Settings.CellDx)
                               : Columns.back().X + float(Columns.back().Width) + 2.0f * float(Settings.CellDx);
    // Rows that already exist get no cell in the new column, because only AddRow makes cells.
    Columns.push_back(std::move(column));
    ++ColumnCount;
    int32_t total = 0;
    for (const ListColumn& c : Columns)
        total += Settings.CellDx + c.Width;
    GcComponent::SetSize(total - Settings.CellDx, Height);
}

bool GcListBox::AddRow()
{
    if (RowCount >= MaxRows)
        return false;
    // The row lives on the heap because its ramps keep the addresses of its Hover and Selection,
    // which must not move when Rows grows or loses an element.
    auto row = std::make_unique<ListRow>();
    // Y is relative to the box. With CellHeight 20 and CellDy 4 the rows start at 0, 24 and 48,
    // and the box is 3 * 24 - 4 = 68 high after the third.
    row->Y = Rows.empty() ? 0.0f : Rows.back()->Y + float(Settings.CellHeight + Settings.CellDy);
    row->Height = float(Settings.CellHeight);
    if (Settings.HasMark) {
        row->HoverRamp = std::make_unique<ValueRamp>();
        row->HoverRamp->Init(&row->Hover);
        row->HoverRamp->Speed = 3.5f;
        row->HoverRamp->Max = 1.2f;
        row->SelectionRamp = std::make_unique<ValueRamp>();
        row->SelectionRamp->Init(&row->Selection);
        row->SelectionRamp->Speed = 3.5f;
        row->SelectionRamp->Max = 1.2f;
    }
    Rows.push_back(std::move(row));
    for (int32_t c = 0; c < ColumnCount; ++c) {
        const ListColumn& column = Columns[size_t(c)];
        GcComponent* cell = column.Prototype ? column.Prototype->Clone() : nullptr;
        // Such a column leaves a hole, so a cell's place in Cells cannot be computed from its
        // column and row; FindCell has to search.
        if (!cell)
            continue;
        // The clone comes from a prototype that does not follow the box, so the page, the enabled
        // state and the visibility the box has by now are passed on here.
        if (Page)
            cell->SetPage(Page);
        if (!Enabled)
            cell->Disable();
        cell->SetParent(this);
        if (Shown)
            cell->Show();
        // Only the column's offset goes into the cell's own position. The row's Y is added to the
        // origin in Update and taken off the mouse position in OnInput, so RemoveRow can shift
        // rows without moving cells.
        cell->MoveBy(column.X, 0.0f);
        cell->SetSize(column.Width, Settings.CellHeight);
        // RowCount is raised only after the loop, so here it is still the index of the new row.
        Cells.push_back(ListCell{c, RowCount, cell});
    }
    ++RowCount;
    GcComponent::SetSize(Width, RowCount * (Settings.CellHeight + Settings.CellDy) - Settings.CellDy);
    return true;
}

bool GcListBox::RemoveRow(int32_t row)
{
    if (row < 0 || row >= RowCount)
        return false;
    // The hover and selection are cleared without a notification. This comes before the shift at
    // the end, where an index below or equal to the removed row, -1 included, must stay as it is.
    if (HoverRow == row)
        HoverRow = -1;
    if (SelectedRow == row)
        SelectedRow = -1;
    for (auto it = Cells.begin(); it != Cells.end();) {
        if (it->Row == row) {
            it->Component->Parent = nullptr;
            delete it->Component;
            it = Cells.erase(it);
        } else {
            // Cells name their row by index, so those below the removed row move up by one.
            // Removing row 1 turns the cells of row 3 into cells of row 2, and a selection of 3
            // becomes 2.
            if (it->Row > row)
                --it->Row;
            ++it;
        }
    }
    Rows.erase(Rows.begin() + row);
    for (size_t i = size_t(row); i < Rows.size(); ++i)
        Rows[i]->Y -= float(Settings.CellHeight + Settings.CellDy);
    --RowCount;
    if (HoverRow > row)
        --HoverRow;
    if (SelectedRow > row)
        --SelectedRow;
    MarkDirty();
    return true;
}

void GcListBox::SetRowCount(int32_t n)
{
    n = std::clamp(n, 0, MaxRows);
    // Rows go from the end, so the rows that stay keep their indices and positions.
    while (RowCount > n)
        RemoveRow(RowCount - 1);
    while (RowCount < n)
        if (!AddRow())
            break;
    SelectedRow = std::min(SelectedRow, n - 1);
    HoverRow = std::min(HoverRow, n - 1);
    GcComponent::SetSize(Width, (Settings.CellHeight + Settings.CellDy) * RowCount);
}

ListRow* GcListBox::RowAt(int32_t index)
{
    return index >= 0 && index < RowCount ? Rows[size_t(index)].get() : nullptr;
}

// Null for a column without cells as well as for indices out of range. The pointer points into
// Cells and does not outlast a call that adds or removes rows.
ListCell* GcListBox::FindCell(int32_t column, int32_t row)
{
    for (ListCell& cell : Cells)
        if (cell.Column == column && cell.Row == row)
            return &cell;
    return nullptr;
}

GcComponent* GcListBox::CellComponent(int32_t column, int32_t row)
{
    ListCell* cell = FindCell(column, row);
    return cell ? cell->Component : nullptr;
}

// Takes a point relative to the box. A cell also answers for the gap after it, except in the last
// column or row. Both edges count: with CellHeight 20 and CellDy 4, y = 24 fits rows 0 and 1, and
// row 0 wins because its cells come first in Cells. Hidden rows are not hit.
ListCell* GcListBox::CellAt(int32_t x, int32_t y)
{
    if (x < 0 || x > Width - 1 || y < 0 || y > Height - 1)
        return nullptr;
    for (ListCell& cell : Cells) {
        const ListRow& row = *Rows[size_t(cell.Row)];
        if (!row.Visible)
            continue;
        const ListColumn& column = Columns[size_t(cell.Column)];
        const bool lastColumn = cell.Column == ColumnCount - 1, lastRow = cell.Row == RowCount - 1;
        const float x0 = std::trunc(column.X), x1 = column.X + float(column.Width) + (lastColumn ? 0 : Settings.CellDx);
        const float y0 = std::trunc(row.Y), y1 = row.Y + row.Height + (lastRow ? 0 : Settings.CellDy);
        if (x0 <= float(x) && float(x) <= x1 && y0 <= float(y) && float(y) <= y1)
            return &cell;
    }
    return nullptr;
}

// Returns 1 for an edit box and, for a nested list box, the number of rows its first column took
// when wrapping the text. Other components, a missing cell and null text give 0.
int32_t GcListBox::SetCellText(int32_t column, int32_t row, const char* text)
{
    GcComponent* c = CellComponent(column, row);
    if (!c || !text)
        return 0;
    if (c->TypeCode == GcTypeEditBox) {
        static_cast<GcEditBox*>(c)->SetText(text);
        return 1;
    }
    if (c->TypeCode == GcTypeListBox)
        return static_cast<GcListBox*>(c)->WrapText(0, text, 0);
    return 0;
}

// ---- marks and input --------------------------------------------------------------------------------

void GcListBox::SetHover(int32_t row)
{
    // The mark of the row hovered before is not ended here; OnInput does that before it calls. A
    // disabled or missing row, or a box without a mark, clears the hover without a notification.
    ListRow* r = RowAt(row);
    if (!r || r->Disabled || !Settings.HasMark) {
        HoverRow = -1;
        return;
    }
    HoverRow = row;
    StartMark(r->HoverRamp.get());
    Notify(gcmsg::Notification, Packed(row, ListHovered));
}

void GcListBox::SetSelection(int32_t row)
{
    // Selecting the row that is already selected goes through both halves: it is reported as
    // unselected, then as selected, and its mark starts over. A missing or disabled row, such as
    // -1, just clears the selection.
    if (SelectedRow >= 0) {
        if (ListRow* old = RowAt(SelectedRow))
            EndMark(old->SelectionRamp.get());
        Notify(gcmsg::Notification, Packed(SelectedRow, ListUnselected));
    }
    ListRow* r = RowAt(row);
    if (!r || r->Disabled) {
        SelectedRow = -1;
        return;
    }
    SelectedRow = row;
    StartMark(r->SelectionRamp.get());
    Notify(gcmsg::Notification, Packed(row, ListSelected));
}

bool GcListBox::OnInput(int32_t x, int32_t y, uint32_t message, int32_t param)
{
    if (!Shown || !Enabled)
        return false;
    // The point comes in the coordinates X and Y are given in; the cells are tested in the box's
    // own.
    const int32_t lx = x - int32_t(std::lround(X)), ly = y - int32_t(std::lround(Y));
    const uint32_t m = message & 0xFFFF;
    // The cell stays null in a box without a mark, so no press is reported there, although the
    // message is still passed to the component under the point below.
    ListCell* cell = nullptr;
    if (m == gcmsg::LButtonDown || m == gcmsg::LButtonUp || m == gcmsg::RButtonDown) {
        if (Clickable && Settings.HasMark)
            cell = CellAt(lx, ly);
    } else if (m == gcmsg::MouseMove && Settings.HasMark) {
        cell = CellAt(lx, ly);
    }
    if (m == gcmsg::Pick) {
        ListCell* under = CellAt(lx, ly);
        if (under && !Rows[size_t(under->Row)]->Disabled && Settings.HasMark) {
            SetHover(under->Row);
            under->Component->OnInput(lx, ly, gcmsg::Pick, 0);
        } else {
            HoverRow = -1;
        }
    } else if (m == gcmsg::Unpick) {
        if (ListRow* r = RowAt(HoverRow))
            EndMark(r->HoverRamp.get());
        Notify(gcmsg::Notification, Packed(HoverRow, ListUnhovered));
    } else if (m == gcmsg::MouseMove) {
        // Moving within the hovered row does nothing, so its mark is not restarted on each move.
        if (cell && cell->Row != HoverRow) {
            if (ListRow* r = RowAt(HoverRow))
                EndMark(r->HoverRamp.get());
            Notify(gcmsg::Notification, Packed(HoverRow, ListUnhovered));
            SetHover(cell->Row);
        } else if (!cell) {
            if (ListRow* r = RowAt(HoverRow))
                EndMark(r->HoverRamp.get());
            Notify(gcmsg::Notification, Packed(HoverRow, ListUnhovered));
            HoverRow = -1;
        }
    }
    // The hover is handled before this test, so it follows the mouse even when the base class
    // refuses the message. Reports of clicks and the cell's own input depend on it.
    if (!GcComponent::OnInput(x, y, message, param))
        return false;
    bool answer = false;
    if ((m == gcmsg::LButtonDown || m == gcmsg::RButtonDown) && Clickable && cell) {
        // Row and column are copied because SetSelection notifies, and a listener that adds or
        // removes rows would leave the cell pointer dangling.
        const int32_t row = cell->Row, column = cell->Column;
        if (Settings.HasMark)
            SetSelection(row);
        // A nonzero param raises the event by one, so a left press is 3000 or 3001. The high bits
        // hold the row plus 256 times the column, which fits because a row index is at most 255:
        // row 2 of column 1 gives 258.
        const int32_t event = (m == gcmsg::LButtonDown ? ListLeftPress : ListRightPress) + (param != 0 ? 1 : 0);
        Notify(gcmsg::Notification, Packed(row + (column << 8), event));
    } else if (m == gcmsg::LButtonUp && Clickable) {
        if (cell) {
            Notify(gcmsg::Notification, Packed(cell->Row + (cell->Column << 8), ListReleased));
            answer = true;
        } else if (Picked) {
            Notify(gcmsg::Notification, ListReleased);
            answer = true;
        }
    }
    // The cell under the point gets the message in its row's coordinates (picks were handled above).
    if (m != gcmsg::Pick && m != gcmsg::Unpick)
        if (ListCell* under = CellAt(lx, ly))
            under->Component->OnInput(lx, ly - int32_t(Rows[size_t(under->Row)]->Y), message, param);
    return answer;
}

// ---- state ------------------------------------------------------------------------------------------

bool GcListBox::Show()
{
    // If the base class declines the change, the cells are left as they are too.
    if (!GcComponent::Show())
        return false;
    for (ListCell& cell : Cells)
        cell.Component->Show();
    return true;
}

bool GcListBox::Hide()
{
    if (!GcComponent::Hide())
        return false;
    for (ListCell& cell : Cells)
        cell.Component->Hide();
    return true;
}

void GcListBox::Enable()
{
    GcComponent::Enable();
    for (ListCell& cell : Cells)
        cell.Component->Enable();
}

void GcListBox::Disable()
{
    GcComponent::Disable();
    for (ListCell& cell : Cells)
        cell.Component->Disable();
}

// The cells get the box's own parent, replacing the box itself, which AddRow had set.
void GcListBox::SetParent(GcComponent* parent)
{
    Parent = parent;
    for (ListCell& cell : Cells)
        cell.Component->SetParent(parent);
}

void GcListBox::SetPage(GcPage* page)
{
    Page = page;
    for (ListCell& cell : Cells)
        cell.Component->SetPage(page);
}

void GcListBox::ClearPage()
{
    Page = nullptr;
    for (ListCell& cell : Cells)
        cell.Component->ClearPage();
}

void GcListBox::AfterLoad()
{
    for (ListCell& cell : Cells)
        cell.Component->SetParent(Parent);
}

void GcListBox::MarkDirty()
{
    for (ListCell& cell : Cells)
        cell.Component->MarkDirty();
}

// ---- the frame --------------------------------------------------------------------------------------

bool GcListBox::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                       const ColorF& addColor)
{
    // The flag is passed on once: it is cleared here and the cells are told to lay themselves out
    // again before they are updated below.
    if (Dirty) {
        Dirty = false;
        MarkDirty();
    }
    if (!GcComponent::Update(originX, originY, dt, viewport, mulColor, addColor))
        return false;
    const float pitch = float(Settings.CellHeight + Settings.CellDy);
    if (Settings.Efx == 5 && TickerRamp) {
        // The rows move every frame: their cells lay themselves out again.
        MarkDirty();
        TickerRamp->Update(dt);
        // A stopped ramp means that one whole row has scrolled by. The next row becomes the top
        // one, wrapping to 0 after the last.
        if (TickerRamp->State == RampStopped) {
            if (++TickerTop >= RowCount)
                TickerTop = 0;
            TickerRamp->Set(RampFromMin, 0.0f);
            TickerRamp->State = RampRising;
        }
    }
    const ColorF mark = TransformColor(Settings.MarkColor);
    for (int32_t i = 0; i < RowCount; ++i) {
        ListRow& row = *Rows[size_t(i)];
        // The ramps run on in hidden rows too, because the visibility test comes after them.
        if (row.HoverRamp)
            row.HoverRamp->Update(dt);
        if (row.SelectionRamp)
            row.SelectionRamp->Update(dt);
        if (!row.Visible)
            continue;
        auto emit = [&](float intensity) {
            // Above 0.4 the mark reaches beyond the row at top and bottom. At 1.2 and a row height
            // of 20 that is 0.8 * 20 * 0.3846 = about 6.2 on each side, and it shrinks to nothing
            // as the ramp falls to 0.4.
            const float d = intensity > 0.4f ? (intensity - 0.4f) * row.Height * 0.3846154f : 0.0f;
            ColorF c = mark;
            c.a *= intensity;
            EmitRect(originX + X, originY + Y + row.Y - d, originX + X + float(Width) + 1.0f,
                     originY + Y + row.Y + row.Height + d, c, nullptr, 1);
        };
        if (i == HoverRow && Settings.HasMark)
            emit(row.Hover);
        if (i == SelectedRow && Settings.ShowMark && Settings.HasMark)
            emit(row.Selection);
    }
    for (ListCell& cell : Cells) {
        const ListRow& row = *Rows[size_t(cell.Row)];
        if (!row.Visible)
            continue;
        float y = originY + Y + row.Y;
        // Rows above the top one are moved below the last. With a pitch of 24, three rows,
        // TickerTop 1 and an offset of 6, row 1 lies at 24 - 30 = -6, row 2 at 18 and row 0 at -30
        // + 72 = 42.
        if (Settings.Efx == 5) {
            y -= TickerOffset + float(TickerTop) * pitch;
            if (cell.Row < TickerTop)
                y += float(RowCount) * pitch;
        }
        // The cell gets the box's MulColor and AddColor members, not the colours passed to this
        // call.
        cell.Component->Update(originX + X, y, dt, viewport, MulColor, AddColor);
    }
    return true;
}

bool GcListBox::Draw(const GcViewport* viewport)
{
    if (!GcComponent::Draw(viewport))
        return false;
    for (ListCell& cell : Cells)
        if (Rows[size_t(cell.Row)]->Visible)
            cell.Component->Draw(viewport);
    RenderBatches(viewport);
    return true;
}
