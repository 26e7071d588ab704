/*
 * Builds a list box whose cells show read-only text, and plays an optional show effect over its
 * rows. Read parses the block and Create takes ready settings; both go through InitText, which
 * makes one prototype cell per column, and rows are added only after that. Show starts the effect
 * through PlayShowAnim, which sets the starting state, and Update then advances it a little on
 * each call. The two share EffectRunning, the row cursors, the timer and the reveal ramp, and both
 * switch on the same Efx number, so an effect must be changed in both places.
 */
#include "gui/components/gc_text_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "basic/files/in_file.h"
#include "basic/math/random.h"
#include "gui/components/gc_edit_box.h"
#include "gui/components/gc_keyword.h"
#include "gui/components/gc_list_reading.h"
#include "gui/core/gc_read_budget.h"
#include "gui/gc_desktop.h"
#include "script/text/text_table.h"

GcComponent* GcTextBox::Read(GcDesktop* desktop, const char* name, InFile* file)
{
    // Held by a unique_ptr so that the early return below frees the box; release at the end passes
    // ownership to the caller.
    auto box = std::make_unique<GcTextBox>(desktop);
    box->ReadHeader(file);
    ListBoxSettings s;
    std::vector<TextColumn> columns;
    int32_t rows = 0;
    char word[TokenBufferSize];
    while (GcComponent::NextWord(file, word, sizeof word)) {
        // Tested ahead of the shared list keywords because effect 3 is followed by a second
        // number, the scramble length, which has to be read right here. ReadListKeyword reads its
        // values itself, which is why its branch is empty.
        if (IsGcKeyword(word, "Efx")) {
            s.Efx = file->ReadInt();
            if (s.Efx == 3)
                box->ScrambleLength = std::clamp(file->ReadInt(), 0, GcEditBox::TextSize);
        } else if (gc_list::ReadListKeyword(file, word, s, rows)) {
        } else if (IsGcKeyword(word, "Text")) {
            char id[TokenBufferSize];
            file->ReadString(id, sizeof id);
            // At most 127 characters of the id are kept.
            box->TextId.assign(id, strnlen(id, 127));
        } else if (IsGcKeyword(word, "UpperCase")) {
            box->UpperCase = true;
        } else if (IsGcKeyword(word, "Multiline")) {
            box->Multiline = true;
        } else if (IsGcKeyword(word, "Column")) {
            if (int32_t(columns.size()) >= gc_list::MaxColumns)
                file->InputError("A list box holds at most 16 columns");
            TextColumn c;
            // Lives until the end of this branch, so the inner loop reads the words of the
            // column's own block.
            const InBlock column(*file);
            char inner[TokenBufferSize];
            while (GcComponent::NextWord(file, inner, sizeof inner)) {
                if (IsGcKeyword(inner, "CellWidth")) {
                    c.CellWidth = ReadLength(file);
                } else if (IsGcKeyword(inner, "Spacing")) {
                    c.Spacing = ReadCoordinate(file);
                } else if (IsGcKeyword(inner, "FontSize") || IsGcKeyword(inner, "Font")) {
                    // The size is later used as an index into GuiFontSizes, so it must be in range
                    // before InitText sees it.
                    c.FontSize = std::clamp(file->ReadInt(), 0, GuiFontSizeCount - 1);
                } else if (IsGcKeyword(inner, "Border")) {
                    c.HasBorder = true;
                    file->ReadColor(&c.BorderColor.r);
                } else if (IsGcKeyword(inner, "Background")) {
                    c.HasBackground = true;
                    file->ReadColor(&c.BackgroundColor.r);
                } else if (IsGcKeyword(inner, "TextColor")) {
                    file->ReadColor(&c.TextColor.r);
                } else if (IsGcKeyword(inner, "Align")) {
                    c.Align = ReadAlign(file);
                } else if (IsGcKeyword(inner, "Charspacing")) {
                    c.CharSpacing = ReadCoordinate(file);
                } else {
                    file->InputError("Invalid keyword");
                }
            }
            columns.push_back(c);
        } else {
            box->ReadKeyword(file, word);
        }
    }
    // Initialised only after the whole block is read, because UpperCase and Multiline shape the
    // prototypes and may come after the columns.
    if (!box->InitText(name, columns, s))
        return nullptr;
    // The columns' components (a multi-line column's is a box of five rows), then a row with a copy of
    // each for every row.
    GcReadBudget::Charge(file, box->Weight() - 1);
    // A negative count becomes 0 and a huge one MaxRows. Each row is then charged before it is
    // added, so the budget is consulted ahead of the work.
    rows = std::clamp(rows, 0, MaxRows);
    for (int32_t i = 0; i < rows; ++i) {
        GcReadBudget::Charge(file, box->RowCost());
        box->AddRow();
        // Effects 1 and 2 type out every row. Effect 3 types just the last one, where new text
        // enters before moving up. Cells that are not edit boxes are left alone.
        if (auto* first = box->FirstCell(i); first && first->TypeCode == GcTypeEditBox)
            if (s.Efx == 1 || s.Efx == 2 || (s.Efx == 3 && i == rows - 1))
                static_cast<GcEditBox*>(first)->SetTypeEffect(1);
    }
    // Done last, since the text needs rows to go into.
    if (!box->TextId.empty())
        box->WrapText(0, TextTable.Find(box->TextId.c_str()), 0);
    return box.release();
}

// The box starts without rows; the caller adds them. Font sizes are not clamped on this path, so
// each column must already hold a valid index into GuiFontSizes.
GcTextBox* GcTextBox::Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const std::vector<TextColumn>& columns, const ListBoxSettings& settings, bool upperCase,
                             bool multiline)
{
    auto box = std::make_unique<GcTextBox>(desktop);
    box->SetHeader(x, y, width, height);
    box->UpperCase = upperCase;
    box->Multiline = multiline;
    if (!box->InitText(name, columns, settings))
        return nullptr;
    return box.release();
}

bool GcTextBox::InitText(const char* name, const std::vector<TextColumn>& columns, const ListBoxSettings& settings)
{
    if (!GcListBox::Init(name, settings))
        return false;
    TextColumns = columns;
    for (const TextColumn& column : TextColumns) {
        std::unique_ptr<GcComponent> prototype;
        // A multi-line cell is itself a text box with this one column and five rows. It is created
        // with Multiline off, which ends the recursion after one level.
        if (Multiline) {
            ListBoxSettings nested;
            nested.CellDx = 0;
            nested.CellDy = 1;
            nested.CellHeight = int32_t(GuiFontSizes[column.FontSize].Height);
            GcTextBox* inner =
                GcTextBox::Create(Desktop, "lines", 0, 0, column.CellWidth, 50, {column}, nested, UpperCase, false);
            // If the inner box cannot be made, the column is left out and the others still go in.
            if (!inner)
                continue;
            inner->SetParent(this);
            inner->SetRowCount(5);
            prototype.reset(inner);
        } else {
            EditBoxSettings e;
            e.ReadOnly = true;
            e.HasBorder = column.HasBorder;
            e.BorderColor = column.BorderColor;
            e.HasBackground = column.HasBackground;
            e.BackgroundColor = column.BackgroundColor;
            e.FontSize = column.FontSize;
            e.TextColor = column.TextColor;
            e.Align = column.Align;
            e.Spacing = column.Spacing;
            e.CharSpacing = column.CharSpacing;
            e.UpperCase = UpperCase;
            GcEditBox* made = GcEditBox::Create(Desktop, "cell", 0, 0, column.CellWidth, Settings.CellHeight, e);
            if (Settings.Efx == 2) {
                // Besides the default key frame, one at 0.4 s that has faded out.
                GcKeyFrame faded;
                // The time matches the 0.4 s that Update uses for its timer and for PlayFrames;
                // change them together. Mul + 3 is the alpha of the multiplying colour.
                faded.V[GcKeyFrame::Time] = 0.4f;
                faded.V[GcKeyFrame::Mul + 3] = 0.0f;
                made->AddKeyFrame(faded);
            }
            made->SetParent(this);
            prototype.reset(made);
        }
        // The prototype is deleted at the end of this pass, so AddColumn must not keep this
        // pointer. Its link to this box is cleared before that happens.
        AddColumn(column.CellWidth, prototype.get());
        if (prototype)
            prototype->Parent = nullptr;
    }
    // The ramp writes into RevealCount through a pointer, so it has to stay with this object. It
    // is made for every nonzero effect, but just effect 4 runs it.
    if (Settings.Efx != 0) {
        RevealRamp = std::make_unique<ValueRamp>();
        RevealRamp->Init(&RevealCount);
        RevealRamp->Speed = 5.0f;
        RevealRamp->Mode = RampStop;
    }
    return true;
}

GcComponent* GcTextBox::Clone() const
{
    // The copy is rebuilt from the settings rather than cell by cell: flags first, since InitText
    // reads them, then the prototypes, then as many rows. The text in the source's cells is not
    // carried over here.
    auto* box = new GcTextBox(Desktop);
    box->CopyBaseFrom(*this);
    box->UpperCase = UpperCase;
    box->Multiline = Multiline;
    box->ScrambleLength = ScrambleLength;
    box->TextId = TextId;
    box->InitText(Name, TextColumns, Settings);
    for (int32_t i = 0; i < RowCount; ++i)
        box->AddRow();
    return box;
}

// Callers must check for null; Update also asks for the row just past the last one.
GcComponent* GcTextBox::FirstCell(int32_t row) { return CellComponent(0, row); }

void GcTextBox::ClearText()
{
    // Edit boxes are emptied directly, list boxes by wrapping an empty string into them.
    for (ListCell& cell : Cells)
        if (cell.Component->TypeCode == GcTypeEditBox)
            static_cast<GcEditBox*>(cell.Component)->SetText("");
        else if (cell.Component->TypeCode == GcTypeListBox)
            static_cast<GcListBox*>(cell.Component)->WrapText(0, "", 0);
}

void GcTextBox::PlayShowAnim()
{
    // Hides the first cell of every row but row 0, so that the effect can bring the rows in one
    // after another.
    auto hideRest = [&] {
        for (int32_t i = 1; i < RowCount; ++i)
            if (GcComponent* c = FirstCell(i); c && c->TypeCode == GcTypeEditBox)
                static_cast<GcEditBox*>(c)->Hidden = true;
    };
    switch (Settings.Efx) {
    case 1:
        EffectRow = 0;
        for (int32_t i = 0; i < RowCount; ++i)
            if (GcComponent* c = FirstCell(i))
                c->PlayShowAnim();
        hideRest();
        EffectRunning = true;
        break;
    case 2:
        // Two cursors run side by side: EffectRow is the row being typed and EffectIndex the next
        // row to fade.
        EffectRow = EffectIndex = 0;
        EffectTimer = 0.0f;
        for (int32_t i = 0; i < RowCount; ++i)
            if (GcComponent* c = FirstCell(i)) {
                // Colour and animation are reset because an earlier run may have left the cells
                // faded out.
                c->SetMulColor(ColorF{1, 1, 1, 1}, 0);
                c->PlayAnim(0, 0, 0);
                c->PlayShowAnim();
            }
        hideRest();
        EffectRunning = true;
        break;
    case 3:
        // Everything is blank at first except the last cell, which starts typing random text;
        // Update then moves it upwards.
        ClearText();
        EffectRunning = true;
        if (!Cells.empty() && Cells.back().Component->TypeCode == GcTypeEditBox)
            static_cast<GcEditBox*>(Cells.back().Component)->SetRandomText(ScrambleLength, 0);
        break;
    case 4:
        EffectRunning = true;
        for (auto& row : Rows)
            row->Visible = false;
        if (RevealRamp) {
            // The ramp runs from 0 to the row count, so its value is the number of rows to show
            // and its end means the whole list.
            RevealRamp->Min = 0.0f;
            RevealRamp->Max = float(RowCount);
            RevealRamp->Set(RampFromMin, 0.0f);
            RevealRamp->State = RampRising;
        }
        break;
    default: break;
    }
}

bool GcTextBox::Show()
{
    // The effect restarts only when the base class reports that the box was shown.
    if (!GcListBox::Show())
        return false;
    PlayShowAnim();
    return true;
}

bool GcTextBox::Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                       const ColorF& addColor)
{
    if (EffectRunning) {
        // A missing cell or one that is not an edit box counts as not typing, so it never holds up
        // the rows after it.
        auto typing = [&](int32_t row) {
            GcComponent* c = FirstCell(row);
            return c && c->TypeCode == GcTypeEditBox && static_cast<GcEditBox*>(c)->Typing;
        };
        // Moves on by at most one row per call, once the current row has finished typing. With
        // endAtLast and 3 rows, the effect ends when row 2 starts, and that row finishes typing
        // without further help.
        auto advanceRow = [&](bool endAtLast) {
            if (EffectRow < RowCount && FirstCell(EffectRow) && !typing(EffectRow)) {
                ++EffectRow;
                if (GcComponent* c = FirstCell(EffectRow)) {
                    if (c->TypeCode == GcTypeEditBox)
                        static_cast<GcEditBox*>(c)->Hidden = false;
                    c->PlayShowAnim();
                }
                if (endAtLast && EffectRow + 1 == RowCount)
                    EffectRunning = false;
            }
        };
        switch (Settings.Efx) {
        case 1: advanceRow(true); break;
        case 2:
            // The last row does not end the effect here, because the fades must still run.
            advanceRow(false);
            EffectTimer += dt;
            // Every 0.4 s one more row starts to fade: 3 rows start at about 0.4, 0.8 and 1.2 s,
            // and then the effect ends. The timer restarts from 0, so a long frame starts one
            // fade, not several.
            if (EffectTimer >= 0.4f) {
                EffectTimer = 0.0f;
                if (GcComponent* c = FirstCell(EffectIndex))
                    c->PlayFrames(0.0f, 0.4f);
                if (++EffectIndex >= RowCount)
                    EffectRunning = false;
            }
            break;
        case 3: {
            if (Cells.empty())
                break;
            auto* last = Cells.back().Component;
            // Nothing moves until the last cell has finished typing its line.
            if (last->TypeCode == GcTypeEditBox && static_cast<GcEditBox*>(last)->Typing)
                break;
            // Each cell takes the text of the next one. Going upwards in index reads every text
            // before it is overwritten: A, B, C becomes B, C, C, and the last is then replaced.
            for (size_t i = 0; i + 1 < Cells.size(); ++i) {
                auto* to = Cells[i].Component;
                auto* from = Cells[i + 1].Component;
                if (to->TypeCode == GcTypeEditBox && from->TypeCode == GcTypeEditBox)
                    static_cast<GcEditBox*>(to)->SetText(static_cast<GcEditBox*>(from)->Text);
            }
            if (last->TypeCode == GcTypeEditBox)
                static_cast<GcEditBox*>(last)->SetRandomText(Rand() * ScrambleLength / 32768, 0);
            break;
        }
        case 4:
            if (RevealRamp) {
                RevealRamp->Update(dt);
                // At a ramp value of 2.6, rows 0 to 2 are visible. The limit to RowCount keeps the
                // index inside Rows if the list has become shorter since the ramp was set.
                const int32_t n = std::min(int32_t(std::lround(RevealCount)), RowCount);
                for (int32_t i = 0; i < n; ++i)
                    Rows[size_t(i)]->Visible = true;
            }
            break;
        default: break;
        }
    }
    // The base update comes after the effect step, so text and visibility changed above already
    // count in this pass.
    return GcListBox::Update(originX, originY, dt, viewport, mulColor, addColor);
}
