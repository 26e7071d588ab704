#pragma once
// The option controls of the options pages: a row of boxed choices (OptionRow), a caption strip with
// its choices spread out below (OptionGroup), a thin slider from 0 to 1 (OptionSlider) and the titled
// box around a group of options (BoxTitle). The rows and groups tell their listener
// OptionChoiceChanged when the player picks another entry, the slider OptionSliderChanged when it
// moves.
#include <string>
#include <vector>

#include "newgui/controls/shape/gui_shapes.h"
#include "newgui/widget/gui_widget.h"

class GSBase;
class GuiQuads;
class GuiScrollBar;

int OptionChoiceChanged();
int OptionSliderChanged();

// What a row and a group share: boxed entries of which one is selected and one may be hovered, each a
// cell with its centred text, and the lines that link the cells.
class OptionChoices : public GuiWidget {
public:
    GUI_DECLARE_TYPE(OptionChoices, GuiWidget)
    OptionChoices(const char* name, const GuiRect& rect, const std::vector<std::string>& texts);
    ~OptionChoices() override;

    bool OnMouseLeave() override;
    void DrawSelf(int layer) override;
    // Shows the entry without a notification.
    void Select(int index);

    std::vector<std::string> mEntries;
    std::vector<GuiRect> mCells;  // relative to the widget
    int mSelected = 0;
    int mHovered = -1;
    std::vector<GuiQuadPair*> mCellQuads;
    std::vector<GuiQuads*> mTextQuads;
    GuiQuads* mLinkQuads = nullptr;

protected:
    // A cell and a text batch more, for a text of that many bytes.
    void AddCell(size_t textSize);
    // Fills cell quad q and text batch q with entry i's cell at the widget's position, in its look.
    void FillCell(size_t q, size_t i);
    // The links are drawn from that many cells on.
    size_t mLinkedFrom = 2;
};

class OptionRow : public OptionChoices {
public:
    GUI_DECLARE_TYPE(OptionRow, OptionChoices)
    OptionRow(const char* name, GSBase* screen, GuiPoint topLeft, const std::vector<std::string>& texts);

    bool OnMouseMove(GuiPoint p, int mods) override;
    bool OnPress(GuiPoint p, uint32_t code, int mods) override;
    void Refresh() override;
};

// The caption strip is the first cell and the first text; the entries follow.
class OptionGroup : public OptionChoices {
public:
    GUI_DECLARE_TYPE(OptionGroup, OptionChoices)
    OptionGroup(const char* name, GSBase* screen, const GuiRect& rect, const char* caption,
                const std::vector<std::string>& texts);

    bool OnMouseMove(GuiPoint p, int mods) override;  // entries 0.., the count over the caption area
    bool OnPress(GuiPoint p, uint32_t code, int mods) override;
    void Refresh() override;

    std::string mCaption;
};

class OptionSlider : public GuiWidget {
public:
    GUI_DECLARE_TYPE(OptionSlider, GuiWidget)
    OptionSlider(const char* name, GSBase* screen, const GuiRect& rect);
    ~OptionSlider() override;

    bool OnNotify(GuiObject* sender, int id, intptr_t data) override;
    void Refresh() override;
    void DrawSelf(int layer) override;
    // Sets the value (clamped to 0..1) without a notification.
    void SetValue(float value);
    float Value() const;

    GuiScrollBar* mBar = nullptr;
    bool mUpdating = false;
    GuiQuads* mLines = nullptr;
};

class BoxTitle {
public:
    BoxTitle();
    BoxTitle(const GuiRect& rect, const char* caption);
    ~BoxTitle();
    BoxTitle(const BoxTitle&) = delete;
    BoxTitle& operator=(const BoxTitle&) = delete;

    void Set(const GuiRect& rect, const char* caption);
    void Draw();

    GuiRect mRect;
    std::string mCaption;
    GuiQuads* mTitleQuads = nullptr;
    GuiQuads* mTextQuads = nullptr;
    GuiQuads* mOutlineQuads = nullptr;
};
