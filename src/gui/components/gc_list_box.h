#pragma once
// GcListBox ("LISTBOX"): a table of components. It has columns, each with a width and a prototype,
// and rows; every cell is a copy of its column's prototype. The box lays the cells out, hands them
// updates, drawing and input, marks the row under the mouse and the selected row, reports clicks on
// cells, and can scroll its rows as an endless ticker. Screens fill its cells with text and with
// word-wrapped text (gc_word_wrap.cpp). The text box derives from it (gc_text_box.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basic/math/value_ramp.h"
#include "gui/core/gc_component.h"

struct ListBoxSettings {
    bool HasMark = false;
    bool ShowMark = true;
    int32_t CellDx = 0, CellDy = 0;
    int32_t CellHeight = 0;
    ColorF MarkColor{0, 0, 0, 0};
    int32_t OnClickSnd = 0, OnMarkSnd = 0;
    int32_t Efx = 0;  // 5: ticker; 1 to 4: the text box's effects
};

struct ListColumn {
    int32_t Width = 0;
    std::unique_ptr<GcComponent> Prototype;
    float X = 0.0f;
};

struct ListRow {
    bool Disabled = false;
    bool Visible = true;
    float Hover = 0.0f, Selection = 0.0f;
    std::unique_ptr<ValueRamp> HoverRamp, SelectionRamp;
    float Y = 0.0f, Height = 0.0f;
};

struct ListCell {
    int32_t Column = 0, Row = 0;
    GcComponent* Component = nullptr;  // owned by the box
};

// Notification parameters of list boxes (with the row, and the column, in the high bits).
enum ListBoxEvent : int32_t {
    ListLeftPress = 3000,
    ListRightPress = 3002,
    ListSelected = 3007,
    ListUnselected = 3008,
    ListHovered = 3009,
    ListUnhovered = 3010,
    ListReleased = 3011,
};

class GcListBox : public GcComponent {
public:
    static constexpr int32_t MaxRows = 256;
    static constexpr size_t ExpansionSize = 2048;
    static constexpr size_t LineSize = 1000;

    explicit GcListBox(GcDesktop* desktop);
    ~GcListBox() override;
    static GcComponent* Read(GcDesktop* desktop, const char* name, InFile* file);
    static GcListBox* Create(GcDesktop* desktop, const char* name, float x, float y, int32_t width, int32_t height,
                             const ListBoxSettings& settings);

    bool Update(float originX, float originY, float dt, const GcViewport* viewport, const ColorF& mulColor,
                const ColorF& addColor) override;
    bool Draw(const GcViewport* viewport) override;
    bool OnInput(int32_t x, int32_t y, uint32_t message, int32_t param) override;
    bool Show() override;
    bool Hide() override;
    void Enable() override;
    void Disable() override;
    void SetParent(GcComponent* parent) override;
    GcComponent* Clone() const override;
    int64_t Weight() const override;
    // What one more row adds to Weight: the row and a copy of every column's component.
    int64_t RowCost() const;
    void SetPage(GcPage* page) override;
    void ClearPage() override;
    void AfterLoad() override;
    void MarkDirty() override;
    virtual bool Init(const char* name, const ListBoxSettings& settings);
    void EnableClicks() { Clickable = true; }
    void DisableClicks() { Clickable = false; }

    void AddColumn(int32_t width, const GcComponent* prototype);
    bool AddRow();
    bool RemoveRow(int32_t row);
    void SetRowCount(int32_t n);
    ListCell* CellAt(int32_t x, int32_t y);
    ListCell* FindCell(int32_t column, int32_t row);
    GcComponent* CellComponent(int32_t column, int32_t row);
    ListRow* RowAt(int32_t index);
    int32_t SetCellText(int32_t column, int32_t row, const char* text);
    // Word-wraps text into the column from the row on; the rows written.
    int32_t WrapText(int32_t column, const char* text, int32_t firstRow);

    ListBoxSettings Settings;
    int32_t ColumnCount = 0, RowCount = 0;
    std::vector<ListCell> Cells;
    std::unique_ptr<ValueRamp> TickerRamp;
    float TickerOffset = 0.0f;
    int32_t TickerTop = 0;
    std::vector<ListColumn> Columns;
    std::vector<std::unique_ptr<ListRow>> Rows;
    int32_t HoverRow = -1, SelectedRow = -1;
    bool Clickable = true;
    int32_t RowsToAdd = 0;  // "Rows" of the file

protected:
    // Copies the columns and rows of another box into this one (for Clone).
    void CopyLayoutFrom(const GcListBox& other);
    void SetHover(int32_t row);
    void SetSelection(int32_t row);

private:
    // The text with its "@" breaks and "<name>" variables expanded; the forced break positions.
    std::string Expand(const char* text, std::vector<size_t>& breaks) const;
};
