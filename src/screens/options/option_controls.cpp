#include "screens/options/option_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "newgui/controls/gui_controls_common.h"
#include "newgui/controls/range/gui_range_ctrl.h"
#include "newgui/input/gui_event.h"
#include "newgui/paint/painters.h"
#include "newgui/render/gui_quads.h"
#include "newgui/screen/gs_base.h"
#include "newgui/text/gui_font.h"
#include "newgui/text/gui_resources.h"

namespace {

const GuiFont* OptionFont() { return FontSmall ? FontSmall : GuiDefaultFont(); }
float TextW(const std::string& s) { return OptionFont() ? float(OptionFont()->TextWidth(s.c_str())) : 0.0f; }

GuiRect Moved(const GuiRect& r, GuiPoint by) { return {r.Left + by.X, r.Top + by.Y, r.Right + by.X, r.Bottom + by.Y}; }
bool Inside(const GuiRect& r, GuiPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

struct CellLook {
    uint32_t Outline, Fill, Text;
};
CellLook LookOf(bool selected, bool hovered)
{
    if (selected)
        return {0xFF00B6ED, 0x800086B4, 0xFFFFFFFF};
    if (hovered)
        return {0xFF00B6ED, 0x80000000, 0xD0FFFFFF};
    return {0xFF5C84AE, 0x80000000, 0xD0FFFFFF};
}

void Attach(GuiWidget* w, GSBase* screen)
{
    if (screen)
        screen->mChildren->Attach(w);
    w->SetListener(screen);
}

}  // namespace

int OptionChoiceChanged()
{
    static const int id = GuiNewNotifyId();
    return id;
}

int OptionSliderChanged()
{
    static const int id = GuiNewNotifyId();
    return id;
}

// ---- OptionChoices -----------------------------------------------------------------------------------

OptionChoices::OptionChoices(const char* name, const GuiRect& rect, const std::vector<std::string>& texts)
    : GuiWidget(name, nullptr, rect, nullptr), mEntries(texts)
{ }

OptionChoices::~OptionChoices()
{
    for (GuiQuadPair* q : mCellQuads)
        delete q;
    for (GuiQuads* q : mTextQuads)
        delete q;
    delete mLinkQuads;
}

void OptionChoices::AddCell(size_t textSize)
{
    mCellQuads.push_back(new GuiQuadPair);
    const int n = int(textSize + 1);
    mTextQuads.push_back(new GuiQuads(false, 4 * n, 6 * n, GuiTriList));
}

void OptionChoices::FillCell(size_t q, size_t i)
{
    const CellLook look = LookOf(int(i) == mSelected, int(i) == mHovered);
    const GuiRect r = Moved(mCells[i], {mAbsRect.Left, mAbsRect.Top});
    mCellQuads[q]->Set(r, look.Outline, look.Fill);
    mTextQuads[q]->SetTextCentred({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, mEntries[i].c_str(), look.Text,
                                  OptionFont());
}

void OptionChoices::Select(int index)
{
    if (index >= 0 && index < int(mEntries.size()))
        mSelected = index;
    MarkDirty();
}

bool OptionChoices::OnMouseLeave()
{
    if (mHovered != -1) {
        mHovered = -1;
        MarkDirty();
    }
    return false;
}

void OptionChoices::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    for (GuiQuadPair* q : mCellQuads)
        q->Draw();
    if (mCellQuads.size() >= mLinkedFrom)
        mLinkQuads->Draw();
    for (GuiQuads* q : mTextQuads)
        q->Draw();
}

// ---- OptionRow ---------------------------------------------------------------------------------------

OptionRow::OptionRow(const char* name, GSBase* screen, GuiPoint topLeft, const std::vector<std::string>& texts)
    : OptionChoices(name, GuiRect{topLeft.X, topLeft.Y, topLeft.X + 1, topLeft.Y + 16}, texts)
{
    float x = 0;
    for (const std::string& t : mEntries) {
        const float w = TextW(t) + 8;
        mCells.push_back({x, 0, x + w, 16});
        x += w + 8;
        AddCell(t.size());
    }
    const float width = mCells.empty() ? 0.0f : mCells.back().Right;
    mLinkQuads = new GuiQuads(false, std::max(2, 2 * int(mEntries.size()) - 2), GuiLineList);
    mLinkQuads->mMode = 0x42;
    SetRect({topLeft.X, topLeft.Y, topLeft.X + width, topLeft.Y + 16});
    Attach(this, screen);
}

bool OptionRow::OnMouseMove(GuiPoint p, int)
{
    for (int i = 0; i < int(mCells.size()); ++i)
        if (Inside(mCells[size_t(i)], p)) {
            const int hovered = i == mSelected ? -1 : i;
            if (hovered != mHovered) {
                mHovered = hovered;
                MarkDirty();
            }
            return true;
        }
    return false;
}

bool OptionRow::OnPress(GuiPoint, uint32_t code, int)
{
    if (code != 1 || mHovered < 0)
        return false;
    mSelected = mHovered;
    mHovered = -1;
    MarkDirty();
    Notify(OptionChoiceChanged(), 0);
    return true;
}

void OptionRow::Refresh()
{
    const GuiPoint at{mAbsRect.Left, mAbsRect.Top};
    std::vector<GuiPoint> points;
    for (size_t i = 0; i < mCells.size(); ++i) {
        FillCell(i, i);
        if (i + 1 < mCells.size()) {
            const float y = mCells[i].Top + at.Y + 8;
            points.push_back({mCells[i].Right + at.X, y});
            points.push_back({mCells[i + 1].Left + at.X, y});
        }
    }
    if (!points.empty())
        mLinkQuads->SetPoints(points.data(), int(points.size()), 0xFF5C84AE, 0x42, GuiLineList);
    mDirty = 0;
}

// ---- OptionGroup -------------------------------------------------------------------------------------

OptionGroup::OptionGroup(const char* name, GSBase* screen, const GuiRect& rect, const char* caption,
                         const std::vector<std::string>& texts)
    : OptionChoices(name, GuiRect{rect.Left, rect.Top, rect.Right, rect.Top + 38}, texts),
      mCaption(caption ? caption : "")
{
    mLinkedFrom = 2;  // the strip and one entry
    const int count = int(mEntries.size());
    float sum = 0;
    std::vector<float> widths;
    for (const std::string& t : mEntries) {
        widths.push_back(TextW(t) + 8);
        sum += widths.back();
    }
    const float width = rect.Right - rect.Left;
    float gap = count > 1 ? std::floor((width - 6 - 4 * float(count) - sum) / float(count - 1) + 0.5f) : 4.0f;
    gap = std::max(gap, 4.0f);
    float x = 10;
    AddCell(mCaption.size());
    for (int i = 0; i < count; ++i) {
        mCells.push_back({x, 22, x + widths[size_t(i)], 38});
        x += widths[size_t(i)] + gap + 4;
        AddCell(mEntries[size_t(i)].size());
    }
    mLinkQuads = new GuiQuads(false, std::max(3, 3 * count), std::max(4, 4 * count), GuiLineList);
    mLinkQuads->mMode = 0x42;
    SetRect({rect.Left, rect.Top, rect.Left + (mCells.empty() ? width : mCells.back().Right), rect.Top + 38});
    Attach(this, screen);
}

bool OptionGroup::OnMouseMove(GuiPoint p, int)
{
    int hovered = int(mEntries.size());
    for (int i = 0; i < int(mCells.size()); ++i)
        if (Inside(mCells[size_t(i)], p))
            hovered = i;
    if (hovered != mHovered) {
        mHovered = hovered;
        MarkDirty();
    }
    return true;
}

bool OptionGroup::OnPress(GuiPoint, uint32_t code, int)
{
    const int count = int(mEntries.size());
    if (code != 1 || mHovered < 0 || mHovered >= count || mHovered == mSelected)
        return false;
    mSelected = mHovered;
    mHovered = count;
    MarkDirty();
    Notify(OptionChoiceChanged(), mSelected);
    return true;
}

void OptionGroup::Refresh()
{
    const GuiRect strip{mAbsRect.Left, mAbsRect.Top, mAbsRect.Right, mAbsRect.Top + 16};
    const bool active = mHovered >= 0;
    const uint32_t stripOutline = active ? 0xFF00B6ED : 0xFF5C84AE;
    mCellQuads[0]->Set(strip, stripOutline, active ? 0x800086B4 : 0x80000000);
    const float lineH = OptionFont() ? float(OptionFont()->LineHeight()) : 0.0f;
    mTextQuads[0]->SetText({strip.Left + 4, std::floor(strip.Top + (16 - lineH) / 2)}, mCaption.c_str(), 0xFFFFFFFF,
                           OptionFont());
    std::vector<GuiPoint> points;
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < mCells.size(); ++i) {
        FillCell(i + 1, i);
        const GuiRect r = Moved(mCells[i], {mAbsRect.Left, mAbsRect.Top});
        // The cell hangs from the strip: 4 pixels left of its middle, then up to the strip.
        const uint16_t base = uint16_t(points.size());
        const float y = (r.Top + r.Bottom) / 2;
        points.push_back({r.Left, y});
        points.push_back({r.Left - 4, y});
        points.push_back({r.Left - 4, strip.Bottom});
        for (uint16_t k : {uint16_t(0), uint16_t(1), uint16_t(1), uint16_t(2)})
            indices.push_back(uint16_t(base + k));
    }
    if (!points.empty())
        mLinkQuads->SetIndexedPoints(points.data(), int(points.size()), indices.data(), int(indices.size()),
                                     stripOutline, 0x42, GuiLineList);
    mDirty = 0;
}

// ---- OptionSlider ------------------------------------------------------------------------------------

OptionSlider::OptionSlider(const char* name, GSBase* screen, const GuiRect& rect)
    : GuiWidget(name, nullptr, GuiRect{rect.Left, rect.Top, rect.Right, rect.Top + 11}, nullptr)
{
    mLines = new GuiQuads(false, 6, GuiLineList);
    mLines->mMode = 0x42;
    mUpdating = true;
    mBar = new GuiScrollBar(4, "Bar", this, GuiRect{2, 0, rect.Right - rect.Left - 2, 11}, this);
    mBar->SetMax(1.0f);
    mBar->SetValueClamped(0.0f, false);
    mUpdating = false;
    Attach(this, screen);
}

OptionSlider::~OptionSlider() { delete mLines; }

bool OptionSlider::OnNotify(GuiObject* sender, int, intptr_t)
{
    if (mUpdating || sender != mBar)
        return false;
    Notify(OptionSliderChanged(), 0);
    return true;
}

void OptionSlider::SetValue(float value)
{
    mUpdating = true;
    mBar->SetValueClamped(std::clamp(value, 0.0f, 1.0f), false);
    mUpdating = false;
}

float OptionSlider::Value() const { return mBar->Value(); }

void OptionSlider::Refresh()
{
    const GuiRect r = mAbsRect;
    const float mid = std::floor((r.Top + 4 + r.Bottom) / 2);
    const GuiPoint points[6] = {{r.Left, r.Top + 4},     {r.Left, r.Bottom}, {r.Right - 1, r.Top + 4},
                                {r.Right - 1, r.Bottom}, {r.Left, mid},      {r.Right - 1, mid}};
    mLines->SetPoints(points, 6, 0xFF5C84AE, 0x42, GuiLineList);
    mDirty = 0;
}

void OptionSlider::DrawSelf(int layer)
{
    if (layer != 0)
        return;
    if (mDirty)
        Refresh();
    mLines->Draw();
}

// ---- BoxTitle ----------------------------------------------------------------------------------------

BoxTitle::BoxTitle()
{
    mTitleQuads = new GuiQuads(true, 4, GuiTriFan);
    mOutlineQuads = new GuiQuads(false, 5, 8, GuiLineList);
}

BoxTitle::BoxTitle(const GuiRect& rect, const char* caption) : BoxTitle() { Set(rect, caption); }

BoxTitle::~BoxTitle()
{
    delete mTitleQuads;
    delete mTextQuads;
    delete mOutlineQuads;
}

void BoxTitle::Set(const GuiRect& rect, const char* caption)
{
    mRect = rect;
    mCaption = caption ? caption : "";
    for (char& c : mCaption)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    delete mTextQuads;
    const int n = int(mCaption.size() + 1);
    mTextQuads = new GuiQuads(false, 4 * n, 6 * n, GuiTriList);
    DTexture* image = GuiTexture("GUI\\MP\\GameOptions\\BoxTitle");
    DrawImage(mTitleQuads, {rect.Left, rect.Top}, image, 0xFFFFFFFF, 0x41);
    mTextQuads->SetTextCentred({rect.Left + 87, rect.Top + 12}, mCaption.c_str(), 0xFFFFFFFF, OptionFont());
    const float imageW = GuiImageSize(image).X;
    const GuiPoint points[5] = {{rect.Left, rect.Top + 12},
                                {rect.Left, rect.Bottom},
                                {rect.Right, rect.Bottom},
                                {rect.Right, rect.Top + 12},
                                {rect.Left + imageW, rect.Top + 12}};
    static const uint16_t lines[8] = {0, 1, 1, 2, 2, 3, 3, 4};
    mOutlineQuads->SetIndexedPoints(points, 5, lines, 8, 0xFF5C84AE, 0x42, GuiLineList);
}

void BoxTitle::Draw()
{
    mOutlineQuads->Draw();
    mTitleQuads->Draw();
    if (mTextQuads)
        mTextQuads->Draw();
}
